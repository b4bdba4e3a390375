// The run's summary: what the reading counts (messages by header layout,
// the body before the first header, chunks and bytes, posters a full table
// drops), what the comparison found, and that a log read in parts gives
// the figures one stream gives.
#include "engine/table/run_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine_fixture.h"

namespace {

// `result` is -1 until Run has returned, and `report` stays empty when the run leaves no file.
struct Summarised {
  int result = -1;
  RunSummary summary;
  std::string report;
};

// Runs a new engine on `log` in a temporary directory of its own and copies out the summary and
// the report before both are gone. A null `prev` means that no comparison is asked for, while an
// empty string is a previous report without content.
Summarised Summarise(const std::string& log, const std::string* prev = nullptr,
                     const ReportSettings& settings = DefaultReportSettings(), int threads = 1) {
  TempDir dir;
  std::string in = dir.Write("forum.log", log);
  // Declared out here because Run gets a pointer into it.
  std::string prevPath;
  if (prev != nullptr) prevPath = dir.Write("previous.txt", *prev);
  auto engine = MakeEngine();
  engine->m_settings = settings;
  engine->SetReadingThreads(threads, 1);
  Summarised s;
  s.result = engine->Run(in.c_str(), dir.File("report.txt").c_str(),
                         prev != nullptr ? prevPath.c_str() : nullptr);
  s.summary = engine->m_summary;
  if (dir.Exists("report.txt")) s.report = dir.Read("report.txt");
  return s;
}

// The LF is kept. Without one, npos + 1 wraps to 0 and the result is empty.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

TEST(RunSummary, ReadingFigures) {
  const std::string numbered = NumberedHeader(1, "AAA00001", "tanuki");
  // Of a numbered header only this line enters the chunk and byte figures; the lines it takes with
  // it do not.
  const std::string numberedLine = FirstLine(numbered);
  const std::string hp = HpHeader("BBB00002", "RE:title/kitsune");
  const std::string l200(200, 'a');
  struct Case {
    const char* name;
    std::string log;
    int64_t numbered, hp;
    int32_t leadLines, leadBytes;
    int64_t chunks, bytes;
  };
  // In the case with both layouts, the 7 chunks are three lines before the first header, an HP
  // header, its body line, the numbered header and the last HP header. The lead figures stay at 3
  // lines and 5 bytes, because body after the first header belongs to a message. In the CR LF
  // case, "pre\r\n" counts as 4 bytes and "x\r\n" as 2.
  const Case cases[] = {
      {"an empty log", "", 0, 0, 0, 0, 0, 0},
      {"text without a header: all of it before the first header", "abc\nde\n", 0, 0, 2, 7, 2, 7},
      // The two lines a numbered header takes with it are part of it.
      {"text, a numbered header and its body", "pre\n" + numbered + "body\n", 1, 0, 1, 4, 3,
       static_cast<int64_t>(4 + numberedLine.size() + 5)},
      {"an HP header and a line of three chunks", hp + l200 + "\n", 0, 1, 0, 0, 4,
       static_cast<int64_t>(hp.size() + 201)},
      {"CR LF reads as one byte", "pre\r\n" + hp + "x\r\n", 0, 1, 1, 4, 3,
       static_cast<int64_t>(4 + hp.size() + 2)},
      {"both layouts, the body before the first counted once",
       "a\n\nb\n" + hp + "x\n" + numbered + hp, 1, 2, 3, 5, 7,
       static_cast<int64_t>(5 + 2 * hp.size() + 2 + numberedLine.size())},
      {"nothing after a 1A is read", "a\n\x1A" + numbered, 0, 0, 1, 2, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Summarised s = Summarise(c.log);
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(c.numbered, s.summary.headers[kNumberedLayout]);
    EXPECT_EQ(c.hp, s.summary.headers[kHpLayout]);
    EXPECT_EQ(c.leadLines, s.summary.leadLines);
    EXPECT_EQ(c.leadBytes, s.summary.leadBytes);
    EXPECT_EQ(c.chunks, s.summary.chunks);
    EXPECT_EQ(c.bytes, s.summary.bytes);
    // These logs come nowhere near filling the table, and Summarise was given no previous report.
    EXPECT_EQ(0, s.summary.postersDropped);
    EXPECT_EQ(Comparison::kNotAsked, s.summary.comparison);
  }
}

// 1025 posters fill the table; then new IDs find no room while the known
// ones are still counted.
std::string FullTableLog(int extraIds, int messagesEach) {
  // Each round gives every extra ID one message and follows it with one from P0000007, which
  // already has a slot. Dropped and kept messages thus alternate, and a dropped one must not
  // disturb the booking of the next.
  std::string log;
  char id[16];
  for (int i = 0; i < kPosterSlots; ++i) {
    snprintf(id, sizeof id, "P%07d", i);
    log += HpHeader(id, "p" + std::to_string(i) + ":t") + "x\n";
  }
  for (int m = 0; m < messagesEach; ++m) {
    for (int i = 0; i < extraIds; ++i) {
      snprintf(id, sizeof id, "N%07d", i);
      log += NumberedHeader(m, id, "new") + "dropped\n";
      log += HpHeader("P0000007", "p7:t") + "kept\n";
    }
  }
  return log;
}

TEST(RunSummary, PostersAndMessagesAFullTableDrops) {
  // Three extra IDs in two rounds make 6 dropped messages and 6 kept ones.
  Summarised s = Summarise(FullTableLog(3, 2));
  ASSERT_EQ(1, s.result);
  EXPECT_EQ(kPosterSlots, s.summary.posters);
  // Counts IDs and not messages: each of the three comes twice.
  EXPECT_EQ(3, s.summary.postersDropped);
  EXPECT_TRUE(s.summary.postersDroppedExact);
  EXPECT_EQ(6, s.summary.messagesDropped);
  // Messages() includes the dropped ones, hence 6 + 6 = 12 above the table's own.
  EXPECT_EQ(kPosterSlots + 12, s.summary.Messages());

  // A table filled to its last slot has dropped nothing yet.
  Summarised none = Summarise(FullTableLog(0, 0));
  EXPECT_EQ(kPosterSlots, none.summary.posters);
  EXPECT_EQ(0, none.summary.postersDropped);
  EXPECT_EQ(0, none.summary.messagesDropped);
}

TEST(DroppedIdSet, CountsEachIdOnceAndStopsAtItsLimit) {
  DroppedIdSet set;
  EXPECT_TRUE(set.Add("AAAAAAAA"));
  EXPECT_FALSE(set.Add("AAAAAAAA"));
  EXPECT_TRUE(set.Add("AAAAAAAB"));
  // The two IDs above already count towards the limit. The generated ones are all digits, so they
  // cannot repeat either of them.
  int added = 2;
  char id[16];
  for (int i = 0; added < DroppedIdSet::kMaxIds; ++i) {
    snprintf(id, sizeof id, "%08d", i);
    if (set.Add(id)) ++added;
  }
  // Being full is not being saturated: that needs a further new ID to be refused, as the next line
  // does.
  EXPECT_FALSE(set.Saturated());
  EXPECT_FALSE(set.Add("ZZZZZZZZ"));
  EXPECT_TRUE(set.Saturated());
  // Add returns false both for a known ID and for one without room; only Saturated tells that IDs
  // were refused.
  EXPECT_FALSE(set.Add("AAAAAAAA"));
}

// Threads that add IDs side by side, many of them the same, count each
// distinct ID once and reach the limit where one thread adding them all in
// any order would: below it, at it exactly, past it, and after IDs added
// the one-thread way.
TEST(DroppedIdSet, SharedAddsCountAsOneThreadWould) {
  const int kLimit = 1024;
  struct Case {
    int distinct;
    int addedBefore;  // by Add, before the threads
    int expectCounted;
    bool expectSaturated;
  };
  const Case cases[] = {{700, 0, 700, false},          {kLimit, 0, kLimit, false},
                        {kLimit + 1, 0, kLimit, true}, {5000, 0, kLimit, true},
                        {900, 300, 900, false},        {kLimit + 40, 500, kLimit, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.distinct) + " distinct IDs, " + std::to_string(c.addedBefore) +
                 " added before");
    for (int round = 0; round < 20; ++round) {
      DroppedIdSet set(kLimit);
      int counted = 0;
      char id[16];
      for (int i = 0; i < c.addedBefore; ++i) {
        snprintf(id, sizeof id, "%08d", i);
        if (set.Add(id)) ++counted;
      }
      set.Reserve();
      const int kThreads = 6;
      std::vector<std::thread> threads;
      std::vector<int> counts(kThreads, 0);
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          // Every thread meets every ID, each from its own place on.
          std::mt19937 rng(static_cast<unsigned>(round * kThreads + t));
          for (int k = 0; k < c.distinct; ++k) {
            char mine[16];
            snprintf(mine, sizeof mine, "%08d", (k + t * 131) % c.distinct);
            if (set.AddShared(mine)) ++counts[static_cast<size_t>(t)];
            if (rng() % 4 == 0 && set.AddShared(mine)) ++counts[static_cast<size_t>(t)];
          }
        });
      }
      for (std::thread& t : threads) t.join();
      for (int n : counts) counted += n;
      EXPECT_EQ(c.expectCounted, counted);
      EXPECT_EQ(c.expectSaturated, set.Saturated());
      // And the one-thread Add goes on from there.
      EXPECT_FALSE(set.Add("00000000"));
    }
  }
}

