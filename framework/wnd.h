// Window objects: a CWnd stands for one Qt widget of a running dialog, and
// control objects (CButton, CEdit) are attached to a dialog's controls by
// id. Also the icon handle and the system menu that the main window uses.
#ifndef DOVI_FRAMEWORK_WND_H
#define DOVI_FRAMEWORK_WND_H

#include <QIcon>
#include <QString>
#include <vector>

#include "framework/cstring.h"
#include "framework/message_map.h"
#include "framework/types.h"

class QMenu;
class QWidget;

// An icon resource, loaded once and kept for the whole process.
class CIcon {
 public:
  explicit CIcon(const QIcon& icon) : m_icon(icon) {}
  const QIcon& icon() const { return m_icon; }

 private:
  QIcon m_icon;
};

// The widget property that DragAcceptFiles sets; the layer's dialog
// window reads it.
inline constexpr char kAcceptsFilesProperty[] = "doviAcceptsFiles";

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The widget this object stands for, or null while it is detached.
  QWidget* GetSafeWidget() const { return m_widget; }
  int GetDlgCtrlID() const { return m_id; }

  // Returns TRUE when the window was disabled before the call.
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;

  // The text of an edit box or the label of a button (UTF-8); empty for
  // other windows.
  void GetWindowText(CString& rString) const;

  // Lets files from a file manager be dropped on the window: each drop of
  // one local file reaches the dialog's WM_DROPFILES handler, and any
  // other drop (several files, a link to elsewhere) is refused.
  void DragAcceptFiles(BOOL bAccept = TRUE);

  // The messages the shell sends: BM_GETCHECK and BM_SETCHECK to check
  // boxes and radio buttons, WM_SETICON to a dialog.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  void Attach(QWidget* widget, int id);
  void Detach();

 protected:
  // Default processing of the messages a map may route to a class's own
  // handler: nothing to do for a plain window.
  void OnSysCommand(UINT, LPARAM) {}
  HICON OnQueryDragIcon() { return nullptr; }
  void OnDropFiles(HDROP) {}

  QWidget* m_widget = nullptr;
  int m_id = 0;
};

class CButton : public CWnd {
 public:
  int GetCheck() { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
};

class CEdit : public CWnd {};

// A menu of the program's own; items carry command ids.
class CMenu {
 public:
  struct Item {
    UINT flags;
    UINT id;
    QString text;
  };

  BOOL AppendMenu(UINT nFlags, UINT nIDNewItem = 0, const char* lpszNewItem = nullptr);
  const std::vector<Item>& items() const { return m_items; }

 private:
  std::vector<Item> m_items;
};

int GetSystemMetrics(int nIndex);

#endif  // DOVI_FRAMEWORK_WND_H
