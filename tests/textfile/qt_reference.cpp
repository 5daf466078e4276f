// The text decoding as it was written on QtCore's converters before the
// core had its own (core/text_codec.cpp). Kept, unchanged, as the reference
// the core is compared with, over random bytes here and in fuzz_decode_compare.
#include "tests/textfile/qt_reference.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "textfile/secrets.h"
#include "textfile/textfile.h"

namespace lumetra::qt_reference {
using textfile::Wipe;
using textfile::WipeMemory;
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
      return AddedBreaks(body.size() / 2,
                         [bytes](qsizetype i) { return char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8); });
    case QStringConverter::Utf16BE:
      return AddedBreaks(body.size() / 2,
                         [bytes](qsizetype i) { return char16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]); });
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
  bytes.resize(textfile::GatherDigits(bytes.data(), static_cast<std::size_t>(nul < 0 ? all.size() : nul)));
  return bytes;
}

QByteArray EncodeText(const QString& text) {
  QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
  bytes[0] = '\xFF';
  bytes[1] = '\xFE';
  qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
  return bytes;
}

}  // namespace lumetra::qt_reference

#include <QStringList>

#include "core/text_codec.h"

namespace lumetra::qt_reference {
namespace {

QString AsQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::string Hex(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).toHex(' ').toStdString();
}

}  // namespace

std::string DifferenceFromCore(QByteArrayView bytes) {
  const std::string_view view(bytes.data(), static_cast<std::size_t>(bytes.size()));
  const QString expected = DecodeText(bytes);
  const QString decoded = AsQString(core::DecodeText(view));
  if (decoded != expected) return "text: core " + Hex(decoded) + " | Qt " + Hex(expected);
  if (textfile::DecodeText(bytes) != expected) return "text through textfile";
  if (core::CutOffset(view) != CutOffset(bytes)) return "cut offset";
  if (core::DigitsOf(std::string(view)) != DigitsOf(std::string(view))) return "digits";
  const QString unmarked = DecodeUtf8Else1251(bytes);
  if (AsQString(core::DecodeUtf8ElseLegacy(view)) != unmarked)
    return "unmarked: core " + Hex(AsQString(core::DecodeUtf8ElseLegacy(view))) + " | Qt " + Hex(unmarked);
  if (textfile::DecodeUtf8Else1251(bytes) != unmarked) return "unmarked through textfile";
  QStringDecoder utf8(QStringConverter::Utf8, KeepContent);
  const QString asUtf8 = utf8.decode(bytes);  // decodes only once it is a QString
  if (core::IsUtf8(view) == utf8.hasError()) return "UTF-8 check";
  const QByteArray saved = EncodeText(expected);
  if (QByteArray::fromStdString(core::EncodeText(textfile::AsView(expected))) != saved) return "saved bytes";
  if (textfile::EncodeText(expected) != saved) return "saved bytes through textfile";
  return {};
}

QByteArray RandomFileBytes(std::mt19937& random) {
  auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
  static const QByteArray pieces[] = {
      "\r",
      "\n",
      "\r\n",
      "\n\r",
      "\r\r\n",
      QByteArray(1, '\0'),
      QByteArray(2, '\0'),
      "1",
      "23",
      "abc",
      "\xD0\x96",          // Ж
      "\xE2\x84\x96",      // №
      "\xF0\x9F\x94\x91",  // a character beyond the first 65536
      "\xEF\xBB\xBF",      // a mark inside the text
      "\xEF\xBF\xBF",      // a noncharacter, still valid
      "\xC0\xAF",
      "\xE0\x80\xAF",
      "\xF0\x80\x80\xAF",
      "\xC1\xBF",  // overlong
      "\xED\xA0\x80",
      "\xED\xBF\xBF",  // surrogates
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",  // past U+10FFFF
      "\xD0",
      "\xE2\x84",
      "\xF0\x9F\x94",
      "\x80",
      "\xBF",  // cut short, stray
      "\xCF\xF0\xE8\xE2\xE5\xF2",
      "\x98",
      "\xA8\xB8",  // windows-1251
  };
  QByteArray bytes;
  switch (below(6)) {
    case 0:
      bytes = "\xFF\xFE";
      break;
    case 1:
      bytes = "\xFE\xFF";
      break;
    case 2:
      bytes = "\xEF\xBB\xBF";
      break;
    default:
      break;  // most files have no mark
  }
  const unsigned parts = below(24);
  for (unsigned i = 0; i < parts; ++i) {
    if (below(4) == 0) {
      bytes.append(static_cast<char>(below(256)));  // any byte at all
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
      // UTF-16: units with breaks, zeros and lone surrogates among them.
      static const char16_t units[] = {u'\r', u'\n', 0, u'1', u'Ж', 0xD800, 0xDC00, 0xFEFF, 0x0D0A, 0x0A00};
      const char16_t unit = units[below(std::size(units))];
      const bool little = bytes.startsWith("\xFF\xFE");
      bytes.append(static_cast<char>(little ? unit & 0xFF : unit >> 8));
      bytes.append(static_cast<char>(little ? unit >> 8 : unit & 0xFF));
    } else {
      bytes.append(pieces[below(std::size(pieces))]);
    }
  }
  // Sometimes a piece cut at the end, or a run of zeros padding it.
  if (below(8) == 0) bytes.chop(1);
  if (below(8) == 0) bytes.append(QByteArray(below(5), '\0'));
  return bytes;
}

}  // namespace lumetra::qt_reference
