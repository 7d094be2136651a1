/*
 * Follows a system sound event from its place in the name table to the wave file played for it.
 * The index selects a freedesktop name, the name is looked up in the theme folders, and the
 * program's own Sounds folder supplies the path when no theme has a wave file for it. The folder
 * list comes from environment variables, so the tests set those through EnvScope and FakeTheme
 * lays out real files. The program's paths are shared state, which is why the fixture finalizes
 * them before InitPaths and again in its destructor.
 */
#include "sound/uSoundTheme.h"

#include "log/uLog.h"
#include "sound/uWave.h"
#include "storage/uFiles.h"
#include "support/EnvScope.h"
#include "support/RecordingOutput.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallyra {
namespace {

using test::EnvScope;
using test::TempTree;

TEST(WinSoundThemeNames, EachSystemEventHasAFreedesktopName) {
  EXPECT_STREQ(WinSoundThemeNames[0], "complete");         // SystemAsterisk, end of a scan
  EXPECT_STREQ(WinSoundThemeNames[2], "dialog-error");     // SystemHand
  EXPECT_STREQ(WinSoundThemeNames[3], "bell");             // .Default
  EXPECT_STREQ(WinSoundThemeNames[4], "dialog-warning");   // SystemExclamation
  EXPECT_STREQ(WinSoundThemeNames[12], "dialog-question"); // SystemQuestion
  for (const char* name : WinSoundThemeNames)
    EXPECT_FALSE(std::string(name).empty());
}

TEST(WinSoundIndex, FindsTheEventNamesOfTheTable) {
  EXPECT_EQ(WinSoundIndex(QStringLiteral("SystemAsterisk")), 0);
  EXPECT_EQ(WinSoundIndex(QStringLiteral(".Default")), 3);
  EXPECT_EQ(WinSoundIndex(QStringLiteral("SystemQuestion")), 12);
  // The lookup is case-sensitive, and a miss gives -1 just as an empty name does.
  EXPECT_EQ(WinSoundIndex(QStringLiteral("systemquestion")), -1);
  EXPECT_EQ(WinSoundIndex(QString()), -1);
}

TEST(SoundThemeFolders, AreTheUserDataFolderThenTheSystemOnesEachWithSounds) {
  const EnvScope home("XDG_DATA_HOME", "/home/u/data");
  // Two of the four entries survive: the relative path and the empty one between the colons are
  // dropped, and the slash that ends the last one is not doubled.
  const EnvScope dirs("XDG_DATA_DIRS", "/opt/share:relative/share::/usr/share/");
  EXPECT_EQ(SoundThemeFolders(),
            (std::vector<std::string>{"/home/u/data/sounds/", "/opt/share/sounds/",
                                      "/usr/share/sounds/"}));
}

TEST(SoundThemeFolders, FallBackToTheBaseDirectoryDefaults) {
  const EnvScope user("HOME", "/home/u");
  // A variable that is set but empty counts as unset, so the home default is built from HOME.
  const EnvScope home("XDG_DATA_HOME", "");
  const EnvScope dirs("XDG_DATA_DIRS", "");
  EXPECT_EQ(SoundThemeFolders(),
            (std::vector<std::string>{"/home/u/.local/share/sounds/", "/usr/local/share/sounds/",
                                      "/usr/share/sounds/"}));
}

// Two theme folders: a user's with a wave file, and a system one with Ogg files, a wave file
// and a folder that only looks like a sound.
class FakeTheme : public ::testing::Test {
protected:
  FakeTheme()
      : Home("XDG_DATA_HOME", Tree.Path("home")), Dirs("XDG_DATA_DIRS", Tree.Path("system")) {
    Tree.WriteFile("home/sounds/freedesktop/stereo/bell.wav", "user bell");
    Tree.WriteFile("system/sounds/freedesktop/stereo/bell.wav", "system bell");
    Tree.WriteFile("system/sounds/freedesktop/stereo/complete.wav", "complete");
    Tree.WriteFile("system/sounds/freedesktop/stereo/dialog-warning.oga", "Ogg");
    Tree.WriteFile("system/sounds/freedesktop/stereo/dialog.wav", "dialog");
    Tree.MakeFolder("system/sounds/freedesktop/stereo/dialog-question.wav");
    Tree.WriteFile("system/sounds/freedesktop/stereo/window-close.ogg", "Ogg");
    FinalizePaths();
    InitPaths(Tree.WriteFile("prog/tallyra", ""));
  }
  ~FakeTheme() override { FinalizePaths(); }

