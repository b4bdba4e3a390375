// The plain models that the engine's fast paths are checked against, one
// copy shared by the unit tests, the fuzz targets and the replay runner:
// the text view of raw bytes, the reading loop one chunk at a time, the
// literal exchange sort and the saturated sum.
#ifndef DOVI_TESTS_SUPPORT_REFERENCE_MODEL_H
#define DOVI_TESTS_SUPPORT_REFERENCE_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/inputs/log_encoding.h"
#include "engine/run/log_analyzer.h"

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

// The order the exchange sort gives, by its rule rather than its
// procedure, for a table of any size: descending first keys, then
// descending second keys, and records equal in both keys in the reverse of
// their order in `posters`.
std::vector<PosterRecord> TieRuleOrder(const PosterRecord* posters, int n, int32_t sorttype);

// The reading loop in its plain form: the log at `path` one chunk at a
// time through the engine's readable header recognition (IsHeaderLine)
// and its booking, without the fast paths for body lines and headers,
// then ranked by ExchangeSort. False when the log cannot be opened.
bool PlainReadingLoop(CLogAnalyzer& e, const std::string& path);

// A log in UTF-8 or EUC-JP the plain way, as CP932 bytes a CP932 log
// would hold: a UTF-8 byte-order mark at the start dropped, input ended at
// the first 1A (which is kept), every well-formed sequence converted by
// iconv on its own, a geta mark for one that iconv cannot convert, and one
// mark for each maximal part of an ill-formed sequence that could begin a
// well-formed one (for UTF-8, the ranges of the Unicode standard's table
// of well-formed byte sequences). `marks` counts the marks and `first`
// gets the raw offset of the first.
std::string ModelToCp932(LogEncoding encoding, const std::string& raw, int64_t* marks = nullptr,
                         uint64_t* first = nullptr);

// What iconv makes of `bytes` from `from` to `to`, converted whole; false
// when it cannot.
bool Iconv(const char* from, const char* to, const std::string& bytes, std::string* out);

}  // namespace reference

#endif  // DOVI_TESTS_SUPPORT_REFERENCE_MODEL_H
