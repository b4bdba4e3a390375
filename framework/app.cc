#include "framework/app.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextBrowser>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

#include "framework/icons.h"
#include "framework/modal_hooks.h"
#include "framework/modal_loop.h"
#include "framework/profile.h"
#include "framework/resources.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* lpszAppName) : m_pszAppName(lpszAppName) { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

QString CWinApp::AppName() const {
  if (m_pszAppName) return QString::fromUtf8(m_pszAppName);
  const ResourceTable* resources = AfxGetResources();
  if (resources && resources->version && resources->version->internalName)
    return QString::fromUtf8(resources->version->internalName);
  return QCoreApplication::applicationName();
}

QString CWinApp::ProfilePath() const { return AfxProfilePath(AppName()); }

HICON CWinApp::LoadIcon(UINT nIDResource) const { return AfxLoadIconResource(nIDResource); }

int CWinApp::GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault) {
  return AfxReadProfileInt(ProfilePath(), QString::fromUtf8(lpszSection),
                           QString::fromUtf8(lpszEntry), nDefault);
}

BOOL CWinApp::WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue) {
  return AfxWriteProfileInt(ProfilePath(), QString::fromUtf8(lpszSection),
                            QString::fromUtf8(lpszEntry), nValue)
             ? TRUE
             : FALSE;
}

void CWinApp::SetCommandLine(int argc, const char* const* argv) {
  m_args.clear();
  for (int i = 1; i < argc; ++i) m_args.emplace_back(argv[i]);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) const {
  bool optionsEnded = false;
  for (const std::string& arg : m_args) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') continue;
    // Some desktops hand over a URL where a path was asked for.
    const QUrl url(QString::fromUtf8(arg.c_str()), QUrl::StrictMode);
    if (arg.compare(0, 5, "file:") == 0 && url.isValid() && url.isLocalFile()) {
      rCmdInfo.m_strFileName = url.toLocalFile().toUtf8().toStdString();
    } else {
      rCmdInfo.m_strFileName = arg;
    }
    return;
  }
}

void CWinApp::OnHelp() {
  const ResourceTable* resources = AfxGetResources();
  if (!resources || !resources->helpPage) return;
  QFile file(QString::fromUtf8(resources->helpPage));
  if (!file.open(QIODevice::ReadOnly)) return;
  QString html = QString::fromUtf8(file.readAll());

  // The dialogs are modal, so the help is shown as a modal window of its
  // own, closed like any other, and without a parent like the dialogs:
  // without a window manager a child window leaves its parent inactive
  // when it closes, and the parent's access keys dead.
  QDialog viewer;
  viewer.setObjectName(QStringLiteral("helpViewer"));
  auto* layout = new QVBoxLayout(&viewer);
  auto* browser = new QTextBrowser(&viewer);
  browser->setOpenExternalLinks(true);
  browser->setHtml(html);
  layout->addWidget(browser);
  viewer.setWindowTitle(browser->documentTitle());
  viewer.resize(480, 400);
  AfxExecModal(viewer);
}

void AfxLoadQtTranslations() {
  static bool loaded = false;
  const ResourceTable* resources = AfxGetResources();
  if (loaded || !qApp || !resources || !resources->version) return;
  // The low ten bits of a Windows language id are the language; 0x11,
  // Japanese, is the one the program's resources are in.
  if ((resources->version->language & 0x3FF) != 0x11) return;
  const QLocale locale(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(locale);
  auto* translator = new QTranslator(qApp);
  if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;  // not installed: Qt's own texts stay in English
  }
  loaded = true;
}

int AfxWinMain(int argc, char* argv[]) {
  QApplication qtApp(argc, argv);
  AfxLoadQtTranslations();
  // The program ends when InitInstance returns, not when a window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  app->SetCommandLine(argc, argv);
  QCoreApplication::setApplicationName(app->AppName());
  if (const ResourceTable* resources = AfxGetResources()) {
    if (resources->version && resources->version->fileVersionText) {
      const int* v = resources->version->fileVersion;
      QCoreApplication::setApplicationVersion(
          QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]));
    }
  }
  if (app->InitInstance()) qtApp.exec();
  return app->ExitInstance();
}
