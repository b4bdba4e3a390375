#include "engine/report/report_encoding.h"

#include <cerrno>

namespace {

bool IsLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

const char kNoCharacter = '?';

}  // namespace

template <class Emit>
void Utf8ReportConverter::ConvertWhole(const unsigned char* p, const unsigned char* end,
                                       Emit&& emit) {
  while (p < end) {
    const unsigned char* q = p;
    if (*p < 0x80) {
      while (q < end && *q < 0x80) ++q;
      emit(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
      p = q;
      continue;
    }
    // A run of characters beyond ASCII, each a lead byte with its trail
    // (which may be an ASCII byte) or a single byte, in one call.
    while (q < end && *q >= 0x80) q += IsLead(*q) && q + 1 < end && IsTrail(q[1]) ? 2 : 1;
    if (!iconv_.IsOpen() && !failed_) failed_ = !iconv_.Open("UTF-8", "CP932");
    char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
    size_t inLeft = static_cast<size_t>(q - p);
    while (inLeft > 0) {
      char buffer[1024];
      char* o = buffer;
      size_t outLeft = sizeof buffer;
      // Without the library's conversion every such byte is a "?".
      size_t r = iconv_.Convert(&in, &inLeft, &o, &outLeft);
      const int error = r == static_cast<size_t>(-1) ? errno : 0;
      emit(buffer, static_cast<size_t>(o - buffer));
      if (r != static_cast<size_t>(-1) || error == E2BIG) continue;
      // A byte that begins no CP932 character here: one column, one "?".
      // Its trail, if it had one, is read afresh.
      emit(&kNoCharacter, 1);
      ++in;
      --inLeft;
      iconv_.Reset();
    }
    p = q;
  }
}

void Utf8ReportConverter::Convert(const char* data, size_t size, TextOutputStream& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* end = p + size;
  auto emit = [&out](const char* bytes, size_t n) { out.WriteText(bytes, n); };
  if (pending_ >= 0 && p < end) {
    unsigned char pair[2] = {static_cast<unsigned char>(pending_), *p};
    const bool trail = IsTrail(*p);
    pending_ = -1;
    ConvertWhole(pair, pair + (trail ? 2 : 1), emit);
    if (trail) ++p;
  }
  // A lead byte that ends the data may have its trail in the next call.
  const unsigned char* last = p;
  for (const unsigned char* s = p; s < end;) {
    last = s;
    s += IsLead(*s) && s + 1 < end && IsTrail(s[1]) ? 2 : 1;
  }
  if (last < end && last + 1 == end && IsLead(*last)) {
    pending_ = *last;
    --end;
  }
  ConvertWhole(p, end, emit);
}

void Utf8ReportConverter::Finish(TextOutputStream& out) {
  if (pending_ < 0) return;
  unsigned char lead = static_cast<unsigned char>(pending_);
  pending_ = -1;
  ConvertWhole(&lead, &lead + 1, [&out](const char* bytes, size_t n) { out.WriteText(bytes, n); });
}

void Utf8ReportConverter::ConvertAll(const char* data, size_t size, std::string* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  ConvertWhole(p, p + size, [out](const char* bytes, size_t n) { out->append(bytes, n); });
}
