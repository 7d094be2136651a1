// The program entry: starts the services in their fixed order, creates the main window, runs
// the message loop and shuts down in the reverse order, the log last so that every step can
// still log.

#include "app/uDesktop.h"
#include "app/uFileExt.h"
#include "app/uGlobalOptions.h"
#include "app/uMultiIns.h"
#include "app/uProjectInfo.h"
#include "app/uSplash.h"
#include "app/uStart.h"
#include "app/uWebUpdate.h"
#include "app/uWindowSkin.h"
#include "cmdline/uParams.h"
#include "controls/uDMemo.h"
#include "controls/uMenuSkin.h"
#include "i18n/uFormTranslation.h"
#include "log/uMsgDlg.h"
#include "main/uMain.h"
#include "sound/uSounds.h"
#include "storage/uFiles.h"
#include "storage/uWatchActivation.h"
#include "text/uOutputFormat.h"

#include <QApplication>
#include <QMenu>

#include <cstdio>

int main(int argc, char** argv) {
  using namespace tallyra;
  {
    // "--help" and "--version" answer in the terminal, before any window or display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
      arguments << QString::fromLocal8Bit(argv[i]);
    if (const QString answer = TerminalAnswer(arguments, ProjectInfo(piProductVersion));
        !answer.isEmpty()) {
      std::fputs(qUtf8Printable(answer), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tallyra"));
  ReadLocaleFormats();
  InstallWindowBackgroundHooks();
  InstallWatchActivation();
  InstallMessageDialog();

  // The command line as the path list writes paths: a folder whose name is not valid UTF-8
  // keeps its bytes ("\xHH"), where Qt's own list would replace them.
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << PathToEditText(argv[i]);
  TStartHooks startHooks;
  startHooks.ShowSplashScreen = ShowSplashScreen;
  // The update check never holds the start: its answer comes while the window is in use,
  // and a newer version is offered only once the window is up, the splash gone and no scan
  // running.
  startHooks.CheckForUpdate = [] {
    CheckForUpdateLater([] {
      return (fSplash != nullptr && fSplash->isVisible()) || fMain == nullptr ||
             !fMain->isVisible() || fMain->Engine().RunState != rsIdle;
    });
  };
  // False: the command line went to the instance that runs already.
  if (!InitializeApplication(false, arguments, startHooks))
    return 1;

  InstallSounds();
  auto* window = new TfMain; // becomes fMain

  // A later start brings the window up unless the user has minimised it.
  SetInstanceActivateHook([window] {
    if (window->isMinimized())
      return;
    if (window->isHidden()) {
      window->show();
      return;
    }
    window->raise();
    window->activateWindow();
  });
  // "Exit" closes the window once the event loop runs, so the normal shutdown follows.
  SetDefaultParamHooks(
      {[window] { window->setWindowState(Qt::WindowMinimized); },
       [window] { QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection); }});

  TMainFormHooks formHooks;
  // The first run puts the program into the desktop's application menu; every start shows
  // the desktop options as the desktop has them.
  formHooks.CreateStartMenuShortcut = [] { (void)ProgramShortcut(skStartMenu, saCreate); };
  formHooks.ReadDesktopState = ReadDesktopState;
  formHooks.TranslateMainForm = [window] { TranslateForm(window); };
  formHooks.HideSplashScreen = HideSplashScreen;
  // Every popup menu of the window gets the menu skin, so that the program looks like one.
  formHooks.SkinMenu = [window] {
    for (QMenu* menu : window->findChildren<QMenu*>())
      SkinMenu(menu);
  };
  // The first run opens the global options once the main window is up.
  formHooks.ShowGlobalOptions = [window] {
    QMetaObject::invokeMethod(
        window,
        [] {
          HideSplashScreen(true); // the splash never covers a dialog
          (void)ShowGlobalOptions();
        },
        Qt::QueuedConnection);
  };
  InitializeMainForm(arguments, formHooks);

  window->AddStartFolder();
  window->show();
  // Ready to type or paste a folder at once.
  window->MemoAD->setFocus(Qt::OtherFocusReason);
  QApplication::exec();

  TFinalizeHooks finalizeHooks;
  finalizeHooks.ReleaseSounds = FreeSounds;
  finalizeHooks.FreeFileTypes = FreeFileTypes;
  finalizeHooks.FreeMainWindow = [&window] {
    // A later start's command line that arrives while the rest shuts down (a question of the
    // options file's save runs an event loop) must not reach the freed window.
    SetInstanceActivateHook({});
    SetDefaultParamHooks({});
    delete window;
    window = nullptr;
  };
  FinalizeApplication(finalizeHooks);
  FinalizeMessageDialog();
  delete fSplash;
  return 0;
}
