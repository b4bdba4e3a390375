// Modal dialogs built from a dialog template, with data exchange between
// controls and members.
#ifndef DOVI_FRAMEWORK_DIALOG_H
#define DOVI_FRAMEWORK_DIALOG_H

#include <QString>
#include <functional>
#include <vector>

#include "framework/cstring.h"
#include "framework/resources.h"
#include "framework/wnd.h"

class CDialog;
class DialogWindow;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL bSaveAndValidate)
      : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;  // TRUE: controls into members
  CDialog* m_pDlgWnd;
};

// Attaches `control` to the dialog's control `nIDC`, once per opening.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control);
// An edit box's text and a string; no length limit, no validation.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A check box and 0 (unchecked) or 1 (checked). Loading shows every
// non-zero value as checked, the way the engine reads the flags.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);

// One file dropped on a dialog that accepts files: its local path (UTF-8)
// and the edit box it was dropped on, or 0 when it landed elsewhere in
// the window.
struct DropFilesInfo {
  int ctrlId;
  CString path;
};

// How a control follows its dialog when the window is made wider than its
// template: by how much of the added width, in percent, it moves right
// and grows. The height never changes.
struct DynamicLayoutItem {
  int id;
  int moveX;
  int sizeX;
};

// What the dialog shows while RunBusy's work runs.
struct BusyRunOptions {
  // The progress line's text, asked again every 100 ms once it shows.
  std::function<QString()> progressText;
  // Called for the line's button, for Esc and for the close box.
  std::function<void()> cancel;
  QString cancelText;
  // How long the work runs before the line shows; a short run shows
  // nothing but the busy pointer.
  int delayMs = 500;
};

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Shows the dialog and returns the value given to EndDialog: IDOK or
  // IDCANCEL, or -1 when the template does not exist.
  virtual INT_PTR DoModal();

  // TRUE: controls into members; FALSE: members into controls.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  void EndDialog(int nResult);
  // Moves the focus to `pWndCtrl`, a control of this dialog; an edit box's
  // whole text is selected, so that what is typed next replaces it.
  void GotoDlgCtrl(CWnd* pWndCtrl);

  // The window's own system menu; items appended here follow the
  // standard ones and arrive as WM_SYSCOMMAND with their ids.
  CMenu* GetSystemMenu(BOOL bRevert);

  // Makes the window able to grow wider than its template, the controls
  // following as `items` say; the others keep their place and size. Call
  // in OnInitDialog.
  void EnableDynamicLayout(const DynamicLayoutItem* items, int count);

  // The name screen readers give control `nID`, for a control whose own
  // text does not say what it is for.
  void SetDlgItemAccessibleName(int nID, const char* lpszName);
  // The grey hint an empty edit box shows.
  void SetDlgItemCueBanner(int nID, const char* lpszText);

  // Runs `work` on a thread of its own and returns once it has returned.
  // Meanwhile the window is painted and moves but answers nothing except
  // its Cancel: the pointer shows that the program is busy, and after a
  // moment a line below the controls shows the progress beside a Cancel
  // button. Input given to the window meanwhile is dropped, not kept for
  // whatever opens next.
  void RunBusy(const std::function<void()>& work, const BusyRunOptions& options);

  // The widget of control `nID` while the dialog is open, else null.
  QWidget* GetDlgItemWidget(int nID) const;
  UINT GetTemplateId() const { return m_nIDTemplate; }

  // Delivery of the window's messages; the layer's dialog window calls
  // these, and they look the message up in the message map.
  void OnCommand(UINT id, UINT code);
  void DispatchSysCommand(UINT nID, LPARAM lParam);
  void DispatchDropFiles(HDROP hDropInfo);

 protected:
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* pDX);

  // The platform's handling of a system command.
  void OnSysCommand(UINT nID, LPARAM lParam);

 private:
  friend void DDX_Control(CDataExchange*, int, CWnd&);
  void DefaultSysCommand(UINT nID);

  UINT m_nIDTemplate;
  DialogWindow* m_window = nullptr;
  int m_nModalResult = -1;
  std::vector<CWnd*> m_attached;
  CMenu m_systemMenu;
};

#endif  // DOVI_FRAMEWORK_DIALOG_H
