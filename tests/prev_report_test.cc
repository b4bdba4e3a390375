// Reading back a report of an earlier run: round trips of every kind of
// report this system writes, and the reader's own rules on odd files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "engine/report/column_table.h"
#include "engine/report/report_layout.h"
#include "tests/engine_fixture.h"

namespace {

ReportSettings AllOn() {
  ReportSettings s = DefaultReportSettings();
  for (const ReportSettingKey& k : kReportSettingKeys)
    if (std::string(k.name).rfind("Out", 0) == 0) s.*k.field = 1;
  return s;
}

ReportSettings FromMask(int mask) {
  ReportSettings s = NoColumns();
  int32_t ReportSettings::*flags[11] = {
      &ReportSettings::OutLast1,  &ReportSettings::OutLast2,  &ReportSettings::OutTimes1,
      &ReportSettings::OutTimes2, &ReportSettings::OutBytes1, &ReportSettings::OutBytes2,
      &ReportSettings::OutBytes3, &ReportSettings::OutLines1, &ReportSettings::OutLines2,
      &ReportSettings::OutLines3, &ReportSettings::OutPer};
  for (int b = 0; b < 11; ++b) s.*flags[b] = (mask >> b) & 1;
  return s;
}

// A poster table with wide numbers everywhere: ranks past 999, counts and
// totals wider than their columns, changes that overflow their brackets.
void FillWideTable(CLogAnalyzer& e, std::mt19937& rng, int posters) {
  auto pick = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  e.m_posterCount = posters;
  int64_t totals[3] = {0, 0, 0};
  for (int i = 0; i < posters; ++i) {
    PosterRecord& p = e.m_posters[i];
    snprintf(p.id, sizeof p.id, "%c%07d", 'A' + i % 26, i);
    snprintf(p.handle, sizeof p.handle, "h%d", i);
    int size = pick(0, 9);
    p.times = pick(1, size < 7 ? 9999 : 99999999);
    p.bytes = pick(0, size < 5 ? 9999999 : 2147483647);
    p.lines = pick(0, size < 5 ? 999999 : 99999999);
    totals[0] += p.times;
    totals[1] += p.bytes;
    totals[2] += p.lines;
  }
  e.m_totalTimes = static_cast<int32_t>(std::min<int64_t>(totals[0], INT32_MAX));
  e.m_totalBytes = static_cast<int32_t>(std::min<int64_t>(totals[1], INT32_MAX));
  e.m_totalLines = static_cast<int32_t>(std::min<int64_t>(totals[2], INT32_MAX));
  // A previous table for the comparison cells: most posters, some missing,
  // values far from the current ones.
  e.m_prevCount = 0;
  for (int i = 0; i < posters && i < 1023; ++i) {
    if (pick(0, 5) == 0) continue;
    int slot = (i * 7) % 1023;
    PosterRecord& q = e.m_prevPosters[slot];
    std::strcpy(q.id, e.m_posters[i].id);
    q.times = pick(-2147483647, 2147483647);
    q.bytes = pick(-2147483647, 2147483647);
    q.lines = pick(-99999999, 99999999);
    if (slot + 1 > e.m_prevCount) e.m_prevCount = slot + 1;
  }
  e.m_prevTotalTimes = pick(-2147483647, 2147483647);
  e.m_prevTotalBytes = pick(-2147483647, 2147483647);
  e.m_prevTotalLines = pick(-2147483647, 2147483647);
}

TEST(PreviousReport, RoundTripsEveryColumnSelection) {
  std::mt19937 rng(20261220);
  TempDir dir;
  const std::string path = dir.File("report.txt");
  int checked = 0;
  for (int mask = 0; mask < 2048; mask += (mask < 16 || mask > 2032) ? 1 : 37) {
    for (int withPrev = 0; withPrev <= 1; ++withPrev) {
      SCOPED_TRACE("mask " + std::to_string(mask) + " withPrev " + std::to_string(withPrev));
      int posters = mask % 3 == 0 ? 1025 : 1 + static_cast<int>(rng() % 40);
      auto writer = MakeEngine();
      writer->m_settings = FromMask(mask);
      writer->m_settings.Sorttype = static_cast<int32_t>(rng() % 3);
      FillWideTable(*writer, rng, posters);
      // Japanese handles, some cut in the middle of a character.
      for (int i = 0; i < posters; i += 3) {
        std::string h = Sjis(i % 2 ? "たぬき" : "ｷﾂﾈ") + std::to_string(i);
        if (i % 9 == 0) h = Sjis("あいうえおかきくけこ").substr(0, 15);
        std::snprintf(writer->m_posters[i].handle, sizeof writer->m_posters[i].handle, "%s",
                      h.c_str());
      }
      writer->SelectColumns();
      ASSERT_TRUE(writer->m_outFile.Open(path.c_str()));
      writer->m_outFile.Write("Dovi ver 1.30 (x)\n");
      writer->WriteReport(withPrev);
      ASSERT_TRUE(writer->m_outFile.Close());

      auto reader = MakeEngine();
      reader->m_settings = AllOn();
      ASSERT_TRUE(reader->m_prevFile.Open(path.c_str()));
      ASSERT_EQ(1, reader->ReadPrevReport());
      reader->m_prevFile.Close();

      // The same report in UTF-8 reads back as its CP932 twin, its
      // encoding found by the reader.
      {
        Utf8ReportConverter toUtf8;
        ASSERT_TRUE(writer->m_outFile.Open(path.c_str()));
        writer->m_outFile.Write("Dovi ver 1.30 (x)\n");
        writer->m_outFile.SetConverter(&toUtf8);
        writer->WriteReport(withPrev);
        ASSERT_TRUE(writer->m_outFile.Close());
        auto twin = MakeEngine();
        twin->m_settings = AllOn();
        ASSERT_TRUE(twin->OpenPrevReport(path.c_str()));
        ASSERT_EQ(1, twin->ReadPrevReport());
        EXPECT_FALSE(twin->m_prevFile.Failed());
        twin->ClosePrevReport();
        EXPECT_EQ(0, std::memcmp(&reader->m_settings, &twin->m_settings, sizeof twin->m_settings));
        ASSERT_EQ(reader->m_prevCount, twin->m_prevCount);
        for (int r = 0; r < reader->m_prevCount; ++r) {
          ASSERT_STREQ(reader->m_prevPosters[r].id, twin->m_prevPosters[r].id) << "rank " << r + 1;
          ASSERT_EQ(reader->m_prevPosters[r].times, twin->m_prevPosters[r].times);
          ASSERT_EQ(reader->m_prevPosters[r].bytes, twin->m_prevPosters[r].bytes);
          ASSERT_EQ(reader->m_prevPosters[r].lines, twin->m_prevPosters[r].lines);
        }
        EXPECT_EQ(reader->m_prevTotalTimes, twin->m_prevTotalTimes);
        EXPECT_EQ(reader->m_prevTotalBytes, twin->m_prevTotalBytes);
        EXPECT_EQ(reader->m_prevTotalLines, twin->m_prevTotalLines);
      }

      const ReportSettings& w = writer->m_settings;
      const bool times = w.OutTimes1 != 0, bytes = w.OutBytes1 != 0, lines = w.OutLines1 != 0;
      EXPECT_EQ(times, reader->m_settings.OutTimes2 != 0);
      EXPECT_EQ(bytes, reader->m_settings.OutBytes2 != 0);
      EXPECT_EQ(lines, reader->m_settings.OutLines2 != 0);
      EXPECT_EQ(std::min(posters, 1023), reader->m_prevCount);
      for (int r = 0; r < std::min(posters, 1023); ++r) {
        const PosterRecord& want = writer->m_posters[r];
        const PosterRecord& got = reader->m_prevPosters[r];
        ASSERT_STREQ(want.id, got.id) << "rank " << r + 1;
        ASSERT_EQ(times ? want.times : 0, got.times) << "rank " << r + 1;
        ASSERT_EQ(bytes ? want.bytes : 0, got.bytes) << "rank " << r + 1;
        ASSERT_EQ(lines ? want.lines : 0, got.lines) << "rank " << r + 1;
      }
      EXPECT_STREQ("", reader->m_prevPosters[1023].id);
      EXPECT_STREQ("", reader->m_prevPosters[1024].id);
      EXPECT_EQ(times ? writer->m_totalTimes : 0, reader->m_prevTotalTimes);
      EXPECT_EQ(bytes ? writer->m_totalBytes : 0, reader->m_prevTotalBytes);
      EXPECT_EQ(lines ? writer->m_totalLines : 0, reader->m_prevTotalLines);
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(PreviousReport, HeaderLineTellsTheColumns) {
  // The reader learns an old report's columns from its header line; that
  // only works if no two column sequences share a header line, trailing
  // blanks aside.
  auto engine = MakeEngine();
  std::map<std::string, std::vector<int>> seen;
  for (int withPrev = 0; withPrev <= 1; ++withPrev) {
    for (int mask = 0; mask < 2048; ++mask) {
      ColumnSpec active[kColumnSlots];
      SelectColumnsFrom(engine->m_columns, FromMask(mask), active);
      ReportLayout layout;
      BuildReportLayout(active, withPrev, &layout);
      std::vector<int> kinds;
      for (int j = 0; j < layout.count; ++j) kinds.push_back(layout.columns[j]->kind);
      // Blank-headed columns at the end differ only in trailing blanks.
      while (!kinds.empty() && engine->m_columns[kinds.back()].header[0] == '\0') kinds.pop_back();
      std::string header(layout.header, layout.length);
      header.erase(header.find_last_not_of(' ') + 1);
      auto it = seen.find(header);
      if (it == seen.end()) {
        seen[header] = kinds;
      } else {
        ASSERT_EQ(it->second, kinds) << header;
      }
    }
  }
  EXPECT_GT(seen.size(), 500u);
}

struct ReadBack {
  int result;
  std::unique_ptr<CLogAnalyzer> engine;
};

ReadBack ReadPrevious(const std::string& bytes) {
  TempDir dir;
  std::string path = dir.Write("previous.txt", bytes);
  ReadBack r{0, MakeEngine()};
  r.engine->m_settings = AllOn();
  EXPECT_TRUE(r.engine->m_prevFile.Open(path.c_str()));
  r.result = r.engine->ReadPrevReport();
  r.engine->m_prevFile.Close();
  return r;
}

// A default report's header and dashes, as written without comparison.
const std::string kHeader =
    "No. ID       Handle           \x89\xF1\x90\x94    \x8E\x9A\x90\x94  \x8E\x9A\x81\x5E\x89\xF1 "
    "\x94\xE4\x97\xA6%\n";
const std::string kDashes = std::string(56, '-') + "\n";
const std::string kTotals = "  3          total              10     830    83.0  100%\n";

std::string Row(int rank, const std::string& id, int times, int bytes) {
  char line[128];
  snprintf(line, sizeof line, "%3d %8s %-16s %4d %7d %7.1f %5.1f\n", rank, id.c_str(), "h", times,
           bytes, 1.0, 1.0);
  return line;
}

TEST(PreviousReport, ReadsRowsByRank) {
  std::string rows =
      Row(2, "BBB00002", 3, 260) + Row(1, "AAA00001", 5, 420) + Row(5, "EEE00005", 1, 10);
  ReadBack r = ReadPrevious("Dovi ver 1.30 (x)\n" + kHeader + kDashes + rows + kDashes + kTotals);
  EXPECT_EQ(1, r.result);
  const CLogAnalyzer& e = *r.engine;
  EXPECT_EQ(5, e.m_prevCount);
  EXPECT_STREQ("AAA00001", e.m_prevPosters[0].id);
  EXPECT_EQ(5, e.m_prevPosters[0].times);
  EXPECT_EQ(420, e.m_prevPosters[0].bytes);
  EXPECT_EQ(0, e.m_prevPosters[0].lines);
  EXPECT_STREQ("BBB00002", e.m_prevPosters[1].id);
  EXPECT_STREQ("", e.m_prevPosters[2].id);  // missing ranks stay empty
  EXPECT_STREQ("", e.m_prevPosters[3].id);
  EXPECT_STREQ("EEE00005", e.m_prevPosters[4].id);
  EXPECT_EQ(10, e.m_prevTotalTimes);
  EXPECT_EQ(830, e.m_prevTotalBytes);
  EXPECT_EQ(0, e.m_prevTotalLines);
  // No lines column: only the lines change is switched off.
  EXPECT_NE(0, e.m_settings.OutTimes2);
  EXPECT_NE(0, e.m_settings.OutBytes2);
  EXPECT_EQ(0, e.m_settings.OutLines2);
  EXPECT_NE(0, e.m_settings.OutLast1);
  EXPECT_NE(0, e.m_settings.OutLast2);
}

TEST(PreviousReport, OddFiles) {
  const std::string row1 = Row(1, "AAA00001", 5, 420);
  struct Case {
    const char* name;
    std::string bytes;
    int result, count;
    int totalBytes;
  };
  const Case cases[] = {
      {"empty file", "", 0, 0, 0},
      {"no No. line", "Dovi ver 1.30 (x)\n" + kDashes + row1 + kDashes + kTotals, 0, 0, 0},
      {"No. line without ID", "No. Handle\n" + kDashes + row1 + kDashes + kTotals, 0, 0, 0},
      {"No. line and the end", "No. ID\n", 0, 0, 0},
      {"dashes first", kHeader + kDashes + kDashes + kTotals, 0, 0, 830},
      {"end right after the dashes", kHeader + kDashes + row1 + kDashes, 0, 1, 0},
      {"no dashes after the rows", kHeader + kDashes + row1, 1, 1, 0},
      {"totals line without numbers", kHeader + kDashes + row1 + kDashes + "  1   total\n", 1, 1,
       0},
      {"ranks 0, -1, 1024 ignored, 1023 kept",
       kHeader + kDashes + Row(0, "ZZZ00000", 1, 1) + Row(-1, "MMM00001", 1, 1) +
           Row(1024, "TTT01024", 1, 1) + Row(1023, "TTT01023", 1, 1) + kDashes + kTotals,
       1, 1023, 830},
      {"only bad ranks", kHeader + kDashes + Row(0, "ZZZ00000", 1, 1) + kDashes + kTotals, 0, 0,
       830},
      {"garbage and blank lines among rows",
       kHeader + kDashes + "\n" + "   \n" + "hello world\n" + "  7\n" + "  8 ABC\n" +
           "  9 XYZ00009 h                 x\n" + row1 + "-------- short dashes\n" + kDashes +
           kTotals,
       1, 1, 830},
      {"the dash line under the header is not looked at",
       kHeader + "  2 BBB00002 h                   1       9\n" + row1 + kDashes + kTotals, 1, 1,
       830},
      {"later No. lines are rows", kHeader + kDashes + row1 + kHeader + kDashes + kTotals, 1, 1,
       830},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBack r = ReadPrevious(c.bytes);
    EXPECT_EQ(c.result, r.result);
    EXPECT_EQ(c.count, r.engine->m_prevCount);
    EXPECT_EQ(c.totalBytes, r.engine->m_prevTotalBytes);
  }
}

TEST(PreviousReport, RowRules) {
  // The last row of a rank wins; a row ending before a found column is
  // skipped and leaves no trace.
  std::string text = kHeader + kDashes + Row(1, "AAA00001", 5, 420) + Row(1, "BBB00002", 3, 260) +
                     "  2 CCC00003 h                   4\n" + Row(3, "DDD00004", 2, -150) +
                     kDashes + kTotals;
  ReadBack r = ReadPrevious(text);
  EXPECT_EQ(1, r.result);
  EXPECT_EQ(3, r.engine->m_prevCount);
  EXPECT_STREQ("BBB00002", r.engine->m_prevPosters[0].id);
  EXPECT_EQ(3, r.engine->m_prevPosters[0].times);
  EXPECT_STREQ("", r.engine->m_prevPosters[1].id);
  EXPECT_EQ(-150, r.engine->m_prevPosters[2].bytes);

  // CR LF reads like LF.
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  ReadBack r2 = ReadPrevious(crlf);
  EXPECT_EQ(1, r2.result);
  EXPECT_EQ(3, r2.engine->m_prevCount);
  EXPECT_EQ(830, r2.engine->m_prevTotalBytes);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(r.engine->m_prevPosters[i].id, r2.engine->m_prevPosters[i].id);
    EXPECT_EQ(r.engine->m_prevPosters[i].bytes, r2.engine->m_prevPosters[i].bytes);
  }

  // A report without its messages column: every row 0 messages, and the
  // messages change is off for this run.
  std::string noTimes = "No. ID       Handle              \x8E\x9A\x90\x94\n" +
                        std::string(36, '-') + "\n" + "  1 AAA00001 alpha                420\n" +
                        std::string(36, '-') + "\n" + "  1          total                420\n";
  ReadBack r3 = ReadPrevious(noTimes);
  EXPECT_EQ(1, r3.result);
  EXPECT_EQ(0, r3.engine->m_settings.OutTimes2);
  EXPECT_NE(0, r3.engine->m_settings.OutBytes2);
  EXPECT_EQ(0, r3.engine->m_prevPosters[0].times);
  EXPECT_EQ(420, r3.engine->m_prevPosters[0].bytes);
  EXPECT_EQ(420, r3.engine->m_prevTotalBytes);
}

TEST(PreviousReport, HandEditedHeaderIsReadAtItsPositions) {
  // A header line no column selection produces: the columns are found
  // by their texts all the same.
  std::string text = std::string("No.  ID        \x89\xF1\x90\x94 xx\n") + "--\n" +
                     "  1  AAA00001    12 xx\n" + "  2  BBB00002     7\n" + kDashes +
                     "               19\n";
  ReadBack r = ReadPrevious(text);
  EXPECT_EQ(1, r.result);
  EXPECT_EQ(2, r.engine->m_prevCount);
  EXPECT_EQ(12, r.engine->m_prevPosters[0].times);
  EXPECT_EQ(7, r.engine->m_prevPosters[1].times);
  EXPECT_EQ(19, r.engine->m_prevTotalTimes);
}

// Hand-edited rows and totals lines. A cell is wide only when its number
// begins inside its field and runs past the field's end; then the rest of
// the line moves by the overflow. A number that begins only after its
// field's end is read as the field's %<width>d reads it there (blanks
// skipped, at most the width in characters), and nothing moves.
TEST(PreviousReport, HandEditedCells) {
  // Messages, bytes and lines only. From byte 29 on, every line has:
  // 29 blank, 30-33 messages, 34 blank, 35-41 bytes, 42 blank, 43-48 lines.
  const std::string counts =
      "No. ID       Handle           \x89\xF1\x90\x94    \x8E\x9A\x90\x94   \x8D\x73\x90\x94\n";
  // The default comparing columns. From byte 39 on: 39 blank, 40-43
  // messages, 44-50 their change "(%+5d)", 51-57 bytes, 58 blank, 59-65
  // bytes per message, 66 blank, 67-71 share.
  const std::string comparing =
      "No. Last(+/-) ID       Handle           \x89\xF1\x90\x94          \x8E\x9A\x90\x94  "
      "\x8E\x9A\x81\x5E\x89\xF1 \x94\xE4\x97\xA6%\n";
  struct Case {
    const char* name;
    bool compare;      // under `comparing`, else under `counts`
    std::string tail;  // the line from byte 29 (39 under `comparing`) on
    bool stored;       // as a row; in the totals line an unread count is 0
    int32_t times, bytes, lines;
  };
  const Case cases[] = {
      {"as written", false, "    5     420     12", true, 5, 420, 12},
      {"blank messages cell, the bytes in their own", false, "          420     12", true, 420, 420,
       12},
      {"blank messages cell, seven-digit bytes", false, "      1234567     12", true, 1234, 1234567,
       12},
      {"blank lines cell", false, "    5     420", false, 5, 420, 0},
      // 420 begins inside the bytes field and runs two bytes past it: the
      // lines moved by two.
      {"blanks before a number that runs past its field", false, "    5       420     12", true, 5,
       420, 12},
      // The 5 begins past the messages field: nothing moves, and the bytes
      // and lines fields hold the 5 and the 0 of 420.
      {"blanks that push a number past its field", false, "      5     420     12", true, 5, 5, 0},
      {"wide bytes next to a blank messages cell", false, "      12345678     12", true, 1234,
       12345678, 12},
      {"wide messages next to a blank bytes cell", false, " 12345             12", true, 12345, 12,
       12},
      // Unmoved, the lines field would begin at the 9.
      {"ten-digit bytes move the lines by three", false, "    5 1234567890     12", true, 5,
       1234567890, 12},
      {"comparing, as written", true, "    5(   +1)    420    84.0  20.0", true, 5, 420, 0},
      // The sign begins past the five bytes of "%+5d": nothing moves, and
      // the bytes field holds the +20.
      {"blanks added inside the brackets", true, "    5(      +20)    420    84.0  20.0", true, 5,
       20, 0},
      {"wide change", true, "    5(+123456)    420    84.0  20.0", true, 5, 420, 0},
      {"wide change with blanks inside the brackets", true, "    5(  +123456)    420    84.0  20.0",
       true, 5, 420, 0},
      {"blank change cell", true, "    5           420    84.0  20.0", true, 5, 420, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dashes = std::string(c.compare ? 72 : 49, '-') + "\n";
    const std::string rank = c.compare ? "  1   1(  +0) " : "  1 ";
    const std::string handle = " h               ";
    // The edited line as row 1 and as the totals line; row 2 as written.
    const std::string text =
        (c.compare ? comparing : counts) + dashes + rank + "AAA00001" + handle + c.tail + "\n" +
        (c.compare ? "  2   2(  +0) BBB00002" + handle + "    5(   +1)    420    84.0  20.0\n"
                   : "  2 BBB00002" + handle + "    5     420     12\n") +
        dashes + rank + "        " + " total           " + c.tail + "\n";
    ReadBack r = ReadPrevious(text);
    EXPECT_EQ(1, r.result);
    const PosterRecord& first = r.engine->m_prevPosters[0];
    if (c.stored) {
      EXPECT_STREQ("AAA00001", first.id);
      EXPECT_EQ(c.times, first.times);
      EXPECT_EQ(c.bytes, first.bytes);
      EXPECT_EQ(c.lines, first.lines);
    } else {
      EXPECT_STREQ("", first.id);
    }
    EXPECT_STREQ("BBB00002", r.engine->m_prevPosters[1].id);
    EXPECT_EQ(420, r.engine->m_prevPosters[1].bytes);
    EXPECT_EQ(c.times, r.engine->m_prevTotalTimes);
    EXPECT_EQ(c.bytes, r.engine->m_prevTotalBytes);
    EXPECT_EQ(c.lines, r.engine->m_prevTotalLines);
  }
}

TEST(PreviousReport, NumbersPastTheirFieldElsewhere) {
  // A dash line longer than a piece: its second piece, forty blanks and a
  // number, is the totals line. 830 begins past the messages field (30-33),
  // and inside the bytes field (35-41), which it overruns by one.
  const std::string header = "No. ID       Handle           \x89\xF1\x90\x94    \x8E\x9A\x90\x94\n";
  ReadBack r = ReadPrevious(header + std::string(41, '-') + "\n" +
                            "  1 AAA00001 h                   5     420\n" + std::string(199, '-') +
                            std::string(40, ' ') + "830\n");
  EXPECT_EQ(1, r.result);
  EXPECT_EQ(420, r.engine->m_prevPosters[0].bytes);
  EXPECT_EQ(830, r.engine->m_prevTotalTimes);
  EXPECT_EQ(830, r.engine->m_prevTotalBytes);

  // A header line that no column selection writes: the fields stay at
  // their header positions and are read by the same rule.
  ReadBack h = ReadPrevious(std::string("No.  ID        \x89\xF1\x90\x94 xx\n") + "--\n" +
                            "  1  AAA00001      1234567\n" + "  2  BBB00002    12345\n" +
                            std::string(16, '-') + "\n" + "                  777\n");
  EXPECT_EQ(1, h.result);
  EXPECT_EQ(1234, h.engine->m_prevPosters[0].times);   // begins past its field
  EXPECT_EQ(12345, h.engine->m_prevPosters[1].times);  // begins inside: read whole
  EXPECT_EQ(777, h.engine->m_prevTotalTimes);
}

TEST(PreviousReport, SameFileAsTheOutput) {
  TempDir dir;
  std::string log = NumberedHeader(1, "AAA00001", "alpha") + Body(30, 2);
  std::string in = dir.Write("forum.log", log);
  std::string out = dir.File("report.txt");
  {
    auto first = MakeEngine();
    first->m_settings = DefaultReportSettings();
    ASSERT_EQ(1, first->Run(in.c_str(), out.c_str(), nullptr));
  }
  dir.Write("forum.log", log + NumberedHeader(2, "AAA00001", "alpha") + Body(10, 1));
  auto second = MakeEngine();
  second->m_settings = DefaultReportSettings();
  ASSERT_EQ(1, second->Run(in.c_str(), out.c_str(), out.c_str()));
  std::vector<std::string> lines = ReportLines(dir.Read("report.txt"));
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("  1   1(  +0) AAA00001 alpha               2(   +1)     40    20.0 100.0", lines[3]);
}

// The report writes every ID padded with blanks to 8 bytes and reads it
// back up to the first blank: a row's ID is padded again before it is
// matched, so an ID that ends in blanks finds its row, by the index and
// by the search alike, and a shorter ID of a table filled otherwise still
// finds it too.
TEST(PreviousReport, PaddedIdsFindTheirRows) {
  auto e = MakeEngine();
  std::strcpy(e->m_prevPosters[0].id, "BOT");
  std::strcpy(e->m_prevPosters[1].id, "GUEST07");
  std::strcpy(e->m_prevPosters[2].id, "ABCDEFGH");
  std::strcpy(e->m_prevPosters[3].id, "A");
  e->m_prevCount = 4;
  struct Case {
    const char* id;
    int slot;
  };
  const Case cases[] = {
      {"BOT     ", 0}, {"BOT", 0},       {"GUEST07 ", 1},  {"GUEST07", 1},   {"ABCDEFGH", 2},
      {"A       ", 3}, {"BOT    X", -1}, {"BOTS    ", -1}, {" BOT    ", -1}, {"", -1},
  };
  for (bool indexed : {false, true}) {
    if (indexed) e->IndexPrevPosters();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(indexed ? "index: '" : "search: '") + c.id + "'");
      EXPECT_EQ(c.slot, e->FindPrevSlot(c.id));
    }
  }
}

// The same through two runs: a poster whose ID ends in blanks keeps its
// rank, as every other does.
TEST(PreviousReport, PaddedIdsKeepTheirRankAcrossRuns) {
  TempDir dir;
  const std::string log = NumberedHeader(1, "BOT     ", "bot") + Body(30, 2) +
                          NumberedHeader(2, "A       ", "a") + Body(20, 1) +
                          NumberedHeader(3, "ABCDEFGH", "full") + Body(10, 1);
  const std::string in = dir.Write("forum.log", log);
  const std::string prev = dir.File("prev.txt");
  const std::string out = dir.File("report.txt");
  ASSERT_EQ(1, MakeEngine()->Run(in.c_str(), prev.c_str(), nullptr));
  ASSERT_EQ(1, MakeEngine()->Run(in.c_str(), out.c_str(), prev.c_str()));
  std::vector<std::string> lines = ReportLines(dir.Read("report.txt"));
  ASSERT_EQ(8u, lines.size());
  EXPECT_EQ("  1   1(  +0) BOT      bot                 1(   +0)     30    30.0  33.3", lines[3]);
  EXPECT_EQ("  2   2(  +0) A        a                   1(   +0)     20    20.0  33.3", lines[4]);
  EXPECT_EQ("  3   3(  +0) ABCDEFGH full                1(   +0)     10    10.0  33.3", lines[5]);
}

}  // namespace
