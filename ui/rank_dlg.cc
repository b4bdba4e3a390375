#include "ui/rank_dlg.h"

#include <QDir>
#include <QFileInfo>
#include <iterator>
#include <string>

#include "engine/base/message_display.h"
#include "framework/app.h"
#include "framework/file_dialog.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "framework/shell_open.h"
#include "ui/about_dlg.h"
#include "ui/analysis_job.h"
#include "ui/main_window_rules.h"
#include "ui/option_dlg.h"
#include "ui/resource.h"
#include "ui/run_period.h"
#include "ui/settings_profile.h"

namespace {

const char kAllFilesFilter[] = "All Files (*.*)|*.*||";
// The text report first, and its extension for a name typed without one;
// the output may also be named for an export, whose extension decides.
const char kOutputFilter[] =
    "テキスト (*.txt)|*.txt|All Files (*.*)|*.*|CSV (*.csv)|*.csv|TSV (*.tsv)|*.tsv|"
    "JSON (*.json)|*.json|HTML (*.html;*.htm)|*.html;*.htm||";
const char kOutputExtension[] = "txt";

const char kInputTitle[] = "入力ﾌｧｲﾙの選択";
const char kOutputTitle[] = "出力ﾌｧｲﾙの選択";
const char kPrevTitle[] = "比較対象ﾌｧｲﾙの選択";

// As the window's width grows, the path boxes take all of it and whatever
// stands right of them moves along.
const DynamicLayoutItem kWiderLayout[] = {
    {IDC_INPUT_PATH, 0, 100},    {IDC_BROWSE_INPUT, 100, 0}, {IDC_OUTPUT_PATH, 0, 100},
    {IDC_BROWSE_OUTPUT, 100, 0}, {IDC_PREV_PATH, 0, 100},    {IDC_BROWSE_PREV, 100, 0},
    {IDC_EXECUTE, 100, 0},       {IDCANCEL, 100, 0},         {IDC_OPTIONS, 100, 0},
    {IDC_ABOUT, 100, 0},
};

// The full path of `path`, relative ones taken from the working folder.
CString Absolute(const CString& path) {
  if (path.IsEmpty()) return CString();
  return QFileInfo(QString::fromStdString(path.str())).absoluteFilePath().toUtf8().toStdString();
}

// The folder of `path` while it exists, else empty.
CString FolderOf(const CString& path) {
  if (path.IsEmpty()) return CString();
  const QFileInfo info(QString::fromStdString(path.str()));
  const QDir folder = info.absoluteDir();
  return folder.exists() ? CString(folder.absolutePath().toUtf8().toStdString()) : CString();
}

}  // namespace

// The defaults stand only until OnInitDialog loads the profile. With no application object the
// icon is null, which avoids a call through a null pointer.
CRankDlg::CRankDlg(CWnd* pParent)
    : CDialog(IDD_DOVI_DIALOG, pParent),
      m_settings(DefaultReportSettings()),
      m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr) {}

void CRankDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_COMPARE, m_compareCheck);
  // IDC_PREV_PATH is bound twice: here as a control, so that it can be enabled and disabled, and
  // below as text, for the path in it.
  DDX_Control(pDX, IDC_PREV_PATH, m_prevPathEdit);
  DDX_Control(pDX, IDC_BROWSE_PREV, m_prevBrowseButton);
  DDX_Control(pDX, IDC_EXECUTE, m_executeButton);
  DDX_Text(pDX, IDC_OUTPUT_PATH, m_outputPath);
  DDX_Text(pDX, IDC_INPUT_PATH, m_inputPath);
  DDX_Text(pDX, IDC_PREV_PATH, m_prevPath);
}

BEGIN_MESSAGE_MAP(CRankDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_BROWSE_INPUT, OnBrowseInput)
ON_BN_CLICKED(IDC_BROWSE_OUTPUT, OnBrowseOutput)
ON_BN_CLICKED(IDC_ABOUT, OnAbout)
ON_BN_CLICKED(IDC_EXECUTE, OnExecute)
ON_EN_CHANGE(IDC_INPUT_PATH, OnChangeInputPath)
ON_EN_CHANGE(IDC_OUTPUT_PATH, OnChangeOutputPath)
ON_BN_CLICKED(IDC_COMPARE, OnCompare)
ON_BN_CLICKED(IDC_BROWSE_PREV, OnBrowsePrev)
ON_EN_CHANGE(IDC_PREV_PATH, OnChangePrevPath)
ON_BN_CLICKED(IDC_OPTIONS, OnOptions)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

