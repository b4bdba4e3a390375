/*
 * Turns the column vocabulary into a table of fixed-size entries closed by a terminator, then
 * filters such a table by a run's settings into a second one closed the same way.
 */
#include "engine/report/column_table.h"

#include <cstring>

#include "engine/base/column_vocabulary.h"
#include "engine/run/log_analyzer.h"

namespace {

// Copies a text into a fixed field, zeroing every byte after its NUL.
template <size_t N>
void SetField(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  // At most N - 1 bytes are copied, so the last zero byte stays as the NUL: a 20-character title
  // is cut to 14.
  std::strncpy(field, text, N - 1);
}

bool IsSelected(int32_t kind, const ReportSettings& s) {
  const ColumnInfo* c = FindColumn(kind);
  if (c == nullptr) return false;
  // A column with a null flag is shown whatever the settings.
  return c->flag == nullptr || s.*c->flag != 0;
}

}  // namespace

void BuildMasterColumns(ColumnSpec (&columns)[kColumnSlots]) {
  static_assert(kColumnKinds < kColumnSlots, "the table ends in a terminator");
  for (int i = 0; i < kColumnSlots; ++i) {
    ColumnSpec& c = columns[i];
    if (i >= kColumnKinds) {
      // The terminator, and any slot behind it.
      c = ColumnSpec();
      c.kind = -1;
      c.width = -1;
      c.prevMode = 1;
      continue;
    }
    const ColumnInfo& m = kColumns[i];
    c.kind = m.kind;
    SetField(c.title, m.title);
    SetField(c.header, m.header);
    SetField(c.format, m.format);
    c.width = m.width;
    c.prevMode = m.prevMode;
  }
}

void SelectColumnsFrom(const ColumnSpec* master, const ReportSettings& settings,
                       ColumnSpec* active) {
  int out = 0;
  int in = 0;
  while (master[in].kind >= 0) {
    if (IsSelected(master[in].kind, settings)) active[out++] = master[in];
    ++in;
  }
  // The loop stopped on the terminator, so even an empty selection ends in one; `active` needs
  // room for as many entries as `master`.
  active[out] = master[in];
}

void CLogAnalyzer::SelectColumns() { SelectColumnsFrom(m_columns, m_settings, m_activeColumns); }
