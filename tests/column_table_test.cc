// Selecting a run's columns from the master table and the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/engine_fixture.h"

namespace {

// Runs the engine's column selection on given settings and checks which master entries come out,
// in what order, and that the master table has the layout this relies on. Each call builds its own
// engine, stores the settings, then selects, since the selection reads them from the engine. The
// selected list and the master table both end at an entry with a negative kind and a width below
// 1.
std::vector<int> ActiveKinds(const ReportSettings& s) {
  auto engine = MakeEngine();
  engine->m_settings = s;
  engine->SelectColumns();
  std::vector<int> kinds;
  int i = 0;
  for (; engine->m_activeColumns[i].kind >= 0; ++i) {
    kinds.push_back(engine->m_activeColumns[i].kind);
    // Whole entries are copied, not just kinds.
    EXPECT_EQ(0,
              std::memcmp(&engine->m_activeColumns[i],
                          &engine->m_columns[engine->m_activeColumns[i].kind], sizeof(ColumnSpec)));
  }
  EXPECT_LT(engine->m_activeColumns[i].width, 1);  // the terminator follows
  return kinds;
}

TEST(SelectColumns, FromTheSettings) {
  ReportSettings none = NoColumns();
  ReportSettings all = none;
  // Keys outside the "Out" group keep their value from NoColumns().
  for (const ReportSettingKey& k : kReportSettingKeys)
    if (std::string(k.name).rfind("Out", 0) == 0) all.*k.field = 1;
  ReportSettings odd = none;  // 2 and -1 select like 1
  odd.OutTimes2 = 2;
  odd.OutPer = -1;
  ReportSettings defaults = DefaultReportSettings();
  defaults.Sorttype = 2;  // these three select nothing
  defaults.HP_colon = 0;
  defaults.HP_T_H = 0;

  // Rank, ID and handle have no switch here: they stay when every setting is off.
  EXPECT_EQ((std::vector<int>{ColRank, ColId, ColHandle}), ActiveKinds(none));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), ActiveKinds(all));
  EXPECT_EQ((std::vector<int>{ColRank, ColId, ColHandle, ColTimesDiff, ColPer}), ActiveKinds(odd));
  EXPECT_EQ((std::vector<int>{ColRank, ColPrevRank, ColRankDiff, ColId, ColHandle, ColTimes,
                              ColTimesDiff, ColBytes, ColBytesPer, ColPer}),
            ActiveKinds(defaults));
}

TEST(ColumnTable, MasterEntriesHaveTheirPlaceAndWidth) {
  auto engine = MakeEngine();
  const short widths[] = {3, 3, 6, 8, 16, 4, 7, 7, 9, 7, 6, 8, 6, 5};
  const short modes[] = {0, 2, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0};
  for (int k = 0; k < 14; ++k) {
    const ColumnSpec& c = engine->m_columns[k];
    // A kind doubles as its index in the master table; ActiveKinds looks entries up that way.
    EXPECT_EQ(k, c.kind);
    EXPECT_EQ(widths[k], c.width);
    EXPECT_EQ(modes[k], c.prevMode);
    // A header may fill its column exactly, but one byte more would push later columns out of
    // line.
    EXPECT_LE(std::strlen(c.header), static_cast<size_t>(c.width));
    // Every byte after a text's NUL is zero.
    for (size_t b = std::strlen(c.header); b < sizeof c.header; ++b) EXPECT_EQ(0, c.header[b]);
    for (size_t b = std::strlen(c.title); b < sizeof c.title; ++b) EXPECT_EQ(0, c.title[b]);
  }
  EXPECT_LT(engine->m_columns[14].kind, 0);
  EXPECT_LT(engine->m_columns[14].width, 1);
}

// Each column setting of the profile selects one column, the list of
// flags follows the columns, and no two columns share a name or a class.
TEST(ColumnVocabulary, OneRowPerColumnAndSetting) {
  int flags = 0;
  for (const ReportSettingKey& k : kReportSettingKeys) {
    const bool isColumnSetting = std::string(k.name).rfind("Out", 0) == 0;
    int columns = 0;
    for (const ColumnInfo& c : kColumns) columns += c.flag == k.field ? 1 : 0;
    EXPECT_EQ(isColumnSetting ? 1 : 0, columns) << k.name;
    flags += isColumnSetting ? 1 : 0;
  }
  ASSERT_EQ(flags, kColumnFlagCount);
  int last = -1;
  for (const ColumnFlag& f : kColumnFlags) {
    EXPECT_GT(f.kind, last);
    EXPECT_EQ(kColumns[f.kind].flag, f.field);
    last = f.kind;
  }
  std::set<std::string> keys, classes;
  for (const ColumnInfo& c : kColumns) {
    EXPECT_TRUE(keys.insert(c.key).second) << c.key;
    EXPECT_TRUE(classes.insert(c.htmlClass).second) << c.htmlClass;
    // A column always shown is one of this run's figures.
    if (c.flag == nullptr) {
      EXPECT_EQ(kThisRun, c.prevMode) << c.key;
    }
  }
}

}  // namespace
