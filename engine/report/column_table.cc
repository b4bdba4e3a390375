// The master column table and the selection of a run's columns. All column
// layout knowledge of the engine lives in this table.
#include <cstring>

#include "engine/report/report_layout.h"
#include "engine/run/log_analyzer.h"

namespace {

struct MasterEntry {
  int32_t kind;
  const char* title;
  const char* header;
  const char* format;
  int16_t width;
  int16_t prevMode;
};

// Shift-JIS texts are spelled as bytes so that the source stays UTF-8.
const MasterEntry kMasterColumns[kColumnSlots] = {
    {ColRank, "\x8F\x87\x88\xCA", "No.", "%3d", 3, 0},
    {ColPrevRank, "\x91\x4F\x89\xF1\x8F\x87\x88\xCA", "Las", "%3d", 3, 2},
    {ColRankDiff, "\x8F\x87\x88\xCA\x82\xCC\x95\xCF\x93\xAE", "t(+/-)", "(%+4d)", 6, 1},
    {ColId, "\x82\x68\x82\x63", "ID", "%8s", 8, 0},
    {ColHandle, "\x83\x6E\x83\x93\x83\x68\x83\x8B", "Handle", "%-16s", 16, 0},
    {ColTimes, "\x89\xF1\x90\x94", "\x89\xF1\x90\x94", "%4d", 4, 0},
    {ColTimesDiff, "\x89\xF1\x90\x94\x82\xCC\x95\xCF\x93\xAE", "", "(%+5d)", 7, 1},
    {ColBytes, "\x95\xB6\x8E\x9A\x90\x94", "   \x8E\x9A\x90\x94", "%7d", 7, 0},
    {ColBytesDiff, "\x95\xB6\x8E\x9A\x90\x94\x82\xCC\x95\xCF\x93\xAE", "", "(%+7d)", 9, 1},
    {ColBytesPer, "\x8E\x9A\x90\x94\x81\x5E\x89\xF1", " \x8E\x9A\x81\x5E\x89\xF1", "%7.1f", 7, 0},
    {ColLines, "\x8D\x73\x90\x94", "  \x8D\x73\x90\x94", "%6d", 6, 0},
    {ColLinesDiff, "\x8D\x73\x90\x94\x82\xCC\x95\xCF\x93\xAE", "", "(%+6d)", 8, 1},
    {ColLinesPer, "\x8D\x73\x90\x94\x81\x5E\x89\xF1", "\x8D\x73\x81\x5E\x89\xF1", "%6.1f", 6, 0},
    {ColPer, "\x94\xE4\x97\xA6", "\x94\xE4\x97\xA6%", "%5.1f%", 5, 0},
    {-1, "", "", "", -1, 1},
};

// Copies a text into a fixed field, zeroing every byte after its NUL.
template <size_t N>
void SetField(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

bool IsSelected(int32_t kind, const ReportSettings& s) {
  if (kind == ColRank || kind == ColId || kind == ColHandle) return true;
  for (const ColumnFlag& flag : kColumnFlags) {
    if (flag.kind == kind) return s.*flag.field != 0;
  }
  return false;
}

}  // namespace

void BuildMasterColumns(ColumnSpec (&columns)[kColumnSlots]) {
  for (int i = 0; i < kColumnSlots; ++i) {
    const MasterEntry& m = kMasterColumns[i];
    ColumnSpec& c = columns[i];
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
  active[out] = master[in];
}

void CLogAnalyzer::SelectColumns() { SelectColumnsFrom(m_columns, m_settings, m_activeColumns); }
