#include "engine/report/ranking_cells.h"

#include <cstring>

Ranking::Ranking(const CLogAnalyzer& engine, bool compare)
    : engine_(engine),
      compare_(compare),
      key_(SortKeyFrom(engine.m_settings.Sorttype)),
      totalTimes_(engine.m_totalTimes),
      totalBytes_(engine.m_totalBytes),
      totalLines_(engine.m_totalLines),
      totalCounts_(),
      prevTotalCounts_() {
  // The totals line: no ID, the handle "total", and the previous report's
  // totals as its previous row, which every run has.
  std::strcpy(totalCounts_.handle, "total");
  totalCounts_.times = engine.m_totalTimes;
  totalCounts_.bytes = engine.m_totalBytes;
  totalCounts_.lines = engine.m_totalLines;
  prevTotalCounts_.times = engine.m_prevTotalTimes;
  prevTotalCounts_.bytes = engine.m_prevTotalBytes;
  prevTotalCounts_.lines = engine.m_prevTotalLines;
  totals_ = {&totalCounts_, &prevTotalCounts_, engine.m_posterCount, engine.m_prevCount, true};
}
