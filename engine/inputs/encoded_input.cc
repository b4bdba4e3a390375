// Where the engine's inputs meet their encodings: the log's text opened as
// CP932 whatever it was saved in, and a previous report read in the
// encoding its content shows.
#include "engine/inputs/encoded_input.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "engine/inputs/log_decoder.h"
#include "engine/reading/reading_loop.h"
#include "engine/run/log_analyzer.h"

namespace {

// Looks at the start of a regular file by the rules of `auto` through
// `readAt`, which reads like pread: false on a read error.
template <class ReadAt>
bool LookAtStartAt(const ReadAt& readAt, LogEncoding* shown) {
  StartLook look;
  char piece[64 * 1024];
  uint64_t at = 0;
  bool ends = false;
  // A log in CP932 settles the look within its first lines: the first
  // read is of one page, so that the rest of the buffer, which the kernel
  // would have to map, is touched only where the look goes on.
  size_t want = 4096;
  while (at < kDetectBytes && !look.settled()) {
    const uint64_t left = kDetectBytes - at;
    const long got = readAt(piece, left < want ? left : want, at);
    want = sizeof piece;
    if (got < 0) return false;
    size_t n = static_cast<size_t>(got);
    // The log ends at its first 1A.
    const void* eot = std::memchr(piece, 0x1A, n);
    if (eot != nullptr) n = static_cast<size_t>(static_cast<const char*>(eot) - piece);
    look.Feed(piece, n);
    at += n;
    if (got == 0 || eot != nullptr) {
      ends = true;
      break;
    }
  }
  look.Finish(ends);
  *shown = look.Shown();
  return true;
}

// The same without moving the stream.
bool LookAtFileStart(const TextInputStream& file, LogEncoding* shown) {
  return LookAtStartAt([&file](char* out, size_t size,
                               uint64_t offset) { return file.ReadRawAt(out, size, offset); },
                       shown);
}

InputStreams* MakeStreams(std::unique_ptr<InputStreams>& streams) {
  // Not value-initialised: the streams' buffers stay untouched until used.
  if (!streams) streams.reset(new (std::nothrow) InputStreams);
  return streams.get();
}

}  // namespace

bool LookAtLogStart(const char* path, struct stat* status, LogEncoding* shown) {
  // A FIFO is opened only in its turn: an opening here would let its
  // writer start, and a closing leave it without a reader. Nor does the
  // opening wait for a writer should the file become one meanwhile.
  if (stat(path, status) != 0 || !S_ISREG(status->st_mode)) return false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool looked = fstat(fd, status) == 0 && S_ISREG(status->st_mode) &&
                LookAtStartAt(
                    [fd](char* out, size_t size, uint64_t offset) {
                      for (;;) {
                        const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
                        if (got < 0 && errno == EINTR) continue;
                        return static_cast<long>(got);
                      }
                    },
                    shown);
  close(fd);
  return looked;
}

size_t FindSafeCutConverted(LogEncoding encoding, const char* raw, size_t size, char* scratch,
                            size_t scratchSize) {
  const void* lf = std::memchr(raw, '\n', size);
  if (lf == nullptr || scratchSize < 2 * size + 1) return size;
  const size_t first = static_cast<size_t>(static_cast<const char*>(lf) - raw);
  // From a line start every encoding converts as the whole log does; a
  // sequence cut by the window's end lies in its last line, which holds
  // no line feed and so no cut.
  Cp932Converter converter(encoding);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(raw) + first;
  const unsigned char* end = reinterpret_cast<const unsigned char*>(raw) + size;
  char* o = scratch;
  char* const oEnd = scratch + scratchSize;
  while (in < end) {
    o += converter.Convert(&in, end, true, o, oEnd, 0);
    if (converter.failed()) return size;
  }
  const size_t converted = static_cast<size_t>(o - scratch);
  const size_t cut = FindSafeCut(scratch, converted);
  if (cut >= converted) return size;
  // Line feeds are the same bytes in the converted text: the cut follows
  // as many of them in the raw bytes.
  size_t lineFeeds = 0;
  for (size_t i = 0; i < cut; ++i) lineFeeds += scratch[i] == '\n';
  size_t at = first;
  while (--lineFeeds > 0) {
    const void* next = std::memchr(raw + at + 1, '\n', size - at - 1);
    if (next == nullptr) return size;
    at = static_cast<size_t>(static_cast<const char*>(next) - raw);
  }
  return at + 1;
}

bool CLogAnalyzer::OpenLogText(int log, const LogEncoding* lookedAhead) {
  m_logText = &m_inFile;
  // Each log shows its own encoding: the logs of a month may have been
  // saved by different tools. A log read as CP932 because it was asked
  // is looked at the same way, to warn where it looks like another.
  LogEncoding readAs = m_logEncoding;
  TextInputStream* raw = &m_inFile;
  const bool asked = m_logEncoding == LogEncoding::kCp932;
  if (asked || m_logEncoding == LogEncoding::kAuto) {
    LogEncoding shown = LogEncoding::kCp932;
    uint64_t size;
    if (m_inFile.RegularFileSize(&size)) {
      if (lookedAhead != nullptr) {
        shown = *lookedAhead;
      } else if (!LookAtFileStart(m_inFile, &shown) && !asked) {
        return false;
      }
    } else {
      // A pipe or a decompressed stream cannot be read twice: its start
      // is kept, looked at, and read from the copy. Short of memory a
      // log read as CP932 anyway is read without the look.
      InputStreams* s = MakeStreams(m_logStreams);
      StartLook look;
      if (s != nullptr && s->start.Keep(&m_inFile, kDetectBytes, &look)) {
        shown = look.Shown();
        s->afterStart.OpenSource(&s->start);
        raw = &s->afterStart;
      } else if (!asked) {
        return false;
      }
    }
    if (asked) {
      m_logsLookLike[log] = shown;
    } else {
      readAs = shown;
    }
  }
  m_logsReadAs[log] = readAs;
  if (m_logReadAs == LogEncoding::kCp932) m_logReadAs = readAs;
  if (readAs == LogEncoding::kCp932) {
    m_logText = raw;
    return true;
  }
  InputStreams* s = MakeStreams(m_logStreams);
  if (s == nullptr) return false;
  s->decoder.Attach(raw, readAs);
  s->text.OpenSource(&s->decoder);
  m_logText = &s->text;
  return true;
}

bool CLogAnalyzer::OpenPrevReport(const char* path) {
  InputStreams* s = MakeStreams(m_prevStreams);
  // Short of memory the report is read as it always was, as CP932.
  if (s == nullptr) return m_prevFile.Open(path);
  if (!s->file.Open(path)) return false;
  // A report is small; its start is kept so that pipes need no second
  // reading, and so that the look does not depend on the kind of file.
  if (!s->start.Keep(&s->file, kDetectBytes)) {
    s->file.Close();
    return m_prevFile.Open(path);
  }
  if (ReportIsUtf8(s->start.data(), s->start.size(), s->start.whole())) {
    s->afterStart.OpenSource(&s->start);
    s->decoder.Attach(&s->afterStart, LogEncoding::kUtf8);
    m_prevFile.OpenSource(&s->decoder);
  } else {
    m_prevFile.OpenSource(&s->start);
  }
  return true;
}

void CLogAnalyzer::ClosePrevReport() {
  m_prevFile.Close();
  m_prevStreams.reset();
}
