#include "framework/modal_loop.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <memory>

namespace {
// Long enough for a window manager to map and focus a window, short enough
// not to be noticed where none ever gives it the focus.
constexpr int kActivationWaitMs = 500;

// A window manager may offer to minimise a dialog that asks for no such
// button; minimised, it would leave the windows below it dead with nothing
// on screen to say why. It is shown again as soon as another of the
// program's windows is activated. Qt reports that activation where it
// gives the focus to the window itself; on X11 it passes it on to the
// modal dialog instead, which a minimised dialog cannot take, and says
// nothing: there the window system's own focus event is watched.
class MinimisedModalRestorer : public QAbstractNativeEventFilter {
 public:
  explicit MinimisedModalRestorer(QDialog& dialog) : m_dialog(dialog) {
    m_focusChanged = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &dialog,
                                      [this](QWindow* focus) {
                                        if (focus && focus != m_dialog.windowHandle()) Restore();
                                      });
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~MinimisedModalRestorer() override {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    QObject::disconnect(m_focusChanged);
  }
  MinimisedModalRestorer(const MinimisedModalRestorer&) = delete;
  MinimisedModalRestorer& operator=(const MinimisedModalRestorer&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    // An X11 FocusIn (type 9) given by the window manager: its detail (the
    // second byte) is not NotifyPointer (5), which only tells where the
    // pointer is.
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* bytes = static_cast<const uint8_t*>(message);
    if ((bytes[0] & 0x7F) == 9 && bytes[1] != 5) {
      // After the event, which Qt passes on to the dialog meanwhile.
      QTimer::singleShot(0, &m_dialog, [this] { Restore(); });
    }
    return false;
  }

 private:
  void Restore() {
    if (!m_dialog.isVisible() || !m_dialog.isMinimized()) return;
    m_dialog.showNormal();
    m_dialog.raise();
    m_dialog.activateWindow();
  }

  QDialog& m_dialog;
  QMetaObject::Connection m_focusChanged;
};

}  // namespace

int AfxExecModal(QDialog& dialog) {
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  QWindow* handle = dialog.windowHandle();
  if (handle && !handle->isActive()) {
    // Input that arrives meanwhile stays queued, to be read once the focus
    // has moved here; everything else, the focus change included, runs.
    QEventLoop wait;
    QObject::connect(handle, &QWindow::activeChanged, &wait, [&] {
      if (handle->isActive()) wait.quit();
    });
    QObject::connect(&dialog, &QDialog::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(kActivationWaitMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!dialog.isVisible()) return dialog.result();
  std::unique_ptr<MinimisedModalRestorer> restorer;
  if (!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint))
    restorer = std::make_unique<MinimisedModalRestorer>(dialog);
  return dialog.exec();
}
