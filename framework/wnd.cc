/*
 * Carries out window calls on a Qt widget that the CWnd points to but does not own. Attach sets
 * the pointer and Detach clears it without deleting the widget, which must therefore be detached
 * before it is destroyed. While no widget is attached, the calls change nothing and give FALSE, 0
 * or an empty text. SendMessage turns each message it knows into calls on the widget and answers 0
 * to the others.
 */
#include "framework/wnd.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QWidget>

void CWnd::Attach(QWidget* widget, int id) {
  m_widget = widget;
  m_id = id;
}

void CWnd::Detach() {
  m_widget = nullptr;
  m_id = 0;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  if (!m_widget) return FALSE;
  // Must be read before setEnabled, which overwrites the state that the caller gets back.
  BOOL wasDisabled = m_widget->isEnabled() ? FALSE : TRUE;
  m_widget->setEnabled(bEnable != FALSE);
  return wasDisabled;
}

void CWnd::DragAcceptFiles(BOOL bAccept) {
  if (!m_widget) return;
  // The property tells the dialog window of the choice; setAcceptDrops makes Qt deliver drag
  // events to the widget.
  m_widget->setProperty(kAcceptsFilesProperty, bAccept != FALSE);
  m_widget->setAcceptDrops(bAccept != FALSE);
}

BOOL CWnd::IsWindowEnabled() const { return m_widget && m_widget->isEnabled() ? TRUE : FALSE; }

void CWnd::GetWindowText(CString& rString) const {
  QString text;
  if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
    text = edit->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(m_widget)) {
    text = button->text();
  }
  rString = text.toUtf8().toStdString();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_widget) return 0;
  switch (message) {
    case BM_GETCHECK: {
      auto* button = qobject_cast<QAbstractButton*>(m_widget);
      return button && button->isChecked() ? 1 : 0;
    }
    case BM_SETCHECK: {
      auto* button = qobject_cast<QAbstractButton*>(m_widget);
      if (!button) return 0;
      bool check = wParam != 0;
      // An exclusive group refuses to clear its checked button; clearing
      // is allowed here, as the message allows it.
      QButtonGroup* group = button->group();
      bool exclusive = group && group->exclusive();
      // Lifted only for clearing: when checking, the group must stay exclusive so that it unchecks
      // the other button.
      if (exclusive && !check) group->setExclusive(false);
      button->setChecked(check);
      if (exclusive && !check) group->setExclusive(true);
      return 0;
    }
    case WM_SETICON: {
      // Qt keeps one window icon that holds every size.
      HICON icon = reinterpret_cast<HICON>(lParam);
      if (icon && (wParam == ICON_BIG || wParam == ICON_SMALL))
        m_widget->setWindowIcon(icon->icon());
      return 0;
    }
    default: return 0;
  }
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, const char* lpszNewItem) {
  // A null text, the default argument, is stored as an empty string.
  m_items.push_back({nFlags, nIDNewItem, QString::fromUtf8(lpszNewItem ? lpszNewItem : "")});
  return TRUE;
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON: return 32;
    default: return 0;
  }
}
