// The lines of a text whose every line ends in CR LF, as the reports and
// the delimited exports are written.
#ifndef DOVI_TESTS_SUPPORT_TEXT_LINES_H
#define DOVI_TESTS_SUPPORT_TEXT_LINES_H

#include <string>
#include <vector>

// Each line without its CR LF. A line that ends in an LF alone, or the
// last one when no line end follows it, is kept as it stands; `fault` then
// says where the first such line is, and is left empty when every line
// ends in CR LF.
std::vector<std::string> SplitCrLfLines(const std::string& text, std::string* fault);

#endif  // DOVI_TESTS_SUPPORT_TEXT_LINES_H
