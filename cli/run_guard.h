// A run of dovi-cli that ends early leaves no hidden file: the report
// that replaces an output is written to a new file beside it (see
// engine/report/output_file.h), which a signal or a failed allocation
// would otherwise leave behind, hundreds of MB for a large export.
#ifndef DOVI_CLI_RUN_GUARD_H
#define DOVI_CLI_RUN_GUARD_H

#include <functional>

// From here on SIGINT, SIGTERM, SIGHUP and SIGABRT (which a failed
// allocation on another thread ends in) remove the new files of the
// unfinished reports and then end the process as the signal does by
// default, so that the shell sees 128 plus its number. A signal that was
// ignored when the program started (nohup) stays ignored.
void RemoveReportsOnSignals();

// Returns what `run` returns; when it runs out of memory, removes the new
// files of the unfinished reports, says so on standard error and returns
// 1, the status of a run that stopped.
int RunUnlessOutOfMemory(const std::function<int()>& run);

#endif  // DOVI_CLI_RUN_GUARD_H
