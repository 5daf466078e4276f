// Fast forms of the reorderings, shared by the key schedule and the digit text.
#pragma once

#include <cstddef>

namespace lumetra::detail {

// out := Interleave³(Rotate(in, r)), in one pass. `in` and `out` hold n
// elements and must not overlap; 0 <= r <= n.
template <class T>
void RotateInterleave3(const T* in, T* out, std::size_t n, std::size_t r);
// The inverse: out := the first r elements of Uninterleave³(in) moved to the end.
template <class T>
void UninterleaveUnrotate3(const T* in, T* out, std::size_t n, std::size_t r);

// Which form the byte reorderings take: SSSE3 shuffles when the processor has
// them, plain loops otherwise. Both give the same bytes; tests run each.
enum class TReorderPath { Plain, Ssse3 };
TReorderPath BestReorderPath();
TReorderPath CurrentReorderPath();
// Switches the form for what follows; false (and no change) when the processor lacks it.
bool UseReorderPath(TReorderPath path);

}  // namespace lumetra::detail
