#include "engine/inputs/log_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/run_progress.h"
#include "engine/inputs/compression_libraries.h"

namespace {

// Whether `name` ends in `suffix` (lower case) in any letter case: a log
// saved as DAY01.LOG.GZ is as compressed as day01.log.gz.
bool EndsWith(const char* name, const char* suffix) {
  const size_t n = std::strlen(name);
  const size_t s = std::strlen(suffix);
  if (n <= s) return false;
  for (size_t i = 0; i < s; ++i) {
    char c = name[n - s + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// Compressed input is read from upstream in steps of this size.
const size_t kInputStep = 64 * 1024;

}  // namespace

LogKind LogKindOf(const char* name) {
  if (std::strcmp(name, "-") == 0) return LogKind::kStandardInput;
  if (EndsWith(name, ".gz")) return LogKind::kGzip;
  if (EndsWith(name, ".xz")) return LogKind::kXz;
  return LogKind::kPlain;
}

DescriptorSource::~DescriptorSource() {
  if (owned_ && fd_ >= 0) close(fd_);
}

void DescriptorSource::SetProgress(RunProgress* progress) {
  progress_ = progress;
  struct stat st;
  waiting_ = progress != nullptr && fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode);
}

long DescriptorSource::Read(char* out, size_t size) {
  for (;;) {
    // A stop asked ends the bytes; the run that asked tells it apart.
    if (progress_ != nullptr &&
        (progress_->CancelRequested() || (waiting_ && !WaitToRead(fd_, *progress_))))
      return 0;
    ssize_t got = read(fd_, out, size);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0 && progress_ != nullptr) progress_->AddBytesRead(static_cast<uint64_t>(got));
    return static_cast<long>(got);
  }
}

namespace {

// Gives a decompressor the next piece of `upstream` in `in` once it has
// used up the last, or marks the upstream ended; false on a read error.
template <class Byte, size_t N, class Next, class Avail>
bool TakeInput(ByteSource* upstream, Byte (&in)[N], Next*& next, Avail& avail, bool& ended) {
  if (avail != 0 || ended) return true;
  const long got = upstream->Read(reinterpret_cast<char*>(in), N);
  if (got < 0) return false;
  if (got == 0) {
    ended = true;
  } else {
    next = in;
    avail = static_cast<Avail>(got);
  }
  return true;
}

}  // namespace

struct GzipSource::State {
  ByteSource* upstream;
  const ZlibCalls* zlib = Zlib();  // null where the library cannot be had
  z_stream z{};
  bool ready = false;        // inflateInit2 succeeded
  bool inMember = false;     // a member has begun and not ended
  bool memberEnded = false;  // at least one member was read whole
  bool upstreamEnded = false;
  bool done = false;
  unsigned char in[kInputStep];
};

GzipSource::GzipSource(ByteSource* upstream) : state_(new State) {
  state_->upstream = upstream;
  // 16 + the largest window: gzip members only, not zlib or raw data.
  const ZlibCalls* zlib = state_->zlib;
  state_->ready =
      zlib != nullptr && zlib->inflateInit2_(&state_->z, 16 + MAX_WBITS, ZLIB_VERSION,
                                             static_cast<int>(sizeof(z_stream))) == Z_OK;
}

GzipSource::~GzipSource() {
  if (state_->ready) state_->zlib->inflateEnd(&state_->z);
}

long GzipSource::Read(char* out, size_t size) {
  State& s = *state_;
  if (!s.ready) return -1;
  if (s.done) return 0;
  s.z.next_out = reinterpret_cast<Bytef*>(out);
  s.z.avail_out = static_cast<uInt>(size < UINT32_MAX ? size : UINT32_MAX);
  while (s.z.avail_out > 0) {
    if (!TakeInput(s.upstream, s.in, s.z.next_in, s.z.avail_in, s.upstreamEnded)) return -1;
    if (s.z.avail_in == 0 && s.upstreamEnded) {
      // Data that stops inside a member is cut off; an empty file holds
      // no member at all and is no gzip file either.
      if (s.inMember || !s.memberEnded) return -1;
      s.done = true;
      break;
    }
    s.inMember = true;
    int r = s.zlib->inflate(&s.z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      // The member's check sum matched; another member may follow.
      s.inMember = false;
      s.memberEnded = true;
      if (s.zlib->inflateReset(&s.z) != Z_OK) return -1;
      continue;
    }
    if (r != Z_OK && r != Z_BUF_ERROR) return -1;
  }
  return static_cast<long>(size - s.z.avail_out);
}

struct XzSource::State {
  ByteSource* upstream;
  const LzmaCalls* lzma = Lzma();  // null where the library cannot be had
  lzma_stream z = LZMA_STREAM_INIT;
  bool ready = false;
  bool upstreamEnded = false;
  bool done = false;
  const char* reason = nullptr;
  uint8_t in[kInputStep];
};

const char XzSource::kTooMuchMemory[] =
    "the xz stream needs more than 70 MiB of memory to decompress";

XzSource::XzSource(ByteSource* upstream) : state_(new State) {
  state_->upstream = upstream;
  // Concatenated streams read as one; the integrity checks are verified.
  // A stream declares the dictionary its decoder must hold, and the
  // decoder takes that much memory however small the file: the limit
  // lets every stream that xz -9 writes (64 MiB of dictionary, 65 MiB in
  // all) through, and no larger one.
  const LzmaCalls* lzma = state_->lzma;
  state_->ready = lzma != nullptr &&
                  lzma->stream_decoder(&state_->z, kMemoryLimit, LZMA_CONCATENATED) == LZMA_OK;
}

const char* XzSource::FailureReason() const { return state_->reason; }

XzSource::~XzSource() {
  if (state_->lzma != nullptr) state_->lzma->end(&state_->z);
}

long XzSource::Read(char* out, size_t size) {
  State& s = *state_;
  if (!s.ready) return -1;
  if (s.done) return 0;
  s.z.next_out = reinterpret_cast<uint8_t*>(out);
  s.z.avail_out = size;
  while (s.z.avail_out > 0) {
    if (!TakeInput(s.upstream, s.in, s.z.next_in, s.z.avail_in, s.upstreamEnded)) return -1;
    // With concatenated streams the decoder knows the end only when told
    // that no more input comes; cut-off data then gives an error.
    lzma_ret r = s.lzma->code(&s.z, s.upstreamEnded ? LZMA_FINISH : LZMA_RUN);
    if (r == LZMA_STREAM_END) {
      s.done = true;
      break;
    }
    if (r == LZMA_MEMLIMIT_ERROR) s.reason = kTooMuchMemory;
    if (r != LZMA_OK) return -1;
  }
  return static_cast<long>(size - s.z.avail_out);
}

std::unique_ptr<LogSource> LogSource::Open(const char* name, LogKind kind) {
  std::unique_ptr<LogSource> log(new LogSource);
  if (kind == LogKind::kStandardInput) {
    log->file_.reset(new DescriptorSource(STDIN_FILENO, false));
    return log;
  }
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  log->file_.reset(new DescriptorSource(fd, true));
  struct stat st;
  // A directory opens here but can never be read as a file.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
  if (kind == LogKind::kGzip) log->top_.reset(new GzipSource(log->file_.get()));
  if (kind == LogKind::kXz) {
    log->top_.reset(new XzSource(log->file_.get()));
  }
  return log;
}
