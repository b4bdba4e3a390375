// CDialog::RunBusy: the dialog's work on a thread of its own, with the
// window kept painted and deaf to input but for its Cancel.
#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <thread>

#include "framework/dialog.h"
#include "framework/dialog_window.h"

namespace {

// Drops the keys, clicks and drops given to the program while the work
// runs, so that none acts later on what opens once it has ended. Esc and
// the window's close box ask to stop; the progress line's button takes
// its clicks.
class BusyInputFilter : public QObject {
 public:
  BusyInputFilter(DialogWindow* window, std::function<void()> cancel)
      : m_window(window), m_cancel(std::move(cancel)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) m_cancel();
        return true;
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::InputMethod:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::Wheel: return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        // A click is seen by the window first and then by the control under
        // the pointer; only one on the button goes on.
        return !OnButton(watched, static_cast<QMouseEvent*>(event));
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: static_cast<QDropEvent*>(event)->ignore(); return true;
      case QEvent::Close:
        if (watched == m_window || watched == m_window->windowHandle()) {
          event->ignore();
          m_cancel();
          return true;
        }
        return false;
      default: return false;
    }
  }

 private:
  bool OnButton(QObject* watched, const QMouseEvent* mouse) const {
    QPushButton* button = m_window->ProgressButton();
    if (!button || button->isHidden()) return false;
    if (watched == button) return true;
    if (watched != m_window->windowHandle()) return false;
    const QPoint at = m_window->mapFromGlobal(mouse->globalPosition().toPoint());
    return m_window->childAt(at) == button;
  }

  DialogWindow* m_window;
  std::function<void()> m_cancel;
};

constexpr int kProgressTickMs = 100;

}  // namespace

void CDialog::RunBusy(const std::function<void()>& work, const BusyRunOptions& options) {
  DialogWindow* window = m_window;
  if (!window || !qApp) {
    work();
    return;
  }
  // The first request to stop is passed on; the button then shows that it
  // was heard.
  bool cancelled = false;
  auto cancel = [&] {
    if (cancelled) return;
    cancelled = true;
    if (QPushButton* button = window->ProgressButton()) button->setEnabled(false);
    if (options.cancel) options.cancel();
  };
  BusyInputFilter filter(window, cancel);
  qApp->installEventFilter(&filter);
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);

  QEventLoop loop;
  QTimer tick;
  tick.setInterval(kProgressTickMs);
  auto update = [&] {
    if (options.progressText) window->SetProgressText(options.progressText());
  };
  QObject::connect(&tick, &QTimer::timeout, &loop, update);
  QTimer delay;
  delay.setSingleShot(true);
  QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
    window->ShowProgressLine(options.cancelText, cancel);
    if (cancelled) window->ProgressButton()->setEnabled(false);
    update();
    tick.start();
  });

  // The loop quits from the event the thread posts last, so that it
  // cannot miss the end whenever it comes.
  std::thread worker([&work, &loop] {
    work();
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  delay.start(options.delayMs);
  loop.exec();
  worker.join();

  delay.stop();
  tick.stop();
  window->HideProgressLine();
  QGuiApplication::restoreOverrideCursor();
  qApp->removeEventFilter(&filter);
}
