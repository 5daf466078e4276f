// The engine's long passes share their work among the processor's cores.
// Built without threads (the web page: WebAssembly without shared memory at
// file://), every pass runs on the calling thread alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

namespace lumetra {

// The threads a long run may use: the processor's hardware threads (those
// the process may run on, where the system says), capped by LUMETRA_THREADS
// (a whole number from 1) when it is set; 1 without threads.
[[nodiscard]] int ThreadLimit();
// Replaces the limit for what follows (0: back to the machine's and the
// environment's); the tests set it.
void SetThreadLimit(int threads);

namespace detail {

// How many threads `items` pieces of work get, each thread at least
// `leastPerThread` of them: a short run stays on one thread, where starting
// others would cost more than they save.
[[nodiscard]] int ThreadsFor(std::size_t items, std::size_t leastPerThread);
// Runs work(piece, onCallingThread) for every piece from 0 to pieces − 1 and
// returns when all are done. The pieces are handed out in order, one at a
// time, to this thread and to up to threads − 1 others as they come free; a
// thread that the system is slow to run simply gets fewer, so a busy machine
// waits only for pieces already begun. Only the calling thread's pieces may
// report progress or let the window's events through. When a piece throws
// (a stopped run, no memory), no further piece starts and the first failure
// is thrown on here.
void RunPieces(std::size_t pieces, int threads, const std::function<void(std::size_t piece, bool onCallingThread)>& work);
// Writes a zero into every page of `size` bytes of fresh memory, the pages
// shared among threads. A first write to a page makes the system clear it,
// which on some machines is slower than all the work that follows; this way
// every core clears its share. For memory whose bytes do not matter yet.
void TouchPages(void* memory, std::size_t size);
// The first item of `part` when `items` are cut into `parts` even ranges.
inline std::size_t PartBegin(std::size_t items, std::size_t parts, std::size_t part) {
  return items / parts * part + std::min(items % parts, part);
}

}  // namespace detail
}  // namespace lumetra
