/*
 * Each wrapper replaces the C library function of the same name, asks Hit whether a fault applies,
 * then either sets errno and returns -1 or calls the real function that Real looked up.
 * ArmIoFaults fills the list Hit searches and DisarmIoFaults empties it. Descriptors 0 to 2 bypass
 * faults and counts, except in fsync.
 */
#include "tests/io_faults.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace {

// The parts of a log are read on several threads: the counts are atomic
// and the faults' actions run one at a time.
std::mutex g_mutex;
std::vector<IoFault> g_faults;
std::atomic<bool> g_armed{false};
// Indexed by the IoCall value, so a new kind of call needs a larger array.
std::atomic<int> g_counts[6];
// The descriptors written to since they were opened.
const int kTracked = 4096;
std::atomic<bool> g_written[kTracked];
thread_local bool t_inAction = false;  // an action's own calls pass

template <class F>
F Real(const char* name) {
  // RTLD_NEXT skips the wrapper defined here; finding that one instead would make it call itself
  // without end.
  void* f = dlsym(RTLD_NEXT, name);
  if (f == nullptr) {
    std::fprintf(stderr, "io_faults: no %s\n", name);
    _exit(127);
  }
  return reinterpret_cast<F>(f);
}

// The errno to fail the call with, 0 to pass it on.
int Hit(IoCall call, int fd) {
  if (!g_armed.load() || t_inAction) return 0;
  // Calls made while disarmed or inside an action are not counted. With nth 3, the third call
  // gives n = 3 and matches, and the fourth passes.
  int n = ++g_counts[static_cast<int>(call)];
  std::lock_guard<std::mutex> lock(g_mutex);
  int error = 0;
  for (IoFault& f : g_faults) {
    if (f.call != call || (f.nth != 0 && f.nth != n)) continue;
    if (f.action) {
      t_inAction = true;
      // g_mutex is held here, so an action must not arm or disarm faults, which lock it again.
      f.action(fd);
      t_inAction = false;
    }
    if (f.stop) raise(SIGSTOP);
    // When several faults match one call, the last non-zero error wins.
    if (f.error != 0) error = f.error;
  }
  return error;
}

}  // namespace

void ArmIoFaults(std::vector<IoFault> faults) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_faults = std::move(faults);
  for (std::atomic<int>& c : g_counts) c = 0;
  g_armed = true;
}

void DisarmIoFaults() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_armed = false;
  g_faults.clear();
}

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > 2) {
    // Marked before the fault check, so a write that is made to fail counts too.
    if (fd < kTracked) g_written[fd] = true;
    if (int e = Hit(IoCall::kWrite, fd)) {
      errno = e;
      return -1;
    }
  }
  return real(fd, data, size);
}

ssize_t read(int fd, void* data, size_t size) {
  static auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
  if (fd > 2) {
    if (int e = Hit(IoCall::kRead, fd)) {
      errno = e;
      return -1;
    }
  }
  return real(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  static auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (fd > 2) {
    if (int e = Hit(IoCall::kRead, fd)) {
      errno = e;
      return -1;
    }
  }
  return real(fd, data, size, offset);
}

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  if (int e = Hit(IoCall::kFsync, fd)) {
    errno = e;
    return -1;
  }
  return real(fd);
}

int close(int fd) {
  static auto real = Real<int (*)(int)>("close");
  int e = 0;
  if (fd > 2) {
    // The mark is cleared because the system may reuse the descriptor number for another file.
    bool written = fd < kTracked && g_written[fd].exchange(false);
    int any = Hit(IoCall::kClose, fd);
    int ofWritten = written ? Hit(IoCall::kCloseWritten, fd) : 0;
    e = any != 0 ? any : ofWritten;
  }
  // Runs before errno is set, since the real close may change errno itself.
  int r = real(fd);
  if (e != 0) {
    errno = e;
    return -1;
  }
  return r;
}

int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  if (int e = Hit(IoCall::kRename, -1)) {
    errno = e;
    return -1;
  }
  return real(from, to);
}

}  // extern "C"
