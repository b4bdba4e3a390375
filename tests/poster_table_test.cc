// The poster table: one record per ID, the booking of messages, the full
// table, and the exact ranking order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "tests/engine_fixture.h"
#include "tests/support/reference_model.h"

namespace {

struct Counts {
  std::string id;
  int times, bytes, lines;
};

// `times` numbered messages of one poster that book `bytes` and `lines`.
std::string Messages(const Counts& c, int* number) {
  std::string log;
  for (int m = 0; m < c.times; ++m) {
    int bytes = c.bytes / c.times + (m < c.bytes % c.times ? 1 : 0);
    int lines = c.lines / c.times + (m < c.lines % c.times ? 1 : 0);
    log += NumberedHeader((*number)++, c.id, "h" + c.id.substr(0, 1)) + Body(bytes, lines);
  }
  return log;
}

std::vector<std::string> RankedIds(const std::vector<Counts>& posters, int sorttype) {
  std::string log;
  int number = 1;
  for (const Counts& c : posters) log += Messages(c, &number);
  TempDir dir;
  std::string in = dir.Write("forum.log", log);
  auto engine = MakeEngine();
  engine->m_settings = NoColumns();
  engine->m_settings.Sorttype = sorttype;
  EXPECT_EQ(1, engine->Run(in.c_str(), dir.File("r.txt").c_str(), nullptr));
  std::vector<std::string> ids;
  for (int i = 0; i < engine->m_posterCount; ++i) {
    const PosterRecord& p = engine->m_posters[i];
    ids.push_back(std::string(p.id).substr(0, 1));
    // The counts reached the table as built.
    for (const Counts& c : posters) {
      if (c.id == p.id) {
        EXPECT_EQ(c.times, p.times) << c.id;
        EXPECT_EQ(c.bytes, p.bytes) << c.id;
        EXPECT_EQ(c.lines, p.lines) << c.id;
      }
    }
  }
  return ids;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x;
  return s;
}

TEST(Ranking, WorkedExampleAndTies) {
  const std::vector<Counts> five = {{"A0000001", 3, 120, 6},
                                    {"B0000002", 5, 100, 5},
                                    {"C0000003", 3, 120, 4},
                                    {"D0000004", 3, 200, 9},
                                    {"E0000005", 1, 40, 2}};
  EXPECT_EQ("BDCAE", Join(RankedIds(five, 0)));
  EXPECT_EQ("DACBE", Join(RankedIds(five, 1)));
  EXPECT_EQ("DABCE", Join(RankedIds(five, 2)));
  // Every other Sorttype ranks by lines.
  EXPECT_EQ("DABCE", Join(RankedIds(five, 3)));
  EXPECT_EQ("DABCE", Join(RankedIds(five, -1)));

  // Equal in both keys: the exchange sort turns A, B, C into C, B, A.
  const std::vector<Counts> same = {
      {"A0000001", 2, 30, 2}, {"B0000002", 2, 30, 2}, {"C0000003", 2, 30, 2}};
  EXPECT_EQ("CBA", Join(RankedIds(same, 0)));
  // Equal posters among unequal ones end in reverse order of first
  // appearance too, not in a stable sort's order.
  const std::vector<Counts> mixed = {{"A0000001", 1, 9, 1},
                                     {"B0000002", 2, 20, 2},
                                     {"C0000003", 1, 9, 1},
                                     {"D0000004", 1, 5, 1},
                                     {"E0000005", 1, 9, 1}};
  EXPECT_EQ("BECAD", Join(RankedIds(mixed, 0)));
  // Equal first keys: the greater second key first, whatever the order met.
  const std::vector<Counts> second = {{"A0000001", 2, 10, 9}, {"B0000002", 2, 50, 1}};
  EXPECT_EQ("BA", Join(RankedIds(second, 0)));
  EXPECT_EQ("AB", Join(RankedIds(second, 2)));
}

// Fills the table with `n` posters whose counts come from small ranges, so
// that ties in one or both keys are many, and now and then the extremes.
void FillWithTies(CLogAnalyzer& e, int n, std::mt19937& rng) {
  const int32_t extremes[] = {INT32_MIN, -1, 0, INT32_MAX};
  const int range = 1 + static_cast<int>(rng() % 4);
  auto count = [&]() -> int32_t {
    if (rng() % 50 == 0) return extremes[rng() % 4];
    return static_cast<int32_t>(rng() % static_cast<unsigned>(range));
  };
  e.m_posterCount = n;
  for (int i = 0; i < n; ++i) {
    PosterRecord& p = e.m_posters[i];
    std::memset(&p, 0, sizeof p);
    char id[16];
    snprintf(id, sizeof id, "R%07d", i);
    std::memcpy(p.id, id, 8);
    snprintf(p.handle, sizeof p.handle, "h%d", i % 7);
    p.times = count();
    p.bytes = count();
    p.lines = count();
  }
}

void ExpectSameRecords(const std::vector<PosterRecord>& want, const CLogAnalyzer& e) {
  ASSERT_EQ(static_cast<int>(want.size()), e.m_posterCount);
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_STREQ(want[i].id, e.m_posters[i].id) << "rank " << i + 1;
    ASSERT_EQ(0, std::memcmp(&want[i], &e.m_posters[i], sizeof want[i])) << "rank " << i + 1;
  }
}

