#pragma once

// The program's start and shutdown around the main window, in a fixed order so that every
// service can still log and write its settings while it closes. Steps that need windows
// (splash screen, menu skin, translation, dialogs, desktop shortcuts) are reached through
// hooks, so this unit needs no widget.
//
// The program entry calls, in this order: InitializeApplication (return 1 when it gives
// false), create the main window, InitializeMainForm, add StartFolder to an empty path list,
// run the event loop, FinalizeApplication, return 0.

#include "common/uTypes.h"

#include <QStringList>

#include <functional>

namespace tallyra {

struct TStartHooks {
  std::function<void(bool WaitCursor)> ShowSplashScreen;
  // The update check; when empty, CheckForUpdate of uWebUpdate.
  std::function<void()> CheckForUpdate;
};

// Everything that must exist before the main window: unless Restricted the single-instance
// check (false: the command line went to the running instance; end with exit code 1) and
// the log; then MainIni with the shell's settings routine (global options, LastUpdate, run
// statistics), the dictionary, and unless Restricted the splash screen (when its option is
// on and no argument contains "-Minimized") and the update check when it is due, after
// which LastUpdate is now. Arguments: the command line, the program first.
[[nodiscard]] bool InitializeApplication(bool Restricted, const QStringList& Arguments,
                                         const TStartHooks& Hooks = {});

// Whether the automatic update check is due: the days since LastUpdate exceed Period.
[[nodiscard]] bool UpdateCheckDue(TDateTime Now_, TDateTime LastUpdate_, int Period);
// Whether the splash screen is shown for this command line.
[[nodiscard]] bool SplashWanted(const QStringList& Arguments);

struct TMainFormHooks {
  std::function<void()> SkinMenu;                // the main window's first popup menu
  std::function<void()> CreateStartMenuShortcut; // first run only
  std::function<void()> ReadDesktopState;        // the four desktop options from the desktop
  std::function<void()> TranslateMainForm;
  std::function<void()> ShowGlobalOptions; // first run only; waits for the dialog
  std::function<void(bool Immediately)> HideSplashScreen;
};

// Everything that needs the main window, right after it was created: the standard
// command-line parameters and the reading of Arguments (the program first), then the hooks
// in the order of TMainFormHooks.
void InitializeMainForm(const QStringList& Arguments, const TMainFormHooks& Hooks = {});

struct TFinalizeHooks {
  std::function<void()> ReleaseSounds;
  std::function<void()> FreeFileTypes;
  std::function<void()> FreeMainWindow;
};

// After the event loop: writes the shell's settings (global options, run statistics,
// LastUpdate), runs the hooks, frees the dictionary (which writes the language), MainIni
// (which saves the file when it changed), the log last, and closes the single-instance
// channel.
void FinalizeApplication(const TFinalizeHooks& Hooks = {});

} // namespace tallyra
