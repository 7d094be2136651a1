/*
 * Runs the start and the shutdown of the program with hooks in place of its windows, and checks
 * which steps run, in which order, and what is saved. InitializeApplication opens the options and
 * calls the splash and update hooks, InitializeMainForm reads the command line before it calls its
 * own hooks, and FinalizeApplication frees the main window and closes the options. They work on
 * globals such as MainIni and LastUpdate, so a test that calls InitializeApplication goes on to
 * FinalizeApplication and ClearParams.
 */
#include "app/uStart.h"

#include "app/ShellState.h"
#include "app/uCommonMenu.h"
#include "app/uWebUpdate.h"
#include "cmdline/uParams.h"
#include "log/uLog.h"
#include "platform/HttpTestServer.h"
#include "storage/uFiles.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdio>

namespace tallyra {
namespace {

// Dates count in days, so now - 0.001 is 86 seconds ago and 14.01 days is about 14 minutes past
// the period. Exactly 14 days is not yet due: the elapsed time has to exceed the period.
TEST(Start, UpdateCheckIsDueWhenThePeriodHasPassed) {
  const TDateTime now = EncodeDate(2026, 12, 15) + 0.5;
  EXPECT_TRUE(UpdateCheckDue(now, 0, 14));          // never checked
  EXPECT_TRUE(UpdateCheckDue(now, now - 0.001, 0)); // period 0: every start
  EXPECT_FALSE(UpdateCheckDue(now, now - 14, 14));
  EXPECT_TRUE(UpdateCheckDue(now, now - 14.01, 14));
  EXPECT_FALSE(UpdateCheckDue(now, now - 3, 14));
}

TEST(Start, MinimizedAnywhereSuppressesTheSplash) {
  test::ShellState state;
  GlobalParams[goShowSplashScreenWhenApplicationStarts].Bool = -1;
  EXPECT_TRUE(SplashWanted({QStringLiteral("/usr/bin/tallyra"), QStringLiteral("/home")}));
  EXPECT_FALSE(SplashWanted({QStringLiteral("tallyra"), QStringLiteral("-Minimized")}));
  // The option is found anywhere inside an argument, but its case counts, as the next line shows.
  EXPECT_FALSE(SplashWanted({QStringLiteral("tallyra"), QStringLiteral("x-Minimizedy")}));
  EXPECT_TRUE(SplashWanted({QStringLiteral("tallyra"), QStringLiteral("-minimized")}));
  GlobalParams[goShowSplashScreenWhenApplicationStarts].Bool = 0;
  EXPECT_FALSE(SplashWanted({QStringLiteral("tallyra")}));
}

// The whole start and shutdown with an update server that cannot be reached: one warning,
// LastUpdate set anyway, and the options file written at the end.
TEST(Start, UnreachableUpdateServerWarnsOnceAndStillSetsLastUpdate) {
  test::ShellState state;
  InitPaths();
  std::remove(OptionsFileName.c_str()); // no check has run yet
  QTcpServer closed;
  // Port 0 lets the system pick a free port. It has to be read before close(), since a server that
  // does not listen reports port 0.
  closed.listen(QHostAddress::LocalHost, 0);
  const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
  closed.close();

  test::ScriptedResponder responder;
  int splashes = 0;
  TStartHooks hooks;
  hooks.ShowSplashScreen = [&](bool) { ++splashes; };
  hooks.CheckForUpdate = [&] { CheckForUpdate(address, QStringLiteral("2.2.47.90")); };
  const TDateTime before = Now();
  ASSERT_TRUE(InitializeApplication(false, {QStringLiteral("tallyra")}, hooks));
  ASSERT_NE(MainIni, nullptr);
  EXPECT_EQ(splashes, 1);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text,
            QStringLiteral("%1, can not receive project version from %2!"));
  EXPECT_GE(LastUpdate, before);
  const std::uint32_t runCount = RunCount;

