// The forms a run's ranking can be written in: the fixed-width Shift-JIS
// report, which a later run can read back, and four exports in UTF-8 for
// spreadsheets, scripts and web pages.
#ifndef DOVI_ENGINE_EXPORTS_EXPORT_FORMAT_H
#define DOVI_ENGINE_EXPORTS_EXPORT_FORMAT_H

enum class ExportFormat { kText, kCsv, kTsv, kJson, kHtml };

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
