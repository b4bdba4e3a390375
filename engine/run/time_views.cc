// The run's time views: made as the run starts when asked for, the
// tally's slots followed through the ranking, and the summary's figures.
// The reading feeds the tally (table/table_sink.h, parallel_reading.cc).
#include "engine/run/log_analyzer.h"

void CLogAnalyzer::StartTimes() {
  m_msg.when = kNoDate;
  // Every export shows the time views; the text report only when asked.
  TimeRequest request = m_timeRequest;
  if (m_exportFormat != ExportFormat::kText) request.views = true;
  // The page draws each poster's messages by day or by month.
  if (m_exportFormat == ExportFormat::kHtml) request.posterDays = true;
  if (request.Any()) {
    m_time = std::make_unique<RunTimes>(request);
  } else {
    m_time.reset();
  }
}

void CLogAnalyzer::NoteRankOrder(const RankEntry* ranked, int n) {
  const size_t count = static_cast<size_t>(n);
  m_time->slotOfRank.resize(count);
  m_time->rankOfSlot.resize(count);
  for (size_t i = 0; i < count; ++i) {
    m_time->slotOfRank[i] = ranked[i].from;
    m_time->rankOfSlot[ranked[i].from] = static_cast<uint32_t>(i);
  }
}

void CLogAnalyzer::CollectTimes() {
  RunSummary& s = m_summary;
  s.datesRead = m_time != nullptr;
  if (!m_time) return;
  const TimeTally& t = m_time->tally;
  s.messagesDated = t.dated();
  s.messagesUndated = t.undated();
  s.firstMessage = t.first().seconds;
  s.lastMessage = t.last().seconds;
  s.daysCovered = t.DaysCovered();
  s.daysWithMessages = t.DaysWithMessages();
  s.periodGiven = m_time->request.Bounded();
  s.messagesOutsidePeriod = m_time->passed.outside;
  s.messagesUndatedPassedOver = m_time->passed.undated;
}
