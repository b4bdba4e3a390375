// The analysis engine: one object holds everything one analysis needs, and
// Run performs the whole analysis in one call. The two poster tables and
// their indexes are sized once, when the engine is built or given a larger
// capacity before the run; a large log read in parts gets the parts'
// buffers and tables before the reading starts, and frees them when it
// ends.
#ifndef DOVI_ENGINE_RUN_LOG_ANALYZER_H
#define DOVI_ENGINE_RUN_LOG_ANALYZER_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "engine/base/column_vocabulary.h"
#include "engine/base/digit_and_sum.h"
#include "engine/base/heap_array.h"
#include "engine/base/id_index.h"
#include "engine/base/message_display.h"
#include "engine/base/run_failure.h"
#include "engine/exports/export_format.h"
#include "engine/inputs/log_encoding.h"
#include "engine/reading/chunk_size.h"
#include "engine/reading/header_layout.h"
#include "engine/reading/text_stream.h"
#include "engine/report/column_definition.h"
#include "engine/report/report_encoding.h"
#include "engine/report/text_output.h"
#include "engine/table/poster_record.h"
#include "engine/table/run_summary.h"
#include "engine/time/run_times.h"

// The capacity of the poster table and of the previous report's table:
// 1025 unless the run asks for more (SetMaxPosters), up to the largest.
constexpr int kPosterSlots = 1025;
constexpr int32_t kLargestPosterTable = 100000000;

class IdAliases;
enum class LogKind;
struct RunProgress;

// Holds no state; gives the engine its place in the class tree.
class CLogAnalyzerBase {
 public:
  CLogAnalyzerBase() = default;
  virtual ~CLogAnalyzerBase();
};

class CLogAnalyzer : public CLogAnalyzerBase {
 public:
  // `display` shows the run's stop or completion message; null shows
  // nothing.
  explicit CLogAnalyzer(MessageDisplay* display = nullptr);
  ~CLogAnalyzer() override;
  CLogAnalyzer(const CLogAnalyzer&) = delete;
  CLogAnalyzer& operator=(const CLogAnalyzer&) = delete;

  // Reads the log at inputPath, writes the report to outputPath and, when
  // prevPath is not null, compares with the report there. Returns 1 when
  // the report was written, 0 when the run stopped. Call once per object.
  int Run(const char* inputPath, const char* outputPath, const char* prevPath);

  // Run over several logs, read in the order given as one log, except that
  // each is a text stream of its own: a 1A ends that log only, and the
  // message open at the end of a log is booked there. "-" reads standard
  // input, a name ending in ".gz" or ".xz" is decompressed as it is read;
  // an outputPath of "-" writes the report to standard output. `count` is
  // at least 1. Call once per object, in place of Run.
  int RunLogs(const char* const* paths, int count, const char* outputPath, const char* prevPath);

  // Where the run counts the bytes of the logs it reads (as they lie on
  // disk: a compressed log's compressed bytes) and looks for a request to
  // stop: before each log, between the parts of a log read in parts, at
  // every read, while it waits for a pipe or a FIFO, and before it opens
  // the previous report and the output. Null (the default) for neither;
  // not owned, it must outlive the run. Call before Run.
  void SetRunProgress(RunProgress* progress);
  // After Run returned 0: true when it stopped because a stop was asked.
  // It then showed no message, and opened no report: the output is as it
  // was.
  bool Cancelled() const { return m_cancelled; }

  // After Run returned 0: the file the run stopped on, as the caller named
  // it, and why. Every stop on opening, reading or writing a file names
  // one, and so does the stop for an output that is one of the inputs.
  const RunFailure& Failure() const { return m_failure; }

  // A file the run reads besides its logs and the previous report (an
  // aliases file): the report is never written over it, as over a log.
  // False when the file cannot be found. Call before Run.
  bool AddOtherInput(const char* path);

