// The shape of a report's header line for a given column selection: where
// each visible column starts. The writer builds its header line from it;
// the previous-report reader matches an old header line against it to
// learn the old report's columns.
#ifndef DOVI_ENGINE_REPORT_REPORT_LAYOUT_H
#define DOVI_ENGINE_REPORT_REPORT_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/column_vocabulary.h"
#include "engine/report/column_definition.h"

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

// Lays out the visible columns of a terminator-ended table.
void BuildReportLayout(const ColumnSpec* active, int withPrev, ReportLayout* layout);

#endif  // DOVI_ENGINE_REPORT_REPORT_LAYOUT_H
