// What dovi-cli prints after a run that wrote its report: the marks the
// conversion of the logs put in, the warnings, and the summary.
#ifndef DOVI_CLI_RUN_OUTCOME_H
#define DOVI_CLI_RUN_OUTCOME_H

#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/inputs/log_encoding.h"

struct RunSummary;

// Prints a warning line for each thing that makes the report less than it
// looks (a log read as CP932 that looks like UTF-8 or EUC-JP, no header
// recognised, posters dropped by a full table, a previous report that
// gave nothing to compare with) and, with --summary, the
// summary as "name: value" lines, all in UTF-8 to `err`; `more` are
// further warnings, in UTF-8, printed after those (rules that matched no
// ID). Returns the exit status: 3 when --strict and there was a warning,
// else 0.
int ReportRunOutcome(const CliOptions& options, const RunSummary& summary,
                     const std::vector<std::string>& more, std::FILE* err);

// When the conversion of the logs put in geta marks, says how many and
// where the first was (with several logs, in which of them: `firstLog`
// indexes options.inputPaths), so that a user knows that the counts
// include them.
void ReportReplacements(const CliOptions& options, const ReplacementCount& marks, int firstLog,
                        std::FILE* err);

#endif  // DOVI_CLI_RUN_OUTCOME_H
