// The period a run counts, as the window gives it: set in the Options
// dialog, passed to the engine as dovi-cli's --since and --until pass it,
// told in the completion box's details, and kept in the profile under two
// keys of its own beside the fourteen settings.
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "gui_test_support.h"
#include "ui/option_dlg.h"
#include "ui/rank_app.h"
#include "ui/rank_dlg.h"
#include "ui/resource.h"

using namespace guitest;

namespace {

// Three posters over March and April 1996, and one header without a date
// (carol's second message), so that every period ranks differently.
const char kDatedLog[] =
    "00001/00000 AAA00001  alice            96/03/01 08:00\n  subject\n\n"
    "hello world\nsecond line\n\n"
    "00002/00000 BBB00002  bob              96/03/02 09:00\n  subject\n\nhi\n\n"
    "00003/00000 CCC00003  carol            --/--/-- --:--\n  subject\n\nno date here\n\n"
    "00004/00000 BBB00002  bob              96/03/15 21:30\n  subject\n\n"
    "a longer message here\nand more of it\n\n"
    "00005/00000 CCC00003  carol            96/03/31 23:59\n  subject\n\nend of march\n\n"
    "00006/00000 AAA00001  alice            96/04/01 00:00\n  subject\n\napril\n\n"
    "00007/00000 CCC00003  carol            96/04/02 12:00\n  subject\n\nx\n\n";

QString WriteDatedLog(const QString& dir) {
  const QString path = dir + QStringLiteral("/dated.log");
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(kDatedLog);
  return path;
}

// What dovi-cli makes of the same run, as the window reads a log (its
// encoding told by content): the report, its warnings and the figures
// of its summary.
struct CliRun {
  QByteArray report;
  int warnings = -1;
  QMap<QString, QString> summary;
};
CliRun RunCli(const QString& log, const QString& output, const QString& since,
              const QString& until) {
  QStringList arguments{QStringLiteral("--encoding"), QStringLiteral("auto"),
                        QStringLiteral("--summary")};
  if (!since.isEmpty()) arguments << QStringLiteral("--since") << since;
  if (!until.isEmpty()) arguments << QStringLiteral("--until") << until;
  arguments << log << output;
  CliRun run;
  QProcess cli;
  cli.start(qEnvironmentVariable("DOVI_CLI"), arguments);
  if (!cli.waitForFinished(10000) || cli.exitCode() != 0) return run;
  run.warnings = 0;
  for (const QByteArray& line : cli.readAllStandardError().split('\n')) {
    if (line.contains("warning:")) ++run.warnings;
    const qsizetype colon = line.indexOf(": ");
    if (colon > 0 && !line.startsWith("dovi-cli"))
      run.summary.insert(QString::fromUtf8(line.left(colon)),
                         QString::fromUtf8(line.mid(colon + 2)));
  }
  run.report = ReadFile(output);
  return run;
}

// Sets the period in the Options dialog of the main window `dlg` and
// ends it with OK.
void SetPeriod(QWidget* dlg, const QString& since, const QString& until) {
  WithNestedDialog(
      dlg, [&] { Click(dlg, IDC_OPTIONS); },
      [&](QWidget* options) {
        for (int id : {IDC_SINCE, IDC_UNTIL}) {
          Item<QLineEdit>(options, id)->clear();
          Type(options, id, id == IDC_SINCE ? since : until);
        }
        Click(options, IDOK);
      });
}

// The period the Options dialog shows, as "since|until".
QString ShownPeriod(QWidget* dlg) {
  QString shown;
  WithNestedDialog(
      dlg, [&] { Click(dlg, IDC_OPTIONS); },
      [&](QWidget* options) {
        shown = Text(options, IDC_SINCE) + QLatin1Char('|') + Text(options, IDC_UNTIL);
        Click(options, IDCANCEL);
      });
  return shown;
}

}  // namespace

class RunPeriodTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(StartShellTests(), "IPAPGothic is not installed"); }
  void cleanup() { CancelModalScripts(); }

  // A period set in the dialog reaches the engine: the report is dovi-cli's
  // with the same --since and --until, byte for byte, and differs from the
  // whole log's. The completion box's details give the period's moments
  // and the messages passed over, and warn of the undated one as dovi-cli
  // does.
  void periodReachesTheEngine_data() {
    QTest::addColumn<QString>("since");  // as typed
    QTest::addColumn<QString>("until");
    QTest::addColumn<QString>("cliSince");  // as dovi-cli is given it
    QTest::addColumn<QString>("cliUntil");
    QTest::addColumn<QString>("period");  // the details' line; empty for none
    QTest::newRow("no period") << ""
                               << ""
                               << ""
                               << ""
                               << "";
    QTest::newRow("from a day") << "1996-03-02"
                                << ""
                                << "1996-03-02"
                                << ""
                                << "期間: 1996-03-02T00:00:00 から";
    QTest::newRow("up to a month's end") << ""
                                         << "1996-03"
                                         << ""
                                         << "1996-03"
                                         << "期間: 1996-03-31T23:59:59 まで";
    QTest::newRow("a minute to a day") << "1996-03-02T09:00"
                                       << "1996-03-31"
                                       << "1996-03-02T09:00"
                                       << "1996-03-31"
                                       << "期間: 1996-03-02T09:00:00 から 1996-03-31T23:59:59 まで";
    QTest::newRow("full-width, a month") << QStringLiteral("１９９６－０４") << ""
                                         << "1996-04"
                                         << ""
                                         << "期間: 1996-04-01T00:00:00 から";
  }
  void periodReachesTheEngine() {
    QFETCH(QString, since);
    QFETCH(QString, until);
    QFETCH(QString, cliSince);
    QFETCH(QString, cliUntil);
    QFETCH(QString, period);
    TempProfile profile;
    ModalRecorder modal;
    const QString log = WriteDatedLog(profile.dir());
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, report);
      SetPeriod(dlg, since, until);
      Click(dlg, IDC_EXECUTE);
    });
    const CliRun cli = RunCli(log, profile.dir() + QStringLiteral("/cli.txt"), cliSince, cliUntil);
    QVERIFY(cli.warnings >= 0);
    QVERIFY(!cli.report.isEmpty());
    QCOMPARE(ReadFile(report), cli.report);
    const CliRun whole = RunCli(log, profile.dir() + QStringLiteral("/whole.txt"), "", "");
    QCOMPARE(cli.report != whole.report, !period.isEmpty());

    QCOMPARE(modal.messages.size(), size_t(1));
    const QStringList lines = modal.messages[0].details.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(2), QStringLiteral("発言: 7 件"));
    const QStringList warnings = lines.filter(QRegularExpression(QStringLiteral("^警告: ")));
    QCOMPARE(warnings.size(), cli.warnings);
    if (period.isEmpty()) {
      QCOMPARE(lines.size(), 3);
      return;
    }
    QCOMPARE(lines.value(3), period);
    const QString outside = cli.summary.value(QStringLiteral("messages_outside_period"));
    const QString undated = cli.summary.value(QStringLiteral("messages_undated_passed_over"));
    QCOMPARE(undated, QStringLiteral("1"));
    QVERIFY(outside.toInt() > 0);
    QCOMPARE(
        lines.value(4),
        QStringLiteral("期間で除いた発言: 期間外 %1 件、日付なし %2 件").arg(outside, undated));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("日付のない発言 1 件を数えていません")),
             qPrintable(warnings[0]));
    QCOMPARE(lines.size(), 6);
  }

  // The period is kept under Since and Until, each only while it is set,
  // after the fourteen settings, which stay as they were; it comes back at
  // the next start and reaches that start's runs; cleared, it leaves the
  // profile that a window which never had a period writes.
  void periodAcrossStarts() {
    QTemporaryDir files;
    const QString log = WriteDatedLog(files.path());
    const QString report = files.path() + QStringLiteral("/report.txt");
    auto execute = [&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, report);
      Click(dlg, IDC_EXECUTE);
    };
    QByteArray never;
    {
      TempProfile profile;
      ModalRecorder modal;
      RunMainWindow(execute);
      never = profile.contents();
    }
    QVERIFY(!never.contains("Since") && !never.contains("Until"));

    TempProfile profile;
    ModalRecorder modal;
    RunMainWindow([&](QWidget* dlg) { SetPeriod(dlg, "1996-03-02", ""); });
    QMap<QString, QString> saved = profile.values();
    QCOMPARE(saved.size(), kReportSettingKeyCount + 1);
    for (const ReportSettingKey& key : kReportSettingKeys)
      QCOMPARE(saved.value(QString::fromUtf8(key.name)), QString::number(key.defaultValue));
    QCOMPARE(saved.value(QStringLiteral("Since")), QStringLiteral("1996-03-02"));
    QVERIFY(profile.contents().endsWith("HP_T_H=1\nSince=1996-03-02\n"));

    QString shown;
    QByteArray fromProfile;
    RunMainWindow([&](QWidget* dlg) {
      shown = ShownPeriod(dlg);
      execute(dlg);
      fromProfile = ReadFile(report);
      SetPeriod(dlg, "", "1996-03");
    });
    QCOMPARE(shown, QStringLiteral("1996-03-02|"));
    QCOMPARE(fromProfile,
             RunCli(log, files.path() + QStringLiteral("/cli.txt"), "1996-03-02", "").report);
    saved = profile.values();
    QVERIFY(!saved.contains(QStringLiteral("Since")));
    QCOMPARE(saved.value(QStringLiteral("Until")), QStringLiteral("1996-03"));

    RunMainWindow([&](QWidget* dlg) {
      shown = ShownPeriod(dlg);
      SetPeriod(dlg, "", "");
    });
    QCOMPARE(shown, QStringLiteral("|1996-03"));
    QCOMPARE(profile.contents(), never);
  }

  // A date refused by the dialog is stored nowhere: the run after it
  // counts the whole log, and the profile keeps to its keys.
  void refusedPeriodStoresNothing() {
    TempProfile profile;
    ModalRecorder modal;
    const QString log = WriteDatedLog(profile.dir());
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    bool stayedOpen = false;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, report);
      WithNestedDialog(
          dlg, [&] { Click(dlg, IDC_OPTIONS); },
          [&](QWidget* options) {
            Type(options, IDC_SINCE, QStringLiteral("1996-02-30"));
            Click(options, IDOK);
            stayedOpen = options->isVisible();
            Click(options, IDCANCEL);
          });
      Click(dlg, IDC_EXECUTE);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(modal.messages.size(), size_t(2));
    QVERIFY(modal.messages[0].text.contains(QStringLiteral("開始日「1996-02-30」")));
    QCOMPARE(modal.messages[1].text, QStringLiteral("解析が終了しました"));
    QCOMPARE(ReadFile(report), RunCli(log, profile.dir() + "/cli.txt", "", "").report);
    QCOMPARE(profile.values().size(), kReportSettingKeyCount + 2);  // and the two paths
    QVERIFY(!profile.contents().contains("Since"));
  }

  // A period written into the profile by hand that is no date is taken as
  // it stands, like the settings: Execute refuses to run on it and says
  // why, the dialog shows it for correcting, and the profile keeps it.
  void handWrittenPeriodThatIsNoDate() {
    TempProfile profile;
    ModalRecorder modal;
    profile.write("[Dovi]\nUntil=1996/03/31\n");
    const QString log = WriteDatedLog(profile.dir());
    const QString report = profile.dir() + QStringLiteral("/report.txt");
    QString shown;
    RunMainWindow([&](QWidget* dlg) {
      Type(dlg, IDC_INPUT_PATH, log);
      Type(dlg, IDC_OUTPUT_PATH, report);
      Click(dlg, IDC_EXECUTE);
      shown = ShownPeriod(dlg);
    });
    QCOMPARE(modal.messages.size(), size_t(1));
    QCOMPARE(modal.messages[0].type, 16u);
    QVERIFY2(modal.messages[0].text.contains(QStringLiteral("終了日「1996/03/31」")),
             qPrintable(modal.messages[0].text));
    QVERIFY(!QFile::exists(report));
    QCOMPARE(shown, QStringLiteral("|1996/03/31"));
    QCOMPARE(profile.values().value(QStringLiteral("Until")), QStringLiteral("1996/03/31"));
  }
};

QTEST_MAIN(RunPeriodTest)
#include "tst_run_period.moc"
