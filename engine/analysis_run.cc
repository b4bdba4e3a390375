// The engine object and one whole analysis run: read the log, rank, compare,
// write the report, announce the outcome.
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/id_aliases.h"
#include "engine/id_set.h"
#include "engine/log_analyzer.h"
#include "engine/reading_loop.h"

const char kDoviVersion[] = "1.30";

namespace {

// Messages of the run, in UTF-8 for the display.
const char kInputOpenFailed[] = "入力ファイルがオープンできませんでした";
const char kInputReadFailed[] = "入力ファイルが読み込めませんでした";
const char kPrevOpenFailed[] = "比較用ファイルがオープンできませんでした";
const char kPrevReadFailed[] = "比較用ファイルが読み込めませんでした";
const char kSameFile[] = "入力ファイルと出力ファイルが同じです";
const char kOutputOpenFailed[] = "出力ファイルがオープンできませんでした";
const char kOutputWriteFailed[] = "出力ファイルに書き込めませんでした";
const char kFinished[] = "解析が終了しました";

}  // namespace

CLogAnalyzerBase::~CLogAnalyzerBase() = default;

CLogAnalyzer::CLogAnalyzer(MessageDisplay* display)
    : m_posterCount(0),
      m_prevCount(0),
      m_msgBytes(0),
      m_msgLines(0),
      m_prevTotalTimes(0),
      m_prevTotalBytes(0),
      m_prevTotalLines(0),
      m_totalTimes(0),
      m_totalBytes(0),
      m_totalLines(0),
      m_settings(DefaultReportSettings()),
      m_display(display) {
  // As the engine's own allocation would, when even the default tables
  // find no memory.
  if (!AllocateTables(kPosterSlots)) std::abort();
  BuildMasterColumns(m_columns);
  std::memset(m_activeColumns, 0, sizeof m_activeColumns);
  m_activeColumns[0] = m_columns[kColumnSlots - 1];
  std::memset(m_line, 0, sizeof m_line);
}

CLogAnalyzer::~CLogAnalyzer() = default;

bool CLogAnalyzer::AllocateTables(int32_t n) {
  if (n < 1 || n > kLargestPosterTable) return false;
  const size_t slots = static_cast<size_t>(n);
  // The index at most half full; for 1025 posters the 4096 entries the
  // table has always had, and larger ones grow to it.
  const size_t indexLimit = PowerOfTwoAtLeast(2 * slots + 1, 4096);
  HeapArray<PosterRecord> posters = AllocateZeroed<PosterRecord>(slots);
  HeapArray<PosterRecord> prev = AllocateZeroed<PosterRecord>(slots);
  HeapArray<int32_t> index = AllocateCleared<int32_t>(4096);
  HeapArray<RankEntry> rank = AllocateZeroed<RankEntry>(2 * slots);
  std::unique_ptr<IdSet> dropped(new (std::nothrow) IdSet);
  if (!posters || !prev || !index || !rank || !dropped) return false;
  m_posterStore = std::move(posters);
  m_prevStore = std::move(prev);
  m_posters = m_posterStore.get();
  m_prevPosters = m_prevStore.get();
  m_posterIndex = std::move(index);
  m_posterIndexLimit = indexLimit;
  m_prevIndex.reset();
  m_prevIndexMask = 0;
  m_rankScratch = std::move(rank);
  m_posterIndexMask = 4096 - 1;
  m_posterIndexUsed = 0;
  m_indexWholeTable = false;
  m_maxPosters = n;
  m_posterCount = 0;
  m_prevCount = 0;
  // Dropped IDs are told apart up to as many as the table holds, and at
  // least 4096 of them, so that the warning can say how much room the
  // logs would need. A larger set would cost: each dropped message looks
  // its ID up in it, and the set must stay small enough for the caches.
  m_droppedIds = std::move(dropped);
  m_droppedIds->Reset(slots > 4096 ? slots : 4096);
  return true;
}

bool CLogAnalyzer::SetMaxPosters(int32_t n) {
  if (n == m_maxPosters) return true;
  return AllocateTables(n);
}