BOOL CRankDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  CMenu* pSysMenu = GetSystemMenu(FALSE);
  const char* aboutText = AfxFindString(IDS_ABOUTBOX);
  if (pSysMenu && aboutText && *aboutText) {
    pSysMenu->AppendMenu(MF_SEPARATOR);
    pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
  }

  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  m_settings = LoadReportSettings(AfxGetApp(), &m_recentPaths, &m_period);

  DragAcceptFiles();
  EnableDynamicLayout(kWiderLayout, static_cast<int>(std::size(kWiderLayout)));
  // The three Browse buttons read alike; they are told apart by what they
  // choose, and the previous report's box by its check box's meaning.
  SetDlgItemAccessibleName(IDC_BROWSE_INPUT, kInputTitle);
  SetDlgItemAccessibleName(IDC_BROWSE_OUTPUT, kOutputTitle);
  SetDlgItemAccessibleName(IDC_BROWSE_PREV, kPrevTitle);
  SetDlgItemAccessibleName(IDC_PREV_PATH, "比較対象ﾌｧｲﾙ名");
  SetDlgItemCueBanner(IDC_INPUT_PATH, "ログファイルを選ぶか、ここにドロップ");
  SetDlgItemCueBanner(IDC_OUTPUT_PATH, "出力ファイルを選ぶか、ここにドロップ");
  SetDlgItemCueBanner(IDC_PREV_PATH, "前回のレポートを選ぶか、ここにドロップ");

  UpdateExecuteButton();
  return TRUE;
}

void CRankDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // The system uses the low four bits of nID internally, so they are masked off before comparing:
  // 0x0013 becomes 0x0010 and still opens About.
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

HICON CRankDlg::OnQueryDragIcon() { return m_hIcon; }

// Reads the path members, not the edit boxes, so handlers run UpdateData(TRUE) before calling it.
// The check box has no value member and is asked directly.
void CRankDlg::UpdateExecuteButton() {
  bool checked = m_compareCheck.SendMessage(BM_GETCHECK) != 0;
  m_executeButton.EnableWindow(ExecuteAllowed(m_inputPath, m_outputPath, m_prevPath, checked));
}

void CRankDlg::OnChangeInputPath() {
  UpdateData(TRUE);
  UpdateExecuteButton();
}

void CRankDlg::OnChangeOutputPath() {
  UpdateData(TRUE);
  UpdateExecuteButton();
}

void CRankDlg::OnChangePrevPath() {
  UpdateData(TRUE);
  UpdateExecuteButton();
}

void CRankDlg::OnCompare() {
  UpdateData(TRUE);
  BOOL checked = m_compareCheck.SendMessage(BM_GETCHECK) != 0;
  m_prevBrowseButton.EnableWindow(checked);
  m_prevPathEdit.EnableWindow(checked);
  UpdateExecuteButton();
}

