// The main window driven as a user would: the Execute rule, Browse, the
// compare box, Execute on the real engine, Options, About, Help, the
// system menu, keys typed ahead, the settings in the profile and every way
// of closing.
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "gui_test_support.h"
#include "ui/main_window_rules.h"
#include "ui/rank_app.h"
#include "ui/rank_dlg.h"
#include "ui/resource.h"

using namespace guitest;

namespace {

// Records the dialogs that open above the main window (a message box by
// its text, any other by its title), and closes any that a failing test
// leaves open, so that the test reports instead of hanging.
class DialogWatch : public QObject {
 public:
  // A filter on the application object sees the events of its widgets, so dialogs are noticed
  // without knowing in advance which ones will open.
  explicit DialogWatch(QWidget* mainWindow) : m_main(mainWindow) { qApp->installEventFilter(this); }
  ~DialogWatch() override { qApp->removeEventFilter(this); }

  QStringList opened;
  // The dialogs that nothing closed but the watch itself.
  int leftOpen = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::Show && dialog && dialog->isWindow() && dialog != m_main) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      opened << (box ? box->text() : dialog->windowTitle());
      QPointer<QDialog> guard(dialog);
      QTimer::singleShot(3000, this, [this, guard] {
        if (guard && guard->isVisible()) {
          ++leftOpen;
          guard->done(QDialog::Rejected);
        }
      });
    }
    return false;
  }

 private:
  // Compared by address to leave the main window out of the record; not owned.
  QWidget* m_main;
};

