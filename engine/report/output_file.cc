#include "engine/report/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const int kMaxLinkHops = 40;  // as the kernel follows them
// The part of the target's name kept in the new file's name, so that the
// name stays within the 255 bytes a folder entry may have.
const size_t kTempBaseBytes = 200;

// True for the links of /proc that stand for open descriptors (reached
// from /dev/stdout and /dev/fd/N): they may name a pipe or a terminal, and
// their text is no path that a new file could be put beside.
bool IsProcLink(const struct stat& link) {
  struct stat proc;
  return lstat("/proc/self", &proc) == 0 && proc.st_dev == link.st_dev;
}

// Follows `path` through symbolic links to the name of the file itself,
// which need not exist, into `out` (kPathSize bytes). False where the name
// cannot be followed here: a descriptor link of /proc, a name too long, a
// loop; such a path is opened as given and written in place.
bool ResolveLinks(const char* path, char* out, size_t outSize) {
  size_t length = std::strlen(path);
  if (length >= outSize) return false;
  std::memcpy(out, path, length + 1);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (IsProcLink(st)) return false;
    char link[4096];
    ssize_t n = readlink(out, link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof link) return false;
    link[n] = '\0';
    // A relative link is read from the link's own folder.
    size_t folder = 0;
    if (link[0] != '/') {
      const char* slash = std::strrchr(out, '/');
      if (slash != nullptr) folder = static_cast<size_t>(slash - out) + 1;
    }
    if (folder + static_cast<size_t>(n) >= outSize) return false;
    std::memcpy(out + folder, link, static_cast<size_t>(n) + 1);
  }
  return false;
}

// The folder part of `path` ("." for a bare name) into `out`.
void FolderOf(const char* path, char* out, size_t outSize) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::snprintf(out, outSize, ".");
  } else if (slash == path) {
    std::snprintf(out, outSize, "/");
  } else {
    std::snprintf(out, outSize, "%.*s", static_cast<int>(slash - path), path);
  }
}

// In a folder with the sticky bit, only the owner of a file or of the
// folder may rename over it; another user who may write the file writes
// it in place.
bool RenameAllowed(const char* target, const struct stat& old) {
  char folder[4096];
  FolderOf(target, folder, sizeof folder);
  struct stat dir;
  if (stat(folder, &dir) != 0 || (dir.st_mode & S_ISVTX) == 0) return true;
  uid_t me = geteuid();
  return me == 0 || old.st_uid == me || dir.st_uid == me;
}

// Empties the file open in `fd` for writing in place. A regular file is
// first locked, for as long as `fd` stays open: a run that empties it
// while another writes it would leave the other's report mixed with its
// own. Where the file system keeps no locks it is written unlocked, as
// before locks were taken. False, with errno set, when it cannot be
// emptied.
bool LockAndEmpty(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  // A FIFO, a terminal or a device has nothing to empty, nor to lock.
  if (!S_ISREG(st.st_mode)) return true;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return ftruncate(fd, 0) == 0;
}

// The new files of the replacements not yet committed, for a signal
// handler to remove: a few fixed slots, each path written before its
// slot is marked full, so that the handler reads only whole paths.
constexpr int kPendingSlots = 8;
enum : int { kSlotFree, kSlotBusy, kSlotFull };  // busy: its path being written
// Every member initialised, so that the slots are set at compile time and
// stay in untouched zero pages: a constructor run at start would write a
// word of each slot's page, eight page faults in every run.
struct PendingSlot {
  std::atomic<int> state{kSlotFree};
  char path[4096] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");
PendingSlot g_pending[kPendingSlots];

int HoldPending(const char* path) {
  for (int i = 0; i < kPendingSlots; ++i) {
    int expected = kSlotFree;
    if (!g_pending[i].state.compare_exchange_strong(expected, kSlotBusy)) continue;
    std::snprintf(g_pending[i].path, sizeof g_pending[i].path, "%s", path);
    g_pending[i].state.store(kSlotFull, std::memory_order_release);
    return i;
  }
  // More replacements at once than slots: this one is not removed on a
  // signal.
  return -1;
}

void ReleasePending(int slot) {
  if (slot >= 0) g_pending[slot].state.store(kSlotFree, std::memory_order_release);
}

}  // namespace

void RemoveUncommittedReplacements() {
  for (PendingSlot& slot : g_pending) {
    if (slot.state.load(std::memory_order_acquire) == kSlotFull) unlink(slot.path);
  }
}