TEST(Ranking, EqualsTheExchangeSortOnRandomTablesWithManyTies) {
  std::mt19937 rng(1025);
  const int32_t sorttypes[] = {0, 1, 2, 3, -1};
  auto engine = MakeEngine();
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    engine->m_settings.Sorttype = sorttypes[round % 5];
    FillWithTies(*engine, static_cast<int>(rng() % 41), rng);
    std::vector<PosterRecord> want(engine->m_posters, engine->m_posters + engine->m_posterCount);
    reference::ExchangeSort(want.data(), engine->m_posterCount, engine->m_settings.Sorttype);
    // The rule the sort is built on is the literal procedure's order.
    std::vector<PosterRecord> rule = reference::TieRuleOrder(
        engine->m_posters, engine->m_posterCount, engine->m_settings.Sorttype);
    ASSERT_EQ(want.size(), rule.size());
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(0, std::memcmp(&want[i], &rule[i], sizeof want[i])) << "rank " << i + 1;
    engine->SortPosters();
    ExpectSameRecords(want, *engine);
  }
}

// Past a few thousand posters the ranking sorts otherwise: a table of
// 9,000 against the literal procedure, and a larger one against its rule.
struct LargeRankingCase {
  const char* name;
  uint32_t seed;
  int large;  // the posters of the larger table
  // Counts spread over the whole 32 bits, many of them repeated, so that
  // every digit of the radix sort's keys varies; else small counts.
  bool wideCounts;
  // The literal procedure for every sort type, not only the first.
  bool literalForEach;
};

void PrintTo(const LargeRankingCase& c, std::ostream* os) { *os << c.name; }

class LargeTables : public testing::TestWithParam<LargeRankingCase> {};

TEST_P(LargeTables, RankAsTheExchangeSortAndItsRule) {
  const LargeRankingCase& c = GetParam();
  std::mt19937 rng(c.seed);
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->SetMaxPosters(c.large));
  for (int n : {9000, c.large}) {
    for (int32_t sorttype : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(n) + " posters, sort type " + std::to_string(sorttype));
      engine->m_settings.Sorttype = sorttype;
      FillWithTies(*engine, n, rng);
      if (c.wideCounts) {
        std::vector<int32_t> values;
        for (int i = 0; i < 600; ++i) values.push_back(static_cast<int32_t>(rng()));
        for (int i = 0; i < n; ++i) {
          PosterRecord& p = engine->m_posters[i];
          p.times = values[rng() % 40];
          p.bytes = values[rng() % values.size()];
          p.lines = values[rng() % 50];
        }
      }
      const std::vector<PosterRecord> want =
          reference::TieRuleOrder(engine->m_posters, n, sorttype);
      if (n == 9000 && (c.literalForEach || sorttype == 0)) {
        std::vector<PosterRecord> literal(engine->m_posters, engine->m_posters + n);
        reference::ExchangeSort(literal.data(), n, sorttype);
        ASSERT_EQ(0, std::memcmp(want.data(), literal.data(), want.size() * sizeof want[0]));
      }
      engine->SortPosters();
      ExpectSameRecords(want, *engine);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ranking, LargeTables,
                         testing::Values(LargeRankingCase{"ManyTies", 200000, 60000, false, false},
                                         LargeRankingCase{"WideCounts", 31, 30000, true, true}),
                         [](const testing::TestParamInfo<LargeRankingCase>& param) {
                           return param.param.name;
                         });

