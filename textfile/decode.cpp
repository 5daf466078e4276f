#include <QStringDecoder>
#include <QtEndian>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "textfile/textfile.h"

namespace lumetra::textfile {
namespace {

// Our caller has taken off the one mark; a second U+FEFF is content and stays.
constexpr auto KeepContent = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

QString DecodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
  QStringDecoder decoder(encoding, KeepContent);
  return decoder.decode(bytes);
}

// Without a mark: UTF-8 when the bytes are valid UTF-8 (ASCII included), else
// the legacy Cyrillic code page a Russian user's older files are in.
QString DecodeUnmarked(QByteArrayView bytes) {
  QStringDecoder utf8(QStringConverter::Utf8, KeepContent);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  QStringDecoder legacy("windows-1251");
  return legacy.decode(bytes);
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

}  // namespace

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
    text = DecodeUnmarked(all);
  }
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  if (nul >= 0) text.truncate(nul);
  return WithCrLf(text);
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
