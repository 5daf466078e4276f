// The reorderings' inner loops written once for 16-byte registers (SSSE3)
// and 32-byte ones (AVX2, whose shuffles work on each 16-byte half alone).
// Only reorder_ssse3.cpp and reorder_avx2.cpp include this, each compiled
// for its instruction set; everything here has internal linkage, so the
// linker can never let one file's code stand in for the other's.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>

#include "cipher/reorder_kernels.h"

// Vector types as template arguments drop their alignment attribute; every
// load and store here is unaligned, so nothing depends on it.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace lumetra::detail {
namespace {

template <class R>
struct TZipped {
  R low, high;
};

// Zips two registers in units of 1, 2, 4 or 8 bytes: low takes the first
// halves of a and b alternately, high the second halves (of each 16-byte half).
inline TZipped<__m128i> ZipBytes(__m128i a, __m128i b) { return {_mm_unpacklo_epi8(a, b), _mm_unpackhi_epi8(a, b)}; }
inline TZipped<__m128i> ZipPairs(__m128i a, __m128i b) { return {_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)}; }
inline TZipped<__m128i> ZipQuads(__m128i a, __m128i b) { return {_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b)}; }
inline TZipped<__m128i> ZipHalves(__m128i a, __m128i b) { return {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)}; }
inline __m128i Shuffle(__m128i v, __m128i pattern) { return _mm_shuffle_epi8(v, pattern); }
inline __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
inline __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline __m128i Down4(__m128i v) { return _mm_srli_epi16(v, 4); }
inline __m128i Up4(__m128i v) { return _mm_slli_epi16(v, 4); }
inline __m128i PairSums(__m128i v, __m128i weights) { return _mm_maddubs_epi16(v, weights); }
inline __m128i Narrowed(__m128i a, __m128i b) { return _mm_packus_epi16(a, b); }
inline void Splat(__m128i& v, const char (&bytes)[16]) { v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
inline void LoadAt(__m128i& v, const void* at) { v = _mm_loadu_si128(static_cast<const __m128i*>(at)); }
inline void StoreAt(void* at, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(at), v); }

#ifdef __AVX2__
inline TZipped<__m256i> ZipBytes(__m256i a, __m256i b) {
  return {_mm256_unpacklo_epi8(a, b), _mm256_unpackhi_epi8(a, b)};
}
inline TZipped<__m256i> ZipPairs(__m256i a, __m256i b) {
  return {_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b)};
}
inline TZipped<__m256i> ZipQuads(__m256i a, __m256i b) {
  return {_mm256_unpacklo_epi32(a, b), _mm256_unpackhi_epi32(a, b)};
}
inline TZipped<__m256i> ZipHalves(__m256i a, __m256i b) {
  return {_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b)};
}
inline __m256i Shuffle(__m256i v, __m256i pattern) { return _mm256_shuffle_epi8(v, pattern); }
inline __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
inline __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
inline __m256i Down4(__m256i v) { return _mm256_srli_epi16(v, 4); }
inline __m256i Up4(__m256i v) { return _mm256_slli_epi16(v, 4); }
inline __m256i PairSums(__m256i v, __m256i weights) { return _mm256_maddubs_epi16(v, weights); }
inline __m256i Narrowed(__m256i a, __m256i b) { return _mm256_packus_epi16(a, b); }
// The same sixteen bytes in both halves.
inline void Splat(__m256i& v, const char (&bytes)[16]) {
  v = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}
inline void LoadAt(__m256i& v, const void* at) { v = _mm256_loadu_si256(static_cast<const __m256i*>(at)); }
inline void StoreAt(void* at, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(at), v); }
#endif

template <class R>
R Constant(const char (&bytes)[16]) {
  R v;
  Splat(v, bytes);
  return v;
}
template <class R>
R Nibbles() {
  return Constant<R>({15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15});
}

