// Recognising the two header layouts by fixed byte positions. Bytes are
// never decoded: a test at a position does not care whether the byte there
// begins a Shift-JIS character or ends one.
#include "engine/reading/header_recognition.h"

#include <cstdint>
#include <cstring>

#include "engine/reading/header_chunk.h"
#include "engine/reading/header_layout.h"
#include "engine/run/log_analyzer.h"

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

HeaderLayout RecognizeHeaderChunk(const char* line, size_t length, int hpTitleFirst, char* id,
                                  char* handle) {
  return RecognizeHeaderChunkWith<header_chunk::TextBytesBaseline>(length, hpTitleFirst, id, handle,
                                                                   line, false);
}

#if defined(DOVI_HAVE_AVX2_PATH)
__attribute__((target(DOVI_AVX2_TARGET), flatten)) HeaderLayout RecognizeHeaderChunkAvx2(
    size_t length, int hpTitleFirst, char* id, char* handle, const char* source, bool crAtEnd) {
  return RecognizeHeaderChunkWith<header_chunk::TextBytesAvx2>(length, hpTitleFirst, id, handle,
                                                               source, crAtEnd);
}

__attribute__((target(DOVI_AVX512_TARGET), flatten)) HeaderLayout RecognizeHeaderChunkAvx512(
    size_t length, int hpTitleFirst, char* id, char* handle, const char* source, bool crAtEnd) {
  return RecognizeHeaderChunkWith<header_chunk::TextBytesAvx512>(length, hpTitleFirst, id, handle,
                                                                 source, crAtEnd);
}
#endif
