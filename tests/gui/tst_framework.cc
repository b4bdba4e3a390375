// The layer's own services where the shell tests cannot reach their edges:
// the profile file, the profile's location, dialog units, the font
// substitution, and the real file dialogs (in Japanese) and message boxes.
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include "framework/dialog_units.h"
#include "framework/file_dialog.h"
#include "framework/message_box.h"
#include "framework/profile.h"
#include "framework/resources.h"
#include "gui_test_support.h"
#include "ui/rank_app.h"

using namespace guitest;

namespace {

// Calls the framework layer directly and compares what it returns, writes or shows with fixed
// expectations. The profile tests feed files in temporary folders to the read and write functions;
// others check unit mapping, the chosen font and filter conversion. Tests of real dialogs queue a
// script with WhenModal, then enter DoModal or AfxMessageBox; the script runs in the dialog's
// loop, copies what it sees into the test's locals and closes the dialog, and the checks follow
// once the call returns. The process environment and the pinned font are shared state, so tests
// that change them put them back.
void WriteFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  // WriteOnly truncates, so a second call on the same path replaces the contents. A file that
  // cannot be opened is skipped without a word, and the test then fails at its own check of the
  // result.
  if (file.open(QIODevice::WriteOnly)) file.write(data);
}

}  // namespace

class FrameworkTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Qt's file dialogs keep their state in the user's configuration, read
    // once per process: here it starts empty and stays in the test's own.
    QVERIFY(m_config.isValid());
    // The variable holds for the whole process, so it has to be set before anything below reads
    // the configuration.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // A failure here makes Qt Test skip the test functions, since sizes and glyphs mean little
    // without the pinned font.
    QVERIFY2(StartShellTests(), "IPAPGothic is not installed");
  }
  // Runs after a failed test as well. A check that fails returns from the test at once, and a
  // script left waiting would still refer to that test's locals.
  void cleanup() { CancelModalScripts(); }

  // Rows give the raw bytes of a profile and the number expected from [Dovi] Key. The read passes
  // 99 as its default, so 99 in a row means that no usable value was found.
  void readProfileInt_data() {
    QTest::addColumn<QByteArray>("contents");  // "-" for no file at all
    QTest::addColumn<int>("expected");
    QTest::newRow("no file") << QByteArray("-") << 99;
    QTest::newRow("empty file") << QByteArray("") << 99;
    QTest::newRow("no section") << QByteArray("[Other]\nKey=5\n") << 99;
    QTest::newRow("no key") << QByteArray("[Dovi]\nOther=5\n") << 99;
    QTest::newRow("found") << QByteArray("[Dovi]\nKey=5\n") << 5;
    // Blanks are dropped at the ends of the line, inside the brackets and on both sides of the
    // equals sign.
    QTest::newRow("blanks around") << QByteArray("  [ Dovi ]  \n  Key  =  -12  \n") << -12;
    QTest::newRow("CR LF lines") << QByteArray("[Dovi]\r\nKey=7\r\n") << 7;
    // A section ends where the next header starts: [Dovi] exists here, but Key belongs to [Next]
    // and must not be picked up.
    QTest::newRow("key of the next section") << QByteArray("[Dovi]\n[Next]\nKey=5\n") << 99;
    QTest::newRow("letter case counts") << QByteArray("[Dovi]\nkey=5\n") << 99;
    QTest::newRow("not an integer") << QByteArray("[Dovi]\nKey=five\n") << 99;
    QTest::newRow("trailing text") << QByteArray("[Dovi]\nKey=5x\n") << 99;
    // The value is 2 to the power 32. Cut down to 32 bits it would read as 0, so getting 99 shows
    // that it is rejected and not wrapped.
    QTest::newRow("out of range") << QByteArray("[Dovi]\nKey=4294967296\n") << 99;
    QTest::newRow("smallest") << QByteArray("[Dovi]\nKey=-2147483648\n") << INT_MIN;
    QTest::newRow("no line end") << QByteArray("[Dovi]\nKey=3") << 3;
  }
  void readProfileInt() {
    QFETCH(QByteArray, contents);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/Dovi.ini");
    // "-" leaves the file missing, which is a different case from the empty row, where a file of
    // zero bytes exists.
    if (contents != "-") WriteFile(path, contents);
    QCOMPARE(AfxReadProfileInt(path, QStringLiteral("Dovi"), QStringLiteral("Key"), 99), expected);
  }

  void writeProfileIntKeepsTheRest() {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/sub/dir/Dovi.ini");
    // Creates the folders and the file.
    QVERIFY(AfxWriteProfileInt(path, QStringLiteral("Dovi"), QStringLiteral("A"), 1));
    QCOMPARE(ReadFile(path), QByteArray("[Dovi]\nA=1\n"));

    // The three writes below cover the three places an entry can go. A is replaced on its own line
    // while the A of [Other] keeps 9; C is new and goes to the end of [Dovi], before the blank
    // line; [Third] does not exist and is added at the end of the file.
    WriteFile(path, "; comment\n[Dovi]\nA=1\n\n[Other]\nA=9\nB=2\n");
    QVERIFY(AfxWriteProfileInt(path, QStringLiteral("Dovi"), QStringLiteral("A"), -5));
    QVERIFY(AfxWriteProfileInt(path, QStringLiteral("Dovi"), QStringLiteral("C"), 3));
    QVERIFY(AfxWriteProfileInt(path, QStringLiteral("Third"), QStringLiteral("D"), 4));
    QCOMPARE(ReadFile(path),
             QByteArray("; comment\n[Dovi]\nA=-5\nC=3\n\n[Other]\nA=9\nB=2\n[Third]\nD=4\n"));
    // The default of 0 differs from the stored -5 and 3, so a result other than 0 proves that the
    // key was found.
    for (const char* key : {"A", "C"})
      QVERIFY(AfxReadProfileInt(path, QStringLiteral("Dovi"), QString::fromLatin1(key), 0) != 0);
    // Only the profile and its lock file are left in the folder: the
    // temporary file was renamed over the profile.
    QCOMPARE(QDir(dir.path() + QStringLiteral("/sub/dir")).entryList(QDir::Files),
             QStringList({QStringLiteral("Dovi.ini"), QStringLiteral("Dovi.ini.lock")}));
  }

  // A profile that cannot be read is not replaced by one that has lost
  // its other entries, and a write that cannot happen reports failure.
  void writeProfileIntFailures() {
    QTemporaryDir dir;
    QString unreadable = dir.path() + QStringLiteral("/Dovi.ini");
    QVERIFY(QDir().mkpath(unreadable));  // a folder where the file should be
    QVERIFY(!AfxWriteProfileInt(unreadable, QStringLiteral("Dovi"), QStringLiteral("A"), 1));
    // Reading the folder as a profile falls back to the default, here 42.
    QCOMPARE(AfxReadProfileInt(unreadable, QStringLiteral("Dovi"), QStringLiteral("A"), 42), 42);
    QVERIFY(QFileInfo(unreadable).isDir());

    // The parent of the wanted profile is a plain file, so the folder cannot be created, whatever
    // rights the user running the test has.
    QString underAFile = dir.path() + QStringLiteral("/plain");
    WriteFile(underAFile, "x");
    QVERIFY(!AfxWriteProfileInt(underAFile + QStringLiteral("/Dovi.ini"), QStringLiteral("Dovi"),
                                QStringLiteral("A"), 1));
    QCOMPARE(ReadFile(underAFile), QByteArray("x"));
  }

  // Only a file that holds some INI line (a section, a comment or a key),
  // or nothing yet, is read and replaced; any other file under the
  // profile's name, however small, is left as it is and gives the
  // defaults.
  void profileThatIsNoIniFile_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("replaced");
    QByteArray random(2000, '\0');
    QRandomGenerator generator(6);
    for (char& c : random) c = static_cast<char>(generator.bounded(256));
    QTest::newRow("random bytes") << random << false;
    QTest::newRow("a letter") << QByteArray("Dear user,\nthis is no profile.\n") << false;
    QTest::newRow("a section behind control bytes")
        << QByteArray("\x01\x02[Dovi]\nKey=4\x7f\n") << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("blank lines") << QByteArray("\n  \r\n\n") << true;
    QTest::newRow("another section") << QByteArray("[Other]\nA=1\n") << true;
    QTest::newRow("a comment") << QByteArray("; nothing yet\n") << true;
    QTest::newRow("a key among junk") << QByteArray("\x01\x02\x03\nKey=4\n\xff\x00\n") << true;
  }
  void profileThatIsNoIniFile() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Dovi.ini");
    WriteFile(path, contents);
    const int read = AfxReadProfileInt(path, QStringLiteral("Dovi"), QStringLiteral("Key"), 99);
    QCOMPARE(AfxWriteProfileInt(path, QStringLiteral("Dovi"), QStringLiteral("Key"), 7), replaced);
    if (replaced) {
      QCOMPARE(AfxReadProfileInt(path, QStringLiteral("Dovi"), QStringLiteral("Key"), 99), 7);
    } else {
      QCOMPARE(read, 99);
      QCOMPARE(ReadFile(path), contents);
    }
  }

  // Texts come back as they were written: blanks at their ends, quotes,
  // "=" and any bytes but a line end, which is not written at all.
  void profileTexts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("stored");
    QTest::newRow("a path") << QByteArray("/home/u/会議室 3月.log") << true;
    QTest::newRow("blanks at the ends") << QByteArray("  two blanks  ") << true;
    QTest::newRow("in quotes") << QByteArray("\"quoted\"") << true;
    QTest::newRow("a quote at one end") << QByteArray("\"open") << true;
    QTest::newRow("an equals sign") << QByteArray("a=b") << true;
    QTest::newRow("a line end") << QByteArray("two\nlines") << false;
  }
  void profileTexts() {
    QFETCH(QByteArray, text);
    QFETCH(bool, stored);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Dovi.ini");
    WriteFile(path, "[Dovi]\nOld=\"kept\"\n");
    ProfileEntry number = {"Number", 5};
    ProfileText written[] = {{"Text", text}};
    QVERIFY(AfxWriteProfile(path, QStringLiteral("Dovi"), &number, 1, written, 1));
    ProfileText read[] = {{"Text", QByteArray("default")}, {"Old", QByteArray()}};
    number.value = 0;
    AfxReadProfile(path, QStringLiteral("Dovi"), &number, 1, read, 2);
    QCOMPARE(number.value, 5);
    QCOMPARE(read[0].value, stored ? text : QByteArray("default"));
    QCOMPARE(read[1].value, QByteArray("kept"));
  }

  // A null text takes its key out of its own section, wherever it stands
  // and however often; the same key elsewhere, and a file without the
  // key, are left as they were.
  void profileTextRemoved_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("among others") << QByteArray(
                                         "; c\n[Dovi]\nA=1\nGone=x\nB = 2\n[Other]\nGone=kept\n")
                                  << QByteArray("; c\n[Dovi]\nA=1\nB = 2\n[Other]\nGone=kept\n");
    QTest::newRow("twice, with blanks")
        << QByteArray("[Dovi]\n Gone = x\nGone=y\nA=1\n") << QByteArray("[Dovi]\nA=1\n");
    QTest::newRow("not there") << QByteArray("[Other]\nGone=kept\n[Dovi]\n A = 1\n\n")
                               << QByteArray("[Other]\nGone=kept\n[Dovi]\n A = 1\n\n");
  }
  void profileTextRemoved() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Dovi.ini");
    WriteFile(path, before);
    const ProfileText texts[] = {{"Gone", QByteArray()}};
    QVERIFY(AfxWriteProfile(path, QStringLiteral("Dovi"), nullptr, 0, texts, 1));
    QCOMPARE(ReadFile(path), after);
  }

  // An absolute XDG_CONFIG_HOME is used as it stands; a relative or unset one gives .config in the
  // home folder. The application object was there before these changes and still reports the new
  // place, so its path follows the current environment.
  void profileLocation() {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString home = QDir::homePath();
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    QCOMPARE(AfxProfilePath(QStringLiteral("Dovi")), QStringLiteral("/somewhere/config/Dovi.ini"));
    qputenv("XDG_CONFIG_HOME", "relative/config");
    QCOMPARE(AfxProfilePath(QStringLiteral("Dovi")), home + QStringLiteral("/.config/Dovi.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(AfxProfilePath(QStringLiteral("Dovi")), home + QStringLiteral("/.config/Dovi.ini"));
    QCOMPARE(AfxGetApp()->ProfilePath(), home + QStringLiteral("/.config/Dovi.ini"));
    // Later tests in this process must find the test's own configuration folder again.
    qputenv("XDG_CONFIG_HOME", saved);
  }

  // Corners are rounded to the nearest pixel, so that neighbouring
  // controls stay neighbours whatever the base units.
  void dialogUnits_data() {
    // A unit is a quarter of baseX across and an eighth of baseY down. For 6x12 the left edge is
    // 5*6/4 = 7.5, rounded to 8, and the right edge 95*6/4 = 142.5, rounded to 143, which gives
    // the width 135. Sizes come from the two rounded edges, not from rounding the size itself.
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    QTest::addColumn<QRect>("dlu");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("6x12") << 6 << 12 << QRect(5, 15, 90, 14) << QRect(8, 23, 135, 21);
    QTest::newRow("7x13") << 7 << 13 << QRect(5, 15, 90, 14) << QRect(9, 24, 157, 23);
    // This control starts where the one in the row above ends: 95*7/4 = 166.25 gives 166 for both.
    // Rounding the width by itself would turn 90*7/4 = 157.5 into 158 and make the first control
    // overlap this one by a pixel.
    QTest::newRow("7x13 neighbour") << 7 << 13 << QRect(95, 15, 5, 14) << QRect(166, 24, 9, 23);
    QTest::newRow("origin") << 5 << 11 << QRect(0, 0, 187, 99) << QRect(0, 0, 234, 136);
  }
  void dialogUnits() {
    QFETCH(int, baseX);
    QFETCH(int, baseY);
    QFETCH(QRect, dlu);
    QFETCH(QRect, pixels);
    QRect got = AfxMapDialogRect({baseX, baseY}, dlu.x(), dlu.y(), dlu.width(), dlu.height());
    QCOMPARE(got, pixels);
  }

  // The template's face is not installed here; a Japanese gothic takes
  // its place and its base units follow that font.
  void fontSubstitution() {
    // Takes away the font pinned at start, so that the face named in the template goes through the
    // substitution.
    AfxPinDialogFont({});
    DialogTemplate dialog{};
    dialog.fontFace = "ＭＳ Ｐゴシック";
    dialog.pointSize = 9;
    QFont font = AfxDialogFont(dialog);
    QFontInfo info(font);
    // The pin returns before the first check, because a failing check leaves the function and
    // later tests need the pinned font. The font and its info have been taken by then.
    PinLookAndFeel();
    QVERIFY2(info.family() == QLatin1String("IPAPGothic") ||
                 info.family() == QLatin1String("Noto Sans CJK JP"),
             qPrintable(info.family()));
    QCOMPARE(info.pointSize(), 9);
    DialogBaseUnits units = AfxDialogBaseUnits(font);
    QFontMetrics fm(font);
    QCOMPARE(units.y, fm.height());
    // Bounds the horizontal unit by the average width of the 52 letters, rounded to nearest; the
    // 26 is half of 52. With a total of 300 the average is 5.77 and the bound (300 + 26) / 52
    // allows 6 but not 7.
    QVERIFY(units.x * 52 <= fm.horizontalAdvance(QStringLiteral(
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) +
                                26);
  }

  // The input lists pairs of name and pattern split by bars and ends with two bars. In Qt's form
  // the patterns follow the name in brackets, separated by blanks, and *.* becomes *, since Qt's
  // wildcard *.* would miss names without a dot.
  void nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("qt");
    QTest::newRow("all files") << "All Files (*.*)|*.*||" << QStringList{"All Files (*.*) (*)"};
    QTest::newRow("two") << "Logs (*.log;*.txt)|*.log;*.txt|All Files (*.*)|*.*||"
                         << QStringList{"Logs (*.log;*.txt) (*.log *.txt)", "All Files (*.*) (*)"};
    QTest::newRow("none") << "" << QStringList{};
  }
  void nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, qt);
    QCOMPARE(CFileDialog::QtNameFilters(filter.toUtf8().constData()), qt);
  }

  // The real open dialog: the caller's title, the filter's name as given,
  // files without a dot listed under "All Files (*.*)", the initial file
  // name, and the mode in which a file must exist.
  void realOpenDialog() {
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/README"), "x");
    WriteFile(dir.path() + QStringLiteral("/log.txt"), "x");
    CFileDialog dlg(TRUE, nullptr, (dir.path() + QStringLiteral("/log.txt")).toUtf8().constData(),
                    OFN_FILEMUSTEXIST, "All Files (*.*)|*.*||", nullptr);
    dlg.m_ofn.lpstrTitle = "入力ﾌｧｲﾙの選択";
    QString title, filterShown, initialName;
    bool dotlessListed = false, refusedMissing = false;
    WhenModal([&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      // Returning early leaves the strings empty and the flags false, so the checks after DoModal
      // fail; WhenModal closes the dialog that is still open.
      if (!fd) return;
      title = fd->windowTitle();
      // The object names here and below are those Qt gives the parts of its own dialog. A part
      // that is not found leaves its result empty and fails a check instead of crashing.
      if (auto* combo = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        filterShown = combo->currentText();
      auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* list = fd->findChild<QListView*>(QStringLiteral("listView"));
      if (edit) initialName = edit->text();
      // Qt reads the folder in the background, so the row may appear some time after the dialog.
      // The root index is fetched anew on each poll.
      dotlessListed = QTest::qWaitFor(
          [&] {
            if (!list || !list->model()) return false;
            QModelIndex root = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(root); ++r)
              if (list->model()->index(r, 0, root).data().toString() == QLatin1String("README"))
                return true;
            return false;
          },
          3000);
      // Qt's dialog refuses a name that does not exist in this mode.
      refusedMissing = fd->fileMode() == QFileDialog::ExistingFile &&
                       fd->acceptMode() == QFileDialog::AcceptOpen;
      if (edit) {
        // Let the folder's listing settle its own selection first.
        QTest::qWait(100);
        // Replaces the initial log.txt, so the path returned at the end must come from the name
        // box and not from the constructor's argument.
        edit->setText(QStringLiteral("README"));
        QTest::keyClick(edit, Qt::Key_Return);
      }
    });
    INT_PTR result = dlg.DoModal();
    QCOMPARE(title, QStringLiteral("入力ﾌｧｲﾙの選択"));
    QCOMPARE(filterShown, QStringLiteral("All Files (*.*)"));
    QCOMPARE(initialName, QStringLiteral("log.txt"));
    QVERIFY(dotlessListed);
    QVERIFY(refusedMissing);
    QCOMPARE(result, INT_PTR(IDOK));
    QCOMPARE(QString::fromStdString(dlg.GetPathName().str()),
             dir.path() + QStringLiteral("/README"));
  }

  // The real save dialog asks before it overwrites; cancelling gives
  // IDCANCEL.
  void realSaveDialog() {
    QTemporaryDir dir;
    const QString existing = dir.path() + QStringLiteral("/report.txt");
    WriteFile(existing, "old");
    CFileDialog dlg(FALSE, nullptr, existing.toUtf8().constData(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "All Files (*.*)|*.*||", nullptr);
    bool asked = false;
    WhenModal([&](QWidget* w) {
      auto* edit = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!edit) return;
      // The prompt's script has to be queued before Return is pressed, because the prompt runs its
      // own loop inside that key press. Passing w keeps the script from running on the file dialog
      // itself.
      WhenModal(
          [&](QWidget* box) {
            asked = qobject_cast<QMessageBox*>(box) != nullptr;
            if (auto* mb = qobject_cast<QMessageBox*>(box)) mb->button(QMessageBox::Yes)->click();
          },
          w);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QCOMPARE(dlg.DoModal(), INT_PTR(IDOK));
    QVERIFY(asked);
    QCOMPARE(QString::fromStdString(dlg.GetPathName().str()), existing);

    // Without an initial name there is nothing to overwrite, and Escape ends the dialog without a
    // choice.
    CFileDialog cancelled(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT, "All Files (*.*)|*.*||");
    WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    QCOMPARE(cancelled.DoModal(), INT_PTR(IDCANCEL));
  }

  // Qt's file dialog and its overwrite prompt speak the window's language
  // whatever the process's locale (this test runs under LC_ALL=C), and the
  // detail view's columns are as wide as their texts.
  void fileDialogSpeaksJapanese() {
    // Under a Japanese process locale the texts could come out right without the layer's help, and
    // the test would prove nothing.
    QVERIFY2(QLocale::system().language() != QLocale::Japanese,
             "meant to run with a process locale other than Japanese");
    QTemporaryDir dir;
    const QString existing = dir.path() + QStringLiteral("/report.txt");
    // 137 is below 1024, so the size column shows an exact number of bytes and no larger unit.
    WriteFile(existing, QByteArray(137, 'x'));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    CFileDialog dlg(FALSE, nullptr, existing.toUtf8().constData(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "All Files (*.*)|*.*||", nullptr);
    QStringList labels, buttons, headers, prompt, tooNarrow;
    QString size, folderType;
    bool listed = false, fits = false;
    WhenModal([&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      if (!fd) return;
      for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        if (auto* label = fd->findChild<QLabel*>(QLatin1String(name))) labels << label->text();
      if (auto* box = fd->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
      // The order of buttons in the box depends on the style, so the texts are sorted before they
      // are compared.
      buttons.sort();
      if (auto* detail = fd->findChild<QToolButton*>(QStringLiteral("detailModeButton")))
        detail->click();
      auto* tree = fd->findChild<QTreeView*>(QStringLiteral("treeView"));
      if (!tree || !tree->model()) return;
      QAbstractItemModel* model = tree->model();
      // Looks the row up by name on every call, as rows can move while the folder is being read.
      // An empty string means not there yet, which lets the wait below poll it.
      auto cell = [&](const QString& name, int column) {
        const QModelIndex root = tree->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
          if (model->index(r, 0, root).data().toString() == name)
            return model->index(r, column, root).data().toString();
        return QString();
      };
      listed = QTest::qWaitFor(
          [&] {
            return !cell(QStringLiteral("report.txt"), 1).isEmpty() &&
                   !cell(QStringLiteral("sub"), 2).isEmpty();
          },
          3000);
      size = cell(QStringLiteral("report.txt"), 1);
      folderType = cell(QStringLiteral("sub"), 2);
      for (int c = 0; c < 4; ++c) headers << model->headerData(c, Qt::Horizontal).toString();
      QHeaderView* header = tree->header();
      // The columns may get their widths after the listing, hence the wait. The list is cleared on
      // each poll, so a failure reports the last state seen. Column 0, the name, is not measured.
      fits = QTest::qWaitFor(
          [&] {
            tooNarrow.clear();
            for (int c = 1; c < 4; ++c) {
              // The cast is needed: sizeHintForColumn is public in QAbstractItemView but protected
              // in QTreeView.
              const int need = qMax(static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c),
                                    header->sectionSizeHint(c));
              if (header->sectionSize(c) < need)
                tooNarrow << QStringLiteral("column %1: %2 < %3")
                                 .arg(c)
                                 .arg(header->sectionSize(c))
                                 .arg(need);
            }
            return tooNarrow.isEmpty();
          },
          2000);
      WhenModal(
          [&](QWidget* box) {
            auto* mb = qobject_cast<QMessageBox*>(box);
            if (!mb) return;
            // The text goes first and the button texts after it; the checks read the text as entry
            // 0, which is empty when no prompt appeared.
            prompt << mb->text();
            for (QAbstractButton* b : mb->buttons()) prompt << b->text();
            mb->button(QMessageBox::Yes)->click();
          },
          w);
      if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QCOMPARE(dlg.DoModal(), INT_PTR(IDOK));
    QCOMPARE(labels, QStringList({QStringLiteral("アドレス:"), QStringLiteral("ファイル名(&N):"),
                                  QStringLiteral("ファイルの種類:")}));
    QCOMPARE(buttons, QStringList({QStringLiteral("キャンセル"), QStringLiteral("保存(&S)")}));
    QVERIFY(listed);
    QCOMPARE(headers, QStringList({QStringLiteral("名前"), QStringLiteral("サイズ"),
                                   QStringLiteral("タイプ"), QStringLiteral("更新日")}));
    QCOMPARE(size, QStringLiteral("137 バイト"));
    QCOMPARE(folderType, QStringLiteral("フォルダ"));
    QVERIFY2(fits, qPrintable(tooNarrow.join(QStringLiteral("; "))));
    QCOMPARE(prompt.value(0), QStringLiteral("report.txt は既に存在します。\n置き換えますか?"));
    QVERIFY(prompt.contains(QStringLiteral("はい(&Y)")));
    QVERIFY(prompt.contains(QStringLiteral("いいえ(&N)")));
  }

  void realMessageBox_data() {
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<int>("icon");
    QTest::newRow("stop") << 16u << int(QMessageBox::Critical);
    QTest::newRow("exclamation") << 48u << int(QMessageBox::Warning);
    QTest::newRow("information") << 64u << int(QMessageBox::Information);
  }
  void realMessageBox() {
    QFETCH(unsigned, type);
    QFETCH(int, icon);
    QString title, text;
    int shownIcon = -1, buttons = -1;
    Qt::WindowFlags flags;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      shownIcon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      flags = box->windowFlags();
      box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(AfxMessageBox("解析が終了しました", type), IDOK);
    QCOMPARE(title, QStringLiteral("Dovi"));
    QCOMPARE(text, QStringLiteral("解析が終了しました"));
    QCOMPARE(shownIcon, icon);
    QCOMPARE(buttons, 1);
    // A box of fixed size: a close button, and no minimize or maximize.
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  }

  // A box with details shows them open below its message, and its own
  // buttons after OK; each returns its id, OK, Esc and the close box
  // IDOK. Ctrl+C copies the whole box.
  void realMessageBoxWithDetails_data() {
    QTest::addColumn<int>("how");  // 0 OK, 1 and 2 the buttons, 3 Esc, 4 the close box
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << 0 << IDOK;
    QTest::newRow("first button") << 1 << 41;
    QTest::newRow("second button") << 2 << 42;
    QTest::newRow("Esc") << 3 << IDOK;
    QTest::newRow("close box") << 4 << IDOK;
  }
  void realMessageBoxWithDetails() {
    QFETCH(int, how);
    QFETCH(int, result);
    QStringList buttons;
    QString details, copied;
    bool detailsShown = false;
    Qt::WindowFlags flags;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return;
      flags = box->windowFlags();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      buttons.sort();
      if (auto* edit = box->findChild<QTextEdit*>()) {
        details = edit->toPlainText();
        detailsShown = edit->isVisible();
      }
      QGuiApplication::clipboard()->clear();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
      copied = QGuiApplication::clipboard()->text();
      if (how == 0) box->button(QMessageBox::Ok)->click();
      if (how == 1 || how == 2) {
        for (QAbstractButton* b : box->buttons())
          if (b->text() == (how == 1 ? QStringLiteral("開く") : QStringLiteral("フォルダ")))
            b->click();
      }
      if (how == 3) QTest::keyClick(box, Qt::Key_Escape);
      if (how == 4) box->close();
    });
    const MessageBoxButton extra[] = {{41, "開く"}, {42, "フォルダ"}};
    QCOMPARE(AfxMessageBoxEx("解析が終了しました", MB_ICONINFORMATION, "一行目\n二行目", extra, 2),
             result);
    // Besides the one that hides the details again.
    QCOMPARE(buttons.size(), 4);
    for (const char* text : {"OK", "開く", "フォルダ"})
      QVERIFY(buttons.contains(QString::fromUtf8(text)));
    QCOMPARE(details, QStringLiteral("一行目\n二行目"));
    QVERIFY(detailsShown);
    const QString line = QStringLiteral("---------------------------\n");
    QCOMPARE(copied, line + QStringLiteral("Dovi\n") + line +
                         QStringLiteral("解析が終了しました\n") + line +
                         QStringLiteral("一行目\n二行目\n") + line);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  }

  // Ctrl+C in a box with a message alone copies its title and message.
  void ctrlCCopiesAPlainBox() {
    QString copied;
    WhenModal([&](QWidget* w) {
      QGuiApplication::clipboard()->clear();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
      copied = QGuiApplication::clipboard()->text();
      QTest::keyClick(w, Qt::Key_Return);
    });
    QCOMPARE(AfxMessageBox("入力ファイルがオープンできませんでした", MB_ICONSTOP), IDOK);
    const QString line = QStringLiteral("---------------------------\n");
    QCOMPARE(copied, line + QStringLiteral("Dovi\n") + line +
                         QStringLiteral("入力ファイルがオープンできませんでした\n") + line);
  }

  // The real save dialog with a default extension: a name without one
  // takes the chosen type's, a type of every file adds none, a name with
  // one keeps it, and the initial name's extension chooses the type. An
  // empty name opens in the initial folder.
  void saveDialogAddsTheTypesExtension_data() {
    QTest::addColumn<QString>("initial");  // the initial file name, in the folder or not
    QTest::addColumn<int>("type");         // the type chosen, -1 to leave it
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("text, the first type") << "" << -1 << "report"
                                          << "report.txt";
    QTest::newRow("CSV chosen") << "" << 2 << "report"
                                << "report.csv";
    QTest::newRow("every file chosen") << "" << 1 << "report"
                                       << "report";
    QTest::newRow("a name with its own extension") << "" << -1 << "report.log"
                                                   << "report.log";
    QTest::newRow("the initial name's type") << "old.csv" << -1 << "report"
                                             << "report.csv";
  }
  void saveDialogAddsTheTypesExtension() {
    QFETCH(QString, initial);
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    const QByteArray folder = dir.path().toUtf8();
    const QByteArray name =
        initial.isEmpty() ? QByteArray() : (dir.path() + '/' + initial).toUtf8();
    CFileDialog dlg(FALSE, "txt", initial.isEmpty() ? nullptr : name.constData(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "テキスト (*.txt)|*.txt|All Files (*.*)|*.*|CSV (*.csv)|*.csv||", nullptr);
    dlg.m_ofn.lpstrInitialDir = folder.constData();
    QString openedIn;
    WhenModal([&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      if (!fd) return;
      openedIn = fd->directory().absolutePath();
      if (type >= 0) {
        if (auto* combo = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
          // As a user's choice arrives.
          combo->setCurrentIndex(type);
          emit combo->activated(type);
          emit combo->textActivated(combo->itemText(type));
        }
      }
      if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
      }
    });
    QCOMPARE(dlg.DoModal(), INT_PTR(IDOK));
    QCOMPARE(openedIn, dir.path());
    QCOMPARE(QString::fromStdString(dlg.GetPathName().str()),
             dir.path() + QLatin1Char('/') + chosen);
  }

 private:
  // Lives as long as the test object, so the configuration folder outlasts the tests and is
  // removed after them.
  QTemporaryDir m_config;
};

// Creates the QApplication before the tests run. The .moc file is included below because the class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(FrameworkTest)
#include "tst_framework.moc"
