// The names of the ranking keys and of the HP header orders, both ways,
// and the integers the profile keeps for them.
#include "engine/base/ranking_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row is checked through four lookups: name to key, key to name and column, stored integer to
// key, and key back to integer. A new key needs a row here with all four values.
TEST(RankingNames, KeysByNameAndBack) {
  struct Case {
    const char* name;
    SortKey key;
    int32_t sorttype;
    ColumnKind column;
  };
  const Case cases[] = {
      {"messages", SortKey::kMessages, 0, ColTimes},
      {"bytes", SortKey::kBytes, 1, ColBytes},
      {"lines", SortKey::kLines, 2, ColLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from kLines, the "messages" and "bytes" rows pass only if the lookup really writes
    // the key.
    SortKey key = SortKey::kLines;
    ASSERT_TRUE(RankingKeyNamed(c.name, &key));
    EXPECT_EQ(c.key, key);
    EXPECT_STREQ(c.name, RankingKeyNameOf(c.key).name);
    EXPECT_EQ(c.column, RankingKeyNameOf(c.key).column);
    EXPECT_EQ(c.key, SortKeyFrom(c.sorttype));
    EXPECT_EQ(c.sorttype, SorttypeOf(c.key));
  }
  // Any other Sorttype ranks by lines, and is named so.
  EXPECT_STREQ("lines", RankingKeyNameOf(SortKeyFrom(-7)).name);
  // The match is exact and whole: a capital, a lost letter or a trailing blank is enough to refuse
  // a name.
  for (const char* wrong : {"Messages", "message", "", "lines ", "size"}) {
    SortKey key = SortKey::kBytes;
    EXPECT_FALSE(RankingKeyNamed(wrong, &key)) << wrong;
    EXPECT_EQ(SortKey::kBytes, key) << "left as it was";
  }
}

TEST(RankingNames, HpOrdersByNameAndBack) {
  struct Case {
    const char* name;
    HpOrder order;
    int32_t stored;
  };
  const Case cases[] = {
      {"title-handle", HpOrder::kTitleHandle, 1},
      {"handle-title", HpOrder::kHandleTitle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected order, so a lookup that returns true without writing
    // its result fails the comparison below.
    HpOrder order =
        c.order == HpOrder::kTitleHandle ? HpOrder::kHandleTitle : HpOrder::kTitleHandle;
    ASSERT_TRUE(HpOrderNamed(c.name, &order));
    EXPECT_EQ(c.order, order);
    EXPECT_STREQ(c.name, HpOrderNameOf(c.order));
    EXPECT_EQ(c.stored, HpTitleHandleOf(c.order));
    EXPECT_EQ(c.order, HpOrderFrom(c.stored));
  }
  // Any HP_T_H but 0 puts the title first.
  EXPECT_EQ(HpOrder::kTitleHandle, HpOrderFrom(-1));
  EXPECT_EQ(HpOrder::kTitleHandle, HpOrderFrom(2));
  // One variable goes through the four refused names, and the check after the loop shows that they
  // left it alone.
  HpOrder order = HpOrder::kHandleTitle;
  for (const char* wrong : {"title", "Title-Handle", "handle_title", ""})
    EXPECT_FALSE(HpOrderNamed(wrong, &order)) << wrong;
  EXPECT_EQ(HpOrder::kHandleTitle, order);
}

}  // namespace
