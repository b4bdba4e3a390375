// The engine object and one whole analysis run: read the logs
// (log_reading.cc), rank, compare, write the report, announce the outcome.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/iconv_converter.h"
#include "engine/base/run_progress.h"
#include "engine/base/version.h"
// The streams the engine owns, which its destructor ends.
#include "engine/inputs/log_decoder.h"
#include "engine/report/column_table.h"
#include "engine/run/log_analyzer.h"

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

const size_t kMaxPath = 4096;

// Writes the version line so that it always reads back as a line that is
// no column header, whatever the input path holds. A control byte would
// end or cut the line (a line feed, a carriage return, a 1A), so each is
// written as "?". A later run reads a long line in pieces of
// kPrevLineBufferSize - 1 bytes and would take a piece that begins with
// "No." for the header line, so the "." of such a "No." is written as "?"
// too. Any other path keeps its bytes.
void WriteVersionLine(TextOutputStream& out, const std::vector<const char*>& paths) {
  const size_t piece = kPrevLineBufferSize - 1;
  // Several logs are named one after another, parted by a comma and a
  // blank.
  std::vector<const char*> parts = {"Dovi ver ", kDoviVersion, " ("};
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) parts.push_back(", ");
    parts.push_back(paths[i]);
  }
  parts.push_back(")");
  size_t pos = 0;       // offset in the line of the byte written next
  char before[2] = {};  // the two bytes written last
  for (const char* text : parts) {
    for (const char* p = text; *p != '\0'; ++p, ++pos) {
      char c = *p;
      unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F) c = '?';
      if (c == '.' && pos > piece && pos % piece == 2 && before[0] == 'N' && before[1] == 'o')
        c = '?';
      out.Put(c);
      before[0] = before[1];
      before[1] = c;
    }
  }
  out.Put('\n');
}

}  // namespace

CLogAnalyzerBase::~CLogAnalyzerBase() = default;

CLogAnalyzer::CLogAnalyzer(MessageDisplay* display)
    : m_posterCount(0),
      m_prevCount(0),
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
  HeapArray<PosterRecord> posters = AllocateZeroedPages<PosterRecord>(slots);
  HeapArray<PosterRecord> prev = AllocateZeroedPages<PosterRecord>(slots);
  IdIndex<IdSlotEntry> index;
  HeapArray<RankEntry> rank = AllocateUninitialized<RankEntry>(2 * slots);
  if (!posters || !prev || !index.Reset(4096) || !rank) return false;
  m_posterStore = std::move(posters);
  m_prevStore = std::move(prev);
  m_posters = m_posterStore.get();
  m_prevPosters = m_prevStore.get();
  m_posterIndex = std::move(index);
  m_posterIndexLimit = indexLimit;
  m_prevIndex.Release();
  m_rankScratch = std::move(rank);
  m_posterIndexUsed = 0;
  m_indexWholeTable = false;
  m_maxPosters = n;
  m_posterCount = 0;
  m_prevCount = 0;
  return true;
}

bool CLogAnalyzer::SetMaxPosters(int32_t n) {
  if (n == m_maxPosters) return true;
  return AllocateTables(n);
}

void CLogAnalyzer::ShowMessage(const char* text, int type) {
  if (m_display != nullptr) m_display->ShowMessage(text, type);
}

namespace {

// The input path as the version line shows it: converted from UTF-8 to
// CP932 when every character converts, otherwise the bytes as received.
// Returns `out` holding the conversion, or `path` itself.
const char* PathForReport(const char* path, char* out, size_t outSize) {
  if (outSize == 0) return path;
  // ASCII is the same in both, and the library's CP932 module, loaded for
  // it, would cost a run on a small log more than the rest of its start.
  const char* p = path;
  while (*p != '\0' && static_cast<unsigned char>(*p) < 0x80) ++p;
  if (*p == '\0') return path;
  IconvConverter cd("CP932", "UTF-8");
  if (!cd.IsOpen()) return path;
  char* in = const_cast<char*>(path);
  size_t inLeft = std::strlen(path);
  char* o = out;
  size_t outLeft = outSize - 1;
  size_t r = cd.Convert(&in, &inLeft, &o, &outLeft);
  // Any character that does not convert keeps the whole path as received,
  // so the line never mixes two encodings.
  if (r == static_cast<size_t>(-1) || inLeft != 0 || r != 0) return path;
  *o = '\0';
  return out;
}

}  // namespace

int CLogAnalyzer::RunLogs(const char* const* paths, int count, const char* outputPath,
                          const char* prevPath) {
  m_logNames = paths;
  m_logCount = count;
  m_toStandardOutput = std::strcmp(outputPath, "-") == 0;
  return Run(paths[0], outputPath, prevPath);
}

void CLogAnalyzer::NoteFailure(const char* path, int error, const char* reason) {
  if (m_failure.Named()) return;
  m_failure = RunFailure(path, error, reason);
}

const char* CLogAnalyzer::LogName(int log) const {
  return m_logCount > 0 && log >= 0 && log < m_logCount ? m_logNames[log] : m_inputPath;
}

void CLogAnalyzer::SetRunProgress(RunProgress* progress) {
  m_progress = progress;
  m_inFile.SetProgress(progress);
}

