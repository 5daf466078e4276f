/*
 * Turns digit characters into packed halves and back. With SSE2, blocks of 32 digits go through
 * registers and the plain loops finish the rest; without it the plain loops do everything, with
 * the same result.
 */
#include "cipher/packed_digits.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumetra {

void PackDigits(const char* digits, std::size_t count, char* out) {
  std::size_t i = 0;
#ifdef __SSE2__
  // 32 digits → 16 bytes; each block is read whole before its bytes, which
  // end before the next block begins, are written.
  const __m128i low = _mm_set1_epi16(0x000F), high = _mm_set1_epi16(0x0F00);
  for (; i + 32 <= count; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + i + 16));
    // In each 16-bit lane: the even digit's low half, the odd digit's moved down beside it.
    const __m128i pa = _mm_or_si128(_mm_and_si128(a, low), _mm_srli_epi16(_mm_and_si128(a, high), 4));
    const __m128i pb = _mm_or_si128(_mm_and_si128(b, low), _mm_srli_epi16(_mm_and_si128(b, high), 4));
    // The characters '3', '5' load as the lane 0x3533 and become 0x0053; no lane exceeds 0xFF, so
    // the saturating pack alters nothing.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 2), _mm_packus_epi16(pa, pb));
  }
#endif
  for (; i < count; i += 2) {
    // An odd count leaves the last high half 0: '1', '2', '3' pack to 0x21, 0x03.
    const unsigned even = digits[i] & 0x0F, odd = i + 1 < count ? digits[i + 1] & 0x0F : 0;
    out[i / 2] = static_cast<char>(even | odd << 4);
  }
}

void UnpackDigits(const char* packed, std::size_t from, std::size_t count, char* out) {
  std::size_t i = 0;
  // An odd start takes one high half first, so that the loops begin on a whole byte: from = 3,
  // count = 4 reads byte 1's high half, byte 2, then byte 3's low half.
  if (from % 2 == 1 && count > 0) {
    *out++ = static_cast<char>('0' + (static_cast<unsigned char>(packed[from / 2]) >> 4));
    ++from;
    ++i;
  }
  const char* bytes = packed + from / 2;
#ifdef __SSE2__
  const __m128i mask = _mm_set1_epi8(0x0F), zero = _mm_set1_epi8('0');
  for (; i + 32 <= count; i += 32, bytes += 16, out += 32) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    // The shift works on 16-bit lanes and brings in bits of the neighbouring byte, which the mask
    // clears.
    const __m128i lo = _mm_and_si128(b, mask), hi = _mm_and_si128(_mm_srli_epi16(b, 4), mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_unpacklo_epi8(lo, hi), zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_unpackhi_epi8(lo, hi), zero));
  }
#endif
  for (; i + 2 <= count; i += 2, ++bytes) {
    const auto byte = static_cast<unsigned char>(*bytes);
    *out++ = static_cast<char>('0' + (byte & 0x0F));
    *out++ = static_cast<char>('0' + (byte >> 4));
  }
  if (i < count) *out = static_cast<char>('0' + (static_cast<unsigned char>(*bytes) & 0x0F));
}

std::string UnpackDigits(const TPackedDigits& packed) {
  std::string digits(packed.Count, '\0');
  // With Count 0 no byte is read, so Bytes may be null.
  UnpackDigits(packed.Bytes.get(), 0, packed.Count, digits.data());
  return digits;
}

}  // namespace lumetra