  // Makes the poster table and the previous report's table hold `n`
  // posters (1 to kLargestPosterTable) in place of 1025, every rule of
  // the tables kept. Call before Run. False when there is no memory for
  // them; the tables are then as they were.
  bool SetMaxPosters(int32_t n);
  int32_t MaxPosters() const { return m_maxPosters; }

  // The IDs that every header's ID is merged into or excluded by, or null
  // for none; not owned, it must outlive the run. Call before Run.
  void SetAliases(const IdAliases* aliases) { m_aliases = aliases; }

  // Header recognition, the readable way: the reference that the reading
  // loop's fast recognition (RecognizeHeaderChunk) is tested against.
  int IsHeaderLine(const char* line, char* id, char* handle);
  int ParseNumberedHeader(const char* line, char* id, char* handle);
  int ParseHpHeader(const char* line, char* id, char* handle);
  int HandleBeforeColon(const char* text, char* handle);
  int HandleBeforeSlash(const char* text, char* handle);
  int HandleAfterSlash(const char* text, char* handle);

  // Poster table and ranking.
  int FindOrAddPoster(const char* id, const char* handle);
  // Books the body of the message open (m_msg) to the poster at `index`.
  void EndMessage(int index) {
    m_msg.bytes = BookedCount(m_msg.bytes);
    m_msg.lines = BookedCount(m_msg.lines);
    BookCounts(index, 1, m_msg.bytes, m_msg.lines);
    if (m_time) TallyMessage(m_time->tally, index, m_msg.when, m_msg.bytes, m_msg.lines);
  }
  void SortPosters();

  // Column table.
  void SelectColumns();

  // Report writer; m_outFile must be open.
  void WriteReport(int withPrev);

  // Previous report reader; m_prevFile must be open.
  int ReadPrevReport();
  // The previous rank - 1 of the poster `id` among the first m_prevCount
  // slots of m_prevPosters, the first match winning; -1 when none matches.
  // Reads the index that ReadPrevReport builds (IndexPrevPosters) once the
  // table is read; a table filled otherwise, which has none, is searched.
  int FindPrevSlot(const char* id) const;
  void IndexPrevPosters();
  // The same by searching the slots in order, where there is no index.
  int FindPrevSlotBySearch(const char* id) const;

  // How many threads may read a large log side by side (0: one for each
  // processor, up to kMaxParts), and the least bytes each must get (0:
  // 1 MiB). A log too small for two parts, or one that is no regular file,
  // is read in one stream. The results are the same either way.
  void SetReadingThreads(int threads, uint64_t minPartBytes);
  // The most parts a log is read in, each on a thread of its own.
  static constexpr int kMaxParts = 64;

  // What the run does with the headers' dates; nothing unless set. Every
  // export but the text report reads them for its time views in any
  // case. Call before Run.
  void SetTimeRequest(const TimeRequest& request) { m_timeRequest = request; }
  // After Run: what the dates gave, or null when none was read.
  const RunTimes* Times() const { return m_time.get(); }

