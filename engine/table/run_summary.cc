// The run's summary: the set of dropped IDs, the figures gathered after the
// reading, and the summary as names and values.
#include "engine/table/run_summary.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/base/column_vocabulary.h"
#include "engine/reading/reading_loop.h"
#include "engine/run/log_analyzer.h"

DroppedIdSet::DroppedIdSet(int maxIds) : maxIds_(maxIds) {}
DroppedIdSet::~DroppedIdSet() = default;

bool DroppedIdSet::Grow() {
  const size_t largest = 2 * static_cast<size_t>(maxIds_);
  const size_t size =
      !index_ ? (kFirstEntries < largest ? kFirstEntries : largest) : 2 * index_.size();
  IdIndex<Entry> grown;
  if (!grown.Reset(size)) return false;
  for (uint32_t i = 0; i < index_.size(); ++i) {
    if (!index_[i].Free()) grown[grown.FindKey(index_[i].key)] = index_[i];
  }
  index_ = std::move(grown);
  return true;
}

bool DroppedIdSet::Add(const char* id) {
  // Once full, every ID counts as known, so there is nothing to look up:
  // a log of many thousand dropped posters pays the search only until then.
  if (saturated_) return false;
  const uint64_t key = EntryKey(id);
  // Room for one more ID, the index kept at most half full; at the limit
  // it has twice maxIds_ entries, room enough.
  if ((!index_ || 2 * static_cast<size_t>(used_ + 1) > index_.size()) &&
      index_.size() < 2 * static_cast<size_t>(maxIds_) && !Grow()) {
    // Without memory to tell more IDs apart, more may have gone.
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

void DroppedIdSet::Reserve() {
  // AddShared never grows the index: it is made whole here, the IDs that
  // Add recorded kept.
  while (!saturated_ && index_.size() < 2 * static_cast<size_t>(maxIds_)) {
    if (!Grow()) saturated_ = true;
  }
  if (index_ && !shared_) {
    shared_ = AllocateZeroed<bool>(index_.size());
    // Without it nothing could be forgotten; on no memory, as above.
    if (!shared_) saturated_ = true;
  } else if (shared_) {
    // What earlier AddShared recorded counts as recorded by Add now.
    std::memset(shared_.get(), 0, index_.size());
  }
  saturatedBeforeShared_ = saturated_;
}

void DroppedIdSet::ForgetShared() {
  if (!index_ || !shared_) return;
  std::vector<uint64_t> kept;
  for (uint32_t i = 0; i < index_.size(); ++i) {
    if (!index_[i].Free() && !shared_[i]) kept.push_back(index_[i].key);
  }
  index_.Clear();
  std::memset(shared_.get(), 0, index_.size());
  for (uint64_t key : kept) index_[index_.FindKey(key)].key = key;
  used_ = static_cast<int>(kept.size());
  saturated_ = saturatedBeforeShared_;
}

bool DroppedIdSet::AddShared(const char* id) {
  if (__atomic_load_n(&saturated_, __ATOMIC_RELAXED) || !index_) return false;
  const uint64_t key = EntryKey(id);
  // The entries change only from free to an ID, so a key seen stays; the
  // count goes past the limit by at most one for each thread, well within
  // the index's room of twice the limit.
  for (uint32_t at = index_.Home(key);; at = index_.Next(at)) {
    uint64_t* entry = &index_[at].key;
    uint64_t seen = __atomic_load_n(entry, __ATOMIC_RELAXED);
    if (seen == 0 &&
        __atomic_compare_exchange_n(entry, &seen, key, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
      shared_[at] = true;
      if (__atomic_add_fetch(&used_, 1, __ATOMIC_RELAXED) <= maxIds_) return true;
      __atomic_store_n(&saturated_, true, __ATOMIC_RELAXED);
      return false;
    }
    // Free no more: another thread's ID, or this one.
    if (seen == key) return false;
  }
}

void CLogAnalyzer::NoteFirstHeader() {
  m_summary.sawHeader = true;
  m_summary.leadLines = m_msg.lines;
  m_summary.leadBytes = m_msg.bytes;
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
    s.leadLines = m_msg.lines;
    s.leadBytes = m_msg.bytes;
  }
  s.posters = m_posterCount;
  s.aliasesGiven = m_aliases != nullptr;
  s.messagesExcluded = m_excludedMessages;
  s.converted = m_logReadAs != LogEncoding::kCp932;
  s.charactersReplaced = m_logReplaced.count;
  s.encodingAsked = m_logEncoding;
  s.logsReadAs.clear();
  s.logsLookLike.clear();
  for (int i = 0; i < m_logsReadAsCount; ++i) {
    s.logsReadAs.push_back(LogReadAs(i));
    s.logsLookLike.push_back(LogLooksLike(i));
  }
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
  // Each is named by the key of the count whose change column is off.
  add(s.timesChangeOff, kColumns[ColTimes].key);
  add(s.bytesChangeOff, kColumns[ColBytes].key);
  add(s.linesChangeOff, kColumns[ColLines].key);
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
  // Where --encoding left a choice to make, or asked for a conversion,
  // the encoding each log was read in; a run that reads CP932 as always
  // keeps its summary as it was.
  if (s.encodingAsked != LogEncoding::kCp932) {
    std::string names;
    for (LogEncoding e : s.logsReadAs)
      names += (names.empty() ? "" : " ") + std::string(LogEncodingName(e));
    put("encoding", SummaryKind::kList, names);
  }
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
