#include <QStringDecoder>
#include <QtEndian>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "textfile/secrets.h"
#include "textfile/textfile.h"

namespace lumetra::textfile {
namespace {

// Our caller has taken off the one mark; a second U+FEFF is content and stays.
constexpr auto KeepContent = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

QString DecodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
  QStringDecoder decoder(encoding, KeepContent);
  return decoder.decode(bytes);
}

// CR LF stays; every other CR and every other LF becomes CR LF by itself.
QString WithCrLf(const QString& text) {
  const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
  const qsizetype n = text.size();
  qsizetype added = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (in[i] == u'\r' && !(i + 1 < n && in[i + 1] == u'\n')) ++added;
    if (in[i] == u'\n' && !(i > 0 && in[i - 1] == u'\r')) ++added;
  }
  if (added == 0) return text;
  QString out(n + added, Qt::Uninitialized);
  char16_t* o = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < n; ++i) {
    if (in[i] == u'\r') {
      *o++ = u'\r';
      *o++ = u'\n';
      if (i + 1 < n && in[i + 1] == u'\n') ++i;
    } else if (in[i] == u'\n') {
      *o++ = u'\r';
      *o++ = u'\n';
    } else {
      *o++ = in[i];
    }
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

QString DecodeText(QByteArrayView all) {
  QString text;
  if (all.startsWith(Utf16LeMark)) {
    // An odd last byte is half a code unit and is dropped.
    const QByteArrayView body = all.sliced(2);
    text = DecodeWith(QStringConverter::Utf16LE, body.first(body.size() & ~qsizetype(1)));
  } else if (all.startsWith(Utf16BeMark)) {
    const QByteArrayView body = all.sliced(2);
    text = DecodeWith(QStringConverter::Utf16BE, body.first(body.size() & ~qsizetype(1)));
  } else if (all.startsWith(Utf8Mark)) {
    // Invalid sequences after a UTF-8 mark become U+FFFD, as the mark promised UTF-8.
    text = DecodeWith(QStringConverter::Utf8, all.sliced(3));
  } else {
    text = DecodeUtf8Else1251(all);
  }
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  if (nul >= 0) {
    WipeMemory(text.data() + nul, static_cast<std::size_t>(text.size() - nul) * sizeof(QChar));
    text.truncate(nul);
  }
  QString withCrLf = WithCrLf(text);
  if (withCrLf.constData() != text.constData()) Wipe(text);
  return withCrLf;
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
  // ends at the first zero byte. The digits are gathered in place, in front
  // of the bytes still to be read, so no second buffer is needed.
  const qsizetype nul = all.indexOf('\0');
  char* out = bytes.data();
  const char* in = bytes.data();
  const char* const end = in + (nul < 0 ? all.size() : nul);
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
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

QByteArray EncodeText(const QString& text) {
  QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
  bytes[0] = '\xFF';
  bytes[1] = '\xFE';
  qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
  return bytes;
}

}  // namespace lumetra::textfile
