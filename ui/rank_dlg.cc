#include "ui/rank_dlg.h"

#include "engine/run/log_analyzer.h"
#include "framework/app.h"
#include "framework/file_dialog.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "ui/about_dlg.h"
#include "ui/main_window_rules.h"
#include "ui/option_dlg.h"
#include "ui/resource.h"
#include "ui/settings_profile.h"

namespace {

const char kAllFilesFilter[] = "All Files (*.*)|*.*||";
// The output may be named for an export; the name's extension decides.
const char kOutputFilter[] =
    "All Files (*.*)|*.*|CSV (*.csv)|*.csv|TSV (*.tsv)|*.tsv|JSON (*.json)|*.json|"
    "HTML (*.html;*.htm)|*.html;*.htm||";

// The engine's messages, shown as the layer's modal boxes.
class MessageBoxDisplay : public MessageDisplay {
 public:
  void ShowMessage(const char* utf8Text, int type) override {
    AfxMessageBox(utf8Text, static_cast<UINT>(type));
  }
};

}  // namespace

CRankDlg::CRankDlg(CWnd* pParent)
    : CDialog(IDD_DOVI_DIALOG, pParent),
      m_settings(DefaultReportSettings()),
      m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr) {}

void CRankDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_COMPARE, m_compareCheck);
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

  m_settings = LoadReportSettings(AfxGetApp());

  UpdateExecuteButton();
  return TRUE;
}

void CRankDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

HICON CRankDlg::OnQueryDragIcon() { return m_hIcon; }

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

void CRankDlg::Browse(CString& path, BOOL openFile, DWORD flags, const char* title) {
  UpdateData(TRUE);
  CFileDialog dlg(openFile, nullptr, path.IsEmpty() ? nullptr : static_cast<const char*>(path),
                  flags, openFile ? kAllFilesFilter : kOutputFilter, nullptr);
  dlg.m_ofn.lpstrTitle = title;
  if (dlg.DoModal() == IDOK) {
    path = dlg.GetPathName();
    UpdateData(FALSE);
    UpdateExecuteButton();
  }
}

void CRankDlg::OnBrowseInput() { Browse(m_inputPath, TRUE, OFN_FILEMUSTEXIST, "入力ﾌｧｲﾙの選択"); }

void CRankDlg::OnBrowseOutput() {
  Browse(m_outputPath, FALSE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "出力ﾌｧｲﾙの選択");
}

void CRankDlg::OnBrowsePrev() { Browse(m_prevPath, TRUE, OFN_FILEMUSTEXIST, "比較対象ﾌｧｲﾙの選択"); }

void CRankDlg::OnExecute() {
  UpdateData(TRUE);

  MessageBoxDisplay display;
  CLogAnalyzer analyzer(&display);
  analyzer.m_settings = m_settings;
  analyzer.SetExportFormat(ExportFormatForPath(m_outputPath));
  // The window has no control for the log's encoding: it tells by content.
  analyzer.SetLogEncoding(LogEncoding::kAuto);

  bool compare = m_compareCheck.SendMessage(BM_GETCHECK) != 0;
  analyzer.Run(m_inputPath, m_outputPath, PrevPathForRun(m_prevPath, compare));
}

void CRankDlg::OnOptions() {
  COptionDlg dlg;
  dlg.SetSettings(m_settings);
  if (dlg.DoModal() == IDOK) m_settings = dlg.GetSettings();
}

void CRankDlg::OnAbout() {
  CAboutDlg dlgAbout;
  dlgAbout.DoModal();
}

void CRankDlg::OnCancel() {
  SaveReportSettings(AfxGetApp(), m_settings);
  CDialog::OnCancel();
}
