#include "cli/run_guard.h"

#include <signal.h>

#include <cstdio>
#include <new>

#include "engine/report/output_file.h"

namespace {

const int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGABRT};

// Only calls that a signal handler may make: the slots of the new files
// are read without a lock, and unlink, signal and raise are safe.
extern "C" void RemoveAndEnd(int signalNumber) {
  RemoveUncommittedReplacements();
  signal(signalNumber, SIG_DFL);
  // Blocked while the handler runs: delivered, by default, as it returns.
  raise(signalNumber);
}

}  // namespace

void RemoveReportsOnSignals() {
  for (int signalNumber : kCleanedSignals) {
    struct sigaction before;
    if (sigaction(signalNumber, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

int RunUnlessOutOfMemory(const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    // The engine's objects were unwound, and with them its open
    // replacement; this removes any the unwinding did not reach.
    RemoveUncommittedReplacements();
    std::fputs("dovi-cli: out of memory\n", stderr);
    return 1;
  }
}
