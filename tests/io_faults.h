// Faults put into a test program's own system calls. A program built with
// io_faults.cc defines write, read, pread, fsync, close and rename itself;
// the code linked into it, Qt's libraries included, calls these, which
// pass each call on to the C library unless a fault is armed for it. So a
// test can fail the n-th write of a report, stop a process in the middle
// of writing, or change a log while it is being read, without a full
// disk or a second program.
#ifndef DOVI_TESTS_IO_FAULTS_H
#define DOVI_TESTS_IO_FAULTS_H

#include <functional>
#include <vector>

enum class IoCall {
  kWrite,  // write() to a descriptor above 2
  kRead,   // read() or pread() from a descriptor above 2
  kFsync,
  kClose,         // close() of a descriptor above 2
  kCloseWritten,  // the same, of one that was written to
  kRename,
};

struct IoFault {
  IoCall call;
  int nth;  // the n-th such call after arming, from 1; 0 for every one
  // What happens then, before the call is passed on: `action` runs with
  // the call's descriptor (-1 for rename); with `stop` the process stops
  // itself (SIGSTOP); a non-zero `error` fails the call with that errno,
  // where otherwise it is made as asked. A failed close still closes.
  std::function<void(int fd)> action;
  bool stop = false;
  int error = 0;
};

// Replaces the armed faults; the counts start afresh.
void ArmIoFaults(std::vector<IoFault> faults);
void DisarmIoFaults();

// Disarms on destruction, so a failed assertion leaves no fault armed.
class IoFaultScope {
 public:
  explicit IoFaultScope(std::vector<IoFault> faults) { ArmIoFaults(std::move(faults)); }
  ~IoFaultScope() { DisarmIoFaults(); }
  IoFaultScope(const IoFaultScope&) = delete;
  IoFaultScope& operator=(const IoFaultScope&) = delete;
};

#endif  // DOVI_TESTS_IO_FAULTS_H
