// The plain models that the engine's fast paths are checked against, one
// copy shared by the unit tests, the fuzz targets and the replay runner:
// the text view of raw bytes, the reading loop one chunk at a time, the
// literal exchange sort and the saturated sum.
#ifndef DOVI_TESTS_REFERENCE_MODEL_H
#define DOVI_TESTS_REFERENCE_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/log_analyzer.h"

namespace reference {

// The chunks fgets(buffer, maxChunk + 1) would return on the text-mode
// view of `raw`: input ends at the first 1A, CR LF reads as LF, and chunks
// end after an LF or when full.
std::vector<std::string> ModelChunks(const std::string& raw, size_t maxChunk);

// A sum as the 32-bit counts hold it: past the limit it stays there.
int32_t SaturatedSum(int64_t sum);

// The two keys a poster is ranked by, first and second, for a Sorttype.
struct Keys {
  int32_t first, second;
};
Keys RankingKeys(const PosterRecord& r, int32_t sorttype);

// The ranking as the literal exchange sort: slot k is exchanged with slot
// i when its first key is greater, or equal with a second key greater or
// equal. Ties end in the order this exact procedure gives.
void ExchangeSort(PosterRecord* posters, int n, int32_t sorttype);

// The reading loop in its plain form: the log at `path` one chunk at a
// time through the engine's readable header recognition (IsHeaderLine)
// and its booking, without the fast paths for body lines and headers,
// then ranked by ExchangeSort. False when the log cannot be opened.
bool PlainReadingLoop(CLogAnalyzer& e, const std::string& path);

}  // namespace reference

#endif  // DOVI_TESTS_REFERENCE_MODEL_H
