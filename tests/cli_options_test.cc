// The command line's options: what reaches the engine's settings, and
// which arguments are usage errors.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run_outcome.h"
#include "cli/usage.h"
#include "engine/table/run_summary.h"

namespace {

// Checks the command line from raw arguments to parsed options, and the messages and exit status
// that a run reports from them. Arguments go through a helper that puts a program name in front,
// as argv[0], so the tables list just what a user would type. Most tests are tables of cases run
// in a loop, with new options and a new error string for each parse, so that nothing carries over
// from one row to the next. The largest table flattens a parse into one line of text and compares
// that, while the reporting tests capture what is written to a stream.
CliAction Parse(std::vector<const char*> args, CliOptions* o, std::string* error) {
  args.insert(args.begin(), "dovi-cli");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), o, error);
}

// A path list as the outcome lines show it: 'a.log','-'.
std::string Quoted(const std::vector<std::string>& items) {
  // An empty list gives an empty string, while a list holding one empty path gives two quotes, so
  // the two can be told apart in the expected lines. The comma depends on whether text has been
  // written already, which holds after an empty item too, as its quotes are there.
  std::string s;
  for (const std::string& item : items) s += (s.empty() ? "'" : ",'") + item + "'";
  return s;
}

// What a parse gave, as one line: the action, the error, or for a run
// each field that differs from the defaults and always the paths and the
// format.
std::string Outcome(CliAction action, const std::string& error, const CliOptions& o) {
  // The three outcomes that are not a run return before the options are looked at. What a stopped
  // parse left in them is therefore not part of the expected line.
  switch (action) {
    case CliAction::kHelp: return "help";
    case CliAction::kVersion: return "version";
    case CliAction::kUsageError: return "error: " + error;
    case CliAction::kRun: break;
  }
  // Both arrays are indexed by the enumerator's value, so their order has to follow the enums, and
  // a new encoding needs its name added here. The rows of ParseTable that give an encoding would
  // show a wrong order.
  static const char* const kLogEncodings[] = {"cp932", "utf-8", "euc-jp", "auto"};
  static const char* const kReportEncodings[] = {"cp932", "utf-8"};
  // Default-constructed options are the baseline for the settings and encodings, so the defaults
  // are not written down a second time here.
  const CliOptions fresh;
  std::string s = "run";
  // Each key carries a pointer to its member, so one loop reads all the settings. They come out in
  // the order of the key table and not in the order in which the arguments set them.
  for (const ReportSettingKey& k : kReportSettingKeys) {
    // A setting given its default value leaves no trace: OutPer=1 prints nothing and OutPer=3
    // prints OutPer=3. For the same reason the row that sets all keys to 0 does not show
    // OutBytes2, the three OutLines keys or Sorttype.
    if (o.settings.*k.field != fresh.settings.*k.field)
      s += std::string(" ") + k.name + "=" + std::to_string(o.settings.*k.field);
  }
  if (o.compare) s += " compare";
  // The path is printed even when it is empty if a comparison was asked for, and also when it is
  // set without the flag. A parser that filled one of the two and forgot the other would change
  // the line.
  if (o.compare || !o.previousPath.empty()) s += " previous='" + o.previousPath + "'";
  s += " in=" + Quoted(o.inputPaths) + " out='" + o.outputPath + "'";
  // 0 stands for an option that was not given. It cannot be mistaken for a value, because the
  // parser refuses 0 from the user.
  if (o.maxPosters != 0) s += " max-posters=" + std::to_string(o.maxPosters);
  // Aliases and excluded IDs are printed as lists, in the order given and with repeats, so a
  // parser that sorted them or dropped duplicates would be noticed.
  if (!o.aliasFiles.empty()) s += " aliases=" + Quoted(o.aliasFiles);
  if (!o.excludedIds.empty()) s += " exclude=" + Quoted(o.excludedIds);
  // The mark separates a format that was asked for from one derived from the output's name:
  // out.csv alone gives format=csv, and --format csv gives format=csv(given) whatever the name is.
  s += std::string(" format=") + ExportFormatName(o.format) + (o.formatGiven ? "(given)" : "");
  if (o.summary) s += " summary";
  if (o.strict) s += " strict";
  // Like a setting, an encoding appears only when it differs from the default, so an explicit
  // cp932 gives the same line as no option at all.
  if (o.logEncoding != fresh.logEncoding)
    s += std::string(" encoding=") + kLogEncodings[static_cast<int>(o.logEncoding)];
  if (o.reportEncoding != fresh.reportEncoding)
    s += std::string(" output-encoding=") + kReportEncodings[static_cast<int>(o.reportEncoding)];
  return s;
}

TEST(CliOptions, SettingsReachTheEngineAsGiven) {
  CliOptions o;
  std::string error;
  // Mixes the two ways to give a value, as the next argument and after an equals sign, with
  // options that are shorthand for a setting. --sort bytes first stores 1 in Sorttype, and the
  // later --set replaces it with the smallest 32-bit value. The plus sign before 2147483647 is
  // accepted as part of the number.
  ASSERT_EQ(CliAction::kRun,
            Parse({"--set", "OutLines1=2", "--set=HP_colon=-1", "--set", "OutPer=5", "--sort",
                   "bytes", "--hp-order=handle-title", "--set", "Sorttype=-2147483648", "--set",
                   "OutTimes1=+2147483647", "in.log", "out.txt"},
                  &o, &error))
      << error;
  // The numbers are stored as given, with no check against what a setting can sensibly mean: -1
  // and both 32-bit limits pass through.
  EXPECT_EQ(2, o.settings.OutLines1);
  EXPECT_EQ(-1, o.settings.HP_colon);
  EXPECT_EQ(5, o.settings.OutPer);
  EXPECT_EQ(INT32_MIN, o.settings.Sorttype);  // the later option wins
  EXPECT_EQ(INT32_MAX, o.settings.OutTimes1);
  // This is what --hp-order=handle-title stores; title-handle stores 1, as the second parse below
  // shows.
  EXPECT_EQ(0, o.settings.HP_T_H);
  // Untouched keys keep their defaults.
  EXPECT_EQ(1, o.settings.OutLast1);
  EXPECT_EQ(0, o.settings.OutBytes2);
  EXPECT_FALSE(o.compare);
  EXPECT_EQ(std::vector<std::string>{"in.log"}, o.inputPaths);
  // The last argument that is not an option is the output, and those before it are inputs.
  EXPECT_EQ("out.txt", o.outputPath);
  EXPECT_EQ(0, o.maxPosters);

  // A second set of options starts again from the defaults, so the values stored by the first
  // parse cannot make these checks pass.
  CliOptions c;
  // The empty argument after --compare is a value like any other: it turns the comparison on with
  // an empty path and does not count as a missing value. After the double dash, -in.log is taken
  // as a path, where it would otherwise be an unknown option.
  ASSERT_EQ(CliAction::kRun, Parse({"--sort", "lines", "--sort", "messages", "--hp-order",
                                    "title-handle", "--compare", "", "--", "-in.log", "out.txt"},
                                   &c, &error));
  // lines stores 2 and the later messages stores 0, so finding 0 here shows that the second --sort
  // took effect. 0 is also the default, which is why the first one names another order.
  EXPECT_EQ(0, c.settings.Sorttype);
  EXPECT_EQ(1, c.settings.HP_T_H);
  EXPECT_TRUE(c.compare);
  EXPECT_EQ("", c.previousPath);
  EXPECT_EQ(std::vector<std::string>{"-in.log"}, c.inputPaths);
}