  [[nodiscard]] std::string Theme(const std::string& Name) const {
    return Tree.Path("system/sounds/freedesktop/stereo/" + Name);
  }

  // Tree has to stay above the two scopes: members are built in declaration order, and both scopes
  // are given paths below Tree.
  TempTree Tree;
  EnvScope Home;
  EnvScope Dirs;
};

TEST_F(FakeTheme, TheUsersThemeFolderComesFirst) {
  EXPECT_EQ(FindThemeSound(QStringLiteral("bell"), SoundThemeFolders()),
            Tree.Path("home/sounds/freedesktop/stereo/bell.wav"));
}

TEST_F(FakeTheme, AMissingNameIsShortenedByItsLastPart) {
  // "dialog-error" has no file; "dialog" has one.
  EXPECT_EQ(FindThemeSound(QStringLiteral("dialog-error"), SoundThemeFolders()),
            Theme("dialog.wav"));
  // Cut to "window", the name still has no file and no further part to drop, so the result is
  // empty.
  EXPECT_EQ(FindThemeSound(QStringLiteral("window-unmaximized"), SoundThemeFolders()), "");
}

TEST_F(FakeTheme, OggFilesAndFoldersArePassedOver) {
  // dialog-warning.oga cannot be read; the shorter "dialog" has a wave file.
  EXPECT_EQ(FindThemeSound(QStringLiteral("dialog-warning"), SoundThemeFolders()),
            Theme("dialog.wav"));
  EXPECT_EQ(FindThemeSound(QStringLiteral("window-close"), SoundThemeFolders()), "");
}

TEST_F(FakeTheme, SystemSoundsTakeTheThemesWaveFilesElseTheProgramsOwn) {
  EXPECT_EQ(SystemSoundFile(0), Theme("complete.wav")); // SystemAsterisk
  EXPECT_EQ(SystemSoundFile(3), Tree.Path("home/sounds/freedesktop/stereo/bell.wav"));
  EXPECT_EQ(SystemSoundFile(2), Theme("dialog.wav"));                // SystemHand
  // The path is returned although nothing was written there, so a result from SystemSoundFile is
  // no proof that the file exists.
  EXPECT_EQ(SystemSoundFile(1), Tree.Path("prog/Sounds/Close.wav")); // window-close.ogg only
  EXPECT_EQ(SystemSoundFile(13), Tree.Path("prog/Sounds/RestoreDown.wav"));
  // Both calls lie one step outside the valid indexes, 0 to WinSoundCount - 1.
  EXPECT_EQ(SystemSoundFile(-1), "");
  EXPECT_EQ(SystemSoundFile(WinSoundCount), "");
}

TEST_F(FakeTheme, PlayWinSoundPlaysTheThemeFileBeforeTheProgramsOwn) {
  // The program's own file for event 4 exists here, so taking it before the theme would show in
  // the recorded calls. The theme has dialog-warning only as Ogg, hence dialog.wav below.
  Tree.WriteFile("prog/Sounds/SystemExclamation.wav", test::WaveBytes(1, 8000, 8, "x"));
  const test::RecordingLog log;
  test::RecordingOutput output;
  PlayWinSound(0);
  PlayWinSound(4);
  EXPECT_EQ(output.Calls, (std::vector<std::string>{"file " + Theme("complete.wav"),
                                                    "file " + Theme("dialog.wav")}));
  EXPECT_TRUE(log.At(mlDebug).contains(QStringLiteral("Play windows sound SystemAsterisk.")));
}

} // namespace
} // namespace tallyra
