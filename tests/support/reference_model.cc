/*
 * Plain versions of log reading, ranking and conversion to CP932, each written for directness
 * rather than speed. PlainReadingLoop works on the engine's own object: it reads chunks, books
 * each message through FindOrAddPoster and EndMessage, then hands the table to ExchangeSort.
 * ExchangeSort and TieRuleOrder share RankingKeys and should agree on the same table, one sorting
 * in place, the other returning a copy. ModelToCp932 cuts its text with Utf8Sequence or
 * EucSequence and passes each whole sequence to Iconv, whose descriptors stay open between calls.
 */
#include "tests/support/reference_model.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace reference {

// Written out from the stored integer on purpose: the model must not
// share the engine's reading of it.
Keys RankingKeys(const PosterRecord& r, int32_t sorttype) {
  if (sorttype == 0) return {r.times, r.bytes};
  if (sorttype == 1) return {r.bytes, r.lines};
  return {r.lines, r.bytes};
}

std::vector<std::string> ModelChunks(const std::string& raw, size_t maxChunk) {
  std::string kept = raw.substr(0, raw.find('\x1a'));
  std::string text;
  for (size_t i = 0; i < kept.size(); ++i) {
    // Only a CR right before an LF goes: CR CR LF keeps its first CR, and a CR right before the 1A
    // stays.
    if (kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n') continue;
    text += kept[i];
  }
  std::vector<std::string> chunks;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string::npos ? text.size() : lf + 1;
    // The LF counts towards the limit: with maxChunk 3, "abc" and its LF give two chunks, the
    // second just the LF. maxChunk must be above 0, or `pos` would never move.
    if (end - pos > maxChunk) end = pos + maxChunk;
    chunks.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return chunks;
}

// Callers add in 64 bits first, so the sum cannot wrap before it is compared.
int32_t SaturatedSum(int64_t sum) {
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

void ExchangeSort(PosterRecord* posters, int n, int32_t sorttype) {
  for (int i = 0; i + 1 < n; ++i) {
    for (int k = i + 1; k < n; ++k) {
      Keys a = RankingKeys(posters[i], sorttype);
      Keys b = RankingKeys(posters[k], sorttype);
      // Exchanging on equal keys is what reverses ties: equal records A B C become B A C, then C A
      // B, and the next pass gives C B A. Slot i may change with each k, so its keys are read
      // anew.
      if (b.first > a.first || (b.first == a.first && b.second >= a.second)) {
        PosterRecord t = posters[i];
        posters[i] = posters[k];
        posters[k] = t;
      }
    }
  }
}

std::vector<PosterRecord> TieRuleOrder(const PosterRecord* posters, int n, int32_t sorttype) {
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const Keys x = RankingKeys(posters[a], sorttype);
    const Keys y = RankingKeys(posters[b], sorttype);
    if (x.first != y.first) return x.first > y.first;
    if (x.second != y.second) return x.second > y.second;
    // The index settles ties, so std::sort, which is not stable, has only one possible result.
    return a > b;
  });
  std::vector<PosterRecord> sorted;
  sorted.reserve(order.size());
  for (int i : order) sorted.push_back(posters[i]);
  return sorted;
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
      // Booked before the counts are cleared and `current` moves on. Lines before the first header
      // are counted but booked to nobody, as `current` is still -1.
      if (current != -1) e.EndMessage(current);
      e.m_msg.bytes = 0;
      e.m_msg.lines = 0;
      current = e.FindOrAddPoster(id, handle);
    } else {
      e.m_msg.lines = SaturatedSum(static_cast<int64_t>(e.m_msg.lines) + 1);
      e.m_msg.bytes = SaturatedSum(static_cast<int64_t>(e.m_msg.bytes) + length);
    }
  }
  // No header follows the last message, so it is booked here, before the sort moves records and
  // `current` loses its meaning.
  if (current != -1) e.EndMessage(current);
  e.m_inFile.Close();
  ExchangeSort(e.m_posters, e.m_posterCount, e.m_settings.Sorttype);
  return true;
}

bool Iconv(const char* from, const char* to, const std::string& bytes, std::string* out) {
  // One handle for each pair, kept: the models convert one character at a
  // time. The tests and fuzz checks run on one thread.
  struct Handles {
    std::map<std::pair<std::string, std::string>, iconv_t> open;
    ~Handles() {
      for (auto& h : open)
        if (h.second != nullptr && h.second != reinterpret_cast<iconv_t>(-1)) iconv_close(h.second);
    }
  };
  static Handles handles;
  iconv_t& cd = handles.open[{from, to}];
  // A new map entry is null, meaning not yet tried; a failed open is kept as -1 and not tried
  // again.
  if (cd == nullptr) cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // An earlier call that failed midway may have left the kept descriptor in another state, so it
  // is reset first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string result(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = &result[0];
  size_t outLeft = result.size();
  // The second call writes out anything the converter still holds back; `out` is set only when
  // both succeed.
  bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
            iconv(cd, nullptr, nullptr, &o, &outLeft) != static_cast<size_t>(-1);
  if (ok) *out = result.substr(0, result.size() - outLeft);
  return ok;
}

