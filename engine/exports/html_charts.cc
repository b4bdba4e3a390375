/*
 * Turns counts into inline SVG text appended to the caller's string. AppendBarChart takes a round
 * scale from RoundStep and writes two drawings side by side: the scale's values in pixels, and the
 * plot with its x in percent. Both use one mapping of counts to heights, so each value stands by
 * its line. TimelineTicks chooses which places of a timeline to label, and AppendSparkline draws a
 * poster's points as strokes of a single path.
 */
#include "engine/exports/html_charts.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/time/calendar.h"

namespace {

// A chart's drawing, in CSS pixels from its top: the plot from kTop to
// kBase, the labels of the bars under it.
constexpr int kHeight = 150;
constexpr int kTop = 10;
constexpr int kBase = 120;
constexpr int kTickLine = 138;
// The height of a poster's chart in its own units.
constexpr int kSparkHeight = 16;

// A round step for a scale up to `most`: 1, 2 or 5 times a power of ten,
// four steps or fewer.
int64_t RoundStep(int64_t most) {
  // The candidates rise as 1, 2, 5, 10, 20, so the first that reaches `most` in four steps is the
  // smallest. For 7, a step of 1 reaches 4 and a step of 2 reaches 8, so 2 is returned.
  for (int64_t power = 1;; power *= 10) {
    for (int64_t m : {1, 2, 5}) {
      if (m * power * 4 >= most) return m * power;
    }
  }
}

void AppendNumber(int64_t v, std::string* out) {
  char text[24];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  out->append(text, r.ptr);
}

}  // namespace

void AppendFixed(double v, int decimals, std::string* out) {
  char text[48];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, v);
  if (n <= 0) return;
  // snprintf returns the length the whole number needs, which may be more than the buffer holds,
  // so the end is kept to what was written.
  size_t end = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
  if (decimals > 0) {
    while (end > 0 && text[end - 1] == '0') --end;
    if (end > 0 && text[end - 1] == '.') --end;
  }
  // A small negative that rounds to nothing, such as -0.01 at one decimal, has been cut to -0 by
  // now and is written as 0.
  if (end == 2 && text[0] == '-' && text[1] == '0') {
    *out += '0';
    return;
  }
  out->append(text, end);
}

void AppendBarChart(const std::string& caption, const std::vector<ChartBar>& bars,
                    const std::vector<ChartTick>& ticks, bool skipEmpty, const char* figureClass,
                    std::string* out) {
  std::string& o = *out;
  int64_t most = 0;
  for (const ChartBar& b : bars) most = b.count > most ? b.count : most;
  const int64_t step = RoundStep(most > 0 ? most : 1);
  // The largest count rounded up to a whole step: 7 by twos gives 8. With every count zero the top
  // is 1, so yOf does not divide by zero.
  const int64_t top = most > 0 ? (most + step - 1) / step * step : step;
  const double n = static_cast<double>(bars.size());
  // SVG's y grows downwards: zero lies at 120 and the top at 10, so under a top of 8 a count of 4
  // lies at 65.
  auto yOf = [top](int64_t v) {
    return kBase - static_cast<double>(v) / static_cast<double>(top) * (kBase - kTop);
  };

  // The scale's values at the left, as wide as the longest of them.
  std::vector<std::string> values;
  size_t widest = 1;
  for (int64_t v = 0; v <= top; v += step) {
    values.push_back(Grouped(v, false));
    widest = values.back().size() > widest ? values.back().size() : widest;
  }
  const int axisWidth = static_cast<int>(widest) * 7 + 8;

  o += "<figure class=\"";
  o += figureClass;
  o += "\">\n<figcaption>";
  AppendHtmlEscaped(out, caption);
  o += "</figcaption>\n<div class=\"plot\">";
  o += "<svg class=\"axis\" width=\"";
  AppendNumber(axisWidth, out);
  o += "\" height=\"";
  AppendNumber(kHeight, out);
  o += "\" aria-hidden=\"true\">";
  for (size_t k = 0; k < values.size(); ++k) {
    o += "<text x=\"";
    AppendNumber(axisWidth - 6, out);
    o += "\" y=\"";
    AppendFixed(yOf(static_cast<int64_t>(k) * step) + 4, 1, out);
    o += "\">" + values[k] + "</text>";
  }
  o += "</svg>";

  // The plot: a line at each value, the bars, their labels.
  o += "<svg class=\"bars\" width=\"100%\" height=\"";
  AppendNumber(kHeight, out);
  o += "\" role=\"img\" aria-label=\"";
  AppendHtmlEscaped(out, caption);
  o += "\">";
  for (size_t k = 0; k < values.size(); ++k) {
    o += "<line x1=\"0\" x2=\"100%\" y1=\"";
    AppendFixed(yOf(static_cast<int64_t>(k) * step), 1, out);
    o += "\" y2=\"";
    AppendFixed(yOf(static_cast<int64_t>(k) * step), 1, out);
    o += "\"/>";
  }
  // Narrow bars stand apart; a bar of many is as wide as its place.
  const double gap = bars.size() <= 60 ? 0.15 : 0.0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const ChartBar& b = bars[i];
    // Only the drawing is skipped; i still advances, so the other bars keep their places along the
    // timeline.
    if (skipEmpty && b.count == 0) continue;
    double height = kBase - yOf(b.count);
    // A count of 1 under a top of 1000 would be 0.11 pixels high and could not be seen.
    if (b.count > 0 && height < 1.0) height = 1.0;
    o += "<rect x=\"";
    AppendFixed((static_cast<double>(i) + gap) * 100.0 / n, 3, out);
    o += "%\" width=\"";
    AppendFixed((1.0 - 2 * gap) * 100.0 / n, 3, out);
    o += "%\" y=\"";
    AppendFixed(kBase - height, 1, out);
    o += "\" height=\"";
    AppendFixed(height, 1, out);
    o += "\" data-key=\"" + b.key + "\" data-count=\"";
    AppendNumber(b.count, out);
    o += "\"><title>";
    AppendHtmlEscaped(out, b.title);
    o += "</title></rect>";
  }
  for (const ChartTick& t : ticks) {
    // A label at either end keeps within the chart.
    const double at = static_cast<double>(t.at);
    const double middle = (at + 0.5) * 100.0 / n;
    // Of 24 bars the first has its middle at 2.08%, so its text starts at 0%; the last, at 97.92%,
    // has its text end at 100%.
    const bool left = middle<4.0, right = middle> 96.0;
    const char* anchor = left ? "start" : right ? "end" : "middle";
    const double x = left ? at * 100.0 / n : right ? (at + 1) * 100.0 / n : middle;
    o += "<text x=\"";
    AppendFixed(x, 3, out);
    o += "%\" y=\"";
    AppendNumber(kTickLine, out);
    o += "\" text-anchor=\"";
    o += anchor;
    o += "\">";
    AppendHtmlEscaped(out, t.text);
    o += "</text>";
  }
  o += "</svg></div>\n</figure>\n";
}