// Bytes in the reverse order; a byte moved up by one place, a zero byte
// first; the last byte; a register of zeros but for its first byte.
inline __m128i Reversed(__m128i v) {
  return Shuffle(v, Constant<__m128i>({15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}
inline __m128i ByteLater(__m128i v) { return _mm_slli_si128(v, 1); }
inline unsigned LastByte(__m128i v) { return static_cast<unsigned>(_mm_extract_epi16(v, 7)) >> 8; }
inline void SetFirstByte(__m128i& v, unsigned value) { v = _mm_cvtsi32_si128(static_cast<int>(value)); }
#ifdef __AVX2__
inline __m256i Reversed(__m256i v) {
  return Shuffle(_mm256_permute4x64_epi64(v, 0x4E),
                 Constant<__m256i>({15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}
inline __m256i ByteLater(__m256i v) { return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15); }
inline unsigned LastByte(__m256i v) { return static_cast<unsigned>(_mm256_extract_epi8(v, 31)) & 0xFF; }
inline void SetFirstByte(__m256i& v, unsigned value) {
  v = _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(value)));
}
#endif

// The same packed digits in the reverse order: bytes reversed, halves swapped.
template <class R>
R ReversedDigits(R packed) {
  const R bytes = Reversed(packed);
  return Or(Up4(And(bytes, Nibbles<R>())), And(Down4(bytes), Nibbles<R>()));
}

// Eight runs → rows of eight (one byte of each run per row), two rows per
// register: in each 16-byte half, sixteen bytes of every run become sixteen rows.
// The transposes are always inlined into the loops that use them: called,
// their arrays of registers would go through memory.
template <class R>
[[gnu::always_inline]] inline void RunsToRows(const R run[8], R rows[8]) {
  TZipped<R> a[4], b[4];
  for (int k = 0; k < 4; ++k) a[k] = ZipBytes(run[2 * k], run[2 * k + 1]);
  b[0] = ZipPairs(a[0].low, a[1].low);
  b[1] = ZipPairs(a[0].high, a[1].high);
  b[2] = ZipPairs(a[2].low, a[3].low);
  b[3] = ZipPairs(a[2].high, a[3].high);
  for (int k = 0; k < 2; ++k) {
    const TZipped<R> front = ZipQuads(b[k].low, b[k + 2].low);
    const TZipped<R> back = ZipQuads(b[k].high, b[k + 2].high);
    rows[4 * k + 0] = front.low;
    rows[4 * k + 1] = front.high;
    rows[4 * k + 2] = back.low;
    rows[4 * k + 3] = back.high;
  }
}

// The inverse: rows of eight bytes (two per register) → eight runs.
template <class R>
[[gnu::always_inline]] inline void RowsToRuns(const R rows[8], R run[8]) {
  // Each register's two rows become byte pairs (row 2k, row 2k+1) of one run after another.
  const R pairs = Constant<R>({0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15});
  R p[8];
  for (int k = 0; k < 8; ++k) p[k] = Shuffle(rows[k], pairs);
  TZipped<R> q[4], r[4];
  for (int k = 0; k < 4; ++k) q[k] = ZipPairs(p[2 * k], p[2 * k + 1]);
  r[0] = ZipQuads(q[0].low, q[1].low);
  r[1] = ZipQuads(q[0].high, q[1].high);
  r[2] = ZipQuads(q[2].low, q[3].low);
  r[3] = ZipQuads(q[2].high, q[3].high);
  for (int k = 0; k < 2; ++k) {
    const TZipped<R> front = ZipHalves(r[k].low, r[k + 2].low);
    const TZipped<R> back = ZipHalves(r[k].high, r[k + 2].high);
    run[4 * k + 0] = front.low;
    run[4 * k + 1] = front.high;
    run[4 * k + 2] = back.low;
    run[4 * k + 3] = back.high;
  }
}

// Packed bytes ↔ their digits, one per byte, in order (in each 16-byte half:
// 16 packed bytes are 32 digits, in `first` then `second`).
template <class R>
void Unpack(R packed, R& first, R& second) {
  const R low = And(packed, Nibbles<R>()), high = And(Down4(packed), Nibbles<R>());
  const TZipped<R> digits = ZipBytes(low, high);
  first = digits.low;
  second = digits.high;
}
template <class R>
R Pack(R first, R second) {
  // Each pair of digits becomes low + 16 × high.
  const R weights = Constant<R>({1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16});
  return Narrowed(PairSums(first, weights), PairSums(second, weights));
}

// Digits per register of packed bytes.
template <class R>
constexpr std::size_t PackedDigits = 2 * sizeof(R);

// The packed digits from nibble `at` upwards, at either half of a byte.
template <class R>
R LoadPacked(TNibbleAddress at) {
  const unsigned char* byte = ByteOf(at);
  R packed;
  LoadAt(packed, byte);
  if ((at & 1) == 0) return packed;
  // One digit on: each byte takes its high half down and the next byte's low half up.
  R next;
  LoadAt(next, byte + 1);
  return Or(And(Down4(packed), Nibbles<R>()), Up4(And(next, Nibbles<R>())));
}
// The inverse. At an odd start the other halves of the first and the last
// byte keep what they hold.
template <class R>
void StorePacked(TNibbleAddress at, R packed) {
  unsigned char* byte = ByteOf(at);
  if ((at & 1) == 0) return StoreAt(byte, packed);
  const R up = Or(Up4(And(packed, Nibbles<R>())), And(Down4(ByteLater(packed)), Nibbles<R>()));
  const unsigned last = LastByte(packed) >> 4;
  constexpr std::size_t Bytes = sizeof(R);
  byte[Bytes] = static_cast<unsigned char>((byte[Bytes] & 0xF0) | last);
  R first;
  SetFirstByte(first, byte[0] & 0x0F);
  StoreAt(byte, Or(up, first));
}

// A cursor's next digits in walking order, from `at` up, or down.
template <class R>
void LoadWalk(TNibbleAddress at, bool forward, R& first, R& second) {
  const R packed = forward ? LoadPacked<R>(at) : ReversedDigits(LoadPacked<R>(at - (PackedDigits<R> - 1)));
  Unpack(packed, first, second);
}
template <class R>
void StoreWalk(TNibbleAddress at, bool forward, R first, R second) {
  const R packed = Pack(first, second);
  if (forward)
    StorePacked(at, packed);
  else
    StorePacked(at - (PackedDigits<R> - 1), ReversedDigits(packed));
}

// The rows of one block (four packed bytes each) from the registers the
// transposes leave, and back. `front` holds the rows of each half's first
// sixteen digits, `back` those of its last sixteen.
inline void StoreRows(char* rows, const __m128i front[8], const __m128i back[8]) {
  for (int k = 0; k < 4; ++k) {
    StoreAt(rows + 16 * k, Pack(front[2 * k], front[2 * k + 1]));
    StoreAt(rows + 64 + 16 * k, Pack(back[2 * k], back[2 * k + 1]));
  }
}
inline void LoadRows(const char* rows, __m128i front[8], __m128i back[8]) {
  for (int k = 0; k < 4; ++k) {
    __m128i packed;
    LoadAt(packed, rows + 16 * k);
    Unpack(packed, front[2 * k], front[2 * k + 1]);
    LoadAt(packed, rows + 64 + 16 * k);
    Unpack(packed, back[2 * k], back[2 * k + 1]);
  }
}
#ifdef __AVX2__
// The low halves hold rows 0..31 of the block, the high halves rows 32..63.
inline void StoreRows(char* rows, const __m256i front[8], const __m256i back[8]) {
  __m256i f[4], b[4];
  for (int k = 0; k < 4; ++k) {
    f[k] = Pack(front[2 * k], front[2 * k + 1]);
    b[k] = Pack(back[2 * k], back[2 * k + 1]);
  }
  for (int k = 0; k < 2; ++k) {
    StoreAt(rows + 32 * k, _mm256_permute2x128_si256(f[2 * k], f[2 * k + 1], 0x20));
    StoreAt(rows + 64 + 32 * k, _mm256_permute2x128_si256(b[2 * k], b[2 * k + 1], 0x20));
    StoreAt(rows + 128 + 32 * k, _mm256_permute2x128_si256(f[2 * k], f[2 * k + 1], 0x31));
    StoreAt(rows + 192 + 32 * k, _mm256_permute2x128_si256(b[2 * k], b[2 * k + 1], 0x31));
  }
}
inline void LoadRows(const char* rows, __m256i front[8], __m256i back[8]) {
  auto halves = [rows](int low, int high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + high)), 1);
  };
  for (int k = 0; k < 4; ++k) {
    Unpack(halves(16 * k, 128 + 16 * k), front[2 * k], front[2 * k + 1]);
    Unpack(halves(64 + 16 * k, 192 + 16 * k), back[2 * k], back[2 * k + 1]);
  }
}
#endif

