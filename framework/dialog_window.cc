#include "framework/dialog_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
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
  Qt::WindowFlags flags = (dialog.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (dialog.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (dialog.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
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
  QObject::connect(help, &QShortcut::activated, this,
                   [this] { m_owner->OnCommand(ID_HELP, 0); });
  if (dialog.style & WS_SYSMENU) {
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    QObject::connect(menuKey, &QShortcut::activated, this,
                     [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
  }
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

void DialogWindow::reject() { m_owner->OnCommand(IDCANCEL, BN_CLICKED); }

void DialogWindow::accept() { m_owner->OnCommand(IDOK, BN_CLICKED); }

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
  if ((m_template.style & WS_SYSMENU) && event->reason() == QContextMenuEvent::Mouse &&
      !childAt(event->pos())) {
    ShowSystemMenu(event->globalPos());
    return;
  }
  QDialog::contextMenuEvent(event);
}

void DialogWindow::paintEvent(QPaintEvent* event) {
  if (!m_owner->DispatchPaint()) QDialog::paintEvent(event);
}
