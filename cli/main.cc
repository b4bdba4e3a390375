// dovi-cli ranks the posters of a saved forum message log by how much they
// wrote and writes the fixed-width Shift-JIS report, optionally compared
// with the report of an earlier run: the dialog program's analysis, for
// servers and scripts.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/options.h"
#include "engine/log_analyzer.h"

namespace {

// Prints the engine's message as one line on standard error.
class StderrDisplay : public MessageDisplay {
 public:
  void ShowMessage(const char* text, int /*type*/) override {
    std::fprintf(stderr, "%s\n", text);
  }
};

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  std::string error;
  switch (ParseCommandLine(argc, argv, &options, &error)) {
    case CliAction::kHelp:
      std::fputs(kCliUsage, stdout);
      return 0;
    case CliAction::kVersion:
      std::printf("dovi-cli %s\n", kDoviVersion);
      return 0;
    case CliAction::kUsageError:
      std::fprintf(stderr, "dovi-cli: %s\nTry 'dovi-cli --help' for more information.\n",
                   error.c_str());
      return 2;
    case CliAction::kRun:
      break;
  }
  StderrDisplay display;
  // The engine holds its tables in fixed arrays; keep it off the stack.
  auto engine = std::make_unique<CLogAnalyzer>(&display);
  engine->m_settings = options.settings;
  engine->SetExportFormat(options.format);
  int written = engine->Run(options.inputPath.c_str(), options.outputPath.c_str(),
                            options.compare ? options.previousPath.c_str() : nullptr);
  if (!written) return 1;
  return ReportRunOutcome(options, engine->m_summary, stderr);
}