// ForgetShared takes back what AddShared recorded since the last Reserve,
// and nothing else: the IDs added the one-thread way, those shared in an
// earlier round, and a limit reached before.
TEST(DroppedIdSet, ForgetsOnlyTheLatestSharedAdds) {
  DroppedIdSet set(64);
  EXPECT_TRUE(set.Add("ADDED001"));
  set.Reserve();
  EXPECT_TRUE(set.AddShared("EARLIER1"));
  set.Reserve();
  EXPECT_TRUE(set.AddShared("LATER001"));
  EXPECT_FALSE(set.AddShared("ADDED001"));
  set.ForgetShared();
  EXPECT_FALSE(set.Add("ADDED001"));
  EXPECT_FALSE(set.Add("EARLIER1"));
  EXPECT_TRUE(set.Add("LATER001"));
  EXPECT_FALSE(set.Saturated());

  // Full before the shared round: still full after it is forgotten.
  DroppedIdSet full(2);
  EXPECT_TRUE(full.Add("AAAAAAA1"));
  EXPECT_TRUE(full.Add("AAAAAAA2"));
  EXPECT_FALSE(full.Add("AAAAAAA3"));
  ASSERT_TRUE(full.Saturated());
  full.Reserve();
  EXPECT_FALSE(full.AddShared("AAAAAAA4"));
  full.ForgetShared();
  EXPECT_TRUE(full.Saturated());

  // A limit first passed by the shared round goes with it.
  DroppedIdSet passed(2);
  EXPECT_TRUE(passed.Add("BBBBBBB1"));
  passed.Reserve();
  EXPECT_TRUE(passed.AddShared("BBBBBBB2"));
  EXPECT_FALSE(passed.AddShared("BBBBBBB3"));
  ASSERT_TRUE(passed.Saturated());
  passed.ForgetShared();
  EXPECT_FALSE(passed.Saturated());
  EXPECT_TRUE(passed.Add("BBBBBBB3"));
}

