// Recognising the two header layouts by fixed byte positions. Bytes are
// never decoded: a test at a position does not care whether the byte there
// begins a Shift-JIS character or ends one.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/header_layout.h"
#include "engine/log_analyzer.h"
#include "engine/reading_loop.h"

namespace {

const size_t kHpTextStart = HpLayout::kText;

// Copies the first n bytes of `text` as the handle.
int TakeHandle(const char* text, size_t n, char* handle) {
  std::memcpy(handle, text, n);
  handle[n] = '\0';
  return 1;
}

// The handle before the first of a one-byte or a two-byte separator at
// positions 1 to 16 of `text`.
int HandleBefore(const char* text, char single, unsigned char lead, unsigned char trail,
                 char* handle) {
  // An empty text has no position 1: the byte there is not part of it.
  if (text[0] == '\0') return 0;
  for (size_t n = 1; n <= kHandleMax; ++n) {
    if (text[n] == '\0') break;
    if (text[n] == single) return TakeHandle(text, n, handle);
    if (static_cast<unsigned char>(text[n]) == lead &&
        static_cast<unsigned char>(text[n + 1]) == trail)
      return TakeHandle(text, n, handle);
  }
  return 0;
}

// Skips the title prefixes at the start of an HP header's text: "RE:",
// "re:", "RE^n", "re^n" and "#n", each with the byte after it, in any
// chain. Returns where the text proper begins, at most `length`.
size_t SkipTitlePrefixes(const char* line, size_t length) {
  size_t p = kHpTextStart;
  for (;;) {
    if ((line[p] == 'R' && line[p + 1] == 'E') || (line[p] == 'r' && line[p + 1] == 'e')) {
      if (line[p + 2] == ':') {
        p += 3;
      } else if (line[p + 2] == '^') {
        p += 3;
        while (p < length && IsDigit(line[p])) ++p;
        ++p;
      } else {
        break;
      }
    } else if (line[p] == '#') {
      if (p + 1 >= length || !IsDigit(line[p + 1])) break;
      ++p;
      for (int digits = 0; digits < 3 && p < length && IsDigit(line[p]); ++digits) ++p;
      ++p;
    } else {
      break;
    }
    if (p >= length) return length;
  }
  return p;
}

}  // namespace

int CLogAnalyzer::IsHeaderLine(const char* line, char* id, char* handle) {
  if (ParseNumberedHeader(line, id, handle)) return 1;
  return ParseHpHeader(line, id, handle);
}

int CLogAnalyzer::ParseNumberedHeader(const char* line, char* id, char* handle) {
  if (!HasNumberedFixedBytes(line, std::strlen(line))) return 0;
  std::memcpy(id, line + NumberedLayout::kId, kIdLength);
  id[kIdLength] = '\0';
  std::memcpy(handle, line + NumberedLayout::kHandle, NumberedLayout::kHandleLength);
  handle[NumberedLayout::kHandleLength] = '\0';
  // The two lines after a numbered header belong to it.
  for (int i = 0; i < NumberedLayout::kFollowingChunks; ++i) m_inFile.SkipChunk(kLineBufferSize);
  return 1;
}

int CLogAnalyzer::ParseHpHeader(const char* line, char* id, char* handle) {
  size_t length = std::strlen(line);
  if (!HasHpFixedBytes(line, length)) return 0;
  std::memcpy(id, line + HpLayout::kId, kIdLength);
  id[kIdLength] = '\0';

  size_t p = SkipTitlePrefixes(line, length);

  // A chunk holds at most 80 bytes, so the text has at most 43.
  char text[44];
  size_t textLength = length - p < sizeof text - 1 ? length - p : sizeof text - 1;
  std::memcpy(text, line + p, textLength);
  text[textLength] = '\0';

  if (HandleBeforeColon(text, handle)) return 1;
  if (m_settings.HP_T_H != 0) {
    if (HandleAfterSlash(text, handle) || HandleBeforeSlash(text, handle)) return 1;
  } else {
    if (HandleBeforeSlash(text, handle) || HandleAfterSlash(text, handle)) return 1;
  }

  // Fallback: the first word from position 37, prefixes included.
  size_t n = 0;
  while (n < kHandleMax) {
    char c = line[kHpTextStart + n];
    if (c == '\0' || c == ' ' || c == '\n') break;
    ++n;
  }
  return TakeHandle(line + kHpTextStart, n, handle);
}

int CLogAnalyzer::HandleBeforeColon(const char* text, char* handle) {
  return HandleBefore(text, ':', 0x81, 0x46, handle);
}

int CLogAnalyzer::HandleBeforeSlash(const char* text, char* handle) {
  return HandleBefore(text, '/', 0x81, 0x5E, handle);
}

int CLogAnalyzer::HandleAfterSlash(const char* text, char* handle) {
  long length = static_cast<long>(std::strlen(text));
  for (long i = length - 2; i >= 1; --i) {
    const char* source;
    if (text[i] == '/') {
      source = text + i + 1;
    } else if (static_cast<unsigned char>(text[i]) == 0x81 &&
               static_cast<unsigned char>(text[i + 1]) == 0x5E) {
      source = text + i + 2;
    } else {
      continue;
    }
    size_t n = std::strlen(source);
    if (n > kHandleMax) n = kHandleMax;
    // The last byte copied goes: the line feed, or else the 16th byte.
    if (n > 0) --n;
    return TakeHandle(source, n, handle);
  }
  return 0;
}

