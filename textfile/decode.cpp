#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "textfile/secrets.h"
#include "textfile/textfile.h"

namespace lumetra::textfile {
namespace {

// Our caller has taken off the one mark; a second U+FEFF is content and stays.
constexpr auto KeepContent = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// CR LF stays; every other CR and every other LF becomes CR LF by itself.
// The breaks that gain a unit, counted on the bytes before decoding (CR and
// LF are single bytes in UTF-8 and windows-1251 and never part of another
// character), or on the UTF-16 units.
template <class TUnitAt>
qsizetype AddedBreaks(qsizetype n, TUnitAt unitAt) {
  qsizetype added = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t unit = unitAt(i);
    if (unit == u'\r' && !(i + 1 < n && unitAt(i + 1) == u'\n')) ++added;
    if (unit == u'\n' && !(i > 0 && unitAt(i - 1) == u'\r')) ++added;
  }
  return added;
}
qsizetype AddedBreaks(QByteArrayView body, QStringConverter::Encoding encoding) {
  if (body.isEmpty()) return 0;  // an empty view may have no address for memchr
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  switch (encoding) {
    case QStringConverter::Utf16LE:
      return AddedBreaks(body.size() / 2, [bytes](qsizetype i) { return char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8); });
    case QStringConverter::Utf16BE:
      return AddedBreaks(body.size() / 2, [bytes](qsizetype i) { return char16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]); });
    default:
      break;
  }
  // One byte a break: memchr finds the few breaks in megabytes of text fast.
  qsizetype added = 0;
  const char* const end = body.data() + body.size();
  for (const char* at = body.data(); (at = static_cast<const char*>(std::memchr(at, '\n', end - at))); ++at)
    if (at == body.data() || at[-1] != '\r') ++added;
  for (const char* at = body.data(); (at = static_cast<const char*>(std::memchr(at, '\r', end - at))); ++at)
    if (at + 1 == end || at[1] != '\n') ++added;
  return added;
}

// Writes the text from `in` (n units) to `out` with CR LF breaks, front to
// back. `out` may lie below `in` in the same memory by at least the number of
// breaks that gain a unit: the writing never overtakes the reading. Returns
// the end of what was written.
char16_t* ExpandBreaks(const char16_t* in, qsizetype n, char16_t* out) {
  const char16_t* const end = in + n;
  while (in < end) {
    const char16_t* run = in;
    while (run < end && *run != u'\r' && *run != u'\n') ++run;
    const auto length = run - in;
    std::memmove(out, in, static_cast<std::size_t>(length) * sizeof(char16_t));
    out += length;
    in = run;
    if (in == end) break;
    const bool pair = *in == u'\r' && in + 1 < end && in[1] == u'\n';
    in += pair ? 2 : 1;
    *out++ = u'\r';
    *out++ = u'\n';
  }
  return out;
}

constexpr char Utf16LeMark[] = "\xFF\xFE", Utf16BeMark[] = "\xFE\xFF", Utf8Mark[] = "\xEF\xBB\xBF";

bool HasMark(QByteArrayView bytes) {
  return bytes.startsWith(Utf16LeMark) || bytes.startsWith(Utf16BeMark) || bytes.startsWith(Utf8Mark);
}

// The offset of the first zero unit that has a non-zero unit after it, or -1.
qint64 FirstZeroUnitBefore(QByteArrayView body, int unitBytes) {
  if (unitBytes == 1) {
    const qsizetype first = body.indexOf('\0');
    if (first < 0) return -1;
    for (qsizetype i = first + 1; i < body.size(); ++i)
      if (body[i] != 0) return first;
    return -1;
  }
  const qsizetype units = body.size() / unitBytes;
  auto isZero = [&](qsizetype i) {
    for (int b = 0; b < unitBytes; ++b)
      if (body[i * unitBytes + b] != 0) return false;
    return true;
  };
  qsizetype first = 0;
  while (first < units && !isZero(first)) ++first;
  for (qsizetype i = first + 1; i < units; ++i)
    if (!isZero(i)) return first * unitBytes;
  return -1;
}

}  // namespace

QString DecodeUtf8Else1251(QByteArrayView bytes) {
  QStringDecoder utf8(QStringConverter::Utf8, KeepContent);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  Wipe(text);  // the text may be a secret: no copy of it is left in freed memory
  QStringDecoder legacy("windows-1251");
  return legacy.decode(bytes);
}

qint64 CutOffset(QByteArrayView all) {
  const qint64 mark = all.startsWith(Utf16LeMark) || all.startsWith(Utf16BeMark) ? 2 : all.startsWith(Utf8Mark) ? 3 : 0;
  const qint64 at = FirstZeroUnitBefore(all.sliced(mark), mark == 2 ? 2 : 1);
  return at < 0 ? -1 : mark + at;
}

