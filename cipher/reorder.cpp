#include "cipher/reorder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "cipher/cipher.h"
#include "cipher/reorder_kernels.h"
#include "cipher/threads.h"

namespace lumetra::detail {
namespace {

// Source index of output index i for one Interleave of n elements: the result
// alternates the back and the front, beginning at the back.
constexpr std::size_t InterleaveSource(std::size_t i, std::size_t n) { return i % 2 == 0 ? n - 1 - i / 2 : i / 2; }

std::size_t Interleave3Source(std::size_t i, std::size_t n) {
  return InterleaveSource(InterleaveSource(InterleaveSource(i, n), n), n);
}

// Worked out during static initialisation, which may come before the runtime's
// own CPU detection: hence the explicit init.
#ifdef LUMETRA_X86_KERNELS
const bool HasSsse3 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}();
const bool HasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#elif defined(LUMETRA_WASM_KERNELS)
// The web page's engine for browsers with WebAssembly SIMD: the SSSE3 loops
// compiled to it. The page loads this build only where the browser has SIMD.
constexpr bool HasSsse3 = true;
constexpr bool HasAvx2 = false;
#else
constexpr bool HasSsse3 = false;
constexpr bool HasAvx2 = false;
#endif

TReorderPath Available(TReorderPath path) {
  switch (path) {
    case TReorderPath::Plain:
      return path;
    case TReorderPath::Ssse3:
      return HasSsse3 ? path : TReorderPath::Plain;
    case TReorderPath::Avx2:
      return HasAvx2 ? path : Available(TReorderPath::Ssse3);
  }
  return TReorderPath::Plain;
}

// Chosen once at start-up; tests switch it to run the other paths as well.
TReorderPath Path = Available(TReorderPath::Avx2);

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
void Walk(TMover& mover, TGeometry geometry, std::size_t n, std::size_t r, TPassPaging* paging,
          std::size_t qBegin = 0, std::size_t qEnd = std::numeric_limits<std::size_t>::max(), bool tail = true) {
  if (n == 0) return;
  const std::size_t shift = (n - r % n) % n;  // rotated index k reads source (k + shift) % n
  TStretch stretch{};
  const std::size_t classes = std::min<std::size_t>(8, n);
  for (std::size_t c = 0; c < classes; ++c) {
    const std::size_t first = Interleave3Source(c, n);
    stretch.forward[c] = c + 8 >= n || Interleave3Source(c + 8, n) == (first + 1) % n;
    // Row qBegin of the class lies qBegin places on along its run.
    const std::size_t at = (first + shift) % n, along = qBegin % n;
    stretch.pos[c] = stretch.forward[c] ? (at + along) % n : (at + n - along) % n;
  }
  auto advance = [&](std::size_t c, std::size_t count) {
    std::size_t& pos = stretch.pos[c];
    if (stretch.forward[c])
      pos = pos + count == n ? 0 : pos + count;
    else
      pos = pos + 1 == count ? n - 1 : pos - count;
  };
  const std::size_t rows = std::min(n / 8, qEnd);
  std::size_t q = qBegin;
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
  if (!tail) return;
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
#if defined(LUMETRA_X86_KERNELS) || defined(LUMETRA_WASM_KERNELS)
    // Bytes have no AVX2 form: only the key schedule's short arrays take this path.
    if constexpr (sizeof(T) == 1) {
      if (Path != TReorderPath::Plain) {
        std::array<char*, 8> bytes{};
        for (int c = 0; c < 8; ++c) bytes[c] = reinterpret_cast<char*>(at[c]);
        auto* rowBytes = reinterpret_cast<char*>(rowsAt);
        k = Inverse ? ssse3::ScatterRows(rowBytes, bytes, step, stretch.rows)
                    : ssse3::GatherRows(bytes, step, rowBytes, stretch.rows);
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

unsigned GetNibble(TNibbleAddress at) { return (at & 1) ? *ByteOf(at) >> 4 : *ByteOf(at) & 0x0F; }
void SetNibble(TNibbleAddress at, unsigned digit) {
  unsigned char& byte = *ByteOf(at);
  byte = static_cast<unsigned char>((at & 1) ? (byte & 0x0F) | (digit << 4) : (byte & 0xF0) | digit);
}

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
#if defined(LUMETRA_X86_KERNELS) || defined(LUMETRA_WASM_KERNELS)
    auto* rowBytes = reinterpret_cast<char*>(ByteOf(rowsAt));
#endif
#ifdef LUMETRA_X86_KERNELS
    if (Path == TReorderPath::Avx2)
      k = Inverse ? avx2::ScatterPackedRows(rowBytes, at, stretch.forward, stretch.rows)
                  : avx2::GatherPackedRows(at, stretch.forward, rowBytes, stretch.rows);
#endif
#if defined(LUMETRA_X86_KERNELS) || defined(LUMETRA_WASM_KERNELS)
    // SSSE3 also takes a block of 32 rows that AVX2's blocks of 64 leave.
    if (Path != TReorderPath::Plain)
      k += Inverse ? ssse3::ScatterPackedRows(rowBytes + 4 * k, at, stretch.forward, stretch.rows - k)
                   : ssse3::GatherPackedRows(at, stretch.forward, rowBytes + 4 * k, stretch.rows - k);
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

TReorderPath BestReorderPath() { return Available(TReorderPath::Avx2); }
TReorderPath CurrentReorderPath() { return Path; }
bool UseReorderPath(TReorderPath path) {
  if (Available(path) != path) return false;
  Path = path;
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

namespace {

// Rows a thread takes at least (32 K rows are 128 KB of packed digits),
// and pieces per thread, so that a thread the system runs late holds up
// the pass by a small piece at most.
constexpr std::size_t LeastRowsPerThread = std::size_t{1} << 15;
constexpr std::size_t PiecesPerThread = 4;

// Digits read now and written later: each with the output position it goes to.
template <bool Inverse>
struct TDeferringMover {
  const TChunkedDigits& in;
  std::vector<std::pair<std::size_t, unsigned>>& held;

  void Rows(const TStretch& stretch) const {
    std::array<std::size_t, 8> at = stretch.pos;
    for (std::size_t k = 0; k < stretch.rows; ++k)
      for (std::size_t c = 0; c < 8; ++c) {
        const std::size_t row = stretch.rowPos + 8 * k + c;
        One(Inverse ? row : at[c], Inverse ? at[c] : row);
        at[c] = stretch.forward[c] ? at[c] + 1 : at[c] - 1;
      }
  }
  void One(std::size_t from, std::size_t to) const {
    held.emplace_back(to, GetNibble(TNibbleMover<Inverse>::At(in, from)));
  }
};

// One pass over chunked packed digits, its rows shared among threads in
// pieces. Each piece's first and last row, and the last n % 8 positions,
// are read first, on this thread, and written once the threads have moved
// the rows between. So no byte is written by two threads at once: the
// digits of a piece that share a byte with digits of another piece (at the
// ends of the eight runs and of each piece's part of them) all lie in
// those rows. Held aside, those rows keep no chunk waiting to be read or
// taken early.
template <bool Inverse>
void ChunkedPass(TChunkedDigits& in, TChunkedDigits& out, std::size_t r, TChunkPool& pool) {
  TPassPaging paging(in, out, pool);
  TNibbleMover<Inverse> mover{in, out};
  const TGeometry geometry{in.shift};
  const std::size_t n = in.size, rows = n / 8;
  const int threads = ThreadsFor(rows, LeastRowsPerThread);
  if (threads == 1) return Walk<Inverse>(mover, geometry, n, r, &paging);
  const std::size_t pieces = PiecesPerThread * static_cast<std::size_t>(threads);
  auto start = [&](std::size_t piece) { return PartBegin(rows, pieces, piece); };
  std::vector<std::pair<std::size_t, unsigned>> held;
  held.reserve(16 * pieces + 8);
  TDeferringMover<Inverse> deferring{in, held};
  paging.Defer(true);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    Walk<Inverse>(deferring, geometry, n, r, &paging, start(piece), start(piece) + 1, false);
    Walk<Inverse>(deferring, geometry, n, r, &paging, start(piece + 1) - 1, start(piece + 1), false);
  }
  Walk<Inverse>(deferring, geometry, n, r, &paging, rows, rows, true);
  paging.Defer(false);
  paging.Share();
  RunPieces(pieces, threads, [&](std::size_t piece, bool) {
    Walk<Inverse>(mover, geometry, n, r, &paging, start(piece) + 1, start(piece + 1) - 1, false);
  });
  for (const auto& [to, digit] : held) {
    paging.NeedOutput(to);
    SetNibble(TNibbleMover<Inverse>::At(out, to), digit);
  }
}

}  // namespace

void RotateInterleave3(TChunkedDigits& in, TChunkedDigits& out, std::size_t r, TChunkPool& pool) {
  ChunkedPass<false>(in, out, r, pool);
}
void UninterleaveUnrotate3(TChunkedDigits& in, TChunkedDigits& out, std::size_t r, TChunkPool& pool) {
  ChunkedPass<true>(in, out, r, pool);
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
