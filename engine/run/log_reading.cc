// How a run reads its logs: in the order given, as if they were one log,
// except that each is a text stream of its own, so a 1A ends that log
// only, and the message open at the end of a log is booked there, as at
// the end of the only log; and each is decoded on its own, as the only log
// would be. One function per log, ReadLog, decides how the log is read: to
// its end in one stream, here, or in parts on several threads
// (parallel_reading.cc), which pays only for large plain files.
#include "engine/run/log_reading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/base/thread_pool.h"
#include "engine/inputs/encoded_input.h"
#include "engine/inputs/log_decoder.h"
#include "engine/inputs/log_sources.h"
#include "engine/reading/reading_loop.h"
#include "engine/run/log_analyzer.h"
#include "engine/table/table_sink.h"

// The look at the start of a plain log (encoded_input.cc), made ahead of
// its turn.
struct EarlyLook {
  bool made;
  LogEncoding shown;
  struct stat status;
};

namespace {

// A log shorter than two parts of this size is read in one stream: the
// threads would cost more than they save.
const uint64_t kDefaultMinPartBytes = 1u << 20;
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
// all on several (and a log read as CP932 is looked at for the warning
// that it looks like another encoding): the looks are made side by side, for a window of logs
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
        look.made = LookAtLogStart(names[from + static_cast<int>(i)], &look.status, &look.shown);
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
  m_logsLookLike = AllocateZeroed<LogEncoding>(static_cast<size_t>(count));
  m_logReadAs = LogEncoding::kCp932;
  m_logReplaced = ReplacementCount{};
  m_firstReplacedLog = -1;
  if (!m_logFiles || !m_logsReadAs || !m_logsLookLike) return ReadFailed(0, ENOMEM);
  m_partThreads = ReadingThreads();
  auto kindOf = [namedByRun, names](int log) {
    return namedByRun ? LogKind::kPlain : LogKindOf(names[log]);
  };
  EarlyLooks looks;
  int result = kReadDone;
  int plainEnd = 0;  // the end of the run of plain logs that a plain log is in
  for (int log = 0; log < count && result == kReadDone; ++log) {
    if (CancelRequested()) {
      result = kReadCancelled;
      break;
    }
    const LogKind kind = kindOf(log);
    if (kind == LogKind::kPlain && log >= plainEnd) {
      plainEnd = log + 1;
      while (plainEnd < count && kindOf(plainEnd) == LogKind::kPlain) ++plainEnd;
      const bool looked =
          m_logEncoding == LogEncoding::kAuto || m_logEncoding == LogEncoding::kCp932;
      looks.Begin(log, plainEnd, looked && m_partThreads >= 2);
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
    errno = 0;
    std::unique_ptr<LogSource> source = LogSource::Open(name, kind);
    if (source) source->SetProgress(m_progress);
    if (!source) {
      // A directory opens without an error: it is refused after.
      struct stat st;
      const int error = errno != 0                                    ? errno
                        : stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR
                                                                      : 0;
      NoteFailure(name, error, "the file cannot be read as a log");
      return kOpenFailed;
    }
    struct stat opened;
    const bool known = fstat(source->fd(), &opened) == 0;
    if (known) {
      RememberLogFile(static_cast<uint64_t>(opened.st_dev), static_cast<uint64_t>(opened.st_ino));
    }
    m_inFile.OpenSource(source->bytes());
    // Decoded as a plain log is, from the start of its decompressed text.
    int read = OpenLogText(log) ? ReadLogInOneStream(log, nullptr) : StartFailed(log);
    if (kind != LogKind::kStandardInput && read == kReadDone) {
      // A 1A ends the text but not the compressed data: the rest is
      // decompressed and checked too, so that damage anywhere stops the
      // run. And a compressed file written while it was read is caught as
      // a plain one is.
      if (!ReadToEnd(source->bytes())) {
        const char* reason = source->bytes()->FailureReason();
        read = ReadFailed(log, 0,
                          reason != nullptr ? reason : "the compressed data is damaged or cut off");
      } else if (known && S_ISREG(opened.st_mode) && FileChangedSince(source->fd(), opened)) {
        read = LogChanged(log);
      }
    }
    m_inFile.Close();
    m_logText = &m_inFile;
    return read;
  }

  if (!m_inFile.Open(name)) {
    NoteFailure(name, errno);
    return kOpenFailed;
  }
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
  errno = 0;
  if (!OpenLogText(log, lookUsed ? &look->shown : nullptr)) return StartFailed(log);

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
  if (m_inFile.Failed()) return StreamFailed(log, m_inFile);
  if (m_logText->Failed()) return StreamFailed(log, *m_logText);
  if (opened != nullptr && ChangedSince(m_inFile, *opened)) return LogChanged(log);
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
  if (m_msg.poster != -1) EndMessage(m_msg.poster);
  m_msg.poster = -1;
  // The logs' marks are added in the order of the logs, each before its
  // log ends: the first mark of the run is in the first log that ends
  // with marks counted.
  if (m_firstReplacedLog < 0 && m_logReplaced.count > 0) m_firstReplacedLog = log;
}

namespace {

bool Differ(const struct stat& now, const struct stat& opened) {
  return now.st_size != opened.st_size || now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec;
}

}  // namespace

bool ChangedSince(const TextInputStream& in, const struct stat& opened) {
  struct stat now;
  if (!in.Stat(&now)) return true;
  return Differ(now, opened);
}

bool FileChangedSince(int fd, const struct stat& opened) {
  struct stat now;
  if (fstat(fd, &now) != 0) return true;
  return Differ(now, opened);
}

bool ReadToEnd(ByteSource* source) {
  char rest[64 * 1024];
  for (;;) {
    const long got = source->Read(rest, sizeof rest);
    if (got == 0) return true;
    if (got < 0) return false;
  }
}

int CLogAnalyzer::ReadFailed(int log, int error, const char* reason) {
  NoteFailure(LogName(log), error, reason);
  return kReadFailed;
}

int CLogAnalyzer::StreamFailed(int log, const TextInputStream& stream) {
  if (stream.Error() != 0) return ReadFailed(log, stream.Error());
  if (stream.FailureReason() != nullptr) return ReadFailed(log, 0, stream.FailureReason());
  // A source failed without saying why: a decompressor on damaged data,
  // or a conversion the library cannot make.
  const LogKind kind = m_logCount > 0 ? LogKindOf(LogName(log)) : LogKind::kPlain;
  return ReadFailed(log, 0,
                    kind == LogKind::kGzip || kind == LogKind::kXz
                        ? "the compressed data is damaged or cut off"
                        : "its text cannot be converted to CP932");
}

int CLogAnalyzer::LogChanged(int log) {
  return ReadFailed(log, 0, "the file changed while it was read");
}

int CLogAnalyzer::StartFailed(int log) {
  // The look at the start read the file, or kept its start in memory.
  if (m_inFile.Failed()) return StreamFailed(log, m_inFile);
  return ReadFailed(log, errno != 0 ? errno : ENOMEM);
}

bool CLogAnalyzer::AddOtherInput(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  m_otherInputs.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
  return true;
}

bool CLogAnalyzer::IsAnInput(const struct stat& st) const {
  const FileIdentity file = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  auto same = [&file](const FileIdentity& f) {
    return f.device == file.device && f.inode == file.inode;
  };
  for (int i = 0; i < m_logFilesUsed; ++i) {
    if (same(m_logFiles[i])) return true;
  }
  for (const FileIdentity& f : m_otherInputs) {
    if (same(f)) return true;
  }
  return false;
}

bool CLogAnalyzer::IsOneOfTheLogs(const char* path) const {
  struct stat st;
  return stat(path, &st) == 0 && IsAnInput(st);
}

bool CLogAnalyzer::StandardOutputIsAnInput() const {
  // Only a file can be written over: a terminal may well be the one that
  // standard input reads too.
  struct stat st;
  return fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && IsAnInput(st);
}
