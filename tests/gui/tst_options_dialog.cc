// The options dialog driven as a user would: check marks, radio buttons,
// access keys, OK and Cancel, and the fourteen values that come back.
#include <QCheckBox>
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
};

// Opens the dialog on `in`, runs `script` inside it and returns what the
// caller reads afterwards.
Outcome RunOptions(const ReportSettings& in, const std::function<void(QWidget*)>& script) {
  COptionDlg dlg;
  dlg.SetSettings(in);
  WhenModal(script);
  Outcome out;
  out.result = dlg.DoModal();
  out.settings = dlg.GetSettings();
  return out;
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
  // the choice made with it holds when Enter follows at once.
  void accessKeysTypedAhead_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("sorttype");
    QTest::addColumn<int>("hpTitleHandle");
    QTest::newRow("lines") << "Alt+L, Return" << 2 << 1;
    QTest::newRow("bytes") << "Alt+B, Return" << 1 << 1;
    QTest::newRow("lines, then bytes") << "Alt+L, Alt+B, Return" << 1 << 1;
    QTest::newRow("handle/title, bytes") << "Alt+H, Alt+B, Return" << 1 << 0;
  }
  void accessKeysTypedAhead() {
    QFETCH(QString, keys);
    QFETCH(int, sorttype);
    QFETCH(int, hpTitleHandle);
    const std::vector<KeyStroke> strokes = Strokes(QKeySequence(keys));
    bool allRead = false;
    Outcome out = RunOptions(DefaultReportSettings(), [&](QWidget*) {
      std::shared_ptr<int> finished = QueueKeys(strokes);
      allRead = QTest::qWaitFor([&] { return *finished == int(strokes.size()); }, 3000);
    });
    QVERIFY(allRead);
    QCOMPARE(out.result, INT_PTR(IDOK));
    QCOMPARE(out.settings.Sorttype, sorttype);
    QCOMPARE(out.settings.HP_T_H, hpTitleHandle);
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
