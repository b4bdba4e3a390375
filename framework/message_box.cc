#include "framework/message_box.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include "framework/app.h"
#include "framework/modal_hooks.h"
#include "framework/modal_loop.h"

namespace {

// What Ctrl+C copies: the parts of the box between separator lines.
QString WholeText(const MessageBoxRequest& request) {
  const QString separator = QStringLiteral("---------------------------\n");
  QString text = separator + request.title + QLatin1Char('\n') + separator + request.text +
                 QLatin1Char('\n') + separator;
  if (!request.details.isEmpty()) {
    text += request.details;
    if (!request.details.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    text += separator;
  }
  return text;
}

int ShowBox(const MessageBoxRequest& request) {
  if (const MessageBoxHook& hook = AfxMessageBoxHook()) return hook(request);

  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (request.type & 0xF0) {
    case MB_ICONSTOP: icon = QMessageBox::Critical; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  // Parentless like the dialogs (see CWinApp::OnHelp), and with only the
  // title-bar buttons a fixed-size box has use for.
  QMessageBox box(icon, request.title, request.text, QMessageBox::Ok, nullptr,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                      Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  QList<QPair<QAbstractButton*, int>> extra;
  for (const auto& [id, text] : request.buttons)
    extra.append({box.addButton(text, QMessageBox::ActionRole), id});
  // Enter, Esc and the close box all mean OK, as in a box with OK alone.
  box.setDefaultButton(qobject_cast<QPushButton*>(ok));
  box.setEscapeButton(ok);
  if (!request.details.isEmpty()) {
    box.setDetailedText(request.details);
    // The details are what the box is for: open them at once, with the
    // button Qt adds to open them, the one that is neither OK nor ours.
    for (QAbstractButton* b : box.buttons()) {
      bool ours = b == ok;
      for (const auto& e : extra) ours = ours || e.first == b;
      if (!ours) {
        b->click();
        break;
      }
    }
  }
  auto* copy = new QShortcut(QKeySequence::Copy, &box);
  QObject::connect(copy, &QShortcut::activated, &box,
                   [&request] { QGuiApplication::clipboard()->setText(WholeText(request)); });
  AfxExecModal(box);
  for (const auto& [button, id] : extra)
    if (box.clickedButton() == button) return id;
  return IDOK;
}

MessageBoxRequest Request(const char* lpszText, UINT nType) {
  MessageBoxRequest request;
  CWinApp* app = AfxGetApp();
  request.title = app ? app->AppName() : QCoreApplication::applicationName();
  request.text = QString::fromUtf8(lpszText ? lpszText : "");
  request.type = nType;
  return request;
}

}  // namespace

int AfxMessageBox(const char* lpszText, UINT nType, UINT /*nIDHelp*/) {
  return ShowBox(Request(lpszText, nType));
}

int AfxMessageBoxEx(const char* lpszText, UINT nType, const char* lpszDetails,
                    const MessageBoxButton* buttons, int count) {
  MessageBoxRequest request = Request(lpszText, nType);
  request.details = QString::fromUtf8(lpszDetails ? lpszDetails : "");
  for (int i = 0; i < count; ++i)
    request.buttons.append({buttons[i].id, QString::fromUtf8(buttons[i].text)});
  return ShowBox(request);
}
