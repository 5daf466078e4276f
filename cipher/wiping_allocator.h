#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace lumetra {

// Overwrites memory with zeros in a way the optimiser may not drop.
inline void SecureWipe(void* data, std::size_t size) {
#if defined(__GLIBC__)
  explicit_bzero(data, size);
#else
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size--) *p++ = 0;
#endif
}

// An allocator that wipes what it hands back, for buffers holding key material.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    SecureWipe(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace lumetra
