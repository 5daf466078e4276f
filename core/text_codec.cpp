#include "core/text_codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>  // the processor's vector steps, no system header
#endif

namespace lumetra::core {
namespace {

// Written out by hand: no standard library converts a code page, and the
// table is 64 entries that never change (0x98 is unassigned and stays U+0098).
constexpr char16_t Upper1251[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

constexpr TCodePage Make1251() {
  TCodePage page{};
  for (int b = 0; b < 0x80; ++b) page[b] = static_cast<char16_t>(b);
  for (int b = 0x80; b < 0xC0; ++b) page[b] = Upper1251[b - 0x80];
  for (int b = 0xC0; b < 0x100; ++b) page[b] = static_cast<char16_t>(0x0410 + (b - 0xC0));  // А..я in order
  return page;
}
constexpr TCodePage Page1251 = Make1251();

constexpr char16_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The UTF-8 decoder, by hand: the standard library has none that is not
// deprecated, and none replaces bad bytes as files have always read. Every byte
// that cannot start or finish a character becomes one U+FFFD and decoding
// goes on at the next byte; a sequence cut short by the end gives one U+FFFD
// for each of its bytes. `out` needs room for one unit a byte.
// With `out` null nothing is written and the first fault ends the scan.

// One character, or one fault, at `in` (not ASCII: the loops take those):
// moves `in` and `out` on; false when the scan is to end (a fault with `out`
// null, or the end of the bytes cut a character short).
bool DecodeStep(const unsigned char*& in, const unsigned char* end, char16_t*& out, bool& invalid) {
  const unsigned char lead = *in++;
  if (lead < 0x80) {
    if (out) *out++ = lead;
    return true;
  }
  int need = 0;  // continuation bytes
  char32_t least = 0, code = 0;
  if (lead < 0xC2) {
    need = -1;  // a continuation byte, or the start of an overlong form
  } else if (lead < 0xE0) {
    need = 1, least = 0x80, code = lead & 0x1F;
  } else if (lead < 0xF0) {
    need = 2, least = 0x800, code = lead & 0x0F;
  } else if (lead < 0xF5) {
    need = 3, least = 0x10000, code = lead & 0x07;
  } else {
    need = -1;  // beyond U+10FFFF
  }
  bool bad = need < 0;
  if (!bad && end - in < need) {
    // Too few bytes left: a fault at once if one of the first two is no
    // continuation, else the end cut the character short.
    const auto left = end - in;
    bad = (left > 0 && !IsContinuation(in[0])) || (left > 1 && !IsContinuation(in[1]));
    if (!bad) {
      invalid = true;
      if (!out) return false;
      for (auto i = 0; i <= left; ++i) *out++ = Replacement;
      in = end;
      return false;
    }
  }
  for (int i = 0; !bad && i < need; ++i) {
    if (!IsContinuation(in[i])) bad = true;
    code = code << 6 | (in[i] & 0x3F);
  }
  bad = bad || code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
  if (bad) {
    invalid = true;
    if (!out) return false;
    *out++ = Replacement;
    return true;  // at the byte after the lead
  }
  in += need;
  if (!out) return true;
  if (code < 0x10000) {
    *out++ = static_cast<char16_t>(code);
  } else {
    *out++ = static_cast<char16_t>(0xD7C0 + (code >> 10));
    *out++ = static_cast<char16_t>(0xDC00 | (code & 0x3FF));
  }
  return true;
}

// The decoder as first written: ASCII eight bytes at a time, everything else
// a step at a time. Kept as the measure the fast one is held to.
char16_t* DecodeUtf8General(const unsigned char* in, const unsigned char* end, char16_t* out, bool& invalid) {
  invalid = false;
  while (in < end) {
    // Runs of ASCII, eight bytes at a time.
    while (end - in >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, in, 8);
      if (eight & 0x8080808080808080ULL) break;
      if (out)
        for (int i = 0; i < 8; ++i) *out++ = in[i];
      in += 8;
    }
    if (in == end) break;
    if (!DecodeStep(in, end, out, invalid)) return out;
  }
  return out;
}

// The same for what letters are mostly written in: ASCII sixteen bytes at a
// time, two-byte characters (Cyrillic, Greek, Latin with accents) and the
// short ASCII words between them in one tight loop; anything else goes
// through the same step.
char16_t* DecodeUtf8Fast(const unsigned char* in, const unsigned char* end, char16_t* out, bool& invalid) {
  invalid = false;
  while (in < end) {
    const unsigned lead = *in;
    if (lead < 0x80) {
#ifdef __SSE2__
      if (end - in >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const int high = _mm_movemask_epi8(bytes);
        if (high == 0) {
          if (out) {
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            out += 16;
          }
          in += 16;
          continue;
        }
        // The ASCII bytes before the first other one (at least this one).
        const int ascii = __builtin_ctz(static_cast<unsigned>(high));
        if (out)
          for (int i = 0; i < ascii; ++i) *out++ = in[i];
        in += ascii;
        continue;
      }
#endif
      if (out) *out++ = static_cast<char16_t>(lead);
      ++in;
      continue;
    }
    if (end - in >= 2 && lead >= 0xC2 && lead < 0xE0 && (in[1] & 0xC0) == 0x80) {
      if (out) *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (in[1] & 0x3F));
      in += 2;
      continue;
    }
    if (!DecodeStep(in, end, out, invalid)) return out;
  }
  return out;
}

char16_t* DecodeUtf8(const unsigned char* in, const unsigned char* end, char16_t* out, bool& invalid) {
  return DecodeUtf8Fast(in, end, out, invalid);
}

char16_t* DecodeLegacy(const unsigned char* in, const unsigned char* end, char16_t* out, const TCodePage& page) {
  for (; in < end; ++in) *out++ = page[*in];
  return out;
}

enum class TEncoding { Utf8, Utf16LE, Utf16BE, Guessed };

// What a file's bytes are, by their mark.
struct TEncodingOf {
  TEncoding encoding;
  std::string_view body;
};

constexpr std::string_view Utf16LeMark = "\xFF\xFE", Utf16BeMark = "\xFE\xFF", Utf8Mark = "\xEF\xBB\xBF";

bool HasMark(std::string_view bytes) {
  return bytes.starts_with(Utf16LeMark) || bytes.starts_with(Utf16BeMark) || bytes.starts_with(Utf8Mark);
}

TEncodingOf EncodingOf(std::string_view all) {
  // An odd last byte of UTF-16 is half a code unit and is dropped.
  auto evenPart = [](std::string_view body) { return body.substr(0, body.size() & ~std::size_t(1)); };
  if (all.starts_with(Utf16LeMark)) return {TEncoding::Utf16LE, evenPart(all.substr(2))};
  if (all.starts_with(Utf16BeMark)) return {TEncoding::Utf16BE, evenPart(all.substr(2))};
  // Invalid sequences after a UTF-8 mark become U+FFFD, as the mark promised UTF-8.
  if (all.starts_with(Utf8Mark)) return {TEncoding::Utf8, all.substr(3)};
  return {TEncoding::Guessed, all};
}

// CR LF stays; every other CR and every other LF becomes CR LF by itself.
// The breaks that gain a unit, counted on the bytes before decoding (CR and
// LF are single bytes in UTF-8 and the code page and never part of another
// character), or on the UTF-16 units.
template <class TUnitAt>
std::size_t AddedBreaks(std::size_t n, TUnitAt unitAt) {
  std::size_t added = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t unit = unitAt(i);
    if (unit == u'\r' && !(i + 1 < n && unitAt(i + 1) == u'\n')) ++added;
    if (unit == u'\n' && !(i > 0 && unitAt(i - 1) == u'\r')) ++added;
  }
  return added;
}

