// The reorderings' inner loops for SSSE3; this file is compiled with -mssse3.
#include "cipher/reorder_simd.h"

namespace lumetra::detail::ssse3 {
namespace {

// Sixteen bytes of a cursor: from `at` on, or for a backward cursor from `at` down.
__m128i LoadRun(const char* at, bool forward) {
  __m128i v;
  // A backward cursor points at the highest of its sixteen bytes, so the load starts 15 lower and
  // the reversal puts the byte at `at` first.
  LoadAt(v, forward ? at : at - 15);
  return forward ? v : Reversed(v);
}
void StoreRun(char* at, bool forward, __m128i v) {
  if (forward)
    StoreAt(at, v);
  else
    StoreAt(at - 15, Reversed(v));
}

}  // namespace

// Moves whole blocks of 16 rows and returns the rows done: a count of 37 gives 32, the cursors
// stand past those, and 5 rows are left to the caller. Each step must be 1 or -1, as a run is
// adjacent bytes.
std::size_t GatherRows(std::array<char*, 8>& from, const std::array<std::ptrdiff_t, 8>& step, char* rows,
                       std::size_t count) {
  std::size_t done = 0;
  for (; done + 16 <= count; done += 16) {
    __m128i run[8], row[8];
    for (int c = 0; c < 8; ++c) {
      run[c] = LoadRun(from[c], step[c] > 0);
      from[c] += 16 * step[c];
    }
    RunsToRows(run, row);
    // Rows are 8 bytes wide, two to a vector; with `done` at 16 the block starts at byte 128.
    for (int k = 0; k < 8; ++k) StoreAt(rows + 8 * done + 16 * k, row[k]);
  }
  return done;
}

// Inverse of GatherRows, with the same step rule and remainder.
std::size_t ScatterRows(const char* rows, std::array<char*, 8>& to, const std::array<std::ptrdiff_t, 8>& step,
                        std::size_t count) {
  std::size_t done = 0;
  for (; done + 16 <= count; done += 16) {
    __m128i row[8], run[8];
    for (int k = 0; k < 8; ++k) LoadAt(row[k], rows + 8 * done + 16 * k);
    RowsToRuns(row, run);
    for (int c = 0; c < 8; ++c) {
      StoreRun(to[c], step[c] > 0, run[c]);
      to[c] += 16 * step[c];
    }
  }
  return done;
}

std::size_t GatherPackedRows(std::array<TNibbleAddress, 8>& from, const std::array<bool, 8>& forward, char* rows,
                             std::size_t count) {
  // `detail::` selects the enclosing namespace's template, not this function of the same name.
  return detail::GatherPackedRows<__m128i>(from, forward, rows, count);
}

std::size_t ScatterPackedRows(const char* rows, std::array<TNibbleAddress, 8>& to, const std::array<bool, 8>& forward,
                              std::size_t count) {
  return detail::ScatterPackedRows<__m128i>(rows, to, forward, count);
}

}  // namespace lumetra::detail::ssse3
