// The report's cells written as printf writes them, without printf: a
// report of many rows spends most of its time in the library's format
// parser. Only the simple conversions the column table uses are handled
// ("%Nd" and "%+Nd" with text around them, "%N.1f", "%Ns" and "%-Ns");
// anything else is left to printf by the caller.
#ifndef DOVI_ENGINE_REPORT_CELL_FORMAT_H
#define DOVI_ENGINE_REPORT_CELL_FORMAT_H

#include <cstddef>

// One printf format of one conversion, read once, written many times.
class CellFormat {
 public:
  // False when `format` is none of the conversions handled here, or
  // longer than this object keeps.
  bool Parse(const char* format);
  // The conversion: 'd', 'f' or 's'.
  char kind() const { return kind_; }

  // Each writes the cell into `out` (room for `size` bytes and a NUL) and
  // returns its length; -1 when the cell would not fit, or (a float) its
  // value is none this code writes as printf would.
  int Int(long long value, char* out, size_t size) const;
  int Float(double value, char* out, size_t size) const;
  int Text(const char* value, char* out, size_t size) const;

 private:
  int Assemble(const char* body, size_t bodyLength, char* out, size_t size) const;

  char prefix_[16] = {};
  size_t prefixLength_ = 0;
  char suffix_[16] = {};
  size_t suffixLength_ = 0;
  bool plus_ = false;  // "+": a sign on positive numbers too
  bool left_ = false;  // "-": padded on the right
  size_t width_ = 0;
  int precision_ = -1;
  char kind_ = 0;
};

// The same for one cell, the format read each time; -1 also when the
// format is none of those handled.
int FormatIntCell(const char* format, long long value, char* out, size_t size);
int FormatFloatCell(const char* format, double value, char* out, size_t size);
int FormatTextCell(const char* format, const char* value, char* out, size_t size);

#endif  // DOVI_ENGINE_REPORT_CELL_FORMAT_H
