// lumetra-cli replaces the global operator new, for the whole program, on
// purpose. Its big buffers (a file's bytes, a digit string of tens of
// megabytes) are std::string, the type the cipher engine shares with the
// window and the web page, so no allocator of their own can reach them. On
// the machines we measured, the first write to fresh memory costs far more
// than the work on it: a page fault per 4 KB, about 120 MB/s. Buffers of
// 4 MB and more are therefore asked for in 2 MB steps and marked for
// transparent huge pages (one fault per 2 MB, several GB/s), and freed
// memory stays with the process for the next buffer. Small allocations are
// plain malloc. Without this file lumetra-cli takes about twice the time on a
// 10 MB text (README, "Benchmarks": bench/cli_vs_peers.sh compares the two).
#include "cli/platform.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
constexpr std::size_t LargeBuffer = std::size_t{4} << 20;

void* Allocate(std::size_t size) {
  if (size >= LargeBuffer) {
    const std::size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
    if (void* p = std::aligned_alloc(HugePage, rounded)) {
      ::madvise(p, rounded, MADV_HUGEPAGE);
      return p;
    }
  }
  return std::malloc(size == 0 ? 1 : size);
}

// Before the first allocation: malloc serves large blocks from its heap and
// keeps what is freed, instead of mapping fresh memory for each.
const bool KeepFreedMemory = [] {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

}  // namespace

void lumetra::cli::os::GiveBackFreedMemory() { malloc_trim(0); }

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
