// The engine's long passes share their work among the processor's cores.
// Built without threads (the web page: WebAssembly without shared memory at
// file://), every pass runs on the calling thread alone.
#pragma once

#include <cstddef>
#include <algorithm>
#include <functional>

namespace lumetra {

// The threads a long run may use: the processor's hardware threads, capped
// by LUMETRA_THREADS (a whole number from 1) when it is set; 1 without threads.
[[nodiscard]] int ThreadLimit();
// Replaces the limit for what follows (0: back to the machine's and the
// environment's); lumetra-cli's --threads and the tests set it.
void SetThreadLimit(int threads);

namespace detail {

// How many threads `items` pieces of work get, each thread at least
// `leastPerThread` of them: a short run stays on one thread, where starting
// others would cost more than they save.
[[nodiscard]] int ThreadsFor(std::size_t items, std::size_t leastPerThread);
// Runs work(part) for part 0 .. parts − 1, part 0 on this thread and each
// other on a thread of its own, and returns when all are done.
void RunParts(int parts, const std::function<void(int part)>& work);
// The first item of `part` when `items` are cut into `parts` even ranges.
inline std::size_t PartBegin(std::size_t items, int parts, int part) {
  return items / static_cast<std::size_t>(parts) * static_cast<std::size_t>(part) +
         std::min(items % static_cast<std::size_t>(parts), static_cast<std::size_t>(part));
}

}  // namespace detail
}  // namespace lumetra
