// Which file a run stopped on, and why: the command line prints it under
// the run's message, the window shows it in the message box's details.
// Whoever meets the failure fills it, the engine or the sources under it:
// `error` with the errno of the call that failed, or, where the system
// gave none (a damaged compressed log, a file that changed while it was
// read), `reason` with a text in English.
#ifndef DOVI_ENGINE_BASE_RUN_FAILURE_H
#define DOVI_ENGINE_BASE_RUN_FAILURE_H

#include <cstring>

struct RunFailure {
  const char* path = nullptr;    // as the caller gave it; null when no file is named
  int error = 0;                 // errno, 0 when there is none
  const char* reason = nullptr;  // when error is 0: why, in English

  bool Named() const { return path != nullptr; }
  // The reason as a text: the system's for `error`, else `reason`.
  const char* ReasonText() const {
    if (error != 0) return std::strerror(error);
    return reason != nullptr ? reason : "unknown error";
  }
};

#endif  // DOVI_ENGINE_BASE_RUN_FAILURE_H
