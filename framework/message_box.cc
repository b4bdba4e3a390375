#include "framework/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "framework/app.h"
#include "framework/modal_hooks.h"
#include "framework/modal_loop.h"

int AfxMessageBox(const char* lpszText, UINT nType, UINT /*nIDHelp*/) {
  MessageBoxRequest request;
  CWinApp* app = AfxGetApp();
  request.title = app ? app->AppName() : QCoreApplication::applicationName();
  request.text = QString::fromUtf8(lpszText ? lpszText : "");
  request.type = nType;
  if (const MessageBoxHook& hook = AfxMessageBoxHook()) return hook(request);

  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (nType & 0xF0) {
    case MB_ICONSTOP: icon = QMessageBox::Critical; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  // Parentless like the dialogs (see CWinApp::OnHelp), and with only the
  // title-bar buttons a fixed-size box with one button has use for.
  QMessageBox box(icon, request.title, request.text, QMessageBox::Ok, nullptr,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                      Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  AfxExecModal(box);
  return IDOK;
}