void CRankDlg::Browse(CString& path, CString& recent, const CString& folder, BOOL openFile,
                      DWORD flags, const char* title) {
  UpdateData(TRUE);
  CFileDialog dlg(openFile, openFile ? nullptr : kOutputExtension,
                  path.IsEmpty() ? nullptr : static_cast<const char*>(path), flags,
                  openFile ? kAllFilesFilter : kOutputFilter, nullptr);
  dlg.m_ofn.lpstrTitle = title;
  // What the box holds says where to look; an empty box looks where the
  // user was last.
  if (path.IsEmpty() && !folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder;
  if (dlg.DoModal() == IDOK) {
    path = dlg.GetPathName();
    recent = path;
    UpdateData(FALSE);
    UpdateExecuteButton();
  }
}

void CRankDlg::OnBrowseInput() {
  Browse(m_inputPath, m_recentPaths.input, FolderOf(m_recentPaths.input), TRUE, OFN_FILEMUSTEXIST,
         kInputTitle);
}

void CRankDlg::OnBrowseOutput() {
  // The report goes beside its log, unless no log is named yet.
  UpdateData(TRUE);
  CString folder = FolderOf(Absolute(m_inputPath));
  if (folder.IsEmpty()) folder = FolderOf(m_recentPaths.output);
  Browse(m_outputPath, m_recentPaths.output, folder, FALSE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
         kOutputTitle);
}

void CRankDlg::OnBrowsePrev() {
  // A previous report is most often an earlier run's output.
  CString folder = FolderOf(m_recentPaths.prev);
  if (folder.IsEmpty()) folder = FolderOf(m_recentPaths.output);
  Browse(m_prevPath, m_recentPaths.prev, folder, TRUE, OFN_FILEMUSTEXIST, kPrevTitle);
}

void CRankDlg::OnDropFiles(HDROP hDropInfo) {
  UpdateData(TRUE);
  CString& path = hDropInfo->ctrlId == IDC_OUTPUT_PATH ? m_outputPath
                  : hDropInfo->ctrlId == IDC_PREV_PATH ? m_prevPath
                                                       : m_inputPath;
  path = hDropInfo->path;
  UpdateData(FALSE);
  UpdateExecuteButton();
}

void CRankDlg::OnExecute() {
  UpdateData(TRUE);
  // The Options dialog takes no period it cannot count, but the profile
  // may hold one written by hand: that run is refused rather than made
  // over the whole log.
  TimeRequest time;
  const PeriodFault fault = SetPeriodRequest(m_period, &time);
  if (fault != PeriodFault::kNone) {
    const std::string text =
        "保存されている集計期間では実行できません。「設定」で直してください。\n\n" +
        PeriodFaultMessage(fault, m_period);
    AfxMessageBox(text.c_str(), MB_ICONSTOP);
    return;
  }
  bool compare = m_compareCheck.SendMessage(BM_GETCHECK) != 0;
  m_recentPaths.input = Absolute(m_inputPath);
  m_recentPaths.output = Absolute(m_outputPath);
  if (compare) m_recentPaths.prev = Absolute(m_prevPath);

  CAnalysisJob job(m_settings, m_inputPath, m_outputPath, PrevPathForRun(m_prevPath, compare));
  job.SetTimeRequest(time);
  BusyRunOptions busy;
  busy.progressText = [&job] { return job.ProgressLine(); };
  busy.cancel = [&job] { job.RequestCancel(); };
  busy.cancelText = QStringLiteral("キャンセル");
  RunBusy([&job] { job.Run(); }, busy);
  ShowOutcome(job);
}

void CRankDlg::ShowOutcome(const CAnalysisJob& job) {
  // Stopped by the user: nothing to tell, and the old report is as it was.
  if (job.Stopped()) return;
  for (const CAnalysisJob::Message& m : job.Messages()) {
    if (!job.Written() && m.type == kMessageStop) {
      // The stop's message as it always was; the file and the reason in
      // its details.
      const std::string details = job.FailureDetails();
      AfxMessageBoxEx(m.text.c_str(), static_cast<UINT>(m.type),
                      details.empty() ? nullptr : details.c_str(), nullptr, 0);
      continue;
    }
    if (!job.Written() || m.type != kMessageInformation) {
      AfxMessageBox(m.text.c_str(), static_cast<UINT>(m.type));
      continue;
    }
    const MessageBoxButton buttons[] = {
        {IDC_OPEN_REPORT, "レポートを開く"},
        {IDC_OPEN_FOLDER, "フォルダを開く"},
    };
    const int chosen =
        AfxMessageBoxEx(m.text.c_str(), static_cast<UINT>(m.type), job.Details().c_str(), buttons,
                        static_cast<int>(std::size(buttons)));
    if (chosen == IDC_OPEN_REPORT && !AfxShellOpen(m_outputPath)) {
      AfxMessageBox("レポートを開くプログラムが見つかりませんでした", MB_ICONSTOP);
    } else if (chosen == IDC_OPEN_FOLDER) {
      const CString folder = QFileInfo(QString::fromStdString(m_outputPath.str()))
                                 .absolutePath()
                                 .toUtf8()
                                 .toStdString();
      if (!AfxShellOpen(folder)) AfxMessageBox("フォルダを開けませんでした", MB_ICONSTOP);
    }
  }
}

void CRankDlg::OnOptions() {
  COptionDlg dlg;
  dlg.SetSettings(m_settings);
  dlg.SetPeriod(m_period);
  if (dlg.DoModal() == IDOK) {
    m_settings = dlg.GetSettings();
    m_period = dlg.GetPeriod();
  }
}

void CRankDlg::OnAbout() {
  CAboutDlg dlgAbout;
  dlgAbout.DoModal();
}

void CRankDlg::OnCancel() {
  SaveReportSettings(AfxGetApp(), m_settings, &m_recentPaths, &m_period);
  CDialog::OnCancel();
}
