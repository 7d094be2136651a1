/*
 * Brings the services up before the main window, finishes the start once it exists, and takes
 * everything down after the event loop. Later steps rely on earlier ones: settings are registered
 * with MainIni before the global options are tested, and shutdown unregisters them while MainIni
 * still exists. Window work goes through hooks, and an empty hook is skipped or, for the update
 * check, replaced by the default.
 */
#include "app/uStart.h"

#include "app/uCommonMenu.h"
#include "app/uMultiIns.h"
#include "app/uWebUpdate.h"
#include "cmdline/uParams.h"
#include "i18n/uDictionary.h"
#include "log/uLog.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

namespace tallyra {

namespace {

TRWOptions CommonRW() {
  return TRWOptions::Of<&TCommonMenu::RWCommon>(CommonMenu);
}

void Run(const std::function<void()>& Hook) {
  if (Hook)
    Hook();
}

} // namespace

bool UpdateCheckDue(TDateTime Now_, TDateTime LastUpdate_, int Period) {
  // Exactly Period days is not yet due: with a period of 7, 7.0 gives false and 7.01 gives true.
  return Now_ - LastUpdate_ > static_cast<TDateTime>(Period);
}

bool SplashWanted(const QStringList& Arguments) {
  return GlobalOptionOn(goShowSplashScreenWhenApplicationStarts) &&
         !Arguments.join(QLatin1Char(' ')).contains(QStringLiteral("-Minimized"));
}

bool InitializeApplication(bool Restricted, const QStringList& Arguments,
                           const TStartHooks& Hooks) {
  InitPaths();
  if (!Restricted) {
    if (!InitInstance(Arguments))
      return false;
    InitializeLog();
  }
  InitializeMainIni();
  MainIni->RegisterRW(CommonRW());
  InitializeDictionary();
  if (!Restricted) {
    if (SplashWanted(Arguments) && Hooks.ShowSplashScreen)
      Hooks.ShowSplashScreen(true);
    if (GlobalOptionOn(goAutomaticallyCheckForUpdate) &&
        UpdateCheckDue(Now(), LastUpdate, GlobalParams[goCheckForUpdateDaysPeriod].Num)) {
      if (Hooks.CheckForUpdate)
        Hooks.CheckForUpdate();
      else
        CheckForUpdate();
      // Set without looking at a result, so the next check waits a full period whatever came of
      // this one.
      LastUpdate = Now();
    }
  }
  return true;
}

void InitializeMainForm(const QStringList& Arguments, const TMainFormHooks& Hooks) {
  RegisterDefaultParams();
  ReadCommandArguments(Arguments);
  Run(Hooks.SkinMenu);
  // A user data folder that did not exist before marks the first run.
  if (!UserDataFolderExisted)
    Run(Hooks.CreateStartMenuShortcut);
  Run(Hooks.ReadDesktopState);
  Run(Hooks.TranslateMainForm);
  if (!UserDataFolderExisted)
    Run(Hooks.ShowGlobalOptions);
  if (Hooks.HideSplashScreen)
    Hooks.HideSplashScreen(false);
}

void FinalizeApplication(const TFinalizeHooks& Hooks) {
  if (MainIni != nullptr)
    MainIni->UnregisterRW(CommonRW());
  Run(Hooks.ReleaseSounds);
  Run(Hooks.FreeFileTypes);
  Run(Hooks.FreeMainWindow);
  // The dictionary still writes to MainIni, so it goes first.
  FinalizeDictionary();
  FinalizeMainIni();
  FinalizeLog();
  FinalizeInstance();
}

} // namespace tallyra
