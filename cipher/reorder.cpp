#include "cipher/reorder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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

#ifdef LUMETRA_SIMD
// The small steps are always inlined into the loops that use them: called,
// their arrays of registers would go through memory.
#define LUMETRA_SSSE3_INLINE [[gnu::always_inline]] inline __attribute__((target("ssse3")))
#define LUMETRA_SSSE3 __attribute__((target("ssse3")))

// Small named steps of the SSSE3 transposes, so that each reads as what it does.
using TBytes16 = __m128i;

struct TZipped {
  TBytes16 low, high;
};

// Zips two registers in units of 1, 2, 4 or 8 bytes: low takes the first
// halves of a and b alternately, high the second halves.
LUMETRA_SSSE3_INLINE TZipped ZipBytes(TBytes16 a, TBytes16 b) {
  return {_mm_unpacklo_epi8(a, b), _mm_unpackhi_epi8(a, b)};
}
LUMETRA_SSSE3_INLINE TZipped ZipPairs(TBytes16 a, TBytes16 b) {
  return {_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)};
}
LUMETRA_SSSE3_INLINE TZipped ZipQuads(TBytes16 a, TBytes16 b) {
  return {_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b)};
}
LUMETRA_SSSE3_INLINE TZipped ZipHalves(TBytes16 a, TBytes16 b) {
  return {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)};
}

LUMETRA_SSSE3_INLINE TBytes16 Load16(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const TBytes16*>(at));
}
LUMETRA_SSSE3_INLINE void Store16(char* at, TBytes16 v) {
  _mm_storeu_si128(reinterpret_cast<TBytes16*>(at), v);
}
LUMETRA_SSSE3_INLINE TBytes16 Reversed(TBytes16 v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}
// Sixteen bytes of a cursor: from `at` on, or for a backward cursor from `at` down.
LUMETRA_SSSE3_INLINE TBytes16 LoadRun(const char* at, bool forward) {
  return forward ? Load16(at) : Reversed(Load16(at - 15));
}
LUMETRA_SSSE3_INLINE void StoreRun(char* at, bool forward, TBytes16 v) {
  if (forward)
    Store16(at, v);
  else
    Store16(at - 15, Reversed(v));
}

// Eight runs of sixteen bytes → sixteen rows of eight (one byte of each run
// per row), as eight registers of two rows each.
LUMETRA_SSSE3_INLINE void RunsToRows(const TBytes16 run[8], TBytes16 rows[8]) {
  TZipped a[4], b[4];
  for (int k = 0; k < 4; ++k) a[k] = ZipBytes(run[2 * k], run[2 * k + 1]);
  b[0] = ZipPairs(a[0].low, a[1].low);
  b[1] = ZipPairs(a[0].high, a[1].high);
  b[2] = ZipPairs(a[2].low, a[3].low);
  b[3] = ZipPairs(a[2].high, a[3].high);
  for (int k = 0; k < 2; ++k) {
    const TZipped front = ZipQuads(b[k].low, b[k + 2].low);
    const TZipped back = ZipQuads(b[k].high, b[k + 2].high);
    rows[4 * k + 0] = front.low;
    rows[4 * k + 1] = front.high;
    rows[4 * k + 2] = back.low;
    rows[4 * k + 3] = back.high;
  }
}

// The inverse: sixteen rows of eight bytes (two per register) → eight runs.
LUMETRA_SSSE3_INLINE void RowsToRuns(const TBytes16 rows[8], TBytes16 run[8]) {
  // Each register's two rows become byte pairs (row 2k, row 2k+1) of one run after another.
  const TBytes16 pairs = _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  TBytes16 p[8];
  for (int k = 0; k < 8; ++k) p[k] = _mm_shuffle_epi8(rows[k], pairs);
  TZipped q[4], r[4];
  for (int k = 0; k < 4; ++k) q[k] = ZipPairs(p[2 * k], p[2 * k + 1]);
  r[0] = ZipQuads(q[0].low, q[1].low);
  r[1] = ZipQuads(q[0].high, q[1].high);
  r[2] = ZipQuads(q[2].low, q[3].low);
  r[3] = ZipQuads(q[2].high, q[3].high);
  for (int k = 0; k < 2; ++k) {
    const TZipped front = ZipHalves(r[k].low, r[k + 2].low);
    const TZipped back = ZipHalves(r[k].high, r[k + 2].high);
    run[4 * k + 0] = front.low;
    run[4 * k + 1] = front.high;
    run[4 * k + 2] = back.low;
    run[4 * k + 3] = back.high;
  }
}

