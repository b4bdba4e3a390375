// The logs of one run, read in the order given as if they were one log:
// plain files (in parts where that pays, parallel_reading.cc), standard
// input and compressed files through their byte sources. Each log is a
// text stream of its own, so a 1A ends that log only, and the message
// open at the end of a log is booked there, as at the end of the only log;
// and each is decoded on its own, as the only log would be.
#include <sys/stat.h>

#include <cstring>

#include "engine/inputs/log_sources.h"
#include "engine/run/log_analyzer.h"

int CLogAnalyzer::RunLogs(const char* const* paths, int count, const char* outputPath,
                          const char* prevPath) {
  m_logNames = paths;
  m_logCount = count;
  return Run(paths[0], outputPath, prevPath);
}

void CLogAnalyzer::EndOfLog(int log, int* current) {
  if (*current != -1) EndMessage(*current);
  *current = -1;
  // The logs' marks are added in the order of the logs, each before its
  // log ends: the first mark of the run is in the first log that ends
  // with marks counted.
  if (m_firstReplacedLog < 0 && m_logReplaced.count > 0) m_firstReplacedLog = log;
}

void CLogAnalyzer::RememberLogFile(uint64_t device, uint64_t inode) {
  m_logFiles[m_logFilesUsed++] = {device, inode};
}

int CLogAnalyzer::ReadLogs(const char* firstPath, int* current) {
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
  int result = kReadDone;
  int next = 0;
  while (next < count) {
    const LogKind kind = namedByRun ? LogKind::kPlain : LogKindOf(names[next]);
    if (kind == LogKind::kPlain) {
      int end = next + 1;
      while (end < count && (namedByRun || LogKindOf(names[end]) == LogKind::kPlain)) ++end;
      result = ReadFilesInParts(names, next, end, current);
      if (result != kReadDone) break;
      next = end;
      continue;
    }
    std::unique_ptr<LogSource> source = LogSource::Open(names[next], kind);
    if (!source) {
      result = kOpenFailed;
      break;
    }
    struct stat st;
    if (fstat(source->fd(), &st) == 0) {
      RememberLogFile(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    }
    m_inFile.OpenSource(source->bytes());
    // Decoded as a plain log is, from the start of its decompressed text.
    bool failed = !OpenLogText(next);
    if (!failed) {
      ReadLogInOneStream(next, current);
      failed = m_inFile.Failed() || m_logText->Failed();
    }
    m_inFile.Close();
    m_logText = &m_inFile;
    if (failed) {
      result = kReadFailed;
      break;
    }
    EndOfLog(next, current);
    ++next;
  }
  return result;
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
