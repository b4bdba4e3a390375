// dovi-cli ranks the posters of saved forum message logs by how much they
// wrote and writes the fixed-width Shift-JIS report, optionally compared
// with the report of an earlier run: the dialog program's analysis, for
// servers and scripts.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/id_aliases.h"
#include "engine/log_analyzer.h"

namespace {

// Prints the engine's message as one line on standard error.
class StderrDisplay : public MessageDisplay {
 public:
  void ShowMessage(const char* text, int /*type*/) override {
    std::fprintf(stderr, "%s\n", text);
  }
};

// Reads the aliases files and the excluded IDs into `aliases`; false with
// the message of the first fault.
bool LoadAliases(const CliOptions& options, IdAliases* aliases, std::string* error) {
  for (const std::string& file : options.aliasFiles) {
    if (!aliases->ReadFile(file.c_str(), error)) return false;
  }
  for (const std::string& id : options.excludedIds) {
    if (!aliases->Exclude(id, error)) return false;
  }
  return aliases->Finish(error);
}

// A full table drops new posters without a word in the report; say so,
// and how much room the logs would need.
void WarnOfDroppedPosters(const CLogAnalyzer& engine) {
  if (engine.m_droppedMessages == 0 && engine.m_droppedPosters == 0) return;
  const long long table = engine.MaxPosters();
  const long long posters = engine.m_droppedPosters;
  const long long messages = engine.m_droppedMessages;
  if (engine.m_droppedPostersAtLeast) {
    std::fprintf(stderr,
                 "dovi-cli: warning: the poster table was full (%lld posters): the messages of "
                 "more than %lld more posters were not counted (%lld messages); --max-posters "
                 "larger than %lld makes room for them\n",
                 table, posters, messages, table + posters);
  } else {
    std::fprintf(stderr,
                 "dovi-cli: warning: the poster table was full (%lld posters): the messages of "
                 "%lld more poster%s were not counted (%lld message%s); --max-posters %lld "
                 "makes room for them\n",
                 table, posters, posters == 1 ? "" : "s", messages, messages == 1 ? "" : "s",
                 table + posters);
  }
}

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
  // The aliases are checked whole before any log is read.
  IdAliases aliases;
  if (!LoadAliases(options, &aliases, &error)) {
    std::fprintf(stderr, "dovi-cli: %s\n", error.c_str());
    return 2;
  }
  StderrDisplay display;
  // The engine is large; keep it off the stack.
  auto engine = std::make_unique<CLogAnalyzer>(&display);
  engine->m_settings = options.settings;
  if (options.maxPosters != 0 && !engine->SetMaxPosters(options.maxPosters)) {
    std::fprintf(stderr, "dovi-cli: no memory for tables of %d posters\n", options.maxPosters);
    return 1;
  }
  if (!aliases.empty()) engine->SetAliases(&aliases);
  std::vector<const char*> inputs;
  for (const std::string& path : options.inputPaths) inputs.push_back(path.c_str());
  int written =
      engine->RunLogs(inputs.data(), static_cast<int>(inputs.size()), options.outputPath.c_str(),
                      options.compare ? options.previousPath.c_str() : nullptr);
  if (written) WarnOfDroppedPosters(*engine);
  return written ? 0 : 1;
}
