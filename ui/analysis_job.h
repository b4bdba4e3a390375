// One Execute's analysis: the engine set up as dovi-cli sets it up for one
// log (a compressed log decompressed, the encoding told by content, the
// export chosen by the output's name), run on whichever thread the caller
// gives it, with its messages kept for the window to show afterwards.
#ifndef DOVI_UI_ANALYSIS_JOB_H
#define DOVI_UI_ANALYSIS_JOB_H

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/report_settings.h"
#include "engine/base/run_progress.h"
#include "engine/time/run_times.h"
#include "framework/cstring.h"

class CLogAnalyzer;

class CAnalysisJob {
 public:
  // `prevPath` null: no comparison.
  CAnalysisJob(const ReportSettings& settings, const CString& inputPath, const CString& outputPath,
               const char* prevPath);
  ~CAnalysisJob();
  CAnalysisJob(const CAnalysisJob&) = delete;
  CAnalysisJob& operator=(const CAnalysisJob&) = delete;

  // The period the run counts, as dovi-cli's --since and --until set it;
  // the whole log unless set. Before Run.
  void SetTimeRequest(const TimeRequest& request);

  // The whole run; touches no window, so any thread may call it, once.
  void Run();

  // After Run: whether the report was written, and the engine's messages
  // in the order it gave them.
  bool Written() const { return m_written; }
  struct Message {
    std::string text;  // UTF-8
    int type;          // kMessageStop or kMessageInformation
  };
  const std::vector<Message>& Messages() const { return m_messages; }
  // The completion box's details; for a run that wrote its report.
  std::string Details() const;
  // A stop box's details: the file the run stopped on and why; empty
  // when the stop names no file.
  std::string FailureDetails() const;
  // Whether the run ended because it was asked to stop, not by itself.
  bool Stopped() const;

  // From the window's thread while the run goes on.
  void RequestCancel() { m_progress.RequestCancel(); }
  QString ProgressLine() const;

 private:
  class RecordingDisplay;

  std::unique_ptr<RecordingDisplay> m_display;
  std::unique_ptr<CLogAnalyzer> m_engine;
  CString m_inputPath;
  CString m_outputPath;
  CString m_prevPath;
  bool m_compare;
  RunProgress m_progress;
  bool m_written = false;
  std::vector<Message> m_messages;
};

#endif  // DOVI_UI_ANALYSIS_JOB_H
