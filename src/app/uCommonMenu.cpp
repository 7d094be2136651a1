/*
 * Holds the global options with their defaults and moves them between memory and the options file.
 * The option table is built during static initialisation and the values are derived from it, so
 * they are usable before any file is read. RWCommon then handles the older keys, the run
 * statistics, the option table and the last update moment in one pass, in the same order for
 * reading and saving.
 */
#include "app/uCommonMenu.h"

#include "app/uCommon.h"
#include "storage/uDIniFile.h"

namespace tallyra {

namespace {

constexpr const char* GlobalOptionNames[GlobalOptionCount] = {
    "goStartMenuIcon",
    "goDesktopIcon",
    "goQuickLaunchIcon",
    "goRunAfterStartUp",
    "goShowSplashScreenWhenApplicationStarts",
    "goWindowBackgroundTexture",
    "goWindowBackgroundColor",
    "goAutomaticallyCheckForUpdate",
    "goCheckForUpdateDaysPeriod"};

// The rows are indexed by TGlobalOption, so their order, that of GlobalOptionNames and that of the
// enumeration must agree. The spin row starts at 14 and ranges from 0 to 365.
std::array<TOption, GlobalOptionCount> MakeGlobalOptions() {
  std::array<TOption, GlobalOptionCount> options = {
      OptionRow(vsCheck, 1),               // goStartMenuIcon
      OptionRow(vsCheck, 1),               // goDesktopIcon
      OptionRow(vsCheck, 1),               // goQuickLaunchIcon
      OptionRow(vsCheck, 0),               // goRunAfterStartUp
      OptionRow(vsCheck, 1),               // goShowSplashScreenWhenApplicationStarts
      OptionRow(vsCheck, 1),               // goWindowBackgroundTexture
      OptionRow(vsColor, SysColorBtnFace), // goWindowBackgroundColor
      OptionRow(vsCheck, 1),               // goAutomaticallyCheckForUpdate
      OptionRow(vsSpin, 14, 0, 365)};      // goCheckForUpdateDaysPeriod
  InitOptionNames(GlobalOptionNames, options);
  return options;
}

const QString OptionsSection = QStringLiteral("Options");
const QString OldSplashKey = QStringLiteral("ViewSplashScreen");
const QString OldUpdateKey = QStringLiteral("AutomaticallyCheckForUpdate");

TCommonMenu TheCommonMenu;

} // namespace

std::array<TOption, GlobalOptionCount> GlobalOptions = MakeGlobalOptions();
// Must stay below GlobalOptions, because variables of one file are initialised from top to bottom
// and this one is computed from that table.
std::array<TParam, GlobalOptionCount> GlobalParams = DefaultParams(GlobalOptions);
TDateTime LastUpdate = 0;
TCommonMenu* CommonMenu = &TheCommonMenu;

void TCommonMenu::RWCommon(bool Save) {
  if (MainIni == nullptr)
    return;
  TDIniFile& ini = *MainIni;
  if (!Save) {
    // The older keys have to change the defaults before RWOptionsTable runs below, since
    // afterwards they could no longer influence that read.
    if (ini.ValueExists(OptionsSection, OldSplashKey))
      GlobalOptions[goShowSplashScreenWhenApplicationStarts].Default =
          ini.ReadNum(OptionsSection, OldSplashKey, std::int32_t{1});
    if (ini.ValueExists(OptionsSection, OldUpdateKey))
      GlobalOptions[goAutomaticallyCheckForUpdate].Default =
          ini.ReadNum(OptionsSection, OldUpdateKey, std::int32_t{1});
  } else {
    ini.DeleteValue(OptionsSection, OldSplashKey);
    ini.DeleteValue(OptionsSection, OldUpdateKey);
  }
  RWStatistics(&ini, Save);
  RWOptionsTable(GlobalOptions, GlobalParams, Save, QStringLiteral("Global Options"), ini);
  ini.RWDateTime(OptionsSection, QStringLiteral("LastUpdate"), LastUpdate, Save);
}

bool TCommonMenu::WindowBackgroundTexture() {
  // Tested against zero, not one, because a set option may be stored as -1, as ReadDesktopState
  // does.
  return GlobalParams[goWindowBackgroundTexture].Bool != 0;
}

std::int32_t TCommonMenu::WindowBackgroundColor() {
  return GlobalParams[goWindowBackgroundColor].Num;
}

bool GlobalOptionOn(TGlobalOption Option) {
  return GlobalParams[Option].Bool != 0;
}

} // namespace tallyra
