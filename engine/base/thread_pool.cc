#include "engine/base/thread_pool.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <system_error>

int ProcessorsAvailable() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

ThreadPool::ThreadPool(size_t n, size_t threads, JobCall call, const void* job,
                       bool thisThreadWorks)
    : n_(n), call_(call), job_(job), done_(new bool[n > 0 ? n : 1]()) {
  size_t helpers = thisThreadWorks ? (threads > 0 ? threads - 1 : 0) : threads;
  if (helpers > n) helpers = n;
  for (size_t i = 0; i < helpers && i < kMaxThreads; ++i) {
    try {
      helpers_[i] = std::thread([this] { Work(); });
      ++started_;
    } catch (const std::system_error&) {
      break;
    }
  }
  thisThreadWorks_ = thisThreadWorks || started_ == 0;
}

ThreadPool::~ThreadPool() {
  WaitAll();
  for (size_t i = 0; i < started_; ++i) helpers_[i].join();
}

void ThreadPool::WaitAll() {
  for (size_t k = 0; k < n_; ++k) WaitFor(k);
}

void ThreadPool::WaitFor(size_t k) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!done_[k]) {
    if (thisThreadWorks_ && next_ < n_) {
      RunNext(lock);
    } else {
      ended_.wait(lock);
    }
  }
}

void ThreadPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < n_) RunNext(lock);
}

void ThreadPool::RunNext(std::unique_lock<std::mutex>& lock) {
  const size_t k = next_++;
  lock.unlock();
  call_(job_, k);
  lock.lock();
  done_[k] = true;
  ended_.notify_all();
}
