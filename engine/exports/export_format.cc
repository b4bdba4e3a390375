// Naming the export formats, and choosing one by an output's extension.
#include "engine/exports/export_format.h"

#include <cstring>

namespace {

// Pairs a format with one spelling of it; a format may fill several rows, as kHtml does for html
// and htm.
struct FormatName {
  ExportFormat format;
  const char* name;
};

// A new format needs a row here, or ParseExportFormat refuses its name and ExportFormatName calls
// it "text".
const FormatName kFormats[] = {
    {ExportFormat::kText, "text"}, {ExportFormat::kCsv, "csv"},   {ExportFormat::kTsv, "tsv"},
    {ExportFormat::kJson, "json"}, {ExportFormat::kHtml, "html"},
};

// Extensions that ask for an export; every other name gets the text report.
const FormatName kExtensions[] = {
    {ExportFormat::kCsv, "csv"},   {ExportFormat::kTsv, "tsv"},  {ExportFormat::kJson, "json"},
    {ExportFormat::kHtml, "html"}, {ExportFormat::kHtml, "htm"},
};

// Folds only `a`, so `b` must already be lower case. Both must end together: "htm" against "html"
// stops with 'l' left in `b` and fails.
bool SameLetters(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (x != *b) return false;
  }
  return *a == '\0' && *b == '\0';
}

}  // namespace

// Case counts here, so "CSV" is refused; on false `*format` is left untouched.
bool ParseExportFormat(const char* name, ExportFormat* format) {
  for (const FormatName& f : kFormats) {
    if (std::strcmp(name, f.name) == 0) {
      *format = f.format;
      return true;
    }
  }
  return false;
}

ExportFormat ExportFormatForPath(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(path, '.');
  // A dot before the last slash belongs to a folder: "runs.csv/report" gets the text report.
  if (dot == nullptr || (slash != nullptr && dot < slash)) return ExportFormat::kText;
  for (const FormatName& e : kExtensions) {
    if (SameLetters(dot + 1, e.name)) return e.format;
  }
  return ExportFormat::kText;
}

const char* ExportFormatName(ExportFormat format) {
  for (const FormatName& f : kFormats) {
    if (f.format == format) return f.name;
  }
  return "text";
}
