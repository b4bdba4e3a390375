// The command line's options: what reaches the engine's settings, and
// which arguments are usage errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run_outcome.h"

namespace {

CliAction Parse(std::vector<const char*> args, CliOptions* o, std::string* error) {
  args.insert(args.begin(), "dovi-cli");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(CliOptions, SettingsReachTheEngineAsGiven) {
  CliOptions o;
  std::string error;
  ASSERT_EQ(CliAction::kRun,
            Parse({"--set", "OutLines1=2", "--set=HP_colon=-1", "--set", "OutPer=5", "--sort",
                   "bytes", "--hp-order=handle-title", "--set", "Sorttype=-2147483648", "--set",
                   "OutTimes1=+2147483647", "in.log", "out.txt"},
                  &o, &error))
      << error;
  EXPECT_EQ(2, o.settings.OutLines1);
  EXPECT_EQ(-1, o.settings.HP_colon);
  EXPECT_EQ(5, o.settings.OutPer);
  EXPECT_EQ(INT32_MIN, o.settings.Sorttype);  // the later option wins
  EXPECT_EQ(INT32_MAX, o.settings.OutTimes1);
  EXPECT_EQ(0, o.settings.HP_T_H);
  // Untouched keys keep their defaults.
  EXPECT_EQ(1, o.settings.OutLast1);
  EXPECT_EQ(0, o.settings.OutBytes2);
  EXPECT_FALSE(o.compare);
  EXPECT_EQ(std::vector<std::string>{"in.log"}, o.inputPaths);
  EXPECT_EQ("out.txt", o.outputPath);
  EXPECT_EQ(0, o.maxPosters);

  CliOptions c;
  ASSERT_EQ(CliAction::kRun, Parse({"--sort", "lines", "--sort", "messages", "--hp-order",
                                    "title-handle", "--compare", "", "--", "-in.log", "out.txt"},
                                   &c, &error));
  EXPECT_EQ(0, c.settings.Sorttype);
  EXPECT_EQ(1, c.settings.HP_T_H);
  EXPECT_TRUE(c.compare);
  EXPECT_EQ("", c.previousPath);
  EXPECT_EQ(std::vector<std::string>{"-in.log"}, c.inputPaths);
}

TEST(CliOptions, SeveralLogsAliasesAndTheTableSize) {
  CliOptions o;
  std::string error;
  ASSERT_EQ(CliAction::kRun,
            Parse({"a.log", "--exclude", "BOT", "-", "--max-posters=1000000", "--aliases", "x.txt",
                   "--exclude=AB 12345", "c.log.gz", "--aliases", "y.txt", "out.txt"},
                  &o, &error))
      << error;
  EXPECT_EQ((std::vector<std::string>{"a.log", "-", "c.log.gz"}), o.inputPaths);
  EXPECT_EQ("out.txt", o.outputPath);
  EXPECT_EQ(1000000, o.maxPosters);
  EXPECT_EQ((std::vector<std::string>{"x.txt", "y.txt"}), o.aliasFiles);
  EXPECT_EQ((std::vector<std::string>{"BOT", "AB 12345"}), o.excludedIds);
}

TEST(CliOptions, Encodings) {
  struct Case {
    std::vector<const char*> args;
    LogEncoding log;
    ReportEncoding report;
  };
  const Case cases[] = {
      {{}, LogEncoding::kCp932, ReportEncoding::kCp932},
      {{"--encoding", "utf-8"}, LogEncoding::kUtf8, ReportEncoding::kCp932},
      {{"--encoding=euc-jp"}, LogEncoding::kEucJp, ReportEncoding::kCp932},
      {{"--encoding", "auto", "--encoding", "cp932"}, LogEncoding::kCp932, ReportEncoding::kCp932},
      {{"--encoding", "auto", "--output-encoding", "utf-8"},
       LogEncoding::kAuto,
       ReportEncoding::kUtf8},
      {{"--output-encoding=utf-8", "--output-encoding=cp932"},
       LogEncoding::kCp932,
       ReportEncoding::kCp932},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args = c.args;
    args.push_back("in.log");
    args.push_back("out.txt");
    CliOptions o;
    std::string error;
    ASSERT_EQ(CliAction::kRun, Parse(args, &o, &error)) << error;
    EXPECT_EQ(c.log, o.logEncoding);
    EXPECT_EQ(c.report, o.reportEncoding);
    ASSERT_EQ(1u, o.inputPaths.size());
    EXPECT_EQ("in.log", o.inputPaths[0]);
  }
  // Every encoding takes several, compressed and standard-input logs.
  const std::vector<std::vector<const char*>> logs = {
      {"--encoding", "cp932", "a.log.gz", "-", "b.log", "out.txt"},
      {"--encoding", "utf-8", "a.log", "b.log", "out.txt"},
      {"--encoding", "auto", "day.log.gz", "out.txt"},
      {"--encoding", "euc-jp", "day.log.xz", "-", "out.txt"},
      {"--encoding", "utf-8", "-", "out.txt"},
  };
  for (const auto& args : logs) {
    CliOptions o;
    std::string error;
    EXPECT_EQ(CliAction::kRun, Parse(args, &o, &error)) << error;
    EXPECT_EQ(args.size() - 3, o.inputPaths.size());
  }
}

// The marks that a conversion put in, on standard error: with one log the
// line as it always was, with several the first place names its log.
TEST(CliOptions, ReplacementsSayWhere) {
  struct Case {
    std::vector<std::string> logs;
    int64_t count;
    uint64_t first;
    int firstLog;
    const char* line;  // empty: nothing is printed
  };
  const Case cases[] = {
      {{"a.log"}, 0, 0, -1, ""},
      {{"a.log"},
       1,
       0,
       0,
       "dovi-cli: 1 character of the log replaced by 〓 (no CP932 form, or an invalid byte "
       "sequence), the first at byte offset 0\n"},
      {{"a.log"},
       2,
       55,
       0,
       "dovi-cli: 2 characters of the log replaced by 〓 (no CP932 form, or an invalid byte "
       "sequence), the first at byte offset 55\n"},
      {{"a.log", "b.log.gz", "-"},
       3,
       17,
       1,
       "dovi-cli: 3 characters of the logs replaced by 〓 (no CP932 form, or an invalid byte "
       "sequence), the first in 'b.log.gz' at byte offset 17\n"},
      {{"a.log", "-"},
       1,
       4,
       1,
       "dovi-cli: 1 character of the logs replaced by 〓 (no CP932 form, or an invalid byte "
       "sequence), the first in '-' at byte offset 4\n"},
      // A path that is no UTF-8 is shown as the warnings show it.
      {{"a.log", "b\xFF.log"},
       2,
       9,
       1,
       "dovi-cli: 2 characters of the logs replaced by 〓 (no CP932 form, or an invalid byte "
       "sequence), the first in 'b\xEF\xBF\xBD.log' at byte offset 9\n"},
  };
  for (const Case& c : cases) {
    CliOptions o;
    o.inputPaths = c.logs;
    ReplacementCount marks;
    marks.count = c.count;
    marks.first = c.first;
    std::FILE* err = std::tmpfile();
    ASSERT_NE(nullptr, err);
    ReportReplacements(o, marks, c.firstLog, err);
    std::rewind(err);
    std::string got;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0) got.append(buffer, n);
    std::fclose(err);
    EXPECT_EQ(c.line, got);
  }
}

TEST(CliOptions, UsageErrors) {
  const std::vector<std::vector<const char*>> bad = {
      {},
      {"in.log"},
      {"-", "in.log", "-", "out.txt"},  // standard input can be read once
      {"--max-posters", "0", "in.log", "out.txt"},
      {"--max-posters", "100000001", "in.log", "out.txt"},
      {"--max-posters", "many", "in.log", "out.txt"},
      {"--exclude", "", "in.log", "out.txt"},
      {"--exclude", "ABCDEFGHI", "in.log", "out.txt"},  // IDs have 8 bytes
      {"in.log", "out.txt", "--aliases"},
      {"--frobnicate", "in.log", "out.txt"},
      {"--set", "outlast1=1", "in.log", "out.txt"},  // keys are case-sensitive
      {"--set", "OutLast1", "in.log", "out.txt"},
      {"--set", "OutLast1=", "in.log", "out.txt"},
      {"--set", "OutLast1=0x10", "in.log", "out.txt"},
      {"--set", "OutLast1= 1", "in.log", "out.txt"},
      {"--set", "OutLast1=2147483648", "in.log", "out.txt"},
      {"--set", "OutLast1=-2147483649", "in.log", "out.txt"},
      {"--set", "OutLast1=1.5", "in.log", "out.txt"},
      {"--sort", "handles", "in.log", "out.txt"},
      {"--hp-order", "title", "in.log", "out.txt"},
      {"in.log", "out.txt", "--compare"},
      {"--encoding", "utf8", "in.log", "out.txt"},  // the names are exact
      {"--encoding", "UTF-8", "in.log", "out.txt"},
      {"--encoding", "sjis", "in.log", "out.txt"},
      {"--output-encoding", "euc-jp", "in.log", "out.txt"},  // reports: CP932 or UTF-8
      {"--output-encoding", "auto", "in.log", "out.txt"},
      {"in.log", "out.txt", "--encoding"},
  };
  for (const auto& args : bad) {
    CliOptions o;
    std::string error;
    std::string joined;
    for (const char* a : args) joined += std::string(a) + " ";
    EXPECT_EQ(CliAction::kUsageError, Parse(args, &o, &error)) << joined;
    EXPECT_FALSE(error.empty()) << joined;
  }
}

}  // namespace
