/*
 * Reads a log and ranks its posters by slow, literal steps on the analyzer it is given.
 * PlainReadingLoop adds up the current message in m_msgBytes and m_msgLines and books it with
 * EndMessage when the next header or the end of input arrives. ExchangeSort then orders m_posters
 * in place by the keys RankingKeys picks. ModelChunks stands apart and cuts raw bytes into chunks
 * without the stream.
 */
#include "tests/reference_model.h"

#include <cstring>

namespace reference {

// Written out from the stored integer on purpose: the model must not
// share the engine's reading of it.
Keys RankingKeys(const PosterRecord& r, int32_t sorttype) {
  if (sorttype == 0) return {r.times, r.bytes};
  if (sorttype == 1) return {r.bytes, r.lines};
  return {r.lines, r.bytes};
}

std::vector<std::string> ModelChunks(const std::string& raw, size_t maxChunk) {
  // Without a 1A, find gives npos and substr keeps the whole text.
  std::string kept = raw.substr(0, raw.find('\x1a'));
  std::string text;
  for (size_t i = 0; i < kept.size(); ++i) {
    // Only a CR directly before an LF goes, so CR CR LF keeps its first CR.
    if (kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n') continue;
    text += kept[i];
  }
  std::vector<std::string> chunks;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string::npos ? text.size() : lf + 1;
    if (end - pos > maxChunk) end = pos + maxChunk;
    chunks.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return chunks;
}

// Only the upper limit is held, as counts only grow.
int32_t SaturatedSum(int64_t sum) { return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum); }

void ExchangeSort(PosterRecord* posters, int n, int32_t sorttype) {
  for (int i = 0; i + 1 < n; ++i) {
    for (int k = i + 1; k < n; ++k) {
      Keys a = RankingKeys(posters[i], sorttype);
      Keys b = RankingKeys(posters[k], sorttype);
      if (b.first > a.first || (b.first == a.first && b.second >= a.second)) {
        PosterRecord t = posters[i];
        posters[i] = posters[k];
        posters[k] = t;
      }
    }
  }
}

bool PlainReadingLoop(CLogAnalyzer& e, const std::string& path) {
  if (!e.m_inFile.Open(path.c_str())) return false;
  char line[kLineBufferSize];
  char id[9];
  char handle[17];
  int current = -1;
  while (e.m_inFile.ReadChunk(line, sizeof line) > 0) {
    // A chunk's counted length ends at its first NUL.
    const int32_t length = static_cast<int32_t>(std::strlen(line));
    if (e.IsHeaderLine(line, id, handle)) {
      if (current != -1) e.EndMessage(current);
      // This also drops what was counted before the first header.
      e.m_msgBytes = 0;
      e.m_msgLines = 0;
      current = e.FindOrAddPoster(id, handle);
    } else {
      e.m_msgLines = SaturatedSum(static_cast<int64_t>(e.m_msgLines) + 1);
      e.m_msgBytes = SaturatedSum(static_cast<int64_t>(e.m_msgBytes) + length);
    }
  }
  // No header follows the last message, so it is booked here.
  if (current != -1) e.EndMessage(current);
  e.m_inFile.Close();
  ExchangeSort(e.m_posters, e.m_posterCount, e.m_settings.Sorttype);
  return true;
}

}  // namespace reference
