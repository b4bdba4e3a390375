// Modal dialogs built from a dialog template, with data exchange between
// controls and members.
#ifndef DOVI_FRAMEWORK_DIALOG_H
#define DOVI_FRAMEWORK_DIALOG_H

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

  // The window's own system menu; items appended here follow the
  // standard ones and arrive as WM_SYSCOMMAND with their ids.
  CMenu* GetSystemMenu(BOOL bRevert);

  // The widget of control `nID` while the dialog is open, else null.
  QWidget* GetDlgItemWidget(int nID) const;
  UINT GetTemplateId() const { return m_nIDTemplate; }

  // Delivery of the window's messages; the layer's dialog window calls
  // these, and they look the message up in the message map.
  void OnCommand(UINT id, UINT code);
  void DispatchSysCommand(UINT nID, LPARAM lParam);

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
