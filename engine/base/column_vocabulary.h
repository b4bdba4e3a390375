// The fourteen columns a ranking can show, each described once: its kind,
// the name the exports give it, the setting that selects it, the class of
// its cells in the HTML page, how it stands to the previous report, and
// how the text report lays it out. The text report, the previous-report
// reader and every export take a column's rules from this table; a new
// column is one more row.
#ifndef DOVI_ENGINE_BASE_COLUMN_VOCABULARY_H
#define DOVI_ENGINE_BASE_COLUMN_VOCABULARY_H

#include <cstdint>

#include "engine/base/report_settings.h"

// Column kinds; a kind is also the column's row in kColumns.
enum ColumnKind {
  ColRank = 0,
  ColPrevRank = 1,
  ColRankDiff = 2,
  ColId = 3,
  ColHandle = 4,
  ColTimes = 5,
  ColTimesDiff = 6,
  ColBytes = 7,
  ColBytesDiff = 8,
  ColBytesPer = 9,
  ColLines = 10,
  ColLinesDiff = 11,
  ColLinesPer = 12,
  ColPer = 13,
};
constexpr int kColumnKinds = 14;

// How a column stands to the previous report (its prevMode): a figure of
// this run; the change of a figure since the previous report, written in
// brackets and joined to the column before it; or a figure of the
// previous report, a column of its own. Only a run that compares writes
// the last two.
constexpr int16_t kThisRun = 0;
constexpr int16_t kJoinedChange = 1;
constexpr int16_t kPreviousAlone = 2;

struct ColumnInfo {
  ColumnKind kind;
  const char* key;                // the exports' field name: "messages"
  int32_t ReportSettings::*flag;  // the setting that selects it; null: always shown
  const char* htmlClass;          // the class of its cells in the HTML page
  int16_t prevMode;               // kThisRun, kJoinedChange or kPreviousAlone
  // In Shift-JIS, spelled as bytes so that the source stays UTF-8:
  const char* title;   // its full name, which the exports show
  const char* header;  // the text over it in the text report
  const char* format;  // the printf conversion of its cells there
  int16_t width;       // the bytes of its cells there
};

inline constexpr ColumnInfo kColumns[kColumnKinds] = {
    {ColRank, "rank", nullptr, "c-rank", kThisRun, "\x8F\x87\x88\xCA", "No.", "%3d", 3},
    {ColPrevRank, "prev_rank", &ReportSettings::OutLast1, "c-prev", kPreviousAlone,
     "\x91\x4F\x89\xF1\x8F\x87\x88\xCA", "Las", "%3d", 3},
    {ColRankDiff, "rank_change", &ReportSettings::OutLast2, "c-change", kJoinedChange,
     "\x8F\x87\x88\xCA\x82\xCC\x95\xCF\x93\xAE", "t(+/-)", "(%+4d)", 6},
    {ColId, "id", nullptr, "c-id", kThisRun, "\x82\x68\x82\x63", "ID", "%8s", 8},
    {ColHandle, "handle", nullptr, "c-handle", kThisRun, "\x83\x6E\x83\x93\x83\x68\x83\x8B",
     "Handle", "%-16s", 16},
    {ColTimes, "messages", &ReportSettings::OutTimes1, "c-times", kThisRun, "\x89\xF1\x90\x94",
     "\x89\xF1\x90\x94", "%4d", 4},
    {ColTimesDiff, "messages_change", &ReportSettings::OutTimes2, "c-times-change", kJoinedChange,
     "\x89\xF1\x90\x94\x82\xCC\x95\xCF\x93\xAE", "", "(%+5d)", 7},
    {ColBytes, "bytes", &ReportSettings::OutBytes1, "c-bytes", kThisRun, "\x95\xB6\x8E\x9A\x90\x94",
     "   \x8E\x9A\x90\x94", "%7d", 7},
    {ColBytesDiff, "bytes_change", &ReportSettings::OutBytes2, "c-bytes-change", kJoinedChange,
     "\x95\xB6\x8E\x9A\x90\x94\x82\xCC\x95\xCF\x93\xAE", "", "(%+7d)", 9},
    {ColBytesPer, "bytes_per_message", &ReportSettings::OutBytes3, "c-bytes-per", kThisRun,
     "\x8E\x9A\x90\x94\x81\x5E\x89\xF1", " \x8E\x9A\x81\x5E\x89\xF1", "%7.1f", 7},
    {ColLines, "lines", &ReportSettings::OutLines1, "c-lines", kThisRun, "\x8D\x73\x90\x94",
     "  \x8D\x73\x90\x94", "%6d", 6},
    {ColLinesDiff, "lines_change", &ReportSettings::OutLines2, "c-lines-change", kJoinedChange,
     "\x8D\x73\x90\x94\x82\xCC\x95\xCF\x93\xAE", "", "(%+6d)", 8},
    {ColLinesPer, "lines_per_message", &ReportSettings::OutLines3, "c-lines-per", kThisRun,
     "\x8D\x73\x90\x94\x81\x5E\x89\xF1", "\x8D\x73\x81\x5E\x89\xF1", "%6.1f", 6},
    {ColPer, "share", &ReportSettings::OutPer, "c-share", kThisRun, "\x94\xE4\x97\xA6",
     "\x94\xE4\x97\xA6%", "%5.1f%", 5},
};

constexpr bool KindsAreRows() {
  for (int i = 0; i < kColumnKinds; ++i) {
    if (kColumns[i].kind != i) return false;
  }
  return true;
}
static_assert(KindsAreRows(), "each kind is described in its own row");

// The row of a kind, or null for a value that is no kind.
inline const ColumnInfo* FindColumn(int32_t kind) {
  return kind >= 0 && kind < kColumnKinds ? &kColumns[kind] : nullptr;
}

// The column flags, each with the column it selects, in the order of the
// columns; the columns without one (the rank, the ID and the handle) are
// always written.
struct ColumnFlag {
  int32_t ReportSettings::*field;
  ColumnKind kind;
};

constexpr int CountColumnFlags() {
  int n = 0;
  for (const ColumnInfo& c : kColumns) n += c.flag != nullptr ? 1 : 0;
  return n;
}
constexpr int kColumnFlagCount = CountColumnFlags();

struct ColumnFlagTable {
  ColumnFlag flags[kColumnFlagCount];
};
constexpr ColumnFlagTable MakeColumnFlags() {
  ColumnFlagTable t{};
  int n = 0;
  for (const ColumnInfo& c : kColumns) {
    if (c.flag != nullptr) t.flags[n++] = {c.flag, c.kind};
  }
  return t;
}
inline constexpr ColumnFlagTable kColumnFlagTable = MakeColumnFlags();
inline constexpr const ColumnFlag (&kColumnFlags)[kColumnFlagCount] = kColumnFlagTable.flags;

#endif  // DOVI_ENGINE_BASE_COLUMN_VOCABULARY_H
