// The program entry: starts the services in their fixed order, creates the main window, runs
// the message loop and shuts down in the reverse order, the log last so that every step can
// still log.

#include "cmdline/uParams.h"
#include "i18n/uDictionary.h"
#include "i18n/uFormTranslation.h"
#include "log/uLog.h"
#include "main/uMain.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

#include <QApplication>

int main(int argc, char** argv) {
  using namespace tallyra;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tallyra"));

  // InitializeApplication.
  // Single-instance check: comes with the application shell.
  InitPaths();
  InitializeLog();
  InitializeMainIni();
  // The shell's settings routine (global options, last update check, run statistics)
  // registers with MainIni here.
  InitializeDictionary();
  // Splash screen and automatic update check: come with the application shell.

  auto* window = new TfMain;

  // InitializeMainForm.
  RegisterDefaultParams();
  ReadCommandArguments(QApplication::arguments());
  // Menu skin of the window's first popup menu, the Start Menu shortcut on the first run and
  // the four desktop options: come with the application shell.
  TranslateForm(window);
  // Global options dialog on the first run and the splash fade-out: come with the shell.

  window->AddStartFolder();
  window->show();
  QApplication::exec();

  // FinalizeApplication.
  // Unregistering the shell's settings routine, releasing the event sounds and the offered
  // folder commands: come with their units.
  delete window;
  FinalizeDictionary();
  FinalizeMainIni();
  FinalizeLog();
  return 0;
}
