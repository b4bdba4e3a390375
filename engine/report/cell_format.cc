#include "engine/report/cell_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The decimal digits of `v`, at the end of `end`; returns their start.
char* Digits(unsigned long long v, char* end) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

}  // namespace

bool CellFormat::Parse(const char* format) {
  *this = CellFormat();
  const char* p = std::strchr(format, '%');
  if (p == nullptr) return false;
  prefixLength_ = static_cast<size_t>(p - format);
  if (prefixLength_ >= sizeof prefix_) return false;
  std::memcpy(prefix_, format, prefixLength_);
  ++p;
  for (;; ++p) {
    if (*p == '+') {
      plus_ = true;
    } else if (*p == '-') {
      left_ = true;
    } else {
      break;
    }
  }
  // The zero flag pads with zeros: printf's to write.
  if (*p == '0') return false;
  while (*p >= '0' && *p <= '9') {
    if (width_ > 1000) return false;
    width_ = width_ * 10 + static_cast<size_t>(*p++ - '0');
  }
  if (*p == '.') {
    ++p;
    precision_ = 0;
    while (*p >= '0' && *p <= '9') {
      if (precision_ > 1000) return false;
      precision_ = precision_ * 10 + (*p++ - '0');
    }
  }
  // Length modifiers of an integer: the value is passed as long long.
  if (p[0] == 'l' && p[1] == 'l') p += 2;
  kind_ = *p;
  if (kind_ == '\0') return false;
  const char* suffix = p + 1;
  suffixLength_ = std::strlen(suffix);
  if (suffixLength_ >= sizeof suffix_) return false;
  std::memcpy(suffix_, suffix, suffixLength_);
  // A second conversion, or "%%", is printf's to write.
  if (std::strchr(suffix, '%') != nullptr) return false;
  switch (kind_) {
    case 'd': return precision_ < 0;
    case 'f': return precision_ == 1;
    case 's': return precision_ < 0 && !plus_;
    default: return false;
  }
}

int CellFormat::Assemble(const char* body, size_t bodyLength, char* out, size_t size) const {
  const size_t pad = bodyLength < width_ ? width_ - bodyLength : 0;
  const size_t total = prefixLength_ + pad + bodyLength + suffixLength_;
  if (total + 1 > size) return -1;
  char* o = out;
  std::memcpy(o, prefix_, prefixLength_);
  o += prefixLength_;
  if (!left_) {
    std::memset(o, ' ', pad);
    o += pad;
  }
  std::memcpy(o, body, bodyLength);
  o += bodyLength;
  if (left_) {
    std::memset(o, ' ', pad);
    o += pad;
  }
  std::memcpy(o, suffix_, suffixLength_);
  o += suffixLength_;
  *o = '\0';
  return static_cast<int>(total);
}

int CellFormat::Int(long long value, char* out, size_t size) const {
  char buffer[32];
  char* const end = buffer + sizeof buffer;
  const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  char* start = Digits(magnitude, end);
  if (value < 0) {
    *--start = '-';
  } else if (plus_) {
    *--start = '+';
  }
  return Assemble(start, static_cast<size_t>(end - start), out, size);
}

int CellFormat::Float(double value, char* out, size_t size) const {
  if (!std::isfinite(value)) return -1;
  // |value| is M * 2^e exactly, M below 2^53; ten times it rounded to an
  // integer, half to even, is what printf shows with one decimal, since it
  // rounds the exact binary value. M and e are read off the value's bits,
  // not taken from frexp: the maths library would be loaded at every start
  // for that one function.
  uint64_t bits;
  const double magnitude = std::fabs(value);
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  // Zero and the values below the normal range round to 0.0.
  const uint64_t mantissa =
      biased == 0 ? 0 : (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int e = biased == 0 ? -53 : biased - 1075;
  // Values of 2^52 and more are never counts divided by counts.
  if (e >= 0) return -1;
  const int s = -e;
  const uint64_t tenfold = mantissa * 10;  // below 2^57
  uint64_t tenths = 0;
  if (s < 58) {
    tenths = tenfold >> s;
    const uint64_t rest = tenfold & ((uint64_t{1} << s) - 1);
    const uint64_t half = uint64_t{1} << (s - 1);
    if (rest > half || (rest == half && (tenths & 1) != 0)) ++tenths;
  }
  char buffer[40];
  char* const end = buffer + sizeof buffer;
  end[-1] = static_cast<char>('0' + tenths % 10);
  end[-2] = '.';
  char* start = Digits(tenths / 10, end - 2);
  // printf keeps the sign of a negative value that rounds to zero.
  if (std::signbit(value)) {
    *--start = '-';
  } else if (plus_) {
    *--start = '+';
  }
  return Assemble(start, static_cast<size_t>(end - start), out, size);
}

int CellFormat::Text(const char* value, char* out, size_t size) const {
  return Assemble(value, std::strlen(value), out, size);
}

int FormatIntCell(const char* format, long long value, char* out, size_t size) {
  CellFormat f;
  if (!f.Parse(format) || f.kind() != 'd') return -1;
  return f.Int(value, out, size);
}

int FormatFloatCell(const char* format, double value, char* out, size_t size) {
  CellFormat f;
  if (!f.Parse(format) || f.kind() != 'f') return -1;
  return f.Float(value, out, size);
}

int FormatTextCell(const char* format, const char* value, char* out, size_t size) {
  CellFormat f;
  if (!f.Parse(format) || f.kind() != 's') return -1;
  return f.Text(value, out, size);
}
