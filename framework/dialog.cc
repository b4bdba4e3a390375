#include "framework/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QWindow>

#include "framework/app.h"
#include "framework/dialog_window.h"
#include "framework/modal_loop.h"

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control) {
  CDialog* dialog = pDX->m_pDlgWnd;
  QWidget* widget = dialog->GetDlgItemWidget(nIDC);
  if (!widget || control.GetSafeWidget() == widget) return;
  control.Attach(widget, nIDC);
  dialog->m_attached.push_back(&control);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  auto* edit = qobject_cast<QLineEdit*>(pDX->m_pDlgWnd->GetDlgItemWidget(nIDC));
  if (!edit) return;
  if (pDX->m_bSaveAndValidate) {
    value = edit->text().toUtf8().toStdString();
  } else {
    // Setting an unchanged text would report a change that did not happen.
    QString text = QString::fromStdString(value.str());
    if (edit->text() != text) edit->setText(text);
  }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  auto* button = qobject_cast<QAbstractButton*>(pDX->m_pDlgWnd->GetDlgItemWidget(nIDC));
  if (!button) return;
  if (pDX->m_bSaveAndValidate) {
    value = button->isChecked() ? 1 : 0;
  } else {
    button->setChecked(value != 0);
  }
}

CDialog::CDialog(UINT nIDTemplate, CWnd* /*pParentWnd*/) : m_nIDTemplate(nIDTemplate) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  const DialogTemplate* dialog = AfxFindDialogTemplate(m_nIDTemplate);
  if (!dialog || !qApp) return -1;
  DialogWindow window(this, *dialog);
  m_window = &window;
  m_widget = &window;
  m_nModalResult = -1;
  m_systemMenu = CMenu();

  BOOL defaultFocus = OnInitDialog();
  if (m_nModalResult == -1) {
    if (defaultFocus) window.FocusFirstTabStop();
    // Only EndDialog ends the loop; a close that the dialog refuses is
    // ignored by the window.
    AfxExecModal(window);
  }
  int result = m_nModalResult == -1 ? IDCANCEL : m_nModalResult;

  for (CWnd* control : m_attached) control->Detach();
  m_attached.clear();
  m_window = nullptr;
  m_widget = nullptr;
  return result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  if (!m_window) return FALSE;
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_window) m_window->done(nResult);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  QWidget* w = pWndCtrl ? pWndCtrl->GetSafeWidget() : nullptr;
  if (!w || !m_window || w->window() != m_window) return;
  w->setFocus(Qt::TabFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
}

CMenu* CDialog::GetSystemMenu(BOOL /*bRevert*/) { return &m_systemMenu; }

void CDialog::EnableDynamicLayout(const DynamicLayoutItem* items, int count) {
  if (m_window) m_window->SetDynamicLayout(items, count);
}

void CDialog::SetDlgItemAccessibleName(int nID, const char* lpszName) {
  if (QWidget* w = GetDlgItemWidget(nID)) w->setAccessibleName(QString::fromUtf8(lpszName));
}

void CDialog::SetDlgItemCueBanner(int nID, const char* lpszText) {
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItemWidget(nID)))
    edit->setPlaceholderText(QString::fromUtf8(lpszText));
}

QWidget* CDialog::GetDlgItemWidget(int nID) const {
  return m_window ? m_window->Item(nID) : nullptr;
}

void CDialog::OnCommand(UINT id, UINT code) {
  if (DispatchCommand(id, code)) return;
  if (code != BN_CLICKED) return;
  if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  } else if (id == ID_HELP) {
    // Commands a dialog does not handle go on to the application.
    if (CWinApp* app = AfxGetApp()) app->DispatchCommand(id, code);
  }
}

void CDialog::DispatchSysCommand(UINT nID, LPARAM lParam) {
  const MessageMapEntry* e = FindMessageEntry(WM_SYSCOMMAND, 0, 0);
  if (e && e->sig == kSigSysCommand) {
    (this->*(e->pfnSysCommand))(nID, lParam);
  } else {
    OnSysCommand(nID, lParam);
  }
}

void CDialog::DispatchDropFiles(HDROP hDropInfo) {
  const MessageMapEntry* e = FindMessageEntry(WM_DROPFILES, 0, 0);
  if (e && e->sig == kSigDropFiles) (this->*(e->pfnDropFiles))(hDropInfo);
}

void CDialog::OnSysCommand(UINT nID, LPARAM /*lParam*/) { DefaultSysCommand(nID); }

void CDialog::DefaultSysCommand(UINT nID) {
  if (!m_window) return;
  // The low four bits of a system command are the platform's own.
  switch (nID & 0xFFF0) {
    case SC_CLOSE:
      m_window->close();  // becomes the cancel command
      break;
    case SC_MINIMIZE: m_window->showMinimized(); break;
    case SC_RESTORE: m_window->showNormal(); break;
    case SC_MOVE:
      // Where the window manager can move a window no button holds, it
      // follows the pointer until a click.
      if (QWindow* handle = m_window->windowHandle()) handle->startSystemMove();
      break;
    default: break;
  }
}
