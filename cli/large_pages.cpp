// The digit strings of a large file run to tens of megabytes, and on these
// machines the first write to fresh memory costs far more than the work on it
// (one page fault per 4 KB). Large buffers are therefore asked for in 2 MB
// steps and marked for transparent huge pages: one fault per 2 MB instead;
// and freed buffers stay with the process, so that the next large buffer
// (the reordering's second buffer, say) reuses memory already touched.
#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "cli/large_pages.h"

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

void lumetra::cli::GiveBackFreedMemory() { malloc_trim(0); }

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
