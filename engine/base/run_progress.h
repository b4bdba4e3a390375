// How far a run has read its logs, and a request to stop it, shared
// between the thread that runs the analysis and the one that shows it.
// The run adds what it reads and polls the request; the other side sets
// the size it expects and asks to stop. Every field is atomic, so neither
// side locks, and a stale value costs at most one late update.
#ifndef DOVI_ENGINE_BASE_RUN_PROGRESS_H
#define DOVI_ENGINE_BASE_RUN_PROGRESS_H

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

struct RunProgress {
  // Bytes of the logs read so far as they lie on disk: a compressed log
  // counts its compressed bytes, so that the figure meets bytesTotal.
  std::atomic<uint64_t> bytesRead{0};
  // What the logs hold on disk, or -1 while that is not known (a pipe,
  // standard input).
  std::atomic<int64_t> bytesTotal{-1};
  // Set once the user asked to stop; never cleared during a run.
  std::atomic<bool> cancelRequested{false};
  // A record of the run's own, for one piece of it (a part of a log read
  // in parts): what is added here is added there too, and a stop asked
  // there is asked here. Null for the run's record itself.
  RunProgress* parent = nullptr;

  void AddBytesRead(uint64_t n) {
    bytesRead.fetch_add(n, std::memory_order_relaxed);
    if (parent != nullptr) parent->AddBytesRead(n);
  }
  void RequestCancel() { cancelRequested.store(true, std::memory_order_relaxed); }
  bool CancelRequested() const {
    return cancelRequested.load(std::memory_order_relaxed) ||
           (parent != nullptr && parent->CancelRequested());
  }
};

// Waits until `fd` (a pipe or a FIFO) has bytes to read, or its writer
// has gone, in steps of 100 ms so that a stop asked meanwhile is seen even
// while nothing comes; false once a stop is asked.
inline bool WaitToRead(int fd, const RunProgress& progress) {
  for (;;) {
    if (progress.CancelRequested()) return false;
    struct pollfd p = {fd, POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    // Ready, or an error the read will tell again.
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
  }
}

#endif  // DOVI_ENGINE_BASE_RUN_PROGRESS_H
