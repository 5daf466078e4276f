#include "cipher/threads.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <string_view>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define LUMETRA_SINGLE_THREAD 1
#else
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#ifdef __linux__
#include <sched.h>
#endif
#endif

namespace lumetra {
namespace {

// 0: not set by SetThreadLimit.
std::atomic<int> Limit{0};

#ifndef LUMETRA_SINGLE_THREAD
int FromEnvironment(int machine) {
  const char* value = std::getenv("LUMETRA_THREADS");
  if (!value) return machine;
  // Only a plain whole number counts; anything else leaves the machine's count.
  std::string_view text(value);
  if (text.empty() || text.size() > 6) return machine;
  long threads = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return machine;
    threads = threads * 10 + (c - '0');
  }
  return threads < 1 ? machine : static_cast<int>(std::min<long>(threads, machine));
}

int HardwareThreads() {
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#ifdef __linux__
  // hardware_concurrency counts every processor; under taskset (or a
  // container's cpuset) only some of them run this process.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) threads = std::clamp(CPU_COUNT(&set), 1, threads);
#endif
  return threads;
}

int MachineThreads() {
  // Worked out once: the environment and the machine do not change during a run.
  static const int threads = FromEnvironment(HardwareThreads());
  return threads;
}

// One run of pieces, shared by the calling thread and the workers that join it.
struct TJob {
  std::size_t pieces = 0;
  const std::function<void(std::size_t, bool)>* work = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;  // the first, under the pool's lock
  int joined = 0;              // workers inside the job, under the pool's lock
  int wanted = 0;              // workers the job may still take
};

// Workers started once and kept: starting threads for each of a run's dozen
// passes would cost more, and a worker that the system runs late finds its
// job gone instead of holding up the run. They are never stopped: the
// process's end takes them.
class TPool {
 public:
  void Run(TJob& job, int helpers) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (static_cast<int>(workers_) < helpers) {
        try {
          // It joins the job about to be posted: it has seen only the ones before.
          std::thread(&TPool::Serve, this, generation_).detach();
        } catch (...) {
          break;  // no more threads to be had: fewer do the work
        }
        ++workers_;
      }
      job.wanted = helpers;
      job_ = &job;
      ++generation_;
    }
    wake_.notify_all();
    std::exception_ptr failure;
    try {
      Work(job, true);
    } catch (...) {
      failure = std::current_exception();
    }
    // The job lives on this thread's stack: every worker inside it leaves first.
    std::unique_lock<std::mutex> lock(mutex_);
    if (job_ == &job) job_ = nullptr;  // workers not yet inside stay out
    left_.wait(lock, [&] { return job.joined == 0; });
    if (failure) std::rethrow_exception(failure);
  }

 private:
  static void Work(TJob& job, bool onCallingThread) {
    while (!job.failed.load(std::memory_order_relaxed)) {
      const std::size_t piece = job.next.fetch_add(1);
      if (piece >= job.pieces) return;
      try {
        (*job.work)(piece, onCallingThread);
      } catch (...) {
        job.failed.store(true);
        throw;
      }
    }
  }

  void Serve(unsigned long long seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      TJob* job = job_;
      if (!job || job->wanted == 0) continue;
      --job->wanted;
      ++job->joined;
      lock.unlock();
      std::exception_ptr failure;
      try {
        Work(*job, false);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !job->failure) job->failure = failure;
      if (--job->joined == 0) left_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, left_;
  TJob* job_ = nullptr;
  unsigned long long generation_ = 0;
  unsigned workers_ = 0;
};

TPool& Pool() {
  static TPool* pool = new TPool;  // never destroyed: see TPool
  return *pool;
}
#endif

}  // namespace

int ThreadLimit() {
#ifdef LUMETRA_SINGLE_THREAD
  return 1;
#else
  const int set = Limit.load(std::memory_order_relaxed);
  return set > 0 ? set : MachineThreads();
#endif
}

void SetThreadLimit(int threads) { Limit.store(std::max(0, threads), std::memory_order_relaxed); }

namespace detail {

int ThreadsFor(std::size_t items, std::size_t leastPerThread) {
  const std::size_t most = items / std::max<std::size_t>(1, leastPerThread);
  return static_cast<int>(std::clamp<std::size_t>(most, 1, static_cast<std::size_t>(ThreadLimit())));
}

void RunPieces(std::size_t pieces, int threads, const std::function<void(std::size_t, bool)>& work) {
#ifndef LUMETRA_SINGLE_THREAD
  const int helpers = static_cast<int>(std::min<std::size_t>(pieces, static_cast<std::size_t>(std::max(threads, 1)))) - 1;
  if (helpers > 0) {
    TJob job;
    job.pieces = pieces;
    job.work = &work;
    std::exception_ptr failure;
    try {
      Pool().Run(job, helpers);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) failure = job.failure;
    if (failure) std::rethrow_exception(failure);
    return;
  }
#else
  (void)threads;
#endif
  for (std::size_t piece = 0; piece < pieces; ++piece) work(piece, true);
}

void TouchPages(void* memory, std::size_t size) {
  constexpr std::size_t Page = 4096, LeastPerThread = std::size_t{4} << 20;
  const int threads = ThreadsFor(size, LeastPerThread);
  if (threads == 1) return;
  auto* const bytes = static_cast<volatile char*>(memory);
  const std::size_t pieces = 4 * static_cast<std::size_t>(threads);
  RunPieces(pieces, threads, [&](std::size_t piece, bool) {
    const std::size_t to = PartBegin(size, pieces, piece + 1);
    for (std::size_t at = PartBegin(size, pieces, piece); at < to; at += Page) bytes[at] = 0;
  });
}

}  // namespace detail
}  // namespace lumetra
