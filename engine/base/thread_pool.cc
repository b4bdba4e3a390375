/*
 * Hands out job numbers from one counter to the helper threads and, where it works too, the
 * constructing thread. The constructor picks the processors, then starts the helpers, which each
 * move to a processor and take jobs until none is left. One mutex guards the counter, the done
 * flags and the held processors, and is released while a job runs. The destructor waits for every
 * job before it joins the helpers.
 */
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
  if (helpers > kMaxThreads) helpers = kMaxThreads;
  if (helpers > 0) {
    helpers_.reset(new std::thread[helpers]);
    // Must come before the first thread starts, since the helpers read the processor list without
    // the lock.
    PlaceHelpers();
  }
  for (size_t i = 0; i < helpers; ++i) {
    try {
      helpers_[i] = std::thread([this, i] { Work(i); });
      ++started_;
    } catch (const std::system_error&) {
      break;
    }
  }
  // With no helper started, this thread has to work even if it was only to wait, or WaitFor would
  // sleep forever.
  thisThreadWorks_ = thisThreadWorks || started_ == 0;
}

void ThreadPool::PlaceHelpers() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) < 2) return;
  processorCount_ = static_cast<size_t>(static_cast<unsigned>(CPU_COUNT(&set)));
  processors_.reset(new size_t[processorCount_]);
  held_.reset(new bool[processorCount_]());
  const int here = sched_getcpu();
  size_t k = 0;
  for (size_t cpu = 0; cpu < CPU_SETSIZE && k < processorCount_; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (here >= 0 && cpu == static_cast<size_t>(here)) {
      // The helpers' turns begin after this thread's processor: with processors 0 to 3 and this
      // thread on 1, helper 0 tries 2 first, helper 1 tries 3 and helper 2 wraps round to 0.
      firstProcessor_ = k + 1;
      held_[k] = true;
    }
    processors_[k++] = cpu;
  }
  processorCount_ = k;
#endif
}

void ThreadPool::GoToProcessor(size_t helper) {
#if defined(__linux__)
  if (processorCount_ < 2) return;
  const int here = sched_getcpu();
  size_t to = processorCount_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t k = 0; k < processorCount_; ++k) {
      if (here < 0 || processors_[k] != static_cast<size_t>(here)) continue;
      if (held_[k]) break;
      // Started where no other thread of the pool runs: it stays.
      held_[k] = true;
      return;
    }
    // The first processor not held, in turn from the helper's own.
    for (size_t i = 0; i < processorCount_; ++i) {
      const size_t k = (firstProcessor_ + helper + i) % processorCount_;
      if (!held_[k]) {
        to = k;
        break;
      }
    }
    // More helpers than processors: the one it would have had.
    if (to == processorCount_) to = (firstProcessor_ + helper) % processorCount_;
    held_[to] = true;
  }
  cpu_set_t all, one;
  if (sched_getaffinity(0, sizeof all, &all) != 0) return;
  CPU_ZERO(&one);
  CPU_SET(processors_[to], &one);
  // The move happens at once; the thread then stays there until the kernel
  // finds a reason to move it, and may run anywhere again.
  if (sched_setaffinity(0, sizeof one, &one) == 0) sched_setaffinity(0, sizeof all, &all);
#else
  (void)helper;
#endif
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
    // The job run here is the next in turn, not necessarily k; once all are taken, the thread
    // sleeps until one ends.
    if (thisThreadWorks_ && next_ < n_) {
      RunNext(lock);
    } else {
      ended_.wait(lock);
    }
  }
}

void ThreadPool::Work(size_t helper) {
  GoToProcessor(helper);
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < n_) RunNext(lock);
}

void ThreadPool::RunNext(std::unique_lock<std::mutex>& lock) {
  // Taken under the lock, so no two threads get the same job; the caller must hold the lock and
  // have checked that next_ is below n_.
  const size_t k = next_++;
  lock.unlock();
  call_(job_, k);
  lock.lock();
  done_[k] = true;
  ended_.notify_all();
}
