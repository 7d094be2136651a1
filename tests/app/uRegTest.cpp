#include "app/uReg.h"

#include "app/uDesktop.h"
#include "app/uFileExt.h"
#include "app/uMultiIns.h"
#include "controls/uDView.h"
#include "storage/uFiles.h"
#include "support/EnvScope.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QAction>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallyra {
namespace {

TEST(FolderCommand, CommandLinesSplitAndCaptionsGiveVerbs) {
  EXPECT_EQ(SplitCommandLine(QStringLiteral("\"/opt/My Apps/tallyra\" \"%1\"")),
            QStringList({QStringLiteral("/opt/My Apps/tallyra"), QStringLiteral("%1")}));
  EXPECT_EQ(SplitCommandLine(QStringLiteral("  tallyra  -x \"\" ")),
            QStringList({QStringLiteral("tallyra"), QStringLiteral("-x"), QString()}));
  EXPECT_EQ(MenuVerb(QStringLiteral("My Tool")), QStringLiteral("MyTool"));
  EXPECT_EQ(MenuVerb(QStringLiteral("Tallyra")), QStringLiteral("Tallyra"));
  EXPECT_EQ(MenuVerb(QStringLiteral("Scan/with é")), QStringLiteral("Scan_with_"));
}

bool AllManagers(TFileManager) {
  return true;
}
bool NautilusOnly(TFileManager Manager) {
  return Manager == fmNautilus;
}

// A home of its own, the program at an awkward path, and every file manager "installed".
class FolderCommandTest : public ::testing::Test {
protected:
  FolderCommandTest()
      : FHome("HOME", Tree.Path("home")), FData("XDG_DATA_HOME", ""),
        FConfig("XDG_CONFIG_HOME", ""), FProgramFileName(ProgramFileName) {
    Tree.MakeFolder("home");
    // The program records its arguments, one per NUL-ended field, so that a test can see
    // exactly what a file manager's action handed it.
    ProgramFileName =
        Tree.WriteFile("My 'Apps' \"x\"/tallyra",
                       "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > \"$0.args\"\n");
    ::chmod(ProgramFileName.c_str(), 0755);
    SetFileManagerProbe(AllManagers);
    Caption = QStringLiteral("Tallyra");
    Command =
        QLatin1Char('"') + QString::fromStdString(ProgramFileName) + QStringLiteral("\" \"%1\"");
  }
  ~FolderCommandTest() override {
    SetFileManagerProbe(nullptr);
    ProgramFileName = FProgramFileName;
  }

  bool Do(TFileTypeAction Action) {
    return FileTypeAction(Action, QStringLiteral("Folder"), {}, {Command}, {Caption}, {});
  }
  // The arguments the program got the last time it ran.
  std::vector<std::string> RecordedArguments() const {
    const std::string text =
        Tree.ReadFile(ProgramFileName.substr(Tree.Root().size() + 1) + ".args");
    std::vector<std::string> arguments;
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
         start = end + 1)
      arguments.push_back(text.substr(start, end - start));
    return arguments;
  }

  test::TempTree Tree;
  QString Caption;
  QString Command;

private:
  test::EnvScope FHome, FData, FConfig;
  std::string FProgramFileName;
};

