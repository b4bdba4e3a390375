#include "engine/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define DOVI_HAVE_AVX2_PATH 1
#endif

namespace {

const char kEndOfText = 0x1A;

// Bit masks of 64 bytes of the buffer: one bit per LF, per CR and per
// digit, bit i for byte i. Lines are found by these bits, so a short body
// line costs a few bit operations instead of a search.
struct ByteMasks {
  uint64_t lf, cr, digit, nul;
};

// Inlined: returned through memory, the masks would cost more than the
// compares.
inline __attribute__((always_inline)) ByteMasks Masks64(const char* at) {
  ByteMasks m = {0, 0, 0, 0};
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  // '0' to '9' moved to the 10 lowest signed byte values.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m128i ten = _mm_set1_epi8(static_cast<char>(-128 + 10));
  auto bits = [](__m128i x) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(x)));
  };
  __m128i v[4];
  for (int k = 0; k < 4; ++k) {
    v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    m.lf |= bits(_mm_cmpeq_epi8(v[k], lf)) << (16 * k);
    m.cr |= bits(_mm_cmpeq_epi8(v[k], cr)) << (16 * k);
    m.digit |= bits(_mm_cmplt_epi8(_mm_add_epi8(v[k], shift), ten)) << (16 * k);
  }
  // NULs are rare: one test for the block, their places only when needed.
  __m128i low = _mm_min_epu8(_mm_min_epu8(v[0], v[1]), _mm_min_epu8(v[2], v[3]));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero)) != 0) {
    for (int k = 0; k < 4; ++k) m.nul |= bits(_mm_cmpeq_epi8(v[k], zero)) << (16 * k);
  }
#else
  // Eight bytes at a time: the high bit of each byte that matches, exact,
  // then gathered into one bit per byte.
  const uint64_t ones = 0x0101010101010101ull, low7 = 0x7F7F7F7F7F7F7F7Full;
  auto zeros = [&](uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
  auto gather = [](uint64_t high) { return ((high >> 7) * 0x0102040810204080ull) >> 56; };
  for (int k = 0; k < 8; ++k) {
    uint64_t x;
    std::memcpy(&x, at + 8 * k, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap64(x);  // byte i of the block is bit i of a mask
#endif
    m.lf |= gather(zeros(x ^ (ones * '\n'))) << (8 * k);
    m.cr |= gather(zeros(x ^ (ones * '\r'))) << (8 * k);
    m.nul |= gather(zeros(x)) << (8 * k);
    // High nibble 3 and low nibble at most 9.
    uint64_t high3 = zeros((x & (ones * 0xF0)) ^ (ones * 0x30));
    uint64_t lowOk = ~((x & (ones * 0x0F)) + ones * 0x76) & (ones * 0x80);
    m.digit |= gather(high3 & lowOk) << (8 * k);
  }
#endif
  return m;
}

// The same for the `left` bytes (fewer than 64) before the end of a
// stretch; never reads past it, as the buffer may end right behind it.
ByteMasks MasksTail(const char* at, size_t left) {
  char tail[64] = {};
  std::memcpy(tail, at, left);
  ByteMasks m = Masks64(tail);
  uint64_t keep = (uint64_t{1} << left) - 1;
  m.lf &= keep;
  m.cr &= keep;
  m.digit &= keep;
  m.nul &= keep;
  return m;
}

#if defined(DOVI_HAVE_AVX2_PATH)
// The same masks 32 bytes at a time, for processors that have AVX2; chosen
// at run time, so the build stays portable.
__attribute__((target("avx2"), always_inline)) inline ByteMasks Masks64Avx2(const char* at) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m256i ten = _mm256_set1_epi8(static_cast<char>(-128 + 10));
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
  auto bits = [](__m256i lo, __m256i hi) __attribute__((target("avx2"), always_inline)) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lo))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32;
  };
  ByteMasks m;
  m.lf = bits(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, lf));
  m.cr = bits(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(b, cr));
  m.digit = bits(_mm256_cmpgt_epi8(ten, _mm256_add_epi8(a, shift)),
                 _mm256_cmpgt_epi8(ten, _mm256_add_epi8(b, shift)));
  const __m256i zero = _mm256_setzero_si256();
  m.nul = 0;
  if (!_mm256_testz_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(a, b), zero),
                          _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), zero))) {
    m.nul = bits(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero));
  }
  return m;
}
#endif

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// memchr for a chunk's short window: the library's call costs more than
// the search. With `nul`, also the offset of the first NUL seen before the
// search stops (n when none), from the same loads.
inline __attribute__((always_inline)) const char* FindLf(const char* p, size_t n,
                                                         size_t* nul = nullptr) {
  size_t i = 0;
  if (nul != nullptr) *nul = n;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (nul != nullptr && *nul == n) {
      int z = _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero));
      if (z != 0) *nul = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(z)));
    }
    int m = _mm_movemask_epi8(_mm_cmpeq_epi8(v, lf));
    if (m != 0) return p + i + __builtin_ctz(static_cast<unsigned>(m));
  }
