// The logs of one run, read in the order given as if they were one log:
// plain files (in parts where that pays, parallel_reading.cc), standard
// input and compressed files through their byte sources. Each log is a
// text stream of its own, so a 1A ends that log only, and the message
// open at the end of a log is booked there, as at the end of the only log.
#include <sys/stat.h>

#include <cstring>

#include "engine/id_set.h"
#include "engine/log_analyzer.h"
#include "engine/log_sources.h"

namespace {

const size_t kMaxPath = 4096;

}  // namespace

int CLogAnalyzer::RunLogs(const char* const* paths, int count, const char* outputPath,
                          const char* prevPath) {
  m_logNames = paths;
  m_logCount = count;
  return Run(paths[0], outputPath, prevPath);
}

void CLogAnalyzer::EndOfLog(int* current) {
  if (*current != -1) EndMessage(*current);
  *current = -1;
}

void CLogAnalyzer::CountDropped(const char* id, int64_t messages) {
  m_droppedMessages += messages;
  uint64_t key;
  std::memcpy(&key, id, 8);
  m_droppedIds->Insert(key);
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
  if (!m_logFiles) return kReadFailed;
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
    ReadStream(m_inFile, current);
    const bool failed = m_inFile.Failed();
    m_inFile.Close();
    if (failed) {
      result = kReadFailed;
      break;
    }
    EndOfLog(current);
    ++next;
  }
  m_droppedPosters = static_cast<int64_t>(m_droppedIds->size());
  m_droppedPostersAtLeast = m_droppedIds->overflowed();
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

void CLogAnalyzer::WriteLogNames(const char* firstPath) {
  // One log: its path as received. Several: each so, one after another,
  // parted by a comma and a blank.
  const int count = m_logCount > 0 ? m_logCount : 1;
  for (int i = 0; i < count; ++i) {
    const char* name = m_logCount > 0 ? m_logNames[i] : firstPath;
    char converted[kMaxPath + 1];
    if (i > 0) m_outFile.Write(", ");
    m_outFile.Write(PathForReport(name, converted, sizeof converted));
  }
}