TEST(CliOptions, SeveralLogsAliasesAndTheTableSize) {
  CliOptions o;
  std::string error;
  // Options stand between the paths on purpose. The parser has to collect the paths across them
  // and can choose the output only at the end, when it knows which path was the last.
  ASSERT_EQ(CliAction::kRun,
            Parse({"a.log", "--exclude", "BOT", "-", "--max-posters=1000000", "--aliases", "x.txt",
                   "--exclude=AB 12345", "c.log.gz", "--aliases", "y.txt", "out.txt"},
                  &o, &error))
      << error;
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // several macro arguments.
  EXPECT_EQ((std::vector<std::string>{"a.log", "-", "c.log.gz"}), o.inputPaths);
  EXPECT_EQ("out.txt", o.outputPath);
  EXPECT_EQ(1000000, o.maxPosters);
  // --aliases and --exclude add to a list each time, in the order given, unlike options such as
  // --sort where the later value replaces the earlier one.
  EXPECT_EQ((std::vector<std::string>{"x.txt", "y.txt"}), o.aliasFiles);
  // The second ID has a space and exactly 8 bytes, the longest that is accepted. The space belongs
  // to the ID and does not separate two of them.
  EXPECT_EQ((std::vector<std::string>{"BOT", "AB 12345"}), o.excludedIds);
}

TEST(CliOptions, Encodings) {
  // The encoding of the logs and that of the report are separate options, so both are checked in
  // each case, including the one that was not given and must stay at CP932.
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
    // The row is const, so its arguments are copied before the two paths are added. The paths come
    // last, which makes out.txt the output in each case.
    std::vector<const char*> args = c.args;
    args.push_back("in.log");
    args.push_back("out.txt");
    CliOptions o;
    std::string error;
    ASSERT_EQ(CliAction::kRun, Parse(args, &o, &error)) << error;
    EXPECT_EQ(c.log, o.logEncoding);
    EXPECT_EQ(c.report, o.reportEncoding);
    // An assertion and not an expectation, because the next line reads element 0 and must not run
    // on an empty list.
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
    // The 3 stands for --encoding, its value and the output path; the rest are logs. The first row
    // has 6 arguments and so 3 logs. A row that wrote the option with an equals sign would need 2
    // here.
    EXPECT_EQ(args.size() - 3, o.inputPaths.size());
  }
}

// The marks that a conversion put in, on standard error: with one log the
// line as it always was, with several the first place names its log.
TEST(CliOptions, ReplacementsSayWhere) {
  // The message varies in two independent ways: the number of marks decides between character and
  // characters, and the number of logs decides between log and logs and whether a name is shown.
  // One mark in the second of two logs covers the mixed case.
  struct Case {
    std::vector<std::string> logs;
    int64_t count;
    // Offset 0 is a real position, so it cannot mean that there was no mark. The first two rows
    // share it: with a count of 0 nothing is printed, and with a count of 1 the message names byte
    // offset 0.
    uint64_t first;
    // An index into the logs above, starting at 0: 1 with three logs names b.log.gz. The row
    // without any mark has -1.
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
    // The paths are filled in directly, without a parse, since this test is about the message
    // alone and the remaining options can keep their defaults.
    CliOptions o;
    o.inputPaths = c.logs;
    ReplacementCount marks;
    marks.count = c.count;
    marks.first = c.first;
    // The report goes to a stream that the caller passes in, so a temporary file can take the
    // place of standard error and be read back.
    std::FILE* err = std::tmpfile();
    ASSERT_NE(nullptr, err);
    ReportReplacements(o, marks, c.firstLog, err);
    // Going back to the start is needed for two reasons: the text lies before the current
    // position, and C requires a repositioning or a flush between writing to a stream and reading
    // from it.
    std::rewind(err);
    std::string got;
    // The loop appends whatever each read returns until nothing is left, so the buffer's size puts
    // no limit on the length of a message.
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0) got.append(buffer, n);
    // Closing also removes the temporary file, so no row leaves one behind.
    std::fclose(err);
    // The right side is a std::string, so this compares the characters and not two pointers. An
    // empty expected line therefore also proves that nothing was written.
    EXPECT_EQ(c.line, got);
  }
}

// Here it matters only that each list is refused and that some message is given. The wording of
// many of these errors is checked in ParseTable, so a reworded message does not have to be changed
// here as well.
TEST(CliOptions, UsageErrors) {
  // Except for the rows about paths themselves, the lists carry a valid input and output, so the
  // refusal comes from the option under test and not from a missing path. Several rows sit just
  // past a limit: 100000001 posters, an ID of 9 bytes, and 2147483648 and -2147483649 for a 32-bit
  // setting. Both spellings of UTF8 fail for want of the hyphen, since letter case alone is no
  // reason to refuse a name.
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
      {"--encoding", "utf8", "in.log", "out.txt"},  // the names are exact, but for their case
      {"--encoding", "UTF8", "in.log", "out.txt"},
      {"--encoding", "sjis", "in.log", "out.txt"},
      {"--output-encoding", "euc-jp", "in.log", "out.txt"},  // reports: CP932 or UTF-8
      {"--output-encoding", "auto", "in.log", "out.txt"},
      {"in.log", "out.txt", "--encoding"},
  };
  for (const auto& args : bad) {
    CliOptions o;
    std::string error;
    // The arguments are joined for the failure message, because without them a failure in this
    // loop would not tell which list caused it.
    std::string joined;
    for (const char* a : args) joined += std::string(a) + " ";
    EXPECT_EQ(CliAction::kUsageError, Parse(args, &o, &error)) << joined;
    // A usage error without a text would leave the user with nothing to act on, so the message is
    // required along with the action.
    EXPECT_FALSE(error.empty()) << joined;
  }
}

