// How a run reads its logs: in the order given, as if they were one log,
// except that each is a text stream of its own, so a 1A ends that log
// only, and the message open at the end of a log is booked there, as at
// the end of the only log; and each is decoded on its own, as the only log
// would be. One function per log, ReadLog, decides how the log is read: to
// its end in one stream, here, or in parts on several threads
// (parallel_reading.cc), which pays only for large plain files.
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "engine/base/thread_pool.h"
#include "engine/inputs/log_decoder.h"
#include "engine/inputs/log_sources.h"
#include "engine/reading/reading_loop.h"
#include "engine/run/log_analyzer.h"
#include "engine/table/table_sink.h"

// `auto`'s look at the start of a plain log, made ahead of its turn.
struct EarlyLook {
  bool made;
  bool utf8;
  struct stat status;
};

namespace {

// A log shorter than two parts of this size is read in one stream: the
// threads would cost more than they save.
const uint64_t kDefaultMinPartBytes = 4u << 20;
// How many logs `auto` looks at side by side, ahead of their turn.
const int kLookAhead = 4 * CLogAnalyzer::kMaxParts;

// True when two looks at a file's status show the same file, not
// written or changed in between.
bool SameFileUnchanged(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// `auto` looks at the start of every log before its parts are planned,
// which for a month of logs on one thread costs as much as reading them
// all on several: the looks are made side by side, for a window of logs
// at a time, within a run of plain logs. A look made ahead is the one its
// turn would make, the same rule on the same bytes, and is used only when
// the file opened in its turn is the one looked at, unchanged; else its
// turn looks again.
class EarlyLooks {
 public:
  // A run of plain logs, names[first] to names[end - 1], begins; looks
  // are made ahead where `ahead`.
  void Begin(int first, int end, bool ahead) {
    from_ = end_ = first;
    runEnd_ = end;
    ahead_ = ahead && end - first >= 2;
  }
  // The look ahead at the log `log`, made with those of the logs after it
  // in the window when it is the window's first; null when none is made.
  const EarlyLook* For(int log, const char* const* names, size_t threads) {
    if (!ahead_) return nullptr;
    if (log >= end_) {
      from_ = log;
      end_ = runEnd_ - log < kLookAhead ? runEnd_ : log + kLookAhead;
      const int from = from_;
      EarlyLook* looks = looks_;
      RunSideBySide(static_cast<size_t>(end_ - from_), threads, [looks, names, from](size_t i) {
        EarlyLook& look = looks[i];
        look.made = LookAtLogStart(names[from + static_cast<int>(i)], &look.status, &look.utf8);
      });
    }
    return &looks_[log - from_];
  }

 private:
  EarlyLook looks_[kLookAhead];
  int from_ = 0, end_ = 0, runEnd_ = 0;
  bool ahead_ = false;
};

}  // namespace

void CLogAnalyzer::SetReadingThreads(int threads, uint64_t minPartBytes) {
  m_readingThreads = threads;
  m_minPartBytes = minPartBytes;
}

int CLogAnalyzer::ReadingThreads() const {
  const int threads = m_readingThreads > 0 ? m_readingThreads : ProcessorsAvailable();
  return threads > kMaxParts ? kMaxParts : threads;
}

uint64_t CLogAnalyzer::MinPartBytes() const {
  return m_minPartBytes > 0 ? m_minPartBytes : kDefaultMinPartBytes;
}

int CLogAnalyzer::PartsWorthReading(uint64_t size) const {
  const uint64_t wanted = size / MinPartBytes();
  return wanted < static_cast<uint64_t>(m_partThreads) ? static_cast<int>(wanted) : m_partThreads;
}

void CLogAnalyzer::RememberLogFile(uint64_t device, uint64_t inode) {
  m_logFiles[m_logFilesUsed++] = {device, inode};
}

int CLogAnalyzer::ReadLogs(const char* firstPath) {
  // Run alone reads its one path as a plain file, whatever its name.
  const bool namedByRun = m_logCount == 0;
  const char* const* names = namedByRun ? &firstPath : m_logNames;
  const int count = namedByRun ? 1 : m_logCount;
  m_logFiles = AllocateZeroed<FileIdentity>(static_cast<size_t>(count));
  m_logFilesUsed = 0;
  m_logsReadAs = AllocateZeroed<LogEncoding>(static_cast<size_t>(count));
  m_logsReadAsCount = count;
  m_logReadAs = LogEncoding::kCp932;
  m_logReplaced = ReplacementCount{};
  m_firstReplacedLog = -1;
  if (!m_logFiles || !m_logsReadAs) return kReadFailed;
  m_partThreads = ReadingThreads();
  auto kindOf = [namedByRun, names](int log) {
    return namedByRun ? LogKind::kPlain : LogKindOf(names[log]);
  };
  EarlyLooks looks;
  int result = kReadDone;
  int plainEnd = 0;  // the end of the run of plain logs that a plain log is in
  for (int log = 0; log < count && result == kReadDone; ++log) {
    const LogKind kind = kindOf(log);
    if (kind == LogKind::kPlain && log >= plainEnd) {
      plainEnd = log + 1;
      while (plainEnd < count && kindOf(plainEnd) == LogKind::kPlain) ++plainEnd;
      looks.Begin(log, plainEnd, m_logEncoding == LogEncoding::kAuto && m_partThreads >= 2);
    }
    const EarlyLook* look = kind == LogKind::kPlain
                                ? looks.For(log, names, static_cast<size_t>(m_partThreads))
                                : nullptr;
    result = ReadLog(log, names[log], kind, log + 1 == plainEnd, look);
  }
  if (!m_parts) return result;
  if (result == kReadDone) return FinishParts();
  // The parts of a reading that failed are freed here.
  m_parts.reset();
  return result;
}

int CLogAnalyzer::ReadLog(int log, const char* name, LogKind kind, bool lastPlain,
                          const EarlyLook* look) {
  if (kind != LogKind::kPlain) {
    // Standard input and compressed files come through their byte
    // sources, which are read once, in one stream; the parts queued come
    // before them.
    const int queued = m_parts ? FinishParts() : kReadDone;
    if (queued != kReadDone) return queued;
    std::unique_ptr<LogSource> source = LogSource::Open(name, kind);
    if (!source) return kOpenFailed;
    struct stat st;
    if (fstat(source->fd(), &st) == 0) {
      RememberLogFile(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    }
    m_inFile.OpenSource(source->bytes());
    // Decoded as a plain log is, from the start of its decompressed text.
    const int read = OpenLogText(log) ? ReadLogInOneStream(log, nullptr) : kReadFailed;
    m_inFile.Close();
    m_logText = &m_inFile;
    return read;
  }

  if (!m_inFile.Open(name)) return kOpenFailed;
  uint64_t device, inode;
  if (m_inFile.FileIdentity(&device, &inode)) RememberLogFile(device, inode);
  uint64_t size = 0;
  const bool regular = m_inFile.RegularFileSize(&size);
  // A plain file's size and time when opened, to find that it was
  // written while it was read; a pipe or a FIFO has none to compare.
  struct stat opened;
  const bool checkChange = m_inFile.Stat(&opened) && S_ISREG(opened.st_mode);
  const bool lookUsed =
      checkChange && look != nullptr && look->made && SameFileUnchanged(look->status, opened);
  if (!OpenLogText(log, lookUsed ? &look->utf8 : nullptr)) return kReadFailed;

  // Pipes and other files that are no regular files, and every log where
  // one thread reads, are read in one stream; so is a log too small for
  // two parts, or one with no place to cut, unless it is read side by
  // side with the small logs around it. (No batch of parts is made before
  // a log is read in parts.)
  const bool partsQueued = m_parts != nullptr && PartsQueued();
  if (regular && m_partThreads >= 2) {
    uint64_t begins[kMaxParts] = {0};
    size_t n = 1;
    const int parts = PartsWorthReading(size);
    if (parts >= 2) n = PlanParts(log, size, parts, begins);
    if (partsQueued || !lastPlain || n > 1) {
      return ReadLogInParts(log, begins, n, size, checkChange, opened);
    }
  }
  if (partsQueued) {
    const int r = RunBatch();
    if (r != kReadDone) return r;
  }
  return ReadLogInOneStream(log, checkChange ? &opened : nullptr);
}

int CLogAnalyzer::ReadLogInOneStream(int log, const struct stat* opened) {
  ReadStream(*m_logText);
  if (LogReadAs(log) != LogEncoding::kCp932) m_logReplaced.Add(m_logStreams->decoder.replaced());
  if (m_inFile.Failed() || m_logText->Failed()) return kReadFailed;
  if (opened != nullptr && ChangedSince(m_inFile, *opened)) return kReadFailed;
  EndOfLog(log);
  return kReadDone;
}

void CLogAnalyzer::ReadStream(TextInputStream& in) {
  auto read = [this, &in](auto&& sink) {
    ScanChunks(in, m_line, m_settings.HP_T_H, sink);
    sink.Finish();
    sink.tally.AddTo(&m_summary);
  };
  if (m_time) {
    read(TableSink<true>(*this));
  } else {
    read(TableSink<false>(*this));
  }
}

void CLogAnalyzer::EndOfLog(int log) {
  if (m_msgPoster != -1) EndMessage(m_msgPoster);
  m_msgPoster = -1;
  // The logs' marks are added in the order of the logs, each before its
  // log ends: the first mark of the run is in the first log that ends
  // with marks counted.
  if (m_firstReplacedLog < 0 && m_logReplaced.count > 0) m_firstReplacedLog = log;
}

bool ChangedSince(const TextInputStream& in, const struct stat& opened) {
  struct stat now;
  if (!in.Stat(&now)) return true;
  return now.st_size != opened.st_size || now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec;
}

bool CLogAnalyzer::IsOneOfTheLogs(const char* path) const {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  for (int i = 0; i < m_logFilesUsed; ++i) {
    if (m_logFiles[i].device == static_cast<uint64_t>(st.st_dev) &&
        m_logFiles[i].inode == static_cast<uint64_t>(st.st_ino))
      return true;
  }
  return false;
}