TEST(RunSummary, ComparisonFigures) {
  // AAA00001 and BBB00002 are in both logs, DDD00004 only in the old one and CCC00003 only in the
  // new, so 2 of 3 previous rows can match.
  const std::string previousLog = HpHeader("AAA00001", "a:t") + "x\n" +
                                  HpHeader("BBB00002", "b:t") + "xx\n" +
                                  HpHeader("DDD00004", "d:t") + "xxx\n";
  const std::string log = HpHeader("AAA00001", "a:t") + "y\n" + HpHeader("BBB00002", "b:t") +
                          "y\n" + HpHeader("CCC00003", "c:t") + "y\n";
  // The default settings leave the byte change off, so it has to be asked for before the summary
  // can report it as turned off.
  ReportSettings withBytesChange = DefaultReportSettings();
  withBytesChange.OutBytes2 = 1;
  ReportSettings noMessages = DefaultReportSettings();
  noMessages.OutTimes1 = 0;
  ReportSettings noBytes = DefaultReportSettings();
  noBytes.OutBytes1 = 0;

  const std::string full = Summarise(previousLog).report;
  std::vector<std::string> lines = ReportLines(full);
  // Version line, headings, dashes, three posters at index 3 to 5, dashes and totals.
  ASSERT_EQ(8u, lines.size());
  // A report edited by hand: the first rank given twice to one ID.
  std::vector<std::string> twice = lines;
  // Copies the first poster's row under rank 2. The erase then removes the row that held rank 2,
  // now at index 5, so the ranks still run 1, 2, 3 and only the ID repeats.
  twice.insert(twice.begin() + 4, twice[3].substr(0, 2) + "2" + twice[3].substr(3));
  twice.erase(twice.begin() + 5);

  struct Case {
    const char* name;
    std::string prev;
    ReportSettings settings;
    Comparison comparison;
    int32_t rowsRead, rowsMatched;
    bool timesOff, bytesOff;
  };
  // A change column counts as turned off only when the settings ask for it and the previous report
  // lacks its figure, so the same report without bytes gives true with the byte change wanted and
  // false without. A file lacking its totals line is rejected after its rows were read: 3 read, 0
  // matched.
  const Case cases[] = {
      {"two of three rows matched", full, withBytesChange, Comparison::kMade, 3, 2, false, false},
      {"no messages column: its change column off",
       Summarise(previousLog, nullptr, noMessages).report, DefaultReportSettings(),
       Comparison::kMade, 3, 2, true, false},
      {"no byte column, and the user wanted its change",
       Summarise(previousLog, nullptr, noBytes).report, withBytesChange, Comparison::kMade, 3, 2,
       false, true},
      {"no byte column, and the user had its change off",
       Summarise(previousLog, nullptr, noBytes).report, DefaultReportSettings(), Comparison::kMade,
       3, 2, false, false},
      {"one ID in two rows: only the first can match", CrLfLines(twice), DefaultReportSettings(),
       Comparison::kMade, 3, 1, false, false},
      {"an empty file", "", DefaultReportSettings(), Comparison::kNoRows, 0, 0, false, false},
      {"a file of other text", "hello\r\nNo. of posters: 3\r\n", DefaultReportSettings(),
       Comparison::kNoRows, 0, 0, false, false},
      {"rows, then the file ends right after the dashes",
       CrLfLines(std::vector<std::string>(lines.begin(), lines.end() - 1)), DefaultReportSettings(),
       Comparison::kNoTotals, 3, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Summarised s = Summarise(log, &c.prev, c.settings);
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(c.comparison, s.summary.comparison);
    EXPECT_EQ(c.rowsRead, s.summary.prevRowsRead);
    EXPECT_EQ(c.rowsMatched, s.summary.prevRowsMatched);
    EXPECT_EQ(c.timesOff, s.summary.timesChangeOff);
    EXPECT_EQ(c.bytesOff, s.summary.bytesChangeOff);
    // No case asks for the change in lines, so there is nothing to turn off.
    EXPECT_FALSE(s.summary.linesChangeOff);
    EXPECT_EQ(c.comparison == Comparison::kMade ? nullptr : ComparisonDropReason(c.comparison),
              ComparisonDropReason(s.summary.comparison));
  }
}

void ExpectSameSummary(const RunSummary& a, const RunSummary& b) {
  EXPECT_EQ(a.headers[kNumberedLayout], b.headers[kNumberedLayout]);
  EXPECT_EQ(a.headers[kHpLayout], b.headers[kHpLayout]);
  EXPECT_EQ(a.chunks, b.chunks);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.sawHeader, b.sawHeader);
  EXPECT_EQ(a.leadLines, b.leadLines);
  EXPECT_EQ(a.leadBytes, b.leadBytes);
  EXPECT_EQ(a.posters, b.posters);
  EXPECT_EQ(a.postersDropped, b.postersDropped);
  EXPECT_EQ(a.postersDroppedExact, b.postersDroppedExact);
  EXPECT_EQ(a.messagesDropped, b.messagesDropped);
}

