// The layout of a report's header line for a column selection, which the
// writer writes and the previous-report reader matches.
#include "engine/report/report_layout.h"

#include <cstring>

namespace {

// Whether a blank goes before column `c`, given the prevMode of the column
// written just before it (-1 before the first column).
bool NeedsBlank(const ColumnSpec& c, int lastPrevMode) {
  if (lastPrevMode < 0) return false;
  if (c.prevMode == kJoinedChange) return false;
  if (lastPrevMode == kJoinedChange && c.kind != ColId && c.kind != ColHandle) return false;
  return true;
}

}  // namespace

void BuildReportLayout(const ColumnSpec* active, int withPrev, ReportLayout* layout) {
  layout->count = 0;
  layout->length = 0;
  int last = -1;
  for (const ColumnSpec* c = active; c->width > 0; ++c) {
    if (!IsVisibleColumn(*c, withPrev)) continue;
    // Every selection of the fourteen columns fits; stop rather than
    // overrun should a table ever be longer.
    if (layout->count == kColumnSlots ||
        layout->length + 1 + static_cast<size_t>(c->width) >= sizeof layout->header)
      break;
    bool blank = NeedsBlank(*c, last);
    if (blank) layout->header[layout->length++] = ' ';
    layout->columns[layout->count] = c;
    layout->starts[layout->count] = static_cast<int>(layout->length);
    layout->blankBefore[layout->count] = blank;
    ++layout->count;
    size_t textLength = std::strlen(c->header);
    std::memcpy(layout->header + layout->length, c->header, textLength);
    for (size_t i = textLength; i < static_cast<size_t>(c->width); ++i)
      layout->header[layout->length + i] = ' ';
    layout->length += static_cast<size_t>(c->width);
    last = c->prevMode;
  }
  layout->header[layout->length] = '\0';
}