#endif
  for (; i < n; ++i) {
    if (nul != nullptr && p[i] == '\0' && *nul == n) *nul = i;
    if (p[i] == '\n') return p + i;
  }
  return nullptr;
}

// Without a popcount instruction in the baseline, the compiler would call
// a library function for every block.
int PopCount(uint64_t x) {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
#endif
}

bool SameInode(int fd, const char* path) {
  struct stat a, b;
  if (fstat(fd, &a) != 0 || stat(path, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

TextInputStream::~TextInputStream() { Close(); }

bool TextInputStream::Open(const char* path) {
  Close();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A directory opens here but can never be read as a file.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  Attach(fd, false, 0, kToEnd);
  return true;
}

void TextInputStream::Attach(int fd, bool partial, uint64_t begin, uint64_t end) {
  fd_ = fd;
  atEnd_ = false;
  failed_ = false;
  endedEarly_ = false;
  shortOfPart_ = false;
  partial_ = partial;
  offset_ = begin;
  limit_ = end;
  pos_ = end_ = 0;
}

bool TextInputStream::OpenPart(const TextInputStream& file, uint64_t begin, uint64_t end) {
  Close();
  if (file.fd_ < 0 || begin > end) return false;
  // A descriptor of its own: the reads go by offset, so the parts never
  // share a file position, and each stream closes what it holds.
  int fd = fcntl(file.fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  Attach(fd, true, begin, end);
  return true;
}

bool TextInputStream::RegularFileSize(uint64_t* size) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

long TextInputStream::ReadRawAt(char* out, size_t size, uint64_t offset) const {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t got = pread(fd_, out, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void TextInputStream::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool TextInputStream::IsSameFile(const char* path) const {
  return fd_ >= 0 && SameInode(fd_, path);
}

bool TextInputStream::Stat(struct stat* st) const { return fd_ >= 0 && fstat(fd_, st) == 0; }

void TextInputStream::Refill(size_t want) {
  if (pos_ > 0) {
    std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < want && !atEnd_) {
    size_t room = kBufferSize - end_;
    if (limit_ - offset_ < room) room = static_cast<size_t>(limit_ - offset_);
    if (room == 0) {
      // The part is read to its end; the input goes on after it.
      atEnd_ = true;
      break;
    }
    // A whole file reads on from where it is, so pipes work too; a part
    // reads at its offset.
    ssize_t got = partial_ ? pread(fd_, buffer_ + end_, room, static_cast<off_t>(offset_))
                           : read(fd_, buffer_ + end_, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      endedEarly_ = true;
      atEnd_ = true;
      break;
    }
    if (got == 0) {
      endedEarly_ = limit_ != kToEnd;
      shortOfPart_ = endedEarly_;
      atEnd_ = true;
      break;
    }
    offset_ += static_cast<uint64_t>(got);
    // Everything from a 1A on is as if the file ended there.
    const void* eot = std::memchr(buffer_ + end_, kEndOfText, static_cast<size_t>(got));
    if (eot != nullptr) {
      end_ = static_cast<size_t>(static_cast<const char*>(eot) - buffer_);
      endedEarly_ = true;
      atEnd_ = true;
      break;
    }
    end_ += static_cast<size_t>(got);
  }
}

// Where the next chunk of at most `max` bytes of text lies: `produced` text
// bytes from pos_, taking `consumed` raw bytes; `crlf` when it ends in a
// CR LF, whose CR the text drops. False at the end of the input.
inline bool TextInputStream::NextChunk(size_t max, size_t* produced, size_t* consumed,
                                       bool* crlf, size_t* nul) {
  // One raw byte more than the chunk may hold: a CR LF that ends a full
  // chunk takes max + 1 raw bytes for max bytes of text.
  Fill(max + 1);
  size_t avail = end_ - pos_;
  if (avail == 0) return false;
  const char* raw = buffer_ + pos_;
  size_t window = avail < max + 1 ? avail : max + 1;
  const char* lf = FindLf(raw, window, nul);
  *crlf = false;
  if (lf != nullptr) {
    size_t k = static_cast<size_t>(lf - raw);  // LF's offset
    if (k >= 1 && raw[k - 1] == '\r') {
      // CR LF: the CR vanishes, the chunk is the text up to the LF.
      *crlf = true;
      *produced = k;
      *consumed = k + 1;
    } else if (k < max) {
      *produced = *consumed = k + 1;
    } else {
      // The LF is one byte beyond a full chunk.
      *produced = *consumed = max;
    }
  } else {
    *produced = *consumed = avail < max ? avail : max;
  }
  return true;
}

int TextInputStream::ReadChunk(char* out, int size) {
  size_t counted;
  return ReadChunk(out, size, &counted);
}

int TextInputStream::ReadChunk(char* out, int size, size_t* counted) {
  *counted = 0;
  if (fd_ < 0 || size < 2) return 0;
  size_t produced, consumed, nul;
  bool crlf;
  if (!NextChunk(static_cast<size_t>(size - 1), &produced, &consumed, &crlf, &nul)) return 0;
  TakeChunk(out, size, produced, consumed, crlf);
  // The raw window holds no NUL where the text has none: the CR that
  // became an LF is no NUL either.
  *counted = nul < produced ? nul : produced;
  return static_cast<int>(produced);
}

inline void TextInputStream::TakeChunk(char* out, int size, size_t produced, size_t consumed,
                                       bool crlf) {
  // A copy of fixed length is a few vector moves, where the library's copy
  // of any length is a call; it needs that many valid bytes and room.
  const size_t kFixed = 80;
  if (produced <= kFixed && end_ - pos_ >= kFixed && static_cast<size_t>(size) > kFixed) {
    std::memcpy(out, buffer_ + pos_, kFixed);
  } else {
    std::memcpy(out, buffer_ + pos_, produced);
  }
  // The CR of a CR LF, at produced - 1, reads as the LF.
  if (crlf) out[produced - 1] = '\n';
  out[produced] = '\0';
  pos_ += consumed;
}

void TextInputStream::SkipChunk(int size) {
  if (fd_ < 0 || size < 2) return;
  size_t produced, consumed;
  bool crlf;
  if (NextChunk(static_cast<size_t>(size - 1), &produced, &consumed, &crlf)) pos_ += consumed;
}

namespace {

// The mask builders the body-line skipper is compiled with.
struct BaselineMasks {
  static inline __attribute__((always_inline)) ByteMasks Block(const char* at) {
    return Masks64(at);
  }
  static inline __attribute__((always_inline)) int Count(uint64_t x) { return PopCount(x); }
};

#if defined(DOVI_HAVE_AVX2_PATH)
struct Avx2Masks {
  static inline __attribute__((target("avx2,popcnt"))) ByteMasks Block(
      const char* at) {
    return Masks64Avx2(at);
  }
  static inline __attribute__((target("avx2,popcnt"))) int Count(uint64_t x) {
    return __builtin_popcountll(x);
  }
};
#endif

// The extent of the chunk the skipper stopped at, where it knows it: the
// chunk lies wholly in the buffer and holds no NUL.
struct KnownChunk {
  bool known;
  bool crlf;
  size_t produced, consumed;
};

// The body-line skipper from p to limit: see SkipPlainThenReadChunk. Returns the
// next chunk's start; adds to *count and *total.
template <class M>
inline const char* SkipPlain(const char* p,
                                                            const char* const limit,
                                                            const size_t max, const size_t keep,
                                                            int64_t& count, int64_t& total,
                                                            KnownChunk& stop) {
  // Counts the chunks of the line from p to the LF at `lf`, one by one,
  // and moves p behind it. False, with p at that chunk, where a chunk may
  // be a header. The chunks are cut from the line's text view, where only
  // the CR right before the LF is gone, so raw and text offsets agree.
  auto line = [&](const char* lf) __attribute__((always_inline)) {
    size_t raw = static_cast<size_t>(lf - p) + 1;
    size_t text = raw >= 2 && lf[-1] == '\r' ? raw - 1 : raw;
    for (size_t off = 0; off < text;) {
      size_t len = text - off < max ? text - off : max;
      if (len >= keep && IsDigit(p[off])) {
        // Cut as NextChunk would cut it: the last chunk of the line takes
        // the dropped CR with it.
        const bool last = off + len == text;
        stop.known = true;
        stop.crlf = last && raw != text;
        stop.produced = len;
        stop.consumed = last ? raw - off : len;
        p += off;
        return false;
      }
      ++count;
      total += static_cast<int64_t>(len);
      off += len;
    }
    p = lf + 1;
    return true;
  };
  // One line after another at every LF of a mask of 64 bytes from `at`.
  auto lines = [&](const char* at, uint64_t lf) __attribute__((always_inline)) {
    for (; lf != 0; lf &= lf - 1) {
      if (!line(at + __builtin_ctzll(lf))) return false;
    }
    return true;
  };

  // Whole blocks of 64 bytes. Where every line that ends in a block is one
  // short chunk that cannot be a header, the block is counted by its bits
  // alone; any other block goes line by line. A NUL cuts a chunk's counted
  // length, so the line that holds one is left to ReadChunk.
  const char* b = p;
  uint64_t crBefore = 0;  // bit 0: the byte before b is a CR
  if (max >= 64) {
    for (; limit - b >= 64; b += 64) {
      ByteMasks m = M::Block(b);
      if (m.nul != 0) {
        lines(b, m.lf & ((m.nul & -m.nul) - 1));
        return p;
      }
      uint64_t prevCr = crBefore;
      crBefore = m.cr >> 63;
      if (m.lf == 0) continue;
      int first = __builtin_ctzll(m.lf);
      int last = 63 - __builtin_clzll(m.lf);
      // Lines after the first that end here are shorter than 64 bytes.
      uint64_t innerStarts = (m.lf & ~(uint64_t{1} << last)) << 1;
      bool plain = static_cast<size_t>(b + first + 1 - p) <= max && !IsDigit(*p) &&
                   (innerStarts & m.digit) == 0;
      if (plain) {
        uint64_t pairs = m.lf & ((m.cr << 1) | prevCr);
        count += M::Count(m.lf);
        total += (b + last + 1 - p) - M::Count(pairs);
        p = b + last + 1;
      } else if (!lines(b, m.lf)) {
        return p;
      }
    }
  }
  // The rest, fewer than 64 bytes from b on, line by line.
  if (b < limit) {
    ByteMasks m = MasksTail(b, static_cast<size_t>(limit - b));
    lines(b, m.nul != 0 ? m.lf & ((m.nul & -m.nul) - 1) : m.lf);
  }
  return p;
}

const char* SkipPlainBaseline(const char* p, const char* limit, size_t max, size_t keep,
                              int64_t& count, int64_t& total, KnownChunk& stop) {
  return SkipPlain<BaselineMasks>(p, limit, max, keep, count, total, stop);
}

#if defined(DOVI_HAVE_AVX2_PATH)
// Flattened: the AVX2 builders can only be inlined once the skipper is in
// a function compiled for AVX2.
__attribute__((target("avx2,popcnt"), flatten)) const char* SkipPlainAvx2(const char* p,
                                                                  const char* limit, size_t max,
                                                                  size_t keep, int64_t& count,
                                                                  int64_t& total,
                                                                  KnownChunk& stop) {
  return SkipPlain<Avx2Masks>(p, limit, max, keep, count, total, stop);
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}
#endif

// Set by tests so that the baseline scan runs on machines with AVX2 too.
bool g_baselineScanOnly = false;

}  // namespace

void TextInputStream::UseBaselineScanOnly(bool on) { g_baselineScanOnly = on; }

bool TextInputStream::SkipPlainFound(int size, size_t keep, int64_t* chunks, int64_t* bytes,
                                     size_t* produced, size_t* consumed, bool* crlf) {
  if (fd_ < 0 || size < 2) return false;
  const size_t max = static_cast<size_t>(size - 1);
  const char* p = buffer_ + pos_;  // the next chunk's start
  const char* const limit = buffer_ + end_;
  int64_t count = 0, total = 0;
  KnownChunk stop = {false, false, 0, 0};
#if defined(DOVI_HAVE_AVX2_PATH)
  if (!g_baselineScanOnly && HasAvx2()) {
    p = SkipPlainAvx2(p, limit, max, keep, count, total, stop);
  } else {
    p = SkipPlainBaseline(p, limit, max, keep, count, total, stop);
  }
#else
  p = SkipPlainBaseline(p, limit, max, keep, count, total, stop);
#endif
  pos_ = static_cast<size_t>(p - buffer_);
  *chunks += count;
  *bytes += total;
  *produced = stop.produced;
  *consumed = stop.consumed;
  *crlf = stop.crlf;
  return stop.known;
}

int TextInputStream::SkipPlainThenReadChunk(char* out, int size, size_t keep, int64_t* chunks,
                                            int64_t* bytes, size_t* counted) {
  size_t produced, consumed;
  bool crlf;
  if (!SkipPlainFound(size, keep, chunks, bytes, &produced, &consumed, &crlf)) {
    return ReadChunk(out, size, counted);
  }
  TakeChunk(out, size, produced, consumed, crlf);
  // A chunk the skipper cut holds no NUL.
  *counted = produced;
  return static_cast<int>(produced);
}