bool CLogAnalyzer::CancelRequested() const {
  return m_progress != nullptr && m_progress->CancelRequested();
}

int CLogAnalyzer::StopCancelled() {
  m_inFile.Close();
  m_parts.reset();
  m_cancelled = true;
  return 0;
}

int CLogAnalyzer::Run(const char* inputPath, const char* outputPath, const char* prevPath) {
  m_givenSettings = m_settings;
  m_msg.poster = -1;
  m_inputPath = inputPath;
  m_failure = RunFailure{};
  m_cancelled = false;
  StartTimes();
  IndexWholeTable();
  const int read = ReadLogs(inputPath);
  // A stop ends the reading as the end of the logs would, or as a failure
  // that the stop caused; either way nothing is told and nothing written.
  if (read == kReadCancelled || CancelRequested()) return StopCancelled();
  if (read == kOpenFailed) {
    m_inFile.Close();
    ShowMessage(kInputOpenFailed, kMessageStop);
    return 0;
  }
  if (read == kReadFailed) {
    // A log cut short by a read error, or rewritten while it was read,
    // would be reported as if complete.
    m_inFile.Close();
    NoteFailure(inputPath, 0, "the log could not be read");
    ShowMessage(kInputReadFailed, kMessageStop);
    return 0;
  }
  if (m_msg.poster != -1) EndMessage(m_msg.poster);

  SortPosters();

  int withPrev = prevPath != nullptr ? 1 : 0;
  if (CancelRequested()) return StopCancelled();
  if (prevPath != nullptr) {
    errno = 0;
    if (!OpenPrevReport(prevPath)) {
      NoteFailure(prevPath, errno != 0 ? errno : ENOMEM);
      ShowMessage(kPrevOpenFailed, kMessageStop);
      m_inFile.Close();
      return 0;
    }
    if (ReadPrevReport() == 0) withPrev = 0;
    bool prevFailed = m_prevFile.Failed();
    if (prevFailed) {
      // The file under the stream, where there is one, knows the errno.
      const TextInputStream& failed =
          m_prevStreams && m_prevStreams->file.Failed() ? m_prevStreams->file : m_prevFile;
      NoteFailure(prevPath, failed.Error(),
                  failed.FailureReason() != nullptr ? failed.FailureReason()
                                                    : "the report could not be read");
    }
    ClosePrevReport();
    if (prevFailed) {
      // Comparing with part of a report would give wrong changes.
      ShowMessage(kPrevReadFailed, kMessageStop);
      m_inFile.Close();
      return 0;
    }
  }

  SelectColumns();
  CollectSummary(prevPath != nullptr, withPrev);

  // The last moment a stop leaves the output as it was.
  if (CancelRequested()) return StopCancelled();
  // Writing the report over the log would destroy the user's data.
  if (m_toStandardOutput ? StandardOutputIsAnInput() : IsOneOfTheLogs(outputPath)) {
    NoteFailure(outputPath, 0, "the output is one of the run's inputs");
    ShowMessage(kSameFile, kMessageStop);
    m_inFile.Close();
    return 0;
  }
  if (!(m_toStandardOutput ? m_outFile.OpenStandardOutput() : m_outFile.Open(outputPath))) {
    NoteFailure(outputPath, m_outFile.Error(), "the file cannot be written");
    ShowMessage(kOutputOpenFailed, kMessageStop);
    m_inFile.Close();
    return 0;
  }

  if (m_exportFormat != ExportFormat::kText) {
    WriteExport(m_exportFormat, inputPath, prevPath, withPrev);
  } else {
    // A UTF-8 report shows the path as it came; the rest is laid out in
    // CP932 and converted as it is written. Several logs are named one
    // after another.
    const bool utf8Report = m_reportEncoding == ReportEncoding::kUtf8;
    const int count = m_logCount > 0 ? m_logCount : 1;
    std::vector<std::string> converted(static_cast<size_t>(count));
    std::vector<const char*> names;
    for (int i = 0; i < count; ++i) {
      const char* name = m_logCount > 0 ? m_logNames[i] : inputPath;
      if (!utf8Report) {
        char buffer[kMaxPath + 1];
        converted[static_cast<size_t>(i)] = PathForReport(name, buffer, sizeof buffer);
        name = converted[static_cast<size_t>(i)].c_str();
      }
      names.push_back(name);
    }
    WriteVersionLine(m_outFile, names);
    if (utf8Report) m_outFile.SetConverter(&m_toUtf8);
    WriteReport(withPrev);
    m_outFile.SetConverter(nullptr);
  }

  m_inFile.Close();
  const bool closed = m_outFile.Close();
  if (!closed || m_toUtf8.failed()) {
    if (closed || m_outFile.Error() == 0) {
      NoteFailure(outputPath, 0,
                  m_toUtf8.failed() ? "the report could not be converted to UTF-8"
                                    : "the file took no more bytes");
    } else {
      NoteFailure(outputPath, m_outFile.Error());
    }
    ShowMessage(kOutputWriteFailed, kMessageStop);
    return 0;
  }
  ShowMessage(kFinished, kMessageInformation);
  return 1;
}
