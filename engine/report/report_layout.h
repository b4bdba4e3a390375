// The shape of a report's header line for a given column selection: where
// each visible column starts. The writer builds its header line from it;
// the previous-report reader matches an old header line against it to
// learn the old report's columns.
#ifndef DOVI_ENGINE_REPORT_REPORT_LAYOUT_H
#define DOVI_ENGINE_REPORT_REPORT_LAYOUT_H

#include <cstddef>
#include <cstring>

#include "engine/run/log_analyzer.h"

struct ReportLayout {
  int count;  // visible columns
  const ColumnSpec* columns[kColumnSlots];
  int starts[kColumnSlots];        // first byte of each column's cell
  bool blankBefore[kColumnSlots];  // whether a separator blank precedes it
  size_t length;                   // bytes of the header line
  char header[128];                // the header line, NUL-terminated
};

// Whether column `c` is written in a run that compares (withPrev non-zero)
// or not.
inline bool IsVisibleColumn(const ColumnSpec& c, int withPrev) {
  return c.prevMode == kThisRun || withPrev != 0;
}

// value / divisor in floating point; an empty divisor gives 0.0.
inline double CellRatio(int32_t value, int32_t divisor) {
  if (divisor == 0) return 0.0;
  return static_cast<double>(value) / static_cast<double>(divisor);
}

// A poster's share of the ranking key in percent.
inline double KeyShare(const PosterRecord& p, SortKey key, int32_t totalTimes, int32_t totalBytes,
                       int32_t totalLines) {
  double share;
  switch (key) {
    case SortKey::kMessages: share = CellRatio(p.times, totalTimes); break;
    case SortKey::kBytes: share = CellRatio(p.bytes, totalBytes); break;
    default: share = CellRatio(p.lines, totalLines); break;
  }
  return share * 100.0;
}

// Lays out the visible columns of a terminator-ended table.
void BuildReportLayout(const ColumnSpec* active, int withPrev, ReportLayout* layout);

// Copies the entries of `master` that `settings` selects, in master order,
// and the terminator into `active`.
void SelectColumnsFrom(const ColumnSpec* master, const ReportSettings& settings,
                       ColumnSpec* active);

#endif  // DOVI_ENGINE_REPORT_REPORT_LAYOUT_H
