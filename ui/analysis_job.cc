#include "ui/analysis_job.h"

#include <sys/stat.h>

#include <utility>

#include "engine/base/printable.h"
#include "engine/run/log_analyzer.h"
#include "ui/run_details.h"

// Keeps the engine's messages: they are given on the run's thread, and
// only the window's may show a box.
class CAnalysisJob::RecordingDisplay : public MessageDisplay {
 public:
  explicit RecordingDisplay(std::vector<Message>* messages) : m_messages(messages) {}
  void ShowMessage(const char* text, int type) override { m_messages->push_back({text, type}); }

 private:
  std::vector<Message>* m_messages;
};

CAnalysisJob::CAnalysisJob(const ReportSettings& settings, const CString& inputPath,
                           const CString& outputPath, const char* prevPath)
    : m_display(std::make_unique<RecordingDisplay>(&m_messages)),
      // The engine is large; it lives on the heap.
      m_engine(std::make_unique<CLogAnalyzer>(m_display.get())),
      m_inputPath(inputPath),
      m_outputPath(outputPath),
      m_prevPath(prevPath),
      m_compare(prevPath != nullptr) {
  m_engine->m_settings = settings;
  m_engine->SetExportFormat(ExportFormatForPath(m_outputPath));
  // The window has no control for the log's encoding: it tells by content.
  m_engine->SetLogEncoding(LogEncoding::kAuto);
  m_engine->SetRunProgress(&m_progress);
  // The size to read is the log's on disk, where the log is a file.
  struct stat st;
  if (stat(m_inputPath, &st) == 0 && S_ISREG(st.st_mode))
    m_progress.bytesTotal.store(static_cast<int64_t>(st.st_size));
}

CAnalysisJob::~CAnalysisJob() = default;

void CAnalysisJob::SetTimeRequest(const TimeRequest& request) { m_engine->SetTimeRequest(request); }

void CAnalysisJob::Run() {
  const char* prev = m_compare ? static_cast<const char*>(m_prevPath) : nullptr;
  // The command line's call for one log, which decompresses a .gz or .xz
  // log; but "-", which it reads as standard input, is here a file of that
  // name, as the window has always read it.
  if (m_inputPath == CString("-")) {
    m_written = m_engine->Run(m_inputPath, m_outputPath, prev) != 0;
  } else {
    // Nor is an output "-" standard output, which the window has none of.
    const char* logs[] = {m_inputPath};
    const char* output =
        m_outputPath == CString("-") ? "./-" : static_cast<const char*>(m_outputPath);
    m_written = m_engine->RunLogs(logs, 1, output, prev) != 0;
  }
}

bool CAnalysisJob::Stopped() const { return !m_written && m_engine->Cancelled(); }

std::string CAnalysisJob::FailureDetails() const {
  const RunFailure& failure = m_engine->Failure();
  if (m_written || !failure.Named()) return std::string();
  return std::string("ファイル: ") + PrintablePath(failure.path.c_str()) +
         "\n理由: " + failure.ReasonText();
}

std::string CAnalysisJob::Details() const {
  return RunDetails(*m_engine, m_inputPath, m_outputPath, m_compare ? m_prevPath : nullptr);
}

QString CAnalysisJob::ProgressLine() const {
  return ProgressText(m_progress.bytesRead.load(std::memory_order_relaxed),
                      m_progress.bytesTotal.load(std::memory_order_relaxed));
}
