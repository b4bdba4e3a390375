// Loaded into a program with LD_PRELOAD, counts the threads it starts and
// the threads that read, and at its exit writes to the file named by
// DOVI_BENCH_THREADS one line, "STARTED MOST READERS READING":
//   STARTED  threads started through pthread_create;
//   MOST     the most threads that ran at once, the main thread included;
//   READERS  threads that read at least 1 MiB through read() or pread(),
//            the main thread included (less is the look at a file's start
//            or at the places to cut it, no reading of it);
//   READING  the most of those that were reading at one time, each from
//            its first read to its last.
//
//   DOVI_BENCH_THREADS=out LD_PRELOAD=dovi-bench-threads.so dovi-cli LOG REPORT
//
// Nothing of the program is changed but the time these counts take.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> g_started{0};
std::atomic<int> g_running{1};  // the main thread
std::atomic<int> g_most{1};

// Each thread that reads gets a slot at its first read; threads beyond
// the last slot are not counted as readers.
const int kSlots = 1024;
const uint64_t kReaderBytes = 1 << 20;
struct Reads {
  std::atomic<uint64_t> bytes{0};
  std::atomic<int64_t> first{0}, last{0};  // ns of CLOCK_MONOTONIC
};
Reads g_reads[kSlots];
std::atomic<int> g_slots{0};
thread_local int t_slot = -1;

int64_t Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Count(ssize_t got) {
  if (got <= 0) return;
  if (t_slot < 0) {
    t_slot = g_slots++;
    if (t_slot >= kSlots) return;
    g_reads[t_slot].first = Now();
  }
  if (t_slot >= kSlots) return;
  g_reads[t_slot].bytes += static_cast<uint64_t>(got);
  g_reads[t_slot].last = Now();
}

struct Start {
  void* (*routine)(void*);
  void* arg;
};

// Runs in the new thread: counted from its start routine's first
// instruction to its return.
void* Counted(void* p) {
  Start start = *static_cast<Start*>(p);
  std::free(p);
  const int now = ++g_running;
  int most = g_most.load();
  while (now > most && !g_most.compare_exchange_weak(most, now)) {
  }
  void* result = start.routine(start.arg);
  --g_running;
  return result;
}

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void Report() {
  const char* name = std::getenv("DOVI_BENCH_THREADS");
  if (name == nullptr) return;
  const int slots = g_slots < kSlots ? g_slots.load() : kSlots;
  int readers = 0, reading = 0;
  for (int i = 0; i < slots; ++i) {
    if (g_reads[i].bytes < kReaderBytes) continue;
    ++readers;
    // The most intervals that hold one point: some interval's start.
    int at = 0;
    for (int j = 0; j < slots; ++j) {
      if (g_reads[j].bytes >= kReaderBytes && g_reads[j].first <= g_reads[i].first &&
          g_reads[i].first <= g_reads[j].last)
        ++at;
    }
    if (at > reading) reading = at;
  }
  std::FILE* f = std::fopen(name, "w");
  if (f == nullptr) return;
  std::fprintf(f, "%d %d %d %d\n", g_started.load(), g_most.load(), readers, reading);
  std::fclose(f);
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*routine)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create real = Real<Create>("pthread_create");
  if (real == nullptr) return EAGAIN;
  // malloc, not new: the program may carry a C++ library of its own.
  Start* start = static_cast<Start*>(std::malloc(sizeof(Start)));
  if (start == nullptr) return EAGAIN;
  *start = Start{routine, arg};
  const int r = real(thread, attr, Counted, start);
  if (r != 0) {
    std::free(start);
  } else {
    ++g_started;
  }
  return r;
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real = Real<Read>("read");
  const ssize_t got = real(fd, buffer, size);
  Count(got);
  return got;
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  using Pread = ssize_t (*)(int, void*, size_t, off_t);
  static const Pread real = Real<Pread>("pread");
  const ssize_t got = real(fd, buffer, size, offset);
  Count(got);
  return got;
}
