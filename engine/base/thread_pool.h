// The engine's threads: how many processors the process may run on, and a
// small pool that runs numbered jobs side by side, each thread taking the
// next job not yet taken, so that jobs of different lengths keep every
// thread busy. The reading of a log in parts and the report writer use it.
#ifndef DOVI_ENGINE_BASE_THREAD_POOL_H
#define DOVI_ENGINE_BASE_THREAD_POOL_H

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

// The processors this process may run on, which may be fewer than the
// machine has (taskset, a container's share); at least 1.
int ProcessorsAvailable();

// Runs job(k) for k from 0 to n - 1 on up to `threads` threads, this one
// among them unless it only waits, from the pool's making on. The jobs can
// be waited for one by one, in order, so that the results of the first are
// used while the later still run; the pool's end waits for all of them.
// Jobs run on this thread when no other can be started. `job` must outlive
// the pool. Each thread started runs on a processor of its own among
// those the process may use: where the kernel started it on one that no
// other thread of the pool holds, it stays; else it goes first to a free
// one, then may run on any of them again. Left to itself, the kernel here
// may keep a new thread on its parent's processor for 20 ms and more,
// longer than most jobs take; and a move it did not need costs a thread
// 0.1 ms and more before it starts, as long as a small log's job.
class ThreadPool {
 public:
  // The most threads a pool starts beside this one: far more than the
  // processors of most machines, so that the processors decide.
  static constexpr size_t kMaxThreads = 255;

  template <class Job>
  ThreadPool(size_t n, size_t threads, const Job& job, bool thisThreadWorks = true)
      : ThreadPool(n, threads, &Call<Job>, &job, thisThreadWorks) {}
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Returns once job k has ended; this thread meanwhile runs jobs of its
  // own if it works.
  void WaitFor(size_t k);
  void WaitAll();
  // How many threads were started beside this one.
  size_t helpers() const { return started_; }

 private:
  using JobCall = void (*)(const void* job, size_t k);
  template <class Job>
  static void Call(const void* job, size_t k) {
    (*static_cast<const Job*>(job))(k);
  }
  ThreadPool(size_t n, size_t threads, JobCall call, const void* job, bool thisThreadWorks);
  void PlaceHelpers();
  void GoToProcessor(size_t helper);
  void Work(size_t helper);
  void RunNext(std::unique_lock<std::mutex>& lock);

  size_t n_;
  JobCall call_;
  const void* job_;
  std::unique_ptr<bool[]> done_;
  std::unique_ptr<std::thread[]> helpers_;
  size_t started_ = 0;
  // The processors the helpers go to first, in turn from the one after
  // this thread's; empty where there is no choice to make. A processor is
  // held once this thread or a helper runs there, which the mutex guards.
  std::unique_ptr<size_t[]> processors_;
  std::unique_ptr<bool[]> held_;
  size_t processorCount_ = 0;
  size_t firstProcessor_ = 0;
  bool thisThreadWorks_ = true;
  size_t next_ = 0;
  std::mutex mutex_;
  std::condition_variable ended_;
};

// Runs job(k) for k from 0 to n - 1 on up to `threads` threads, this one
// among them, and returns when every job has ended.
template <class Job>
void RunSideBySide(size_t n, size_t threads, const Job& job) {
  ThreadPool pool(n, threads, job);
}

#endif  // DOVI_ENGINE_BASE_THREAD_POOL_H