// The dropped posters' figure is the same whichever way a log is read, in
// one stream or in parts on any number of threads: the distinct IDs that
// found no room, exactly, up to the limit of DroppedIdSet, and beyond it
// the limit, told as "at least".
TEST(RunSummary, DroppedFigureIsTheSameOnAnyNumberOfThreads) {
  struct Case {
    const char* name;
    int ids;
  };
  const int limit = DroppedIdSet::kMaxIds;
  const Case cases[] = {
      {"30,000 IDs into a table of 1025", 30000},
      {"more dropped IDs than the set keeps apart", kPosterSlots + limit + 3000},
      // With two parts, the rest of each drops more IDs than the limit.
      {"more than the limit in the rest of one part", kPosterSlots + 2 * limit + 3000},
  };
  std::mt19937 rng(25);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every ID twice, in a random order.
    std::vector<int> order;
    for (int i = 0; i < c.ids; ++i) order.insert(order.end(), {i, i});
    std::shuffle(order.begin(), order.end(), rng);
    std::string log;
    std::set<int> members;
    int64_t droppedMessages = 0;
    char id[16];
    for (int i : order) {
      snprintf(id, sizeof id, "D%07d", i);
      log += HpHeader(id, "h:t") + "b\n";
      if (members.count(i) == 0 && static_cast<int>(members.size()) < kPosterSlots)
        members.insert(i);
      if (members.count(i) == 0) ++droppedMessages;
    }
    const int64_t distinct = c.ids - kPosterSlots;
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      Summarised s = Summarise(log, nullptr, DefaultReportSettings(), threads);
      ASSERT_EQ(1, s.result);
      EXPECT_EQ(distinct < limit ? distinct : limit, s.summary.postersDropped);
      EXPECT_EQ(distinct <= limit, s.summary.postersDroppedExact);
      EXPECT_EQ(droppedMessages, s.summary.messagesDropped);
    }
  }
}

