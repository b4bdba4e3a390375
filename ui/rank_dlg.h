// The main window: three file boxes, the compare box, Execute, Close,
// Options and About. It owns the settings in force while the program runs.
#ifndef DOVI_UI_RANK_DLG_H
#define DOVI_UI_RANK_DLG_H

#include "engine/base/report_settings.h"
#include "framework/dialog.h"
#include "ui/settings_profile.h"

class CAnalysisJob;

class CRankDlg : public CDialog {
 public:
  explicit CRankDlg(CWnd* pParent = nullptr);

  CButton m_compareCheck;
  CEdit m_prevPathEdit;
  CButton m_prevBrowseButton;
  CButton m_executeButton;
  CString m_outputPath;
  CString m_inputPath;
  CString m_prevPath;
  ReportSettings m_settings;
  HICON m_hIcon;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  void OnSysCommand(UINT nID, LPARAM lParam);
  HICON OnQueryDragIcon();
  void OnBrowseInput();
  void OnBrowseOutput();
  void OnAbout();
  void OnExecute();
  void OnChangeInputPath();
  void OnChangeOutputPath();
  void OnCompare();
  void OnBrowsePrev();
  void OnChangePrevPath();
  void OnOptions();
  // A file dropped on a path box becomes its path; one dropped anywhere
  // else in the window becomes the input log's.
  void OnDropFiles(HDROP hDropInfo);

  DECLARE_MESSAGE_MAP()

 private:
  void UpdateExecuteButton();
  // The three Browse buttons differ only in these values. `recent` is the
  // path remembered for the box; an empty box's dialog opens in `folder`.
  void Browse(CString& path, CString& recent, const CString& folder, BOOL openFile, DWORD flags,
              const char* title);
  // The outcome of a run: its messages, the completion box with what the
  // run found and the buttons that open the report.
  void ShowOutcome(const CAnalysisJob& job);

  // The paths last used, loaded with the settings and saved with them.
  RecentPaths m_recentPaths;
  // The period the runs count, set in the Options dialog and kept in the
  // profile like the settings; both ends open unless set.
  RunPeriod m_period;
};

#endif  // DOVI_UI_RANK_DLG_H
