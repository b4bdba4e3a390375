// Starts one thread beside the main one, both busy, and prints after how
// many milliseconds the new thread first runs on another processor than
// its parent: how long the kernel keeps a new thread on the processor it
// was started on. Run it under taskset to see it on a processor set:
//
//   for i in $(seq 30); do taskset -c 0,1 dovi-bench-thread-move; done
//
// Prints "never" when the two shared a processor for the whole 200 ms.
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main() {
  const double kWatch = 0.2;
  std::atomic<int> parentCpu{sched_getcpu()};
  std::atomic<bool> stop{false};
  const double start = Now();
  double apart = -1;
  std::thread child([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      if (sched_getcpu() != parentCpu.load(std::memory_order_relaxed)) {
        apart = Now() - start;
        return;
      }
    }
  });
  // The parent stays busy too, as a reading thread would, and says where
  // it runs.
  while (Now() - start < kWatch) parentCpu.store(sched_getcpu(), std::memory_order_relaxed);
  stop = true;
  child.join();
  if (apart < 0)
    std::printf("never\n");
  else
    std::printf("%.1f\n", apart * 1000);
  return 0;
}