  // The form Run writes the ranking in; the text report unless set.
  void SetExportFormat(ExportFormat format) { m_exportFormat = format; }
  void SetExportOptions(const ExportOptions& options) { m_exportOptions = options; }
  // An export in `format` of the ranked table, as the text report of the
  // run would show it, to m_outFile; Run calls it in place of the version
  // line and WriteReport. It names the logs of RunLogs, or `inputPath`,
  // the one log of Run.
  void WriteExport(ExportFormat format, const char* inputPath, const char* prevPath, int withPrev);
  // The log's encoding (default CP932): a log in another one is converted
  // to CP932 as it is read, and `auto` chooses by its start. The report's
  // (default CP932): it is laid out in CP932 and converted as it is
  // written. A previous report's encoding is found by its content.
  void SetLogEncoding(LogEncoding encoding) { m_logEncoding = encoding; }
  void SetReportEncoding(ReportEncoding encoding) { m_reportEncoding = encoding; }
  // After Run: the encoding the log was read in (never kAuto), and the
  // geta marks its conversion put in. With several logs, each is read in
  // the encoding that it shows on its own: LogReadAs() is then that of the
  // first log that was converted (kCp932 when none was), LogReadAs(i) that
  // of the i-th log; the marks are those of all the logs, the first place
  // an offset in the raw (decompressed) bytes of the log that
  // FirstReplacedLog() gives (-1 when there was no mark).
  LogEncoding LogReadAs() const { return m_logReadAs; }
  LogEncoding LogReadAs(int log) const {
    return m_logsReadAs && log >= 0 && log < m_logsReadAsCount ? m_logsReadAs[log]
                                                               : LogEncoding::kCp932;
  }
  // For a log read as CP932 because that was asked: the encoding its
  // start looks like by the rules of `auto` (kCp932 when none other, and
  // for every log read in another encoding).
  LogEncoding LogLooksLike(int log) const {
    return m_logsLookLike && log >= 0 && log < m_logsReadAsCount ? m_logsLookLike[log]
                                                                 : LogEncoding::kCp932;
  }
  const ReplacementCount& LogReplacements() const { return m_logReplaced; }
  int FirstReplacedLog() const { return m_firstReplacedLog; }

  // Opens m_prevFile on the previous report at `path`, converted to CP932
  // when its content says that it is in UTF-8; ClosePrevReport closes it.
  // False when the file cannot be opened.
  bool OpenPrevReport(const char* path);
  void ClosePrevReport();

  PosterRecord* m_posters;      // MaxPosters() slots
  PosterRecord* m_prevPosters;  // MaxPosters() slots
  int32_t m_posterCount;
  int32_t m_prevCount;
  // The message being read, which runs on from one stream or part of a
  // log into the next: its poster's slot, -1 while it is booked nowhere;
  // its body's counts so far; its header's date, where dates are read.
  struct OpenMessage {
    int poster = -1;
    int32_t bytes = 0;
    int32_t lines = 0;
    LocalTime when = kNoDate;
  };
  OpenMessage m_msg;
  int32_t m_prevTotalTimes;
  int32_t m_prevTotalBytes;
  int32_t m_prevTotalLines;
  int32_t m_totalTimes;
  int32_t m_totalBytes;
  int32_t m_totalLines;
  TextInputStream m_inFile;
  TextOutputStream m_outFile;
  TextInputStream m_prevFile;
  ReportSettings m_settings;
  ColumnSpec m_columns[kColumnSlots];
  ColumnSpec m_activeColumns[kColumnSlots];
  // What the run understood, complete once Run returns 1.
  RunSummary m_summary;
  // The date an HTML export shows; 0 for the time of the run.
  std::time_t m_reportTime = 0;

  // The messages of excluded IDs, which the reading counts nowhere.
  int64_t m_excludedMessages = 0;

 private:
  void ShowMessage(const char* text, int type);

  MessageDisplay* m_display;

  // Notes the run's failure on `path`: an errno, or a reason where there
  // is none. The first note stands: it is the failure the run stops on.
  void NoteFailure(const char* path, int error, const char* reason = nullptr);
  RunFailure m_failure;
  // The log `log` as the caller named it.
  const char* LogName(int log) const;
  const char* m_inputPath = nullptr;

