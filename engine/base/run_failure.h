// Which file a run stopped on, and why: the command line prints it under
// the run's message, the window shows it in the message box's details.
// Whoever meets the failure fills it, the engine or the sources under it:
// `error` with the errno of the call that failed, or, where the system
// gave none (a damaged compressed log, a file that changed while it was
// read), `reason` with a text in English.
#ifndef DOVI_ENGINE_BASE_RUN_FAILURE_H
#define DOVI_ENGINE_BASE_RUN_FAILURE_H

#include <cstring>
#include <string>

// The path is a copy: the names a run is given need not outlive it.
struct RunFailure {
  RunFailure() = default;
  RunFailure(const char* failedPath, int failedError, const char* failedReason)
      : named(failedPath != nullptr),
        path(failedPath != nullptr ? failedPath : ""),
        error(failedError),
        reason(failedError == 0 ? failedReason : nullptr) {}

  bool named = false;            // whether a file is named
  std::string path;              // as the caller gave it
  int error = 0;                 // errno, 0 when there is none
  const char* reason = nullptr;  // when error is 0: why, in English, a text that lasts

  bool Named() const { return named; }
  // The reason as a text: the system's for `error`, else `reason`.
  const char* ReasonText() const {
    if (error != 0) return std::strerror(error);
    return reason != nullptr ? reason : "unknown error";
  }
};

#endif  // DOVI_ENGINE_BASE_RUN_FAILURE_H
