// The run's column table, copied from the column vocabulary, and the
// selection of the columns a run's settings show.
#ifndef DOVI_ENGINE_REPORT_COLUMN_TABLE_H
#define DOVI_ENGINE_REPORT_COLUMN_TABLE_H

#include "engine/base/report_settings.h"
#include "engine/report/column_definition.h"

// Fills a table with the fourteen master columns and the terminator.
void BuildMasterColumns(ColumnSpec (&columns)[kColumnSlots]);

// Copies the entries of `master` that `settings` selects, in master order,
// and the terminator into `active`.
void SelectColumnsFrom(const ColumnSpec* master, const ReportSettings& settings,
                       ColumnSpec* active);

#endif  // DOVI_ENGINE_REPORT_COLUMN_TABLE_H
