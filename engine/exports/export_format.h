// The forms a run's ranking can be written in: the fixed-width Shift-JIS
// report, which a later run can read back, and four exports in UTF-8 for
// spreadsheets, scripts and web pages.
#ifndef DOVI_ENGINE_EXPORTS_EXPORT_FORMAT_H
#define DOVI_ENGINE_EXPORTS_EXPORT_FORMAT_H

#include <string>

enum class ExportFormat { kText, kCsv, kTsv, kJson, kHtml };

// The language of the HTML page's own words: its headings, labels and
// dates. The logs' texts are what they are.
enum class PageLanguage { kJapanese, kEnglish };

// What a run may choose of its export beyond the format.
struct ExportOptions {
  // CSV and TSV in CP932, the bytes the log's texts have in the engine,
  // in place of UTF-8. JSON and the HTML page are UTF-8 whatever this says:
  // JSON must be, and the page declares it.
  bool cp932 = false;
  // UTF-8 CSV and TSV begin with a byte-order mark, by which spreadsheets
  // set to a Japanese locale tell UTF-8 from CP932; false leaves it out.
  bool byteOrderMark = true;
  // The HTML page's title and heading, in UTF-8; empty for the one made
  // of the logs' names.
  std::string title;
  // The HTML page's language; the other forms have no words of their own.
  PageLanguage language = PageLanguage::kJapanese;
};

// The format named "text", "csv", "tsv", "json" or "html"; false for any
// other name.
bool ParseExportFormat(const char* name, ExportFormat* format);

// The format an output name asks for by its extension (.csv, .tsv, .json,
// .html or .htm, in any letter case); the text report for every other
// name.
ExportFormat ExportFormatForPath(const char* path);

// The format's name as ParseExportFormat takes it.
const char* ExportFormatName(ExportFormat format);

#endif  // DOVI_ENGINE_EXPORTS_EXPORT_FORMAT_H
