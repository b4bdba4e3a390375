// Reading back a report of an earlier run: its rows by previous rank and
// its totals line. Columns are found by their header texts, so any column
// selection reads. A number wider than its column moves the rest of its
// line to the right; the reader follows such a line cell by cell, using the
// layout that the old header line shows.
#include <cstring>

#include "engine/base/column_vocabulary.h"
#include "engine/base/digit_and_sum.h"
#include "engine/reading/reading_loop.h"
#include "engine/report/column_table.h"
#include "engine/report/report_layout.h"
#include "engine/run/log_analyzer.h"

namespace {

// The ranks stored are 1 to the table's size less two: the last two
// slots of the previous report's table stay empty, as they always have
// (ranks 1 to 1023 in the table of 1025).
int32_t HighestPrevRank(int32_t tableSize) { return tableSize - 2; }

const char kDashes[] = "----------------";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a whole decimal integer with an optional sign at `line + pos`,
// leading white space skipped, as a scanning %d would but without a width
// limit. Values beyond 32 bits stay at the limit. On success stores the
// value and the position after the number.
bool ReadNumber(const char* line, size_t length, size_t pos, int32_t* value, size_t* end) {
  if (pos >= length) return false;
  while (pos < length && IsSpace(line[pos])) ++pos;
  bool negative = false;
  if (pos < length && (line[pos] == '+' || line[pos] == '-')) {
    negative = line[pos] == '-';
    ++pos;
  }
  if (pos >= length || !IsDigit(line[pos])) return false;
  int64_t v = 0;
  while (pos < length && IsDigit(line[pos])) {
    if (v <= INT32_MAX) v = v * 10 + (line[pos] - '0');
    ++pos;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = static_cast<int32_t>(v);
  if (end != nullptr) *end = pos;
  return true;
}

// The number of a field `width` bytes wide at `line + start`, leading
// white space skipped. A number that begins inside the field is taken
// whole, and `*overflow` tells how far it runs past the field's end: that
// is how the writer prints a number too wide for its column, moving the
// rest of the line. One that begins only after the field's end is no wide
// number of this field; it is read the way a scanning %<width>d reads it,
// at most `width` characters, and nothing moves. So blanks before a number
// never widen a cell.
bool ReadFieldNumber(const char* line, size_t length, size_t start, size_t width, int32_t* value,
                     size_t* end, size_t* overflow) {
  if (start >= length) return false;
  size_t p = start;
  while (p < length && IsSpace(line[p])) ++p;
  const size_t fieldEnd = start + width;
  *overflow = 0;
  if (p >= fieldEnd) {
    const size_t limit = p + width < length ? p + width : length;
    return ReadNumber(line, limit, p, value, end);
  }
  if (!ReadNumber(line, length, p, value, end)) return false;
  if (*end > fieldEnd) *overflow = *end - fieldEnd;
  return true;
}

// The end of a printed floating value (digits, a point, digits) at `pos`,
// leading white space skipped; `pos` itself when there is none.
inline size_t FloatEnd(const char* line, size_t length, size_t pos) {
  size_t p = pos;
  while (p < length && IsSpace(line[p])) ++p;
  if (p < length && line[p] == '-') ++p;
  size_t digits = p;
  while (p < length && IsDigit(line[p])) ++p;
  if (p == digits) return pos;
  if (p < length && line[p] == '.') {
    ++p;
    while (p < length && IsDigit(line[p])) ++p;
  }
  return p;
}

// The ID at `pos`: white space skipped, then at most 8 bytes up to the next
// white space.
bool ReadId(const char* line, size_t length, size_t pos, char* id) {
  if (pos >= length) return false;
  while (pos < length && IsSpace(line[pos])) ++pos;
  size_t n = 0;
  while (n < 8 && pos + n < length && !IsSpace(line[pos + n])) ++n;
  if (n == 0) return false;
  std::memcpy(id, line + pos, n);
  id[n] = '\0';
  return true;
}

// How far a wide number in the cell of `c`, which would start at `start`,
// pushes what follows it. 0 when the cell is no wider than its column, and
// for anything that is not a number this system writes.
size_t CellOverflow(const ColumnSpec& c, const char* line, size_t length, size_t start) {
  const size_t width = static_cast<size_t>(c.width);
  int32_t value;
  size_t end;
  size_t overflow;
  const ColumnInfo* column = FindColumn(c.kind);
  const CellForm form = column != nullptr ? column->cell : CellForm::kWhole;
  if (form == CellForm::kText) return 0;  // texts never exceed their width
  if (form == CellForm::kDecimal) {
    size_t p = start;
    while (p < length && IsSpace(line[p])) ++p;
    if (p >= start + width) return 0;  // begins after its field: moves nothing
    end = FloatEnd(line, length, p);
    return end > start + width ? end - (start + width) : 0;
  }
  if (column != nullptr && column->prevMode == kJoinedChange) {
    // "(%+Nd)": the number's field is the N bytes inside the brackets,
    // and the close parenthesis follows a wide number at once.
    if (start >= length || line[start] != '(') return 0;
    if (!ReadFieldNumber(line, length, start + 1, width - 2, &value, &end, &overflow)) return 0;
    if (overflow == 0 || end >= length || line[end] != ')') return 0;
    return overflow;
  }
  if (!ReadFieldNumber(line, length, start, width, &value, &end, &overflow)) return 0;
  return overflow;
}

// The values a row gives: the ID and the three counts.
enum { kId, kTimes, kBytes, kLines, kFieldCount };
const int kFieldKinds[kFieldCount] = {ColId, ColTimes, ColBytes, ColLines};

// Where the reader looks for one value in a line.
struct Field {
  bool found = false;
  size_t position = 0;   // in the header line
  int layoutIndex = -1;  // the column in the matched layout, or -1
};

// What the old report's header line tells: where each value's column
// stands, and the old report's columns, when the line is one that a
// column selection writes.
struct PrevHeader {
  Field fields[kFieldCount];
  ReportLayout layout{};
  bool layoutKnown = false;

  // Where each value stands in the line `text`: its header position,
  // moved by the wide numbers of the cells before it.
  void Locate(const char* text, size_t length, size_t (&positions)[kFieldCount]) const {
    for (int f = 0; f < kFieldCount; ++f) positions[f] = fields[f].position;
    if (!layoutKnown) return;
    size_t shift = 0;
    size_t actualStart[kColumnSlots];
    for (int j = 0; j < layout.count; ++j) {
      actualStart[j] = static_cast<size_t>(layout.starts[j]) + shift;
      shift += CellOverflow(*layout.columns[j], text, length, actualStart[j]);
    }
    for (int f = 0; f < kFieldCount; ++f) {
      if (fields[f].layoutIndex >= 0) positions[f] = actualStart[fields[f].layoutIndex];
    }
  }
};

// Reads up to the header line, the first line beginning with "No.", into
// `line`; false when there is none.
bool ReadToHeaderLine(TextInputStream& in, char (&line)[kPrevLineBufferSize]) {
  while (in.ReadChunk(line, sizeof line) > 0) {
    if (std::strncmp(line, "No.", 3) == 0) return true;
  }
  return false;
}

// The layout of the column selection that writes the header line `line`,
// its columns those of `columns`. An exact match wins; failing that, the
// first match that ignores trailing blanks, which editors like to strip.
// False when no selection writes it (a line edited by hand, say).
bool FindHeaderLayout(const ColumnSpec (&columns)[kColumnSlots], const char* line,
                      ReportLayout* layout) {
  size_t headerLength = std::strlen(line);
  if (headerLength > 0 && line[headerLength - 1] == '\n') --headerLength;
  size_t trimmedLength = headerLength;
  while (trimmedLength > 0 && line[trimmedLength - 1] == ' ') --trimmedLength;
  ReportLayout trimmedMatch;
  bool trimmedKnown = false;
  ReportLayout candidate;
  // The layout points into a local table; keep its columns in `columns`.
  auto keep = [&columns](const ReportLayout& from, ReportLayout* to) {
    *to = from;
    for (int j = 0; j < to->count; ++j) to->columns[j] = &columns[from.columns[j]->kind];
  };
  for (int withPrev = 0; withPrev <= 1; ++withPrev) {
    for (int mask = 0; mask < (1 << kColumnFlagCount); ++mask) {
      ReportSettings s{};
      // Without comparison the flags of the comparison columns change
      // nothing.
      bool redundant = false;
      for (int b = 0; b < kColumnFlagCount; ++b) {
        const int32_t on = (mask >> b) & 1;
        s.*kColumnFlags[b].field = on;
        if (on != 0 && withPrev == 0 && columns[kColumnFlags[b].kind].prevMode != 0)
          redundant = true;
      }
      if (redundant) continue;
      ColumnSpec active[kColumnSlots];
      SelectColumnsFrom(columns, s, active);
      BuildReportLayout(active, withPrev, &candidate);
      if (candidate.length == headerLength &&
          std::memcmp(candidate.header, line, headerLength) == 0) {
        keep(candidate, layout);
        return true;
      }
      if (!trimmedKnown) {
        size_t candidateLength = candidate.length;
        while (candidateLength > 0 && candidate.header[candidateLength - 1] == ' ')
          --candidateLength;
        if (candidateLength == trimmedLength &&
            std::memcmp(candidate.header, line, trimmedLength) == 0) {
          keep(candidate, &trimmedMatch);
          trimmedKnown = true;
        }
      }
    }
  }
  if (trimmedKnown) *layout = trimmedMatch;
  return trimmedKnown;
}

// Reads the header line `line`: where each value's column header stands,
// and the old report's columns, so that a line that a wide number moved
// can be followed; a header line that no column selection produces is
// read at fixed positions.
void ReadHeaderLine(const ColumnSpec (&columns)[kColumnSlots], const char* line,
                    PrevHeader* header) {
  for (int f = 0; f < kFieldCount; ++f) {
    const char* hit = std::strstr(line, columns[kFieldKinds[f]].header);
    if (hit != nullptr) {
      header->fields[f].found = true;
      header->fields[f].position = static_cast<size_t>(hit - line);
    }
  }
  header->layoutKnown = FindHeaderLayout(columns, line, &header->layout);
  if (!header->layoutKnown) return;
  for (Field& f : header->fields) {
    if (!f.found) continue;
    for (int j = 0; j < header->layout.count; ++j) {
      if (static_cast<size_t>(header->layout.starts[j]) == f.position) f.layoutIndex = j;
    }
  }
}

// A value in the field of column `c` that begins at `pos`.
bool ReadCell(const ColumnSpec& c, const char* text, size_t length, size_t pos, int32_t* value) {
  size_t end;
  size_t overflow;
  return ReadFieldNumber(text, length, pos, static_cast<size_t>(c.width), value, &end, &overflow);
}

// Reads the rows into the previous table, each at its rank, up to the
// dashes under them; false when the file ends first.
bool ReadRows(CLogAnalyzer& e, const PrevHeader& given, char (&line)[kPrevLineBufferSize]) {
  // A copy, which the rows written cannot alias: its fields are not read
  // again after every store.
  const PrevHeader header = given;
  const Field* fields = header.fields;
  const int32_t highestRank = HighestPrevRank(e.MaxPosters());
  while (e.m_prevFile.ReadChunk(line, sizeof line) > 0) {
    if (std::strncmp(line, kDashes, 16) == 0) return true;
    size_t length = std::strlen(line);
    int32_t rank;
    if (!ReadCell(e.m_columns[ColRank], line, length, 0, &rank)) continue;
    size_t positions[kFieldCount];
    header.Locate(line, length, positions);
    char id[9];
    if (!ReadId(line, length, positions[kId], id)) continue;
    int32_t values[3] = {0, 0, 0};
    bool ok = true;
    for (int f = kTimes; f <= kLines && ok; ++f) {
      if (fields[f].found) {
        ok = ReadCell(e.m_columns[kFieldKinds[f]], line, length, positions[f], &values[f - 1]);
      }
    }
    if (!ok) continue;
    if (rank < 1 || rank > highestRank) continue;
    PosterRecord& slot = e.m_prevPosters[rank - 1];
    std::memset(slot.id, 0, sizeof slot.id);
    std::memcpy(slot.id, id, std::strlen(id));
    slot.times = values[0];
    slot.bytes = values[1];
    slot.lines = values[2];
    if (rank > e.m_prevCount) e.m_prevCount = rank;
  }
  return false;
}

// Reads the totals line after the dashes; false when the file ends first.
bool ReadTotals(CLogAnalyzer& e, const PrevHeader& header, char (&line)[kPrevLineBufferSize]) {
  if (e.m_prevFile.ReadChunk(line, sizeof line) == 0) return false;
  const size_t length = std::strlen(line);
  size_t positions[kFieldCount];
  header.Locate(line, length, positions);
  int32_t* totals[3] = {&e.m_prevTotalTimes, &e.m_prevTotalBytes, &e.m_prevTotalLines};
  for (int f = kTimes; f <= kLines; ++f) {
    int32_t value;
    if (header.fields[f].found &&
        ReadCell(e.m_columns[kFieldKinds[f]], line, length, positions[f], &value))
      *totals[f - 1] = value;
  }
  return true;
}

}  // namespace

int CLogAnalyzer::ReadPrevReport() {
  m_prevTotalTimes = 0;
  m_prevTotalBytes = 0;
  m_prevTotalLines = 0;

  char line[kPrevLineBufferSize];
  if (!ReadToHeaderLine(m_prevFile, line)) return 0;
  PrevHeader header;
  ReadHeaderLine(m_columns, line, &header);
  // The dash line under the header is read and not looked at.
  m_prevFile.ReadChunk(line, sizeof line);

  if (!header.fields[kId].found) return 0;
  if (!header.fields[kTimes].found) m_settings.OutTimes2 = 0;
  if (!header.fields[kBytes].found) m_settings.OutBytes2 = 0;
  if (!header.fields[kLines].found) m_settings.OutLines2 = 0;

  // The totals line follows the dashes after the rows; a file that ends
  // right after them compares with nothing.
  if (ReadRows(*this, header, line) && !ReadTotals(*this, header, line)) return 0;
  if (m_prevCount == 0) return 0;
  // The rows are found by ID through an index made once, here.
  IndexPrevPosters();
  return 1;
}

namespace {

// The key of an ID of at most 8 bytes, NUL-terminated within its array:
// its bytes padded with blanks to 8, as the report writes every ID. A
// row's ID is read back up to the first blank, so "BOT" in the previous
// report is the poster "BOT     " of the log, and the poster "BOT" of a
// table filled otherwise too, as it always was. False for anything
// longer, which no header gives.
bool PrevKey(const char* id, uint64_t* key) {
  const void* nul = std::memchr(id, '\0', 9);
  if (nul == nullptr) return false;
  char padded[8];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, id, static_cast<size_t>(static_cast<const char*>(nul) - id));
  *key = IdKey(padded);
  return true;
}

}  // namespace

