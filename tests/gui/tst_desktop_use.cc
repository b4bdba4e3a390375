// The main window as a desktop user meets it beyond its template: files
// dropped on it and named on its command line, compressed logs, what the
// completion box tells and opens, the run on a thread of its own, dialogs
// that cannot stay minimised, the paths it remembers, the names screen
// readers get, the wider window and a profile that is no profile.
#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "gui_test_support.h"
#include "ui/about_dlg.h"
#include "ui/analysis_job.h"
#include "ui/option_dlg.h"
#include "ui/rank_app.h"
#include "ui/rank_dlg.h"
#include "ui/resource.h"
#include "ui/run_details.h"

using namespace guitest;

namespace {

void WriteFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(data);
}

QByteArray Gzip(const QByteArray& data) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  QByteArray out(static_cast<int>(deflateBound(&z, static_cast<uLong>(data.size()))) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool ended = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(static_cast<int>(z.total_out));
  deflateEnd(&z);
  return ended ? out : QByteArray();
}

QByteArray Xz(const QByteArray& data) {
  QByteArray out(static_cast<int>(lzma_stream_buffer_bound(static_cast<size_t>(data.size()))),
                 '\0');
  size_t written = 0;
  if (lzma_easy_buffer_encode(
          1, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(data.constData()),
          static_cast<size_t>(data.size()), reinterpret_cast<uint8_t*>(out.data()), &written,
          static_cast<size_t>(out.size())) != LZMA_OK)
    return {};
  out.resize(static_cast<int>(written));
  return out;
}

// A log of `posters` posters, one message each.
QByteArray LogOfPosters(int posters) {
  QByteArray log;
  for (int i = 0; i < posters; ++i) {
    log += QByteArray("00001/00000 ") + QByteArray::number(10000000 + i) +
           "  name             96/03/01 08:00\n  subject\n\nhello\n\n";
  }
  return log;
}

// The report without its version line, which names the log.
QByteArray Body(const QByteArray& report) {
  const qsizetype end = report.indexOf("\r\n");
  return end < 0 ? QByteArray() : report.mid(end);
}

// The warnings dovi-cli prints for the same run: its warning lines and its
// note on replaced characters.
int CliWarnings(const QStringList& arguments) {
  QProcess cli;
  cli.start(qEnvironmentVariable("DOVI_CLI"), arguments);
  if (!cli.waitForFinished(10000)) return -1;
  int n = 0;
  for (const QByteArray& line : cli.readAllStandardError().split('\n'))
    if (line.contains("warning:") || line.contains("replaced by")) ++n;
  return n;
}

QPoint CentreIn(QWidget* window, QWidget* w) { return w->mapTo(window, w->rect().center()); }

QString AccessibleName(QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
  return face ? face->text(QAccessible::Name) : QString();
}

// Writes `first` to the FIFO at `path` once a reader opens it, then
// `rest` once released, 4 KiB every 5 ms, until the reader goes.
class SlowWriter {
 public:
  SlowWriter(const QString& path, QByteArray first, QByteArray rest)
      : m_thread([this, name = QFile::encodeName(path), first, rest] {
          int fd = -1;
          // Without a reader the open fails at once; it is tried again
          // until the run opens the log, for at most ten seconds.
          for (int i = 0; i < 1000 && fd < 0 && !m_stop; ++i) {
            fd = open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) usleep(10000);
          }
          if (fd < 0) return;
          fcntl(fd, F_SETFL, 0);
          bool ok = write(fd, first.constData(), static_cast<size_t>(first.size())) >= 0;
          while (ok && !m_released && !m_stop) usleep(5000);
          for (int at = 0; ok && !m_stop && at < rest.size(); at += 4096) {
            const QByteArray piece = rest.mid(at, 4096);
            ok = write(fd, piece.constData(), static_cast<size_t>(piece.size())) >= 0;
            usleep(5000);
          }
          close(fd);
        }) {}
  ~SlowWriter() {
    m_stop = true;
    m_thread.join();
  }
  void Release() { m_released = true; }

 private:
  std::atomic<bool> m_released{false};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace

class DesktopUseTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(StartShellTests(), "IPAPGothic is not installed");
    // A FIFO whose reader stops early must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
  }
  void cleanup() { CancelModalScripts(); }

  // A file from a file manager becomes the path of the box it lands on, or
  // of the input box when it lands elsewhere in the window; what is no
  // single local file is refused, and a file is never taken for moving.
  void dropFiles_data() {
    QTest::addColumn<QString>("target");  // a box's id, "label" or "execute"
    QTest::addColumn<int>("files");       // 1 the file, 2 two files, 0 a web page, -1 a folder
    QTest::addColumn<bool>("moveOnly");
    QTest::addColumn<bool>("compare");
    QTest::addColumn<int>("box");  // the box that takes the path; 0 for none
    QTest::newRow("input box") << "1000" << 1 << false << false << IDC_INPUT_PATH;
    QTest::newRow("output box") << "1002" << 1 << false << false << IDC_OUTPUT_PATH;
    QTest::newRow("previous box") << "1009" << 1 << false << true << IDC_PREV_PATH;
    QTest::newRow("previous box, disabled") << "1009" << 1 << false << false << 0;
    QTest::newRow("a label") << "label" << 1 << false << false << IDC_INPUT_PATH;
    QTest::newRow("disabled Execute") << "execute" << 1 << false << false << IDC_INPUT_PATH;
    QTest::newRow("two files") << "1002" << 2 << false << false << 0;
    QTest::newRow("two files on a label") << "label" << 2 << false << false << 0;
    QTest::newRow("a web page") << "1000" << 0 << false << false << 0;
    QTest::newRow("a folder") << "1000" << -1 << false << false << 0;
    QTest::newRow("offered for moving only") << "1000" << 1 << true << false << 0;
  }
  void dropFiles() {
    QFETCH(QString, target);
    QFETCH(int, files);
    QFETCH(bool, moveOnly);
    QFETCH(bool, compare);
    QFETCH(int, box);
    TempProfile profile;
    // A name a URL must escape: a blank and Japanese.
    const QString log = WriteSampleLog(profile.dir(), QStringLiteral("会議室 3月.log"));
    QList<QUrl> urls;
    if (files >= 1) urls << QUrl::fromLocalFile(log);
    if (files == 2) urls << QUrl::fromLocalFile(WriteSampleLog(profile.dir(), "b.log"));
    if (files == 0) urls << QUrl(QStringLiteral("https://example.org/forum.log"));
    if (files == -1) urls << QUrl::fromLocalFile(profile.dir());
    DropOutcome outcome;
    QMap<int, QString> texts;
    bool executeFollowsTheRule = false;
    RunMainWindow([&](QWidget* dlg) {
      if (compare) Click(dlg, IDC_COMPARE);
      QWidget* on = nullptr;
      if (target == QLatin1String("label")) {
        for (QLabel* label : dlg->findChildren<QLabel*>())
          if (label->text() == QStringLiteral("出力ﾌｧｲﾙ名")) on = label;
      } else if (target == QLatin1String("execute")) {
        on = Item<QWidget>(dlg, IDC_EXECUTE);
      } else {
        on = Item<QWidget>(dlg, target.toInt());
      }
      if (!on) return;
      outcome = DropUrls(dlg, CentreIn(dlg, on), urls,
                         moveOnly ? Qt::DropActions(Qt::MoveAction)
                                  : Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
      for (int id : {IDC_INPUT_PATH, IDC_OUTPUT_PATH, IDC_PREV_PATH}) texts[id] = Text(dlg, id);
      executeFollowsTheRule =
          Enabled(dlg, IDC_EXECUTE) ==
          (!texts[IDC_INPUT_PATH].isEmpty() && !texts[IDC_OUTPUT_PATH].isEmpty() &&
           (!compare || !texts[IDC_PREV_PATH].isEmpty()));
    });
    QCOMPARE(outcome.entered, box != 0);
    QCOMPARE(outcome.dropped, box != 0);
    if (box != 0) QCOMPARE(outcome.action, Qt::CopyAction);
    for (int id : {IDC_INPUT_PATH, IDC_OUTPUT_PATH, IDC_PREV_PATH})
      QCOMPARE(texts.value(id), id == box ? log : QString());
    QVERIFY(executeFollowsTheRule);
  }

  // "dovi LOG", as a file manager's "Open with" starts it: the window
  // opens with the log in the input box.
  void commandLineNamesTheLog_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");
    QTest::newRow("a path") << QStringList{"/logs/3月.log"} << "/logs/3月.log";
    QTest::newRow("a file: URL") << QStringList{"file:///logs/a%20b.log"} << "/logs/a b.log";
    QTest::newRow("an option first") << QStringList{"-reverse", "forum.log"} << "forum.log";
    QTest::newRow("after --") << QStringList{"--", "-forum.log"} << "-forum.log";
    QTest::newRow("none") << QStringList{} << "";
  }
  void commandLineNamesTheLog() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    TempProfile profile;
    std::vector<QByteArray> bytes{"dovi"};
    for (const QString& a : arguments) bytes.push_back(a.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& b : bytes) argv.push_back(b.constData());
    AfxGetApp()->SetCommandLine(static_cast<int>(argv.size()), argv.data());
    QString shown, focus;
    WhenModal([&](QWidget* w) {
      shown = Text(w, IDC_INPUT_PATH);
      if (QWidget* f = QApplication::focusWidget()) focus = f->objectName();
      Click(w, IDCANCEL);
    });
    static_cast<CRankApp*>(AfxGetApp())->InitInstance();
    AfxGetApp()->SetCommandLine(0, nullptr);
    QCOMPARE(shown, input);
    QCOMPARE(focus, QString::number(IDC_INPUT_PATH));
  }

  // A compressed log is read decompressed, and its encoding told by its
  // content, as dovi-cli reads it: the report is that of the plain log.
  void compressedLogs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("plain") << "forum.log" << false;
    QTest::newRow("gzip") << "forum.log.gz" << false;
    QTest::newRow("xz") << "forum.log.xz" << false;
    QTest::newRow("UTF-8 in gzip") << "forum.log.gz" << true;
  }
  void compressedLogs() {
    QFETCH(QString, name);
    QFETCH(bool, utf8);
    TempProfile profile;
    ModalRecorder modal;
    // はなこ in CP932 and in UTF-8.
    const QByteArray handle =
        utf8 ? "\xE3\x81\xAF\xE3\x81\xAA\xE3\x81\x93" : "\x82\xCD\x82\xC8\x82\xB1";
    QByteArray log = LogOfPosters(3) + "00009/00000 HHH00001  " + handle +
                     "       96/03/01 08:00\n  subject\n\n" + handle + "\n\n";
    const QString plain = profile.dir() + QStringLiteral("/plain.log");
    WriteFile(plain, QByteArray(log).replace(handle, "\x82\xCD\x82\xC8\x82\xB1"));
    if (name.endsWith(QLatin1String(".gz"))) log = Gzip(log);
    if (name.endsWith(QLatin1String(".xz"))) log = Xz(log);
    QVERIFY(!log.isEmpty());
    const QString path = profile.dir() + QLatin1Char('/') + name;
    WriteFile(path, log);
    const QString expected = profile.dir() + QStringLiteral("/expected.txt");
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, plain);
      Type(dlg, IDC_OUTPUT_PATH, expected);
      Click(dlg, IDC_EXECUTE);
      Item<QLineEdit>(dlg, IDC_INPUT_PATH)->clear();
      Item<QLineEdit>(dlg, IDC_OUTPUT_PATH)->clear();
      Type(dlg, IDC_INPUT_PATH, path);
      Type(dlg, IDC_OUTPUT_PATH, report);
      Click(dlg, IDC_EXECUTE);
    });
    QCOMPARE(modal.messages.size(), size_t(2));
    QCOMPARE(modal.messages[1].text, QStringLiteral("解析が終了しました"));
    QVERIFY(ReadFile(expected).contains("HHH00001"));
    QCOMPARE(Body(ReadFile(report)), Body(ReadFile(expected)));
    QVERIFY(ReadFile(report).startsWith("Dovi ver 1.30 (" + path.toUtf8() + ")\r\n"));
  }

  // The completion box keeps its message and tells, below it, where the
  // report went, what was counted and each warning dovi-cli prints for
  // the same run; besides OK it offers to open the report and its folder.
  void completionBoxTellsWhatTheRunFound_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("posters");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("warning");  // a phrase of the one warning, or empty
    QTest::newRow("a log") << 0 << 2 << 3 << "";
    QTest::newRow("a report given as the log") << 1 << 0 << 0 << "見出し行が一つも見つかりません";
    QTest::newRow("characters replaced") << 2 << 1 << 1 << "ログの 13 文字を〓に置き換えました";
    QTest::newRow("a previous report without rows") << 3 << 2 << 3 << "比較できる行がありません";
    QTest::newRow("a full poster table")
        << 4 << 1025 << 1026 << "1 人の発言 1 件が数えられていません";
  }
  void completionBoxTellsWhatTheRunFound() {
    QFETCH(int, which);
    QFETCH(int, posters);
    QFETCH(int, messages);
    QFETCH(QString, warning);
    TempProfile profile;
    ModalRecorder modal;
    QString log = WriteSampleLog(profile.dir());
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    const QString prev = profile.dir() + QStringLiteral("/prev.txt");
    if (which == 1) {
      log = profile.dir() + QStringLiteral("/old-report.txt");
      WriteFile(log, "Dovi ver 1.30 (x)\r\n No. ID       Handle\r\n-----\r\n");
    } else if (which == 2) {
      // A UTF-8 log with 13 emoji, which CP932 cannot hold.
      QByteArray emoji;
      for (int i = 0; i < 13; ++i) emoji += "\xF0\x9F\x99\x82";
      log = profile.dir() + QStringLiteral("/utf8.log");
      WriteFile(log,
                "00001/00000 AAA00001  \xE3\x81\xAF\xE3\x81\xAA\xE3\x81\x93       96/03/01 "
                "08:00\n  subject\n\n" +
                    emoji + "\n\n");
    } else if (which == 3) {
      WriteFile(prev, "nothing to compare\n");
    } else if (which == 4) {
      log = profile.dir() + QStringLiteral("/many.log");
      WriteFile(log, LogOfPosters(1026));
    }
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, report);
      if (which == 3) {
        Click(dlg, IDC_COMPARE);
        Type(dlg, IDC_PREV_PATH, prev);
      }
      Click(dlg, IDC_EXECUTE);
    });
    QCOMPARE(modal.messages.size(), size_t(1));
    const MessageBoxRequest& box = modal.messages[0];
    QCOMPARE(box.text, QStringLiteral("解析が終了しました"));
    QCOMPARE(box.type, 64u);
    QCOMPARE(box.buttons, (QList<QPair<int, QString>>{{IDC_OPEN_REPORT, "レポートを開く"},
                                                      {IDC_OPEN_FOLDER, "フォルダを開く"}}));
    const QStringList lines = box.details.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("出力ファイル: ") + report);
    QCOMPARE(lines.value(1), QStringLiteral("発言者: %1 人").arg(QLocale().toString(posters)));
    QCOMPARE(lines.value(2), QStringLiteral("発言: %1 件").arg(QLocale().toString(messages)));
    const QStringList warnings = lines.filter(QRegularExpression(QStringLiteral("^警告: ")));
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) QVERIFY2(warnings[0].contains(warning), qPrintable(warnings[0]));
    QCOMPARE(lines.size(), 3 + warnings.size());
    // The command line finds as many things to warn of.
    QStringList cli{QStringLiteral("--encoding"), QStringLiteral("auto")};
    if (which == 3) cli << QStringLiteral("--compare") << prev;
    cli << log << profile.dir() + QStringLiteral("/cli.txt");
    QCOMPARE(CliWarnings(cli), warnings.size());
  }

  // The completion box's buttons open the report or its folder with the
  // desktop's program; OK opens nothing, and a program that cannot be
  // started is said so.
  void completionBoxOpensTheReport_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("opened");  // "report", "folder" or ""
    QTest::addColumn<QString>("failure");
    QTest::newRow("OK") << IDOK << true << ""
                        << "";
    QTest::newRow("open the report") << IDC_OPEN_REPORT << true << "report"
                                     << "";
    QTest::newRow("open the folder") << IDC_OPEN_FOLDER << true << "folder"
                                     << "";
    QTest::newRow("no program for the report") << IDC_OPEN_REPORT << false << "report"
                                               << "レポートを開くプログラムが見つかりませんでした";
    QTest::newRow("no file manager") << IDC_OPEN_FOLDER << false << "folder"
                                     << "フォルダを開けませんでした";
  }
  void completionBoxOpensTheReport() {
    QFETCH(int, button);
    QFETCH(bool, starts);
    QFETCH(QString, opened);
    QFETCH(QString, failure);
    TempProfile profile;
    ModalRecorder modal;
    ShellOpenRecorder shell(starts);
    modal.answerMessageBox(button);
    const QString log = WriteSampleLog(profile.dir());
    // A relative output names a file in the working folder.
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(profile.dir()));
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, QStringLiteral("report.txt"));
      Click(dlg, IDC_EXECUTE);
    });
    QDir::setCurrent(cwd);
    QStringList expected;
    if (opened == QLatin1String("report"))
      expected << profile.dir() + QStringLiteral("/report.txt");
    if (opened == QLatin1String("folder")) expected << profile.dir();
    QCOMPARE(shell.opened, expected);
    QCOMPARE(modal.messages.size(), size_t(failure.isEmpty() ? 1 : 2));
    if (!failure.isEmpty()) {
      QCOMPARE(modal.messages[1].text, failure);
      QCOMPARE(modal.messages[1].type, 16u);
    }
  }

  // The run reads on a thread of its own: the window is painted and shows
  // the busy pointer, and after half a second a progress line with a
  // Cancel button below the controls; keys, clicks, drops and the close
  // box given meanwhile are dropped, so that none reaches the completion
  // box (the close box asks to stop: cancelledRunKeepsTheOldReport);
  // afterwards the window is as it was.
  void runOnAThreadOfItsOwn() {
    TempProfile profile;
    ModalRecorder modal;
    const QString fifo = profile.dir() + QStringLiteral("/slow.log");
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    const QByteArray log = LogOfPosters(40);
    SlowWriter writer(fifo, log.left(log.size() / 2), log.mid(log.size() / 2));
    bool lineEarly = true, lineLater = false, busy = false, cancelTakesNoFocus = false;
    bool dropRefused = false;
    QString lineText, inputAfter;
    int heightBefore = 0, heightDuring = 0, heightAfter = 0;
    bool cursorAfter = true, lineAfter = true;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, fifo);
      Type(dlg, IDC_OUTPUT_PATH, report);
      heightBefore = dlg->height();
      QTimer::singleShot(250, dlg, [&] {
        auto* l = dlg->findChild<QLabel*>(QStringLiteral("progressLine"));
        lineEarly = l && l->isVisible();
      });
      QTimer::singleShot(900, dlg, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busy = cursor && cursor->shape() == Qt::BusyCursor;
        auto* l = dlg->findChild<QLabel*>(QStringLiteral("progressLine"));
        auto* cancel = dlg->findChild<QPushButton*>(QStringLiteral("progressCancel"));
        lineLater = l && l->isVisible() && cancel && cancel->isVisible();
        if (l) lineText = l->text();
        cancelTakesNoFocus = cancel && cancel->focusPolicy() == Qt::NoFocus;
        heightDuring = dlg->height();
        // What a user gives the window while it works.
        auto* input = Item<QLineEdit>(dlg, IDC_INPUT_PATH);
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Q);
        QTest::keyClick(input, Qt::Key_O, Qt::AltModifier);
        QTest::keyClick(input, Qt::Key_Return);
        Click(dlg, IDC_ABOUT);
        dropRefused = !DropUrls(dlg, CentreIn(dlg, input), {QUrl::fromLocalFile(fifo)}).entered;
        writer.Release();
      });
      Click(dlg, IDC_EXECUTE);
      inputAfter = Text(dlg, IDC_INPUT_PATH);
      heightAfter = dlg->height();
      cursorAfter = QGuiApplication::overrideCursor() != nullptr;
      auto* line = dlg->findChild<QLabel*>(QStringLiteral("progressLine"));
      lineAfter = line && line->isVisible();
    });
    QVERIFY(!lineEarly);
    QVERIFY(lineLater);
    QVERIFY(busy);
    QVERIFY2(lineText.startsWith(QStringLiteral("読み込み中")), qPrintable(lineText));
    QVERIFY(cancelTakesNoFocus);
    QVERIFY(heightDuring > heightBefore);
    QVERIFY(dropRefused);
    // No key reached a box or a button, and no dialog opened: the one
    // box is the completion box, which the keys did not close either.
    QCOMPARE(inputAfter, fifo);
    QCOMPARE(modal.messages.size(), size_t(1));
    QCOMPARE(modal.messages[0].text, QStringLiteral("解析が終了しました"));
    QVERIFY(ReadFile(report).contains("10000039"));
    QCOMPARE(heightAfter, heightBefore);
    QVERIFY(!cursorAfter);
    QVERIFY(!lineAfter);
  }

  // Cancel, Esc or the close box stops a run midway: nothing is written,
  // no box is shown, the old report stays as it was, and the window stays
  // open and takes input again.
  void cancelledRunKeepsTheOldReport_data() {
    QTest::addColumn<int>("way");  // 0 the Cancel button, 1 Esc, 2 the close box
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
  }
  void cancelledRunKeepsTheOldReport() {
    QFETCH(int, way);
    TempProfile profile;
    ModalRecorder modal;
    const QString fifo = profile.dir() + QStringLiteral("/slow.log");
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    WriteFile(report, "the old report\r\n");
    // More than the MiB that tells the encoding before the writer waits,
    // and more again after it, which a run that stops does not wait for.
    const QByteArray log = LogOfPosters(40000);
    const int first = (1 << 20) + (1 << 16);
    SlowWriter writer(fifo, log.left(first), log.mid(first));
    QString lineText;
    bool usableAfter = false, windowOpen = false;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, fifo);
      Type(dlg, IDC_OUTPUT_PATH, report);
      QTimer::singleShot(900, dlg, [&] {
        writer.Release();
        QTest::qWait(300);
        if (auto* l = dlg->findChild<QLabel*>(QStringLiteral("progressLine"))) lineText = l->text();
        if (way == 0) {
          if (auto* cancel = dlg->findChild<QPushButton*>(QStringLiteral("progressCancel")))
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (way == 1) {
          QTest::keyClick(Item<QLineEdit>(dlg, IDC_INPUT_PATH), Qt::Key_Escape);
        } else {
          dlg->close();
        }
        windowOpen = dlg->isVisible();
      });
      Click(dlg, IDC_EXECUTE);
      Type(dlg, IDC_OUTPUT_PATH, QStringLiteral("x"));
      usableAfter = Text(dlg, IDC_OUTPUT_PATH) == report + QLatin1Char('x');
    });
    // The line counts what was read.
    QVERIFY2(lineText.contains(QRegularExpression(QStringLiteral("^読み込み中: [1-9]"))),
             qPrintable(lineText));
    QVERIFY(modal.messages.empty());
    QCOMPARE(ReadFile(report), QByteArray("the old report\r\n"));
    QVERIFY(windowOpen);
    QVERIFY(usableAfter);
  }

  // A stop box keeps its message and names the file and the reason in its
  // details: a missing log, a folder as the log, an output in a folder
  // that is not there.
  void stopBoxNamesTheFileAndWhy_data() {
    QTest::addColumn<QString>("input");   // under the profile's folder
    QTest::addColumn<QString>("output");  // the same
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("named");  // the file the details name
    QTest::addColumn<int>("error");
    QTest::newRow("a missing log") << "missing.log"
                                   << "out.txt"
                                   << "入力ファイルがオープンできませんでした"
                                   << "missing.log" << ENOENT;
    QTest::newRow("a folder as the log") << "folder"
                                         << "out.txt"
                                         << "入力ファイルがオープンできませんでした"
                                         << "folder" << EISDIR;
    QTest::newRow("an output in a missing folder") << "sample.log"
                                                   << "nowhere/out.txt"
                                                   << "出力ファイルがオープンできませんでした"
                                                   << "nowhere/out.txt" << ENOENT;
  }
  void stopBoxNamesTheFileAndWhy() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QFETCH(QString, named);
    QFETCH(int, error);
    TempProfile profile;
    ModalRecorder modal;
    QVERIFY(QDir(profile.dir()).mkdir(QStringLiteral("folder")));
    WriteSampleLog(profile.dir(), QStringLiteral("sample.log"));
    const QString dir = profile.dir() + QLatin1Char('/');
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, dir + input);
      Type(dlg, IDC_OUTPUT_PATH, dir + output);
      Click(dlg, IDC_EXECUTE);
    });
    QCOMPARE(modal.messages.size(), size_t(1));
    QCOMPARE(modal.messages[0].text, message);
    QCOMPARE(modal.messages[0].type, 16u);
    QCOMPARE(modal.messages[0].details, QStringLiteral("ファイル: ") + dir + named +
                                            QStringLiteral("\n理由: ") +
                                            QString::fromLocal8Bit(std::strerror(error)));
  }

  // The progress line's figures.
  void progressText_data() {
    QTest::addColumn<qulonglong>("read");
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet, size unknown") << 0ull << -1ll << "読み込み中: 0 バイト";
    QTest::newRow("size unknown") << 1536ull << -1ll << "読み込み中: 1.5 KiB";
    QTest::newRow("a part") << 1536ull << 4096ll << "読み込み中: 1.5 KiB / 4.0 KiB (37%)";
    QTest::newRow("all of it") << 4096ull << 4096ll << "読み込み中: 4.0 KiB / 4.0 KiB (100%)";
    QTest::newRow("an empty log") << 0ull << 0ll << "読み込み中: 0 バイト / 0 バイト (100%)";
    QTest::newRow("more than said") << 5000ull << 4096ll << "読み込み中: 4.9 KiB / 4.0 KiB (100%)";
  }
  void progressText() {
    QFETCH(qulonglong, read);
    QFETCH(qlonglong, total);
    QFETCH(QString, text);
    QCOMPARE(ProgressText(read, total), text);
  }

  // The About box, the Options dialog and the message boxes ask for no
  // minimise button; one that the window manager minimises all the same
  // comes back as soon as the main window is activated, so that the main
  // window is never left dead with nothing on screen.
  void minimisedDialogComesBack_data() {
    QTest::addColumn<int>("which");  // 0 About, 1 Options, 2 stop box, 3 completion box
    QTest::newRow("About box") << 0;
    QTest::newRow("Options dialog") << 1;
    QTest::newRow("stop box") << 2;
    QTest::newRow("completion box") << 3;
  }
  void minimisedDialogComesBack() {
    QFETCH(int, which);
    TempProfile profile;
    const QString log = WriteSampleLog(profile.dir());
    bool opened = false, minimised = false, back = false;
    Qt::WindowFlags flags;
    RunMainWindow([&](QWidget* dlg) {
      if (which == 2) Type(dlg, IDC_INPUT_PATH, profile.dir() + QStringLiteral("/missing.log"));
      if (which == 3) Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, profile.dir() + QStringLiteral("/report.txt"));
      const int button = which == 0 ? IDC_ABOUT : which == 1 ? IDC_OPTIONS : IDC_EXECUTE;
      opened = WithNestedDialog(
          dlg, [&] { Click(dlg, button); },
          [&](QWidget* box) {
            flags = box->windowFlags();
            box->showMinimized();
            minimised = QTest::qWaitFor([box] { return box->isMinimized(); }, 2000);
            dlg->activateWindow();
            back = QTest::qWaitFor([box] { return !box->isMinimized() && box->isActiveWindow(); },
                                   2000);
            QTest::keyClick(box, Qt::Key_Escape);
          });
    });
    QVERIFY(opened);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(minimised);
    QVERIFY(back);
  }

  // The paths used are kept in the profile under keys of their own, the
  // fourteen settings untouched; at the next start an empty box's file
  // dialog opens in the folder last used for it, the output's in the
  // log's folder, and the output's saves as text unless told otherwise.
  void rememberedPathsAcrossTwoStarts() {
    TempProfile profile;
    QDir root(profile.dir());
    for (const char* d : {"logs", "reports", "old", "other"}) QVERIFY(root.mkdir(d));
    const QString log = WriteSampleLog(profile.dir() + QStringLiteral("/logs"));
    const QString report = profile.dir() + QStringLiteral("/reports/r.txt");
    const QString prev = profile.dir() + QStringLiteral("/old/p.txt");
    {
      ModalRecorder modal;
      modal.answerFileDialog(IDOK, log);
      modal.answerFileDialog(IDOK, report);
      modal.answerFileDialog(IDOK, prev);
      RunMainWindow([&](QWidget* dlg) {
        Click(dlg, IDC_BROWSE_INPUT);
        Click(dlg, IDC_BROWSE_OUTPUT);
        Click(dlg, IDC_COMPARE);
        Click(dlg, IDC_BROWSE_PREV);
      });
      // The output's dialog opened beside the log just chosen.
      QCOMPARE(modal.fileDialogs.at(1).initialDir, profile.dir() + QStringLiteral("/logs"));
      QCOMPARE(modal.fileDialogs.at(1).defaultExt, QStringLiteral("txt"));
    }
    const QMap<QString, QString> saved = profile.values();
    QCOMPARE(saved.size(), kReportSettingKeyCount + 3);
    for (const ReportSettingKey& key : kReportSettingKeys)
      QCOMPARE(saved.value(QString::fromUtf8(key.name)), QString::number(key.defaultValue));
    QCOMPARE(saved.value(QStringLiteral("LastInputPath")), log);

    ModalRecorder modal;
    QString startsWith;
    const QString typed = profile.dir() + QStringLiteral("/other/x.log");
    RunMainWindow([&](QWidget* dlg) {
      startsWith =
          Text(dlg, IDC_INPUT_PATH) + Text(dlg, IDC_OUTPUT_PATH) + Text(dlg, IDC_PREV_PATH);
      Click(dlg, IDC_BROWSE_INPUT);
      Click(dlg, IDC_BROWSE_OUTPUT);
      Click(dlg, IDC_COMPARE);
      Click(dlg, IDC_BROWSE_PREV);
      Type(dlg, IDC_INPUT_PATH, typed);
      Click(dlg, IDC_BROWSE_OUTPUT);
    });
    QVERIFY(startsWith.isEmpty());
    QCOMPARE(modal.fileDialogs.size(), size_t(4));
    QCOMPARE(modal.fileDialogs[0].initialDir, profile.dir() + QStringLiteral("/logs"));
    QCOMPARE(modal.fileDialogs[1].initialDir, profile.dir() + QStringLiteral("/reports"));
    QCOMPARE(modal.fileDialogs[2].initialDir, profile.dir() + QStringLiteral("/old"));
    QCOMPARE(modal.fileDialogs[3].initialDir, profile.dir() + QStringLiteral("/other"));
    // Nothing was chosen the second time: the paths stay.
    QCOMPARE(profile.values().value(QStringLiteral("LastOutputPath")), report);
    QCOMPARE(profile.values().value(QStringLiteral("LastPrevPath")), prev);
  }

  // Every control of the three dialogs has a name of its own for screen
  // readers; the labels are their boxes' buddies, and the path boxes show
  // what they are for while empty.
  void everyControlIsNamed_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("main window") << 0;
    QTest::newRow("options dialog") << 1;
    QTest::newRow("About box") << 2;
  }
  void everyControlIsNamed() {
    QFETCH(int, which);
    TempProfile profile;
    QStringList names, unnamed;
    QMap<int, QString> buddies, cues;
    WhenModal([&](QWidget* dlg) {
      for (QWidget* w : dlg->findChildren<QWidget*>()) {
        if (!w->property("dialogControlId").isValid() || w->isHidden()) continue;
        const QString name = AccessibleName(w);
        if (name.isEmpty()) unnamed << w->metaObject()->className();
        // A label and its box share a name; controls one can reach must
        // not.
        if (w->focusPolicy() != Qt::NoFocus) names << name;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
          buddies[label->buddy()->property("dialogControlId").toInt()] = label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
          cues[edit->property("dialogControlId").toInt()] = edit->placeholderText();
      }
      QTest::keyClick(dlg, Qt::Key_Escape);
    });
    if (which == 0) {
      CRankDlg dlg;
      dlg.DoModal();
    } else if (which == 1) {
      COptionDlg dlg;
      dlg.SetSettings(DefaultReportSettings());
      dlg.DoModal();
    } else {
      CAboutDlg dlg;
      dlg.DoModal();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
    QVERIFY(!names.isEmpty());
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    if (which == 1) {
      QCOMPARE(buddies, (QMap<int, QString>{{IDC_SINCE, QStringLiteral("開始日(&F):")},
                                            {IDC_UNTIL, QStringLiteral("終了日(&U):")}}));
      QCOMPARE(cues, (QMap<int, QString>{{IDC_SINCE, QStringLiteral("2026-12-01")},
                                         {IDC_UNTIL, QStringLiteral("2026-12-31")}}));
    }
    if (which != 0) return;
    QCOMPARE(buddies, (QMap<int, QString>{{IDC_INPUT_PATH, QStringLiteral("入力ﾌｧｲﾙ名")},
                                          {IDC_OUTPUT_PATH, QStringLiteral("出力ﾌｧｲﾙ名")}}));
    QCOMPARE(cues.value(IDC_INPUT_PATH), QStringLiteral("ログファイルを選ぶか、ここにドロップ"));
    QCOMPARE(cues.size(), 3);
    for (const QString& cue : cues) QVERIFY(cue.endsWith(QStringLiteral("ここにドロップ")));
  }

  // Made wider, the window gives the added width to the path boxes and
  // moves what stands right of them; nothing else moves, and the height
  // stays the template's.
  void pathBoxesGrowWithTheWindow() {
    TempProfile profile;
    QMap<int, QRect> before, after;
    QRect labelBefore, labelAfter;
    int heightBefore = 0, maxHeight = 0, minWidth = 0;
    RunMainWindow([&](QWidget* dlg) {
      auto geometries = [&](QMap<int, QRect>& into, QRect& label) {
        for (int id :
             {IDC_INPUT_PATH, IDC_BROWSE_INPUT, IDC_OUTPUT_PATH, IDC_BROWSE_OUTPUT, IDC_COMPARE,
              IDC_PREV_PATH, IDC_BROWSE_PREV, IDC_EXECUTE, IDCANCEL, IDC_OPTIONS, IDC_ABOUT})
          into[id] = Item<QWidget>(dlg, id)->geometry();
        for (QLabel* l : dlg->findChildren<QLabel*>())
          if (l->text() == QStringLiteral("入力ﾌｧｲﾙ名")) label = l->geometry();
      };
      geometries(before, labelBefore);
      heightBefore = dlg->height();
      maxHeight = dlg->maximumHeight();
      minWidth = dlg->minimumWidth();
      dlg->resize(dlg->width() + 100, dlg->height());
      QTest::qWait(20);
      geometries(after, labelAfter);
    });
    QCOMPARE(maxHeight, heightBefore);
    QVERIFY(minWidth > 0);
    for (int id : {IDC_INPUT_PATH, IDC_OUTPUT_PATH, IDC_PREV_PATH})
      QCOMPARE(after[id], before[id].adjusted(0, 0, 100, 0));
    for (int id : {IDC_BROWSE_INPUT, IDC_BROWSE_OUTPUT, IDC_BROWSE_PREV, IDC_EXECUTE, IDCANCEL,
                   IDC_OPTIONS, IDC_ABOUT})
      QCOMPARE(after[id], before[id].translated(100, 0));
    QCOMPARE(after[IDC_COMPARE], before[IDC_COMPARE]);
    QCOMPARE(labelAfter, labelBefore);
  }

  // A profile that is no INI file (random bytes here) is neither read nor
  // rewritten: the window runs on the defaults and leaves the file as it
  // found it.
  void profileThatIsNoProfileIsLeftAlone() {
    TempProfile profile;
    QByteArray junk(4096, '\0');
    QRandomGenerator random(28);
    for (char& c : junk) c = static_cast<char>(random.bounded(256));
    profile.write(junk);
    bool defaults = false;
    RunMainWindow([&](QWidget* dlg) {
      WithNestedDialog(
          dlg, [&] { Click(dlg, IDC_OPTIONS); },
          [&](QWidget* options) {
            defaults = Checked(options, IDC_OUT_PER) && !Checked(options, IDC_OUT_LINES1) &&
                       Checked(options, IDC_SORT_TIMES);
            Click(options, IDOK);
          });
    });
    QVERIFY(defaults);
    QCOMPARE(profile.contents(), junk);
  }
};

QTEST_MAIN(DesktopUseTest)
#include "tst_desktop_use.moc"
