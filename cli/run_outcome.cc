#include "cli/run_outcome.h"

#include <string>

#include "engine/exports/export_writer.h"
#include "engine/table/run_summary.h"

namespace {

// The logs as the warnings name them: several parted by a comma and a
// blank.
std::string LogNames(const CliOptions& options) {
  std::string names;
  for (const std::string& p : options.inputPaths) names += (names.empty() ? "" : ", ") + p;
  return names;
}

}  // namespace

int ReportRunOutcome(const CliOptions& options, const RunSummary& s,
                     const std::vector<std::string>& more, std::FILE* err) {
  int warnings = 0;
  auto warn = [&](const std::string& text) {
    std::fprintf(err, "dovi-cli: warning: %s\n", text.c_str());
    ++warnings;
  };
  // A log read as CP932 that looks like another encoding gave handles of
  // garbled text: `auto` reads it in the encoding it looks like.
  for (size_t i = 0; i < s.logsLookLike.size() && i < options.inputPaths.size(); ++i) {
    const LogEncoding like = s.logsLookLike[i];
    if (like == LogEncoding::kCp932) continue;
    warn("'" + ValidUtf8(options.inputPaths[i]) + "' looks like " +
         (like == LogEncoding::kUtf8 ? "UTF-8" : "EUC-JP") + "; try --encoding auto");
  }
  if (s.Messages() == 0) {
    warn("no message header recognised in '" + ValidUtf8(LogNames(options)) +
         "': the report has no poster");
  }
  if (s.postersDropped > 0) {
    // The table is full, so it holds s.posters: room for every poster
    // takes that many more as were dropped.
    const std::string room = (s.postersDroppedExact ? "" : "larger than ") +
                             std::to_string(static_cast<long long>(s.posters) + s.postersDropped);
    warn(std::string("the poster table was full: ") + (s.postersDroppedExact ? "" : "at least ") +
         std::to_string(s.postersDropped) + (s.postersDropped == 1 ? " poster" : " posters") +
         " with " + std::to_string(s.messagesDropped) +
         (s.messagesDropped == 1 ? " message" : " messages") + " not counted; --max-posters " +
         room + " makes room for them");
  }
  // Messages dated outside the period are what the period is for; those
  // without a date may belong to it, and nothing tells.
  if (s.periodGiven && s.messagesUndatedPassedOver > 0) {
    const int64_t n = s.messagesUndatedPassedOver;
    warn(std::to_string(n) +
         (n == 1 ? " message without a date in its header was"
                 : " messages without a date in their header were") +
         " not counted: --since and --until count only dated messages");
  }
  if (const char* reason = ComparisonDropReason(s.comparison)) {
    warn("nothing to compare with in '" + ValidUtf8(options.previousPath) + "' (" + reason +
         "): the report has no comparison");
  }
  for (const std::string& text : more) warn(text);
  if (options.summary) {
    std::fprintf(err, "format: %s\n", ExportFormatName(options.format));
    SummaryFigure figures[kMaxSummaryFigures];
    int n = SummaryFigures(s, options.compare ? options.previousPath.c_str() : nullptr, figures,
                           kMaxSummaryFigures);
    for (int i = 0; i < n; ++i) {
      const SummaryFigure& f = figures[i];
      std::string value = f.kind == SummaryKind::kText ? ValidUtf8(f.value) : f.value;
      if (f.kind == SummaryKind::kNull || (f.kind == SummaryKind::kList && value.empty()))
        value = "none";
      std::fprintf(err, "%s: %s\n", f.name, value.c_str());
    }
  }
  return options.strict && warnings > 0 ? 3 : 0;
}

void ReportReplacements(const CliOptions& options, const ReplacementCount& marks, int firstLog,
                        std::FILE* err) {
  if (marks.count <= 0) return;
  const bool several = options.inputPaths.size() > 1;
  std::string text = "dovi-cli: " + std::to_string(marks.count) + " character" +
                     (marks.count == 1 ? "" : "s") + " of the log" + (several ? "s" : "") +
                     " replaced by 〓 (no CP932 form, or an invalid byte sequence), the first";
  // With several logs the place names its log; the offset counts that
  // log's bytes as they come, after decompression.
  if (several && firstLog >= 0 && static_cast<size_t>(firstLog) < options.inputPaths.size())
    text += " in '" + ValidUtf8(options.inputPaths[static_cast<size_t>(firstLog)]) + "'";
  text += " at byte offset " + std::to_string(marks.first);
  std::fprintf(err, "%s\n", text.c_str());
}
