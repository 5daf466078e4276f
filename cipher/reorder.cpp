#include "cipher/reorder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "cipher/cipher.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMETRA_SIMD 1
#endif

namespace lumetra::detail {
namespace {

// Source index of output index i for one Interleave of n elements: the result
// alternates the back and the front, beginning at the back.
constexpr std::size_t InterleaveSource(std::size_t i, std::size_t n) { return i % 2 == 0 ? n - 1 - i / 2 : i / 2; }

std::size_t Interleave3Source(std::size_t i, std::size_t n) {
  return InterleaveSource(InterleaveSource(InterleaveSource(i, n), n), n);
}

// Three interleaves map each residue class i = 8q + c to a straight run of the
// source, forwards or backwards: source(8q + c) = first + step * q, step ±1.
// So the whole pass is eight cursors walking the (rotated) source.
struct TCursor {
  std::size_t pos;  // in the unrotated source
  bool forward;
};

#ifdef LUMETRA_SIMD
// Sixteen rows at a time for byte sequences: each cursor's 16 bytes are loaded
// (reversed for a backward cursor) and the 8 × 16 block is transposed with
// byte shuffles. Returns the rows done; `at` moves on past them.
__attribute__((target("ssse3"))) std::size_t GatherRows(const char* in, char* out, std::size_t rows,
                                                        std::array<std::ptrdiff_t, 8>& at,
                                                        const std::array<std::ptrdiff_t, 8>& step) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  std::size_t done = 0;
  for (; done + 16 <= rows; done += 16) {
    __m128i s[8];
    for (int c = 0; c < 8; ++c) {
      if (step[c] > 0) {
        s[c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at[c]));
      } else {
        s[c] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at[c] - 15)), reverse);
      }
      at[c] += 16 * step[c];
    }
    const __m128i a0 = _mm_unpacklo_epi8(s[0], s[1]), a1 = _mm_unpackhi_epi8(s[0], s[1]);
    const __m128i a2 = _mm_unpacklo_epi8(s[2], s[3]), a3 = _mm_unpackhi_epi8(s[2], s[3]);
    const __m128i a4 = _mm_unpacklo_epi8(s[4], s[5]), a5 = _mm_unpackhi_epi8(s[4], s[5]);
    const __m128i a6 = _mm_unpacklo_epi8(s[6], s[7]), a7 = _mm_unpackhi_epi8(s[6], s[7]);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a2), b1 = _mm_unpackhi_epi16(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi16(a1, a3), b3 = _mm_unpackhi_epi16(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi16(a4, a6), b5 = _mm_unpackhi_epi16(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi16(a5, a7), b7 = _mm_unpackhi_epi16(a5, a7);
    __m128i* o = reinterpret_cast<__m128i*>(out + 8 * done);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi32(b0, b4));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(b0, b4));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi32(b1, b5));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi32(b1, b5));
    _mm_storeu_si128(o + 4, _mm_unpacklo_epi32(b2, b6));
    _mm_storeu_si128(o + 5, _mm_unpackhi_epi32(b2, b6));
    _mm_storeu_si128(o + 6, _mm_unpacklo_epi32(b3, b7));
    _mm_storeu_si128(o + 7, _mm_unpackhi_epi32(b3, b7));
  }
  return done;
}

// The inverse: 128 bytes of rows are split into the eight cursors' runs.
__attribute__((target("ssse3"))) std::size_t ScatterRows(const char* in, char* out, std::size_t rows,
                                                         std::array<std::ptrdiff_t, 8>& at,
                                                         const std::array<std::ptrdiff_t, 8>& step) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i pairs = _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  std::size_t done = 0;
  for (; done + 16 <= rows; done += 16) {
    const __m128i* i = reinterpret_cast<const __m128i*>(in + 8 * done);
    __m128i p[8];
    for (int k = 0; k < 8; ++k) p[k] = _mm_shuffle_epi8(_mm_loadu_si128(i + k), pairs);
    const __m128i q0 = _mm_unpacklo_epi16(p[0], p[1]), q1 = _mm_unpackhi_epi16(p[0], p[1]);
    const __m128i q2 = _mm_unpacklo_epi16(p[2], p[3]), q3 = _mm_unpackhi_epi16(p[2], p[3]);
    const __m128i q4 = _mm_unpacklo_epi16(p[4], p[5]), q5 = _mm_unpackhi_epi16(p[4], p[5]);
    const __m128i q6 = _mm_unpacklo_epi16(p[6], p[7]), q7 = _mm_unpackhi_epi16(p[6], p[7]);
    const __m128i r0 = _mm_unpacklo_epi32(q0, q2), r1 = _mm_unpackhi_epi32(q0, q2);
    const __m128i r2 = _mm_unpacklo_epi32(q1, q3), r3 = _mm_unpackhi_epi32(q1, q3);
    const __m128i r4 = _mm_unpacklo_epi32(q4, q6), r5 = _mm_unpackhi_epi32(q4, q6);
    const __m128i r6 = _mm_unpacklo_epi32(q5, q7), r7 = _mm_unpackhi_epi32(q5, q7);
    const __m128i s[8] = {_mm_unpacklo_epi64(r0, r4), _mm_unpackhi_epi64(r0, r4), _mm_unpacklo_epi64(r1, r5),
                          _mm_unpackhi_epi64(r1, r5), _mm_unpacklo_epi64(r2, r6), _mm_unpackhi_epi64(r2, r6),
                          _mm_unpacklo_epi64(r3, r7), _mm_unpackhi_epi64(r3, r7)};
    for (int c = 0; c < 8; ++c) {
      if (step[c] > 0)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at[c]), s[c]);
      else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at[c] - 15), _mm_shuffle_epi8(s[c], reverse));
      at[c] += 16 * step[c];
    }
  }
  return done;
}