  // The run's reading (log_reading.cc): the logs in order, each read to
  // its end in one stream, or in parts on several threads where that pays
  // (parallel_reading.cc). The results of its steps:
  enum { kReadDone, kReadFailed, kOpenFailed, kReadCancelled };
  bool CancelRequested() const;
  RunProgress* m_progress = nullptr;
  bool m_cancelled = false;
  // Ends the run asked to stop: returns 0, as Run does.
  int StopCancelled();
  // Note why the log `log` could not be read, by `error` or `reason`, or
  // by what `stream`, which failed, tells; each returns kReadFailed.
  int ReadFailed(int log, int error, const char* reason = nullptr);
  int StreamFailed(int log, const TextInputStream& stream);
  int LogChanged(int log);
  // For OpenLogText's failure, errno then telling why where no stream
  // failed.
  int StartFailed(int log);
  // Reads the run's logs in order and books them.
  int ReadLogs(const char* firstPath);
  // Reads the run's log `log`, called `name`, of kind `kind`, deciding how:
  // in one stream, or in parts. `lastPlain` says that the logs after it,
  // if any, are not plain files; `look` is `auto`'s look at its start made
  // ahead of its turn, or null.
  int ReadLog(int log, const char* name, LogKind kind, bool lastPlain,
              const struct EarlyLook* look);
  // Reads the text of the log `log`, open in m_logText, to its end in one
  // stream; `opened`, when given, is the status of its plain file when it
  // was opened, to find that it changed while it was read.
  int ReadLogInOneStream(int log, const struct stat* opened);
  // Books the messages of `in`, read to its end, into the poster table,
  // from the message open before (m_msg.poster) to the one open after.
  void ReadStream(TextInputStream& in);
  template <bool kDates>
  class TableSink;
  // The message open at the end of the log `log` is booked there.
  void EndOfLog(int log);

  // The time views (time_views.cc): made as the run starts where a
  // request or the export asks for dates, else null, and then no date is
  // read.
  TimeRequest m_timeRequest;
  std::unique_ptr<RunTimes> m_time;
  void StartTimes();
  // The summary's time figures.
  void CollectTimes();
  // The part's dates (parallel_reading.cc): the tally of a part booked, or
  // its dates read again against the full table where its booking
  // dropped a poster; the rest's, where the part was not read again.
  int BookPartTimes(struct PartBatch& batch, size_t k, class ThreadPool& tallies);
  void BookRestTimes(const struct Part& part);
  bool NeedsDatesAgain(const struct Part& part) const;
  bool OpenDatesAgain(struct Part& part);

  // What ReadLog's choice rests on: the threads that may read the run's
  // logs in parts (set in m_partThreads as the reading starts), the least
  // bytes a part must have, and how many parts a plain file of `size`
  // bytes is worth reading in (below 2: one stream).
  int ReadingThreads() const;
  uint64_t MinPartBytes() const;
  int m_partThreads = 1;
  int PartsWorthReading(uint64_t size) const;

  // Reading in parts (parallel_reading.cc). Where the `parts` parts of the
  // log open in m_inFile begin: near equal shares, each moved on to a cut
  // that the one stream reads the same across; returns how many begin.
  size_t PlanParts(int log, uint64_t size, int parts, uint64_t (&begins)[kMaxParts]);
  // Queues the parts of the log `log`, open in m_inFile, that begin at
  // begins[0] to begins[n - 1], to be read side by side with the parts
  // queued before; a batch full of parts is read at once.
  int ReadLogInParts(int log, const uint64_t* begins, size_t n, uint64_t size, bool checkChange,
                     const struct stat& opened);
  bool PartsQueued() const;
  // Reads and books the parts queued.
  int RunBatch();
  // RunBatch, and the parts' memory freed aside: the parts end where a
  // log that is no plain file, or the end of the run, comes.
  int FinishParts();
  int ReadBatchInTurn(struct PartBatch& batch);
  int ReadBatchSideBySide(struct PartBatch& batch);
  // Books the k-th part of a batch read side by side, once it is read.
  int BookPartRead(struct PartBatch& batch, size_t k, bool full, class ThreadPool& tallies);
  // After `part` is booked: EndOfLog for its log where the part ended it
  // (`endedEarly`, a 1A: the batch then passes over the log's later parts)
  // or was its last; false when that log, a plain file, changed while it
  // was read.
  bool EndPartsLog(const struct Part& part, bool endedEarly, struct PartBatch& batch);
  int ReadRests(struct PartBatch& batch, size_t k);
  // A fresh rest for the part, read side by side with others if `shared`.
  bool OpenRest(struct Part& part, bool shared);
  void BookTally(const struct PartTally& tally);
  void BookRest(const struct SlotTally& rest);
  static int LookUpFullTable(const void* engine, const char* id);
  // The parts queued, made by the first log that is read in parts.
  struct PartBatchFree {
    void operator()(struct PartBatch* batch) const;
  };
  std::unique_ptr<struct PartBatch, PartBatchFree> m_parts;