uint32_t CLogAnalyzer::PrevIndexAt(uint64_t key) const {
  return m_prevIndex.Find(key, [this, key](IdSlotEntry e) {
    uint64_t other;
    return PrevKey(m_prevPosters[e.slotPlusOne - 1].id, &other) && other == key;
  });
}

void CLogAnalyzer::IndexPrevPosters() {
  const int n = m_prevCount < m_maxPosters ? m_prevCount : m_maxPosters;
  // At most half full; a table of 1025 gets the 4096 entries of the
  // poster table's index.
  const size_t size = PowerOfTwoAtLeast(2 * static_cast<size_t>(n > 0 ? n : 0) + 1, 4096);
  if (m_prevIndex.size() == size) {
    m_prevIndex.Clear();
  } else if (!m_prevIndex.Reset(size)) {
    // Searched in order instead.
    m_prevIndex.Release();
    return;
  }
  for (int k = 0; k < n; ++k) {
    const PosterRecord& r = m_prevPosters[k];
    uint64_t key;
    // An empty slot matches no poster.
    if (r.id[0] == '\0' || !PrevKey(r.id, &key)) continue;
    const uint32_t at = PrevIndexAt(key);
    // The first slot of an ID is the one that matches.
    if (m_prevIndex[at].Free()) m_prevIndex[at].slotPlusOne = k + 1;
  }
}

int CLogAnalyzer::FindPrevSlot(const char* id) const {
  uint64_t key;
  if (id[0] == '\0' || !PrevKey(id, &key)) return -1;
  if (!m_prevIndex) return FindPrevSlotBySearch(id);
  const IdSlotEntry e = m_prevIndex[PrevIndexAt(key)];
  return e.Free() ? -1 : e.slotPlusOne - 1;
}

int CLogAnalyzer::FindPrevSlotBySearch(const char* id) const {
  uint64_t key;
  if (id[0] == '\0' || !PrevKey(id, &key)) return -1;
  const int n = m_prevCount < m_maxPosters ? m_prevCount : m_maxPosters;
  for (int k = 0; k < n; ++k) {
    uint64_t other;
    if (m_prevPosters[k].id[0] != '\0' && PrevKey(m_prevPosters[k].id, &other) && other == key)
      return k;
  }
  return -1;
}
