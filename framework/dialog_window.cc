#include "framework/dialog_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include "framework/dialog.h"
#include "framework/icons.h"

namespace {

Qt::WindowFlags FlagsFor(const DialogTemplate& dialog) {
  // Only the title-bar buttons the styles ask for, so that window managers
  // that follow the hints draw nothing that would do nothing: the windows
  // are of fixed size, so none has a maximize button, and only a window
  // with WS_MINIMIZEBOX has a minimize button.
  Qt::WindowFlags flags = (dialog.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
  if (dialog.style & WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (dialog.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (dialog.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

// An Alt+letter is an access key or nothing: it never types its letter.
// Alt with Ctrl is AltGr on some keyboards and still types.
bool IsAltCharacter(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers();
  if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier)) return false;
  const QString text = key->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

}  // namespace

DialogWindow::DialogWindow(CDialog* owner, const DialogTemplate& dialog)
    : QDialog(nullptr, FlagsFor(dialog)), m_owner(owner), m_template(dialog) {
  setWindowTitle(QString::fromUtf8(dialog.caption ? dialog.caption : ""));
  setFont(AfxDialogFont(dialog));
  m_units = AfxDialogBaseUnits(font());
  QRect client = AfxMapDialogRect(m_units, 0, 0, dialog.cx, dialog.cy);
  setFixedSize(client.size());

  // A control with WS_GROUP starts a new group; the radio buttons of one
  // group exclude each other.
  QButtonGroup* radios = nullptr;
  QWidget* previousTabStop = nullptr;
  for (int i = 0; i < dialog.controlCount; ++i) {
    const ControlTemplate& c = dialog.controls[i];
    if (c.style & WS_GROUP) radios = nullptr;
    QWidget* w = CreateControl(c);
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      if (!radios) {
        radios = new QButtonGroup(this);
        radios->setExclusive(true);
      }
      radios->addButton(radio);
    }
    if (c.id != IDC_STATIC) {
      w->setObjectName(QString::number(c.id));
      m_items.insert(c.id, w);
    }
    w->setProperty("dialogControlId", c.id);
    w->setEnabled(!(c.style & WS_DISABLED));
    w->setVisible((c.style & WS_VISIBLE) != 0);
    if (w->focusPolicy() != Qt::NoFocus) {
      w->setFocusPolicy((c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
      if (c.style & WS_TABSTOP) {
        if (previousTabStop) QWidget::setTabOrder(previousTabStop, w);
        previousTabStop = w;
      }
    }
    m_order.emplace_back(w, &c);
  }

  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  QObject::connect(help, &QShortcut::activated, this, [this] { m_owner->OnCommand(ID_HELP, 0); });
  if (dialog.style & WS_SYSMENU) {
    // Alt+Space where no window manager takes it for its own menu, and the
    // keys that open a window's menu on desktops that do.
    auto* menuKey = new QShortcut(this);
    menuKey->setKeys({QKeySequence(Qt::ALT | Qt::Key_Space), QKeySequence(Qt::SHIFT | Qt::Key_F10),
                      QKeySequence(Qt::Key_Menu)});
    QObject::connect(menuKey, &QShortcut::activated, this,
                     [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
  }
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Shortcut: {
      // Qt presses a button for its access key and releases it 100 ms
      // later, so keys typed meanwhile would be handled before it. The
      // access key acts at once instead, as a click does.
      auto* button = qobject_cast<QAbstractButton*>(watched);
      if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous()) break;
      if (button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus))
        button->setFocus(Qt::ShortcutFocusReason);
      button->click();
      return true;
    }
    case QEvent::KeyPress:
      if (qobject_cast<QLineEdit*>(watched) && IsAltCharacter(static_cast<QKeyEvent*>(event)))
        return true;
      break;
    case QEvent::ContextMenu:
      // Shift+F10 and the Menu key open the system menu (see above), not a
      // control's own menu, which some platforms also send for the Menu key.
      if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
        return true;
      break;
    default: break;
  }
  return QDialog::eventFilter(watched, event);
}

QWidget* DialogWindow::CreateControl(const ControlTemplate& c) {
  const QString text = QString::fromUtf8(c.text ? c.text : "");
  const int id = c.id;
  QRect rect = AfxMapDialogRect(m_units, c.x, c.y, c.cx, c.cy);
  QWidget* w = nullptr;
  switch (c.cls) {
    case kClassButton: {
      DWORD type = c.style & BS_TYPEMASK;
      if (type == BS_GROUPBOX) {
        auto* box = new QGroupBox(text, this);
        box->setFocusPolicy(Qt::NoFocus);
        w = box;
        break;
      }
      QAbstractButton* button;
      if (type == BS_AUTOCHECKBOX) {
        button = new QCheckBox(text, this);
      } else if (type == BS_AUTORADIOBUTTON) {
        button = new QRadioButton(text, this);
        button->setAutoExclusive(false);  // the template's group decides
      } else {
        auto* push = new QPushButton(text, this);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        push->setAutoDefault(true);
        button = push;
      }
      if (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON) {
        // Qt's indicators are a little wider than those the templates were
        // drawn for; a label that would lose its last pixels gets them.
        int need = button->sizeHint().width();
        if (need > rect.width()) rect.setWidth(need);
      }
      if (id != IDC_STATIC) {
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [this, id] { m_owner->OnCommand(static_cast<UINT>(id), BN_CLICKED); });
      }
      w = button;
      break;
    }
    case kClassEdit: {
      auto* edit = new QLineEdit(this);
      edit->setText(text);
      if (id != IDC_STATIC) {
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this, id] { m_owner->OnCommand(static_cast<UINT>(id), EN_CHANGE); });
      }
      w = edit;
      break;
    }
    case kClassStatic: {
      auto* label = new QLabel(this);
      label->setFocusPolicy(Qt::NoFocus);
      if ((c.style & SS_TYPEMASK) == SS_ICON) {
        // An icon static takes the size of the icon, at the template's
        // position.
        int side = GetSystemMetrics(SM_CXICON);
        HICON icon = AfxLoadIconResource(c.iconId);
        if (icon) label->setPixmap(icon->icon().pixmap(side, side));
        rect.setSize(QSize(side, side));
      } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      }
      w = label;
      break;
    }
  }
  w->setGeometry(rect);
  w->installEventFilter(this);
  return w;
}

