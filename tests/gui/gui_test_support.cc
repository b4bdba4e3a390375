/*
 * Drives the program's dialogs from inside their own event loops and replaces its file dialogs,
 * message boxes and desktop opening with recorded answers. Since a modal call returns only when
 * its dialog closes, a script or a run of keys has to be queued before the dialog is opened;
 * timers and posted calls on the application object then carry it out within the dialog's loop.
 * The recorders work through process-wide hooks that are set while they live. Controls are found
 * by their numeric IDs, and small file helpers supply the profile and the log that tests start
 * from.
 */
#include "gui_test_support.h"

#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMimeData>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <deque>

#include "framework/app.h"
#include "framework/dialog_units.h"
#include "framework/types.h"
#include "ui/rank_app.h"
#include "ui/rank_dlg.h"
#include "ui/resource.h"

namespace guitest {

// QFontInfo tells the font really matched, not the one asked for, so a substitute for a missing
// font gives false.
bool PinLookAndFeel() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  AfxPinDialogFont({QStringLiteral("IPAPGothic")});
  QFont probe;
  probe.setFamilies({QStringLiteral("IPAPGothic")});
  return QFontInfo(probe).family() == QLatin1String("IPAPGothic");
}

bool StartShellTests() {
  // Made ahead of the rest because Qt needs its application object before it can look up fonts.
  static CRankApp app;
  AfxLoadQtTranslations();  // as the program's entry does
  return PinLookAndFeel();
}

// Changes the environment of the whole process, so it must run before the code under test looks up
// its profile; of two live objects, the later one's directory counts.
TempProfile::TempProfile() { qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit()); }

void TempProfile::write(const QByteArray& contents) const {
  QFile file(path());
  if (file.open(QIODevice::WriteOnly)) file.write(contents);
}

bool TempProfile::exists() const { return QFile::exists(path()); }

QByteArray TempProfile::contents() const { return ReadFile(path()); }

// Splits at the first '=', so "A=b=c" gives key "A" and value "b=c". Lines outside [Dovi] are
// ignored, and of a repeated key the last value stays.
QMap<QString, QString> TempProfile::values() const {
  QMap<QString, QString> result;
  bool inSection = false;
  for (const QByteArray& raw : contents().split('\n')) {
    QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      inSection = line == "[Dovi]";
    } else if (inSection && line.contains('=')) {
      const qsizetype eq = line.indexOf('=');
      result.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
  }
  return result;
}

// The hooks hold `this`, so the recorder must stay in place while they are set. Answers are used
// up in the order queued; with none left, a file dialog is cancelled and its path is not touched.
ModalRecorder::ModalRecorder() {
  AfxSetFileDialogHook([this](const FileDialogRequest& request, QString* path) {
    fileDialogs.push_back(request);
    if (m_fileAnswers.empty()) return IDCANCEL;
    FileAnswer answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    *path = answer.path;
    return answer.result;
  });
  AfxSetMessageBoxHook([this](const MessageBoxRequest& request) {
    messages.push_back(request);
    if (m_boxAnswers.empty()) return IDOK;
    int id = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    return id;
  });
}

// Clears the hooks rather than restoring earlier ones, so recorders must not be nested: the end of
// an inner one would leave the outer one deaf.
ModalRecorder::~ModalRecorder() {
  AfxSetFileDialogHook(nullptr);
  AfxSetMessageBoxHook(nullptr);
}

ShellOpenRecorder::ShellOpenRecorder(bool succeed) : m_succeed(succeed) {
  AfxSetShellOpenHook([this](const QString& path) {
    opened << path;
    return m_succeed;
  });
}

ShellOpenRecorder::~ShellOpenRecorder() { AfxSetShellOpenHook(nullptr); }

