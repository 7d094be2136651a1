/*
 * Checks how the global options travel between the options file and memory. RWCommon(false) loads
 * them, RWCommon(true) saves them, and both work on the file MainIni points to. Each test writes a
 * small file, loads it and looks at GlobalParams or LastUpdate; several then save and inspect the
 * keys. The cases cover keys under an older section, values out of range, a file without entries
 * and no file at all.
 */
#include "app/uCommonMenu.h"

#include "app/ShellState.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

class GlobalOptionsFile : public ::testing::Test {
protected:
  // Writes the content to a file and makes it the current options file. RWCommon takes no file
  // argument, so MainIni must point to the new object before it is called.
  TDIniFile& Open(const std::string& Content) {
    FIni = std::make_unique<TDIniFile>(FTree.WriteFile("o.ini", Content));
    MainIni = FIni.get();
    return *FIni;
  }
  QString Global(const char* Key) {
    // The fallback text tells an absent key from one that was stored as 0.
    return FIni->ReadString(QStringLiteral("Global Options"), QString::fromLatin1(Key),
                            QStringLiteral("missing"));
  }

  test::ShellState FState;
  test::TempTree FTree;
  // Declared after the temporary folder, so the file object is destroyed while its folder still
  // exists.
  std::unique_ptr<TDIniFile> FIni;
};

TEST_F(GlobalOptionsFile, TheTableHasTheNamesDefaultsAndRanges) {
  EXPECT_EQ(GlobalOptions[goShowSplashScreenWhenApplicationStarts].Name,
            QStringLiteral("ShowSplashScreenWhenApplicationStarts"));
  EXPECT_EQ(GlobalOptions[goCheckForUpdateDaysPeriod].Name,
            QStringLiteral("CheckForUpdateDaysPeriod"));
  EXPECT_EQ(GlobalOptions[goCheckForUpdateDaysPeriod].Maximum, 365);
  // The lowest 32-bit number, because system colours are stored as negative values.
  EXPECT_EQ(GlobalOptions[goWindowBackgroundColor].Minimum,
            std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(GlobalOptions[goRunAfterStartUp].Default, 0);
}

TEST_F(GlobalOptionsFile, OldSplashKeyTurnsTheSplashOffAndGoesAwayOnSave) {
  Open("\r\n[Options]\r\nViewSplashScreen=0\r\n");
  CommonMenu->RWCommon(false);
  EXPECT_FALSE(GlobalOptionOn(goShowSplashScreenWhenApplicationStarts));
  // This key stands in neither section, so the option comes out on without being stored.
  EXPECT_TRUE(GlobalOptionOn(goAutomaticallyCheckForUpdate));

  CommonMenu->RWCommon(true);
  EXPECT_FALSE(FIni->ValueExists(QStringLiteral("Options"), QStringLiteral("ViewSplashScreen")));
  EXPECT_EQ(Global("ShowSplashScreenWhenApplicationStarts"), QStringLiteral("0"));
}

TEST_F(GlobalOptionsFile, ANewKeyWinsOverTheOldOne) {
  // The two sections disagree on purpose: the older one says off, the newer one says on.
  Open("\r\n[Options]\r\nAutomaticallyCheckForUpdate=0\r\n"
       "\r\n[Global Options]\r\nAutomaticallyCheckForUpdate=1\r\n");
  CommonMenu->RWCommon(false);
  EXPECT_TRUE(GlobalOptionOn(goAutomaticallyCheckForUpdate));
  // Saving removes the older key even though its value was not used.
  CommonMenu->RWCommon(true);
  EXPECT_FALSE(
      FIni->ValueExists(QStringLiteral("Options"), QStringLiteral("AutomaticallyCheckForUpdate")));
}

TEST_F(GlobalOptionsFile, StoredValuesAreBroughtIntoRange) {
  Open("\r\n[Global "
       "Options]\r\nStartMenuIcon=2\r\nDesktopIcon=-1\r\nCheckForUpdateDaysPeriod=999\r\n");
  CommonMenu->RWCommon(false);
  // A 2 does not count as on, while the -1 of the next option does.
  EXPECT_FALSE(GlobalOptionOn(goStartMenuIcon));
  EXPECT_TRUE(GlobalOptionOn(goDesktopIcon));
  EXPECT_EQ(GlobalParams[goCheckForUpdateDaysPeriod].Num, 365);

  // The other end of the range: -5 is raised to 0.
  Open("\r\n[Global Options]\r\nCheckForUpdateDaysPeriod=-5\r\n");
  CommonMenu->RWCommon(false);
  EXPECT_EQ(GlobalParams[goCheckForUpdateDaysPeriod].Num, 0);
}

TEST_F(GlobalOptionsFile, SavesDefaultsStatisticsAndLastUpdate) {
  Open("");
  CommonMenu->RWCommon(false);
  EXPECT_EQ(LastUpdate, 0.0);
  EXPECT_EQ(TCommonMenu::WindowBackgroundColor(), SysColorBtnFace);
  EXPECT_TRUE(TCommonMenu::WindowBackgroundTexture());
  LastUpdate = EncodeDate(2026, 12, 1) + EncodeTime(10, 30, 0, 0);
  CommonMenu->RWCommon(true);
  EXPECT_EQ(Global("WindowBackgroundColor"), QStringLiteral("-16777201"));
  EXPECT_EQ(Global("CheckForUpdateDaysPeriod"), QStringLiteral("14"));
  EXPECT_EQ(Global("RunAfterStartUp"), QStringLiteral("0"));
  EXPECT_TRUE(FIni->ValueExists(QStringLiteral("Statistics"), QStringLiteral("RunCount")));
  // Only the start is compared, so digits after the seconds may follow.
  EXPECT_TRUE(FIni->ReadString(QStringLiteral("Options"), QStringLiteral("LastUpdate"), {})
                  .startsWith(QStringLiteral("2026-12-01 10:30:00")));

  // Cleared in memory, so the value checked next can only come from the file.
  LastUpdate = 0;
  CommonMenu->RWCommon(false);
  EXPECT_DOUBLE_EQ(LastUpdate, EncodeDate(2026, 12, 1) + EncodeTime(10, 30, 0, 0));
}

TEST_F(GlobalOptionsFile, NothingHappensWithoutAnOptionsFile) {
  MainIni = nullptr;
  // With no file to read, the load must leave this value alone.
  GlobalParams[goDesktopIcon].Bool = 0;
  CommonMenu->RWCommon(false);
  EXPECT_FALSE(GlobalOptionOn(goDesktopIcon));
}

} // namespace
} // namespace tallyra
