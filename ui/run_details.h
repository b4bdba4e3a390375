// What the window tells of a run beyond its completion message: the
// report's place, what was counted, the period and what it passed over
// where a period was given, and each warning that the command line prints
// for the same run, in Japanese; and the progress line's text.
#ifndef DOVI_UI_RUN_DETAILS_H
#define DOVI_UI_RUN_DETAILS_H

#include <QString>
#include <cstdint>
#include <string>

class CLogAnalyzer;

// The completion box's details (UTF-8), one paragraph per line, from the
// engine of a run that wrote its report. `prevPath` is null when the run
// compared with nothing.
std::string RunDetails(const CLogAnalyzer& engine, const char* inputPath, const char* outputPath,
                       const char* prevPath);

// "読み込み中" with `read` bytes of `total` and the share read, or the
// bytes alone while `total` is not known (negative).
QString ProgressText(uint64_t read, int64_t total);

#endif  // DOVI_UI_RUN_DETAILS_H