TEST_F(FolderCommandTest, RegisterQueryAndUnregisterTouchOnlyTheProgramsFiles) {
  const std::vector<std::string> files = FolderCommandFiles(Caption, true);
  const std::vector<std::string> expected = {
      Tree.Path("home/.local/share/applications/com.ormwick.Tallyra.Folder.Tallyra.desktop"),
      Tree.Path("home/.local/share/kio/servicemenus/com.ormwick.Tallyra.Folder.Tallyra.desktop"),
      Tree.Path("home/.local/share/nautilus/scripts/Tallyra"),
      Tree.Path("home/.local/share/nemo/scripts/Tallyra"),
      Tree.Path("home/.config/caja/scripts/Tallyra")};
  EXPECT_EQ(files, expected);
  // Somebody's own files beside the program's, and one of the same name as a script.
  const std::string own = Tree.WriteFile("home/.local/share/nautilus/scripts/Other", "#!/bin/sh\n");
  const std::string same =
      Tree.WriteFile("home/.config/caja/scripts/Tallyra", "#!/bin/sh\necho mine\n");

  EXPECT_FALSE(Do(ftQuery));
  EXPECT_FALSE(Do(ftRegister)); // the result of an action is always false
  EXPECT_FALSE(Do(ftQuery));    // Caja's "Tallyra" is not the program's
  EXPECT_EQ(Tree.ReadFile("home/.config/caja/scripts/Tallyra"), "#!/bin/sh\necho mine\n");
  ASSERT_EQ(::unlink(same.c_str()), 0);
  (void)Do(ftRegister);
  EXPECT_TRUE(Do(ftQuery));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(IsOwnDesktopFile(file));
  }
  // The scripts and the service menu must be executable for their file managers.
  for (std::size_t i = 1; i < files.size(); ++i)
    EXPECT_EQ(::access(files[i].c_str(), X_OK), 0) << files[i];
  const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  if (!validate.isEmpty()) {
    QProcess process;
    process.start(validate, {QString::fromStdString(files[0])});
    process.waitForFinished(20000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
  }
  EXPECT_NE(Tree.ReadFile("home/.local/share/applications/"
                          "com.ormwick.Tallyra.Folder.Tallyra.desktop")
                .find("\nMimeType=inode/directory;\n"),
            std::string::npos);

  (void)Do(ftUnregister);
  EXPECT_FALSE(Do(ftQuery));
  for (const std::string& file : files)
    EXPECT_NE(::access(file.c_str(), F_OK), 0) << file;
  EXPECT_EQ(::access(own.c_str(), F_OK), 0);
  (void)Do(ftUnregister); // a second time finds nothing and changes nothing
  EXPECT_EQ(::access(own.c_str(), F_OK), 0);
}

TEST_F(FolderCommandTest, OnlyTheFileManagersOnTheMachineAreNeeded) {
  SetFileManagerProbe(NautilusOnly);
  (void)Do(ftRegister);
  EXPECT_TRUE(Do(ftQuery));
  EXPECT_NE(::access(Tree.Path("home/.local/share/nemo/scripts/Tallyra").c_str(), F_OK), 0);
  // Nemo arrives later: the command is not complete until registered again.
  SetFileManagerProbe(AllManagers);
  EXPECT_FALSE(Do(ftQuery));
  (void)Do(ftRegister);
  EXPECT_TRUE(Do(ftQuery));
  // Unregistering removes the program's files of every file manager, installed or not.
  SetFileManagerProbe(NautilusOnly);
  (void)Do(ftUnregister);
  for (const std::string& file : FolderCommandFiles(Caption, false))
    EXPECT_NE(::access(file.c_str(), F_OK), 0) << file;
}

