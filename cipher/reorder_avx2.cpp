// The reorderings' inner loops for AVX2; this file is compiled with -mavx2.
#include "cipher/reorder_simd.h"

namespace lumetra::detail::avx2 {

std::size_t GatherPackedRows(std::array<TNibbleAddress, 8>& from, const std::array<bool, 8>& forward, char* rows,
                             std::size_t count) {
  return detail::GatherPackedRows<__m256i>(from, forward, rows, count);
}

std::size_t ScatterPackedRows(const char* rows, std::array<TNibbleAddress, 8>& to, const std::array<bool, 8>& forward,
                              std::size_t count) {
  return detail::ScatterPackedRows<__m256i>(rows, to, forward, count);
}

}  // namespace lumetra::detail::avx2