namespace {

// What a file's bytes are, by their mark.
struct TEncodingOf {
  QStringConverter::Encoding encoding = QStringConverter::Utf8;
  QByteArrayView body;
  bool guessed = false;  // no mark: UTF-8 if it decodes, else windows-1251
};

TEncodingOf EncodingOf(QByteArrayView all) {
  // An odd last byte of UTF-16 is half a code unit and is dropped.
  auto evenPart = [](QByteArrayView body) { return body.first(body.size() & ~qsizetype(1)); };
  if (all.startsWith(Utf16LeMark)) return {QStringConverter::Utf16LE, evenPart(all.sliced(2)), false};
  if (all.startsWith(Utf16BeMark)) return {QStringConverter::Utf16BE, evenPart(all.sliced(2)), false};
  // Invalid sequences after a UTF-8 mark become U+FFFD, as the mark promised UTF-8.
  if (all.startsWith(Utf8Mark)) return {QStringConverter::Utf8, all.sliced(3), false};
  return {QStringConverter::Utf8, all, true};
}

}  // namespace

qsizetype DecodeTextInto(QByteArrayView all, const TUnitRoom& room) {
  const TEncodingOf of = EncodingOf(all);
  // The text is decoded `added` units up, then moved down as its breaks grow.
  const qsizetype added = AddedBreaks(of.body, of.encoding);
  QStringDecoder decoder(of.encoding, KeepContent);
  char16_t* start = room(decoder.requiredSpace(of.body.size()) + added);
  auto* end = reinterpret_cast<char16_t*>(decoder.appendToBuffer(reinterpret_cast<QChar*>(start + added), of.body));
  if (of.guessed && decoder.hasError()) {
    WipeMemory(start + added, static_cast<std::size_t>(end - start - added) * sizeof(char16_t));
    QStringDecoder legacy("windows-1251");
    start = room(legacy.requiredSpace(of.body.size()) + added);
    end = reinterpret_cast<char16_t*>(legacy.appendToBuffer(reinterpret_cast<QChar*>(start + added), of.body));
  }
  const char16_t* text = start + added;
  const char16_t* nul = std::find(text, static_cast<const char16_t*>(end), u'\0');
  char16_t* const done = ExpandBreaks(text, nul - text, start);
  // What was cut off at the U+0000, and what the text left behind as it moved down.
  WipeMemory(done, static_cast<std::size_t>(end - done) * sizeof(char16_t));
  return done - start;
}

QString DecodeText(QByteArrayView all) {
  QString text;
  const qsizetype size = DecodeTextInto(all, [&text](qsizetype units) {
    text = QString(units, Qt::Uninitialized);
    return reinterpret_cast<char16_t*>(text.data());
  });
  text.truncate(size);
  return text;
}

std::string DigitsOf(std::string bytes) {
  const QByteArrayView all(bytes);
  if (HasMark(all)) {
    const QString text = DecodeText(all);
    std::string digits(static_cast<std::size_t>(text.size()), '\0');
    char* out = digits.data();
    for (QChar c : text)
      if (c >= u'1' && c <= u'9') *out++ = static_cast<char>(c.unicode());
    digits.resize(static_cast<std::size_t>(out - digits.data()));
    return digits;
  }
  // Unmarked bytes decode as UTF-8 or windows-1251: in both an ASCII byte is
  // the character itself and no other byte gives an ASCII one, and the text
  // ends at the first zero byte.
  const qsizetype nul = all.indexOf('\0');
  bytes.resize(GatherDigits(bytes.data(), static_cast<std::size_t>(nul < 0 ? all.size() : nul)));
  return bytes;
}

bool MayHoldLetters(const char* bytes, std::size_t size) {
  // Blocks are scanned for their largest byte, which the compiler turns into
  // wide vector steps, and the scan stops at the first block with a letter.
  constexpr std::size_t Block = 4096;
  for (std::size_t at = 0; at < size; at += Block) {
    const std::size_t end = std::min(size, at + Block);
    unsigned char largest = 0;
    for (std::size_t i = at; i < end; ++i) largest = std::max(largest, static_cast<unsigned char>(bytes[i]));
    if (largest >= 'A') return true;
  }
  return false;
}

std::size_t GatherDigits(char* bytes, std::size_t size) {
  // The digits are gathered in place, in front of the bytes still to be
  // read, so no second buffer is needed.
  char* out = bytes;
  const char* in = bytes;
  const char* const end = in + size;
#ifdef __SSE2__
  // A digit text is mostly runs of digits: sixteen of them are moved at once.
  const __m128i low = _mm_set1_epi8('1' - 1), high = _mm_set1_epi8('9' + 1);
  while (end - in >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(chunk, low), _mm_cmplt_epi8(chunk, high));
    if (_mm_movemask_epi8(isDigit) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
      in += 16;
      out += 16;
      continue;
    }
    for (const char* stop = in + 16; in < stop; ++in) {
      *out = *in;
      out += static_cast<unsigned char>(*in - '1') < 9;
    }
  }
#endif
  for (; in < end; ++in) {
    *out = *in;  // kept only when it is a digit 1..9: no branch to mispredict
    out += static_cast<unsigned char>(*in - '1') < 9;
  }
  return static_cast<std::size_t>(out - bytes);
}

QByteArray EncodeText(const QString& text) {
  QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
  bytes[0] = '\xFF';
  bytes[1] = '\xFE';
  qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
  return bytes;
}

}  // namespace lumetra::textfile