// Whole blocks of rows of packed digits from the eight cursors, and back.
template <class R>
std::size_t GatherPackedRows(std::array<TNibbleAddress, 8>& from, const std::array<bool, 8>& forward, char* rows,
                             std::size_t count) {
  constexpr std::size_t Block = PackedDigits<R>;
  std::size_t done = 0;
  for (; done + Block <= count; done += Block) {
    R first[8], second[8];
    for (int c = 0; c < 8; ++c) {
      LoadWalk(from[c], forward[c], first[c], second[c]);
      from[c] = forward[c] ? from[c] + Block : from[c] - Block;
    }
    R front[8], back[8];
    RunsToRows(first, front);
    RunsToRows(second, back);
    StoreRows(rows + 4 * done, front, back);
  }
  return done;
}

template <class R>
std::size_t ScatterPackedRows(const char* rows, std::array<TNibbleAddress, 8>& to, const std::array<bool, 8>& forward,
                              std::size_t count) {
  constexpr std::size_t Block = PackedDigits<R>;
  std::size_t done = 0;
  for (; done + Block <= count; done += Block) {
    R front[8], back[8];
    LoadRows(rows + 4 * done, front, back);
    R first[8], second[8];
    RowsToRuns(front, first);
    RowsToRuns(back, second);
    for (int c = 0; c < 8; ++c) {
      StoreWalk(to[c], forward[c], first[c], second[c]);
      to[c] = forward[c] ? to[c] + Block : to[c] - Block;
    }
  }
  return done;
}

}  // namespace
}  // namespace lumetra::detail
