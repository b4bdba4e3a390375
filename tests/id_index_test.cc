// The index keyed by the 8 ID bytes that every poster table uses: keys,
// searches that run past other keys and around the end, and searches
// that pass over entries their table no longer holds.
#include "engine/base/id_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(IdKey, TheBytesBeforeTheEndZeroFilled) {
  struct Case {
    const char* id;
    size_t length;
    const char* same;  // 8 bytes with the same key
  };
  const Case cases[] = {
      {"AAA00001", 8, "AAA00001"},
      {"AB", 2, "AB\0\0\0\0\0\0"},
      {"ABCDEFGH-more", 8, "ABCDEFGH"},
      {"", 0, "\0\0\0\0\0\0\0\0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    uint64_t want;
    std::memcpy(&want, c.same, 8);
    EXPECT_EQ(want, IdKey(c.id, c.length));
  }
  EXPECT_NE(IdKey("AAA00001"), IdKey("AAA00002"));
  EXPECT_NE(IdKey("AB", 2), IdKey("AB      "));
}

struct KeyEntry {
  uint64_t key;
  int32_t value;
  bool Free() const { return value == 0; }
};

// Fills a small index far enough that most searches run past other keys,
// and checks every search against a map.
TEST(IdIndex, FindsEveryKeyItHoldsAndAFreeEntryForOthers) {
  std::mt19937_64 rng(24);
  for (size_t size : {16u, 64u, 4096u}) {
    SCOPED_TRACE("size " + std::to_string(size));
    IdIndex<KeyEntry> index;
    ASSERT_TRUE(index.ResetUnwritten(size));
    index.Clear();
    ASSERT_EQ(size, index.size());
    std::map<uint64_t, int32_t> held;
    // Three quarters full.
    while (held.size() < size * 3 / 4) {
      const uint64_t key = rng();
      const uint32_t at = index.FindKey(key);
      ASSERT_EQ(held.count(key) == 0, index[at].Free());
      if (!index[at].Free()) continue;
      const int32_t value = static_cast<int32_t>(held.size()) + 1;
      index[at] = {key, value};
      held[key] = value;
    }
    for (const auto& h : held) {
      const uint32_t at = index.FindKey(h.first);
      ASSERT_FALSE(index[at].Free());
      EXPECT_EQ(h.second, index[at].value);
    }
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(index[index.FindKey(rng())].Free());
    index.Clear();
    for (const auto& h : held) EXPECT_TRUE(index[index.FindKey(h.first)].Free());
  }
}

// Keys whose search begins at the last entry go on at the first.
TEST(IdIndex, ASearchRunsOnAroundTheEnd) {
  IdIndex<KeyEntry> index;
  ASSERT_TRUE(index.Reset(16));
  std::vector<uint64_t> last;
  for (uint64_t key = 1; last.size() < 3; ++key) {
    if (index.Home(key) == 15) last.push_back(key);
  }
  for (size_t i = 0; i < last.size(); ++i) {
    const uint32_t at = index.FindKey(last[i]);
    EXPECT_EQ((15 + i) % 16, at);
    index[at] = {last[i], static_cast<int32_t>(i + 1)};
  }
  for (size_t i = 0; i < last.size(); ++i) {
    EXPECT_EQ(static_cast<int32_t>(i + 1), index[index.FindKey(last[i])].value);
  }
}

// An index of slots whose records the table may have moved: a search
// passes over an entry whose record no longer holds its key, as the
// poster table's searches do after a sort.
TEST(IdIndex, SlotEntriesAreCheckedAgainstTheRecords) {
  std::vector<std::string> records = {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"};
  IdIndex<IdSlotEntry> index;
  ASSERT_TRUE(index.Reset(4096));
  auto holds = [&records](uint64_t key) {
    return [&records, key](IdSlotEntry e) {
      const size_t slot = static_cast<size_t>(e.slotPlusOne - 1);
      return slot < records.size() && IdKey(records[slot].c_str()) == key;
    };
  };
  for (size_t i = 0; i < records.size(); ++i) {
    const uint64_t key = IdKey(records[i].c_str());
    index[index.Find(key, holds(key))].slotPlusOne = static_cast<int32_t>(i + 1);
  }
  const uint64_t b = IdKey("BBBBBBBB");
  const uint32_t was = index.Find(b, holds(b));
  EXPECT_EQ(2, index[was].slotPlusOne);
  // The table changes by other means: slot 1 now holds another ID, and
  // the search for B ends at a free entry, where a new slot would go.
  records[1] = "DDDDDDDD";
  const uint32_t at = index.Find(b, holds(b));
  EXPECT_TRUE(index[at].Free());
  EXPECT_NE(was, at);
}

}  // namespace