void CLogAnalyzer::ShowMessage(const char* text, int type) {
  if (m_display != nullptr) m_display->ShowMessage(text, type);
}

const char* PathForReport(const char* path, char* out, size_t outSize) {
  if (outSize == 0) return path;
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return path;
  char* in = const_cast<char*>(path);
  size_t inLeft = std::strlen(path);
  char* o = out;
  size_t outLeft = outSize - 1;
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // Any character that does not convert keeps the whole path as received,
  // so the line never mixes two encodings.
  if (r == static_cast<size_t>(-1) || inLeft != 0 || r != 0) return path;
  *o = '\0';
  return out;
}

// Books each message into the poster table as its header comes.
class CLogAnalyzer::TableSink {
 public:
  TableSink(CLogAnalyzer& engine, int current) : e_(engine), current_(current) {}
  void Body(int64_t chunks, int64_t bytes) {
    e_.m_msgLines = SaturatingAdd(e_.m_msgLines, chunks);
    e_.m_msgBytes = SaturatingAdd(e_.m_msgBytes, bytes);
  }
  bool Header(const char* id, const char* handle) {
    if (current_ != -1) e_.EndMessage(current_);
    e_.m_msgBytes = 0;
    e_.m_msgLines = 0;
    // An excluded ID's message is counted nowhere, as if the table had
    // no room for it.
    const char* key = e_.m_aliases != nullptr ? e_.m_aliases->Map(id) : id;
    if (key == nullptr) {
      ++e_.m_excludedMessages;
      current_ = -1;
      return true;
    }
    current_ = e_.FindOrAddHeaderPoster(key, handle);
    if (current_ < 0) e_.CountDropped(key, 1);
    return true;
  }
  int current() const { return current_; }

 private:
  CLogAnalyzer& e_;
  int current_;
};

void CLogAnalyzer::ReadStream(TextInputStream& in, int* current) {
  TableSink sink(*this, *current);
  ScanChunks(in, m_line, m_settings.HP_T_H, sink);
  *current = sink.current();
}

int CLogAnalyzer::Run(const char* inputPath, const char* outputPath, const char* prevPath) {
  int current = -1;
  IndexWholeTable();
  int read = ReadLogs(inputPath, &current);
  if (read == kOpenFailed) {
    m_inFile.Close();
    ShowMessage(kInputOpenFailed, kMessageStop);
    return 0;
  }
  if (read == kReadFailed) {
    // A log cut short by a read error would be reported as if complete.
    m_inFile.Close();
    ShowMessage(kInputReadFailed, kMessageStop);
    return 0;
  }
  if (current != -1) EndMessage(current);

  SortPosters();

  int withPrev = prevPath != nullptr ? 1 : 0;
  if (prevPath != nullptr) {
    if (!m_prevFile.Open(prevPath)) {
      ShowMessage(kPrevOpenFailed, kMessageStop);
      m_inFile.Close();
      return 0;
    }
    if (ReadPrevReport() == 0) withPrev = 0;
    bool prevFailed = m_prevFile.Failed();
    m_prevFile.Close();
    if (prevFailed) {
      // Comparing with part of a report would give wrong changes.
      ShowMessage(kPrevReadFailed, kMessageStop);
      m_inFile.Close();
      return 0;
    }
  }

  SelectColumns();

  // Writing the report over the log would destroy the user's data.
  if (IsOneOfTheLogs(outputPath)) {
    ShowMessage(kSameFile, kMessageStop);
    m_inFile.Close();
    return 0;
  }
  if (!m_outFile.Open(outputPath)) {
    ShowMessage(kOutputOpenFailed, kMessageStop);
    m_inFile.Close();
    return 0;
  }

  m_outFile.Write("Dovi ver ");
  m_outFile.Write(kDoviVersion);
  m_outFile.Write(" (");
  WriteLogNames(inputPath);
  m_outFile.Write(")\n");
  WriteReport(withPrev);

  m_inFile.Close();
  if (!m_outFile.Close()) {
    ShowMessage(kOutputWriteFailed, kMessageStop);
    return 0;
  }
  ShowMessage(kFinished, kMessageInformation);
  return 1;
}
