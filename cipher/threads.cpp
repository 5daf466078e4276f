#include "cipher/threads.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <string_view>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define LUMETRA_SINGLE_THREAD 1
#else
#include <thread>
#include <vector>
#endif

namespace lumetra {
namespace {

// 0: not set by SetThreadLimit.
std::atomic<int> Limit{0};

int FromEnvironment(int machine) {
  const char* value = std::getenv("LUMETRA_THREADS");
  if (!value) return machine;
  // Only a plain whole number counts; anything else leaves the machine's count.
  long threads = 0;
  std::string_view text(value);
  if (text.empty() || text.size() > 6) return machine;
  for (char c : text) {
    if (c < '0' || c > '9') return machine;
    threads = threads * 10 + (c - '0');
  }
  return threads < 1 ? machine : static_cast<int>(std::min<long>(threads, machine));
}

int MachineThreads() {
#ifdef LUMETRA_SINGLE_THREAD
  return 1;
#else
  // Worked out once: the environment and the machine do not change during a run.
  static const int threads = FromEnvironment(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  return threads;
#endif
}

}  // namespace

int ThreadLimit() {
  const int set = Limit.load(std::memory_order_relaxed);
#ifdef LUMETRA_SINGLE_THREAD
  (void)set;
  return 1;
#else
  return set > 0 ? set : MachineThreads();
#endif
}

void SetThreadLimit(int threads) { Limit.store(std::max(0, threads), std::memory_order_relaxed); }

namespace detail {

int ThreadsFor(std::size_t items, std::size_t leastPerThread) {
  const std::size_t most = items / std::max<std::size_t>(1, leastPerThread);
  return static_cast<int>(std::clamp<std::size_t>(most, 1, static_cast<std::size_t>(ThreadLimit())));
}

void RunParts(int parts, const std::function<void(int)>& work) {
#ifdef LUMETRA_SINGLE_THREAD
  for (int part = 0; part < parts; ++part) work(part);
#else
  if (parts <= 1) {
    if (parts == 1) work(0);
    return;
  }
  // A part that fails (out of memory) fails the run, once every part has stopped.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  auto guarded = [&](int part) {
    try {
      work(part);
    } catch (...) {
      failures[static_cast<std::size_t>(part)] = std::current_exception();
    }
  };
  std::vector<std::thread> others;
  others.reserve(static_cast<std::size_t>(parts - 1));
  try {
    for (int part = 1; part < parts; ++part) others.emplace_back(guarded, part);
  } catch (...) {
    // No thread to be had: this one does the parts that did not start.
    for (int part = static_cast<int>(others.size()) + 1; part < parts; ++part) guarded(part);
  }
  guarded(0);
  for (std::thread& thread : others) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
#endif
}

}  // namespace detail
}  // namespace lumetra
