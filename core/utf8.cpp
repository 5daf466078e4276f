#include "core/utf8.h"

#include "core/text_codec.h"

#ifdef __SSE2__
#include <emmintrin.h>  // the processor's vector steps, no system header
#endif

namespace lumetra::core {
namespace {

#ifdef __SSE2__
// Whether a & mask is zero in every bit (SSE4.1 has one instruction for it).
bool NoBitOf(__m128i a, __m128i mask) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(a, mask), _mm_setzero_si128())) == 0xFFFF;
}
#endif

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// The length of the well-formed sequence at `at`, or 0.
std::size_t SequenceAt(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  // The lead byte alone fixes the length; 0 marks a continuation byte, an overlong start (C0, C1)
  // or a lead beyond U+10FFFF.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || at + length > bytes.size()) return 0;
  // IsUtf8 still has to reject bad continuations, surrogates and overlong forms such as E0 80 80.
  return IsUtf8(bytes.substr(at, length)) ? length : 0;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string text;
  text.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = SequenceAt(utf8, at);
    // Only one byte is skipped, so E2 82 41 gives U+FFFD twice and then 'A'.
    if (length == 0) {
      text += u'\uFFFD';
      ++at;
      continue;
    }
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[at + i])); };
    char32_t c = length == 1 ? byte(0) : length == 2 ? byte(0) & 0x1F : length == 3 ? byte(0) & 0x0F : byte(0) & 0x07;
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
    // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
    if (c >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
    at += length;
  }
  return text;
}

namespace {

// Units from `at` on that are no surrogate, eight at a time where the
// processor has vectors: a decrypted letter holds few or none.
std::size_t NoSurrogateRun(std::u16string_view text, std::size_t at) noexcept {
#ifdef __SSE2__
  const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800)), surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  const std::size_t start = at;
  for (; at + 8 <= text.size(); at += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, mask), surrogate)) != 0) break;
  }
  return at - start;
#else
  (void)text, (void)at;
  return 0;
#endif
}

}  // namespace

bool HasLoneSurrogate(std::u16string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    i += NoSurrogateRun(text, i);
    if (i >= text.size()) break;
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]))
      ++i;
    else if (IsHigh(text[i]) || IsLow(text[i]))
      return true;
  }
  return false;
}

char* EncodeUtf8Into(std::u16string_view text, char* out) noexcept {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
#ifdef __SSE2__
    // Runs of ASCII, sixteen units at a time.
    while (i + 16 <= n) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 8));
      const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
      if (!NoBitOf(_mm_or_si128(a, b), high)) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
      out += 16;
      i += 16;
    }
    if (i == n) break;
#endif
    char32_t c = text[i];
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c < 0x800) {
      // Two bytes: Cyrillic and the other alphabets a letter is mostly in.
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
      continue;
    }
    if (IsHigh(text[i]) && i + 1 < n && IsLow(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (IsHigh(text[i]) || IsLow(text[i])) {
      c = 0xFFFD;
    }
    if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::size_t Utf8Length(std::u16string_view text) noexcept {
  // A unit of a pair takes two of the pair's four bytes; a plain loop the
  // compiler turns into vector steps.
  std::size_t bytes = 0;
  for (const char16_t unit : text)
    bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : (unit >= 0xD800 && unit < 0xE000) ? 2 : 3;
  return bytes;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // Three bytes a unit is enough: a surrogate pair takes four bytes for its two units.
  std::string bytes(3 * text.size(), '\0');
  bytes.resize(static_cast<std::size_t>(EncodeUtf8Into(text, bytes.data()) - bytes.data()));
  return bytes;
}

// Counts the bytes that are not continuations, so a letter and its combining accent count as two.
std::size_t CharactersIn(std::string_view utf8) noexcept {
  std::size_t count = 0;
  for (const char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

}  // namespace lumetra::core
