// Renders the three dialogs to PNG files and checks what a person would
// look for in the pictures: every text fits its control, every
// character has a glyph in the dialog font (no empty boxes), and the
// title bar asks for the buttons of the template alone.
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

#include "gui_test_support.h"
#include "ui/about_dlg.h"
#include "ui/option_dlg.h"
#include "ui/rank_app.h"
#include "ui/rank_dlg.h"
#include "ui/resource.h"

using namespace guitest;

namespace {

QString Shown(const QString& text) {
  // An access key's "&" is drawn as an underline, not as a character.
  QString s = text;
  s.replace(QLatin1String("&&"), QLatin1String("\x01"));
  s.remove(QLatin1Char('&'));
  s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return s;
}

// The problems a person would see in `dialog`.
QStringList Problems(QWidget* dialog) {
  QStringList problems;
  auto check = [&](QWidget* w, const QString& text, int needWidth, int needHeight) {
    QString name = QStringLiteral("\"%1\"").arg(text);
    if (needWidth > w->width())
      problems << QStringLiteral("%1 needs %2 px, has %3").arg(name).arg(needWidth).arg(w->width());
    if (needHeight > w->height())
      problems << QStringLiteral("%1 needs %2 px high, has %3")
                      .arg(name)
                      .arg(needHeight)
                      .arg(w->height());
    QFontMetrics fm(w->font());
    for (uint ch : text.toUcs4()) {
      if (!fm.inFontUcs4(ch))
        problems
            << QStringLiteral("%1: no glyph for U+%2").arg(name).arg(ch, 4, 16, QLatin1Char('0'));
    }
  };
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    // A label with a buddy draws its access key as the other controls do.
    const QString text = label->buddy() ? Shown(label->text()) : label->text();
    QFontMetrics fm(label->font());
    check(label, text, fm.horizontalAdvance(text), fm.height());
  }
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    QString text = Shown(button->text());
    QFontMetrics fm(button->font());
    int textWidth = fm.horizontalAdvance(text);
    QStyle* style = button->style();
    int need = textWidth + 4;
    if (qobject_cast<QCheckBox*>(button)) {
      need = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
             style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button) + textWidth;
    } else if (qobject_cast<QRadioButton*>(button)) {
      need = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
             style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) + textWidth;
    }
    check(button, text, need, fm.height());
  }
  for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
    QFontMetrics fm(box->font());
    check(box, box->title(), fm.horizontalAdvance(box->title()) + 16, fm.height());
  }
  return problems;
}

QString OutputDir() {
  QString dir = qEnvironmentVariable("DOVI_DIALOG_PNG_DIR");
  if (dir.isEmpty()) dir = QDir::currentPath() + QStringLiteral("/dialogs");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

class DialogRenderingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(StartShellTests(), "IPAPGothic is not installed"); }
  void cleanup() { CancelModalScripts(); }

  void render_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("labels");
    QTest::addColumn<bool>("minimizeButton");  // WS_MINIMIZEBOX
    QTest::newRow("About box") << 0 << "about-box.png" << 3 << false;
    QTest::newRow("main window") << 1 << "main-window.png" << 2 << true;
    QTest::newRow("options dialog") << 2 << "options-dialog.png" << 2 << false;
  }
  void render() {
    QFETCH(int, which);
    QFETCH(QString, file);
    QFETCH(int, labels);
    QFETCH(bool, minimizeButton);
    TempProfile profile;
    QStringList problems;
    QImage image;
    int textLabels = -1;
    bool iconShown = which != 0;
    Qt::WindowFlags flags;
    auto script = [&](QWidget* dlg) {
      // Let the window lay itself out and paint once before the picture.
      QTest::qWait(50);
      image = dlg->grab().toImage();
      problems = Problems(dlg);
      flags = dlg->windowFlags();
      textLabels = 0;
      for (QLabel* label : dlg->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) ++textLabels;
        if (!label->pixmap().isNull()) iconShown = label->pixmap().width() == 32;
      }
      QTest::keyClick(dlg, Qt::Key_Escape);
    };
    WhenModal(script);
    if (which == 0) {
      CAboutDlg dlg;
      dlg.DoModal();
    } else if (which == 1) {
      CRankDlg dlg;
      dlg.DoModal();
    } else {
      COptionDlg dlg;
      dlg.SetSettings(DefaultReportSettings());
      dlg.DoModal();
    }
    QVERIFY(!image.isNull());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    QCOMPARE(textLabels, labels);
    QVERIFY(iconShown);
    // The title bar asks for the buttons of the template's styles only:
    // close, minimize where WS_MINIMIZEBOX is set, and never maximize, as
    // every dialog is of fixed size.
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(bool(flags & Qt::WindowMinimizeButtonHint), minimizeButton);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    const QString path = OutputDir() + QLatin1Char('/') + file;
    QVERIFY(image.save(path));
    qInfo("wrote %s (%dx%d)", qPrintable(path), image.width(), image.height());
  }

  // The date boxes of the Options dialog show their hint, and a bound
  // down to the minute, whole: neither scrolls nor is cut.
  void dateBoxesShowAMinuteWhole() {
    TempProfile profile;
    QStringList cut;
    WhenModal([&](QWidget* dlg) {
      for (int id : {IDC_SINCE, IDC_UNTIL}) {
        auto* box = Item<QLineEdit>(dlg, id);
        if (!box) {
          cut << QStringLiteral("no box %1").arg(id);
          continue;
        }
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
        // Qt keeps 2 pixels free on either side of the text.
        const int room = box->contentsRect().width() - 2 * frame - 4;
        const QFontMetrics fm(box->font());
        for (const QString& text : {box->placeholderText(), QStringLiteral("2026-12-31T08:00")}) {
          if (text.isEmpty() || fm.horizontalAdvance(text) > room)
            cut << QStringLiteral("%1 \"%2\" (%4 px) in %3 px")
                       .arg(id)
                       .arg(text)
                       .arg(room)
                       .arg(fm.horizontalAdvance(text));
        }
      }
      QTest::keyClick(dlg, Qt::Key_Escape);
    });
    COptionDlg dlg;
    dlg.SetSettings(DefaultReportSettings());
    dlg.DoModal();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
  }
};

QTEST_MAIN(DialogRenderingTest)
#include "tst_dialog_rendering.moc"
