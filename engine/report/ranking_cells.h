// The ranking as every form writes it: a line per poster in rank order,
// then the totals line, and what each column kind holds in a line. The
// text report and the exports take every cell from Ranking::Value and
// differ only in how they write it.
#ifndef DOVI_ENGINE_REPORT_RANKING_CELLS_H
#define DOVI_ENGINE_REPORT_RANKING_CELLS_H

#include <cstdint>

#include "engine/base/column_vocabulary.h"
#include "engine/run/log_analyzer.h"

// value / divisor in floating point; an empty divisor gives 0.0.
inline double CellRatio(int32_t value, int32_t divisor) {
  if (divisor == 0) return 0.0;
  return static_cast<double>(value) / static_cast<double>(divisor);
}

// One cell's value, before any form writes it.
struct CellValue {
  enum Type {
    kMissing,  // a comparison with a poster the previous report lacks
    kCount,    // a whole number: a count, a rank, or the change of one
    kRatio,    // a figure shown with one decimal
    kText,     // Shift-JIS bytes, NUL-terminated: an ID or a handle
    kWhole,    // the totals line's share: all of it, 100%
  };
  Type type;
  int64_t count;
  double ratio;
  const char* text;
};

// What the cells of one line are taken from.
struct RankingLine {
  const PosterRecord* counts;  // the poster's; for the totals line the totals
  const PosterRecord* prev;    // its row in the previous report, or null
  int64_t rank;                // from 1; for the totals line the posters ranked
  int64_t prevRank;            // in the previous report; for the totals its posters
  bool totals;
};

class Ranking {
 public:
  // The ranking of `engine`, whose posters are ranked and previous report
  // read; with `compare`, each poster is matched with its row in the
  // previous report, which FindPrevSlot can look up.
  Ranking(const CLogAnalyzer& engine, bool compare);
  Ranking(const Ranking&) = delete;
  Ranking& operator=(const Ranking&) = delete;

  int rows() const { return engine_.m_posterCount; }
  // The line of the poster of rank i + 1. Safe on several threads at once.
  RankingLine Row(int i) const {
    const PosterRecord& p = engine_.m_posters[i];
    const int prevIndex = compare_ ? engine_.FindPrevSlot(p.id) : -1;
    return {&p, prevIndex >= 0 ? &engine_.m_prevPosters[prevIndex] : nullptr, i + int64_t{1},
            prevIndex + int64_t{1}, false};
  }
  const RankingLine& Totals() const { return totals_; }

  // The line's share of the ranking key in percent; the totals' is 100.
  double KeyShare(const RankingLine& line) const {
    return line.totals ? 100.0 : Share(*line.counts);
  }
  // The share of the poster of rank i + 1, its previous row not looked up.
  double RowShare(int i) const { return Share(engine_.m_posters[i]); }

  // The value of the column of `kind` in `line`.
  CellValue Value(int32_t kind, const RankingLine& line) const {
    const ColumnInfo* column = FindColumn(kind);
    if (column == nullptr || (column->prevMode != kThisRun && line.prev == nullptr))
      return {CellValue::kMissing, 0, 0.0, nullptr};
    const PosterRecord& p = *line.counts;
    const PosterRecord* prev = line.prev;
    switch (column->kind) {
      case ColRank: return Count(line.rank);
      case ColPrevRank: return Count(line.prevRank);
      // A poster's change is its rise; the totals' the posters gained.
      case ColRankDiff:
        return Count(line.totals ? line.rank - line.prevRank : line.prevRank - line.rank);
      case ColId: return Text(p.id);
      case ColHandle: return Text(p.handle);
      case ColTimes: return Count(p.times);
      case ColTimesDiff: return Count(int64_t{p.times} - prev->times);
      case ColBytes: return Count(p.bytes);
      case ColBytesDiff: return Count(int64_t{p.bytes} - prev->bytes);
      case ColBytesPer: return Ratio(CellRatio(p.bytes, p.times));
      case ColLines: return Count(p.lines);
      case ColLinesDiff: return Count(int64_t{p.lines} - prev->lines);
      case ColLinesPer: return Ratio(CellRatio(p.lines, p.times));
      case ColPer:
        if (line.totals) return {CellValue::kWhole, 0, 100.0, nullptr};
        return Ratio(KeyShare(line));
    }
    return {CellValue::kMissing, 0, 0.0, nullptr};
  }

 private:
  double Share(const PosterRecord& p) const {
    double share;
    switch (key_) {
      case SortKey::kMessages: share = CellRatio(p.times, totalTimes_); break;
      case SortKey::kBytes: share = CellRatio(p.bytes, totalBytes_); break;
      default: share = CellRatio(p.lines, totalLines_); break;
    }
    return share * 100.0;
  }
  static CellValue Count(int64_t v) { return {CellValue::kCount, v, 0.0, nullptr}; }
  static CellValue Ratio(double v) { return {CellValue::kRatio, 0, v, nullptr}; }
  static CellValue Text(const char* v) { return {CellValue::kText, 0, 0.0, v}; }

  const CLogAnalyzer& engine_;
  const bool compare_;
  const SortKey key_;
  const int32_t totalTimes_, totalBytes_, totalLines_;
  PosterRecord totalCounts_;
  PosterRecord prevTotalCounts_;
  RankingLine totals_;
};

#endif  // DOVI_ENGINE_REPORT_RANKING_CELLS_H