TEST(RunSummary, PartsGiveTheFiguresOfOneStream) {
  // The seed is fixed, and the C++ standard defines this generator's output exactly, so each run
  // builds the same logs and a failure can be repeated.
  std::mt19937 rng(14);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  struct Round {
    const char* name;
    int idPool;  // a pool past the table fills it; past two tables a part overflows
    // The log is extended until it has at least this many bytes.
    size_t size;
    int threads;  // 0: 2 to 7
  };
  const Round rounds[] = {{"few posters", 6, 90000, 0},
                          {"a table that fills in a later part", 1800, 300000, 0},
                          {"parts with more IDs than their tables", 50000, 600000, 2}};
  for (const Round& r : rounds) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(std::string(r.name) + ", log " + std::to_string(k));
      // Body before the first header, which may run into a later part.
      std::string log(static_cast<size_t>(pick(3)) * 40000, 'L');
      // An LF at every 61st byte makes lines of 60 letters. The lead is 0, 40000 or 80000 bytes,
      // and in a log of about 90000 the longest runs past the middle, so with two or more parts a
      // later one also begins before any header.
      for (size_t i = 0; i < log.size(); i += 61) log[i] = '\n';
      char id[16];
      while (log.size() < r.size) {
        snprintf(id, sizeof id, "I%07d", pick(r.idPool));
        // One pick in five is a numbered header and one is plain text; the other three are HP
        // headers. The text runs to 249 letters, so it can take several chunks, and its CR LF must
        // count as one byte wherever the log is divided.
        switch (pick(5)) {
          case 0: log += NumberedHeader(pick(99999), id, "n") + "body\n"; break;
          case 1: log += std::string(static_cast<size_t>(pick(250)), 'w') + "\r\n"; break;
          default: log += HpHeader(id, "h:t") + "b\n"; break;
        }
      }
      // The third log of each round ends early at a 1A near its middle, so what parts behind it
      // read must not show up in the figures.
      if (k == 2) log.insert(log.size() / 2 + static_cast<size_t>(pick(1000)), 1, '\x1A');
      // One thread gives the figures of a single stream, which the run in parts has to reproduce.
      Summarised one = Summarise(log);
      Summarised parts = Summarise(log, nullptr, DefaultReportSettings(),
                                   r.threads != 0 ? r.threads : 2 + pick(6));
      ASSERT_EQ(1, one.result);
      ASSERT_EQ(1, parts.result);
      ExpectSameSummary(one.summary, parts.summary);
      // The reports differ only in the path on their first line.
      EXPECT_EQ(one.report.substr(one.report.find('\n')),
                parts.report.substr(parts.report.find('\n')));
      // The log cut by a 1A is excepted, because what is left may hold too few IDs to overflow the
      // table.
      if (r.idPool > kPosterSlots && k != 2) {
        EXPECT_GT(one.summary.postersDropped, 0);
      }
    }
  }
}

