// dovi-cli ranks the posters of saved forum message logs by how much they
// wrote and writes the fixed-width Shift-JIS report, optionally compared
// with the report of an earlier run: the dialog program's analysis, for
// servers and scripts.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run_guard.h"
#include "cli/run_outcome.h"
#include "cli/usage.h"
#include "engine/base/printable.h"
#include "engine/report/report_encoding.h"
#include "engine/run/log_analyzer.h"
#include "engine/table/id_aliases.h"

namespace {

// Prints the engine's message as one line on standard error.
class StderrDisplay : public MessageDisplay {
 public:
  void ShowMessage(const char* text, int /*type*/) override { std::fprintf(stderr, "%s\n", text); }
};

// The line under a stop that names the file, as given, and the reason.
void PrintFailure(const RunFailure& failure) {
  if (!failure.Named()) return;
  std::fprintf(stderr, "dovi-cli: '%s': %s\n", PrintablePath(failure.path.c_str()).c_str(),
               failure.ReasonText());
}

// Reads the aliases files and the excluded IDs into `aliases`; false with
// the message of the first fault, and in `failure` the file that could
// not be opened or read.
bool LoadAliases(const CliOptions& options, IdAliases* aliases, std::string* error,
                 RunFailure* failure) {
  aliases->SetEncoding(options.logEncoding);
  for (const std::string& file : options.aliasFiles) {
    if (!aliases->ReadFile(file.c_str(), error, failure)) return false;
  }
  for (const std::string& id : options.excludedIds) {
    if (!aliases->Exclude(id, error)) return false;
  }
  return aliases->Finish(error);
}

// Runs the engine over the logs as the options say; the exit status.
int Run(const CliOptions& options) {
  // The aliases are checked whole before any log is read.
  IdAliases aliases;
  std::string error;
  RunFailure aliasesFailure;
  if (!LoadAliases(options, &aliases, &error, &aliasesFailure)) {
    std::fprintf(stderr, "dovi-cli: %s\n", error.c_str());
    PrintFailure(aliasesFailure);
    return 2;
  }
  // Past a file-size limit a write fails rather than ending the process,
  // so the run can remove its unfinished report and say why it stopped.
  std::signal(SIGXFSZ, SIG_IGN);
  StderrDisplay display;
  // The engine is large; keep it off the stack.
  auto engine = std::make_unique<CLogAnalyzer>(&display);
  engine->m_settings = options.settings;
  if (options.maxPosters != 0 && !engine->SetMaxPosters(options.maxPosters)) {
    std::fprintf(stderr, "dovi-cli: no memory for tables of %d posters\n", options.maxPosters);
    return 1;
  }
  if (!aliases.empty()) engine->SetAliases(&aliases);
  // The report is never written over the rules it was made with.
  for (const std::string& file : options.aliasFiles) engine->AddOtherInput(file.c_str());
  engine->SetExportFormat(options.format);
  engine->SetExportOptions(options.exportOptions);
  engine->SetTimeRequest(options.time);
  engine->SetLogEncoding(options.logEncoding);
  engine->SetReportEncoding(options.reportEncoding);
  std::vector<const char*> inputs;
  for (const std::string& path : options.inputPaths) inputs.push_back(path.c_str());
  int written =
      engine->RunLogs(inputs.data(), static_cast<int>(inputs.size()), options.outputPath.c_str(),
                      options.compare ? options.previousPath.c_str() : nullptr);
  if (!written) {
    PrintFailure(engine->Failure());
    return 1;
  }
  // The counts include the marks: say so.
  ReportReplacements(options, engine->LogReplacements(), engine->FirstReplacedLog(), stderr);
  // The rules that matched no ID of the logs, shown as the report shows
  // IDs.
  std::vector<std::string> unmatched;
  Utf8ReportConverter toUtf8;
  for (const IdAliases::Unmatched& u : aliases.UnmatchedRules()) {
    std::string id;
    toUtf8.ConvertAll(u.id.data(), u.id.size(), &id);
    unmatched.push_back(u.where + ": '" + id + "' matches no ID of the logs");
  }
  return ReportRunOutcome(options, engine->m_summary, unmatched, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  std::string error;
  switch (ParseCommandLine(argc, argv, &options, &error)) {
    case CliAction::kHelp: return PrintHelp();
    case CliAction::kVersion: return PrintVersion();
    case CliAction::kUsageError: return PrintUsageError(error);
    case CliAction::kRun: break;
  }
  RemoveReportsOnSignals();
  return RunUnlessOutOfMemory([&options] { return Run(options); });
}