TEST(PosterTable, OneRecordPerIdWithTheLatestHandle) {
  std::string log = NumberedHeader(1, "TNK00001", "tanuki") + "ab\n" +
                    NumberedHeader(2, "KTN00002", "tanuki") + "cd\n" +
                    NumberedHeader(3, "TNK00001", Sjis("たぬき")) + "ef\n";
  TempDir dir;
  std::string in = dir.Write("forum.log", log);
  auto engine = MakeEngine();
  engine->m_settings = NoColumns();
  ASSERT_EQ(1, engine->Run(in.c_str(), dir.File("r.txt").c_str(), nullptr));
  ASSERT_EQ(2, engine->m_posterCount);
  EXPECT_STREQ("TNK00001", engine->m_posters[0].id);
  EXPECT_EQ(Sjis("たぬき") + std::string(10, ' '), engine->m_posters[0].handle);
  EXPECT_EQ(2, engine->m_posters[0].times);
  EXPECT_STREQ("KTN00002", engine->m_posters[1].id);
}

TEST(PosterTable, FullTableDropsOnlyNewPosters) {
  std::string log;
  char id[16];
  for (int i = 0; i < 1025; ++i) {
    snprintf(id, sizeof id, "P%07d", i);
    log += NumberedHeader(i, id, "p") + "x\n";  // one byte... less one: 1 booked
  }
  // A 1026th poster finds no room; its body counts nowhere.
  log += NumberedHeader(2000, "NEW00000", "new") + "lost body\n";
  // Posters already held go on being counted.
  log += NumberedHeader(2001, "P0000000", "again") + "abcdef\n\n";
  log += NumberedHeader(2002, "P0001024", "last") + "abc\n\n";

  TempDir dir;
  std::string in = dir.Write("forum.log", log);
  auto engine = MakeEngine();
  engine->m_settings = NoColumns();
  ASSERT_EQ(1, engine->Run(in.c_str(), dir.File("r.txt").c_str(), nullptr));
  EXPECT_EQ(1025, engine->m_posterCount);
  EXPECT_EQ(1027, engine->m_totalTimes);
  EXPECT_EQ(1025 + 7 + 4, engine->m_totalBytes);
  int sumTimes = 0, sumBytes = 0;
  bool newSeen = false;
  for (int i = 0; i < engine->m_posterCount; ++i) {
    const PosterRecord& p = engine->m_posters[i];
    sumTimes += p.times;
    sumBytes += p.bytes;
    if (std::string(p.id) == "NEW00000") newSeen = true;
    if (std::string(p.id) == "P0000000") {
      EXPECT_EQ(2, p.times);
      EXPECT_STREQ("again           ", p.handle);
    }
  }
  EXPECT_FALSE(newSeen);
  EXPECT_EQ(engine->m_totalTimes, sumTimes);
  EXPECT_EQ(engine->m_totalBytes, sumBytes);
  // The two posters with two messages rank first.
  EXPECT_STREQ("P0000000", engine->m_posters[0].id);
  EXPECT_STREQ("P0001024", engine->m_posters[1].id);
}

// A message's count kept in 64 bits is booked as the 32-bit one would be:
// at the limit, then one less, and nothing below one.
TEST(PosterTable, SixtyFourBitCountsBookAsThirtyTwoBitOnes) {
  const int64_t counts[] = {
      INT64_MIN,        -5,       -1, 0, 1, 2, 80, INT32_MAX - 1, INT32_MAX, int64_t{INT32_MAX} + 1,
      int64_t{1} << 40, INT64_MAX};
  for (int64_t c : counts) {
    SCOPED_TRACE(c);
    EXPECT_EQ(BookedCount(Saturate32(c)), BookedCount64(c));
  }
}

}  // namespace