namespace {

#if defined(__SSE2__)
// Bit masks of the 48 bytes from `at`: bit j for byte j. The header's text
// lies within them, so each rule below is a few bit operations on them
// rather than a search.
class TextBytes {
 public:
  explicit TextBytes(const char* at) {
    for (int k = 0; k < 3; ++k)
      v_[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
  }
  uint64_t Eq(char c) const {
    const __m128i x = _mm_set1_epi8(c);
    uint64_t m = 0;
    for (int k = 0; k < 3; ++k) {
      m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v_[k], x))))
           << (16 * k);
    }
    return m;
  }

 private:
  __m128i v_[3];
};
#else
class TextBytes {
 public:
  explicit TextBytes(const char* at) : at_(at) {}
  uint64_t Eq(char c) const {
    uint64_t m = 0;
    for (int j = 0; j < 48; ++j) m |= static_cast<uint64_t>(at_[j] == c) << j;
    return m;
  }

 private:
  const char* at_;
};
#endif

// The first `n` (at most 16) bytes of `from` as a handle, zero-filled to
// 17 bytes; `from` must have 16 bytes to read.
void TakeHandle16(const char* from, size_t n, char* handle) {
  static const unsigned char kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint64_t w[2], k[2];
  std::memcpy(w, from, 16);
  std::memcpy(k, kKeep + 16 - n, 16);
  w[0] &= k[0];
  w[1] &= k[1];
  std::memcpy(handle, w, 16);
  handle[16] = '\0';
}

}  // namespace

HeaderLayout RecognizeHeaderChunk(const char* line, size_t length, int hpTitleFirst, char* id,
                                  char* handle) {
  if (line[NumberedLayout::kSlash] == '/') {
    // Only the numbered layout has a slash here; the HP layout has its "["
    // there.
    if (!HasNumberedFixedBytes(line, length)) return kNotHeader;
    std::memcpy(id, line + NumberedLayout::kId, kIdLength);
    id[kIdLength] = '\0';
    TakeHandle16(line + NumberedLayout::kHandle, NumberedLayout::kHandleLength, handle);
    return kNumberedLayout;
  }
  if (!HasHpFixedBytes(line, length)) return kNotHeader;
  std::memcpy(id, line + HpLayout::kId, kIdLength);
  id[kIdLength] = '\0';

  size_t p = SkipTitlePrefixes(line, length);

  // Bit j stands for position 37 + j; the text runs from bit t to bit end,
  // where the chunk's NUL is (end is at most 43).
  const TextBytes bytes(line + kHpTextStart);
  const size_t t = p - kHpTextStart;
  const size_t end = length - kHpTextStart;
  const uint64_t valid = (uint64_t{1} << end) - 1;
  const uint64_t lead = bytes.Eq('\x81') & valid;
  // Positions 1 to 16 of the text, for the rules that take what is before.
  const uint64_t near = uint64_t{0xFFFF} << (t + 1);

  auto before = [&](uint64_t separators) {
    uint64_t m = separators & near;
    if (m == 0) return false;
    TakeHandle16(line + p, static_cast<size_t>(__builtin_ctzll(m)) - t, handle);
    return true;
  };
  // The slashes only where no colon decides: most headers have one.
  uint64_t slash1 = 0, slash = 0;
  auto after = [&]() {
    // Positions 1 to the text's length - 2; the last match wins.
    if (end < t + 3) return false;
    uint64_t m = slash & ((uint64_t{1} << (end - 1)) - 1) & ~((uint64_t{1} << (t + 1)) - 1);
    if (m == 0) return false;
    size_t j = static_cast<size_t>(63 - __builtin_clzll(m));
    size_t from = (slash1 >> j) & 1 ? j + 1 : j + 2;
    size_t n = end - from < kHandleMax ? end - from : kHandleMax;
    // The last byte copied goes: the line feed, or else the 16th byte.
    if (n > 0) --n;
    TakeHandle16(line + kHpTextStart + from, n, handle);
    return true;
  };

  const uint64_t colon = (bytes.Eq(':') & valid) | (lead & ((bytes.Eq('\x46') & valid) >> 1));
  if (before(colon)) return kHpLayout;
  slash1 = bytes.Eq('/') & valid;
  slash = slash1 | (lead & ((bytes.Eq('\x5E') & valid) >> 1));
  if (hpTitleFirst != 0) {
    if (after() || before(slash)) return kHpLayout;
  } else {
    if (before(slash) || after()) return kHpLayout;
  }
  // Fallback: the first word from position 37, prefixes included.
  const uint64_t stop = bytes.Eq(' ') | bytes.Eq('\n') | ~valid;
  size_t n = static_cast<size_t>(__builtin_ctzll(stop));
  TakeHandle16(line + kHpTextStart, n < kHandleMax ? n : kHandleMax, handle);
  return kHpLayout;
}
