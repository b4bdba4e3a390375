// Writing the report in UTF-8: the report is laid out in CP932, whose byte
// widths are its display columns, and converted as it is written, so that
// it lines up in a UTF-8 terminal as the CP932 report does in a CP932 one.
// The conversion keeps every byte's count: a byte that is no CP932
// character (the half of a character that a 16-byte handle cut, or bytes
// of the log that CP932 never had) is written as "?", one column for one
// byte, and never takes an ASCII byte with it. So every position a later
// run reads (the report's numbers and IDs, found by their byte offsets in
// the CP932 layout) is where it was once the report is converted back.
#ifndef DOVI_ENGINE_REPORT_REPORT_ENCODING_H
#define DOVI_ENGINE_REPORT_REPORT_ENCODING_H

#include <cstddef>
#include <string>

#include "engine/base/iconv_converter.h"
#include "engine/report/text_output.h"

class Utf8ReportConverter : public OutputConverter {
 public:
  Utf8ReportConverter() = default;
  Utf8ReportConverter(const Utf8ReportConverter&) = delete;
  Utf8ReportConverter& operator=(const Utf8ReportConverter&) = delete;

  void Convert(const char* data, size_t size, TextOutputStream& out) override;
  void Finish(TextOutputStream& out) override;

  // The same conversion into a string, for text that is all there.
  void ConvertAll(const char* data, size_t size, std::string* out);

  // True once the library could not give the conversion: the text beyond
  // ASCII was lost.
  bool failed() const { return failed_; }

 private:
  // Converts the bytes from `data` up to `end`, which ends with whole
  // characters, to `emit`.
  template <class Emit>
  void ConvertWhole(const unsigned char* data, const unsigned char* end, Emit&& emit);

  // Opened the first time a character beyond ASCII comes.
  IconvConverter iconv_;
  bool failed_ = false;
  int pending_ = -1;  // a lead byte whose trail may come next, or -1
};

#endif  // DOVI_ENGINE_REPORT_REPORT_ENCODING_H