void DialogWindow::FocusFirstTabStop() {
  for (const auto& [w, c] : m_order) {
    if ((c->style & WS_TABSTOP) && w->isEnabled() && !w->isHidden()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void DialogWindow::ShowSystemMenu(const QPoint& globalPos) {
  QMenu menu(this);
  auto add = [&](const QString& text, UINT id, bool enabled) {
    QAction* action = menu.addAction(text);
    action->setData(id);
    action->setEnabled(enabled);
    return action;
  };
  const bool minimizable = (m_template.style & WS_MINIMIZEBOX) != 0;
  if (minimizable) add(QStringLiteral("元のサイズに戻す(&R)"), SC_RESTORE, isMinimized());
  add(QStringLiteral("移動(&M)"), SC_MOVE, !isMinimized());
  if (minimizable) add(QStringLiteral("最小化(&N)"), SC_MINIMIZE, !isMinimized());
  menu.addSeparator();
  QAction* close = add(QStringLiteral("閉じる(&C)"), SC_CLOSE, true);
  close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  for (const CMenu::Item& item : m_owner->GetSystemMenu(FALSE)->items()) {
    if (item.flags & MF_SEPARATOR) {
      menu.addSeparator();
    } else {
      add(item.text, item.id, true);
    }
  }
  QAction* chosen = menu.exec(globalPos);
  if (chosen) m_owner->DispatchSysCommand(chosen->data().toUInt(), 0);
}

void DialogWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The dialog opens as if reached from the keyboard, so that the focus cue
  // shows on a check box or a button too, not only the caret in a box.
  // (Showing a window clears the flag, so it is set here.)
  setAttribute(Qt::WA_KeyboardFocusChange);
}

void DialogWindow::reject() { m_owner->OnCommand(IDCANCEL, BN_CLICKED); }

void DialogWindow::accept() { m_owner->OnCommand(IDOK, BN_CLICKED); }

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Keyboard) return;  // see eventFilter
  if ((m_template.style & WS_SYSMENU) && event->reason() == QContextMenuEvent::Mouse &&
      !childAt(event->pos())) {
    ShowSystemMenu(event->globalPos());
    return;
  }
  QDialog::contextMenuEvent(event);
}
