// The poster table: one record per ID, the booking of messages, the full
// table, and the exact ranking order.
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/engine_fixture.h"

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

}  // namespace