std::size_t AddedBreaks(std::string_view body, TEncoding encoding) {
  if (body.empty()) return 0;  // an empty view may have no address for memchr
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  if (encoding == TEncoding::Utf16LE)
    return AddedBreaks(body.size() / 2,
                       [bytes](std::size_t i) { return char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8); });
  if (encoding == TEncoding::Utf16BE)
    return AddedBreaks(body.size() / 2,
                       [bytes](std::size_t i) { return char16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]); });
  // One byte a break: memchr finds the few breaks in megabytes of text fast.
  std::size_t added = 0;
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
// The first CR or LF from `at` on, or `end`.
const char16_t* FindBreak(const char16_t* at, const char16_t* end) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi16('\r'), lf = _mm_set1_epi16('\n');
  for (; end - at >= 8; at += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)));
    if (found) return at + __builtin_ctz(static_cast<unsigned>(found)) / 2;
  }
#endif
  while (at < end && *at != u'\r' && *at != u'\n') ++at;
  return at;
}

char16_t* ExpandBreaks(const char16_t* in, std::size_t n, char16_t* out) {
  const char16_t* const end = in + n;
  while (in < end) {
    const char16_t* run = FindBreak(in, end);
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

// The offset of the first zero unit that has a non-zero unit after it, or -1.
std::int64_t FirstZeroUnitBefore(std::string_view body, std::size_t unitBytes) {
  if (unitBytes == 1) {
    // One byte a unit: memchr finds the zero, if any, in megabytes at once,
    // and the rest is checked for a non-zero byte in blocks the compiler vectorises.
    const char* zero = body.empty() ? nullptr : static_cast<const char*>(std::memchr(body.data(), 0, body.size()));
    if (!zero) return -1;
    const auto* at = reinterpret_cast<const unsigned char*>(zero);
    const auto* const end = reinterpret_cast<const unsigned char*>(body.data() + body.size());
    constexpr std::size_t Block = 4096;
    while (at < end) {
      const std::size_t n = std::min<std::size_t>(Block, static_cast<std::size_t>(end - at));
      unsigned char any = 0;
      for (std::size_t i = 0; i < n; ++i) any |= at[i];
      if (any) return zero - body.data();
      at += n;
    }
    return -1;
  }
  const std::size_t units = body.size() / unitBytes;
  auto isZero = [&](std::size_t i) {
    for (std::size_t b = 0; b < unitBytes; ++b)
      if (body[i * unitBytes + b] != 0) return false;
    return true;
  };
  std::size_t first = 0;
  while (first < units && !isZero(first)) ++first;
  for (std::size_t i = first + 1; i < units; ++i)
    if (!isZero(i)) return static_cast<std::int64_t>(first * unitBytes);
  return -1;
}

const unsigned char* Begin(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }
const unsigned char* End(std::string_view bytes) { return Begin(bytes) + bytes.size(); }

}  // namespace

const TCodePage& Windows1251() { return Page1251; }

namespace detail {
namespace {
template <class TDecoder>
TUtf8Decoding Decoded(std::string_view bytes, TDecoder decoder) {
  TUtf8Decoding decoding;
  decoding.text.resize(bytes.size());
  decoding.text.resize(
      static_cast<std::size_t>(decoder(Begin(bytes), End(bytes), decoding.text.data(), decoding.invalid) -
                               decoding.text.data()));
  bool invalid = false;
  decoder(Begin(bytes), End(bytes), nullptr, invalid);
  decoding.valid = !invalid;
  return decoding;
}
}  // namespace
TUtf8Decoding DecodeUtf8Fast(std::string_view bytes) { return Decoded(bytes, core::DecodeUtf8Fast); }
TUtf8Decoding DecodeUtf8General(std::string_view bytes) { return Decoded(bytes, core::DecodeUtf8General); }
}  // namespace detail

bool IsUtf8(std::string_view bytes) {
  bool invalid = false;
  DecodeUtf8(Begin(bytes), End(bytes), nullptr, invalid);
  return !invalid;
}

void WipeUnits(char16_t* data, std::size_t units) noexcept {
  volatile char16_t* at = data;
  for (std::size_t i = 0; i < units; ++i) at[i] = 0;
}

std::u16string DecodeUtf8ElseLegacy(std::string_view bytes, const TCodePage& legacy) {
  std::u16string text(bytes.size(), u'\0');
  bool invalid = false;
  char16_t* end = DecodeUtf8(Begin(bytes), End(bytes), text.data(), invalid);
  if (invalid) {
    WipeUnits(text.data(), text.size());  // the text may be a secret: no trace of the failed reading
    end = DecodeLegacy(Begin(bytes), End(bytes), text.data(), legacy);
  }
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

std::int64_t CutOffset(std::string_view all) {
  const std::size_t mark = all.starts_with(Utf16LeMark) || all.starts_with(Utf16BeMark) ? 2
                           : all.starts_with(Utf8Mark)                                  ? 3
                                                                                        : 0;
  const std::int64_t at = FirstZeroUnitBefore(all.substr(mark), mark == 2 ? 2 : 1);
  return at < 0 ? -1 : static_cast<std::int64_t>(mark) + at;
}

std::int64_t HalfUnitOffset(std::string_view all) {
  const bool utf16 = all.starts_with(Utf16LeMark) || all.starts_with(Utf16BeMark);
  return utf16 && all.size() % 2 == 1 ? static_cast<std::int64_t>(all.size() - 1) : -1;
}

namespace {

// Valid UTF-8 `bytes` decoded in pieces cut before bytes that start a
// character, so no piece splits one: each piece is checked and its units
// counted, then, when every piece is valid (and so the whole), each is
// decoded where its units belong. False, with nothing written, otherwise.
bool DecodeValidUtf8InPieces(std::string_view bytes, char16_t* text, char16_t*& end, const TRunPieces& run,
                             std::size_t pieces) {
  std::vector<std::size_t> cuts(pieces + 1, bytes.size());
  cuts[0] = 0;
  for (std::size_t piece = 1; piece < pieces; ++piece) {
    std::size_t cut = std::max(cuts[piece - 1], bytes.size() / pieces * piece);
    while (cut < bytes.size() && IsContinuation(static_cast<unsigned char>(bytes[cut]))) ++cut;
    cuts[piece] = cut;
  }
  std::vector<std::size_t> units(pieces + 1, 0);
  std::vector<char> valid(pieces, 0);
  run(pieces, [&](std::size_t piece) {
    const auto* const from = Begin(bytes) + cuts[piece];
    const auto* const to = Begin(bytes) + cuts[piece + 1];
    bool invalid = false;
    DecodeUtf8(from, to, nullptr, invalid);
    valid[piece] = !invalid;
    std::size_t count = 0;
    for (const auto* at = from; at < to; ++at) count += !IsContinuation(*at) + (*at >= 0xF0);
    units[piece + 1] = count;
  });
  if (std::find(valid.begin(), valid.end(), 0) != valid.end()) return false;
  for (std::size_t piece = 0; piece < pieces; ++piece) units[piece + 1] += units[piece];
  run(pieces, [&](std::size_t piece) {
    bool invalid = false;
    DecodeUtf8(Begin(bytes) + cuts[piece], Begin(bytes) + cuts[piece + 1], text + units[piece], invalid);
  });
  end = text + units[pieces];
  return true;
}

std::size_t Decode(std::string_view all, const TUnitRoom& room, const TCodePage& legacy, const TRunPieces* run,
                   std::size_t pieces);

}  // namespace

std::size_t DecodeTextInto(std::string_view all, const TUnitRoom& room, const TCodePage& legacy) {
  return Decode(all, room, legacy, nullptr, 1);
}

std::size_t DecodeTextInto(std::string_view all, const TUnitRoom& room, const TCodePage& legacy,
                           const TRunPieces& run, std::size_t pieces) {
  return Decode(all, room, legacy, run ? &run : nullptr, std::max<std::size_t>(pieces, 1));
}

namespace {
std::size_t Decode(std::string_view all, const TUnitRoom& room, const TCodePage& legacy, const TRunPieces* run,
                   std::size_t pieces) {
  const TEncodingOf of = EncodingOf(all);
  const bool utf16 = of.encoding == TEncoding::Utf16LE || of.encoding == TEncoding::Utf16BE;
  // The text is decoded `added` units up, then moved down as its breaks grow.
  // One unit a byte holds UTF-8 (a four-byte character takes two) and the code page alike.
  const std::size_t added = AddedBreaks(of.body, of.encoding);
  const std::size_t units = utf16 ? of.body.size() / 2 : of.body.size();
  char16_t* const start = room(units + added);
  char16_t* const text = start + added;
  char16_t* end = text;
  const unsigned char* in = Begin(of.body);
  if (utf16) {
    const bool little = of.encoding == TEncoding::Utf16LE;
    for (std::size_t i = 0; i < units; ++i, in += 2)
      *end++ = little ? char16_t(in[0] | in[1] << 8) : char16_t(in[0] << 8 | in[1]);
  } else if (!(run && pieces > 1 && DecodeValidUtf8InPieces(of.body, text, end, *run, pieces))) {
    bool invalid = false;
    end = DecodeUtf8(in, End(of.body), text, invalid);
    if (invalid && of.encoding == TEncoding::Guessed) {
      WipeUnits(text, static_cast<std::size_t>(end - text));
      end = DecodeLegacy(in, End(of.body), text, legacy);
    }
  }
  // A zero unit comes only from a zero byte, which memchr rules out in megabytes at once.
  const bool mayHoldZero = utf16 || (!of.body.empty() && std::memchr(of.body.data(), 0, of.body.size()));
  const char16_t* nul = mayHoldZero ? std::find(static_cast<const char16_t*>(text), static_cast<const char16_t*>(end), u'\0') : end;
  // Without a break to widen, the text already lies where it belongs.
  char16_t* const done =
      added == 0 ? text + (nul - text) : ExpandBreaks(text, static_cast<std::size_t>(nul - text), start);
  // What was cut off at the U+0000, and what the text left behind as it moved down.
  WipeUnits(done, static_cast<std::size_t>(end - done));
  return static_cast<std::size_t>(done - start);
}
}  // namespace

std::u16string DecodeText(std::string_view all, const TCodePage& legacy) {
  std::u16string text;
  const std::size_t size = DecodeTextInto(
      all,
      [&text](std::size_t units) {
        text.resize(units);
        return text.data();
      },
      legacy);
  text.resize(size);
  return text;
}

std::string DigitsOf(std::string bytes) {
  const std::string_view all(bytes);
  if (HasMark(all)) {
    std::u16string text = DecodeText(all);
    std::string digits(text.size(), '\0');
    char* out = digits.data();
    for (char16_t c : text)
      if (c >= u'1' && c <= u'9') *out++ = static_cast<char>(c);
    digits.resize(static_cast<std::size_t>(out - digits.data()));
    WipeUnits(text.data(), text.size());
    return digits;
  }
  // Unmarked bytes decode as UTF-8 or the code page: in both an ASCII byte is
  // the character itself and no other byte gives an ASCII one, and the text
  // ends at the first zero byte.
  const std::size_t nul = all.find('\0');
  bytes.resize(GatherDigits(bytes.data(), nul == std::string_view::npos ? all.size() : nul));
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

void EncodeTextInto(std::u16string_view text, char* out) noexcept {
  *out++ = '\xFF';
  *out++ = '\xFE';
  for (char16_t unit : text) {
    *out++ = static_cast<char>(unit & 0xFF);
    *out++ = static_cast<char>(unit >> 8);
  }
}

std::string EncodeText(std::u16string_view text) {
  std::string bytes(2 + 2 * text.size(), '\0');
  EncodeTextInto(text, bytes.data());
  return bytes;
}

}  // namespace lumetra::core