DropOutcome DropUrls(QWidget* window, const QPoint& at, const QList<QUrl>& urls,
                     Qt::DropActions offered) {
  DropOutcome outcome;
  QWindow* handle = window ? window->windowHandle() : nullptr;
  // Without a native window, as before the widget is first shown, nothing is sent and the outcome
  // stays all false.
  if (!handle) return outcome;
  QMimeData data;
  data.setUrls(urls);
  // File managers offer the URLs as text too, which an edit box would
  // take as it stands.
  QStringList texts;
  for (const QUrl& url : urls) texts << url.toString();
  data.setText(texts.join(QLatin1Char('\n')));
  const Qt::DropAction proposed = (offered & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction;
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setDropAction(proposed);
  QCoreApplication::sendEvent(handle, &enter);
  outcome.entered = enter.isAccepted();
  if (!outcome.entered) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(handle, &leave);
    return outcome;
  }
  QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
  // Starts from the action the window settled on at entry: if it turned a proposed move into a
  // copy, the drop comes as a copy.
  drop.setDropAction(enter.dropAction());
  QCoreApplication::sendEvent(handle, &drop);
  outcome.dropped = drop.isAccepted();
  outcome.action = drop.dropAction();
  return outcome;
}

namespace {
// A timer that has run its script deletes itself; QPointer then turns null, so cancelling later
// deletes nothing twice.
std::vector<QPointer<QTimer>> g_pendingScripts;
}

void CancelModalScripts() {
  for (const QPointer<QTimer>& timer : g_pendingScripts) delete timer.data();
  g_pendingScripts.clear();
}

void WhenModal(std::function<void(QWidget*)> script, QWidget* current) {
  QPointer<QWidget> previous(current);
  auto* timer = new QTimer(qApp);
  g_pendingScripts.emplace_back(timer);
  // Shared, because the lambda holds const copies of what it captures and could not count in a
  // plain int.
  auto waited = std::make_shared<int>(0);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [=]() {
    QWidget* modal = QApplication::activeModalWidget();
    // Wait for the window to be activated too: focus and keyboard input
    // arrive only then, and on a loaded machine that takes a while. Should
    // activation never come, go on after two seconds all the same.
    ++*waited;
    if (modal && modal != previous.data() && modal->isVisible() &&
        (modal->isActiveWindow() || *waited > 400)) {
      // Stopped before the script runs: a script may spin an event loop, where a live timer would
      // fire again and start it a second time.
      timer->stop();
      timer->deleteLater();
      // The script may close and destroy the dialog; the guard is then null and the late check
      // does nothing.
      QPointer<QWidget> guard(modal);
      script(modal);
      // A script that failed half-way leaves its dialog open: close it
      // after a while so the test reports instead of hanging.
      QTimer::singleShot(5000, qApp, [guard]() {
        if (guard && guard->isVisible()) {
          qWarning("closing a dialog that the test left open");
          if (auto* dialog = qobject_cast<QDialog*>(guard.data())) dialog->done(IDCANCEL);
        }
      });
      return;
    }
    // 1000 ticks of 5 ms: gives up after about five seconds.
    if (*waited > 1000) {
      timer->stop();
      timer->deleteLater();
      qWarning("no modal dialog appeared");
    }
  });
  timer->start();
}

void RunMainWindow(const std::function<void(QWidget*)>& script) {
  CRankDlg dlg;
  // Queued ahead of DoModal, which blocks until the window closes; that also keeps the captured
  // `script` alive while it is used.
  WhenModal([&](QWidget* w) {
    script(w);
    if (w->isVisible()) Click(w, IDCANCEL);
  });
  dlg.DoModal();
}

bool WithNestedDialog(QWidget* outer, const std::function<void()>& trigger,
                      const std::function<void(QWidget*)>& inner) {
  bool seen = false;
  WhenModal(
      [&](QWidget* w) {
        seen = true;
        inner(w);
      },
      outer);
  // Expected to block while the dialog is open, so `seen` is settled by the time it returns.
  trigger();
  return seen;
}

