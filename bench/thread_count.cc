// Loaded into a program with LD_PRELOAD, counts the threads it starts
// through pthread_create, and at its exit writes to the file named by
// DOVI_BENCH_THREADS "STARTED MOST": the threads started, and the most
// that ran at once, the main thread included. A reading that starts its
// threads together and joins them before anything else starts one shows
// as its number of reading threads in MOST.
//
//   DOVI_BENCH_THREADS=out LD_PRELOAD=dovi-bench-threads.so dovi-cli LOG REPORT
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> g_started{0};
std::atomic<int> g_running{1};  // the main thread
std::atomic<int> g_most{1};

struct Start {
  void* (*routine)(void*);
  void* arg;
};

// Runs in the new thread: counted from its start routine's first
// instruction to its return.
void* Counted(void* p) {
  Start start = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  const int now = ++g_running;
  int most = g_most.load();
  while (now > most && !g_most.compare_exchange_weak(most, now)) {
  }
  void* result = start.routine(start.arg);
  --g_running;
  return result;
}

__attribute__((destructor)) void Report() {
  const char* name = std::getenv("DOVI_BENCH_THREADS");
  if (name == nullptr) return;
  std::FILE* f = std::fopen(name, "w");
  if (f == nullptr) return;
  std::fprintf(f, "%d %d\n", g_started.load(), g_most.load());
  std::fclose(f);
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*routine)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (real == nullptr) return EAGAIN;
  Start* start = new (std::nothrow) Start{routine, arg};
  if (start == nullptr) return EAGAIN;
  const int r = real(thread, attr, Counted, start);
  if (r != 0) {
    delete start;
  } else {
    ++g_started;
  }
  return r;
}
