// Parsing the command line of dovi-cli into settings and paths.
#ifndef DOVI_CLI_OPTIONS_H
#define DOVI_CLI_OPTIONS_H

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/report_settings.h"
#include "engine/exports/export_format.h"
#include "engine/inputs/log_encoding.h"
#include "engine/time/run_times.h"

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
  // --output-encoding was given: only then are CSV and TSV written in
  // CP932, which is the text report's default but not theirs.
  bool reportEncodingGiven = false;
  // The exports' choices: CP932 for CSV and TSV, the byte-order mark, the
  // HTML page's title.
  ExportOptions exportOptions;
  // --since, --until and --by; the time views are asked for with
  // --summary, and every export shows them.
  TimeRequest time;
  // The bounds as given, for the message when they are the wrong way round.
  std::string since, until;
};

enum class CliAction { kRun, kHelp, kVersion, kUsageError };

// One option of the command line: its name, whether it takes a value
// ("--name VALUE" or "--name=VALUE"; an option without one is matched by
// its name alone), and what it sets. `apply` gets the option's name and
// its value (null for an option without one); kRun goes on with the next
// argument, any other action ends the parse, kUsageError with `error`
// saying why.
struct CliOptionRule {
  const char* name;
  bool takesValue;
  CliAction (*apply)(const char* name, const char* value, CliOptions* options, std::string* error);
};

extern const CliOptionRule kCliOptions[];
extern const size_t kCliOptionCount;

// Fills `options` from the arguments; on a usage error `error` says what
// was wrong. Options apply in the order given, the later winning; after
// "--" every argument is a path.
CliAction ParseCommandLine(int argc, const char* const* argv, CliOptions* options,
                           std::string* error);

// Parses a decimal 32-bit signed integer: an optional sign and digits,
// nothing else.
bool ParseInt32(const char* text, int* value);

#endif  // DOVI_CLI_OPTIONS_H
