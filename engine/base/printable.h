// Bytes from outside the program (an ID or a handle from a log, an aliases
// file or the command line) as a message shows them. Such bytes may hold
// anything: an escape sequence that a terminal would obey, a NUL that ends
// the message early, or a whole 50 MB line. A message shows a short start
// of them, quoted, with every byte a terminal would not print as text
// written as \xNN.
#ifndef DOVI_ENGINE_BASE_PRINTABLE_H
#define DOVI_ENGINE_BASE_PRINTABLE_H

#include <cstddef>
#include <cstdint>
#include <string>

// The most bytes of the text that a message shows.
constexpr size_t kShownTextBytes = 40;

// Length of the well-formed UTF-8 sequence at `p` (`n` bytes left): 1 for
// ASCII, 2 to 4 for a multi-byte character (no overlong form, surrogate or
// code point past U+10FFFF), 0 where none begins.
inline size_t Utf8SequenceLength(const unsigned char* p, size_t n) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < len || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < len; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return len;
}

// The code point of the well-formed sequence of `len` bytes at `p`.
inline uint32_t Utf8CodePoint(const unsigned char* p, size_t len) {
  if (len == 1) return p[0];
  uint32_t v = p[0] & (0x7Fu >> len);
  for (size_t i = 1; i < len; ++i) v = v << 6 | (p[i] & 0x3Fu);
  return v;
}

// True for a character that a terminal shows as text: not a control
// (C0, DEL, C1), not a line or paragraph separator, and not one of the
// marks that turn the direction of the text that follows, which would make
// the rest of the message read wrong.
inline bool PrintableCharacter(uint32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c == 0x2028 || c == 0x2029) return false;
  if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return false;
  return true;
}

// `size` bytes at `data` in single quotes: printable ASCII and printable
// characters of well-formed UTF-8 as they are, every other byte as \xNN
// (upper-case hex). A backslash stays as it is, so that the IDs and paths
// that hold one (a yen sign in CP932) read as they always did. At most the first kShownTextBytes
// bytes, never cut inside a character; longer text is followed by "..."
// and its length: 'ABC'... (50000000 bytes).
inline std::string PrintableText(const char* data, size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  std::string out = "'";
  size_t i = 0;
  while (i < size) {
    const size_t len = Utf8SequenceLength(p + i, size - i);
    if (len > 0 && i + len > kShownTextBytes) break;
    if (len == 0 && i + 1 > kShownTextBytes) break;
    if (len > 0 && PrintableCharacter(Utf8CodePoint(p + i, len))) {
      out.append(data + i, len);
      i += len;
      continue;
    }
    // A byte that is no printable character, or the first byte of a
    // sequence that is none: each of its bytes shown as a number.
    const size_t bytes = len > 0 ? len : 1;
    for (size_t k = 0; k < bytes; ++k) {
      out += "\\x";
      out += kDigits[p[i + k] >> 4];
      out += kDigits[p[i + k] & 15];
    }
    i += bytes;
  }
  out += '\'';
  if (i < size) out += "... (" + std::to_string(size) + " bytes)";
  return out;
}

inline std::string PrintableText(const std::string& text) {
  return PrintableText(text.data(), text.size());
}

// A path as a message shows it: every byte kept, however long (a path
// may be CP932 or hold a yen sign), but the control bytes (00-1F and 7F),
// which would move the cursor, end the line or cut the message, written
// as \xNN.
inline std::string PrintablePath(const char* path) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = path; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += *p;
    }
  }
  return out;
}

#endif  // DOVI_ENGINE_BASE_PRINTABLE_H