// Worked out during static initialisation, which may come before the runtime's
// own CPU detection: hence the explicit init.
const bool HasSsse3 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

template <class T, bool Inverse>
void Walk(const T* in, T* out, std::size_t n, std::size_t r) {
  if (n == 0) return;
  const std::size_t shift = (n - r % n) % n;  // rotated index k reads source (k + shift) % n
  std::array<TCursor, 8> cursors{};
  const std::size_t classes = std::min<std::size_t>(8, n);
  for (std::size_t c = 0; c < classes; ++c) {
    const std::size_t first = Interleave3Source(c, n);
    const bool forward = c + 8 >= n || Interleave3Source(c + 8, n) == (first + 1) % n;
    cursors[c] = {(first + shift) % n, forward};
  }
  auto move = [&](TCursor& cur) {
    if (cur.forward)
      cur.pos = cur.pos + 1 == n ? 0 : cur.pos + 1;
    else
      cur.pos = cur.pos == 0 ? n - 1 : cur.pos - 1;
  };
  const std::size_t rows = n / 8;
  std::size_t q = 0;
  while (q < rows) {
    // Rows that no cursor needs to wrap in: a tight loop without checks.
    std::size_t run = rows - q;
    for (auto& cur : cursors) run = std::min(run, cur.forward ? n - cur.pos : cur.pos + 1);
    std::array<std::ptrdiff_t, 8> at{}, step{};
    for (int c = 0; c < 8; ++c) {
      at[c] = static_cast<std::ptrdiff_t>(cursors[c].pos);
      step[c] = cursors[c].forward ? 1 : -1;
    }
    const std::size_t base = 8 * q;
    std::size_t k = 0;
#ifdef LUMETRA_SIMD
    if constexpr (sizeof(T) == 1) {
      if (HasSsse3) {
        const auto* from = reinterpret_cast<const char*>(in);
        auto* to = reinterpret_cast<char*>(out);
        k = Inverse ? ScatterRows(from + base, to, run, at, step) : GatherRows(from, to + base, run, at, step);
      }
    }
#endif
    for (; k < run; ++k) {
      for (int c = 0; c < 8; ++c) {
        if constexpr (Inverse)
          out[at[c]] = in[base + 8 * k + c];
        else
          out[base + 8 * k + c] = in[at[c]];
        at[c] += step[c];
      }
    }
    for (int c = 0; c < 8; ++c) {
      cursors[c].pos = static_cast<std::size_t>(at[c] - step[c]);
      move(cursors[c]);
    }
    q += run;
  }
  for (std::size_t c = 0; c < n % 8; ++c) {
    const std::size_t i = 8 * rows + c;
    if constexpr (Inverse)
      out[cursors[c].pos] = in[i];
    else
      out[i] = in[cursors[c].pos];
  }
}

}  // namespace

template <class T>
void RotateInterleave3(const T* in, T* out, std::size_t n, std::size_t r) {
  Walk<T, false>(in, out, n, r);
}
template <class T>
void UninterleaveUnrotate3(const T* in, T* out, std::size_t n, std::size_t r) {
  Walk<T, true>(in, out, n, r);
}

template void RotateInterleave3<char>(const char*, char*, std::size_t, std::size_t);
template void RotateInterleave3<std::uint8_t>(const std::uint8_t*, std::uint8_t*, std::size_t, std::size_t);
template void RotateInterleave3<char16_t>(const char16_t*, char16_t*, std::size_t, std::size_t);
template void UninterleaveUnrotate3<char>(const char*, char*, std::size_t, std::size_t);
template void UninterleaveUnrotate3<char16_t>(const char16_t*, char16_t*, std::size_t, std::size_t);

}  // namespace lumetra::detail

namespace lumetra {
namespace {

template <class S>
S InterleaveOnce(const S& s) {
  S out(s.size(), typename S::value_type{});
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) out[i] = s[i % 2 == 0 ? n - 1 - i / 2 : i / 2];
  return out;
}

template <class S>
S UninterleaveOnce(const S& s) {
  S out(s.size(), typename S::value_type{});
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) out[i % 2 == 0 ? n - 1 - i / 2 : i / 2] = s[i];
  return out;
}

template <class S>
S RotateRight(const S& s, std::size_t r) {
  S out(s.substr(s.size() - r));
  out.append(s.substr(0, s.size() - r));
  return out;
}

}  // namespace

std::string Interleave(std::string_view s) { return InterleaveOnce(std::string(s)); }
std::u16string Interleave(std::u16string_view s) { return InterleaveOnce(std::u16string(s)); }
std::string Uninterleave(std::string_view s) { return UninterleaveOnce(std::string(s)); }
std::u16string Uninterleave(std::u16string_view s) { return UninterleaveOnce(std::u16string(s)); }
std::string Rotate(std::string_view s, std::size_t r) { return RotateRight(std::string(s), r); }
std::u16string Rotate(std::u16string_view s, std::size_t r) { return RotateRight(std::u16string(s), r); }

}  // namespace lumetra
