#include "framework/dialog_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QUrl>

#include "framework/app.h"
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

// The one local file a drag carries, or an empty string when it carries
// several, a link to elsewhere or a folder.
QString SingleLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return QString();
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return QString();
  const QString path = urls.first().toLocalFile();
  if (path.isEmpty() || QFileInfo(path).isDir()) return QString();
  return path;
}

// The progress line: its height, and the gap above and below its button,
// in dialog units.
constexpr int kProgressLineHeight = 20;
constexpr int kProgressButtonTop = 3;

}  // namespace

DialogWindow::DialogWindow(CDialog* owner, const DialogTemplate& dialog)
    : QDialog(nullptr, FlagsFor(dialog)), m_owner(owner), m_template(dialog) {
  setWindowTitle(QString::fromUtf8(dialog.caption ? dialog.caption : ""));
  setFont(AfxDialogFont(dialog));
  m_units = AfxDialogBaseUnits(font());
  QRect client = AfxMapDialogRect(m_units, 0, 0, dialog.cx, dialog.cy);
  m_templateSize = client.size();
  setFixedSize(m_templateSize);

  // A control with WS_GROUP starts a new group; the radio buttons of one
  // group exclude each other.
  QButtonGroup* radios = nullptr;
  QWidget* previousTabStop = nullptr;
  // A text static just before an edit box is its label, as screen readers
  // take it.
  QLabel* label = nullptr;
  for (int i = 0; i < dialog.controlCount; ++i) {
    const ControlTemplate& c = dialog.controls[i];
    if (c.style & WS_GROUP) radios = nullptr;
    QWidget* w = CreateControl(c);
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && label) label->setBuddy(edit);
    label = qobject_cast<QLabel*>(w);
    if (label && label->text().isEmpty()) label = nullptr;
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
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // A file dropped on an edit box becomes its path, not the text of
      // its URL; text from elsewhere is the box's own business.
      auto* edit = qobject_cast<QLineEdit*>(watched);
      auto* drop = static_cast<QDropEvent*>(event);
      if (!edit || !AcceptsFiles() || !drop->mimeData() || !drop->mimeData()->hasUrls()) break;
      // A box that takes no input takes no file either.
      HandleFileDrag(drop, edit->property("dialogControlId").toInt(), !edit->isEnabled());
      return true;
    }
    default: break;
  }
  return QDialog::eventFilter(watched, event);
}

bool DialogWindow::AcceptsFiles() const { return property(kAcceptsFilesProperty).toBool(); }

void DialogWindow::HandleFileDrag(QDropEvent* event, int ctrlId, bool refused) {
  const QString path = SingleLocalFile(event->mimeData());
  // Copied or linked, never moved: the file manager must keep its file.
  const Qt::DropActions possible = event->possibleActions();
  const Qt::DropAction action = (possible & Qt::CopyAction)   ? Qt::CopyAction
                                : (possible & Qt::LinkAction) ? Qt::LinkAction
                                                              : Qt::IgnoreAction;
  if (refused || path.isEmpty() || action == Qt::IgnoreAction) {
    event->ignore();  // the pointer shows that the drop is refused
    return;
  }
  event->setDropAction(action);
  event->accept();
  if (event->type() != QEvent::Drop) return;
  DropFilesInfo info{ctrlId, CString(path.toUtf8().toStdString())};
  m_owner->DispatchDropFiles(&info);
}

bool DialogWindow::OverDisabledBox(const QDropEvent* event) const {
  // Qt passes a disabled control's drags on to the window; a file let go
  // over a box that takes no input is refused all the same, not taken for
  // the window's.
  QWidget* under = childAt(event->position().toPoint());
  return qobject_cast<QLineEdit*>(under) && !under->isEnabled();
}

void DialogWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (AcceptsFiles()) {
    HandleFileDrag(event, 0, OverDisabledBox(event));
  } else {
    QDialog::dragEnterEvent(event);
  }
}

void DialogWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (AcceptsFiles()) {
    HandleFileDrag(event, 0, OverDisabledBox(event));
  } else {
    QDialog::dragMoveEvent(event);
  }
}

void DialogWindow::dropEvent(QDropEvent* event) {
  if (AcceptsFiles()) {
    HandleFileDrag(event, 0, OverDisabledBox(event));
  } else {
    QDialog::dropEvent(event);
  }
}

void DialogWindow::SetDynamicLayout(const DynamicLayoutItem* items, int count) {
  m_followers.clear();
  for (int i = 0; i < count; ++i) {
    QWidget* w = Item(items[i].id);
    if (w) m_followers.push_back({w, w->geometry(), items[i].moveX, items[i].sizeX});
  }
  if (!m_dynamic) {
    m_dynamic = true;
    // Resizable, so no longer the fixed-size dialog the hint asks for.
    setWindowFlags(windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint);
  }
  FixHeight();
}

void DialogWindow::FixHeight() {
  int height = m_templateSize.height();
  if (m_progressButton && !m_progressButton->isHidden())
    height += AfxMapDialogRect(m_units, 0, 0, 0, kProgressLineHeight).height();
  if (m_dynamic) {
    setMinimumSize(m_templateSize.width(), height);
    setMaximumSize(QWIDGETSIZE_MAX, height);
  } else {
    setFixedSize(m_templateSize.width(), height);
  }
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int added = width() - m_templateSize.width();
  for (const Follower& f : m_followers) {
    QRect r = f.rect;
    r.translate(added * f.moveX / 100, 0);
    r.setWidth(r.width() + added * f.sizeX / 100);
    f.widget->setGeometry(r);
  }
  PlaceProgressLine();
}

void DialogWindow::ShowProgressLine(const QString& cancelText,
                                    const std::function<void()>& cancel) {
  m_cancel = cancel;
  if (!m_progressButton) {
    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("progressLine"));
    m_progressLabel->setTextFormat(Qt::PlainText);
    m_progressButton = new QPushButton(this);
    m_progressButton->setObjectName(QStringLiteral("progressCancel"));
    // Never the focus, so that no key typed during the run presses it:
    // Enter pressed again and again must not stop the run.
    m_progressButton->setFocusPolicy(Qt::NoFocus);
    m_progressButton->setAutoDefault(false);
    QObject::connect(m_progressButton, &QPushButton::clicked, this, [this] {
      if (m_cancel) m_cancel();
    });
  }
  m_progressButton->setText(cancelText);
  m_progressButton->setAccessibleName(cancelText);
  m_progressButton->show();
  m_progressLabel->show();
  FixHeight();
  PlaceProgressLine();
}

void DialogWindow::SetProgressText(const QString& text) {
  if (m_progressLabel) m_progressLabel->setText(text);
}

void DialogWindow::HideProgressLine() {
  if (!m_progressButton) return;
  m_progressButton->hide();
  m_progressLabel->hide();
  m_progressLabel->clear();
  m_cancel = nullptr;
  FixHeight();
}

void DialogWindow::PlaceProgressLine() {
  if (!m_progressButton || m_progressButton->isHidden()) return;
  // The button's right edge meets the template's right margin (the width
  // of a standard 45-unit button, 7 units in), the text fills the rest.
  const int top = m_template.cy + kProgressButtonTop;
  const int added = width() - m_templateSize.width();
  QRect button = AfxMapDialogRect(m_units, m_template.cx - 52, top, 45, 14);
  button.translate(added, 0);
  m_progressButton->setGeometry(button);
  QRect text = AfxMapDialogRect(m_units, 5, top, 0, 14);
  text.setRight(button.left() - AfxMapDialogRect(m_units, 0, 0, 5, 0).width());
  m_progressLabel->setGeometry(text);
  m_progressLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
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
        // A picture says nothing to a screen reader; the program's icon
        // stands for the program.
        if (CWinApp* app = AfxGetApp()) label->setAccessibleName(app->AppName());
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