// --since, --until and --by: the period's bounds as the engine takes them,
// the periods in any letter case, and what is refused, with the message.
TEST(CliOptions, PeriodAndPeriods) {
  // Turns a calendar time into the seconds that the options hold, so the table can state its
  // bounds as dates and does not need precomputed numbers.
  auto at = [](int y, int mo, int d, int h, int mi, int s) {
    return MakeLocalTime(y, mo, d, h, mi, s).seconds;
  };
  // A row describes either a run or a usage error. For an error, the fields between the arguments
  // and the message are filler that the loop does not look at.
  struct Case {
    std::vector<const char*> args;
    // For a run: the bounds given and their times, the periods, the views.
    bool since, until;
    // A bound is compared only when its flag is set, so the 0 beside a false flag is a placeholder
    // and makes no claim about what the options hold.
    int64_t from, to;
    // 0 means that no period was asked for. A second --by replaces the first: day and then month
    // must give kPeriodMonth alone, not the two together.
    unsigned periods;
    // Follows --summary and not --by: a row with a period alone expects false, and --summary
    // without a period expects true.
    bool views;
    std::string error;  // for a usage error, what it says
  };
  // --since means the first second of what it names and --until the last, both included. The same
  // month for both covers that whole month: 2024-02 runs from the 1st at 00:00:00 to the 29th at
  // 23:59:59, as 2024 is a leap year. A minute ends at second 59, and a full time names a single
  // second, which is a valid period. The bounds are in the wrong order only if the start lies
  // after that end, as 08:01:00 does after 08:00:59. A date in the wrong form and a well-formed
  // date that does not exist, such as 2026-02-30, get different messages.
  const Case cases[] = {
      {{"--since", "2026-12-01"}, true, false, at(2026, 12, 1, 0, 0, 0), 0, 0, false, ""},
      {{"--until", "2026-12-31"}, false, true, 0, at(2026, 12, 31, 23, 59, 59), 0, false, ""},
      {{"--since=2026-12", "--until=2026-12"},
       true,
       true,
       at(2026, 12, 1, 0, 0, 0),
       at(2026, 12, 31, 23, 59, 59),
       0,
       false,
       ""},
      {{"--since", "2024-02", "--until", "2024-02"},
       true,
       true,
       at(2024, 2, 1, 0, 0, 0),
       at(2024, 2, 29, 23, 59, 59),
       0,
       false,
       ""},
      {{"--since", "2026-12-01T08:00", "--until", "2026-12-01T08:00"},
       true,
       true,
       at(2026, 12, 1, 8, 0, 0),
       at(2026, 12, 1, 8, 0, 59),
       0,
       false,
       ""},
      {{"--since", "2026-12-01T08:00:30", "--until", "2026-12-01T08:00:30"},
       true,
       true,
       at(2026, 12, 1, 8, 0, 30),
       at(2026, 12, 1, 8, 0, 30),
       0,
       false,
       ""},
      // The later of two wins, as for every option.
      {{"--since", "2020-01", "--since", "2026-01"},
       true,
       false,
       at(2026, 1, 1, 0, 0, 0),
       0,
       0,
       false,
       ""},
      {{"--by", "month"}, false, false, 0, 0, kPeriodMonth, false, ""},
      {{"--by", "WEEK"}, false, false, 0, 0, kPeriodWeek, false, ""},
      {{"--by=Day", "--summary"}, false, false, 0, 0, kPeriodDay, true, ""},
      {{"--by", "day", "--by", "month"}, false, false, 0, 0, kPeriodMonth, false, ""},
      {{"--summary"}, false, false, 0, 0, 0, true, ""},
      {{"--since", "2026-12-02", "--until", "2026-12-01"},
       false,
       false,
       0,
       0,
       0,
       false,
       "--since 2026-12-02 is after --until 2026-12-01"},
      {{"--since", "2026-12-01T08:01", "--until", "2026-12-01T08:00"},
       false,
       false,
       0,
       0,
       0,
       false,
       "--since 2026-12-01T08:01 is after --until 2026-12-01T08:00"},
      {{"--since", "2026/12/01"},
       false,
       false,
       0,
       0,
       0,
       false,
       "--since takes a date like 2026-12-01, 2026-12, 2026-12-01T08:00 or 2026-12-01T08:00:00, "
       "not '2026/12/01'"},
      {{"--until", "2026-02-30"},
       false,
       false,
       0,
       0,
       0,
       false,
       "--until takes a date and time that exist, not '2026-02-30'"},
      {{"--since", "2026-12-01 08:00"},
       false,
       false,
       0,
       0,
       0,
       false,
       "--since takes a date like 2026-12-01, 2026-12, 2026-12-01T08:00 or 2026-12-01T08:00:00, "
       "not '2026-12-01 08:00'"},
      {{"--by", "year"}, false, false, 0, 0, 0, false, "--by takes day, week or month, not 'year'"},
      {{"--by", ""}, false, false, 0, 0, 0, false, "--by takes day, week or month, not ''"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args = c.args;
    std::string joined;
    for (const char* a : args) joined += std::string(a) + " ";
    // Adds the arguments to any failure reported in this pass of the loop, so the checks below
    // need no message of their own. The text is built before the two paths are added, which leaves
    // just what differs between the rows.
    SCOPED_TRACE(joined);
    // The paths are added to the error rows too. Without them a row could be refused for a missing
    // path instead of its date, and the message compared below would be the wrong one.
    args.push_back("in.log");
    args.push_back("out.txt");
    CliOptions o;
    std::string error;
    const CliAction action = Parse(args, &o, &error);
    // A row with a message expects a usage error, so the text serves as the switch between the two
    // kinds of row.
    if (!c.error.empty()) {
      EXPECT_EQ(CliAction::kUsageError, action);
      EXPECT_EQ(c.error, error);
      // The options of a refused command line are not examined; just the action and the message
      // count.
      continue;
    }
    // Stops the test if the parse failed, since the options would then say nothing about the
    // bounds, and prints the parser's message as the reason.
    ASSERT_EQ(CliAction::kRun, action) << error;
    EXPECT_EQ(c.since, o.time.since);
    EXPECT_EQ(c.until, o.time.until);
    // The flag itself was compared just above, so skipping the time here cannot hide a bound that
    // was dropped or one that was set by mistake.
    if (c.since) {
      EXPECT_EQ(c.from, o.time.from.seconds);
    }
    // The end is checked in the same way. It is the inclusive last second, so a parser that stored
    // the start of the following day would be off by one here.
    if (c.until) {
      EXPECT_EQ(c.to, o.time.to.seconds);
    }
    EXPECT_EQ(c.periods, o.time.periods);
    EXPECT_EQ(c.views, o.time.views);
  }
}

// The warning after a run whose period passed messages over for want of a
// date, which --strict fails on; messages outside the period are what
// the period is for, and no warning.
TEST(CliOptions, UndatedMessagesAPeriodPassesOverWarn) {
  // The first two counts are kept apart because they mean different things: a message outside the
  // period was left out on purpose, while one without a date could not be judged at all.
  struct Case {
    bool period;
    int64_t outside, undated;
    // Strictness changes the exit status and not the text. Undated messages give a warning and
    // status 0 without it, and a warning and status 3 with it.
    bool strict;
    std::string warning;  // "" for none
    int status;
  };
  // The first row passes over 5 dated messages under --strict and still ends with 0 and no text.
  // The second and third check both the singular and the plural wording, which changes in three
  // places: message, its header and was. The last row has no period and nothing passed over, and
  // must stay silent as well.
  const Case cases[] = {
      {true, 5, 0, true, "", 0},
      {true, 0, 1, false,
       "dovi-cli: warning: 1 message without a date in its header was not counted: --since and "
       "--until count only dated messages\n",
       0},
      {true, 3, 7, true,
       "dovi-cli: warning: 7 messages without a date in their header were not counted: --since "
       "and --until count only dated messages\n",
       3},
      {false, 0, 0, true, "", 0},
  };
  for (const Case& c : cases) {
    // The options are set by hand, as the outcome depends on the run's summary together with the
    // strict flag and no command line is needed to get there.
    CliOptions options;
    options.strict = c.strict;
    options.inputPaths = {"in.log"};
    RunSummary s;
    // The summary describes a run that found 20 headers and read their dates. In this state the
    // first and last rows expect no warning of any kind, so anything else that set one off would
    // be noticed.
    s.headers[kNumberedLayout] = 20;
    s.datesRead = true;
    s.periodGiven = c.period;
    s.messagesOutsidePeriod = c.outside;
    s.messagesUndatedPassedOver = c.undated;
    // open_memstream keeps the addresses of these two variables and stores the buffer and its
    // length in them, so they have to outlive the stream.
    char* text = nullptr;
    size_t size = 0;
    std::FILE* err = open_memstream(&text, &size);
    ASSERT_NE(nullptr, err);
    const int status = ReportRunOutcome(options, s, {}, err);
    // The stream has to be closed before the text is read: the pointer and the length are only
    // brought up to date by a flush or a close.
    std::fclose(err);
    // The length is passed along with the pointer, so the comparison covers the bytes that were
    // written and would also notice a stray zero byte among them.
    EXPECT_EQ(c.warning, std::string(text, size));
    EXPECT_EQ(c.status, status);
    // Closing the stream does not release its buffer. That is left to the caller, once per row.
    std::free(text);
  }
}

// The help text names exactly the long options of the table: the manual
// page and the completions are checked against the help text, so this
// ties all of them to what the parser takes.
TEST(CliOptions, HelpNamesEveryOption) {
  // A set, because the help text may name an option more than once, and because the comparison at
  // the end must not depend on the order in which names appear.
  std::set<std::string> named;
  for (const char* p = kCliUsage; *p != '\0'; ++p) {
    // The tests run from left to right and stop at the first that fails, so a later character is
    // read only when the one before it was a hyphen, and the scan cannot run past the terminator.
    // Asking for a lower-case letter skips a bare double dash. The cast is needed because the
    // ctype functions have no defined result for a negative char.
    if (p[0] != '-' || p[1] != '-' || !std::islower(static_cast<unsigned char>(p[2]))) continue;
    // The first letter is already known to belong to the name. The loop below moves on over
    // letters, digits and hyphens, and so stops at a space, an equals sign or a comma:
    // --max-posters=N would give --max-posters.
    const char* end = p + 2;
    while (std::islower(static_cast<unsigned char>(*end)) ||
           std::isdigit(static_cast<unsigned char>(*end)) || *end == '-')
      ++end;
    // Builds the string in place from the two pointers, hyphens included, so that it has the same
    // form as the names in the option table.
    named.emplace(p, end);
    // The loop's own increment follows, so the scan goes on exactly at the end of the name. If the
    // name were the last thing in the text, setting p to the end itself would step over the
    // terminator.
    p = end - 1;
  }
  std::set<std::string> taken;
  for (size_t i = 0; i < kCliOptionCount; ++i) {
    // Names that do not begin with two hyphens are left out, because the scan of the help text
    // cannot find them and they would make the sets differ.
    if (std::strncmp(kCliOptions[i].name, "--", 2) == 0) taken.insert(kCliOptions[i].name);
  }
  // Equality checks both directions: an option that the help leaves out fails, and so does a name
  // in the help that the parser does not know.
  EXPECT_EQ(taken, named);
}

// Argument lists and what the parser makes of them, as Outcome writes it.
// The outcomes were recorded from the parser of the build of 4a1b8e0, and
// its program printed each message and answered each --help and --version
// alike: a row that changes is a change that users of the command line
// see, in a message, in the order in which options apply, in "--", in the
// two forms of a value or in a near miss of a name.
TEST(CliOptions, ParseTable) {
  // A row needs no field for each option, because the whole result is one line of text. A new
  // option therefore leaves the existing rows as they are, provided that Outcome prints it only
  // when it was given.
  struct Case {
    // Just what follows the program's name. A few rows hold bytes that are no UTF-8, or a name
    // that is almost an option, and these must reach the parser unchanged.
    std::vector<const char*> args;
    // For an error this is the full message, so the quotes, the list of accepted values and the
    // value as typed are all part of what is compared.
    const char* outcome;
  };
  // Arguments are taken from left to right, and the first one that ends the parse decides: --help
  // before --bogus gives the help, and the reverse gives the error. A value is taken whatever it
  // looks like, so --compare --help compares with a file of that name. Missing paths and a second
  // standard input come to light after the options, which is why a bad --format at the end is
  // reported ahead of two dashes. Names must be complete, so --sor is unknown, and an option
  // without a value refuses an equals sign.
  const Case cases[] = {
      {{}, "error: missing INPUT and OUTPUT"},
      {{"a.log"}, "error: missing OUTPUT"},
      {{"", ""}, "run in='' out='' format=text"},
      {{"-", "-"}, "run in='-' out='-' format=text"},
      {{"a.log", "-", "b.log.gz", "out.txt"},
       "run in='a.log','-','b.log.gz' out='out.txt' format=text"},
      {{"-", "a.log", "-", "out.txt"}, "error: standard input ('-') can be read only once"},
      {{"--", "-", "-", "out.txt"}, "error: standard input ('-') can be read only once"},
      {{"--"}, "error: missing INPUT and OUTPUT"},
      {{"--", "a.log"}, "error: missing OUTPUT"},
      {{"--", "--"}, "error: missing OUTPUT"},
      {{"a.log", "--", "--", "-x", "out.txt"},
       "run in='a.log','--','-x' out='out.txt' format=text"},
      {{"--", "--help", "--sort"}, "run in='--help' out='--sort' format=text"},
      {{"a.log", "--sort", "bytes", "out.txt", "--summary"},
       "run Sorttype=1 in='a.log' out='out.txt' format=text summary"},
      {{"--help"}, "help"},
      {{"-h"}, "help"},
      {{"--version"}, "version"},
      {{"--version", "--help"}, "version"},
      {{"--help", "--bogus"}, "help"},
      {{"--bogus", "--help"}, "error: unknown option '--bogus'"},
      {{"--sort", "bad", "--version"}, "error: --sort takes messages, bytes or lines, not 'bad'"},
      {{"a.log", "out.txt", "--help"}, "help"},
      {{"--sort", "--help", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not '--help'"},
      {{"--compare", "--help", "a.log", "out.txt"},
       "run compare previous='--help' in='a.log' out='out.txt' format=text"},
      {{"--help=1"}, "error: unknown option '--help=1'"},
      {{"--version="}, "error: unknown option '--version='"},
      {{"-h=1"}, "error: unknown option '-h=1'"},
      {{"--h"}, "error: unknown option '--h'"},
      {{"-help"}, "error: unknown option '-help'"},
      {{"--bogus", "a.log", "out.txt"}, "error: unknown option '--bogus'"},
      {{"-x", "a.log", "out.txt"}, "error: unknown option '-x'"},
      {{"---set", "a.log", "out.txt"}, "error: unknown option '---set'"},
      {{"--Set", "a.log", "out.txt"}, "error: unknown option '--Set'"},
      {{"--setOutPer=1", "a.log", "out.txt"}, "error: unknown option '--setOutPer=1'"},
      {{"--set-OutPer=1", "a.log", "out.txt"}, "error: unknown option '--set-OutPer=1'"},
      {{"--sorts=bytes", "a.log", "out.txt"}, "error: unknown option '--sorts=bytes'"},
      {{"--summary=1", "a.log", "out.txt"}, "error: unknown option '--summary=1'"},
      {{"--strict=no", "a.log", "out.txt"}, "error: unknown option '--strict=no'"},
      {{"--summ", "a.log", "out.txt"}, "error: unknown option '--summ'"},
      {{"--max", "a.log", "out.txt"}, "error: unknown option '--max'"},
      {{"--=x", "a.log", "out.txt"}, "error: unknown option '--=x'"},
      {{"-", "a.log", "out.txt"}, "run in='-','a.log' out='out.txt' format=text"},
      {{"--output-enc=utf-8", "a.log", "out.txt"}, "error: unknown option '--output-enc=utf-8'"},
      {{"--se", "OutPer=1", "a.log", "out.txt"}, "error: unknown option '--se'"},
      {{"--set=OutPer=1", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=text"},
      {{"--sor", "bytes", "a.log", "out.txt"}, "error: unknown option '--sor'"},
      {{"--sor=bytes", "a.log", "out.txt"}, "error: unknown option '--sor=bytes'"},
      {{"--hp-orde", "handle-title", "a.log", "out.txt"}, "error: unknown option '--hp-orde'"},
      {{"--hp-=handle-title", "a.log", "out.txt"}, "error: unknown option '--hp-=handle-title'"},
      {{"--forma", "csv", "a.log", "out.txt"}, "error: unknown option '--forma'"},
      {{"--for=csv", "a.log", "out.txt"}, "error: unknown option '--for=csv'"},
      {{"--encodin", "utf-8", "a.log", "out.txt"}, "error: unknown option '--encodin'"},
      {{"--enc=utf-8", "a.log", "out.txt"}, "error: unknown option '--enc=utf-8'"},
      {{"--output-encodin", "utf-8", "a.log", "out.txt"},
       "error: unknown option '--output-encodin'"},
      {{"--out=utf-8", "a.log", "out.txt"}, "error: unknown option '--out=utf-8'"},
      {{"--compar", "prev.txt", "a.log", "out.txt"}, "error: unknown option '--compar'"},
      {{"--com=prev.txt", "a.log", "out.txt"}, "error: unknown option '--com=prev.txt'"},
      {{"--aliase", "x.txt", "a.log", "out.txt"}, "error: unknown option '--aliase'"},
      {{"--ali=x.txt", "a.log", "out.txt"}, "error: unknown option '--ali=x.txt'"},
      {{"--exclud", "BOT", "a.log", "out.txt"}, "error: unknown option '--exclud'"},
      {{"--exc=BOT", "a.log", "out.txt"}, "error: unknown option '--exc=BOT'"},
      {{"--max-poster", "5", "a.log", "out.txt"}, "error: unknown option '--max-poster'"},
      {{"--max=5", "a.log", "out.txt"}, "error: unknown option '--max=5'"},
      {{"--hel", "a.log", "out.txt"}, "error: unknown option '--hel'"},
      {{"--vers", "a.log", "out.txt"}, "error: unknown option '--vers'"},
      {{"--summar", "a.log", "out.txt"}, "error: unknown option '--summar'"},
      {{"--stric", "a.log", "out.txt"}, "error: unknown option '--stric'"},
      {{"--summary", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=text summary"},
      {{"--strict", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=text strict"},
      {{"--strict", "--summary", "--summary", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text summary strict"},
      {{"a.log", "out.txt", "--set"}, "error: option '--set' needs a value"},
      {{"--set=", "a.log", "out.txt"}, "error: --set needs KEY=VALUE, not ''"},
      {{"a.log", "out.txt", "--sort"}, "error: option '--sort' needs a value"},
      {{"--sort=", "a.log", "out.txt"}, "error: --sort takes messages, bytes or lines, not ''"},
      {{"a.log", "out.txt", "--hp-order"}, "error: option '--hp-order' needs a value"},
      {{"--hp-order=", "a.log", "out.txt"},
       "error: --hp-order takes title-handle or handle-title, not ''"},
      {{"a.log", "out.txt", "--format"}, "error: option '--format' needs a value"},
      {{"--format=", "a.log", "out.txt"},
       "error: --format takes text, csv, tsv, json or html, not ''"},
      {{"a.log", "out.txt", "--encoding"}, "error: option '--encoding' needs a value"},
      {{"--encoding=", "a.log", "out.txt"},
       "error: --encoding takes cp932, utf-8, euc-jp or auto, not ''"},
      {{"a.log", "out.txt", "--output-encoding"},
       "error: option '--output-encoding' needs a value"},
      {{"--output-encoding=", "a.log", "out.txt"},
       "error: --output-encoding takes cp932 or utf-8, not ''"},
      {{"a.log", "out.txt", "--compare"}, "error: option '--compare' needs a value"},
      {{"--compare=", "a.log", "out.txt"},
       "run compare previous='' in='a.log' out='out.txt' format=text"},
      {{"a.log", "out.txt", "--aliases"}, "error: option '--aliases' needs a value"},
      {{"--aliases=", "a.log", "out.txt"}, "run in='a.log' out='out.txt' aliases='' format=text"},
      {{"a.log", "out.txt", "--exclude"}, "error: option '--exclude' needs a value"},
      {{"--exclude=", "a.log", "out.txt"}, "error: --exclude takes an ID of 1 to 8 bytes, not ''"},
      {{"a.log", "out.txt", "--max-posters"}, "error: option '--max-posters' needs a value"},
      {{"--max-posters=", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not ''"},
      {{"--set", "OutPer=3", "a.log", "out.txt"},
       "run OutPer=3 in='a.log' out='out.txt' format=text"},
      {{"--set", "OutLast1=0", "a.log", "out.txt"},
       "run OutLast1=0 in='a.log' out='out.txt' format=text"},
      {{"--set", "HP_colon=-1", "a.log", "out.txt"},
       "run HP_colon=-1 in='a.log' out='out.txt' format=text"},
      {{"--set", "Sorttype=2147483647", "a.log", "out.txt"},
       "run Sorttype=2147483647 in='a.log' out='out.txt' format=text"},
      {{"--set", "OutBytes2=-2147483648", "a.log", "out.txt"},
       "run OutBytes2=-2147483648 in='a.log' out='out.txt' format=text"},
      {{"--set", "OutTimes2=+0", "a.log", "out.txt"},
       "run OutTimes2=0 in='a.log' out='out.txt' format=text"},
      {{"--set", "OutLines3=-0", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=text"},
      {{"--set", "OutPer=007", "a.log", "out.txt"},
       "run OutPer=7 in='a.log' out='out.txt' format=text"},
      {{"--set", "OutPer=000000000000000000001", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text"},
      {{"--set", "OutPer", "a.log", "out.txt"}, "error: --set needs KEY=VALUE, not 'OutPer'"},
      {{"--set", "=3", "a.log", "out.txt"}, "error: unknown setting ''"},
      {{"--set", "outper=3", "a.log", "out.txt"}, "error: unknown setting 'outper'"},
      {{"--set", "OUTPER=3", "a.log", "out.txt"}, "error: unknown setting 'OUTPER'"},
      {{"--set", "OutPer =3", "a.log", "out.txt"}, "error: unknown setting 'OutPer '"},
      {{"--set", "OutPer= 3", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: ' 3'"},
      {{"--set", "OutPer=3 ", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '3 '"},
      {{"--set", "OutPer==3", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '=3'"},
      {{"--set", "OutPer=3=4", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '3=4'"},
      {{"--set", "OutPer=", "a.log", "out.txt"}, "error: value of OutPer is no 32-bit integer: ''"},
      {{"--set", "OutPer=+", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '+'"},
      {{"--set", "OutPer=-", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '-'"},
      {{"--set", "OutPer=++1", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '++1'"},
      {{"--set", "OutPer=0x7", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '0x7'"},
      {{"--set", "OutPer=1e3", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '1e3'"},
      {{"--set", "OutPer=1.0", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '1.0'"},
      {{"--set", "OutPer=2147483648", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '2147483648'"},
      {{"--set", "OutPer=-2147483649", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '-2147483649'"},
      {{"--set", "OutPer=99999999999999999999", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '99999999999999999999'"},
      {{"--set", "Nope=1", "a.log", "out.txt"}, "error: unknown setting 'Nope'"},
      {{"--set", "Nope=x", "a.log", "out.txt"}, "error: unknown setting 'Nope'"},
      {{"--set", "Out\377Per=1", "a.log", "out.txt"}, "error: unknown setting 'Out\377Per'"},
      {{"--set", "OutPer=\357\274\221", "a.log", "out.txt"},
       "error: value of OutPer is no 32-bit integer: '\357\274\221'"},
      {{"--set=OutPer=3", "a.log", "out.txt"}, "run OutPer=3 in='a.log' out='out.txt' format=text"},
      {{"--set", "Sorttype=0", "--sort", "bytes", "a.log", "out.txt"},
       "run Sorttype=1 in='a.log' out='out.txt' format=text"},
      {{"--sort", "bytes", "--set", "Sorttype=7", "a.log", "out.txt"},
       "run Sorttype=7 in='a.log' out='out.txt' format=text"},
      {{"--set", "HP_T_H=5", "--hp-order", "handle-title", "a.log", "out.txt"},
       "run HP_T_H=0 in='a.log' out='out.txt' format=text"},
      {{"--hp-order", "handle-title", "--set", "HP_T_H=5", "a.log", "out.txt"},
       "run HP_T_H=5 in='a.log' out='out.txt' format=text"},
      {{"--set=OutLast1=0", "--set=OutLast2=0", "--set=OutTimes1=0", "--set=OutTimes2=0",
        "--set=OutBytes1=0", "--set=OutBytes2=0", "--set=OutBytes3=0", "--set=OutLines1=0",
        "--set=OutLines2=0", "--set=OutLines3=0", "--set=OutPer=0", "--set=Sorttype=0",
        "--set=HP_colon=0", "--set=HP_T_H=0", "a.log", "out.txt"},
       "run OutLast1=0 OutLast2=0 OutTimes1=0 OutTimes2=0 OutBytes1=0 OutBytes3=0 OutPer=0 "
       "HP_colon=0 HP_T_H=0 in='a.log' out='out.txt' format=text"},
      {{"--set=OutLast1=9", "--set=OutLast2=9", "--set=OutTimes1=9", "--set=OutTimes2=9",
        "--set=OutBytes1=9", "--set=OutBytes2=9", "--set=OutBytes3=9", "--set=OutLines1=9",
        "--set=OutLines2=9", "--set=OutLines3=9", "--set=OutPer=9", "--set=Sorttype=9",
        "--set=HP_colon=9", "--set=HP_T_H=9", "a.log", "out.txt"},
       "run OutLast1=9 OutLast2=9 OutTimes1=9 OutTimes2=9 OutBytes1=9 OutBytes2=9 OutBytes3=9 "
       "OutLines1=9 OutLines2=9 OutLines3=9 OutPer=9 Sorttype=9 HP_colon=9 HP_T_H=9 in='a.log' "
       "out='out.txt' format=text"},
      {{"--sort", "messages", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=text"},
      {{"--sort", "bytes", "a.log", "out.txt"},
       "run Sorttype=1 in='a.log' out='out.txt' format=text"},
      {{"--sort", "lines", "a.log", "out.txt"},
       "run Sorttype=2 in='a.log' out='out.txt' format=text"},
      {{"--sort", "", "a.log", "out.txt"}, "error: --sort takes messages, bytes or lines, not ''"},
      // The values of every option that names one are taken in any
      // letter case; a refusal shows the value as typed.
      {{"--sort", "Lines", "a.log", "out.txt"},
       "run Sorttype=2 in='a.log' out='out.txt' format=text"},
      {{"--sort", "BYTES", "a.log", "out.txt"},
       "run Sorttype=1 in='a.log' out='out.txt' format=text"},
      {{"--sort", "SIZE", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not 'SIZE'"},
      {{"--sort", "line", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not 'line'"},
      {{"--sort", "lines ", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not 'lines '"},
      {{"--sort", "size", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not 'size'"},
      {{"--sort", "by\377tes", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not 'by\377tes'"},
      {{"--sort=lines=1", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not 'lines=1'"},
      {{"--sort", "lines", "--sort", "messages", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text"},
      {{"--sort", "lines", "--sort", "bad", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not 'bad'"},
      {{"--sort", "bad", "--sort", "lines", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not 'bad'"},
      {{"--hp-order", "title-handle", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text"},
      {{"--hp-order", "handle-title", "a.log", "out.txt"},
       "run HP_T_H=0 in='a.log' out='out.txt' format=text"},
      {{"--hp-order", "title", "a.log", "out.txt"},
       "error: --hp-order takes title-handle or handle-title, not 'title'"},
      {{"--hp-order", "Handle-Title", "a.log", "out.txt"},
       "run HP_T_H=0 in='a.log' out='out.txt' format=text"},
      {{"--hp-order", "Title", "a.log", "out.txt"},
       "error: --hp-order takes title-handle or handle-title, not 'Title'"},
      {{"--hp-order", "", "a.log", "out.txt"},
       "error: --hp-order takes title-handle or handle-title, not ''"},
      {{"--hp-order=handle-title", "--hp-order", "title-handle", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text"},
      {{"--format", "text", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=text(given)"},
      {{"--format", "csv", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=csv(given)"},
      {{"--format", "tsv", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=tsv(given)"},
      {{"--format", "json", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=json(given)"},
      {{"--format", "html", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=html(given)"},
      {{"--format", "htm", "a.log", "out.txt"},
       "error: --format takes text, csv, tsv, json or html, not 'htm'"},
      {{"--format", "CSV", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=csv(given)"},
      {{"--format", "Html", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=html(given)"},
      {{"--format", "HTM", "a.log", "out.txt"},
       "error: --format takes text, csv, tsv, json or html, not 'HTM'"},
      {{"--format", "xml", "a.log", "out.txt"},
       "error: --format takes text, csv, tsv, json or html, not 'xml'"},
      {{"--format", "", "a.log", "out.txt"},
       "error: --format takes text, csv, tsv, json or html, not ''"},
      {{"a.log", "out.csv"}, "run in='a.log' out='out.csv' format=csv"},
      {{"a.log", "out.tsv"}, "run in='a.log' out='out.tsv' format=tsv"},
      {{"a.log", "out.json"}, "run in='a.log' out='out.json' format=json"},
      {{"a.log", "out.html"}, "run in='a.log' out='out.html' format=html"},
      {{"a.log", "out.htm"}, "run in='a.log' out='out.htm' format=html"},
      {{"a.log", "out.HTML"}, "run in='a.log' out='out.HTML' format=html"},
      {{"a.log", "out.Csv"}, "run in='a.log' out='out.Csv' format=csv"},
      {{"a.log", "out."}, "run in='a.log' out='out.' format=text"},
      {{"a.log", ".csv"}, "run in='a.log' out='.csv' format=csv"},
      {{"a.log", "dir.csv/out"}, "run in='a.log' out='dir.csv/out' format=text"},
      {{"a.log", "out.csv.txt"}, "run in='a.log' out='out.csv.txt' format=text"},
      {{"a.log", "-"}, "run in='a.log' out='-' format=text"},
      {{"--format", "text", "a.log", "out.csv"}, "run in='a.log' out='out.csv' format=text(given)"},
      {{"--format=csv", "--format=json", "a.log", "out.html"},
       "run in='a.log' out='out.html' format=json(given)"},
      {{"--format", "bad", "a.log", "out.csv"},
       "error: --format takes text, csv, tsv, json or html, not 'bad'"},
      {{"--encoding", "cp932", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=text"},
      {{"--encoding", "utf-8", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text encoding=utf-8"},
      {{"--encoding", "euc-jp", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text encoding=euc-jp"},
      {{"--encoding", "auto", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text encoding=auto"},
      {{"--encoding", "utf8", "a.log", "out.txt"},
       "error: --encoding takes cp932, utf-8, euc-jp or auto, not 'utf8'"},
      {{"--encoding", "UTF-8", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text encoding=utf-8"},
      {{"--encoding", "EUC-JP", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text encoding=euc-jp"},
      {{"--encoding", "CP932", "a.log", "out.txt"}, "run in='a.log' out='out.txt' format=text"},
      {{"--encoding", "Auto", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text encoding=auto"},
      {{"--encoding", "SJIS", "a.log", "out.txt"},
       "error: --encoding takes cp932, utf-8, euc-jp or auto, not 'SJIS'"},
      {{"--encoding", "sjis", "a.log", "out.txt"},
       "error: --encoding takes cp932, utf-8, euc-jp or auto, not 'sjis'"},
      {{"--encoding", "", "a.log", "out.txt"},
       "error: --encoding takes cp932, utf-8, euc-jp or auto, not ''"},
      {{"--encoding=auto", "--encoding", "euc-jp", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text encoding=euc-jp"},
      {{"--output-encoding", "cp932", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text"},
      {{"--output-encoding", "utf-8", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text output-encoding=utf-8"},
      {{"--output-encoding", "UTF-8", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text output-encoding=utf-8"},
      {{"--output-encoding", "euc-jp", "a.log", "out.txt"},
       "error: --output-encoding takes cp932 or utf-8, not 'euc-jp'"},
      {{"--output-encoding", "auto", "a.log", "out.txt"},
       "error: --output-encoding takes cp932 or utf-8, not 'auto'"},
      {{"--output-encoding", "utf8", "a.log", "out.txt"},
       "error: --output-encoding takes cp932 or utf-8, not 'utf8'"},
      {{"--output-encoding=utf-8", "--encoding=utf-8", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' format=text encoding=utf-8 output-encoding=utf-8"},
      {{"--compare", "", "a.log", "out.txt"},
       "run compare previous='' in='a.log' out='out.txt' format=text"},
      {{"--compare=prev.txt", "a.log", "out.txt"},
       "run compare previous='prev.txt' in='a.log' out='out.txt' format=text"},
      {{"--compare=a=b", "a.log", "out.txt"},
       "run compare previous='a=b' in='a.log' out='out.txt' format=text"},
      {{"--compare", "old.txt", "--compare", "prev.txt", "a.log", "out.txt"},
       "run compare previous='prev.txt' in='a.log' out='out.txt' format=text"},
      {{"--compare", "-", "a.log", "out.txt"},
       "run compare previous='-' in='a.log' out='out.txt' format=text"},
      {{"--compare", "--", "a.log", "out.txt"},
       "run compare previous='--' in='a.log' out='out.txt' format=text"},
      {{"--aliases", "x.txt", "--aliases=y.txt", "--aliases", "", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' aliases='x.txt','y.txt','' format=text"},
      {{"--aliases", "x.txt", "--bogus", "a.log", "out.txt"}, "error: unknown option '--bogus'"},
      {{"--exclude", "", "a.log", "out.txt"},
       "error: --exclude takes an ID of 1 to 8 bytes, not ''"},
      {{"--exclude", "B", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' exclude='B' format=text"},
      {{"--exclude", "BOT", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' exclude='BOT' format=text"},
      {{"--exclude", "AB 12345", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' exclude='AB 12345' format=text"},
      {{"--exclude", "12345678", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' exclude='12345678' format=text"},
      {{"--exclude", "123456789", "a.log", "out.txt"},
       "error: --exclude takes an ID of 1 to 8 bytes, not '123456789'"},
      {{"--exclude", "A=B", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' exclude='A=B' format=text"},
      {{"--exclude", "-", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' exclude='-' format=text"},
      {{"--exclude", "\202\240\202\242\202\244\202\246", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' exclude='\202\240\202\242\202\244\202\246' format=text"},
      {{"--exclude", "\202\240\202\242\202\244\202\246\202\250", "a.log", "out.txt"},
       // A message shows the bytes that are no UTF-8 as numbers.
       "error: --exclude takes an ID of 1 to 8 bytes, not "
       "'\\x82\\xA0\\x82\\xA2\\x82\\xA4\\x82\\xA6\\x82\\xA8'"},
      {{"--exclude", "\377\376", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' exclude='\377\376' format=text"},
      {{"--exclude=X", "--exclude", "X", "--exclude", "Y", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' exclude='X','X','Y' format=text"},
      {{"--max-posters", "1", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' max-posters=1 format=text"},
      {{"--max-posters", "2", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' max-posters=2 format=text"},
      {{"--max-posters", "1025", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' max-posters=1025 format=text"},
      {{"--max-posters", "100000000", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' max-posters=100000000 format=text"},
      {{"--max-posters", "+5", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' max-posters=5 format=text"},
      {{"--max-posters", "05", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' max-posters=5 format=text"},
      {{"--max-posters", "0", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not '0'"},
      {{"--max-posters", "-1", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not '-1'"},
      {{"--max-posters", "100000001", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not '100000001'"},
      {{"--max-posters", "2147483647", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not '2147483647'"},
      {{"--max-posters", "2147483648", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not '2147483648'"},
      {{"--max-posters", "5x", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not '5x'"},
      {{"--max-posters", "many", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not 'many'"},
      {{"--max-posters", "", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not ''"},
      {{"--max-posters", " 5", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not ' 5'"},
      {{"--max-posters", "5 ", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not '5 '"},
      {{"--max-posters", "2", "--max-posters=9", "a.log", "out.txt"},
       "run in='a.log' out='out.txt' max-posters=9 format=text"},
      {{"--max-posters", "2", "--max-posters", "0", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not '0'"},
      {{"--sort", "x", "--hp-order", "x", "a.log", "out.txt"},
       "error: --sort takes messages, bytes or lines, not 'x'"},
      {{"--hp-order", "x", "--sort", "x", "a.log", "out.txt"},
       "error: --hp-order takes title-handle or handle-title, not 'x'"},
      {{"--exclude", "", "--max-posters", "0", "a.log", "out.txt"},
       "error: --exclude takes an ID of 1 to 8 bytes, not ''"},
      {{"--max-posters", "0", "--exclude", "", "a.log", "out.txt"},
       "error: --max-posters takes a number from 1 to 100000000, not '0'"},
      {{"--set", "Nope=1", "--bogus", "a.log", "out.txt"}, "error: unknown setting 'Nope'"},
      {{"--bogus", "--set", "Nope=1", "a.log", "out.txt"}, "error: unknown option '--bogus'"},
      {{"--format", "x", "-", "-"}, "error: --format takes text, csv, tsv, json or html, not 'x'"},
      {{"-", "-", "out.txt", "--format", "x"},
       "error: --format takes text, csv, tsv, json or html, not 'x'"},
      {{"-", "-", "out.txt", "--format"}, "error: option '--format' needs a value"},
      {{"--summary",     "--strict",   "--set",        "OutPer=0",  "--sort",
        "messages",      "--hp-order", "handle-title", "--compare", "prev.txt",
        "--format",      "json",       "--encoding",   "auto",      "--output-encoding",
        "utf-8",         "--aliases",  "x.txt",        "--exclude", "BOT",
        "--max-posters", "500",        "a.log",        "-",         "out.txt"},
       "run OutPer=0 HP_T_H=0 compare previous='prev.txt' in='a.log','-' out='out.txt' "
       "max-posters=500 aliases='x.txt' exclude='BOT' format=json(given) summary strict "
       "encoding=auto output-encoding=utf-8"},
  };
  for (const Case& c : cases) {
    // New options for each row matter here in particular: the lists of paths, aliases and excluded
    // IDs grow with each parse and would otherwise carry over into the next line.
    CliOptions o;
    std::string error;
    const CliAction action = Parse(c.args, &o, &error);
    // Each argument is quoted in the failure message, so that an empty one or one that ends in a
    // space can be seen.
    std::string joined;
    for (const char* a : c.args) joined += std::string(" '") + a + "'";
    // Expectations and not assertions are used, so one run lists all the rows that changed. That
    // shows how far a change in the parser reaches before any expected line is edited.
    EXPECT_EQ(c.outcome, Outcome(action, error, o)) << "arguments:" << joined;
  }
}

}  // namespace
