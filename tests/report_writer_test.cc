// The report file, byte for byte: line shapes, separators, cells,
// placeholders and the totals line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "engine/report/ranking_cells.h"
#include "tests/engine_fixture.h"

namespace {

// The worked example's log: bravo, はなこ and charlie.
std::string ExampleLog() {
  std::string log;
  int n = 1;
  // The number n runs on across the posters, giving messages 1 to 12. They add up to 6 * 90 = 540,
  // 4 * 75 = 300 and 2 * 55 = 110 bytes, 950 in all.
  for (int i = 0; i < 6; ++i) log += NumberedHeader(n++, "BBB00002", "bravo") + Body(90, 1);
  for (int i = 0; i < 4; ++i) log += NumberedHeader(n++, "AAA00001", Sjis("はなこ")) + Body(75, 1);
  for (int i = 0; i < 2; ++i) log += NumberedHeader(n++, "CCC00003", "charlie") + Body(55, 1);
  return log;
}

// Written with LF ends in UTF-8, so it has to pass through ReportBytes before it can serve as a
// report file. AAA00001 has another handle here than in the new log, and DDD00004 does not appear
// there at all.
const char kExamplePrevious[] =
    "Dovi ver 1.30 (C:\\LOGS\\OLD.LOG)\n"
    "No. ID       Handle           回数    字数  字／回 比率%\n"
    "--------------------------------------------------------\n"
    "  1 AAA00001 alpha               5     420    84.0  50.0\n"
    "  2 BBB00002 bravo               3     260    86.7  30.0\n"
    "  3 DDD00004 delta               2     150    75.0  20.0\n"
    "--------------------------------------------------------\n"
    "  3          total              10     830    83.0  100%\n";

// Text with LF line ends, as the report's lines read in UTF-8, to the
// bytes of the file.
std::string ReportBytes(const std::string& utf8) {
  // Converting first is harmless to the line ends: the second byte of a Shift-JIS character is
  // never 0A, so each LF found below is a real one.
  std::string sjis = Sjis(utf8);
  std::string out;
  for (char c : sjis) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Runs in a directory holding the log under the name C:\LOGS\FORUM.LOG, so
// that the version line matches the example's.
std::string RunExample(const std::string* previous) {
  TempDir dir;
  // Backslash and colon are ordinary characters in a POSIX file name, so this makes one file
  // directly in the temporary directory.
  dir.Write("C:\\LOGS\\FORUM.LOG", ExampleLog());
  if (previous != nullptr) dir.Write("old.txt", *previous);
  char cwd[4096];
  EXPECT_NE(nullptr, getcwd(cwd, sizeof cwd));
  // The version line shows the path as passed to Run. A relative name keeps the temporary
  // directory's own path, which differs between runs, out of the expected text.
  EXPECT_EQ(0, chdir(dir.path().c_str()));
  RecordingDisplay display;
  auto engine = MakeEngine(&display);
  engine->m_settings = DefaultReportSettings();
  int result =
      engine->Run("C:\\LOGS\\FORUM.LOG", "report.txt", previous != nullptr ? "old.txt" : nullptr);
  // The working directory belongs to the whole process, so it is restored before the temporary
  // directory goes away and before other tests run.
  EXPECT_EQ(0, chdir(cwd));
  EXPECT_EQ(1, result);
  return dir.Read("report.txt");
}

TEST(ReportWriter, WorkedExampleWithoutComparison) {
  // Ranked by messages. For bravo, 540 / 6 gives 90.0 bytes per message and 6 of 12 messages give
  // 50.0 percent; the totals line has 950 / 12 = 79.2.
  const char expected[] =
      "Dovi ver 1.30 (C:\\LOGS\\FORUM.LOG)\n"
      "No. ID       Handle           回数    字数  字／回 比率%\n"
      "--------------------------------------------------------\n"
      "  1 BBB00002 bravo               6     540    90.0  50.0\n"
      "  2 AAA00001 はなこ              4     300    75.0  33.3\n"
      "  3 CCC00003 charlie             2     110    55.0  16.7\n"
      "--------------------------------------------------------\n"
      "  3          total              12     950    79.2  100%\n";
  EXPECT_EQ(ReportBytes(expected), RunExample(nullptr));
}

TEST(ReportWriter, WorkedExampleComparing) {
  // Posters are matched by ID, not handle: AAA00001 was alpha and still compares. The rank change
  // is the old rank less the new, so bravo gets 2 - 1 = +1 and AAA00001 gets 1 - 2 = -1. Charlie
  // is new and gets dashes. Delta has no row, yet is one of the 3 previous posters in the totals
  // line.
  const char expected[] =
      "Dovi ver 1.30 (C:\\LOGS\\FORUM.LOG)\n"
      "No. Last(+/-) ID       Handle           回数          字数  字／回 比率%\n"
      "------------------------------------------------------------------------\n"
      "  1   2(  +1) BBB00002 bravo               6(   +3)    540    90.0  50.0\n"
      "  2   1(  -1) AAA00001 はなこ              4(   -1)    300    75.0  33.3\n"
      "  3 ---(----) CCC00003 charlie             2(-----)    110    55.0  16.7\n"
      "------------------------------------------------------------------------\n"
      "  3   3(  +0)          total              12(   +2)    950    79.2  100%\n";
  std::string previous = ReportBytes(kExamplePrevious);
  EXPECT_EQ(ReportBytes(expected), RunExample(&previous));
}

ReportSettings AllColumns() {
  ReportSettings s = DefaultReportSettings();
  // The test on rfind asks whether the name begins with "Out". Going through the key table means
  // that a column added there under such a name is switched on here too.
  for (const ReportSettingKey& k : kReportSettingKeys)
    if (std::string(k.name).rfind("Out", 0) == 0) s.*k.field = 1;
  return s;
}

TEST(ReportWriter, EveryColumnComparingIs101Bytes) {
  std::string log = NumberedHeader(1, "AAA00001", "alpha") + Body(30, 2) +
                    NumberedHeader(2, "BBB00002", "bravo") + Body(10, 1);
  // The engine's own report of the shorter log serves as the previous one, so this also checks
  // that a report with every column can be read back.
  std::string previous = RunOnLog(log, AllColumns()).report;
  // The extra message brings alpha from 1 message, 30 bytes and 2 lines to 2, 34 and 3. That gives
  // 34 / 2 = 17.0 bytes and 3 / 2 = 1.5 lines per message, and a share of 2 / 3 = 66.7.
  RunOutcome out =
      RunOnLog(log + NumberedHeader(3, "AAA00001", "alpha") + Body(4, 1), AllColumns(), &previous);
  std::vector<std::string> lines = ReportLines(out.report);
  ASSERT_EQ(7u, lines.size());
  EXPECT_EQ(Sjis("No. Last(+/-) ID       Handle           回数          字数          字／回   "
                 "行数        行／回 比率%"),
            lines[1]);
  // Widths are counted in bytes, where a double-byte character takes two, so the title line is as
  // long as the rows of plain ASCII.
  EXPECT_EQ(101u, lines[1].size());
  EXPECT_EQ(std::string(101, '-'), lines[2]);
  // The cell after a change column is joined to it: bytes per message
  // follows the byte change without a blank.
  EXPECT_EQ(
      "  1   1(  +0) AAA00001 alpha               2(   +1)     34(     +4)   17.0      3(    "
      "+1)   1.5  66.7",
      lines[3]);
  EXPECT_EQ(
      "  2   2(  +0) BBB00002 bravo               1(   +0)     10(     +0)   10.0      1(    "
      "+0)   1.0  33.3",
      lines[4]);
  EXPECT_EQ(lines[2], lines[5]);
  EXPECT_EQ(
      "  2   2(  +0)          total               3(   +1)     44(     +4)   14.7      4(    "
      "+1)   1.3  100%",
      lines[6]);
  // Starts at 1 because the version line's length depends on the path.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(101u, lines[i].size()) << i;
}

TEST(ReportWriter, SeparatorRuleAroundJoinedColumns) {
  std::string log = NumberedHeader(1, "AAA00001", "alpha") + Body(30, 2);
  // The previous report has every column, so each case below has old figures to compare with,
  // whichever columns it selects.
  std::string previous = RunOnLog(log, AllColumns()).report;
  struct Case {
    const char* name;
    void (*set)(ReportSettings&);
    std::string header;
  };
  // The title "Last(+/-)" is shared by two cells, "Las" over the previous rank and "t(+/-)" over
  // the change. Selecting one of them leaves its part of the title alone. A change column has no
  // blank before it, hence "No.t(+/-)".
  const Case cases[] = {
      {"rank change without previous rank", [](ReportSettings& s) { s.OutLast2 = 1; },
       "No.t(+/-) ID       Handle          "},
      {"message change without messages, then bytes",
       [](ReportSettings& s) {
         // The change column has a blank title. After "Handle", 10 blanks fill the 16-byte handle
         // cell and 7 are the change column, joined to it. The 7-byte cell of the byte count then
         // follows, again without a separator.
         s.OutTimes2 = 1;
         s.OutBytes1 = 1;
       },
       "No. ID       Handle" + std::string(10 + 7, ' ') + Sjis("   字数")},
      {"previous rank alone", [](ReportSettings& s) { s.OutLast1 = 1; },
       "No. Las ID       Handle          "},
      {"line change then lines per message",
       [](ReportSettings& s) {
         s.OutLines1 = 1;
         s.OutLines2 = 1;
         s.OutLines3 = 1;
       },
       "No. ID       Handle           " + Sjis("  行数        行／回")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportSettings s = NoColumns();
    c.set(s);
    RunOutcome out = RunOnLog(log, s, &previous);
    std::vector<std::string> lines = ReportLines(out.report);
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(c.header, lines[1]);
    // The rules, the poster's row and the totals line must be as wide as the titles, whatever the
    // selection.
    for (size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(c.header.size(), lines[i].size()) << i;
  }
  // Without a previous report none of the comparison columns is written,
  // not even as blanks.
  ReportSettings s = NoColumns();
  // Three of these five columns need a previous report; only messages and bytes remain in the
  // titles below.
  s.OutLast1 = s.OutLast2 = s.OutTimes2 = s.OutTimes1 = s.OutBytes1 = 1;
  std::vector<std::string> lines = ReportLines(RunOnLog(log, s).report);
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("No. ID       Handle           " + Sjis("回数    字数"), lines[1]);
  EXPECT_EQ("  1 AAA00001 alpha               1      30", lines[3]);
}

TEST(ReportWriter, EmptyLogAndZeroDivisors) {
  ReportSettings s = AllColumns();
  std::vector<std::string> lines = ReportLines(RunOnLog("", s).report);
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ(lines[2], lines[3]);
  EXPECT_EQ(lines[1].size(), lines[2].size());
  // With no messages the averages divide by 0 and are written as 0.0, while the share of the
  // totals is the fixed text 100%.
  EXPECT_EQ("  0          total               0       0     0.0      0    0.0  100%", lines[4]);

  // Ranking by bytes when no message has a body: every share divides by 0.
  s.Sorttype = 1;
  lines = ReportLines(
      RunOnLog(NumberedHeader(1, "AAA00001", "a") + NumberedHeader(2, "BBB00002", "b"), s).report);
  ASSERT_EQ(7u, lines.size());
  // Both posters have 0 bytes and 0 lines. The ranking exchanges two posters whose keys are equal,
  // so the later one, BBB00002, comes first. The share is of bytes here, so it is 0.0 although
  // each wrote one of the two messages.
  EXPECT_EQ("  1 BBB00002 b                   1       0     0.0      0    0.0   0.0", lines[3]);
  EXPECT_EQ("  2 AAA00001 a                   1       0     0.0      0    0.0   0.0", lines[4]);
}

TEST(ReportWriter, CellsFillTheirWidth) {
  // An ID shorter than 8 bytes cannot come from a header; write one
  // directly to see it right-aligned, and a handle of exactly 16 bytes.
  TempDir dir;
  auto engine = MakeEngine();
  engine->m_settings = NoColumns();
  engine->m_settings.OutPer = 1;
  engine->m_posterCount = 2;
  std::strcpy(engine->m_posters[0].id, "AB");
  std::strcpy(engine->m_posters[0].handle, "0123456789abcdef");
  engine->m_posters[0].times = 3;
  std::strcpy(engine->m_posters[1].id, "CD000002");
  std::strcpy(engine->m_posters[1].handle, Sjis("はな").c_str());
  engine->m_posters[1].times = 0;
  engine->m_totalTimes = 3;
  // Run is not used here, so its steps are taken by hand: the columns are selected and the output
  // file is opened before WriteReport, and the file is closed before it is read back.
  engine->SelectColumns();
  ASSERT_TRUE(engine->m_outFile.Open(dir.File("r.txt").c_str()));
  engine->WriteReport(0);
  ASSERT_TRUE(engine->m_outFile.Close());
  std::vector<std::string> lines = ReportLines(dir.Read("r.txt"));
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("  1       AB 0123456789abcdef 100.0", lines[2]);
  // The handle takes 4 bytes, so 12 blanks fill its cell, one separates the columns and two
  // right-align 0.0 in the 5-byte share cell.
  EXPECT_EQ("  2 CD000002 " + Sjis("はな") + std::string(12 + 1 + 2, ' ') + "0.0", lines[3]);
  EXPECT_EQ("  2          total             100%", lines[5]);
}

TEST(ReportWriter, RankOf1000MovesTheRestOfTheRow) {
  std::string log;
  char id[16];
  for (int i = 0; i < 1000; ++i) {
    // P and seven digits fill the 8 bytes of an ID exactly.
    snprintf(id, sizeof id, "P%07d", i);
    // Ranks follow the number of bytes: P0000000 writes most.
    log += NumberedHeader(i, id, "p") + Body(1000 - i, (1000 - i) / 70 + 1);
  }
  ReportSettings s = NoColumns();
  s.OutTimes1 = 1;
  // Each poster has one message, so ranking by messages would leave the order to the second key.
  // The byte counts 1000 down to 1 are all different and settle it by the first.
  s.Sorttype = 1;
  std::vector<std::string> lines = ReportLines(RunOnLog(log, s).report);
  ASSERT_EQ(1005u, lines.size());
  // The first row is at index 3, so rank r is at r + 2: 999 at 1001 and 1000 at 1002, with the
  // rule and the totals after it.
  EXPECT_EQ("999 P0000998 p                   1", lines[1001]);
  // The rank cell's 3 bytes are a minimum. A fourth digit is not cut off but pushes the rest of
  // the row one byte to the right.
  EXPECT_EQ("1000 P0000999 p                   1", lines[1002]);
  EXPECT_EQ("1000          total            1000", lines[1004]);
}

}  // namespace

namespace {

TEST(ReportWriter, VersionLineCarriesThePathInShiftJis) {
  struct Case {
    std::string name;      // file name as the system holds it
    std::string expected;  // as the version line shows it
  };
  // A name that cannot be converted goes into the line with its bytes unchanged, without
  // substitute characters, and does not make the run fail.
  const Case cases[] = {
      {"順位表.log", Sjis("順位表.log")},
      {"caf\xC3\xA9.log", "caf\xC3\xA9.log"},  // é has no CP932 form
      {"bad\xFF\xFE.log", "bad\xFF\xFE.log"},  // no UTF-8 at all
      {"plain.log", "plain.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string in = dir.Write(c.name, NumberedHeader(1, "AAA00001", "a") + "x\n");
    auto engine = MakeEngine();
    engine->m_settings = NoColumns();
    ASSERT_EQ(1, engine->Run(in.c_str(), dir.File("r.txt").c_str(), nullptr));
    std::vector<std::string> lines = ReportLines(dir.Read("r.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Dovi ver 1.30 (" + dir.path() + "/" + c.expected + ")", lines[0]);
  }
}

}  // namespace

namespace {

// The value of every column kind in a poster's row, in the row of a
// poster the previous report lacks, and in the totals line, from a table
// set up by hand: alpha (6 messages, 540 bytes, 6 lines) new, bravo (4,
// 300, 4) ranked first last time with 5, 420 and 4.
TEST(RankingCells, TheValueOfEachColumnKind) {
  auto engine = MakeEngine();
  engine->m_settings = DefaultReportSettings();
  engine->m_posterCount = 2;
  engine->m_posters[0] = {"AAA00001", "alpha", 6, 540, 6};
  engine->m_posters[1] = {"BBB00002", "bravo", 4, 300, 4};
  engine->m_totalTimes = 10;
  engine->m_totalBytes = 840;
  engine->m_totalLines = 10;
  engine->m_prevCount = 1;
  engine->m_prevPosters[0] = {"BBB00002", "bravo", 5, 420, 4};
  // These totals are larger than bravo's figures alone, so the changes in the totals line (10 - 9,
  // 840 - 800, 10 - 8) show that the stored totals are used, not a sum over the previous posters.
  engine->m_prevTotalTimes = 9;
  engine->m_prevTotalBytes = 800;
  engine->m_prevTotalLines = 8;
  // The index is built from the previous posters, so it comes after they are filled in and before
  // a Ranking looks any of them up.
  engine->IndexPrevPosters();
  const Ranking ranking(*engine, true);
  ASSERT_EQ(2, ranking.rows());
  // The cases below point to these three lines, and the trace tells them apart by address, so they
  // have to outlive the loop.
  const RankingLine alpha = ranking.Row(0);
  const RankingLine bravo = ranking.Row(1);
  const RankingLine& totals = ranking.Totals();

  struct Case {
    int32_t kind;
    const RankingLine* line;
    CellValue::Type type;
    // One field serves both types; the counts here are small enough for a double to hold exactly.
    double value;  // the count or the ratio
    const char* text;
  };
  const Case cases[] = {
      {ColRank, &alpha, CellValue::kCount, 1, nullptr},
      {ColRank, &bravo, CellValue::kCount, 2, nullptr},
      {ColRank, &totals, CellValue::kCount, 2, nullptr},
      {ColPrevRank, &alpha, CellValue::kMissing, 0, nullptr},
      {ColPrevRank, &bravo, CellValue::kCount, 1, nullptr},
      {ColPrevRank, &totals, CellValue::kCount, 1, nullptr},
      // A poster's change is the places it rose; the totals' the posters
      // gained.
      {ColRankDiff, &alpha, CellValue::kMissing, 0, nullptr},
      {ColRankDiff, &bravo, CellValue::kCount, -1, nullptr},
      {ColRankDiff, &totals, CellValue::kCount, 1, nullptr},
      {ColId, &alpha, CellValue::kText, 0, "AAA00001"},
      {ColId, &totals, CellValue::kText, 0, ""},
      {ColHandle, &bravo, CellValue::kText, 0, "bravo"},
      {ColHandle, &totals, CellValue::kText, 0, "total"},
      {ColTimes, &alpha, CellValue::kCount, 6, nullptr},
      {ColTimes, &totals, CellValue::kCount, 10, nullptr},
      {ColTimesDiff, &alpha, CellValue::kMissing, 0, nullptr},
      {ColTimesDiff, &bravo, CellValue::kCount, -1, nullptr},
      {ColTimesDiff, &totals, CellValue::kCount, 1, nullptr},
      {ColBytes, &bravo, CellValue::kCount, 300, nullptr},
      {ColBytesDiff, &bravo, CellValue::kCount, -120, nullptr},
      {ColBytesDiff, &totals, CellValue::kCount, 40, nullptr},
      {ColBytesPer, &alpha, CellValue::kRatio, 90.0, nullptr},
      {ColBytesPer, &totals, CellValue::kRatio, 84.0, nullptr},
      {ColLines, &bravo, CellValue::kCount, 4, nullptr},
      {ColLinesDiff, &bravo, CellValue::kCount, 0, nullptr},
      {ColLinesDiff, &totals, CellValue::kCount, 2, nullptr},
      {ColLinesPer, &totals, CellValue::kRatio, 1.0, nullptr},
      {ColPer, &alpha, CellValue::kRatio, 60.0, nullptr},
      {ColPer, &bravo, CellValue::kRatio, 40.0, nullptr},
      {ColPer, &totals, CellValue::kWhole, 100.0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kColumns[c.kind].key) + (c.line == &totals ? " of the totals" : "") +
                 (c.line == &alpha ? " of alpha" : "") + (c.line == &bravo ? " of bravo" : ""));
    const CellValue v = ranking.Value(c.kind, *c.line);
    // The type tells which member of the value is to be read, so a wrong one ends the test before
    // the value is compared.
    ASSERT_EQ(c.type, v.type);
    if (v.type == CellValue::kCount) {
      EXPECT_EQ(static_cast<int64_t>(c.value), v.count);
    } else if (v.type == CellValue::kRatio) {
      EXPECT_DOUBLE_EQ(c.value, v.ratio);
    } else if (v.type == CellValue::kText) {
      EXPECT_STREQ(c.text, v.text);
    }
  }
  // The share follows the ranking key.
  engine->m_settings.Sorttype = 1;
  // By bytes alpha's share is 540 / 840, about 64.3, where by messages it was 60.0. RowShare gives
  // the same kind of figure straight from the row number.
  const Ranking byBytes(*engine, true);
  EXPECT_DOUBLE_EQ(540.0 / 840.0 * 100.0, byBytes.Value(ColPer, byBytes.Row(0)).ratio);
  EXPECT_DOUBLE_EQ(300.0 / 840.0 * 100.0, byBytes.RowShare(1));
  // Not comparing, nobody has a previous row.
  const Ranking alone(*engine, false);
  // Bravo is still in the previous table, but a Ranking that does not compare leaves its change
  // missing. The totals line still yields a count.
  EXPECT_EQ(CellValue::kMissing, alone.Value(ColTimesDiff, alone.Row(1)).type);
  EXPECT_EQ(CellValue::kCount, alone.Value(ColTimesDiff, alone.Totals()).type);
}

}  // namespace
