// One column of the report as the column table describes it, and the
// size of the tables that hold them.
#ifndef DOVI_ENGINE_REPORT_COLUMN_DEFINITION_H
#define DOVI_ENGINE_REPORT_COLUMN_DEFINITION_H

#include <cstdint>

// One column of the report.
struct ColumnSpec {
  int32_t kind;      // a ColumnKind, -1 in the terminator
  char title[15];    // the column's full name, which the exports show
  char header[10];   // text over the column, padded to width
  char format[10];   // printf conversion of the cells
  int16_t width;     // bytes of the line; -1 in the terminator
  int16_t prevMode;  // kThisRun, kJoinedChange or kPreviousAlone
};

// The fourteen columns and the terminator.
constexpr int kColumnSlots = 15;

#endif  // DOVI_ENGINE_REPORT_COLUMN_DEFINITION_H
