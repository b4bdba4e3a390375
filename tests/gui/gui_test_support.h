// Helpers of the GUI tests: a temporary profile, a pinned font, recorded
// answers to file dialogs and message boxes, and scripts that run inside a
// modal dialog's loop.
#ifndef DOVI_TESTS_GUI_GUI_TEST_SUPPORT_H
#define DOVI_TESTS_GUI_GUI_TEST_SUPPORT_H

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QKeySequence>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "framework/modal_hooks.h"

namespace guitest {

// Pins the dialog font and the style, so that geometry is the same on
// every machine. Returns false when the pinned font is not installed.
bool PinLookAndFeel();

// The tests' one application object, made on first use, Qt's translations
// as the program loads them, and the pinned look; false when the pinned
// font is missing.
bool StartShellTests();

// A fresh XDG_CONFIG_HOME for one test.
class TempProfile {
 public:
  TempProfile();
  QString dir() const { return m_dir.path(); }
  QString path() const { return m_dir.path() + QStringLiteral("/Dovi.ini"); }
  void write(const QByteArray& contents) const;
  bool exists() const;
  // The [Dovi] keys and values of the file.
  QMap<QString, QString> values() const;
  QByteArray contents() const;

 private:
  QTemporaryDir m_dir;
};

// Records every file dialog and message box, and answers them from queues.
class ModalRecorder {
 public:
  struct FileAnswer {
    int result;  // IDOK or IDCANCEL
    QString path;
  };
  ModalRecorder();
  ~ModalRecorder();

  void answerFileDialog(int result, const QString& path = QString()) {
    m_fileAnswers.push_back({result, path});
  }
  // The button the next message box is closed with; IDOK when none is
  // queued.
  void answerMessageBox(int id) { m_boxAnswers.push_back(id); }

  std::vector<FileDialogRequest> fileDialogs;
  std::vector<MessageBoxRequest> messages;

 private:
  std::deque<FileAnswer> m_fileAnswers;
  std::deque<int> m_boxAnswers;
};

// Records what the program asks the desktop to open, and answers whether
// a program could be started for it.
class ShellOpenRecorder {
 public:
  explicit ShellOpenRecorder(bool succeed = true);
  ~ShellOpenRecorder();
  QStringList opened;

 private:
  bool m_succeed;
};

// A drag of `urls` from a file manager over `window` at `at` (in the
// window's coordinates), dropped there if the window takes it, as the
// window system delivers it: to the window, which finds the control under
// the pointer. `entered` says whether the drag was taken on its way in,
// `dropped` whether the drop was, and `action` what the drop was taken
// as.
struct DropOutcome {
  bool entered = false;
  bool dropped = false;
  Qt::DropAction action = Qt::IgnoreAction;
};
DropOutcome DropUrls(QWidget* window, const QPoint& at, const QList<QUrl>& urls,
                     Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);

// Runs `script` on the next modal widget other than `current` once it is
// shown. A script that leaves its dialog open has the dialog closed after
// a few seconds, so that a failing test cannot hang.
void WhenModal(std::function<void(QWidget*)> script, QWidget* current = nullptr);
// Drops the scripts still waiting for a dialog; every test calls it at its
// end, so that no script outlives the variables it refers to.
void CancelModalScripts();

// Opens a main window, runs `script` in it, and makes sure it closes.
void RunMainWindow(const std::function<void(QWidget*)>& script);

// Runs `inner` in the next modal dialog above `outer` while `trigger`
// opens it; returns whether one appeared.
bool WithNestedDialog(QWidget* outer, const std::function<void()>& trigger,
                      const std::function<void(QWidget*)>& inner);

// The control of a running dialog with id `id`.
template <class T>
T* Item(QWidget* dialog, int id) {
  return dialog ? dialog->findChild<T*>(QString::number(id)) : nullptr;
}

struct KeyStroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
// Queues `keys` as typed ahead: all are queued before any is read. Each is
// read in turn by the event loop and goes to the focus of the window on
// top then (an open menu, else the topmost modal window); while a window
// that is opening has not got the focus, the keys wait for it, as a window
// system holds input for the window that has the focus. The result counts
// the keys whose handling has finished; a key that opens a dialog finishes
// when the dialog has closed.
std::shared_ptr<int> QueueKeys(const std::vector<KeyStroke>& keys);
// The keys of a sequence such as "Alt+O, Esc".
std::vector<KeyStroke> Strokes(const QKeySequence& keys);

void Click(QWidget* dialog, int id);
void Type(QWidget* dialog, int id, const QString& text);
void Backspace(QWidget* dialog, int id);
bool Enabled(QWidget* dialog, int id);
bool Checked(QWidget* dialog, int id);
QString Text(QWidget* dialog, int id);

// Writes a small Shift-JIS-compatible log with two posters.
QString WriteSampleLog(const QString& dir, const QString& name = QStringLiteral("forum.log"));
QByteArray ReadFile(const QString& path);

}  // namespace guitest

#endif  // DOVI_TESTS_GUI_GUI_TEST_SUPPORT_H
