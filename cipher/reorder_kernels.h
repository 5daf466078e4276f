// The inner loops of the reordering passes in SSSE3 and AVX2, each compiled
// for its own instruction set (see reorder_simd.h); reorder.cpp picks one
// at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumetra::detail {

// Packed digits: a nibble's address is twice its byte's address plus 1 for
// the high half, so that a cursor steps through nibbles by ±1.
using TNibbleAddress = std::uint64_t;

inline TNibbleAddress NibbleAddress(const char* byte, std::size_t offset) {
  return 2 * static_cast<TNibbleAddress>(reinterpret_cast<std::uintptr_t>(byte)) + offset;
}
inline unsigned char* ByteOf(TNibbleAddress at) {
  return reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(at >> 1));
}

#if defined(LUMETRA_X86_KERNELS) || defined(LUMETRA_WASM_KERNELS)
// Each moves as many whole blocks of rows as `count` rows hold (16 rows for
// bytes, 32 or 64 for packed digits) between eight cursors and the rows,
// returns the rows done and moves the cursors on past them.
namespace ssse3 {
// Bytes: cursor c steps by step[c], ±1.
std::size_t GatherRows(std::array<char*, 8>& from, const std::array<std::ptrdiff_t, 8>& step, char* rows,
                       std::size_t count);
std::size_t ScatterRows(const char* rows, std::array<char*, 8>& to, const std::array<std::ptrdiff_t, 8>& step,
                        std::size_t count);
// Packed digits: rows of four bytes; cursor c walks up when forward[c], else down.
std::size_t GatherPackedRows(std::array<TNibbleAddress, 8>& from, const std::array<bool, 8>& forward, char* rows,
                             std::size_t count);
std::size_t ScatterPackedRows(const char* rows, std::array<TNibbleAddress, 8>& to, const std::array<bool, 8>& forward,
                              std::size_t count);
}  // namespace ssse3
#endif
#ifdef LUMETRA_X86_KERNELS
namespace avx2 {
std::size_t GatherPackedRows(std::array<TNibbleAddress, 8>& from, const std::array<bool, 8>& forward, char* rows,
                             std::size_t count);
std::size_t ScatterPackedRows(const char* rows, std::array<TNibbleAddress, 8>& to, const std::array<bool, 8>& forward,
                              std::size_t count);
}  // namespace avx2
#endif

}  // namespace lumetra::detail
