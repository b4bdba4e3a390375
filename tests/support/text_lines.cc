/*
 * Cuts the text at each LF in one pass, going on after a fault so that the caller still gets every
 * line.
 */
#include "tests/support/text_lines.h"

std::vector<std::string> SplitCrLfLines(const std::string& text, std::string* fault) {
  fault->clear();
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      if (fault->empty()) *fault = "the text ends without a line end";
      lines.push_back(text.substr(start));
      break;
    }
    // The order matters: for an LF at byte 0, lf - 1 would wrap around.
    if (lf == start || text[lf - 1] != '\r') {
      if (fault->empty())
        *fault = "line " + std::to_string(lines.size() + 1) +
                 " does not end in CR LF (LF at byte " + std::to_string(lf) + ")";
      lines.push_back(text.substr(start, lf - start));
    } else {
      // For "ab\r\n" lf is 3, and 3 - 1 - 0 keeps two bytes.
      lines.push_back(text.substr(start, lf - 1 - start));
    }
    start = lf + 1;
  }
  return lines;
}
