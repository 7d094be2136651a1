#pragma once

// The nine global options of the program (GlobalOptions, their values GlobalParams), the
// moment of the last update check (LastUpdate) and the shell's settings routine
// TCommonMenu::RWCommon, which stores them with the run statistics in the options file.
//
// Callers may rely on:
// - From program start the values hold their defaults; RWCommon reads them from section
//   "Global Options" (two keys of an older layout in section "Options" only change the
//   defaults, and the next save removes them).
// - Colours are stored as plain integers; system colours are negative (SysColorBtnFace).

#include "app/uOptions.h"
#include "common/uTypes.h"

#include <array>
#include <cstdint>

namespace tallyra {

enum TGlobalOption : std::uint8_t {
  goStartMenuIcon,
  goDesktopIcon,
  goQuickLaunchIcon,
  goRunAfterStartUp,
  goShowSplashScreenWhenApplicationStarts,
  goWindowBackgroundTexture,
  goWindowBackgroundColor,
  goAutomaticallyCheckForUpdate,
  goCheckForUpdateDaysPeriod
};
inline constexpr int GlobalOptionCount = 9;

// The system button-face colour as a stored colour value.
inline constexpr std::int32_t SysColorBtnFace = -16777201;

extern std::array<TOption, GlobalOptionCount> GlobalOptions;
extern std::array<TParam, GlobalOptionCount> GlobalParams;
// The last update check; 0 = never.
extern TDateTime LastUpdate;

class TCommonMenu {
public:
  // Reads (Save false) or writes (Save true) the global options, the run statistics and
  // LastUpdate in MainIni. Does nothing while there is no MainIni.
  void RWCommon(bool Save);

  // The values the form and menu skins read.
  [[nodiscard]] static bool WindowBackgroundTexture();
  [[nodiscard]] static std::int32_t WindowBackgroundColor();
};

// The one instance; its RWCommon is registered with MainIni at start.
extern TCommonMenu* CommonMenu;

// Whether a global check option is on.
[[nodiscard]] bool GlobalOptionOn(TGlobalOption Option);

} // namespace tallyra