  // True when `path` names one of the logs read or another input.
  bool IsOneOfTheLogs(const char* path) const;
  // The same for the file of standard output.
  bool StandardOutputIsAnInput() const;
  bool IsAnInput(const struct stat& st) const;
  // The slot of a header's ID (8 bytes, no NUL) by the index alone, -1
  // when it holds none; for a table whose index covers it whole.
  int FindHeaderPoster(const char* id) const;
  // FindOrAddPoster for a header's ID (8 bytes, no NUL) and its handle,
  // zero-filled to 17 bytes; cheaper for a known ID, and, while the index
  // covers the whole table, for a new one. Most lookups end at the first
  // entry of the search, tried here; the rest of it is out of line.
  int FindOrAddHeaderPoster(const char* id, const char* handle) {
    const uint64_t key = IdKey(id);
    const int32_t entry = m_posterIndex.AtHome(key).slotPlusOne;
    if (entry > 0 && entry <= m_posterCount && HoldsKey(m_posters[entry - 1], key)) {
      std::memcpy(m_posters[entry - 1].handle, handle, sizeof m_posters[entry - 1].handle);
      return entry - 1;
    }
    return SearchHeaderPoster(id, handle);
  }
  int SearchHeaderPoster(const char* id, const char* handle);
  // Where the search for `key` in the poster index ends: the entry of the
  // first slot whose record holds it, or the free entry where it goes.
  uint32_t PosterIndexAt(uint64_t key) const;
  // The same in the previous table's index.
  uint32_t PrevIndexAt(uint64_t key) const;
  // Adds counts (none negative) to a poster and to the totals, each
  // staying at the 32-bit limit rather than pass it.
  void BookCounts(int index, int32_t times, int32_t bytes, int32_t lines) {
    BookPoster(index, times, bytes, lines);
    m_totalTimes = AddCount(m_totalTimes, times);
    m_totalBytes = AddCount(m_totalBytes, bytes);
    m_totalLines = AddCount(m_totalLines, lines);
  }
  // BookCounts without the totals, for a caller that adds those up itself.
  void BookPoster(int index, int32_t times, int32_t bytes, int32_t lines) {
    PosterRecord& p = m_posters[index];
    p.times = AddCount(p.times, times);
    p.bytes = AddCount(p.bytes, bytes);
    p.lines = AddCount(p.lines, lines);
  }
  // Makes the index cover every 8-byte ID in the table, for the reading;
  // m_indexWholeTable says so until the table changes by other means.
  void IndexWholeTable();
  bool m_indexWholeTable = false;

  // The summary's figures that are not gathered as the log is read: the
  // body before the first header, the dropped posters, the comparison.
  void NoteFirstHeader();
  void NoteDroppedPoster(const char* id, int64_t messages);
  void CollectSummary(bool prevNamed, int prevResult);
  DroppedIdSet m_droppedIds;
  // The settings as the caller gave them, before the previous report
  // switched change columns off.
  ReportSettings m_givenSettings{};
  ExportFormat m_exportFormat = ExportFormat::kText;
  ExportOptions m_exportOptions;

  int m_readingThreads = 0;
  uint64_t m_minPartBytes = 0;

  // The logs of RunLogs; none for Run, which reads its one path as a
  // plain file.
  const char* const* m_logNames = nullptr;
  int m_logCount = 0;
  // The files of the logs read, by device and inode, for the check that
  // the report is not written over one of them.
  struct FileIdentity {
    uint64_t device, inode;
  };
  HeapArray<FileIdentity> m_logFiles;
  int m_logFilesUsed = 0;
  void RememberLogFile(uint64_t device, uint64_t inode);
  // The other inputs of AddOtherInput.
  std::vector<FileIdentity> m_otherInputs;
  // RunLogs' output "-": standard output.
  bool m_toStandardOutput = false;

