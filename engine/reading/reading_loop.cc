// The reading loop's rule for where a log may be cut into parts that read
// as the whole does; the loop itself is a template in reading_loop.h.
#include "engine/reading/reading_loop.h"

#include <cstring>

size_t FindSafeCut(const char* raw, size_t size) {
  const void* lf = std::memchr(raw, '\n', size);
  if (lf == nullptr) return size;
  size_t s = static_cast<size_t>(static_cast<const char*>(lf) - raw) + 1;
  // Whether the last and the second last chunk seen may be numbered
  // headers, and how many chunks were seen: the line the search started in
  // is cut in chunks from a start not known here, so it does not count.
  bool last = false, secondLast = false;
  int seen = 0;
  const size_t max = kLineBufferSize - 1;
  while (s < size) {
    const void* next = std::memchr(raw + s, '\n', size - s);
    if (next == nullptr) return size;
    size_t e = static_cast<size_t>(static_cast<const char*>(next) - raw);
    // The line's text: a CR right before the LF is dropped.
    size_t text = e - s + 1;
    if (e > s && raw[e - 1] == '\r') --text;
    for (size_t off = 0; off < text; off += max) {
      size_t length = text - off < max ? text - off : max;
      secondLast = last;
      // The test stops at the first byte that fails, so it never reads
      // past the line's LF.
      last = HasNumberedFixedBytes(raw + s + off, length);
      ++seen;
    }
    s = e + 1;
    if (seen >= 2 && !last && !secondLast) return s;
  }
  return size;
}
