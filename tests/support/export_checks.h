// Strict readers of the exports, shared by the exports' unit tests and
// their fuzz target: each reads the bytes of an export as written and says
// what breaks its form's rules, or gives back what the export holds. And
// the check of every form of one ranked table against the others.
#ifndef DOVI_TESTS_SUPPORT_EXPORT_CHECKS_H
#define DOVI_TESTS_SUPPORT_EXPORT_CHECKS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/log_analyzer.h"

namespace export_checks {

using Records = std::vector<std::vector<std::string>>;

// True when `text` begins with the UTF-8 byte-order mark, which is taken
// off.
bool TakeByteOrderMark(std::string* text);

// Well-formed UTF-8 (no overlong form, surrogate or code point past
// U+10FFFF) without a control byte (00 to 1F, 7F) other than those of
// `allowed`; else false, with the offset of the first fault in `why`.
bool CheckUtf8Text(const std::string& text, const char* allowed, std::string* why);

// CSV as RFC 4180 has it: every record ends in CR LF; a field that holds a
// comma, a double quote, a CR or an LF is quoted, its quotes doubled, and
// a quoted field's closing quote comes right before a comma or the end of
// its record; no quote stands in an unquoted field; every record has as
// many fields as the first. The fields come back unquoted.
bool ReadCsv(const std::string& text, Records* records, std::string* why);

// TSV: every line ends in CR LF, no line holds another CR or LF, and every
// line has as many fields, parted by tabs, as the first.
bool ReadTsv(const std::string& text, Records* records, std::string* why);

// A JSON value; an object keeps its members in order.
struct Json {
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = kNull;
  bool boolean = false;
  std::string text;  // a number's characters, a string's UTF-8
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  const Json* Get(const std::string& key) const;
};

// JSON as RFC 8259 has it, strictly: one value and nothing after it but
// white space; well-formed UTF-8; strings without a raw control character
// and only the escapes of the grammar (a \u escape of a surrogate paired);
// numbers in the grammar's form; no object names a member twice.
bool ReadJson(const std::string& text, Json* root, std::string* why);

// An HTML page as this program writes one: well-formed UTF-8 without a
// control byte but TAB, CR and LF; every '&' begins one of &amp; &lt; &gt;
// &quot; &#39;; every '<' opens a tag (a letter, '/' or '!' after it) that
// ends at a '>' before any other '<', its attribute values in double
// quotes, which hold no '<' or '>'; no '>' stands in text. The content of
// the style element is CSS, read only for its end.
bool CheckHtml(const std::string& text, std::string* why);

// The text of a piece of such a page: its tags left out, its entities
// read.
std::string HtmlText(const std::string& piece);

// The table of such a page: the labels of its head row, the cells of each
// row of its body and of its foot row, each as HtmlText gives it; the cell
// of a share's bar is left out, and the cells of the times of a page of
// dated messages (a poster's first and last message and its small chart,
// classes c-first, c-last and c-spark) are kept apart as the HTML they
// hold, a record for each row. False when the page breaks CheckHtml's
// rules or a part of the table is missing or not closed.
struct HtmlTable {
  std::vector<std::string> labels;
  Records body;
  std::vector<std::string> foot;
  Records bodyTimes;
  std::vector<std::string> footTimes;
};
bool ReadHtmlTable(const std::string& html, HtmlTable* table, std::string* why);

// CP932 bytes in UTF-8, a character at a time through iconv: a byte that
// begins no character that converts becomes U+FFFD, and the next byte
// begins a character of its own. The plain form of the exports'
// conversion.
std::string Cp932ToUtf8(const std::string& bytes);

// The path of the scratch file of a name.
using ScratchFiles = std::function<std::string(const char* name)>;

// Writes the ranked table of `engine` (posters and previous table set,
// columns selected) in every form into scratch files: CSV and TSV in
// UTF-8 with and without the byte-order mark and in CP932, JSON and HTML.
// Each must keep its form's rules above, and all must hold the same
// table: JSON the IDs and handles as converted and the handles' bytes,
// CSV and TSV the same texts with their control bytes replaced and an
// apostrophe before a formula, the CP932 forms the UTF-8 forms' text with
// the geta mark for U+FFFD, the page the same texts as its cells. Numbers
// are the same in every form and never changed. False with the first
// fault in `why`.
bool CheckExportsOf(CLogAnalyzer& engine, int withPrev, const ScratchFiles& files,
                    std::string* why);

}  // namespace export_checks

#endif  // DOVI_TESTS_SUPPORT_EXPORT_CHECKS_H