namespace {

// The length of the well-formed sequence that `raw` holds at `i`, or the
// length of its longest start that could begin one (at least 1), with
// `whole` telling which.
size_t Utf8Sequence(const std::string& raw, size_t i, bool* whole) {
  // Table 3-7 of the Unicode standard: for each lead byte, the ranges of
  // the bytes after it.
  struct Row {
    unsigned lead0, lead1;
    unsigned ranges[3][2];
    size_t length;
  };
  static const Row kRows[] = {
      {0x00, 0x7F, {}, 1},
      {0xC2, 0xDF, {{0x80, 0xBF}}, 2},
      {0xE0, 0xE0, {{0xA0, 0xBF}, {0x80, 0xBF}}, 3},
      {0xE1, 0xEC, {{0x80, 0xBF}, {0x80, 0xBF}}, 3},
      {0xED, 0xED, {{0x80, 0x9F}, {0x80, 0xBF}}, 3},
      {0xEE, 0xEF, {{0x80, 0xBF}, {0x80, 0xBF}}, 3},
      {0xF0, 0xF0, {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
      {0xF1, 0xF3, {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
      {0xF4, 0xF4, {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
  };
  const unsigned lead = static_cast<unsigned char>(raw[i]);
  for (const Row& row : kRows) {
    if (lead < row.lead0 || lead > row.lead1) continue;
    for (size_t k = 1; k < row.length; ++k) {
      if (i + k >= raw.size()) {
        *whole = false;
        return k;
      }
      const unsigned b = static_cast<unsigned char>(raw[i + k]);
      if (b < row.ranges[k - 1][0] || b > row.ranges[k - 1][1]) {
        *whole = false;
        // The byte that does not fit is left for the next call: E3 81 41 gives 2 here, and 41 is
        // then read on its own.
        return k;
      }
    }
    *whole = true;
    return row.length;
  }
  *whole = false;
  // No row has 80 to C1 or F5 to FF as a lead; such bytes are passed one at a time.
  return 1;
}

// The same for EUC-JP: ASCII; 8E and one byte A1-FE; 8F and two; a byte
// A1-FE and one more.
size_t EucSequence(const std::string& raw, size_t i, bool* whole) {
  const unsigned lead = static_cast<unsigned char>(raw[i]);
  size_t length = 0;
  if (lead < 0x80)
    length = 1;
  else if (lead == 0x8E)
    length = 2;
  else if (lead == 0x8F)
    length = 3;
  else if (lead >= 0xA1 && lead <= 0xFE)
    length = 2;
  if (length == 0) {
    *whole = false;
    return 1;
  }
  for (size_t k = 1; k < length; ++k) {
    const unsigned b = i + k < raw.size() ? static_cast<unsigned char>(raw[i + k]) : 0;
    if (i + k >= raw.size() || b < 0xA1 || b > 0xFE) {
      *whole = false;
      return k;
    }
  }
  *whole = true;
  return length;
}

}  // namespace

std::string ModelToCp932(LogEncoding encoding, const std::string& raw, int64_t* marks,
                         uint64_t* first) {
  const bool utf8 = encoding == LogEncoding::kUtf8;
  const size_t eot = raw.find('\x1a');
  const std::string text = raw.substr(0, eot);
  size_t i = utf8 && text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::string out;
  int64_t count = 0;
  while (i < text.size()) {
    bool whole;
    const size_t n = utf8 ? Utf8Sequence(text, i, &whole) : EucSequence(text, i, &whole);
    std::string converted;
    if (!whole || !Iconv(utf8 ? "UTF-8" : "EUC-JP-MS", "CP932", text.substr(i, n), &converted)) {
      // `i` counts from the start of `raw`, so a fault right after a byte-order mark is at 3.
      // Without a fault `*first` is left as it was.
      if (count == 0 && first != nullptr) *first = i;
      ++count;
      converted = "\x81\xAC";
    }
    out += converted;
    i += n;
  }
  if (eot != std::string::npos) out += '\x1a';
  if (marks != nullptr) *marks = count;
  return out;
}

}  // namespace reference
