// Fast forms of the reorderings, shared by the key schedule and the digit text.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace lumetra::detail {

// out := Interleave³(Rotate(in, r)), in one pass. `in` and `out` hold n
// elements and must not overlap; 0 <= r <= n.
template <class T>
void RotateInterleave3(const T* in, T* out, std::size_t n, std::size_t r);
// The inverse: out := the first r elements of Uninterleave³(in) moved to the end.
template <class T>
void UninterleaveUnrotate3(const T* in, T* out, std::size_t n, std::size_t r);

// A packed digit string (two digits to a byte, see TPackedDigits) kept in
// chunks of 2^shift digits that may lie anywhere: digits k << shift onwards
// are at chunks[k]; the last chunk may be shorter.
struct TChunkedDigits {
  std::vector<char*> chunks;
  unsigned shift = 17;
  std::size_t size = 0;  // digits
};

// Chunks of one size for the reordering passes. A pass gives back each input
// chunk as soon as it has read the whole of it and takes its output chunks
// from here, so it needs a few spare chunks instead of a second copy of the
// string (and the pages of a second copy are never faulted in).
class TChunkPool {
 public:
  // `shortChunk`, the end of a string shorter than a chunk, is never handed out.
  explicit TChunkPool(std::size_t chunkBytes, const char* shortChunk = nullptr)
      : bytes_(chunkBytes), short_(shortChunk) {}
  char* Take();
  void Give(char* chunk) {
    if (chunk != short_) free_.push_back(chunk);
  }

 private:
  std::size_t bytes_;
  const char* short_;
  std::vector<char*> free_;
  std::vector<std::unique_ptr<char[]>> spares_;
};

// The chunk bookkeeping of one pass from `in` to `out` (whose chunks it
// assigns). With `shared` set, several threads walk the pass at once: each
// takes and gives chunks under the lock.
class TPassPaging {
 public:
  TPassPaging(TChunkedDigits& in, TChunkedDigits& out, TChunkPool& pool);
  void Share() { shared_ = true; }
  // While set, output positions are only read about, not written: no chunk is taken for them.
  void Defer(bool defer) { deferred_ = defer; }
  // Before position `pos` of the output is written. Shared, a chunk already
  // taken is seen without the lock, and the count of a chunk's unread
  // positions falls atomically: the lock is only taken to hand a chunk over.
  void NeedOutput(std::size_t pos) {
    if (deferred_) return;
    char*& chunk = out_.chunks[pos >> out_.shift];
    if (!shared_) {
      if (!chunk) chunk = pool_.Take();
      return;
    }
    // The compilers' atomic built-ins: the web page's library has no std::atomic_ref.
    if (__atomic_load_n(&chunk, __ATOMIC_ACQUIRE)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!__atomic_load_n(&chunk, __ATOMIC_RELAXED)) __atomic_store_n(&chunk, pool_.Take(), __ATOMIC_RELEASE);
  }
  // After `count` input positions from `from` on, all in one chunk, have been read.
  void Read(std::size_t from, std::size_t count) {
    const std::size_t k = from >> in_.shift;
    if (!shared_) {
      if ((unread_[k] -= count) == 0) GiveBack(k);
      return;
    }
    if (__atomic_sub_fetch(&unread_[k], count, __ATOMIC_ACQ_REL) == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      GiveBack(k);
    }
  }

 private:
  void GiveBack(std::size_t k) {
    pool_.Give(in_.chunks[k]);
    in_.chunks[k] = nullptr;
  }

  TChunkedDigits& in_;
  TChunkedDigits& out_;
  TChunkPool& pool_;
  std::vector<std::size_t> unread_;
  bool shared_ = false, deferred_ = false;
  std::mutex mutex_;
};

// The two passes over chunked packed digits: `out` gets as many chunks as `in` has,
// and `in` is left without any.
void RotateInterleave3(TChunkedDigits& in, TChunkedDigits& out, std::size_t r, TChunkPool& pool);
void UninterleaveUnrotate3(TChunkedDigits& in, TChunkedDigits& out, std::size_t r, TChunkPool& pool);

// Which form the reorderings take: AVX2 or SSSE3 shuffles when the processor
// has them, plain loops otherwise. All give the same digits; tests run each.
enum class TReorderPath { Plain, Ssse3, Avx2 };
TReorderPath BestReorderPath();
TReorderPath CurrentReorderPath();
// Switches the form for what follows; false (and no change) when the processor lacks it.
bool UseReorderPath(TReorderPath path);

}  // namespace lumetra::detail
