// The HTML page's charts, drawn as inline SVG that needs nothing from
// outside: bar charts with their axes, and the small chart of each
// poster's messages along the run. Their colours are the page's own
// (classes that its style sheet colours from its variables), so they
// follow the light and the dark scheme and print.
#ifndef DOVI_ENGINE_EXPORTS_HTML_CHARTS_H
#define DOVI_ENGINE_EXPORTS_HTML_CHARTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/exports/export_writer.h"
#include "engine/exports/html_words.h"

// One bar: its count, the key it is found by (its data-key: an hour, a
// weekday from 1 for Monday, an ISO day or month) and its title, which a
// pointer or a screen reader shows.
struct ChartBar {
  int64_t count;
  std::string key;
  std::string title;
};

// A label under the bar at `at`.
struct ChartTick {
  size_t at;
  std::string text;
};

// A figure with `caption` over a bar chart of `bars`, left to right,
// with `ticks` under them and a few values of the vertical scale at its
// left. The bars stretch with the page's width and the texts keep their
// size, so the chart reads at 360 px as at 1280. Bars with no count are
// left out where `skipEmpty` (a timeline of many days), else drawn flat.
void AppendBarChart(const std::string& caption, const std::vector<ChartBar>& bars,
                    const std::vector<ChartTick>& ticks, bool skipEmpty, const char* figureClass,
                    std::string* out);

// Where a timeline of `count` days or months from `start` (a day number,
// or a MonthKey with `byMonth`) has its labels: at most `most` of them,
// every so many days from the first, or on months of a round step
// (January for a year and more, and every fifth or tenth year where the
// years are many); `*years` says whether they name years alone, of which
// `mostYears` fit.
std::vector<size_t> TimelineTicks(bool byMonth, int64_t start, size_t count, size_t most,
                                  size_t mostYears, bool* years);

// A poster's small chart: a bar for each of its points along the
// timeline of `length` days or months, each to the scale of its largest,
// named for a screen reader by its unit and that largest count.
void AppendSparkline(const TimelinePoint* begin, const TimelinePoint* end, size_t length,
                     const PageWords& words, bool byMonth, std::string* out);

// The width of a poster chart's bars in the units of its drawing, for a
// timeline of `length` days or months: thin enough that a day stays a
// day, thick enough that a month of a long run shows.
double SparklineStroke(size_t length);

// `v` with at most `decimals` decimals, trailing zeros left out.
void AppendFixed(double v, int decimals, std::string* out);

#endif  // DOVI_ENGINE_EXPORTS_HTML_CHARTS_H