  const IdAliases* m_aliases = nullptr;

  // Allocates the tables for `n` posters; false when there is no memory.
  bool AllocateTables(int32_t n);
  int32_t m_maxPosters = 0;
  HeapArray<PosterRecord> m_posterStore;
  HeapArray<PosterRecord> m_prevStore;

  // Settles the encoding of the run's log `log`, open in m_inFile (a file
  // or a byte source), and opens its text for reading in one stream:
  // m_inFile itself, or a stream that converts it. False when the log's
  // start cannot be read. `lookedAhead`, when given, is what the look at
  // this regular file found ahead of its turn (LookAtLogStart).
  bool OpenLogText(int log, const LogEncoding* lookedAhead = nullptr);
  // Opens the part's stream on its bytes of m_inFile, converted as the
  // log needs: from the part's start, or with `rest` its rest stream from
  // where its tally stopped.
  bool OpenPartText(struct Part& part, bool rest);
  LogEncoding m_logEncoding = LogEncoding::kCp932;
  LogEncoding m_logReadAs = LogEncoding::kCp932;
  ReportEncoding m_reportEncoding = ReportEncoding::kCp932;
  ReplacementCount m_logReplaced;
  // Each log's encoding as read, and the log of the first mark.
  HeapArray<LogEncoding> m_logsReadAs;
  HeapArray<LogEncoding> m_logsLookLike;
  int m_logsReadAsCount = 0;
  int m_firstReplacedLog = -1;
  // The streams between a file and its text when they are not the file's
  // own (log_decoder.h); made only when needed.
  std::unique_ptr<struct InputStreams> m_logStreams;
  std::unique_ptr<struct InputStreams> m_prevStreams;
  TextInputStream* m_logText = &m_inFile;
  Utf8ReportConverter m_toUtf8;

  // The chunk buffer of the reading loop.
  char m_line[kChunkBufferSize];
  // Slot + 1 of the known IDs by hash, 0 where free, so that a lookup
  // compares with a few IDs rather than every poster. Only a hint: every
  // hit is checked against m_posters, and a miss searches the table. At
  // most a third full, so probes stay short.
  // The index starts at 4096 entries and doubles as the table fills, up
  // to twice the table's size, so that a large capacity costs memory only
  // as posters come.
  IdIndex<IdSlotEntry> m_posterIndex;
  int m_posterIndexUsed = 0;
  size_t m_posterIndexLimit = 0;
  // Doubles the index, or grows it at once to a size for `posters`, and
  // indexes the whole table anew; false at its largest size or without
  // memory.
  bool GrowPosterIndex(size_t posters = 0);
  // The same for the previous report's table, first slot of an ID only,
  // made for the rows read when a report compares.
  IdIndex<IdSlotEntry> m_prevIndex;
  // The ranking's keys, one per poster.
  struct RankEntry {
    uint64_t key;
    uint32_t from;
  };
  HeapArray<RankEntry> m_rankScratch;  // twice MaxPosters(): keys and room to sort them
  static void RadixSortRanking(RankEntry* entries, RankEntry* scratch, size_t n);
  // Keeps the slot each rank's poster comes from, for the time views.
  void NoteRankOrder(const RankEntry* ranked, int n);

  // A thread that frees the memory of the parts of a log read in parts
  // while the ranking and the report are made; last, so that it is joined
  // before any other member goes.
  struct JoinedThread {
    std::thread thread;
    ~JoinedThread() {
      if (thread.joinable()) thread.join();
    }
  };
  JoinedThread m_freeingParts;
};

#endif  // DOVI_ENGINE_RUN_LOG_ANALYZER_H
