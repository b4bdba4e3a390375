// The poster table: lookup by ID, booking of finished messages, ranking.
#include <cstring>

#include "engine/log_analyzer.h"

namespace {

// Adds without signed overflow: a count that would pass the 32-bit range
// stays at its limit. No log under 2 GiB comes near it.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

struct SortKeys {
  int32_t first;
  int32_t second;
};

SortKeys KeysOf(const PosterRecord& r, int32_t sorttype) {
  if (sorttype == 0) return {r.times, r.bytes};
  if (sorttype == 1) return {r.bytes, r.lines};
  return {r.lines, r.bytes};
}

}  // namespace

int CLogAnalyzer::FindOrAddPoster(const char* id, const char* handle) {
  // A known poster is always found, also once the table is full; only a new
  // ID finds no room.
  int index = -1;
  for (int i = 0; i < m_posterCount; ++i) {
    if (std::strcmp(m_posters[i].id, id) == 0) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    if (m_posterCount >= kPosterSlots) return -1;
    index = m_posterCount++;
    PosterRecord& slot = m_posters[index];
    std::strncpy(slot.id, id, sizeof slot.id - 1);
    slot.id[sizeof slot.id - 1] = '\0';
    slot.times = slot.bytes = slot.lines = 0;
  }
  PosterRecord& slot = m_posters[index];
  std::strncpy(slot.handle, handle, sizeof slot.handle - 1);
  slot.handle[sizeof slot.handle - 1] = '\0';
  return index;
}

void CLogAnalyzer::EndMessage(int index) {
  // The body counts take in one byte and one line too many; take them off.
  m_msgBytes = m_msgBytes > 0 ? m_msgBytes - 1 : 0;
  m_msgLines = m_msgLines > 0 ? m_msgLines - 1 : 0;
  PosterRecord& p = m_posters[index];
  p.times = SaturatingAdd(p.times, 1);
  p.bytes = SaturatingAdd(p.bytes, m_msgBytes);
  p.lines = SaturatingAdd(p.lines, m_msgLines);
  m_totalTimes = SaturatingAdd(m_totalTimes, 1);
  m_totalBytes = SaturatingAdd(m_totalBytes, m_msgBytes);
  m_totalLines = SaturatingAdd(m_totalLines, m_msgLines);
}

void CLogAnalyzer::SortPosters() {
  // The exact exchange sort: records equal in both keys are exchanged
  // whenever compared, and the report shows the order this produces.
  const int32_t sorttype = m_settings.Sorttype;
  const int n = m_posterCount;
  for (int i = 0; i + 1 < n; ++i) {
    for (int k = i + 1; k < n; ++k) {
      SortKeys a = KeysOf(m_posters[i], sorttype);
      SortKeys b = KeysOf(m_posters[k], sorttype);
      if (b.first > a.first || (b.first == a.first && b.second >= a.second)) {
        PosterRecord t = m_posters[i];
        m_posters[i] = m_posters[k];
        m_posters[k] = t;
      }
    }
  }
}