// Sixteen rows at a time for byte sequences: each cursor's sixteen bytes are
// loaded and turned into rows. Returns the rows done; the cursors move on past them.
LUMETRA_SSSE3 std::size_t GatherRows(std::array<char*, 8>& from,
                                                        const std::array<std::ptrdiff_t, 8>& step, char* rows,
                                                        std::size_t count) {
  std::size_t done = 0;
  for (; done + 16 <= count; done += 16) {
    TBytes16 run[8], row[8];
    for (int c = 0; c < 8; ++c) {
      run[c] = LoadRun(from[c], step[c] > 0);
      from[c] += 16 * step[c];
    }
    RunsToRows(run, row);
    for (int k = 0; k < 8; ++k) Store16(rows + 8 * done + 16 * k, row[k]);
  }
  return done;
}

// The inverse: 128 bytes of rows are split into the eight cursors' runs.
LUMETRA_SSSE3 std::size_t ScatterRows(const char* rows, std::array<char*, 8>& to,
                                                         const std::array<std::ptrdiff_t, 8>& step, std::size_t count) {
  std::size_t done = 0;
  for (; done + 16 <= count; done += 16) {
    TBytes16 row[8], run[8];
    for (int k = 0; k < 8; ++k) row[k] = Load16(rows + 8 * done + 16 * k);
    RowsToRuns(row, run);
    for (int c = 0; c < 8; ++c) {
      StoreRun(to[c], step[c] > 0, run[c]);
      to[c] += 16 * step[c];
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
#else
constexpr bool HasSsse3 = false;
#endif

// Chosen once at start-up; tests switch it to run the plain path as well.
bool UseSsse3 = HasSsse3;

// Where position `pos` of a side lies, for sides cut into chunks of 2^shift
// positions (a plain array is one chunk that no position leaves).
struct TGeometry {
  unsigned shift;

  std::size_t Offset(std::size_t pos) const { return pos & ((std::size_t{1} << shift) - 1); }
  // Positions from `pos` to the end of its chunk, and from the chunk's start to `pos`, both included.
  std::size_t Ahead(std::size_t pos) const { return (std::size_t{1} << shift) - Offset(pos); }
  std::size_t Behind(std::size_t pos) const { return Offset(pos) + 1; }
};

// One contiguous chunk for a plain array: no position reaches the top bit of
// size_t (bit 31 where size_t has 32 bits, as in WebAssembly: a shift by 63
// would be undefined there).
constexpr unsigned WholeArray = std::numeric_limits<std::size_t>::digits - 1;

// The eight cursors of a stretch of rows: where each starts on the walked
// side, and whether it walks up or down.
struct TStretch {
  std::array<std::size_t, 8> pos;
  std::array<bool, 8> forward;
  std::size_t rowPos;  // first position on the row side
  std::size_t rows;
};

// Three interleaves map each residue class i = 8q + c to a straight run of
// the source, forwards or backwards: source(8q + c) = first + step * q, step
// ±1. So a pass is eight cursors walking the (rotated) source while the rows
// side is read or written in order. The walk cuts it into stretches in which
// no cursor wraps or leaves its chunk and the rows stay in one chunk; `mover`
// moves the elements of a stretch (Rows) and of the last n % 8 (One).
template <bool Inverse, class TMover>
void Walk(TMover& mover, TGeometry geometry, std::size_t n, std::size_t r, TPassPaging* paging) {
  if (n == 0) return;
  const std::size_t shift = (n - r % n) % n;  // rotated index k reads source (k + shift) % n
  TStretch stretch{};
  const std::size_t classes = std::min<std::size_t>(8, n);
  for (std::size_t c = 0; c < classes; ++c) {
    const std::size_t first = Interleave3Source(c, n);
    stretch.forward[c] = c + 8 >= n || Interleave3Source(c + 8, n) == (first + 1) % n;
    stretch.pos[c] = (first + shift) % n;
  }
  auto advance = [&](std::size_t c, std::size_t count) {
    std::size_t& pos = stretch.pos[c];
    if (stretch.forward[c])
      pos = pos + count == n ? 0 : pos + count;
    else
      pos = pos + 1 == count ? n - 1 : pos - count;
  };
  const std::size_t rows = n / 8;
  std::size_t q = 0;
  while (q < rows) {
    std::size_t run = std::min(rows - q, geometry.Ahead(8 * q) / 8);
    for (std::size_t c = 0; c < 8; ++c) {
      const std::size_t pos = stretch.pos[c];
      run = std::min({run, stretch.forward[c] ? n - pos : pos + 1,
                      stretch.forward[c] ? geometry.Ahead(pos) : geometry.Behind(pos)});
    }
    if (paging) {
      if constexpr (Inverse)
        for (std::size_t pos : stretch.pos) paging->NeedOutput(pos);
      else
        paging->NeedOutput(8 * q);
    }
    stretch.rowPos = 8 * q;
    stretch.rows = run;
    mover.Rows(stretch);
    if (paging) {
      if constexpr (Inverse)
        paging->Read(8 * q, 8 * run);
      else
        for (std::size_t c = 0; c < 8; ++c)
          paging->Read(stretch.forward[c] ? stretch.pos[c] : stretch.pos[c] + 1 - run, run);
    }
    for (std::size_t c = 0; c < 8; ++c) advance(c, run);
    q += run;
  }
  for (std::size_t c = 0; c < n % 8; ++c) {
    const std::size_t i = 8 * rows + c;
    const std::size_t from = Inverse ? i : stretch.pos[c], to = Inverse ? stretch.pos[c] : i;
    if (paging) paging->NeedOutput(to);
    mover.One(from, to);
    if (paging) paging->Read(from, 1);
  }
}

// Elements of type T, one per position, in two plain arrays.
template <class T, bool Inverse>
struct TArrayMover {
  const T* in;
  T* out;

  void Rows(const TStretch& stretch) const {
    // The cursors walk one side, the rows the other.
    T* const walked = Inverse ? out : const_cast<T*>(in);
    T* const rowsAt = (Inverse ? const_cast<T*>(in) : out) + stretch.rowPos;
    std::array<T*, 8> at{};
    std::array<std::ptrdiff_t, 8> step{};
    for (int c = 0; c < 8; ++c) {
      at[c] = walked + stretch.pos[c];
      step[c] = stretch.forward[c] ? 1 : -1;
    }
    std::size_t k = 0;
#ifdef LUMETRA_SIMD
    if constexpr (sizeof(T) == 1) {
      if (UseSsse3) {
        std::array<char*, 8> bytes{};
        for (int c = 0; c < 8; ++c) bytes[c] = reinterpret_cast<char*>(at[c]);
        auto* rowBytes = reinterpret_cast<char*>(rowsAt);
        k = Inverse ? ScatterRows(rowBytes, bytes, step, stretch.rows) : GatherRows(bytes, step, rowBytes, stretch.rows);
        for (int c = 0; c < 8; ++c) at[c] += static_cast<std::ptrdiff_t>(k) * step[c];
      }
    }
#endif
    for (; k < stretch.rows; ++k) {
      for (int c = 0; c < 8; ++c) {
        if constexpr (Inverse)
          *at[c] = rowsAt[8 * k + c];
        else
          rowsAt[8 * k + c] = *at[c];
        at[c] += step[c];
      }
    }
  }
  void One(std::size_t from, std::size_t to) const { out[to] = in[from]; }
};

// Packed digits: a nibble's address is twice its byte's address plus 1 for
// the high half, so that a cursor steps through nibbles by ±1.
using TNibbleAddress = std::uint64_t;

TNibbleAddress NibbleAddress(const char* byte, std::size_t offset) {
  return 2 * static_cast<TNibbleAddress>(reinterpret_cast<std::uintptr_t>(byte)) + offset;
}
unsigned char* ByteOf(TNibbleAddress at) {
  return reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(at >> 1));
}
unsigned GetNibble(TNibbleAddress at) { return (at & 1) ? *ByteOf(at) >> 4 : *ByteOf(at) & 0x0F; }
void SetNibble(TNibbleAddress at, unsigned digit) {
  unsigned char& byte = *ByteOf(at);
  byte = static_cast<unsigned char>((at & 1) ? (byte & 0x0F) | (digit << 4) : (byte & 0xF0) | digit);
}

#ifdef LUMETRA_SIMD
// 16 packed bytes ↔ their 32 digits, one per byte, in order.
LUMETRA_SSSE3_INLINE void Unpack32(TBytes16 packed, TBytes16& first, TBytes16& second) {
  const TBytes16 low = _mm_and_si128(packed, _mm_set1_epi8(0x0F));
  const TBytes16 high = _mm_and_si128(_mm_srli_epi16(packed, 4), _mm_set1_epi8(0x0F));
  first = _mm_unpacklo_epi8(low, high);
  second = _mm_unpackhi_epi8(low, high);
}
LUMETRA_SSSE3_INLINE TBytes16 Pack32(TBytes16 first, TBytes16 second) {
  // Each pair of digits becomes low + 16 × high.
  const TBytes16 weights = _mm_set1_epi16(0x1001);
  return _mm_packus_epi16(_mm_maddubs_epi16(first, weights), _mm_maddubs_epi16(second, weights));
}

// The 32 digits from nibble `at` upwards, one per byte.
LUMETRA_SSSE3_INLINE void LoadDigits32(TNibbleAddress at, TBytes16& first, TBytes16& second) {
  const unsigned char* byte = ByteOf(at);
  TBytes16 low, high;
  Unpack32(Load16(reinterpret_cast<const char*>(byte)), low, high);
  if ((at & 1) == 0) {
    first = low;
    second = high;
    return;
  }
  // An odd start: one digit on, the last from the 17th byte's low half.
  const TBytes16 last = _mm_cvtsi32_si128(byte[16] & 0x0F);
  first = _mm_alignr_epi8(high, low, 1);
  second = _mm_alignr_epi8(last, high, 1);
}
// The inverse. At an odd start the other halves of the first and the last
// byte keep what they hold.
LUMETRA_SSSE3_INLINE void StoreDigits32(TNibbleAddress at, TBytes16 first, TBytes16 second) {
  unsigned char* byte = ByteOf(at);
  if ((at & 1) == 0) {
    Store16(reinterpret_cast<char*>(byte), Pack32(first, second));
    return;
  }
  const TBytes16 kept = _mm_slli_si128(_mm_cvtsi32_si128(byte[0] & 0x0F), 15);
  Store16(reinterpret_cast<char*>(byte), Pack32(_mm_alignr_epi8(first, kept, 15), _mm_alignr_epi8(second, first, 15)));
  const auto last = static_cast<unsigned>(_mm_extract_epi16(second, 7)) >> 8;
  byte[16] = static_cast<unsigned char>((byte[16] & 0xF0) | last);
}
// A cursor's next 32 digits in walking order: from `at` up, or down.
LUMETRA_SSSE3_INLINE void LoadWalk32(TNibbleAddress at, bool forward, TBytes16& first, TBytes16& second) {
  if (forward) return LoadDigits32(at, first, second);
  TBytes16 low, high;
  LoadDigits32(at - 31, low, high);
  first = Reversed(high);
  second = Reversed(low);
}
LUMETRA_SSSE3_INLINE void StoreWalk32(TNibbleAddress at, bool forward, TBytes16 first, TBytes16 second) {
  if (forward) return StoreDigits32(at, first, second);
  StoreDigits32(at - 31, Reversed(second), Reversed(first));
}

// 32 rows (four packed bytes each) at a time from the eight cursors; returns
// the rows done, and the cursors move on past them.
LUMETRA_SSSE3 std::size_t GatherPackedRows(std::array<TNibbleAddress, 8>& from,
                                                              const std::array<bool, 8>& forward, char* rows,
                                                              std::size_t count) {
  std::size_t done = 0;
  for (; done + 32 <= count; done += 32) {
    TBytes16 first[8], second[8];
    for (int c = 0; c < 8; ++c) {
      LoadWalk32(from[c], forward[c], first[c], second[c]);
      from[c] = forward[c] ? from[c] + 32 : from[c] - 32;
    }
    TBytes16 front[8], back[8];
    RunsToRows(first, front);
    RunsToRows(second, back);
    for (int k = 0; k < 4; ++k) {
      Store16(rows + 4 * done + 16 * k, Pack32(front[2 * k], front[2 * k + 1]));
      Store16(rows + 4 * done + 64 + 16 * k, Pack32(back[2 * k], back[2 * k + 1]));
    }
  }
  return done;
}

// The inverse: 32 rows are split into the eight cursors' digits.
LUMETRA_SSSE3 std::size_t ScatterPackedRows(const char* rows, std::array<TNibbleAddress, 8>& to,
                                                               const std::array<bool, 8>& forward, std::size_t count) {
  std::size_t done = 0;
  for (; done + 32 <= count; done += 32) {
    TBytes16 front[8], back[8];
    for (int k = 0; k < 4; ++k) {
      Unpack32(Load16(rows + 4 * done + 16 * k), front[2 * k], front[2 * k + 1]);
      Unpack32(Load16(rows + 4 * done + 64 + 16 * k), back[2 * k], back[2 * k + 1]);
    }
    TBytes16 first[8], second[8];
    RowsToRuns(front, first);
    RowsToRuns(back, second);
    for (int c = 0; c < 8; ++c) {
      StoreWalk32(to[c], forward[c], first[c], second[c]);
      to[c] = forward[c] ? to[c] + 32 : to[c] - 32;
    }
  }
  return done;
}
#endif

// Digits two to a byte in chunks of 2^shift digits (see TChunkedDigits).
template <bool Inverse>
struct TNibbleMover {
  const TChunkedDigits& in;
  const TChunkedDigits& out;

  static TNibbleAddress At(const TChunkedDigits& side, std::size_t pos) {
    return NibbleAddress(side.chunks[pos >> side.shift], TGeometry{side.shift}.Offset(pos));
  }

  void Rows(const TStretch& stretch) const {
    const TChunkedDigits& walked = Inverse ? out : in;
    const TChunkedDigits& rowSide = Inverse ? in : out;
    std::array<TNibbleAddress, 8> at{};
    for (int c = 0; c < 8; ++c) at[c] = At(walked, stretch.pos[c]);
    // Rows start at a multiple of eight positions: always at a byte's low half.
    const TNibbleAddress rowsAt = At(rowSide, stretch.rowPos);
    std::size_t k = 0;
#ifdef LUMETRA_SIMD
    if (UseSsse3) {
      auto* rowBytes = reinterpret_cast<char*>(ByteOf(rowsAt));
      k = Inverse ? ScatterPackedRows(rowBytes, at, stretch.forward, stretch.rows)
                  : GatherPackedRows(at, stretch.forward, rowBytes, stretch.rows);
    }
#endif
    for (; k < stretch.rows; ++k) {
      for (int c = 0; c < 8; ++c) {
        const TNibbleAddress rowDigit = rowsAt + 8 * k + c;
        if constexpr (Inverse)
          SetNibble(at[c], GetNibble(rowDigit));
        else
          SetNibble(rowDigit, GetNibble(at[c]));
        at[c] = stretch.forward[c] ? at[c] + 1 : at[c] - 1;
      }
    }
  }
  void One(std::size_t from, std::size_t to) const { SetNibble(At(out, to), GetNibble(At(in, from))); }
};

template <class T, bool Inverse>
void WalkArray(const T* in, T* out, std::size_t n, std::size_t r) {
  TArrayMover<T, Inverse> mover{in, out};
  Walk<Inverse>(mover, TGeometry{WholeArray}, n, r, nullptr);
}

}  // namespace

char* TChunkPool::Take() {
  if (free_.empty()) {
    spares_.push_back(std::unique_ptr<char[]>(new char[bytes_]));
    return spares_.back().get();
  }
  char* chunk = free_.back();
  free_.pop_back();
  return chunk;
}

TPassPaging::TPassPaging(TChunkedDigits& in, TChunkedDigits& out, TChunkPool& pool)
    : in_(in), out_(out), pool_(pool), unread_(in.chunks.size()) {
  const std::size_t digits = std::size_t{1} << in.shift;
  for (std::size_t k = 0; k < unread_.size(); ++k) unread_[k] = std::min(digits, in.size - k * digits);
  out.shift = in.shift;
  out.size = in.size;
  out.chunks.assign(in.chunks.size(), nullptr);
}

TReorderPath BestReorderPath() { return HasSsse3 ? TReorderPath::Ssse3 : TReorderPath::Plain; }
TReorderPath CurrentReorderPath() { return UseSsse3 ? TReorderPath::Ssse3 : TReorderPath::Plain; }
bool UseReorderPath(TReorderPath path) {
  if (path == TReorderPath::Ssse3 && !HasSsse3) return false;
  UseSsse3 = path == TReorderPath::Ssse3;
  return true;
}

template <class T>
void RotateInterleave3(const T* in, T* out, std::size_t n, std::size_t r) {
  WalkArray<T, false>(in, out, n, r);
}
template <class T>
void UninterleaveUnrotate3(const T* in, T* out, std::size_t n, std::size_t r) {
  WalkArray<T, true>(in, out, n, r);
}

void RotateInterleave3(TChunkedDigits& in, TChunkedDigits& out, std::size_t r, TChunkPool& pool) {
  TPassPaging paging(in, out, pool);
  TNibbleMover<false> mover{in, out};
  Walk<false>(mover, TGeometry{in.shift}, in.size, r, &paging);
}
void UninterleaveUnrotate3(TChunkedDigits& in, TChunkedDigits& out, std::size_t r, TChunkPool& pool) {
  TPassPaging paging(in, out, pool);
  TNibbleMover<true> mover{in, out};
  Walk<true>(mover, TGeometry{in.shift}, in.size, r, &paging);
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
