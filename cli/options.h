// Parsing the command line of dovi-cli into settings and paths.
#ifndef DOVI_CLI_OPTIONS_H
#define DOVI_CLI_OPTIONS_H

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/report_settings.h"
#include "engine/exports/export_format.h"
#include "engine/inputs/log_encoding.h"

struct CliOptions {
  ReportSettings settings = DefaultReportSettings();
  bool compare = false;
  std::string previousPath;
  // The logs, in the order given; "-" is standard input.
  std::vector<std::string> inputPaths;
  std::string outputPath;
  // The capacity of the poster tables; 0 keeps the default.
  int maxPosters = 0;
  std::vector<std::string> aliasFiles;
  std::vector<std::string> excludedIds;
  // The output's form: as --format names it, else by the output's
  // extension.
  ExportFormat format = ExportFormat::kText;
  bool formatGiven = false;
  // Print the run's summary on standard error after the run.
  bool summary = false;
  // Fail the run (exit status 3) on each warning, once the report is
  // written.
  bool strict = false;
  LogEncoding logEncoding = LogEncoding::kCp932;
  ReportEncoding reportEncoding = ReportEncoding::kCp932;
};

enum class CliAction { kRun, kHelp, kVersion, kUsageError };

// Fills `options` from the arguments; on a usage error `error` says what
// was wrong. Options apply in the order given, the later winning.
CliAction ParseCommandLine(int argc, const char* const* argv, CliOptions* options,
                           std::string* error);

// Parses a decimal 32-bit signed integer: an optional sign and digits,
// nothing else.
bool ParseInt32(const char* text, int* value);

struct RunSummary;

// After a run that wrote its report: prints a warning line for each thing
// that makes the report less than it looks (no header recognised, posters
// dropped by a full table, a previous report that gave nothing to compare
// with) and, with --summary, the summary as "name: value" lines, all in
// UTF-8 to `err`. Returns the exit status: 3 when --strict and there was a
// warning, else 0.
int ReportRunOutcome(const CliOptions& options, const RunSummary& summary, std::FILE* err);

// After a run that wrote its report: when the conversion of the logs put
// in geta marks, says how many and where the first was (with several
// logs, in which of them: `firstLog` indexes options.inputPaths), so that
// a user knows that the counts include them.
void ReportReplacements(const CliOptions& options, const ReplacementCount& marks, int firstLog,
                        std::FILE* err);

#endif  // DOVI_CLI_OPTIONS_H
