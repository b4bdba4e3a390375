// Tables of more than 1025 posters: every rule of the default table holds
// at any size (first appearance decides membership, a full table drops new
// IDs, the ranking order), a report of thousands of rows reads back as the
// previous report, and what a full table drops is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/engine_fixture.h"
#include "tests/support/reference_model.h"

namespace {

std::vector<std::string> Ids(int n, const char* prefix = "P") {
  std::vector<std::string> ids;
  char id[32];
  for (int i = 0; i < n; ++i) {
    snprintf(id, sizeof id, "%s%07d", prefix, i);
    ids.push_back(std::string(id).substr(0, 8));
  }
  return ids;
}

// Every ID of `ids` once, in a random order, then `more` messages of IDs
// drawn from all of them.
std::vector<LogMessage> EveryIdThenMore(std::mt19937& rng, std::vector<std::string> ids, int more) {
  std::shuffle(ids.begin(), ids.end(), rng);
  std::vector<LogMessage> messages = RandomMessages(rng, static_cast<int>(ids.size()), ids);
  for (size_t i = 0; i < ids.size(); ++i) messages[i].id = ids[i];
  std::vector<LogMessage> rest = RandomMessages(rng, more, ids);
  messages.insert(messages.end(), rest.begin(), rest.end());
  return messages;
}

struct Outcome {
  int result = -1;
  std::string report;
  std::unique_ptr<CLogAnalyzer> engine;
};

// One run of the engine on the log at `path`, with a table of `maxPosters`
// and `threads` reading threads (parts of any size).
Outcome RunOn(const TempDir& dir, const std::string& path, int maxPosters, int threads,
              ReportSettings settings = DefaultReportSettings()) {
  Outcome r;
  r.engine = MakeEngine();
  r.engine->m_settings = settings;
  EXPECT_TRUE(r.engine->SetMaxPosters(maxPosters));
  r.engine->SetReadingThreads(threads, 1);
  const std::string out = dir.File("report-" + std::to_string(threads) + ".txt");
  r.result = r.engine->Run(path.c_str(), out.c_str(), nullptr);
  r.report = ReadFileBytes(out);
  return r;
}

TEST(LargeTable, FiveThousandPostersGiveFiveThousandRowsInTheExchangeOrder) {
  std::mt19937 rng(5000);
  TempDir dir;
  const std::string path = dir.Write("forum.log", LogText(EveryIdThenMore(rng, Ids(5000), 3000)));
  for (int maxPosters : {5000, 20000, kPosterSlots}) {
    SCOPED_TRACE("a table of " + std::to_string(maxPosters));
    // The literal procedure, one chunk at a time.
    auto reference = MakeEngine();
    ASSERT_TRUE(reference->SetMaxPosters(maxPosters));
    ASSERT_TRUE(reference::PlainReadingLoop(*reference, path));
    for (int threads : {1, 4}) {
      Outcome r = RunOn(dir, path, maxPosters, threads);
      ASSERT_EQ(1, r.result);
      ExpectSameTable(*reference, *r.engine);
      // Version line, header, dashes, the rows, dashes, totals.
      const int rows = std::min(maxPosters, 5000);
      EXPECT_EQ(static_cast<size_t>(rows) + 5, ReportLines(r.report).size());
    }
  }
}

TEST(LargeTable, ManyThousandsOfPostersRankByTheTieRule) {
  // 40,000 posters, most of them tied with thousands of others: the rule
  // the exchange procedure gives, checked at a size it cannot be run at.
  std::mt19937 rng(40000);
  const std::vector<LogMessage> messages = EveryIdThenMore(rng, Ids(40000), 20000);
  std::map<std::string, int> firstSeen;
  for (const LogMessage& m : messages) firstSeen.emplace(m.id, static_cast<int>(firstSeen.size()));
  TempDir dir;
  const std::string path = dir.Write("forum.log", LogText(messages));
  for (int32_t sorttype : {0, 1, 2}) {
    ReportSettings settings = DefaultReportSettings();
    settings.Sorttype = sorttype;
    Outcome one = RunOn(dir, path, 40000, 1, settings);
    Outcome parts = RunOn(dir, path, 40000, 5, settings);
    ASSERT_EQ(40000, one.engine->m_posterCount);
    ExpectSameTable(*one.engine, *parts.engine);
    const CLogAnalyzer& e = *one.engine;
    // The table as the log met its posters, ranked by the rule.
    std::vector<PosterRecord> met(e.m_posters, e.m_posters + e.m_posterCount);
    std::sort(met.begin(), met.end(), [&](const PosterRecord& a, const PosterRecord& b) {
      return firstSeen.at(a.id) < firstSeen.at(b.id);
    });
    const std::vector<PosterRecord> want =
        reference::TieRuleOrder(met.data(), e.m_posterCount, sorttype);
    int ties = 0;
    for (int i = 0; i < e.m_posterCount; ++i) {
      ASSERT_STREQ(want[static_cast<size_t>(i)].id, e.m_posters[i].id) << "rank " << i + 1;
      if (i + 1 < e.m_posterCount) {
        reference::Keys a = reference::RankingKeys(e.m_posters[i], sorttype);
        reference::Keys b = reference::RankingKeys(e.m_posters[i + 1], sorttype);
        if (a.first == b.first && a.second == b.second) ++ties;
      }
    }
    EXPECT_GT(ties, 30000);
  }
}

TEST(LargeTable, AReportOfFiveThousandRowsReadsBackAsThePreviousReport) {
  std::mt19937 rng(4998);
  TempDir dir;
  const std::string path = dir.Write("forum.log", LogText(EveryIdThenMore(rng, Ids(5000), 5000)));
  ReportSettings all = DefaultReportSettings();
  for (const ColumnFlag& f : kColumnFlags) all.*f.field = 1;
  Outcome writer = RunOn(dir, path, 5000, 1, all);
  ASSERT_EQ(1, writer.result);
  const std::string previous = dir.Write("previous.txt", writer.report);
  // The previous report's table keeps its last two slots empty, as the
  // default one of 1025 does: ranks 1 to 5000 need a table of 5002.
  for (int maxPosters : {5002, 5000}) {
    SCOPED_TRACE("a table of " + std::to_string(maxPosters));
    auto reader = MakeEngine();
    ASSERT_TRUE(reader->SetMaxPosters(maxPosters));
    ASSERT_TRUE(reader->m_prevFile.Open(previous.c_str()));
    ASSERT_EQ(1, reader->ReadPrevReport());
    reader->m_prevFile.Close();
    const int stored = maxPosters - 2;
    ASSERT_EQ(stored, reader->m_prevCount);
    for (int r = 0; r < stored; ++r) {
      const PosterRecord& want = writer.engine->m_posters[r];
      const PosterRecord& got = reader->m_prevPosters[r];
      ASSERT_STREQ(want.id, got.id) << "rank " << r + 1;
      ASSERT_EQ(want.times, got.times);
      ASSERT_EQ(want.bytes, got.bytes);
      ASSERT_EQ(want.lines, got.lines);
    }
    for (int r = stored; r < maxPosters; ++r) EXPECT_STREQ("", reader->m_prevPosters[r].id);
    EXPECT_EQ(writer.engine->m_totalTimes, reader->m_prevTotalTimes);
    EXPECT_EQ(writer.engine->m_totalBytes, reader->m_prevTotalBytes);
    EXPECT_EQ(writer.engine->m_totalLines, reader->m_prevTotalLines);
  }
  // Compared with itself, every one of the 5000 rows holds its own rank
  // and no change.
  auto again = MakeEngine();
  again->m_settings = all;
  ASSERT_TRUE(again->SetMaxPosters(5002));
  const std::string out = dir.File("compared.txt");
  ASSERT_EQ(1, again->Run(path.c_str(), out.c_str(), previous.c_str()));
  // The summary matches every row, past the 1025 of the default table.
  EXPECT_EQ(5000, again->m_summary.prevRowsRead);
  EXPECT_EQ(5000, again->m_summary.prevRowsMatched);
  std::vector<std::string> lines = ReportLines(ReadFileBytes(out));
  ASSERT_EQ(5005u, lines.size());
  for (int r = 1; r <= 5000; ++r) {
    const std::string& row = lines[static_cast<size_t>(r) + 2];
    char rank[16];
    snprintf(rank, sizeof rank, "%3d %3d(  +0)", r, r);
    ASSERT_EQ(0u, row.find(rank)) << row;
    // Each change cell, "(   +0)" and the like, says no change.
    size_t cells = 0, unchanged = 0;
    for (size_t at = row.find('('); at != std::string::npos; at = row.find('(', at + 1)) ++cells;
    for (size_t at = row.find("+0)"); at != std::string::npos; at = row.find("+0)", at + 1))
      ++unchanged;
    ASSERT_EQ(4u, cells) << row;
    ASSERT_EQ(cells, unchanged) << row;
  }
}

TEST(LargeTable, AFullTableDropsExactlyWhatTheRuleSays) {
  std::mt19937 rng(77);
  struct Case {
    int maxPosters, ids, messages;
  };
  // A table of one, of a few, and one that fills only late in the log;
  // the last case drops more IDs than the warning tells apart.
  const Case cases[] = {{1, 30, 400}, {7, 40, 2000}, {50, 80, 5000}, {10, 6000, 9000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxPosters) + " of " + std::to_string(c.ids) + " IDs");
    const std::vector<LogMessage> messages = RandomMessages(rng, c.messages, Ids(c.ids));
    // The rule: the first IDs to appear fill the table; every message of
    // any other ID is counted nowhere.
    std::set<std::string> members, dropped;
    int64_t droppedMessages = 0;
    for (const LogMessage& m : messages) {
      if (members.count(m.id) == 0 && static_cast<int>(members.size()) < c.maxPosters)
        members.insert(m.id);
      if (members.count(m.id) == 0) {
        dropped.insert(m.id);
        ++droppedMessages;
      }
    }
    TempDir dir;
    const std::string path = dir.Write("forum.log", LogText(messages));
    auto reference = MakeEngine();
    ASSERT_TRUE(reference->SetMaxPosters(c.maxPosters));
    ASSERT_TRUE(reference::PlainReadingLoop(*reference, path));
    for (int threads : {1, 3}) {
      Outcome r = RunOn(dir, path, c.maxPosters, threads);
      ASSERT_EQ(1, r.result);
      ExpectSameTable(*reference, *r.engine);
      ASSERT_EQ(c.maxPosters, r.engine->m_posterCount);
      for (int i = 0; i < r.engine->m_posterCount; ++i)
        EXPECT_EQ(1u, members.count(r.engine->m_posters[i].id));
      const RunSummary& s = r.engine->m_summary;
      EXPECT_EQ(droppedMessages, s.messagesDropped);
      // The dropped IDs are told apart up to the limit of the summary's
      // set, on any number of threads.
      const int64_t all = static_cast<int64_t>(dropped.size());
      EXPECT_EQ(all <= DroppedIdSet::kMaxIds, s.postersDroppedExact);
      EXPECT_EQ(std::min<int64_t>(all, DroppedIdSet::kMaxIds), s.postersDropped);
    }
  }
}

}  // namespace
