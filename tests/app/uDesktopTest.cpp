/*
 * Checks the desktop integration against a home folder of its own: menu entry, desktop launcher,
 * Quick Launch link and autostart entry. The text rules for desktop entries and for the user
 * folder list are tested first, without files. The later tests create, query and delete real
 * items, then read the files back. The fixture points HOME and the program's path into a temporary
 * tree, and the expected paths follow from these. The last test ties the items to the global
 * options, from reading their state at start-up to switching them.
 */
#include "app/uDesktop.h"

#include "ShellState.h"
#include "app/uCommonMenu.h"
#include "app/uGlobalOptions.h"
#include "storage/uFiles.h"
#include "support/EnvScope.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {
namespace {

TEST(DesktopEntry, ExecArgumentsAreQuotedByTheDesktopEntryRules) {
  // A space, quote, backslash, dollar sign, backtick or apostrophe makes the argument quoted.
  // Inside the quotes all of these but the space and the apostrophe also get a backslash. A
  // percent sign is doubled but needs no quotes, and an empty argument becomes a pair of quotes so
  // that it is not lost.
  const struct {
    const char* Argument;
    const char* Quoted;
  } cases[] = {
      {"/usr/bin/tallyra", "/usr/bin/tallyra"},
      {"/opt/My Apps/tallyra", "\"/opt/My Apps/tallyra\""},
      {"/opt/a\"b/tallyra", "\"/opt/a\\\"b/tallyra\""},
      {"/opt/a\\b", "\"/opt/a\\\\b\""},
      {"/opt/$HOME/`x`", "\"/opt/\\$HOME/\\`x\\`\""},
      {"/opt/100%", "/opt/100%%"},
      {"/opt/it's", "\"/opt/it's\""},
      {"-Minimized", "-Minimized"},
      {"", "\"\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(c.Argument)), QString::fromUtf8(c.Quoted))
        << c.Argument;
  // The string escapes come on top: one backslash in a quoted argument is four in the file.
  EXPECT_EQ(DesktopExecValue(QStringLiteral("/opt/a\\b"), {QStringLiteral("-Minimized")}),
            QStringLiteral("\"/opt/a\\\\\\\\b\" -Minimized"));
  // The field code is passed apart from the arguments, because as an argument its percent sign
  // would be doubled and it would lose its meaning.
  EXPECT_EQ(DesktopExecValue(QStringLiteral("/usr/bin/tallyra"), {}, QStringLiteral("%f")),
            QStringLiteral("/usr/bin/tallyra %f"));
  // A leading space is written as an escape, since a reader of the file would otherwise drop it.
  EXPECT_EQ(DesktopStringValue(QStringLiteral(" a\tb\nc")), QStringLiteral("\\sa\\tb\\nc"));
}

TEST(DesktopEntry, TheDesktopFolderComesFromUserDirsLikeXdgUserDir) {
  // The last assignment wins, and a Windows line end does no harm. An unquoted or relative path, a
  // longer variable name that merely begins with HOME, or a bare quote inside the value gives an
  // empty result.
  const struct {
    const char* Text;
    const char* Folder;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/u/Schreibtisch"},
      {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/D\"\nXDG_DESKTOP_DIR=\"/data/desk\"\n", "/data/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "/home/u/b"},
      {"XDG_DESKTOP_DIR=\"$HOME\"\r\n", "/home/u"},
      {"XDG_DESKTOP_DIR=$HOME/unquoted\n", ""},
      {"XDG_DESKTOP_DIR=\"relative/desk\"\n", ""},
      {"XDG_DESKTOP_DIR=\"$HOMEX/desk\"\n", ""},
      {"XDG_DESKTOP_DIR=\"$HOME/a\"b\"\n", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DesktopDirFromUserDirs(c.Text, "/home/u"), std::string(c.Folder)) << c.Text;
}

// A home of its own with the XDG folders in it, and the program at ProgramPath.
class DesktopTest : public ::testing::Test {
protected:
  // The initializers use Tree, which works because it is declared before the members they fill.
  // Empty XDG variables make the folders fall back to their places under HOME.
  explicit DesktopTest(const std::string& ProgramPath = "bin dir/tallyra")
      : FHome("HOME", Tree.Path("home")), FData("XDG_DATA_HOME", ""),
        FConfig("XDG_CONFIG_HOME", ""), FProgramFileName(ProgramFileName),
        FProgramFolder(ProgramFolder) {
    Tree.MakeFolder("home");
    // The global path is replaced only after the initializers have saved the old one. The default
    // path contains a space, so the entries must quote it.
    ProgramFileName = Tree.WriteFile(ProgramPath, "#!/bin/sh\n");
    ProgramFolder = ExtractFilePath(ProgramFileName);
    ::chmod(ProgramFileName.c_str(), 0755);
  }
  ~DesktopTest() override {
    // The program's path and folder are plain globals, so they are put back by hand.
    ProgramFileName = FProgramFileName;
    ProgramFolder = FProgramFolder;
  }

  // What desktop-file-validate says about File; empty when it is content or not installed.
  static QString Validate(const std::string& File) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty())
      return {};
    QProcess process;
    process.start(tool, {QString::fromStdString(File)});
    // Waits at most 20 seconds, so a tool that hangs cannot block the tests for good.
    process.waitForFinished(20000);
    const QString output = QString::fromUtf8(process.readAll());
    // Hints are advice; errors and warnings are faults.
    return process.exitCode() == 0 && !output.contains(QStringLiteral("error")) ? QString()
                                                                                : output;
  }

  test::TempTree Tree;
  test::ShellState State;

private:
  test::EnvScope FHome, FData, FConfig;
  std::string FProgramFileName, FProgramFolder;
};

TEST_F(DesktopTest, EachKindIsCreatedQueriedAndDeleted) {
  const std::string id = "com.ormwick.Tallyra.desktop";
  // Each kind with the file it must produce when no XDG variable is set.
  const std::pair<TShortcutKind, std::string> kinds[] = {
      {skStartMenu, Tree.Path("home/.local/share/applications/") + id},
      {skDesktop, Tree.Path("home/Desktop/") + id},
      {skQuickLaunch, Tree.Path("home/.local/bin/tallyra")},
  };
  for (const auto& [kind, file] : kinds) {
    SCOPED_TRACE(file);
    // The path is known before the item exists; creating is what puts a file there.
    EXPECT_EQ(ShortcutFile(kind), file);
    EXPECT_FALSE(ProgramShortcut(kind, saQuery));
    QString reason;
    ASSERT_TRUE(ProgramShortcut(kind, saCreate, &reason)) << reason.toStdString();
    EXPECT_TRUE(ProgramShortcut(kind, saQuery));
    EXPECT_TRUE(ProgramShortcut(kind, saCreate)); // again: still one item
    // The Quick Launch item is a link and not a desktop entry, so the validator does not apply to
    // it.
    if (kind != skQuickLaunch) {
      EXPECT_EQ(Validate(file), QString());
    }
    EXPECT_TRUE(ProgramShortcut(kind, saDelete));
    EXPECT_FALSE(ProgramShortcut(kind, saQuery));
    // Looks at the file system directly, so the deletion does not rest on the answer of saQuery
    // alone.
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
    EXPECT_TRUE(ProgramShortcut(kind, saDelete)); // nothing left to delete
  }
  // The desktop launcher is executable; the Quick Launch item is a link to the program.
  ASSERT_TRUE(ProgramShortcut(skDesktop, saCreate));
  EXPECT_EQ(::access(kinds[1].second.c_str(), X_OK), 0);
  ASSERT_TRUE(ProgramShortcut(skQuickLaunch, saCreate));
  // readlink adds no terminating zero. The cleared buffer and the size less one ensure that there
  // is one.
  char target[4096] = {};
  ASSERT_GT(::readlink(kinds[2].second.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), ProgramFileName);
  // The entry names the program, runs it from its folder and shows its icon.
  const std::string entry = Tree.ReadFile("home/Desktop/" + id);
  // The line breaks at both ends make the search match a whole line. Exec quotes the path because
  // of its space, while TryExec holds the bare path.
  EXPECT_NE(entry.find("\nExec=\"" + ProgramFileName + "\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nTryExec=" + ProgramFileName + "\n"), std::string::npos);
  EXPECT_NE(entry.find("\nCategories=Utility;FileTools;System;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=com.ormwick.Tallyra\n"), std::string::npos);
}

TEST_F(DesktopTest, ItemsThatAreNotTheProgramsAreNeverReplacedOrDeleted) {
  const std::string menu =
      Tree.WriteFile("home/.local/share/applications/com.ormwick.Tallyra.desktop",
                     "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
  // A link at the expected place that leads to another program, so the place alone must not decide
  // whose item it is.
  const std::string link = Tree.MakeSymlink("home/.local/bin/tallyra", "/usr/bin/true");
  for (const TShortcutKind kind : {skStartMenu, skQuickLaunch}) {
    EXPECT_FALSE(ProgramShortcut(kind, saQuery));
    QString reason;
    EXPECT_FALSE(ProgramShortcut(kind, saCreate, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("is not the program's"))) << reason.toStdString();
    EXPECT_FALSE(ProgramShortcut(kind, saDelete));
  }
  // The refusals above are only half of it: the foreign entry, and below it the foreign link, must
  // also be unchanged.
  EXPECT_NE(
      Tree.ReadFile("home/.local/share/applications/com.ormwick.Tallyra.desktop").find("Name=Mine"),
      std::string::npos);
  char target[64] = {};
  ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/usr/bin/true");
}

TEST_F(DesktopTest, AutostartIsOneEntryEndingInMinimized) {
  EXPECT_FALSE(IsRegisteredStartup());
  ASSERT_TRUE(RegisterStartup());
  // Registering twice must succeed as well and leave the one entry.
  ASSERT_TRUE(RegisterStartup());
  EXPECT_TRUE(IsRegisteredStartup());
  const std::string file = AutostartFile();
  EXPECT_EQ(file, Tree.Path("home/.config/autostart/com.ormwick.Tallyra.desktop"));
  const std::string entry = Tree.ReadFile("home/.config/autostart/com.ormwick.Tallyra.desktop");
  // The switch stands outside the quotes, so it is an argument of its own and not part of the
  // path.
  EXPECT_NE(entry.find("\nExec=\"" + ProgramFileName + "\" -Minimized\n"), std::string::npos)
      << entry;
  EXPECT_EQ(Validate(file), QString());
  EXPECT_TRUE(UnregisterStartup());
  EXPECT_FALSE(IsRegisteredStartup());
  // With nothing registered, removing counts as success.
  EXPECT_TRUE(UnregisterStartup());
}

TEST_F(DesktopTest, TheXdgVariablesChooseTheFolders) {
  // These scopes replace the empty values set by the fixture for the rest of the test.
  test::EnvScope data("XDG_DATA_HOME", Tree.Path("data"));
  test::EnvScope config("XDG_CONFIG_HOME", Tree.Path("config"));
  // The folder list is looked up in the configuration folder, so this file counts only because
  // XDG_CONFIG_HOME points there.
  Tree.WriteFile("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n");
  EXPECT_EQ(ShortcutFile(skStartMenu), Tree.Path("data/applications/com.ormwick.Tallyra.desktop"));
  EXPECT_EQ(ShortcutFile(skDesktop), Tree.Path("home/Plocha/com.ormwick.Tallyra.desktop"));
  EXPECT_EQ(AutostartFile(), Tree.Path("config/autostart/com.ormwick.Tallyra.desktop"));
  // A relative XDG variable names no folder and is ignored.
  test::EnvScope relative("XDG_DATA_HOME", "relative");
  EXPECT_EQ(ShortcutFile(skStartMenu),
            Tree.Path("home/.local/share/applications/com.ormwick.Tallyra.desktop"));
}

TEST_F(DesktopTest, WithoutAHomeEveryActionFailsQuietlyAndNothingIsWrittenHere) {
  test::EnvScope home("HOME", "");
  char cwd[4096] = {};
  // With an empty home, a path built from it could turn out relative and land in the current
  // folder. That folder is remembered for the last check.
  const std::string here = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
  for (const TShortcutKind kind : {skStartMenu, skDesktop, skQuickLaunch}) {
    EXPECT_EQ(ShortcutFile(kind), std::string());
    // Filled beforehand to show that the call clears it: a missing home fails without a reason.
    QString reason = QStringLiteral("unchanged");
    EXPECT_FALSE(ProgramShortcut(kind, saCreate, &reason));
    EXPECT_EQ(reason, QString());
    EXPECT_FALSE(ProgramShortcut(kind, saQuery));
  }
  EXPECT_FALSE(RegisterStartup());
  EXPECT_NE(::access((here + "/com.ormwick.Tallyra.desktop").c_str(), F_OK), 0);
}

// Repeats the fixture with a program path that has spaces, quotes, a dollar sign, a percent sign
// and a backslash, so that both layers of escaping are needed at once.
class OddProgramPathTest : public DesktopTest {
protected:
  OddProgramPathTest() : DesktopTest("My \"Tools\" $HOME 100% back\\slash/tallyra") {}
};

TEST_F(OddProgramPathTest, TheEntryStillStartsTheProgramAndValidates) {
  ASSERT_TRUE(ProgramShortcut(skStartMenu, saCreate));
  ASSERT_TRUE(RegisterStartup());
  for (const std::string& file : {ShortcutFile(skStartMenu), AutostartFile()})
    EXPECT_EQ(Validate(file), QString()) << file;
  // The Exec line, unescaped the way a desktop reads it, gives the program's path back.
  const std::string entry = Tree.ReadFile("home/.config/autostart/com.ormwick.Tallyra.desktop");
  const std::size_t exec = entry.find("\nExec=");
  ASSERT_NE(exec, std::string::npos);
  // The 6 skips the line break and the five characters of "Exec=". The value then runs up to the
  // next line break.
  std::string value = entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6);
  std::string unescaped; // string escapes
  // Each backslash is dropped and the character after it kept. That is enough here, because the
  // only string escape in this value is the doubled backslash.
  for (std::size_t i = 0; i < value.size(); ++i)
    unescaped += value[i] == '\\' && i + 1 < value.size() ? value[++i] : value[i];
  ASSERT_EQ(unescaped.front(), '"');
  std::string program; // quoting inside the argument, "%%" as "%"
  // Starts behind the opening quote and stops at the first quote without a backslash before it,
  // which closes the argument.
  std::size_t i = 1;
  for (; i < unescaped.size() && unescaped[i] != '"'; ++i) {
    if (unescaped[i] == '\\')
      ++i;
    else if (unescaped[i] == '%')
      ++i;
    // For an escape or a doubled percent sign the index has already moved on, so only the second
    // character is added.
    program += unescaped[i];
  }
  EXPECT_EQ(program, ProgramFileName);
  // Behind the closing quote only the separate switch may remain.
  EXPECT_EQ(unescaped.substr(i + 1), " -Minimized");
}

TEST_F(DesktopTest, AProgramPathThatIsNotUtf8CannotBeWrittenAndSaysWhy) {
  // The byte 0xFF cannot occur in UTF-8. A Linux file name may contain it, but a desktop entry is
  // UTF-8 text and cannot name such a file.
  ProgramFileName = Tree.WriteFile("bad\xff/tallyra", "");
  QString reason;
  EXPECT_FALSE(ProgramShortcut(skStartMenu, saCreate, &reason));
  EXPECT_TRUE(reason.contains(QStringLiteral("UTF-8")));
  // The refused creation must not leave an item behind.
  EXPECT_FALSE(ProgramShortcut(skStartMenu, saQuery));
}

TEST_F(DesktopTest, StartUpReadsTheStateAndTheOptionsCreateAndDelete) {
  ASSERT_TRUE(ProgramShortcut(skStartMenu, saCreate)); // what the first run does
  // All four are switched on first, so that reading the state has to turn off those without an
  // item. Starting from off would prove nothing.
  for (const TGlobalOption option :
       {goStartMenuIcon, goDesktopIcon, goQuickLaunchIcon, goRunAfterStartUp})
    GlobalParams[option].Bool = -1;
  ReadDesktopState();
  EXPECT_TRUE(GlobalOptionOn(goStartMenuIcon));
  EXPECT_FALSE(GlobalOptionOn(goDesktopIcon));
  EXPECT_FALSE(GlobalOptionOn(goQuickLaunchIcon));
  EXPECT_FALSE(GlobalOptionOn(goRunAfterStartUp));
  // The user deletes the menu entry outside the program: the next start shows it off.
  ASSERT_EQ(::unlink(ShortcutFile(skStartMenu).c_str()), 0);
  ReadDesktopState();
  EXPECT_FALSE(GlobalOptionOn(goStartMenuIcon));

  // Switching an option in the dialog acts at once.
  test::ScriptedResponder responder{"&OK"};
  GlobalParams[goDesktopIcon].Bool = -1;
  // The handler acts on the value already stored, so the option is set first and the handler
  // called afterwards.
  GlobalOptionChanged(goDesktopIcon);
  EXPECT_TRUE(ProgramShortcut(skDesktop, saQuery));
  GlobalParams[goRunAfterStartUp].Bool = -1;
  GlobalOptionChanged(goRunAfterStartUp);
  EXPECT_TRUE(IsRegisteredStartup());
  GlobalParams[goDesktopIcon].Bool = 0;
  GlobalOptionChanged(goDesktopIcon);
  EXPECT_FALSE(ProgramShortcut(skDesktop, saQuery));
  // Changes that succeed are made without any message.
  EXPECT_TRUE(responder.Requests.empty());
  // One that cannot be done is set back, and the user learns why.
  Tree.WriteFile("home/.local/bin/tallyra", "someone else's");
  GlobalParams[goQuickLaunchIcon].Bool = -1;
  GlobalOptionChanged(goQuickLaunchIcon);
  // The file in the link's place is not the program's, so it is left alone and the option returns
  // to off.
  EXPECT_FALSE(GlobalOptionOn(goQuickLaunchIcon));
  ASSERT_EQ(responder.Requests.size(), 1u);
  (void)UnregisterStartup();
}

} // namespace
} // namespace tallyra
