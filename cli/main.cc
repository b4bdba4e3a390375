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
  engine->SetLogEncoding(options.logEncoding);
  engine->SetReportEncoding(options.reportEncoding);
  int written = engine->Run(options.inputPath.c_str(), options.outputPath.c_str(),
                            options.compare ? options.previousPath.c_str() : nullptr);
  // The counts include the marks: say so.
  const ReplacementCount& marks = engine->LogReplacements();
  if (written && marks.count > 0) {
    std::fprintf(stderr,
                 "dovi-cli: %lld character%s of the log replaced by 〓 (no CP932 form, or an "
                 "invalid byte sequence), the first at byte offset %llu\n",
                 static_cast<long long>(marks.count), marks.count == 1 ? "" : "s",
                 static_cast<unsigned long long>(marks.first));
  }
  return written ? 0 : 1;
}
