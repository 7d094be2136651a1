#include "app/uGlobalOptions.h"

#include "app/fOptions.h"
#include "app/uDesktop.h"
#include "app/uSplash.h"
#include "controls/uDForm.h"
#include "log/uMsg.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace tallyra {

namespace {

TDesktopItemHook& DesktopItemHook() {
  static TDesktopItemHook hook;
  return hook;
}

} // namespace

bool ShowGlobalOptions() {
  return OptionsDialog(QStringLiteral("Global Options"), GlobalOptions, GlobalParams,
                       GlobalOptionChanged);
}

void RepaintAllForms() {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* form = qobject_cast<TDForm*>(widget))
      form->ApplyWindowBackground();
    else
      widget->update();
  }
}

void GlobalOptionChanged(int OptionIndex) {
  const auto option = static_cast<TGlobalOption>(OptionIndex);
  switch (option) {
  case goStartMenuIcon:
  case goDesktopIcon:
  case goQuickLaunchIcon:
  case goRunAfterStartUp: {
    const bool on = GlobalOptionOn(option);
    QString reason;
    const bool done = DesktopItemHook() ? DesktopItemHook()(option, on, reason)
                                        : DesktopOptionAction(option, on, reason);
    if (done)
      return;
    // Not done: the option goes back to what the desktop shows, and the user is told why
    // unless there is no place for the item at all (no home folder).
    GlobalParams[OptionIndex].Bool = on ? 0 : -1;
    if (!reason.isEmpty())
      Warning(QStringLiteral("%1 could not be changed: %2"),
              {GlobalOptions[OptionIndex].Name, reason});
    return;
  }
  case goShowSplashScreenWhenApplicationStarts:
    if (GlobalOptionOn(option))
      ShowSplashScreen(false);
    else
      HideSplashScreen(true);
    return;
  case goWindowBackgroundTexture:
  case goWindowBackgroundColor:
    RepaintAllForms();
    return;
  default:
    return; // used at the next start
  }
}

void SetDesktopItemHook(TDesktopItemHook Hook) {
  DesktopItemHook() = std::move(Hook);
}

} // namespace tallyra