namespace {

struct KeyQueue {
  std::deque<KeyStroke> keys;
  int finished = 0;
  int waits = 0;
};

// Handles one key per call and posts the call for the next, so keys go on being read in whichever
// event loop is running.
void ReadNextKey(const std::shared_ptr<KeyQueue>& queue) {
  if (queue->keys.empty()) return;
  QWidget* top = QApplication::activePopupWidget();
  if (!top) {
    top = QApplication::activeModalWidget();
    // A window that is opening has not got the focus yet: the key waits
    // for it, though not for ever.
    if (top && !top->isActiveWindow() && ++queue->waits < 400) {
      QTimer::singleShot(5, qApp, [queue] { ReadNextKey(queue); });
      return;
    }
  }
  queue->waits = 0;
  const KeyStroke stroke = queue->keys.front();
  // Taken off before it is handled; otherwise a read in a nested loop would send the same key
  // again.
  queue->keys.pop_front();
  // The next key is read while this one is handled, should it open a
  // dialog and with it a loop of its own.
  QMetaObject::invokeMethod(
      qApp, [queue] { ReadNextKey(queue); }, Qt::QueuedConnection);
  QWidget* target = top && top->focusWidget() ? top->focusWidget() : top;
  if (!target) target = QApplication::focusWidget();
  if (target) QTest::keyClick(target, stroke.key, stroke.modifiers);
  // Counted after keyClick returns. If the first of two keys opens a dialog that the second
  // closes, the second is counted first.
  ++queue->finished;
}

}  // namespace

std::shared_ptr<int> QueueKeys(const std::vector<KeyStroke>& keys) {
  auto queue = std::make_shared<KeyQueue>();
  queue->keys.assign(keys.begin(), keys.end());
  QMetaObject::invokeMethod(
      qApp, [queue] { ReadNextKey(queue); }, Qt::QueuedConnection);
  // Points at `finished` but shares ownership of the whole queue, so the counter stays valid after
  // the last key is read.
  return std::shared_ptr<int>(queue, &queue->finished);
}

std::vector<KeyStroke> Strokes(const QKeySequence& keys) {
  std::vector<KeyStroke> strokes;
  for (int i = 0; i < keys.count(); ++i) {
    const uint k = static_cast<uint>(i);
    strokes.push_back({keys[k].key(), keys[k].keyboardModifiers()});
  }
  return strokes;
}

void Click(QWidget* dialog, int id) {
  auto* button = Item<QAbstractButton>(dialog, id);
  if (!button) {
    qWarning("no button %d", id);
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton);
}

void Type(QWidget* dialog, int id, const QString& text) {
  auto* edit = Item<QLineEdit>(dialog, id);
  if (!edit) {
    qWarning("no edit box %d", id);
    return;
  }
  edit->setFocus();
  // Puts the cursor at the end with nothing selected, so the text is appended: "ab" and then "cd"
  // gives "abcd".
  edit->end(false);
  // QTest's own typing knows only Latin-1 keys; paths here are Japanese
  // too, so each character goes as a key event carrying its text.
  for (QChar ch : text) {
    QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

void Backspace(QWidget* dialog, int id) {
  auto* edit = Item<QLineEdit>(dialog, id);
  if (!edit) return;
  edit->setFocus();
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Backspace);
}

// A missing control reads as disabled, just as it reads as unchecked or as empty text below; a
// test expecting false cannot tell the two apart.
bool Enabled(QWidget* dialog, int id) {
  QWidget* w = Item<QWidget>(dialog, id);
  return w && w->isEnabled();
}

bool Checked(QWidget* dialog, int id) {
  auto* button = Item<QAbstractButton>(dialog, id);
  return button && button->isChecked();
}

QString Text(QWidget* dialog, int id) {
  auto* edit = Item<QLineEdit>(dialog, id);
  return edit ? edit->text() : QString();
}

// Three posts, two of them under AAA00001, written in plain ASCII. Returns an empty string if the
// file cannot be opened.
QString WriteSampleLog(const QString& dir, const QString& name) {
  QString path = dir + QLatin1Char('/') + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(
      "00001/00000 AAA00001  alice            96/03/01 08:00\n"
      "  subject\n"
      "\n"
      "hello world\n"
      "second line\n"
      "\n"
      "00002/00000 BBB00002  bob              96/03/01 09:00\n"
      "  subject\n"
      "\n"
      "hi\n"
      "\n"
      "00003/00001 AAA00001  alice            96/03/01 10:00\n"
      "  subject\n"
      "\n"
      "again\n"
      "\n");
  return path;
}

// A missing file and an empty one both give an empty array.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

}  // namespace guitest