TEST(RunSummary, FiguresAsNamesAndValues) {
  RunSummary s;
  // The summary is filled in by hand, so the figures show the formatting alone: messages_found is
  // 4 + 5 = 9.
  s.headers[kNumberedLayout] = 4;
  s.headers[kHpLayout] = 5;
  s.posters = 3;
  s.postersDropped = 2;
  s.postersDroppedExact = false;
  s.comparison = Comparison::kMade;
  s.bytesChangeOff = true;
  s.linesChangeOff = true;
  SummaryFigure f[kMaxSummaryFigures];
  int n = SummaryFigures(s, "prev.txt", f, kMaxSummaryFigures);
  std::string all;
  for (int i = 0; i < n; ++i) all += std::string(f[i].name) + "=" + f[i].value + ";";
  // Searching the joined text for several figures at once also checks that they come in this order
  // with nothing between them.
  EXPECT_NE(std::string::npos, all.find("messages_found=9;messages_numbered_header=4;"
                                        "messages_hp_header=5;posters_found=3;"
                                        "posters_dropped=2;posters_dropped_exact=false;"));
  EXPECT_NE(std::string::npos, all.find("previous_report=prev.txt;comparison=made;"));
  // Only the columns turned off are named, in one value separated by a blank; the messages column
  // is not off and does not appear.
  EXPECT_NE(std::string::npos, all.find("change_columns_off=bytes lines;"));

  RunSummary plain;
  n = SummaryFigures(plain, nullptr, f, kMaxSummaryFigures);
  // Without this flag the loop would pass even if the figure were missing: with no previous report
  // it must still be listed, with a null value.
  bool sawPrevious = false;
  for (int i = 0; i < n; ++i) {
    if (std::string(f[i].name) == "previous_report") {
      sawPrevious = true;
      EXPECT_EQ(SummaryKind::kNull, f[i].kind);
    }
    if (std::string(f[i].name) == "comparison") {
      EXPECT_EQ("none", f[i].value);
    }
  }
  EXPECT_TRUE(sawPrevious);
}

}  // namespace
