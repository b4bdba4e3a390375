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

// How the text report writes a column's cells: a text in its fixed field,
// a whole number (a joined change in brackets with its sign), or a figure
// with one decimal. A number wider than its field moves the rest of its
// line; a text never is.
enum class CellForm : int8_t { kText, kWhole, kDecimal };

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
  CellForm cell;       // what its cells hold there
};

inline constexpr ColumnInfo kColumns[kColumnKinds] = {
    {ColRank, "rank", nullptr, "c-rank", kThisRun, "\x8F\x87\x88\xCA", "No.", "%3d", 3,
     CellForm::kWhole},
    {ColPrevRank, "prev_rank", &ReportSettings::OutLast1, "c-prev", kPreviousAlone,
     "\x91\x4F\x89\xF1\x8F\x87\x88\xCA", "Las", "%3d", 3, CellForm::kWhole},
    {ColRankDiff, "rank_change", &ReportSettings::OutLast2, "c-change", kJoinedChange,
     "\x8F\x87\x88\xCA\x82\xCC\x95\xCF\x93\xAE", "t(+/-)", "(%+4d)", 6, CellForm::kWhole},
    {ColId, "id", nullptr, "c-id", kThisRun, "\x82\x68\x82\x63", "ID", "%8s", 8, CellForm::kText},
    {ColHandle, "handle", nullptr, "c-handle", kThisRun, "\x83\x6E\x83\x93\x83\x68\x83\x8B",
     "Handle", "%-16s", 16, CellForm::kText},
    {ColTimes, "messages", &ReportSettings::OutTimes1, "c-times", kThisRun, "\x89\xF1\x90\x94",
     "\x89\xF1\x90\x94", "%4d", 4, CellForm::kWhole},
    {ColTimesDiff, "messages_change", &ReportSettings::OutTimes2, "c-times-change", kJoinedChange,
     "\x89\xF1\x90\x94\x82\xCC\x95\xCF\x93\xAE", "", "(%+5d)", 7, CellForm::kWhole},
    {ColBytes, "bytes", &ReportSettings::OutBytes1, "c-bytes", kThisRun, "\x95\xB6\x8E\x9A\x90\x94",
     "   \x8E\x9A\x90\x94", "%7d", 7, CellForm::kWhole},
    {ColBytesDiff, "bytes_change", &ReportSettings::OutBytes2, "c-bytes-change", kJoinedChange,
     "\x95\xB6\x8E\x9A\x90\x94\x82\xCC\x95\xCF\x93\xAE", "", "(%+7d)", 9, CellForm::kWhole},
    {ColBytesPer, "bytes_per_message", &ReportSettings::OutBytes3, "c-bytes-per", kThisRun,
     "\x8E\x9A\x90\x94\x81\x5E\x89\xF1", " \x8E\x9A\x81\x5E\x89\xF1", "%7.1f", 7,
     CellForm::kDecimal},
    {ColLines, "lines", &ReportSettings::OutLines1, "c-lines", kThisRun, "\x8D\x73\x90\x94",
     "  \x8D\x73\x90\x94", "%6d", 6, CellForm::kWhole},
    {ColLinesDiff, "lines_change", &ReportSettings::OutLines2, "c-lines-change", kJoinedChange,
     "\x8D\x73\x90\x94\x82\xCC\x95\xCF\x93\xAE", "", "(%+6d)", 8, CellForm::kWhole},
    {ColLinesPer, "lines_per_message", &ReportSettings::OutLines3, "c-lines-per", kThisRun,
     "\x8D\x73\x90\x94\x81\x5E\x89\xF1", "\x8D\x73\x81\x5E\x89\xF1", "%6.1f", 6,
     CellForm::kDecimal},
    {ColPer, "share", &ReportSettings::OutPer, "c-share", kThisRun, "\x94\xE4\x97\xA6",
     "\x94\xE4\x97\xA6%", "%5.1f%", 5, CellForm::kDecimal},
};

constexpr bool KindsAreRows() {
  for (int i = 0; i < kColumnKinds; ++i) {
    if (kColumns[i].kind != i) return false;
  }
  return true;
}
static_assert(KindsAreRows(), "each kind is described in its own row");

// Each column's printf conversion writes what its cell form says: a text
// with %s, a figure with %f, another number with %d, in brackets exactly
// when it is a joined change.
constexpr bool FormatsFitCells() {
  for (const ColumnInfo& c : kColumns) {
    char conversion = '\0';
    for (const char* p = c.format; *p != '\0' && conversion == '\0'; ++p) {
      if (*p == 's' || *p == 'd' || *p == 'f') conversion = *p;
    }
    const char want = c.cell == CellForm::kText ? 's' : c.cell == CellForm::kDecimal ? 'f' : 'd';
    if (conversion != want || (c.format[0] == '(') != (c.prevMode == kJoinedChange)) return false;
  }
  return true;
}
static_assert(FormatsFitCells(), "each column's format writes its cell form");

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
