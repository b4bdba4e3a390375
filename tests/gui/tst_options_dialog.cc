// The options dialog driven as a user would: check marks, radio buttons,
// the two date boxes, access keys, OK and Cancel, and the fourteen values
// and the period that come back.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "gui_test_support.h"
#include "ui/option_dlg.h"
#include "ui/rank_app.h"
#include "ui/resource.h"

using namespace guitest;

namespace {

struct Outcome {
  INT_PTR result = -1;
  ReportSettings settings{};
  RunPeriod period;
};

// Opens the dialog on `in` and `period`, runs `script` inside it and
// returns what the caller reads afterwards.
Outcome RunOptions(const ReportSettings& in, const std::function<void(QWidget*)>& script,
                   const RunPeriod& period = RunPeriod()) {
  COptionDlg dlg;
  dlg.SetSettings(in);
  dlg.SetPeriod(period);
  WhenModal(script);
  Outcome out;
  out.result = dlg.DoModal();
  out.settings = dlg.GetSettings();
  out.period = dlg.GetPeriod();
  return out;
}

// Replaces the text of box `id` with `text`, as typed.
void Retype(QWidget* dlg, int id, const QString& text) {
  if (auto* edit = Item<QLineEdit>(dlg, id)) edit->clear();
  Type(dlg, id, text);
}

QString FocusName() {
  QWidget* f = QApplication::focusWidget();
  return f ? f->objectName() : QString();
}

bool SameSettings(const ReportSettings& a, const ReportSettings& b) {
  for (const ReportSettingKey& key : kReportSettingKeys)
    if (a.*key.field != b.*key.field) return false;
  return true;
}

}  // namespace

class OptionsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(StartShellTests(), "IPAPGothic is not installed"); }
  void cleanup() { CancelModalScripts(); }

  void opensWithTheDefaults() {
    struct State {
      int id;
      bool checked;
      bool enabled;
    };
    const State expected[] = {
        {IDC_OUT_LAST1, true, true},       {IDC_OUT_LAST2, true, true},
        {IDC_OUT_TIMES1, true, true},      {IDC_OUT_TIMES2, true, true},
        {IDC_OUT_BYTES1, true, true},      {IDC_OUT_BYTES2, false, true},
        {IDC_OUT_BYTES3, true, true},      {IDC_OUT_LINES1, false, true},
        {IDC_OUT_LINES2, false, false},    {IDC_OUT_LINES3, false, true},
        {IDC_OUT_PER, true, true},         {IDC_SORT_TIMES, true, true},
        {IDC_SORT_BYTES, false, true},     {IDC_SORT_LINES, false, true},
        {IDC_HP_TITLE_HANDLE, true, true}, {IDC_HP_HANDLE_TITLE, false, true},
    };
    QString seen, focus, title;
    Outcome out = RunOptions(DefaultReportSettings(), [&](QWidget* dlg) {
      title = dlg->windowTitle();
      for (const State& s : expected) {
        if (Checked(dlg, s.id) != s.checked || Enabled(dlg, s.id) != s.enabled)
          seen += QStringLiteral("%1 ").arg(s.id);
      }
      // No period: both date boxes empty, showing the form they take.
      for (int id : {IDC_SINCE, IDC_UNTIL}) {
        auto* box = Item<QLineEdit>(dlg, id);
        if (!box || !box->text().isEmpty() || !box->isEnabled() ||
            !box->placeholderText().startsWith(QStringLiteral("2026-12-")))
          seen += QStringLiteral("%1 ").arg(id);
      }
      if (QWidget* f = QApplication::focusWidget()) focus = f->objectName();
      Click(dlg, IDCANCEL);
    });
    QCOMPARE(out.result, INT_PTR(IDCANCEL));
    QCOMPARE(title, QStringLiteral("ｵﾌﾟｼｮﾝの設定"));
    QVERIFY2(seen.isEmpty(), qPrintable(QStringLiteral("wrong state: ") + seen));
    QCOMPARE(focus, QString::number(IDC_OUT_LAST1));
  }

  // A change box whose count box is off: shown checked but disabled; OK
  // clears it, Cancel keeps it.
  void changeBoxFollowsItsCountBox_data() {
    QTest::addColumn<int>("countId");
    QTest::addColumn<int>("changeId");
    QTest::addColumn<int ReportSettings::*>("count");
    QTest::addColumn<int ReportSettings::*>("change");
    QTest::newRow("messages") << IDC_OUT_TIMES1 << IDC_OUT_TIMES2 << &ReportSettings::OutTimes1
                              << &ReportSettings::OutTimes2;
    QTest::newRow("bytes") << IDC_OUT_BYTES1 << IDC_OUT_BYTES2 << &ReportSettings::OutBytes1
                           << &ReportSettings::OutBytes2;
    QTest::newRow("lines") << IDC_OUT_LINES1 << IDC_OUT_LINES2 << &ReportSettings::OutLines1
                           << &ReportSettings::OutLines2;
  }
  void changeBoxFollowsItsCountBox() {
    QFETCH(int, countId);
    QFETCH(int, changeId);
    QFETCH(int ReportSettings::*, count);
    QFETCH(int ReportSettings::*, change);
    ReportSettings in = DefaultReportSettings();
    in.*count = 0;
    in.*change = 1;

    bool checked = false, enabled = true;
    Outcome ok = RunOptions(in, [&](QWidget* dlg) {
      checked = Checked(dlg, changeId);
      enabled = Enabled(dlg, changeId);
      Click(dlg, IDOK);
    });
    QVERIFY(checked);
    QVERIFY(!enabled);
    QCOMPARE(ok.result, INT_PTR(IDOK));
    QCOMPARE(ok.settings.*change, 0);
    QCOMPARE(ok.settings.*count, 0);

    Outcome cancel = RunOptions(in, [&](QWidget* dlg) { Click(dlg, IDCANCEL); });
    QCOMPARE(cancel.settings.*change, 1);

    // Unchecking the count box disables the change box and keeps its mark;
    // checking it again before OK brings the change column back.
    in.*count = 1;
    bool afterUncheckEnabled = true, afterUncheckChecked = false, afterRecheckEnabled = false;
    Outcome again = RunOptions(in, [&](QWidget* dlg) {
      Click(dlg, countId);
      afterUncheckEnabled = Enabled(dlg, changeId);
      afterUncheckChecked = Checked(dlg, changeId);
      Click(dlg, countId);
      afterRecheckEnabled = Enabled(dlg, changeId);
      Click(dlg, IDOK);
    });
    QVERIFY(!afterUncheckEnabled);
    QVERIFY(afterUncheckChecked);
    QVERIFY(afterRecheckEnabled);
    QCOMPARE(again.settings.*change, 1);

    // Unchecked count box at OK: the change box shows cleared as the
    // dialog ends.
    bool changeShownAfterOk = true;
    RunOptions(in, [&](QWidget* dlg) {
      Click(dlg, countId);
      auto* box = Item<QCheckBox>(dlg, changeId);
      Click(dlg, IDOK);
      changeShownAfterOk = box->isChecked();
    });
    QVERIFY(!changeShownAfterOk);
  }

  // The boxes without a dependence are stored exactly as shown.
  void independentBoxesStoredAsShown() {
    ReportSettings in = DefaultReportSettings();
    in.OutLast1 = 0;  // rank change does not depend on previous rank
    in.OutLast2 = 1;
    Outcome out = RunOptions(in, [&](QWidget* dlg) {
      Click(dlg, IDC_OUT_BYTES3);  // on -> off
      Click(dlg, IDC_OUT_LINES3);  // off -> on
      Click(dlg, IDC_OUT_PER);     // on -> off
      Click(dlg, IDC_OUT_LINES1);  // off -> on
      Click(dlg, IDOK);
    });
    QCOMPARE(out.settings.OutLast1, 0);
    QCOMPARE(out.settings.OutLast2, 1);
    QCOMPARE(out.settings.OutBytes3, 0);
    QCOMPARE(out.settings.OutLines3, 1);
    QCOMPARE(out.settings.OutPer, 0);
    QCOMPARE(out.settings.OutLines1, 1);
    QCOMPARE(out.settings.OutLines2, 0);
  }

  void sorttypeMapping_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shownId");
    QTest::addColumn<int>("afterOk");
    QTest::newRow("messages") << 0 << IDC_SORT_TIMES << 0;
    QTest::newRow("bytes") << 1 << IDC_SORT_BYTES << 1;
    QTest::newRow("lines") << 2 << IDC_SORT_LINES << 2;
    QTest::newRow("5 shows lines") << 5 << IDC_SORT_LINES << 2;
    QTest::newRow("-1 shows lines") << -1 << IDC_SORT_LINES << 2;
  }
  void sorttypeMapping() {
    QFETCH(int, stored);
    QFETCH(int, shownId);
    QFETCH(int, afterOk);
    ReportSettings in = DefaultReportSettings();
    in.Sorttype = stored;
    int checkedCount = 0;
    bool shown = false;
    Outcome ok = RunOptions(in, [&](QWidget* dlg) {
      for (int id : {IDC_SORT_TIMES, IDC_SORT_BYTES, IDC_SORT_LINES})
        checkedCount += Checked(dlg, id);
      shown = Checked(dlg, shownId);
      Click(dlg, IDOK);
    });
    QCOMPARE(checkedCount, 1);
    QVERIFY(shown);
    QCOMPARE(ok.settings.Sorttype, afterOk);
    Outcome cancel = RunOptions(in, [&](QWidget* dlg) { Click(dlg, IDCANCEL); });
    QCOMPARE(cancel.settings.Sorttype, stored);
  }

  void hpOrderMapping_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shownId");
    QTest::addColumn<int>("afterOk");
    QTest::newRow("handle/title") << 0 << IDC_HP_HANDLE_TITLE << 0;
    QTest::newRow("title/handle") << 1 << IDC_HP_TITLE_HANDLE << 1;
    QTest::newRow("7 is title/handle") << 7 << IDC_HP_TITLE_HANDLE << 1;
  }
  void hpOrderMapping() {
    QFETCH(int, stored);
    QFETCH(int, shownId);
    QFETCH(int, afterOk);
    ReportSettings in = DefaultReportSettings();
    in.HP_T_H = stored;
    bool shown = false;
    int checkedCount = 0;
    Outcome ok = RunOptions(in, [&](QWidget* dlg) {
      shown = Checked(dlg, shownId);
      checkedCount = Checked(dlg, IDC_HP_TITLE_HANDLE) + Checked(dlg, IDC_HP_HANDLE_TITLE);
      Click(dlg, IDOK);
    });
    QVERIFY(shown);
    QCOMPARE(checkedCount, 1);
    QCOMPARE(ok.settings.HP_T_H, afterOk);
  }

  // Clicking a radio button clears the others of its own group only.
  void radioGroupsAreSeparate() {
    Outcome out = RunOptions(DefaultReportSettings(), [&](QWidget* dlg) {
      Click(dlg, IDC_SORT_BYTES);
      Click(dlg, IDC_HP_HANDLE_TITLE);
      Click(dlg, IDC_SORT_LINES);
      Click(dlg, IDOK);
    });
    QCOMPARE(out.settings.Sorttype, 2);
    QCOMPARE(out.settings.HP_T_H, 0);
  }

  void hpColonAndCancelPassThrough() {
    ReportSettings in = DefaultReportSettings();
    in.HP_colon = -42;
    Outcome ok = RunOptions(in, [&](QWidget* dlg) { Click(dlg, IDOK); });
    QCOMPARE(ok.settings.HP_colon, -42);
    QVERIFY(SameSettings(ok.settings, in));

    // Every kind of change, then Cancel, Esc or the close box: all
    // fourteen come back as set.
    for (int way = 0; way < 3; ++way) {
      Outcome cancel = RunOptions(in, [&](QWidget* dlg) {
        Click(dlg, IDC_OUT_LAST1);
        Click(dlg, IDC_OUT_TIMES1);
        Click(dlg, IDC_SORT_BYTES);
        Click(dlg, IDC_HP_HANDLE_TITLE);
        if (way == 0) Click(dlg, IDCANCEL);
        if (way == 1) QTest::keyClick(dlg, Qt::Key_Escape);
        if (way == 2) dlg->close();
      });
      QCOMPARE(cancel.result, INT_PTR(IDCANCEL));
      QVERIFY2(SameSettings(cancel.settings, in), qPrintable(QString::number(way)));
    }
  }

  // A flag other than 0 or 1 from the profile shows checked, as the engine
  // reads it (non-zero is on), and OK stores it as 1; Cancel keeps it.
  void oddFlagShowsChecked() {
    ReportSettings in = DefaultReportSettings();
    in.OutPer = 2;
    in.OutLines3 = -1;
    bool perShown = false, linesShown = false;
    Outcome ok = RunOptions(in, [&](QWidget* dlg) {
      perShown = Checked(dlg, IDC_OUT_PER);
      linesShown = Checked(dlg, IDC_OUT_LINES3);
      Click(dlg, IDOK);
    });
    QVERIFY(perShown);
    QVERIFY(linesShown);
    QCOMPARE(ok.settings.OutPer, 1);
    QCOMPARE(ok.settings.OutLines3, 1);
    Outcome cancel = RunOptions(in, [&](QWidget* dlg) { Click(dlg, IDCANCEL); });
    QCOMPARE(cancel.settings.OutPer, 2);
  }

  // An access key acts when it is pressed, before the keys typed after it:
  // the choice made with it holds when Enter follows at once, and the
  // characters typed after a date box's key land in that box.
  void accessKeysTypedAhead_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("sorttype");
    QTest::addColumn<int>("hpTitleHandle");
    QTest::addColumn<QString>("period");  // since|until after OK
    QTest::newRow("lines") << "Alt+L, Return" << 2 << 1 << "|";
    QTest::newRow("bytes") << "Alt+B, Return" << 1 << 1 << "|";
    QTest::newRow("lines, then bytes") << "Alt+L, Alt+B, Return" << 1 << 1 << "|";
    QTest::newRow("handle/title, bytes") << "Alt+H, Alt+B, Return" << 1 << 0 << "|";
    QTest::newRow("end date") << "Alt+U, 2, 0, 2, 6, -, 1, 2, Return" << 0 << 1 << "|2026-12";
    QTest::newRow("both dates, then bytes")
        << "Alt+F, 2, 0, 2, 6, -, 1, 1, Alt+U, 2, 0, 2, 6, -, 1, 2, Alt+B, Return" << 1 << 1
        << "2026-11|2026-12";
  }
  void accessKeysTypedAhead() {
    QFETCH(QString, keys);
    QFETCH(int, sorttype);
    QFETCH(int, hpTitleHandle);
    QFETCH(QString, period);
    ModalRecorder modal;  // a refused date must not wait for a real box
    // One key at a time: a key sequence holds four at most.
    std::vector<KeyStroke> strokes;
    for (const QString& key : keys.split(QStringLiteral(", "))) {
      const std::vector<KeyStroke> one = Strokes(QKeySequence(key));
      strokes.insert(strokes.end(), one.begin(), one.end());
    }
    bool allRead = false;
    Outcome out = RunOptions(DefaultReportSettings(), [&](QWidget*) {
      std::shared_ptr<int> finished = QueueKeys(strokes);
      allRead = QTest::qWaitFor([&] { return *finished == int(strokes.size()); }, 3000);
    });
    QVERIFY(allRead);
    QVERIFY(modal.messages.empty());
    QCOMPARE(out.result, INT_PTR(IDOK));
    QCOMPARE(out.settings.Sorttype, sorttype);
    QCOMPARE(out.settings.HP_T_H, hpTitleHandle);
    QCOMPARE(QString::fromStdString(out.period.since.str()) + QLatin1Char('|') +
                 QString::fromStdString(out.period.until.str()),
             period);
  }

  // The focus cue shows on the first check box as the dialog opens: it
  // looks different once Tab has taken the focus away.
  void focusCueOnTheFirstCheckBox() {
    QImage withFocus, afterTab;
    QString focus;
    RunOptions(DefaultReportSettings(), [&](QWidget* dlg) {
      auto* first = Item<QCheckBox>(dlg, IDC_OUT_LAST1);
      if (QWidget* f = QApplication::focusWidget()) focus = f->objectName();
      withFocus = first->grab().toImage();
      QTest::keyClick(first, Qt::Key_Tab);
      afterTab = first->grab().toImage();
      Click(dlg, IDCANCEL);
    });
    QCOMPARE(focus, QString::number(IDC_OUT_LAST1));
    QVERIFY(!withFocus.isNull());
    QVERIFY2(withFocus != afterTab, "the check box looks the same with and without the focus");
  }

  // What OK does with the two date boxes: a period dovi-cli's --since and
  // --until would take is stored as typed (full-width forms made ASCII,
  // blanks around taken off); any other keeps the dialog open with a box
  // that names the box and the forms, the focus on that box and its text
  // selected, and nothing stored, a check mark changed before included.
  void periodOnOk_data() {
    QTest::addColumn<QString>("since");
    QTest::addColumn<QString>("until");
    QTest::addColumn<int>("refusedBox");  // 0: taken
    QTest::addColumn<QString>("stored");  // since|until, as stored; or a phrase of the refusal
    QTest::newRow("a day and a month") << "2026-12-01"
                                       << "2026-12" << 0 << "2026-12-01|2026-12";
    QTest::newRow("a minute and a second")
        << "2026-12-01T08:00"
        << "2026-12-31T23:59:59" << 0 << "2026-12-01T08:00|2026-12-31T23:59:59";
    QTest::newRow("start alone") << "2026-12-01"
                                 << "" << 0 << "2026-12-01|";
    QTest::newRow("end alone, with blanks") << "  "
                                            << " 2026-12-31 " << 0 << "|2026-12-31";
    QTest::newRow("one minute, both ends")
        << "2026-12-01T08:00"
        << "2026-12-01T08:00" << 0 << "2026-12-01T08:00|2026-12-01T08:00";
    QTest::newRow("full-width") << QStringLiteral("２０２６－１２－０１　")
                                << QStringLiteral("２０２６－１２－３１Ｔ０８：００") << 0
                                << "2026-12-01|2026-12-31T08:00";
    QTest::newRow("no such month") << "2026-13-01"
                                   << "" << IDC_SINCE << QStringLiteral("開始日「2026-13-01」");
    QTest::newRow("slashes") << ""
                             << "2026/12/31" << IDC_UNTIL << QStringLiteral("終了日「2026/12/31」");
    QTest::newRow("a blank for the T")
        << "2026-12-01 08:00"
        << "" << IDC_SINCE << QStringLiteral("開始日「2026-12-01 08:00」");
    QTest::newRow("no year") << "2026-12-01"
                             << "12-31" << IDC_UNTIL << QStringLiteral("終了日「12-31」");
    QTest::newRow("30 February") << "2026-02-30"
                                 << "" << IDC_SINCE << QStringLiteral("開始日「2026-02-30」");
    QTest::newRow("start after end")
        << "2026-12-31"
        << "2026-12-01" << IDC_SINCE
        << QStringLiteral("開始日 2026-12-31 が終了日 2026-12-01 より後");
    QTest::newRow("start in the minute after the end's")
        << "2026-12-01T08:01"
        << "2026-12-01T08:00" << IDC_SINCE << QStringLiteral("より後");
  }
  void periodOnOk() {
    QFETCH(QString, since);
    QFETCH(QString, until);
    QFETCH(int, refusedBox);
    QFETCH(QString, stored);
    ModalRecorder modal;
    const RunPeriod before{"1996-01-01", "1996-12-31"};
    bool openAfterOk = false;
    QString focus, selected, boxText;
    Outcome out = RunOptions(
        DefaultReportSettings(),
        [&](QWidget* dlg) {
          Click(dlg, IDC_OUT_PER);
          Retype(dlg, IDC_SINCE, since);
          Retype(dlg, IDC_UNTIL, until);
          Click(dlg, IDOK);
          openAfterOk = dlg->isVisible();
          if (!openAfterOk) return;
          focus = FocusName();
          if (auto* box = Item<QLineEdit>(dlg, refusedBox)) {
            selected = box->selectedText();
            boxText = box->text();
          }
          Click(dlg, IDCANCEL);
        },
        before);
    if (refusedBox == 0) {
      QVERIFY(!openAfterOk);
      QVERIFY(modal.messages.empty());
      QCOMPARE(out.result, INT_PTR(IDOK));
      QCOMPARE(QString::fromStdString(out.period.since.str()) + QLatin1Char('|') +
                   QString::fromStdString(out.period.until.str()),
               stored);
      QCOMPARE(out.settings.OutPer, 0);
      return;
    }
    QVERIFY(openAfterOk);
    QCOMPARE(modal.messages.size(), size_t(1));
    const MessageBoxRequest& box = modal.messages[0];
    QCOMPARE(box.type, unsigned(MB_ICONEXCLAMATION));
    QVERIFY2(box.text.contains(stored), qPrintable(box.text));
    // A box that is no date is told the forms it takes.
    if (!stored.contains(QStringLiteral("より後"))) {
      for (const char* form : {"2026-12（", "T08:00（", "T08:00:00（"})
        QVERIFY2(box.text.contains(QString::fromUtf8(form)), qPrintable(box.text));
    }
    QCOMPARE(focus, QString::number(refusedBox));
    QCOMPARE(selected, boxText);
    QVERIFY(!boxText.isEmpty());
    QCOMPARE(out.result, INT_PTR(IDCANCEL));
    QVERIFY(out.period == before);
    QVERIFY(SameSettings(out.settings, DefaultReportSettings()));
  }

  // After a refusal the box's text is selected, so what is typed next
  // replaces it; OK then takes the period.
  void refusedBoxIsRetyped() {
    ModalRecorder modal;
    Outcome out = RunOptions(DefaultReportSettings(), [&](QWidget* dlg) {
      Type(dlg, IDC_UNTIL, QStringLiteral("2026-12-32"));
      QTest::keyClick(dlg, Qt::Key_Return);
      QWidget* box = QApplication::focusWidget();
      if (!box) return;
      for (QChar ch : QStringLiteral("2026-12-31")) {
        QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      }
      QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(modal.messages.size(), size_t(1));
    QCOMPARE(out.result, INT_PTR(IDOK));
    QCOMPARE(out.period.until, CString("2026-12-31"));
    QVERIFY(out.period.since.IsEmpty());
  }

  // A period from the caller shows in the boxes and comes back unchanged
  // after Cancel, and after OK when untouched.
  void periodPassesThrough() {
    ModalRecorder modal;
    const RunPeriod in{"2026-12-01T08:00", "2026-12"};
    QString shown;
    Outcome ok = RunOptions(
        DefaultReportSettings(),
        [&](QWidget* dlg) {
          shown = Text(dlg, IDC_SINCE) + QLatin1Char('|') + Text(dlg, IDC_UNTIL);
          Click(dlg, IDOK);
        },
        in);
    QCOMPARE(shown, QStringLiteral("2026-12-01T08:00|2026-12"));
    QVERIFY(ok.period == in);
    Outcome cancel = RunOptions(
        DefaultReportSettings(),
        [&](QWidget* dlg) {
          Retype(dlg, IDC_SINCE, QStringLiteral("2027-01-01"));
          Item<QLineEdit>(dlg, IDC_UNTIL)->clear();
          QTest::keyClick(dlg, Qt::Key_Escape);
        },
        in);
    QCOMPARE(cancel.result, INT_PTR(IDCANCEL));
    QVERIFY(cancel.period == in);
  }

  // Tab goes through the controls as before, then the two date boxes;
  // their labels' access keys reach them, and Enter in a box is OK.
  void dateBoxesComeLast() {
    ModalRecorder modal;
    QStringList order;
    QString afterAltU, afterAltF;
    Outcome out = RunOptions(DefaultReportSettings(), [&](QWidget* dlg) {
      for (int i = 0; i < 15; ++i) {
        order << FocusName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
      afterAltU = FocusName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
      afterAltF = FocusName();
      Type(dlg, IDC_SINCE, QStringLiteral("2026-12"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(
        order.join(QLatin1Char(' ')),
        QStringLiteral("1044 1038 1040 1041 1030 1031 1032 1033 1035 1036 1 2 1045 1046 1044"));
    QCOMPARE(afterAltU, QString::number(IDC_UNTIL));
    QCOMPARE(afterAltF, QString::number(IDC_SINCE));
    QCOMPARE(out.result, INT_PTR(IDOK));
    QCOMPARE(out.period.since, CString("2026-12"));
  }

  // Enter presses the default button, OK.
  void enterIsOk() {
    ReportSettings in = DefaultReportSettings();
    Outcome out = RunOptions(in, [&](QWidget* dlg) {
      Click(dlg, IDC_OUT_PER);
      QTest::keyClick(dlg, Qt::Key_Return);
    });
    QCOMPARE(out.result, INT_PTR(IDOK));
    QCOMPARE(out.settings.OutPer, 0);
  }
};

QTEST_MAIN(OptionsDialogTest)
#include "tst_options_dialog.moc"