OutputFile::~OutputFile() { Commit(false); }

bool OutputFile::OpenInPlace(const char* path) {
  // Not emptied by the open: only once the lock is held.
  int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (!LockAndEmpty(fd)) {
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  fd_ = fd;
  replacing_ = false;
  return true;
}

bool OutputFile::OpenDescriptor(int fd) {
  Commit(false);
  error_ = 0;
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    error_ = errno;
    return false;
  }
  fd_ = own;
  replacing_ = false;
  return true;
}

bool OutputFile::Open(const char* path) {
  Commit(false);
  error_ = 0;
  if (OpenFile(path)) return true;
  error_ = errno;
  return false;
}

bool OutputFile::OpenFile(const char* path) {
  if (!ResolveLinks(path, target_, sizeof target_)) return OpenInPlace(path);
  struct stat old;
  if (stat(target_, &old) != 0) {
    // A name without a file part gets the error a plain open gives it.
    const size_t length = std::strlen(target_);
    if (errno != ENOENT || length == 0 || target_[length - 1] == '/') return OpenInPlace(path);
    return CreateBeside(nullptr);
  }
  if (!S_ISREG(old.st_mode) || old.st_nlink > 1) return OpenInPlace(path);
  // The file must be writable as it stands: opening it so tells, and
  // changes nothing.
  int fd = open(target_, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool renameAllowed = RenameAllowed(target_, old);
  if (renameAllowed && CreateBeside(&old)) {
    close(fd);
    return true;
  }
  if (renameAllowed && errno != EACCES && errno != EPERM && errno != ENAMETOOLONG) {
    close(fd);
    return false;
  }
  // The folder takes no new file (or none of a longer name), but the file
  // may be written: in place.
  if (!LockAndEmpty(fd)) {
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  fd_ = fd;
  return true;
}

bool OutputFile::CreateBeside(const struct stat* old) {
  const char* slash = std::strrchr(target_, '/');
  size_t folder = slash != nullptr ? static_cast<size_t>(slash - target_) + 1 : 0;
  size_t base = std::strlen(target_ + folder);
  if (base > kTempBaseBytes) base = kTempBaseBytes;
  if (folder + base + 16 > sizeof temp_) {
    errno = ENAMETOOLONG;
    return false;
  }
  // A hidden name of its own, so that the new file never meets another
  // run's: ".name.XXXXXX", the end drawn from the process, a counter and
  // the clock.
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  // No signal comes between the file's creation and its slot: a handler
  // would miss the file.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                        (static_cast<unsigned long>(getpid()) << 12) ^ (++counter * 2654435761u);
    std::snprintf(temp_, sizeof temp_, "%.*s.%.*s.%06lx", static_cast<int>(folder), target_,
                  static_cast<int>(base), target_ + folder, mix & 0xFFFFFFul);
    // A new report gets the mode a plain create gives it; a replacement
    // starts private and takes the old file's bits below.
    fd = open(temp_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old != nullptr ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  const int error = errno;
  if (fd >= 0) pendingSlot_ = HoldPending(temp_);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  if (fd < 0) return false;
  if (old != nullptr) {
    // The owner first: a change of owner clears the set-ID bits.
    if ((old->st_uid != geteuid() || old->st_gid != getegid()) &&
        fchown(fd, old->st_uid, old->st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
      // Not permitted: the new file stays this process's own.
    }
    if (fchmod(fd, old->st_mode & 07777) != 0) {
      // Left private (0600): the report is still written whole.
    }
  }
  fd_ = fd;
  replacing_ = true;
  return true;
}

bool OutputFile::Commit(bool complete) {
  if (fd_ < 0) return false;
  bool ok = complete;
  auto failed = [this, &ok]() {
    if (ok) error_ = errno;
    ok = false;
  };
  if (replacing_ && ok && fsync(fd_) != 0) failed();
  if (close(fd_) != 0) failed();
  fd_ = -1;
  if (!replacing_) return ok;
  replacing_ = false;
  if (ok && rename(temp_, target_) != 0) failed();
  // The folder is not synced: a crash before it reaches the disk leaves
  // the old report or the new one, either of them whole.
  if (!ok) unlink(temp_);
  ReleasePending(pendingSlot_);
  pendingSlot_ = -1;
  return ok;
}