std::vector<size_t> TimelineTicks(bool byMonth, int64_t start, size_t count, size_t most,
                                  size_t mostYears, bool* years) {
  std::vector<size_t> at;
  *years = false;
  if (count == 0) return at;
  if (!byMonth) {
    static const size_t kSteps[] = {1, 2, 3, 5, 7, 10, 14, 15, 20, 25, 30};
    size_t step = kSteps[sizeof kSteps / sizeof kSteps[0] - 1];
    // The shortest step whose labels fit is taken: 100 days with room for 8 give 14, with labels
    // at 0, 14 and so on to 98. The longest step stands if none fits.
    for (size_t s : kSteps) {
      if ((count + s - 1) / s <= most) {
        step = s;
        break;
      }
    }
    for (size_t i = 0; i < count; i += step) at.push_back(i);
    return at;
  }
  // Months: every so many from a round one, or every so many Januaries.
  int64_t step = 1;
  for (int64_t s : {1, 2, 3, 6}) {
    // A step that does not fit is replaced by 12 at the end of its pass, so 12 after the loop
    // means that none did.
    step = s;
    if ((static_cast<int64_t>(count) + s - 1) / s <= static_cast<int64_t>(most)) break;
    step = 12;
  }
  if (step >= 12) {
    *years = true;
    for (int64_t s : {12, 24, 60, 120, 240, 600, 1200, 2400, 6000, 12000, 24000, 60000, 120000}) {
      step = s;
      if ((static_cast<int64_t>(count) + s - 1) / s <= static_cast<int64_t>(mostYears)) break;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const int64_t key = start + static_cast<int64_t>(i);
    // Labels go by the key and not by the distance from `start`: with a step of 6, a run from key
    // 25 has its first at key 30, index 5. A run holds no more such keys than count / step rounded
    // up, the number tested above.
    if (key - FloorDiv(key, step) * step == 0) at.push_back(i);
  }
  // A run may hold no round month, as keys 25 to 28 with a step of 6, and then its first month is
  // labelled.
  if (at.empty()) at.push_back(0);
  return at;
}

double SparklineStroke(size_t length) {
  const double wide = static_cast<double>(length) / 120.0;
  return wide > 0.8 ? wide : 0.8;
}

void AppendSparkline(const TimelinePoint* begin, const TimelinePoint* end, size_t length,
                     const PageWords& words, bool byMonth, std::string* out) {
  std::string& o = *out;
  int32_t most = 0;
  for (const TimelinePoint* p = begin; p != end; ++p)
    most = p->messages > most ? p->messages : most;
  o += "<svg class=\"spark\" viewBox=\"0 0 ";
  AppendNumber(static_cast<int64_t>(length), out);
  o += " 16\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"";
  o += words.PosterChartLabel(byMonth, most);
  o += "\"><path d=\"";
  // Each point is a stroke from the floor up the middle of its unit. Heights round to the nearest:
  // 3 where `most` is 10 gives (48 + 5) / 10 = 5, so the stroke ends at y 11. The 16 written out
  // in the path and the viewBox has to change together with kSparkHeight.
  for (const TimelinePoint* p = begin; p != end; ++p) {
    // Each bar at least one unit high, so that every day with a message shows.
    int64_t h = (static_cast<int64_t>(p->messages) * kSparkHeight + most / 2) / most;
    if (h < 1) h = 1;
    o += 'M';
    AppendNumber(p->at, out);
    o += ".5 16V";
    AppendNumber(kSparkHeight - h, out);
  }
  o += "\"/></svg>";
}