TEST_F(FolderCommandTest, AnOddFolderReachesTheProgramAsOneArgument) {
  (void)Do(ftRegister);
  const std::string folder = Tree.MakeFolder("Fotos 'alt' \"2019\" $HOME `x` \xff\xfe");
  // A file manager runs the script with the selected folder as its argument.
  const std::string script = Tree.Path("home/.local/share/nautilus/scripts/Tallyra");
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(script.c_str(), script.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(RecordedArguments(), std::vector<std::string>{folder});

  // "Open With" reads the Exec line of the folder entry: unescaped and unquoted the way a
  // desktop reads it, with %f standing for the folder, it names the program and one folder.
  const std::string entry =
      Tree.ReadFile("home/.local/share/applications/com.ormwick.Tallyra.Folder.Tallyra.desktop");
  const std::size_t exec = entry.find("\nExec=");
  ASSERT_NE(exec, std::string::npos);
  const std::string value = entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6);
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i)
    unescaped += value[i] == '\\' && i + 1 < value.size() ? value[++i] : value[i];
  std::vector<std::string> arguments(1);
  bool quoted = false;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (c == '"')
      quoted = !quoted;
    else if (c == '\\' && quoted)
      arguments.back() += unescaped[++i];
    else if (c == ' ' && !quoted)
      arguments.emplace_back();
    else if (c == '%' && unescaped[i + 1] == 'f')
      arguments.back() += folder, ++i;
    else if (c == '%')
      arguments.back() += unescaped[++i];
    else
      arguments.back() += c;
  }
  EXPECT_EQ(arguments, (std::vector<std::string>{ProgramFileName, folder}));

  // A later start hands the arguments to the running program, which takes each whole.
  // Also with bytes that are not UTF-8: the arguments travel in the path list's edit form.
  const QStringList oddHanded = AbsoluteArguments(
      {QStringLiteral("tallyra"), PathToEditText("Fotos 'alt' \"2019\" $HOME `x` \xff\xfe")},
      QString::fromStdString(Tree.Root()));
  std::string oddPath = EditTextToPath(oddHanded.value(1));
  if (oddPath.back() != '/')
    oddPath += '/';
  EXPECT_EQ(oddPath, folder.back() == '/' ? folder : folder + "/");
  const std::string readable = Tree.MakeFolder("Fotos 'alt' \"2019\" $HOME `x`");
  const QStringList handed = AbsoluteArguments(
      {QStringLiteral("tallyra"), QStringLiteral("Fotos 'alt' \"2019\" $HOME `x`")},
      QString::fromStdString(Tree.Root()));
  EXPECT_EQ(handed,
            QStringList({QStringLiteral("tallyra"), QString::fromStdString(readable).chopped(
                                                        readable.back() == '/' ? 1 : 0)}));
}

TEST_F(FolderCommandTest, BadParametersAreToldAndDoNothing) {
  test::ScriptedResponder responder{"&OK", "&OK"};
  EXPECT_FALSE(
      FileTypeAction(ftRegister, QStringLiteral("Folder"), {}, {Command, Command}, {Caption}, {}));
  EXPECT_FALSE(FileTypeAction(ftRegister, QString(), {}, {Command}, {Caption}, {}));
  ASSERT_EQ(responder.Requests.size(), 2u);
  EXPECT_EQ(responder.Requests[0].Text, QStringLiteral("Illegal filetype parameters."));
  EXPECT_EQ(responder.Requests[1].Text, QStringLiteral("Illegal file extension."));
  for (const std::string& file : FolderCommandFiles(Caption, false))
    EXPECT_NE(::access(file.c_str(), F_OK), 0) << file;
}

TEST_F(FolderCommandTest, TheDialogCountsRegisteredEntriesAndActsOnSelectedRows) {
  FileTypes.clear();
  AddFileType(QStringLiteral("Folder"), {}, {}, {Command}, {Caption});
  TfFileExt dialog;
  dialog.DViewFileExtensions->SetRowCount(1);
  dialog.DViewFileExtensions->DataChanged();
  dialog.RefreshState();
  EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral("0 / 1")))
      << dialog.windowTitle().toStdString();
  // Nothing selected: Register does nothing; no current row: both items disabled.
  dialog.MenuClick(0);
  EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral("0 / 1")));
  dialog.MenuPopup();
  EXPECT_FALSE(dialog.Register1->isEnabled());
  dialog.DViewFileExtensions->SelectRow(0);
  dialog.MenuPopup();
  EXPECT_TRUE(dialog.Register1->isEnabled());
  EXPECT_TRUE(dialog.Unregister1->isChecked());
  dialog.MenuClick(0);
  EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral("1 / 1")));
  EXPECT_TRUE(FileTypes[0].Exists);
  dialog.MenuPopup();
  EXPECT_TRUE(dialog.Register1->isChecked());
  dialog.MenuClick(3); // Unregister All
  EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral("0 / 1")));
  FileTypes.clear();
}

} // namespace
} // namespace tallyra
