// The engine's thread pool: every job runs once, on no more threads than
// it was given, waited for in order; and the processors it is sized by are
// those the process may run on.
#include "engine/base/thread_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ThreadPool, RunsEveryJobOnceOnTheThreadsItWasGiven) {
  struct Case {
    size_t jobs;
    size_t threads;
    bool thisThreadWorks;
    size_t mostHelpers;  // threads started beside this one, at most
  };
  const Case cases[] = {
      {0, 4, true, 0},   {1, 4, true, 1},    {5, 1, true, 0},  {5, 1, false, 1},
      {100, 3, true, 2}, {100, 8, false, 8}, {3, 8, false, 3}, {40, 20, true, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jobs) + " jobs, " + std::to_string(c.threads) + " threads" +
                 (c.thisThreadWorks ? "" : ", this one waits"));
    std::vector<std::atomic<int>> runs(c.jobs);
    std::mutex mutex;
    std::set<std::thread::id> ran;
    auto job = [&](size_t k) {
      // Long enough that the threads overlap.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++runs[k];
      std::lock_guard<std::mutex> lock(mutex);
      ran.insert(std::this_thread::get_id());
    };
    size_t helpers;
    {
      ThreadPool pool(c.jobs, c.threads, job, c.thisThreadWorks);
      helpers = pool.helpers();
    }
    EXPECT_LE(helpers, c.mostHelpers);
    for (size_t k = 0; k < c.jobs; ++k) EXPECT_EQ(1, runs[k].load()) << "job " << k;
    EXPECT_LE(ran.size(), helpers + (c.thisThreadWorks || helpers == 0 ? 1 : 0));
    if (!c.thisThreadWorks && helpers > 0) {
      EXPECT_EQ(0u, ran.count(std::this_thread::get_id()));
    }
  }
}

TEST(ThreadPool, AJobWaitedForHasEnded) {
  for (bool thisThreadWorks : {true, false}) {
    SCOPED_TRACE(thisThreadWorks ? "this thread works" : "this thread waits");
    const size_t n = 64;
    std::vector<std::atomic<bool>> ended(n);
    auto job = [&ended](size_t k) {
      // The later jobs are the shorter, so they tend to end first.
      std::this_thread::sleep_for(std::chrono::microseconds(20 * (n - k)));
      ended[k] = true;
    };
    ThreadPool pool(n, 4, job, thisThreadWorks);
    for (size_t k = 0; k < n; ++k) {
      pool.WaitFor(k);
      EXPECT_TRUE(ended[k].load()) << "job " << k;
    }
  }
}

// A helper starts on a processor of its own, where the kernel put it or
// where it was sent, and is then free again to run on every processor the
// process may use; on a process held to one processor there is nowhere to
// send it.
TEST(ThreadPool, HelpersMayRunWhereTheProcessMay) {
  cpu_set_t given;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof given, &given));
  size_t first = 0;
  while (!CPU_ISSET(first, &given)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  const cpu_set_t* sets[] = {&given, &one};
  for (const cpu_set_t* set : sets) {
    ASSERT_EQ(0, sched_setaffinity(0, sizeof *set, set));
    std::atomic<int> same{0}, jobs{0};
    auto job = [&](size_t) {
      cpu_set_t mine;
      if (sched_getaffinity(0, sizeof mine, &mine) == 0 && CPU_EQUAL(&mine, set)) ++same;
      ++jobs;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    { ThreadPool pool(32, 6, job, false); }
    EXPECT_EQ(32, jobs.load());
    EXPECT_EQ(32, same.load()) << CPU_COUNT(set) << " processors";
  }
  ASSERT_EQ(0, sched_setaffinity(0, sizeof given, &given));
}

TEST(ProcessorsAvailable, FollowsTheAffinity) {
  cpu_set_t given;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof given, &given));
  EXPECT_EQ(CPU_COUNT(&given), ProcessorsAvailable());
  size_t first = 0;
  while (!CPU_ISSET(first, &given)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  const int onOne = ProcessorsAvailable();
  ASSERT_EQ(0, sched_setaffinity(0, sizeof given, &given));
  EXPECT_EQ(1, onOne);
}

}  // namespace
