#include "framework/modal_loop.h"

#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace {
// Long enough for a window manager to map and focus a window, short enough
// not to be noticed where none ever gives it the focus.
constexpr int kActivationWaitMs = 500;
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
  // A window manager may offer to minimise a dialog that asks for no such
  // button; minimised, it would leave the windows below it dead with
  // nothing on screen to say why. It comes back as soon as another of the
  // program's windows is activated.
  QMetaObject::Connection restore;
  if (!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint)) {
    restore = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &dialog,
                               [&dialog](QWindow* focus) {
                                 if (!focus || !dialog.isMinimized()) return;
                                 if (focus == dialog.windowHandle()) return;
                                 dialog.showNormal();
                                 dialog.raise();
                                 dialog.activateWindow();
                               });
  }
  const int result = dialog.exec();
  QObject::disconnect(restore);
  return result;
}
