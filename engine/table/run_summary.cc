// The run's summary: the set of dropped IDs, the figures gathered after the
// reading, and the summary as names and values.
#include "engine/table/run_summary.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/reading/reading_loop.h"
#include "engine/report/report_layout.h"
#include "engine/run/log_analyzer.h"

DroppedIdSet::DroppedIdSet(int maxIds) : maxIds_(maxIds) {}
DroppedIdSet::~DroppedIdSet() = default;

bool DroppedIdSet::Add(const char* id) {
  // Once full, every ID counts as known, so there is nothing to look up:
  // a log of many thousand dropped posters pays the search only until then.
  if (saturated_) return false;
  const uint64_t key = EntryKey(id);
  if (!index_ && !index_.Reset(2 * static_cast<size_t>(maxIds_))) {
    saturated_ = true;
    return false;
  }
  const uint32_t at = index_.FindKey(key);
  if (!index_[at].Free()) return false;
  if (used_ >= maxIds_) {
    saturated_ = true;
    return false;
  }
  index_[at].key = key;
  ++used_;
  return true;
}

void CLogAnalyzer::NoteFirstHeader() {
  m_summary.sawHeader = true;
  m_summary.leadLines = m_msgLines;
  m_summary.leadBytes = m_msgBytes;
}

void CLogAnalyzer::NoteDroppedPoster(const char* id, int64_t messages) {
  m_summary.messagesDropped += messages;
  if (m_droppedIds.Add(id)) ++m_summary.postersDropped;
}

void CLogAnalyzer::CollectSummary(bool prevNamed, int prevResult) {
  const ReportSettings& asGiven = m_givenSettings;
  RunSummary& s = m_summary;
  // A log without a header: all its text came before the first one.
  if (!s.sawHeader) {
    s.leadLines = m_msgLines;
    s.leadBytes = m_msgBytes;
  }
  s.posters = m_posterCount;
  s.aliasesGiven = m_aliases != nullptr;
  s.messagesExcluded = m_excludedMessages;
  s.converted = m_logReadAs != LogEncoding::kCp932;
  s.charactersReplaced = m_logReplaced.count;
  s.postersDroppedExact = !m_droppedIds.Saturated();
  CollectTimes();

  s.prevRowsRead = 0;
  s.prevRowsMatched = 0;
  s.timesChangeOff = s.bytesChangeOff = s.linesChangeOff = false;
  if (!prevNamed) {
    s.comparison = Comparison::kNotAsked;
    return;
  }
  const int prevRows = m_prevCount < m_maxPosters ? m_prevCount : m_maxPosters;
  for (int k = 0; k < prevRows; ++k) {
    if (m_prevPosters[k].id[0] != '\0') ++s.prevRowsRead;
  }
  if (prevResult == 0) {
    s.comparison = m_prevCount > 0 ? Comparison::kNoTotals : Comparison::kNoRows;
    return;
  }
  s.comparison = Comparison::kMade;
  // A previous row counts as matched when it is the entry the report
  // shows for some poster: the first row with the poster's ID, as
  // FindPrevSlot finds it for the report and the export too.
  std::vector<bool> matched(static_cast<size_t>(prevRows > 0 ? prevRows : 1));
  for (int i = 0; i < m_posterCount; ++i) {
    int k = FindPrevSlot(m_posters[i].id);
    if (k >= 0 && !matched[static_cast<size_t>(k)]) {
      matched[static_cast<size_t>(k)] = true;
      ++s.prevRowsMatched;
    }
  }
  s.timesChangeOff = asGiven.OutTimes2 != 0 && m_settings.OutTimes2 == 0;
  s.bytesChangeOff = asGiven.OutBytes2 != 0 && m_settings.OutBytes2 == 0;
  s.linesChangeOff = asGiven.OutLines2 != 0 && m_settings.OutLines2 == 0;
}

const char* ComparisonDropReason(Comparison c) {
  switch (c) {
    case Comparison::kNoRows: return "no report rows could be read";
    case Comparison::kNoTotals: return "the file ends right after the rows' dashes";
    default: return nullptr;
  }
}

std::string ChangeColumnsOff(const RunSummary& s) {
  std::string off;
  auto add = [&off](bool on, const char* name) {
    if (!on) return;
    if (!off.empty()) off += ' ';
    off += name;
  };
  add(s.timesChangeOff, "messages");
  add(s.bytesChangeOff, "bytes");
  add(s.linesChangeOff, "lines");
  return off;
}

int SummaryFigures(const RunSummary& s, const char* prevPath, SummaryFigure* out, int max) {
  int n = 0;
  auto put = [&](const char* name, SummaryKind kind, std::string value) {
    if (n < max) out[n++] = {name, kind, std::move(value)};
  };
  auto number = [&](const char* name, int64_t v) {
    put(name, SummaryKind::kNumber, std::to_string(v));
  };
  number("messages_found", s.Messages());
  number("messages_numbered_header", s.headers[kNumberedLayout]);
  number("messages_hp_header", s.headers[kHpLayout]);
  number("posters_found", s.posters);
  number("posters_dropped", s.postersDropped);
  put("posters_dropped_exact", SummaryKind::kBool, s.postersDroppedExact ? "true" : "false");
  number("messages_dropped", s.messagesDropped);
  // Only a run with aliases has the figure, so that every other run's
  // summary stays as it was.
  if (s.aliasesGiven) number("messages_excluded", s.messagesExcluded);
  // Only a converted log has marks, the counts include them.
  if (s.converted) number("characters_replaced", s.charactersReplaced);
  number("lines_before_first_header", s.leadLines);
  number("bytes_before_first_header", s.leadBytes);
  number("chunks_read", s.chunks);
  number("bytes_read", s.bytes);
  if (prevPath != nullptr) {
    put("previous_report", SummaryKind::kText, prevPath);
  } else {
    put("previous_report", SummaryKind::kNull, "");
  }
  const char* comparison = s.comparison == Comparison::kNotAsked ? "none"
                           : s.comparison == Comparison::kMade   ? "made"
                                                                 : "dropped";
  put("comparison", SummaryKind::kText, comparison);
  const char* reason = ComparisonDropReason(s.comparison);
  if (reason != nullptr) {
    put("comparison_dropped_because", SummaryKind::kText, reason);
  } else {
    put("comparison_dropped_because", SummaryKind::kNull, "");
  }
  number("previous_rows_read", s.prevRowsRead);
  number("previous_rows_matched", s.prevRowsMatched);
  put("change_columns_off", SummaryKind::kList, ChangeColumnsOff(s));
  // Only a run that read the headers' dates has these, so that every
  // other run's summary stays as it was.
  if (s.datesRead) {
    number("messages_dated", s.messagesDated);
    number("messages_undated", s.messagesUndated);
    auto time = [&](const char* name, bool dated, int64_t seconds) {
      if (!dated) {
        put(name, SummaryKind::kNull, "");
        return;
      }
      char text[kIsoTimeSize];
      WriteIsoTime(LocalTime{seconds}, text);
      put(name, SummaryKind::kText, text);
    };
    time("first_message", s.messagesDated > 0, s.firstMessage);
    time("last_message", s.messagesDated > 0, s.lastMessage);
    number("days_covered", s.daysCovered);
    number("days_with_messages", s.daysWithMessages);
    if (s.periodGiven) {
      number("messages_outside_period", s.messagesOutsidePeriod);
      number("messages_undated_passed_over", s.messagesUndatedPassedOver);
    }
  }
  return n;
}