// Chooses the system-menu item whose text is `text`, opening the menu with
// Alt+Space, or with `open` when given. Returns the texts the menu held.
QStringList ChooseFromSystemMenu(QWidget* dlg, const QString& text,
                                 const std::function<void()>& open = nullptr) {
  QStringList items;
  // The menu runs its own loop, so the call that opens it does not return while it is up. A timer
  // started beforehand ticks inside that loop and can read and answer the menu.
  auto* timer = new QTimer(dlg);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [&items, text, timer]() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // The menu is not up yet; the next tick looks again.
    if (!menu) return;
    // Stopped before the click, since the chosen item may open a dialog whose loop would let the
    // timer tick again.
    timer->stop();
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      items << (a->isSeparator() ? QStringLiteral("-") : a->text());
      if (a->text() == text) chosen = a;
    }
    if (chosen) {
      // A click at the item's place goes through the menu's own mouse handling, as a user's would.
      // With no matching item the menu is closed instead, so the call that opened it can return.
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    } else {
      menu->close();
    }
  });
  timer->start();
  if (open) {
    open();
  } else {
    QTest::keyClick(dlg, Qt::Key_Space, Qt::AltModifier);
  }
  // The callback refers to the local list, so the timer must be gone before this function returns.
  // When no menu opened it is still running here, and the list returned is empty.
  delete timer;
  return items;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(StartShellTests(), "IPAPGothic is not installed"); }
  void cleanup() { CancelModalScripts(); }

  // The rule as a plain function of three texts and the check box: input and output must not be
  // empty, and the previous path must not be empty either while compare is on.
  void executeRuleWithoutWidgets_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("prev");
    QTest::addColumn<bool>("compare");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << false << false;
    QTest::newRow("input only") << "a"
                                << ""
                                << "" << false << false;
    QTest::newRow("output only") << ""
                                 << "b"
                                 << "" << false << false;
    QTest::newRow("both") << "a"
                          << "b"
                          << "" << false << true;
    // Texts are not trimmed, so a single blank counts as a path.
    QTest::newRow("blanks count") << " "
                                  << "  "
                                  << "" << false << true;
    QTest::newRow("compare, no prev") << "a"
                                      << "b"
                                      << "" << true << false;
    QTest::newRow("compare, prev") << "a"
                                   << "b"
                                   << "c" << true << true;
    QTest::newRow("compare, prev, no input") << ""
                                             << "b"
                                             << "c" << true << false;
    // With compare off, the previous path has no say, whether it is filled or empty.
    QTest::newRow("unchecked, prev text") << "a"
                                          << "b"
                                          << "c" << false << true;
  }
  void executeRuleWithoutWidgets() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, prev);
    QFETCH(bool, compare);
    QFETCH(bool, allowed);
    CString in(input.toStdString()), out(output.toStdString()), pr(prev.toStdString());
    QCOMPARE(ExecuteAllowed(in, out, pr, compare), allowed);
    const char* forRun = PrevPathForRun(pr, compare);
    // The path for the run is null exactly when compare is off. In the row with compare on and no
    // previous text it is therefore an empty string, not null.
    QCOMPARE(forRun == nullptr, !compare);
  }

  void initialState() {
    TempProfile profile;
    QString title, focus, execText;
    bool iconSet = false;
    bool state[5] = {};
    RunMainWindow([&](QWidget* dlg) {
      title = dlg->windowTitle();
      iconSet = !dlg->windowIcon().isNull();
      state[0] = Enabled(dlg, IDC_EXECUTE);
      state[1] = Checked(dlg, IDC_COMPARE);
      state[2] = Enabled(dlg, IDC_PREV_PATH);
      state[3] = Enabled(dlg, IDC_BROWSE_PREV);
      state[4] = Text(dlg, IDC_INPUT_PATH).isEmpty() && Text(dlg, IDC_OUTPUT_PATH).isEmpty() &&
                 Text(dlg, IDC_PREV_PATH).isEmpty();
      // Controls carry their id as object name, the same name Item looks up, so the focus can be
      // compared with a control id.
      if (QWidget* f = QApplication::focusWidget()) focus = f->objectName();
      auto* execute = Item<QPushButton>(dlg, IDC_EXECUTE);
      // The text is stored just when Execute is the default button, so one comparison at the end
      // checks both the default and the caption. The button is default even while it is disabled.
      if (execute && execute->isDefault()) execText = execute->text();
    });
    QCOMPARE(title, QStringLiteral("Dovi"));
    QVERIFY(iconSet);
    QVERIFY(!state[0]);
    QVERIFY(!state[1]);
    QVERIFY(!state[2]);
    QVERIFY(!state[3]);
    QVERIFY(state[4]);
    QCOMPARE(focus, QString::number(IDC_INPUT_PATH));
    QCOMPARE(execText, QStringLiteral("実行(&X)"));
  }

  // The edge list of the Execute rule, typed into the real boxes.
  void executeRuleInTheWindow() {
    TempProfile profile;
    QStringList wrong;
    RunMainWindow([&](QWidget* dlg) {
      // Notes the failed step and goes on, so one run reports all wrong steps together.
      auto expect = [&](bool enabled, const char* step) {
        if (Enabled(dlg, IDC_EXECUTE) != enabled) wrong << QString::fromUtf8(step);
      };
      Type(dlg, IDC_INPUT_PATH, QStringLiteral("a"));
      expect(false, "input only");
      Type(dlg, IDC_OUTPUT_PATH, QStringLiteral("b"));
      expect(true, "input and output");
      // The box holds a single character, so one Backspace empties it and the rule has to switch
      // Execute off again.
      Backspace(dlg, IDC_INPUT_PATH);
      expect(false, "input deleted");
      Type(dlg, IDC_INPUT_PATH, QStringLiteral(" "));
      expect(true, "a blank counts");
      Backspace(dlg, IDC_OUTPUT_PATH);
      expect(false, "output deleted");
      Type(dlg, IDC_OUTPUT_PATH, QStringLiteral("出力"));
      expect(true, "output again");

      Click(dlg, IDC_COMPARE);
      expect(false, "compare checked, previous empty");
      if (!Enabled(dlg, IDC_PREV_PATH) || !Enabled(dlg, IDC_BROWSE_PREV))
        wrong << QStringLiteral("compare does not enable 1009 and 1012");
      Type(dlg, IDC_PREV_PATH, QStringLiteral("p"));
      expect(true, "previous typed");
      Backspace(dlg, IDC_PREV_PATH);
      expect(false, "previous deleted");
      Type(dlg, IDC_PREV_PATH, QStringLiteral("prev"));
      // The previous path keeps its text while its box is disabled. That is why checking compare
      // again enables Execute at once, without anything being typed.
      Click(dlg, IDC_COMPARE);
      expect(true, "compare unchecked");
      if (Enabled(dlg, IDC_PREV_PATH) || Enabled(dlg, IDC_BROWSE_PREV))
        wrong << QStringLiteral("unchecking does not disable 1009 and 1012");
      if (Text(dlg, IDC_PREV_PATH) != QLatin1String("prev"))
        wrong << QStringLiteral("unchecking lost the previous path");
      Click(dlg, IDC_COMPARE);
      expect(true, "compare checked again with the kept text");
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
  }

  void browse_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("open");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    const QString all = QStringLiteral("All Files (*.*)|*.*||");
    QTest::newRow("input") << IDC_BROWSE_INPUT << IDC_INPUT_PATH << true << 0x1000u
                           << QStringLiteral("入力ﾌｧｲﾙの選択") << all;
    QTest::newRow("output") << IDC_BROWSE_OUTPUT << IDC_OUTPUT_PATH << false << 0x0006u
                            << QStringLiteral("出力ﾌｧｲﾙの選択")
                            << QStringLiteral(
                                   "テキスト (*.txt)|*.txt|All Files (*.*)|*.*|CSV (*.csv)|*.csv|"
                                   "TSV (*.tsv)|*.tsv|JSON (*.json)|*.json|"
                                   "HTML (*.html;*.htm)|*.html;*.htm||");
    QTest::newRow("previous") << IDC_BROWSE_PREV << IDC_PREV_PATH << true << 0x1000u
                              << QStringLiteral("比較対象ﾌｧｲﾙの選択") << all;
  }
  void browse() {
    QFETCH(int, button);
    QFETCH(int, box);
    QFETCH(bool, open);
    QFETCH(unsigned, flags);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    TempProfile profile;
    ModalRecorder modal;
    const QString chosen = profile.dir() + QStringLiteral("/選んだ.log");
    modal.answerFileDialog(IDCANCEL);
    modal.answerFileDialog(IDOK, chosen);
    QString afterCancel, afterOk, others;
    bool enabledBefore = true, enabledAfter = false;
    RunMainWindow([&](QWidget* dlg) {
      Click(dlg, IDC_COMPARE);
      for (int id : {IDC_INPUT_PATH, IDC_OUTPUT_PATH, IDC_PREV_PATH})
        if (id != box) Type(dlg, id, QStringLiteral("other%1").arg(id));
      Type(dlg, box, QStringLiteral("typed"));
      Click(dlg, button);  // cancelled
      afterCancel = Text(dlg, box);
      // Empty the box so the successful Browse must re-enable Execute.
      Item<QLineEdit>(dlg, box)->clear();
      enabledBefore = Enabled(dlg, IDC_EXECUTE);
      Click(dlg, button);  // OK
      afterOk = Text(dlg, box);
      enabledAfter = Enabled(dlg, IDC_EXECUTE);
      for (int id : {IDC_INPUT_PATH, IDC_OUTPUT_PATH, IDC_PREV_PATH})
        if (id != box) others += Text(dlg, id) + QLatin1Char(' ');
    });
    QCOMPARE(modal.fileDialogs.size(), size_t(2));
    const FileDialogRequest& first = modal.fileDialogs[0];
    QCOMPARE(first.open, open);
    QCOMPARE(unsigned(first.flags), flags);
    QCOMPARE(first.title, title);
    QCOMPARE(first.filter, filter);
    QCOMPARE(first.initialFileName, QStringLiteral("typed"));
    QCOMPARE(modal.fileDialogs[1].initialFileName, QString());
    QCOMPARE(afterCancel, QStringLiteral("typed"));
    QCOMPARE(afterOk, chosen);
    QVERIFY(!enabledBefore);
    QVERIFY(enabledAfter);
    QCOMPARE(others.count(QStringLiteral("other")), 2);
  }

  // Execute on the real engine: which paths Run received shows in its
  // messages and its report.
  void executePassesThePaths() {
    // Three runs on the same log: compare off with a bad previous path in its box, compare on with
    // that path, then compare off again. The recorded messages must come in that order: finished,
    // previous report not opened, finished.
    TempProfile profile;
    ModalRecorder modal;
    const QString log = WriteSampleLog(profile.dir());
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    const QString missingPrev = profile.dir() + QStringLiteral("/no-such-report.txt");
    QByteArray firstReport, afterFailedCompare, secondReport;
    QString pathsAfter;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, report);
      // The compare box is unchecked: the text of 1009 is not passed.
      Click(dlg, IDC_COMPARE);
      // The box takes text only while compare is checked, so compare is switched on, the path is
      // typed, and compare is switched off again before the run.
      Type(dlg, IDC_PREV_PATH, missingPrev);
      Click(dlg, IDC_COMPARE);
      Click(dlg, IDC_EXECUTE);
      firstReport = ReadFile(report);
      // Checked, the missing previous report stops the run and leaves the
      // output as it was.
      QFile::remove(report);
      QFile keep(report);
      // A known text in the output shows whether the failed run touched the file; an absent file
      // could not show that it was left alone.
      if (keep.open(QIODevice::WriteOnly)) keep.write("old contents\n");
      keep.close();
      Click(dlg, IDC_COMPARE);
      Click(dlg, IDC_EXECUTE);
      afterFailedCompare = ReadFile(report);
      // Enter presses Execute; a second engine runs with the same paths.
      Click(dlg, IDC_COMPARE);
      // Return goes to the window and reaches Execute as its default button.
      QTest::keyClick(dlg, Qt::Key_Return);
      secondReport = ReadFile(report);
      pathsAfter = Text(dlg, IDC_INPUT_PATH) + QLatin1Char('|') + Text(dlg, IDC_OUTPUT_PATH) +
                   QLatin1Char('|') + Text(dlg, IDC_PREV_PATH);
    });
    QCOMPARE(modal.messages.size(), size_t(3));
    QCOMPARE(modal.messages[0].text, QStringLiteral("解析が終了しました"));
    QCOMPARE(modal.messages[0].type, 64u);
    QCOMPARE(modal.messages[0].title, QStringLiteral("Dovi"));
    QCOMPARE(modal.messages[1].text, QStringLiteral("比較用ファイルがオープンできませんでした"));
    QCOMPARE(modal.messages[1].type, 16u);
    QCOMPARE(modal.messages[2].text, QStringLiteral("解析が終了しました"));
    // The first line of the report names the input path as it was typed, in UTF-8, and ends with
    // CR LF.
    QVERIFY(firstReport.startsWith("Dovi ver 1.30 (" + log.toUtf8() + ")\r\n"));
    QVERIFY(firstReport.contains("AAA00001"));
    QVERIFY(firstReport.contains("BBB00002"));
    QCOMPARE(afterFailedCompare, QByteArray("old contents\n"));
    // Same log, same input path and compare off in both runs, so nothing of the failed run in
    // between may show in the bytes.
    QCOMPARE(secondReport, firstReport);
    QCOMPARE(pathsAfter, log + QLatin1Char('|') + report + QLatin1Char('|') + missingPrev);
  }

  // The output's name chooses the export, as on the command line; the
  // run's messages stay the same.
  void executeWritesTheFormatTheNameAsks() {
    TempProfile profile;
    ModalRecorder modal;
    const QString log = WriteSampleLog(profile.dir());
    QByteArray html, csv, text;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      for (const char* name : {"/ranking.html", "/ranking.CSV", "/ranking.txt"}) {
        Item<QLineEdit>(dlg, IDC_OUTPUT_PATH)->clear();
        Type(dlg, IDC_OUTPUT_PATH, profile.dir() + QString::fromLatin1(name));
        Click(dlg, IDC_EXECUTE);
      }
      html = ReadFile(profile.dir() + QStringLiteral("/ranking.html"));
      csv = ReadFile(profile.dir() + QStringLiteral("/ranking.CSV"));
      text = ReadFile(profile.dir() + QStringLiteral("/ranking.txt"));
    });
    QVERIFY(html.startsWith("<!DOCTYPE html>\r\n"));
    QVERIFY(csv.startsWith("\xEF\xBB\xBFrank,id,handle,"));  // UTF-8, with its mark
    QVERIFY(text.startsWith("Dovi ver 1.30 ("));
    QCOMPARE(modal.messages.size(), size_t(3));
    for (const auto& m : modal.messages) QCOMPARE(m.text, QStringLiteral("解析が終了しました"));
  }

  // The window has no control for the log's encoding: a log saved in
  // UTF-8 gives the report of the same log in CP932, and a CP932 log reads
  // as it always did.
  void executeReadsAUtf8LogAsItsCp932Twin() {
    TempProfile profile;
    ModalRecorder modal;
    // はなこ, 日本 and たろう in each encoding.
    const QByteArray hanako[2] = {"\x82\xCD\x82\xC8\x82\xB1",
                                  "\xE3\x81\xAF\xE3\x81\xAA\xE3\x81\x93"};
    const QByteArray nihon[2] = {"\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"};
    const QByteArray taro[2] = {"\x82\xBD\x82\xEB\x82\xA4", "\xE3\x81\x9F\xE3\x82\x8D\xE3\x81\x86"};
    QString logs[2], reports[2];
    for (int e = 0; e < 2; ++e) {
      QByteArray text = "00001/00000 AAA00001  " + hanako[e] +
                        "       96/03/01 08:00\n  subject\n\n" + nihon[e] + nihon[e] + "\n\n" +
                        "001  [96/03/01 09:00]  BBB00002( 12) " + taro[e] + ":" + nihon[e] + "\n" +
                        nihon[e] + "\n";
      logs[e] =
          profile.dir() + (e == 0 ? QStringLiteral("/cp932.log") : QStringLiteral("/utf8.log"));
      reports[e] = profile.dir() + (e == 0 ? QStringLiteral("/a.txt") : QStringLiteral("/b.txt"));
      QFile file(logs[e]);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text);
    }
    RunMainWindow([&](QWidget* dlg) {
      for (int e = 0; e < 2; ++e) {
        Item<QLineEdit>(dlg, IDC_INPUT_PATH)->clear();
        Item<QLineEdit>(dlg, IDC_OUTPUT_PATH)->clear();
        Type(dlg, IDC_INPUT_PATH, logs[e]);
        Type(dlg, IDC_OUTPUT_PATH, reports[e]);
        Click(dlg, IDC_EXECUTE);
      }
    });
    QCOMPARE(modal.messages.size(), size_t(2));
    for (const auto& m : modal.messages) QCOMPARE(m.text, QStringLiteral("解析が終了しました"));
    QByteArray fromCp932 = ReadFile(reports[0]);
    QByteArray fromUtf8 = ReadFile(reports[1]);
    // The reports differ in the version line's path alone, and the
    // handles are CP932 in both.
    const qsizetype end0 = fromCp932.indexOf("\r\n"), end1 = fromUtf8.indexOf("\r\n");
    QVERIFY(end0 > 0 && end1 > 0);
    QVERIFY(fromCp932.mid(end0).contains(hanako[0]));
    QVERIFY(fromCp932.mid(end0).contains(taro[0]));
    QCOMPARE(fromUtf8.mid(end1), fromCp932.mid(end0));
  }

  // An input that does not exist gives one error message and creates no output file, and Execute
  // stays enabled, so the user can correct the path and try again.
  void executeWithUnopenableInput() {
    TempProfile profile;
    ModalRecorder modal;
    bool stillEnabled = false;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, profile.dir() + QStringLiteral("/missing.log"));
      Type(dlg, IDC_OUTPUT_PATH, profile.dir() + QStringLiteral("/out.txt"));
      Click(dlg, IDC_EXECUTE);
      stillEnabled = Enabled(dlg, IDC_EXECUTE);
    });
    QCOMPARE(modal.messages.size(), size_t(1));
    QCOMPARE(modal.messages[0].text, QStringLiteral("入力ファイルがオープンできませんでした"));
    QCOMPARE(modal.messages[0].type, 16u);
    QVERIFY(stillEnabled);
    QVERIFY(!QFile::exists(profile.dir() + QStringLiteral("/out.txt")));
  }

  // Settings changed in Options reach the next Execute at once and the
  // profile only when the window closes; Cancel changes nothing.
  void optionsReachExecuteAndProfile() {
    TempProfile profile;
    ModalRecorder modal;
    const QString log = WriteSampleLog(profile.dir());
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    // The bytes are CP932, as the report is written in that encoding.
    const QByteArray shareHeader("\x94\xE4\x97\xA6");  // the share column's title
    QByteArray before, afterCancel, afterOk, profileBeforeClose;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, report);
      Click(dlg, IDC_EXECUTE);
      before = ReadFile(report);
      // The first visit to Options switches the share column off and cancels, so the report must
      // not change. The second visit makes the same click and confirms. Had the cancelled click
      // been kept, the second would switch the column back on.
      WithNestedDialog(
          dlg, [&] { Click(dlg, IDC_OPTIONS); },
          [](QWidget* options) {
            Click(options, IDC_OUT_PER);
            Click(options, IDCANCEL);
          });
      Click(dlg, IDC_EXECUTE);
      afterCancel = ReadFile(report);
      WithNestedDialog(
          dlg, [&] { Click(dlg, IDC_OPTIONS); },
          [](QWidget* options) {
            Click(options, IDC_OUT_PER);
            Click(options, IDOK);
          });
      Click(dlg, IDC_EXECUTE);
      afterOk = ReadFile(report);
      // Read while the window is still open: the new setting already works in the report, but
      // nothing has been written to the profile yet.
      profileBeforeClose = profile.contents();
    });
    QVERIFY(before.contains(shareHeader));
    QCOMPARE(afterCancel, before);
    QVERIFY(!afterOk.contains(shareHeader));
    QVERIFY(profileBeforeClose.isEmpty());
    QCOMPARE(profile.values().value(QStringLiteral("OutPer")), QStringLiteral("0"));

    // The next start opens Options with the saved value.
    bool perShown = true;
    RunMainWindow([&](QWidget* dlg) {
      WithNestedDialog(
          dlg, [&] { Click(dlg, IDC_OPTIONS); },
          [&](QWidget* options) {
            perShown = Checked(options, IDC_OUT_PER);
            Click(options, IDCANCEL);
          });
    });
    QVERIFY(!perShown);
  }

  // A previous report without the messages column makes the engine drop
  // the messages-change column for that run; the window keeps its own
  // value for the next Execute and the profile.
  void engineSwitchOffStaysInTheEngine() {
    TempProfile profile;
    ModalRecorder modal;
    const QString log = WriteSampleLog(profile.dir());
    const QString prev = profile.dir() + QStringLiteral("/prev.txt");
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    const QByteArray timesHeader("\x89\xF1\x90\x94");  // the messages column's title
    // Switches the messages column off for the first window, whose report then serves as the
    // previous report without that column.
    profile.write("[Dovi]\nOutTimes1=0\n");
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, prev);
      Click(dlg, IDC_EXECUTE);
    });
    QVERIFY(!ReadFile(prev).isEmpty());
    QVERIFY(!ReadFile(prev).contains(timesHeader));

    // Closing the first window saved OutTimes1=0. Writing an empty section puts the defaults back,
    // so the second window has the messages column and its change column on.
    profile.write("[Dovi]\n");
    QByteArray compared, plain;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, report);
      Click(dlg, IDC_COMPARE);
      Type(dlg, IDC_PREV_PATH, prev);
      Click(dlg, IDC_EXECUTE);
      // Taken with compare on, and the next report with compare off, both in the same window, so a
      // value changed by the first run would still be there for the second.
      compared = ReadFile(report);
      Click(dlg, IDC_COMPARE);
      Click(dlg, IDC_EXECUTE);
      plain = ReadFile(report);
    });
    // One message from the first window and two from the second; the recorder lives through both.
    QCOMPARE(modal.messages.size(), size_t(3));
    for (const MessageBoxRequest& m : modal.messages) QCOMPARE(m.type, 64u);
    // The messages column itself stays; what the engine drops is the change against the previous
    // report. The saved OutTimes2 of 1 below shows that the window's own setting was not switched
    // off with it.
    QVERIFY(compared.contains(timesHeader));
    QVERIFY(compared != plain);
    QCOMPARE(profile.values().value(QStringLiteral("OutTimes2")), QStringLiteral("1"));
  }

  void firstStartSavesTheDefaults() {
    TempProfile profile;
    QVERIFY(!profile.exists());
    RunMainWindow([](QWidget*) {});
    const QMap<QString, QString> saved = profile.values();
    QCOMPARE(saved.size(), kReportSettingKeyCount);
    for (const ReportSettingKey& key : kReportSettingKeys)
      QCOMPARE(saved.value(QString::fromUtf8(key.name)), QString::number(key.defaultValue));
    // The keys are written in field order.
    QByteArray text = profile.contents();
    qsizetype last = -1;
    for (const ReportSettingKey& key : kReportSettingKeys) {
      const qsizetype at = text.indexOf(QByteArray(key.name) + '=');
      QVERIFY(at > last);
      last = at;
    }
  }

  // A partial profile with odd values: the keys found are used as they
  // stand, the others take their defaults, and all fourteen are written.
  void partialProfileWithOddValues() {
    TempProfile profile;
    // Sorttype stands in both sections with different values, so reading the wrong section would
    // give 1 instead of 5. The value 5 is outside the normal choices, and OutPer holds text that
    // is not a number.
    profile.write(
        "[Other]\nSorttype=1\n"
        "[Dovi]\nSorttype=5\nHP_colon=-7\nOutTimes1=0\nOutTimes2=1\nOutPer=junk\n");
    bool linesShown = false, perShown = false;
    RunMainWindow([&](QWidget* dlg) {
      WithNestedDialog(
          dlg, [&] { Click(dlg, IDC_OPTIONS); },
          [&](QWidget* options) {
            // The odd value 5 shows as sorting by lines, yet cancelling leaves 5 in the settings,
            // and 5 is what is saved.
            linesShown = Checked(options, IDC_SORT_LINES);
            perShown = Checked(options, IDC_OUT_PER);
            Click(options, IDCANCEL);
          });
    });
    QVERIFY(linesShown);
    QVERIFY(perShown);  // a value that is no integer gives the default
    QMap<QString, QString> saved = profile.values();
    QCOMPARE(saved.size(), kReportSettingKeyCount);
    QCOMPARE(saved.value(QStringLiteral("Sorttype")), QStringLiteral("5"));
    QCOMPARE(saved.value(QStringLiteral("HP_colon")), QStringLiteral("-7"));
    QCOMPARE(saved.value(QStringLiteral("OutTimes1")), QStringLiteral("0"));
    QCOMPARE(saved.value(QStringLiteral("OutTimes2")), QStringLiteral("1"));
    QCOMPARE(saved.value(QStringLiteral("OutPer")), QStringLiteral("1"));
    QCOMPARE(saved.value(QStringLiteral("OutBytes2")), QStringLiteral("0"));
    // The other section stays at the top of the file, its Sorttype unchanged.
    QVERIFY(profile.contents().startsWith("[Other]\nSorttype=1\n"));

    // Options ended with OK: Sorttype becomes 2, the change column whose
    // count column is off is stored off, HP_colon stays.
    RunMainWindow([&](QWidget* dlg) {
      // Nothing is changed in the dialog: OK alone stores what the controls stand for. Sorttype 5
      // was shown as lines, so 2 is stored; OutTimes2 falls to 0 because OutTimes1 is 0.
      WithNestedDialog(
          dlg, [&] { Click(dlg, IDC_OPTIONS); }, [](QWidget* options) { Click(options, IDOK); });
    });
    saved = profile.values();
    QCOMPARE(saved.value(QStringLiteral("Sorttype")), QStringLiteral("2"));
    QCOMPARE(saved.value(QStringLiteral("HP_colon")), QStringLiteral("-7"));
    QCOMPARE(saved.value(QStringLiteral("OutTimes2")), QStringLiteral("0"));
  }

  void everyWayOfClosingSaves_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Close button") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
    QTest::newRow("system menu Close") << 3;
    QTest::newRow("Alt+C") << 4;
  }
  // Opens the window without RunMainWindow, which would press Close itself if a way of closing did
  // not work. It also needs the result of DoModal, which must be IDCANCEL for each way.
  void everyWayOfClosingSaves() {
    QFETCH(int, way);
    TempProfile profile;
    CRankDlg dlg;
    bool closed = false;
    WhenModal([&](QWidget* w) {
      switch (way) {
        case 0: Click(w, IDCANCEL); break;
        case 1: QTest::keyClick(w, Qt::Key_Escape); break;
        case 2: w->close(); break;
        case 3: ChooseFromSystemMenu(w, QStringLiteral("閉じる(&C)")); break;
        case 4: QTest::keyClick(w, Qt::Key_C, Qt::AltModifier); break;
      }
      // Waits for the window to go instead of expecting it at once. If it stays open, closed
      // remains false and the time limit of WhenModal ends the dialog.
      closed = QTest::qWaitFor([w] { return !w->isVisible(); }, 2000);
    });
    INT_PTR result = dlg.DoModal();
    QVERIFY(closed);
    QCOMPARE(result, INT_PTR(IDCANCEL));
    QCOMPARE(profile.values().size(), kReportSettingKeyCount);
  }

  // An access key acts when it is pressed, before the keys typed after it,
  // also when it opens a dialog: the keys typed ahead reach that dialog.
  // The message boxes are real here, so Enter must close the one box. But
  // keys typed while a run reads are dropped: an Enter typed after Alt+X
  // must not close the completion box unseen.
  void accessKeysTypedAhead_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("sorttype");  // in the profile once the window has closed
    QTest::addColumn<int>("leftOpen");      // dialogs no key closed
    const QString options = QStringLiteral("ｵﾌﾟｼｮﾝの設定");
    QTest::newRow("Execute, Enter")
        << "Alt+X, Return" << QStringList{"解析が終了しました"} << "0" << 1;
    QTest::newRow("Options, Esc") << "Alt+O, Esc" << QStringList{options} << "0" << 0;
    QTest::newRow("Options, lines, Enter")
        << "Alt+O, Alt+L, Return" << QStringList{options} << "2" << 0;
  }
  void accessKeysTypedAhead() {
    QFETCH(QString, keys);
    QFETCH(QStringList, opened);
    QFETCH(QString, sorttype);
    QFETCH(int, leftOpen);
    TempProfile profile;
    const QString log = WriteSampleLog(profile.dir());
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    const std::vector<KeyStroke> strokes = Strokes(QKeySequence(keys));
    QStringList seen;
    int notClosed = -1;
    bool allRead = false, stillOpen = false, onTop = false;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, report);
      DialogWatch watch(dlg);
      std::shared_ptr<int> finished = QueueKeys(strokes);
      allRead = QTest::qWaitFor([&] { return *finished == int(strokes.size()); }, 5000);
      seen = watch.opened;
      notClosed = watch.leftOpen;
      stillOpen = dlg->isVisible();
      onTop = QApplication::activeModalWidget() == dlg;
    });
    QVERIFY(allRead);
    QCOMPARE(seen, opened);
    QCOMPARE(notClosed, leftOpen);
    QVERIFY(stillOpen);
    QVERIFY(onTop);
    QCOMPARE(profile.values().value(QStringLiteral("Sorttype")), sorttype);
  }

  // An Alt+letter never types into the box with the focus, whether no
  // control has that access key or its control is disabled.
  void altLetterNeverTypes_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("executeEnabled");
    QTest::newRow("Alt+X, Execute disabled") << "Alt+X"
                                             << "" << false;
    QTest::newRow("Alt+Q, no such key") << "Alt+Q"
                                        << "" << false;
    QTest::newRow("Alt+Shift+Q") << "Alt+Shift+Q"
                                 << "" << false;
    // The counterpart to the Alt rows: a plain letter sent the same way does arrive, so the empty
    // text in the other rows is not due to keys getting lost.
    QTest::newRow("a plain q types") << "Q"
                                     << "q" << true;
  }
  void altLetterNeverTypes() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(bool, executeEnabled);
    TempProfile profile;
    QString after;
    // Starts as the opposite of what the row expects, so a script that did not run cannot pass.
    bool enabled = !executeEnabled;
    RunMainWindow([&](QWidget* dlg) {
      // With the output filled, a single letter in the input box is enough to enable Execute, so
      // the state of the button also gives away a stray letter.
      Type(dlg, IDC_OUTPUT_PATH, QStringLiteral("out"));
      auto* input = Item<QLineEdit>(dlg, IDC_INPUT_PATH);
      input->setFocus();
      for (const KeyStroke& stroke : Strokes(QKeySequence(keys)))
        QTest::keyClick(input, stroke.key, stroke.modifiers);
      after = input->text();
      enabled = Enabled(dlg, IDC_EXECUTE);
    });
    QCOMPARE(after, text);
    QCOMPARE(enabled, executeEnabled);
  }

  // The system menu opens from the keyboard with the focus in a box: on
  // Alt+Space where no window manager takes it, and on Shift+F10 and the
  // Menu key.
  void keysOpenTheSystemMenu_data() {
    QTest::addColumn<QString>("keys");
    QTest::newRow("Alt+Space") << "Alt+Space";
    QTest::newRow("Shift+F10") << "Shift+F10";
    QTest::newRow("Menu") << "Menu";
  }
  void keysOpenTheSystemMenu() {
    QFETCH(QString, keys);
    const KeyStroke stroke = Strokes(QKeySequence(keys)).at(0);
    TempProfile profile;
    QStringList items;
    QString focus;
    bool aboutSeen = false;
    RunMainWindow([&](QWidget* dlg) {
      // Taken before the key is sent, to prove that the key goes to the input box and not to the
      // window itself.
      if (QWidget* f = QApplication::focusWidget()) focus = f->objectName();
      aboutSeen = WithNestedDialog(
          dlg,
          [&] {
            // Three steps nest here: the script for the About box is queued first, then the timer
            // that answers the menu starts, and the key sent to the focused box opens the menu.
            // Choosing the item opens the box, whose script presses OK.
            items = ChooseFromSystemMenu(dlg, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Dovi) (&A)..."), [&] {
              QTest::keyClick(QApplication::focusWidget(), stroke.key, stroke.modifiers);
            });
          },
          [](QWidget* about) { Click(about, IDOK); });
    });
    QCOMPARE(focus, QString::number(IDC_INPUT_PATH));
    QCOMPARE(items.size(), 7);
    QVERIFY(aboutSeen);
  }

  // Some platforms also send a box a context-menu request for the Menu
  // key; the box's own menu does not open over the system menu.
  void keyboardMenuRequestOfABoxIsIgnored() {
    TempProfile profile;
    // Starts true, so the test fails if the script never gets to look.
    bool popup = true;
    RunMainWindow([&](QWidget* dlg) {
      auto* input = Item<QLineEdit>(dlg, IDC_INPUT_PATH);
      const QPoint at = input->rect().center();
      // Built by hand with the reason Keyboard, as a platform would send it. sendEvent returns
      // after the box has handled it, so a menu would be up by the next line.
      QContextMenuEvent request(QContextMenuEvent::Keyboard, at, input->mapToGlobal(at));
      QApplication::sendEvent(input, &request);
      QWidget* menu = QApplication::activePopupWidget();
      popup = menu != nullptr;
      // An open popup would take the input meant for the window and hinder its closing.
      if (menu) menu->close();
    });
    QVERIFY(!popup);
  }

  void systemMenuHoldsAbout() {
    TempProfile profile;
    QStringList items;
    bool aboutSeen = false;
    RunMainWindow([&](QWidget* dlg) {
      aboutSeen = WithNestedDialog(
          dlg,
          [&] { items = ChooseFromSystemMenu(dlg, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Dovi) (&A)...")); },
          [](QWidget* about) { Click(about, IDOK); });
    });
    QVERIFY(aboutSeen);
    QCOMPARE(items.size(), 7);
    // The last three of the seven entries: the menu's own Close, then the separator and the About
    // item. A separator is listed as "-".
    QCOMPARE(items.mid(4), QStringList({QStringLiteral("閉じる(&C)"), QStringLiteral("-"),
                                        QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Dovi) (&A)...")}));
  }

  // A right click in an empty part of the window opens the same menu; on
  // a control it does not.
  void rightClickOpensTheSystemMenu() {
    TempProfile profile;
    QStringList onEmpty, onButton;
    RunMainWindow([&](QWidget* dlg) {
      // Makes the function that ChooseFromSystemMenu calls to open the menu. It sends the
      // context-menu event that a right click leads to, with the position in the target's own
      // coordinates.
      auto rightClick = [](QWidget* target, QPoint pos) {
        return [target, pos] {
          QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
          QApplication::sendEvent(target, &event);
        };
      };
      onEmpty = ChooseFromSystemMenu(dlg, QString(), rightClick(dlg, QPoint(2, 2)));
      QWidget* options = Item<QWidget>(dlg, IDC_OPTIONS);
      // No menu opens here, so the event returns at once and the list stays empty.
      onButton = ChooseFromSystemMenu(dlg, QString(), rightClick(options, QPoint(3, 3)));
    });
    QCOMPARE(onEmpty.size(), 7);
    QCOMPARE(onEmpty.last(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(Dovi) (&A)..."));
    QVERIFY(onButton.isEmpty());
  }

  // Tab goes through the tab stops in template order, skipping the
  // disabled ones.
  void tabOrderIsTemplateOrder() {
    TempProfile profile;
    QStringList order;
    RunMainWindow([&](QWidget* dlg) {
      // Notes the focus before each Tab, so the list starts with the control that has the focus
      // when the window opens.
      for (int i = 0; i < 8; ++i) {
        QWidget* focus = QApplication::focusWidget();
        order << (focus ? focus->objectName() : QStringLiteral("none"));
        QTest::keyClick(focus ? focus : dlg, Qt::Key_Tab);
      }
    });
    // The numbers are control ids; 2 is IDCANCEL, the Close button. Execute, the previous path and
    // its Browse button are missing because they are disabled while the boxes are empty and
    // compare is off.
    QCOMPARE(order.join(QLatin1Char(' ')), QStringLiteral("1000 1001 1002 1003 1013 2 1014 1010"));
  }

  // System commands 0x0010 to 0x001F open the About box; others go to the
  // platform's handling.
  void systemCommands_data() {
    // The rows sit on both ends of the range and one step outside each of them.
    QTest::addColumn<unsigned>("command");
    QTest::addColumn<bool>("about");
    QTest::newRow("0x0010") << 0x0010u << true;
    QTest::newRow("0x001F") << 0x001Fu << true;
    QTest::newRow("0x0020") << 0x0020u << false;
    QTest::newRow("0x000F") << 0x000Fu << false;
  }
  void systemCommands() {
    QFETCH(unsigned, command);
    QFETCH(bool, about);
    TempProfile profile;
    // The test sends the command through the window object itself, so it creates the window here
    // instead of using RunMainWindow.
    CRankDlg dlg;
    bool opened = false;
    QString caption;
    WhenModal([&](QWidget* w) {
      WhenModal(
          [&](QWidget* box) {
            opened = true;
            caption = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Escape);
          },
          w);
      // The About box opens and closes within this call, because its script presses Escape.
      dlg.DispatchSysCommand(command, 0);
      // Nothing opened: the waiting script must not catch a later dialog.
      CancelModalScripts();
      Click(w, IDCANCEL);
    });
    dlg.DoModal();
    QCOMPARE(opened, about);
    if (about) QCOMPARE(caption, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  }

  // The About button; the box closes with OK, Esc and its close box and
  // leaves the window as it was.
  void aboutButton() {
    TempProfile profile;
    QStringList texts;
    QString before, after;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, QStringLiteral("in"));
      Type(dlg, IDC_OUTPUT_PATH, QStringLiteral("out"));
      // Joins both paths and the state of Execute into one text, here "inout1", so a single
      // comparison covers the three.
      before = Text(dlg, IDC_INPUT_PATH) + Text(dlg, IDC_OUTPUT_PATH) +
               QString::number(Enabled(dlg, IDC_EXECUTE));
      for (int way = 0; way < 3; ++way) {
        WithNestedDialog(
            dlg, [&] { Click(dlg, IDC_ABOUT); },
            [&](QWidget* about) {
              if (way == 0) {
                // The labels are read on the first opening alone; the other two rounds check the
                // remaining ways of closing.
                for (QLabel* label : about->findChildren<QLabel*>())
                  if (!label->text().isEmpty()) texts << label->text();
                Click(about, IDOK);
              } else if (way == 1) {
                QTest::keyClick(about, Qt::Key_Escape);
              } else {
                about->close();
              }
            });
      }
      after = Text(dlg, IDC_INPUT_PATH) + Text(dlg, IDC_OUTPUT_PATH) +
              QString::number(Enabled(dlg, IDC_EXECUTE));
    });
    QVERIFY(texts.contains(QStringLiteral("Dovi Version 1.30")));
    QCOMPARE(after, before);
  }

  void helpOpensTheJapanesePage() {
    TempProfile profile;
    QString text;
    RunMainWindow([&](QWidget* dlg) {
      // F1 is sent to the window, and the help must open as a modal window above it for the script
      // to run. Closing it in the script lets the key press return.
      WithNestedDialog(
          dlg, [&] { QTest::keyClick(dlg, Qt::Key_F1); },
          [&](QWidget* help) {
            if (auto* browser = help->findChild<QTextBrowser*>()) text = browser->toPlainText();
            help->close();
          });
    });
    QVERIFY(text.contains(QStringLiteral("入力ﾌｧｲﾙ名")));
    QVERIFY(text.contains(QStringLiteral("前回との比較")));
  }

  // The application starts the window and returns FALSE once it closes.
  void initInstanceEndsWithTheWindow() {
    TempProfile profile;
    bool mainWindowSet = false;
    // Queued before InitInstance, which runs the main window to its end before it returns. Inside
    // the script the window is open, so m_pMainWnd must already be set.
    WhenModal([&](QWidget* w) {
      mainWindowSet = AfxGetApp()->m_pMainWnd != nullptr;
      Click(w, IDCANCEL);
    });
    QCOMPARE(static_cast<CRankApp*>(AfxGetApp())->InitInstance(), FALSE);
    QVERIFY(mainWindowSet);
    // No modal window may be left once InitInstance has returned, and closing the window must have
    // written the profile.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(profile.exists());
  }
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
