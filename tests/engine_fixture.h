// Helpers shared by the engine tests: byte fixtures on disk, a message
// display that records, and whole runs of the engine.
#ifndef DOVI_TESTS_ENGINE_FIXTURE_H
#define DOVI_TESTS_ENGINE_FIXTURE_H

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/run/log_analyzer.h"

struct RecordedMessage {
  std::string text;
  int type;
};

class RecordingDisplay : public MessageDisplay {
 public:
  void ShowMessage(const char* text, int type) override { messages.push_back({text, type}); }
  std::vector<RecordedMessage> messages;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);

// The names in `folder`, hidden ones included: what a run leaves beside
// its output.
std::set<std::string> FolderEntries(const std::string& folder);

// UTF-8 to CP932; the fixtures are written readably and stored as the
// forum saves them.
std::string Sjis(const std::string& utf8);

// A CP932 fixture as the same log saved in UTF-8 or in EUC-JP.
std::string ToUtf8(const std::string& cp932);
std::string ToEucJp(const std::string& cp932);

// A numbered header: message numbers, ID (8 bytes), handle field padded to
// 16 bytes, and a date; with `andTwo` the two lines that belong to it.
std::string NumberedHeader(int number, const std::string& id, const std::string& handle,
                           bool andTwo = true);

// An HP header with the given ID and text from position 37 on.
std::string HpHeader(const std::string& id, const std::string& text, int number = 1);

struct RunOutcome {
  int result = -1;
  std::string report;  // empty when no report file exists
  std::vector<RecordedMessage> messages;
};

// Settings with every column flag off.
ReportSettings NoColumns();

// Runs one engine on `log` and returns the result, the report and the
// messages. With `prevReport` the run compares with it.
RunOutcome RunOnLog(const std::string& log, const ReportSettings& settings,
                    const std::string* prevReport = nullptr);

std::unique_ptr<CLogAnalyzer> MakeEngine(MessageDisplay* display = nullptr);

// Splits a report into its lines, each without its CR LF; fails the test
// when a line does not end in CR LF.
std::vector<std::string> ReportLines(const std::string& report);

// Joins lines, each followed by CR LF.
std::string CrLfLines(const std::vector<std::string>& lines);

// A body of `lines` lines whose bytes, after the booking correction, sum
// to `bytes` (each line under 80 bytes).
std::string Body(int bytes, int lines);

// Expects two engines to hold the same poster table, slot by slot, and the
// same totals.
void ExpectSameTable(const CLogAnalyzer& expected, const CLogAnalyzer& actual);

// One message of a generated log: its poster's ID (8 bytes), its handle,
// its body, and the layout of its header.
struct LogMessage {
  std::string id;
  std::string handle;
  std::string body;
  bool hp = false;
};

// The messages as a log: a numbered header with its two lines, or an HP
// header, then the body, each message in turn.
std::string LogText(const std::vector<LogMessage>& messages);

// `count` messages of posters drawn from `ids`, with short bodies from a
// few kinds, so that many posters tie in their counts.
std::vector<LogMessage> RandomMessages(std::mt19937& rng, int count,
                                       const std::vector<std::string>& ids);

// The report without its first line, the version line that names the log.
std::string WithoutVersionLine(const std::string& report);

#endif  // DOVI_TESTS_ENGINE_FIXTURE_H