  bool mainWindowFreed = false;
  TFinalizeHooks finalize;
  // This is true only if the options are still open when the main window goes, so it checks the
  // order of the two steps as well.
  finalize.FreeMainWindow = [&] { mainWindowFreed = MainIni != nullptr; };
  FinalizeApplication(finalize);
  EXPECT_TRUE(mainWindowFreed);
  EXPECT_EQ(MainIni, nullptr);
  EXPECT_EQ(MainLog, nullptr);
  ClearParams();

  TDIniFile written(OptionsFileName);
  // A missing key reads as -1, which differs from the run count and fails the test.
  EXPECT_EQ(
      written.ReadNum(QStringLiteral("Statistics"), QStringLiteral("RunCount"), std::int32_t{-1}),
      static_cast<std::int32_t>(runCount));
  // One second, as a fraction of a day, is allowed for what the time may lose on its way through
  // the file. A missing key reads as 0 and fails.
  EXPECT_GE(written.ReadDateTime(QStringLiteral("Options"), QStringLiteral("LastUpdate"), 0),
            before - 1.0 / 86400);
}

TEST(Start, ARestrictedStartSkipsSplashAndUpdateCheck) {
  test::ShellState state;
  InitPaths();
  int calls = 0;
  TStartHooks hooks;
  // Both hooks raise the same counter, so a call to either one fails the test.
  hooks.ShowSplashScreen = [&](bool) { ++calls; };
  hooks.CheckForUpdate = [&] { ++calls; };
  ASSERT_TRUE(InitializeApplication(true, {QStringLiteral("tallyra")}, hooks));
  EXPECT_EQ(calls, 0);
  FinalizeApplication();
  ClearParams();
}

class MainFormStart : public ::testing::TestWithParam<bool> {
protected:
  void TearDown() override {
    UserDataFolderExisted = FExisted;
    ClearParams();
  }
  // Taken when the fixture is constructed, before the test body overwrites the global.
  bool FExisted = UserDataFolderExisted;
};

TEST_P(MainFormStart, ReadsTheCommandLineThenRunsTheStepsInOrder) {
  const bool firstRun = GetParam();
  UserDataFolderExisted = !firstRun;
  test::TempTree tree;
  QStringList steps;
  // The handler refers to the local steps, so it must not run once the test body has ended.
  RegisterParam(QStringLiteral("--file"), QString(),
                [&](const QString& Value) { steps << QStringLiteral("file ") + Value; });
  TMainFormHooks hooks;
  hooks.SkinMenu = [&] { steps << QStringLiteral("skin"); };
  hooks.CreateStartMenuShortcut = [&] { steps << QStringLiteral("shortcut"); };
  hooks.ReadDesktopState = [&] { steps << QStringLiteral("desktop"); };
  hooks.TranslateMainForm = [&] { steps << QStringLiteral("translate"); };
  hooks.ShowGlobalOptions = [&] { steps << QStringLiteral("options"); };
  hooks.HideSplashScreen = [&](bool Immediately) {
    steps << (Immediately ? QStringLiteral("hide now") : QStringLiteral("hide"));
  };
  const QString folder = QString::fromStdString(tree.Root());
  // The folder is passed without --file and still reaches that handler, while the program name
  // before it does not.
  InitializeMainForm({QStringLiteral("tallyra"), folder}, hooks);
  QStringList expected = {QStringLiteral("file ") + folder, QStringLiteral("skin")};
  if (firstRun)
    expected << QStringLiteral("shortcut");
  expected << QStringLiteral("desktop") << QStringLiteral("translate");
  if (firstRun)
    expected << QStringLiteral("options");
  expected << QStringLiteral("hide");
  EXPECT_EQ(steps, expected);
}

INSTANTIATE_TEST_SUITE_P(FirstRunOrNot, MainFormStart, ::testing::Bool());

} // namespace
} // namespace tallyra
