/*
 * Checks the functions for paths, folders and whole files: the names computed at start-up, the
 * conversion of stored and edited paths, folder listings, logged file operations and dialog
 * filters. Tests of process-wide paths use PathsTest, which points the environment at folders of a
 * temporary tree and then has InitPaths compute the names from it. A test that changes the
 * environment or the tree calls Reinit, because InitPaths does nothing while names are set. The
 * other tests work directly on their own tree or on plain values. Failures are observed through
 * RecordingLog and ScriptedResponder, which have to exist before the failing call.
 */
#include "storage/uFiles.h"

#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace tallyra {
namespace {

using test::RecordingLog;
using test::ScriptedResponder;
using test::TempTree;

// Looks at the name without following links, so a link that has lost its target still exists here.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The effective user id as text, which is the last part of the temporary folder's name.
std::string Uid() {
  return std::to_string(::geteuid());
}

// Sets environment variables for one test and restores them afterwards.
class EnvScope {
public:
  EnvScope() = default;
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;
  ~EnvScope() {
    // Goes only through the names that were changed. One that did not exist before is removed
    // again, not set to an empty text.
    for (const auto& [name, value] : FSaved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name saves its value. A test that sets the same name twice would
    // otherwise restore its own first value.
    if (!FSaved.count(name)) {
      const char* old = std::getenv(name.c_str());
      // The text is copied at once, because the setenv below may invalidate the pointer from
      // getenv.
      FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }

private:
  // The value before the first change; no value means that the variable was not set.
  std::map<std::string, std::optional<std::string>> FSaved;
};

// A program folder, a home, a configuration folder and a temporary folder of the test's own,
// with the process-wide paths computed for them.
class PathsTest : public ::testing::Test {
protected:
  // The variables must be in place before Reinit, which computes the paths from them.
  void SetUp() override {
    ProgramFile = Tree.WriteFile("prog/tallyra", "");
    Env.Set("HOME", Tree.MakeFolder("home"));
    Env.Set("XDG_CONFIG_HOME", Tree.MakeFolder("config"));
    Env.Set("TMPDIR", Tree.MakeFolder("tmp"));
    Env.Set("TALLYRA_TEST_FOLDER", Tree.MakeFolder("data"));
    Reinit();
  }
  // Runs while Env and Tree still exist, so the paths are dropped before the environment is
  // restored and the folders go.
  void TearDown() override { FinalizePaths(); }
  // Clearing comes first: InitPaths leaves existing names untouched and would otherwise ignore the
  // new environment.
  void Reinit() {
    FinalizePaths();
    InitPaths(ProgramFile);
  }

  TempTree Tree;
  // Declared after Tree and so destroyed before it: the variables no longer point into the tree
  // when the tree goes.
  EnvScope Env;
  std::string ProgramFile;
};

// ---- Names ----

TEST_F(PathsTest, InitPathsNamesTheProgramsFolders) {
  EXPECT_EQ(ProgramFileName, ProgramFile);
  // Folder names end with a slash, so a file name can be appended directly.
  EXPECT_EQ(ProgramFolder, Tree.Path("prog/"));
  // Neither a Graphics folder beside the program nor an installed data folder exists here, so the
  // program folder serves for both.
  EXPECT_EQ(ResourceFolder, Tree.Path("prog/"));
  EXPECT_EQ(GraphicsFolder, Tree.Path("prog/Graphics/"));
  EXPECT_EQ(SoundsFolder, Tree.Path("prog/Sounds/"));
  EXPECT_EQ(DataFolder, Tree.Path("prog/Data/"));
  // With a null buffer getcwd allocates the text itself, which is why it is freed below.
  char* cwd = ::getcwd(nullptr, 0);
  EXPECT_EQ(StartFolder, std::string(cwd) + "/");
  std::free(cwd);
  EXPECT_EQ(UserDataFolder, Tree.Path("config/Ormwick/Tallyra/"));
  EXPECT_EQ(TempFolder, Tree.Path("tmp/_Tallyra-" + Uid() + "/"));
  EXPECT_EQ(OptionsFileName, UserDataFolder + "Tallyra.ini");
  EXPECT_EQ(LogFileName, UserDataFolder + "Log/Tallyra.log");
}

TEST_F(PathsTest, TheUserDataFolderIsCreatedOnTheFirstRun) {
  // SetUp has already created the folder; the flag keeps what was found before that.
  EXPECT_FALSE(UserDataFolderExisted);
  EXPECT_TRUE(FolderExistsExpanded(UserDataFolder));
  Reinit();
  EXPECT_TRUE(UserDataFolderExisted);
}

TEST_F(PathsTest, WithoutXdgConfigHomeTheUserDataFolderIsInHome) {
  Env.Set("XDG_CONFIG_HOME", std::nullopt);
  Reinit();
  EXPECT_EQ(UserDataFolder, Tree.Path("home/.config/Ormwick/Tallyra/"));
  // A relative value counts as if the variable were not set, and the folder below HOME is used.
  Env.Set("XDG_CONFIG_HOME", "relative/is/ignored");
  Reinit();
  EXPECT_EQ(UserDataFolder, Tree.Path("home/.config/Ormwick/Tallyra/"));
}

TEST_F(PathsTest, AnOptionsFileBesideTheProgramMakesItPortable) {
  // An empty file is enough: its presence beside the program moves the options and the log there.
  const std::string ini = Tree.WriteFile("prog/Tallyra.ini", "");
  Reinit();
  EXPECT_EQ(OptionsFileName, ini);
  EXPECT_EQ(LogFileName, Tree.Path("prog/Log/Tallyra.log"));
  // Without the file both names go back to the user data folder, so the choice is made anew at
  // each initialisation.
  ASSERT_EQ(::unlink(ini.c_str()), 0);
  Reinit();
  EXPECT_EQ(OptionsFileName, UserDataFolder + "Tallyra.ini");
  EXPECT_EQ(LogFileName, UserDataFolder + "Log/Tallyra.log");
}

TEST_F(PathsTest, TheProgramFileIsTheRunningExecutable) {
  FinalizePaths();
  // Without an argument the program file is found from the running process. The name expected
  // below is that of the test executable and has to change together with it.
  InitPaths();
  EXPECT_EQ(ExtractFileName(ProgramFileName), "tallyra_core_tests");
  EXPECT_EQ(ProgramFolder, ExtractFilePath(ProgramFileName));
  EXPECT_EQ(ProgramFolder.front(), '/');
}

// ---- The resource folder ----

TEST(ResourceFolderFor, IsTheProgramFolderWhenItHoldsGraphicsAsInTheBuildFolder) {
  TempTree tree;
  tree.MakeFolder("build/src/Graphics");
  EXPECT_EQ(ResourceFolderFor(tree.Path("build/src/")), tree.Path("build/src/"));
}

TEST(ResourceFolderFor, IsTheInstalledDataFolderBesideTheBinFolder) {
  TempTree tree;
  tree.MakeFolder("prefix/bin");
  tree.MakeFolder(std::string("prefix/bin/") + InstalledResourcePath);
  const std::string installed = LongPathName(tree.Path("prefix/bin/") + InstalledResourcePath);
  // The installed folder is accepted by its mere existence; it holds no Graphics folder here.
  EXPECT_EQ(ResourceFolderFor(tree.Path("prefix/bin/")), installed);
  // Named without "..", as the program shows and logs it.
  EXPECT_EQ(installed.find("/../"), std::string::npos);
  EXPECT_EQ(installed.back(), '/');
}

TEST(ResourceFolderFor, PrefersGraphicsBesideTheProgramToAnInstalledDataFolder) {
  TempTree tree;
  // Both candidates exist, so the result shows which one is asked first.
  tree.MakeFolder("prefix/bin/Graphics");
  tree.MakeFolder(std::string("prefix/bin/") + InstalledResourcePath);
  EXPECT_EQ(ResourceFolderFor(tree.Path("prefix/bin/")), tree.Path("prefix/bin/"));
}

TEST(ResourceFolderFor, IsTheProgramFolderWhenNeitherExists) {
  TempTree tree;
  tree.MakeFolder("prefix/bin");
  EXPECT_EQ(ResourceFolderFor(tree.Path("prefix/bin/")), tree.Path("prefix/bin/"));
}

TEST_F(PathsTest, AnInstalledProgramTakesItsPicturesSoundsAndLanguagesFromTheDataFolder) {
  ProgramFile = Tree.WriteFile("usr/bin/tallyra", "");
  // InstalledResourcePath is relative to the folder of the program, so it is appended to the bin
  // folder, just as the function does with the path it is given.
  Tree.MakeFolder(std::string("usr/bin/") + InstalledResourcePath + "Graphics");
  Reinit();
  const std::string installed = LongPathName(Tree.Path("usr/bin/") + InstalledResourcePath);
  EXPECT_EQ(ProgramFolder, Tree.Path("usr/bin/"));
  EXPECT_EQ(ResourceFolder, installed);
  EXPECT_EQ(GraphicsFolder, installed + "Graphics/");
  // The name is derived from the resource folder whether or not the folder exists; only Graphics
  // was created.
  EXPECT_EQ(SoundsFolder, installed + "Sounds/");
  // Stored paths and a portable options file stay with the program's own folder.
  EXPECT_EQ(ExpandPath("a.txt"), Tree.Path("usr/bin/a.txt"));
}

TEST_F(PathsTest, InitPathsDoesNothingOnceTheNamesAreSet) {
  // The names from SetUp stay, and a later call with another path is ignored until FinalizePaths
  // has run.
  InitPaths(Tree.Path("elsewhere/prog"));
  EXPECT_EQ(ProgramFileName, ProgramFile);
}

// ---- The temporary folder ----

TEST_F(PathsTest, TheTemporaryFolderIsPrivate) {
  struct stat st {};
  // lstat, so that a link to a suitable folder would not pass as the folder itself.
  ASSERT_EQ(::lstat(TempFolder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  Reinit(); // an existing private folder of ours is taken again
  EXPECT_EQ(TempFolder, Tree.Path("tmp/_Tallyra-" + Uid() + "/"));
}

TEST_F(PathsTest, ATemporaryFolderOthersCanUseIsRefused) {
  const std::string folder = Tree.Path("tmp/_Tallyra-" + Uid());
  // Each mode opens the folder to somebody else in another way: everything for the group, reading
  // and entering for others, or merely entering it.
  for (const mode_t mode : {0770, 0705, 0711}) {
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    RecordingLog log;
    ScriptedResponder dialog;
    Reinit();
    // An empty name is the sign that there is no temporary folder; a caller must not append a file
    // name to it.
    EXPECT_TRUE(TempFolder.empty()) << mode;
    ASSERT_EQ(log.At(mlError).size(), 1) << mode;
    EXPECT_TRUE(log.At(mlError)[0].contains(PathToText(folder)));
  }
}

TEST_F(PathsTest, ALinkOrFileInPlaceOfTheTemporaryFolderIsRefused) {
  const std::string folder = Tree.Path("tmp/_Tallyra-" + Uid());
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  const std::string target = Tree.MakeFolder("private");
  // The target alone would meet the conditions for owner and mode, so the refusal can only come
  // from the link.
  ASSERT_EQ(::chmod(target.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
  ScriptedResponder dialog;
  Reinit();
  EXPECT_TRUE(TempFolder.empty());
  // One question for the link. Then a plain file takes the same place and must be refused too.
  EXPECT_EQ(dialog.Requests.size(), 1u);
  ASSERT_EQ(::unlink(folder.c_str()), 0);
  (void)Tree.WriteFile("tmp/_Tallyra-" + Uid(), "");
  Reinit();
  EXPECT_TRUE(TempFolder.empty());
}

TEST_F(PathsTest, AnotherUsersTemporaryFolderIsRefused) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a folder to another user needs root";
  const std::string folder = Tree.Path("tmp/_Tallyra-" + Uid());
  // Only root may do this, so Uid() is 0 here and any other id makes the owner wrong. The mode
  // stays private, which leaves the owner as the only reason for the refusal.
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  RecordingLog log;
  ScriptedResponder dialog;
  Reinit();
  EXPECT_TRUE(TempFolder.empty());
  EXPECT_EQ(log.At(mlError).size(), 1);
}

// ---- Stored paths ----

TEST_F(PathsTest, ExpandPathMakesStoredPathsAbsolute) {
  const std::string data = Tree.Path("data");
  // A path that starts with a slash is final, and names in it are left alone. In any other path
  // known names are replaced first, and the program folder is put in front only if the result is
  // still relative: "%TALLYRA_TEST_FOLDER%/a" becomes absolute by itself, whereas "a
  // %TALLYRA_TEST_FOLDER%" does not.
  const std::pair<std::string, std::string> cases[] = {
      {"", ProgramFolder},
      {"Data/a.txt", ProgramFolder + "Data/a.txt"},
      {"/x", "/x"},
      {"/x/%TALLYRA_TEST_FOLDER%", "/x/%TALLYRA_TEST_FOLDER%"},
      {"%TALLYRA_TEST_FOLDER%/a", data + "/a"},
      {"%NOT_SET_ANYWHERE%/a", ProgramFolder + "%NOT_SET_ANYWHERE%/a"},
      {"a %TALLYRA_TEST_FOLDER%", ProgramFolder + "a " + data},
  };
  for (const auto& [stored, absolute] : cases)
    EXPECT_EQ(ExpandPath(stored), absolute) << stored;
}

TEST(ExpandEnvNames, ExpandsKnownNamesAndLeavesTheRest) {
  // EMPTY and LOOP are the edge cases: a variable with an empty value counts as unknown, and a
  // value that contains its own name must not be expanded again.
  const TEnvTable table{{"TEMP", "/t"}, {"B", "bee"}, {"EMPTY", ""}, {"LOOP", "%LOOP%"}};
  // A percent sign that closes no known name stays and may open the next one. In "%A%B%" the name
  // A is unknown, so "%A" is kept, and the second sign then starts "%B%", which gives "%Abee". In
  // "100%%TEMP%" the first sign is kept in the same way. Upper and lower case differ, so "%temp%"
  // stays.
  const std::pair<std::string, std::string> cases[] = {
      {"100%%", "100%%"},       {"100%%TEMP%", "100%/t"}, {"%A%B%", "%Abee"},
      {"%TEMP", "%TEMP"},       {"%EMPTY%x", "%EMPTY%x"}, {"%LOOP%%LOOP%", "%LOOP%%LOOP%"},
      {"%TEMP%%TEMP%", "/t/t"}, {"%temp%", "%temp%"},
  };
  for (const auto& [text, expanded] : cases)
    EXPECT_EQ(ExpandEnvNames(text, table), expanded) << text;
}

TEST(InsertEnvNames, FoldsTheLongestLeadingFolderVariable) {
  // PWD would be the longest match for "/home/u/work/x" but is not used, as it names no lasting
  // folder. SHELL names a program, and a value of "/" would match every absolute path.
  const TEnvTable table{
      {"PWD", "/home/u/work"}, {"HOME", "/home/u"},    {"XDG_CONFIG_HOME", "/home/u/.config"},
      {"TMPDIR", "/tmp/"},     {"SHELL", "/bin/bash"}, {"XDG_DATA_HOME", "/"}};
  // A match has to end at a path component, so "/home/ux" does not begin with HOME. The value of
  // TMPDIR ends with a slash that the name takes over, hence "%TMPDIR%a" without one.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/.config/x", "%XDG_CONFIG_HOME%/x"},
      {"/home/u/work/x", "%HOME%/work/x"},
      {"/home/u", "%HOME%"},
      {"/home/ux", "/home/ux"},
      {"/tmp/a", "%TMPDIR%a"},
      {"/bin/bash", "/bin/bash"},
      {"/etc/x", "/etc/x"},
      {"rel/home/u", "rel/home/u"},
  };
  for (const auto& [text, folded] : cases)
    EXPECT_EQ(InsertEnvNames(text, table), folded) << text;
}

TEST_F(PathsTest, CompactPathThenExpandPathGivesThePathBack) {
  const std::string home = Tree.Path("home");
  // Chosen so that careless shortening would lose something. For example, cutting the program
  // folder from a file named "%HOME%" would store a text that expands to the home folder.
  const std::string cases[] = {
      ProgramFolder + "Data/x.txt",
      ProgramFolder,
      ProgramFolder + "%HOME%",
      home + "/Documents/list.txt",
      home,
      home + "/100%HOME%x",
      home + "/a%TALLYRA_TEST_FOLDER%b",
      home + "/\xff\xfe name",
      "/elsewhere/a b",
      "/",
  };
  for (const std::string& path : cases) {
    const std::string stored = CompactPath(path);
    // This is the rule that matters, whatever form is stored. The exact forms are checked below
    // only for a few paths.
    EXPECT_EQ(ExpandPath(stored), path) << path << " stored as " << stored;
  }
  EXPECT_EQ(CompactPath(ProgramFolder + "Data/x.txt"), "Data/x.txt");
  EXPECT_EQ(CompactPath(home + "/Documents/list.txt"), "%HOME%/Documents/list.txt");
  // Stays absolute because the name holds "%HOME%" itself. Stored as "%HOME%/100%HOME%x", both
  // names would be expanded; a path starting with a slash is not expanded at all.
  EXPECT_EQ(CompactPath(home + "/100%HOME%x"), home + "/100%HOME%x");
  EXPECT_EQ(CompactPath("relative/x"), "relative/x");
}

TEST_F(PathsTest, StripProgramFolderComparesExactly) {
  EXPECT_EQ(StripProgramFolder(ProgramFolder + "a"), "a");
  std::string upper = ProgramFolder;
  upper[upper.size() - 2] = 'G'; // ".../proG/"
  // File names differ by case, so "proG/" is another folder and the path is kept whole.
  EXPECT_EQ(StripProgramFolder(upper + "a"), upper + "a");
}

TEST(UpperFolder, CutsTheLastComponent) {
  // The folder, whether something was cut, and what remains. A slash at the end belongs to the
  // last component, so "/a/b/" becomes "/a/". The root and a name without a slash have nothing
  // above them and stay as they are.
  const std::tuple<std::string, bool, std::string> cases[] = {
      {"/a/b/", true, "/a/"}, {"/a/", true, "/"},  {"/a", true, "/"}, {"/", false, "/"},
      {"ab", false, "ab"},    {"a/b", true, "a/"}, {"", false, ""},
  };
  for (const auto& [folder, result, upper] : cases) {
    // UpperFolder changes its argument, so it works on a copy; UpperFolderOf returns the same
    // result and leaves its argument alone.
    std::string text = folder;
    EXPECT_EQ(UpperFolder(text), result) << folder;
    EXPECT_EQ(text, upper) << folder;
    EXPECT_EQ(UpperFolderOf(folder), upper) << folder;
  }
}

TEST(FileExtensions, RemoveAndInsertWorkOnTheNamePart) {
  // The name, the name without extension, and the name with "_1" inserted. A dot in a folder name
  // or at the start of the file name begins no extension, and of several extensions only the last
  // one counts.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"a/b.txt", "a/b", "a/b_1.txt"},
      {"a.d/b", "a.d/b", "a.d/b_1"},
      {"a/.bashrc", "a/.bashrc", "a/.bashrc_1"},
      {"x.tar.gz", "x.tar", "x.tar_1.gz"},
      {"noext", "noext", "noext_1"},
  };
  for (const auto& [name, removed, inserted] : cases) {
    EXPECT_EQ(RemoveFileExt(name), removed) << name;
    EXPECT_EQ(InsertBeforeExt(name, "_1"), inserted) << name;
  }
}

TEST(PathParts, FolderAndNameSplitAtTheLastSlash) {
  EXPECT_EQ(ExtractFilePath("/a/b.txt"), "/a/");
  EXPECT_EQ(ExtractFileName("/a/b.txt"), "b.txt");
  EXPECT_EQ(ExtractFilePath("b.txt"), "");
  EXPECT_EQ(ExtractFileName("b.txt"), "b.txt");
}

TEST(PathToEditText, EveryPathComesBackExactlyAndPlainTextStaysItself) {
  // Bytes that are not valid UTF-8 become \xNN, and so do control characters. The case with ED A0
  // 80 encodes half of a surrogate pair, which UTF-8 forbids, so it is escaped byte by byte.
  const struct {
    std::string Path;
    const char* Text;
  } cases[] = {
      {"/home/u/caf\xC3\xA9", "/home/u/café"},
      {"/a/\xff\xfe b", "/a/\\xFF\\xFE b"},
      {"/a\\b", "/a\\\\b"},                   // a backslash is doubled
      {"/lit\\x41", "/lit\\\\x41"},           // so a literal "\x41" is no escape
      {"/new\nline\t", "/new\\x0Aline\\x09"}, // one line, whatever the name holds
      {"/over\xC0\xAF", "/over\\xC0\\xAF"},   // an overlong "/" is not UTF-8
      {"/sur\xED\xA0\x80", "/sur\\xED\\xA0\\x80"},
      {"/emoji\xF0\x9F\x98\x80", "/emoji\xF0\x9F\x98\x80"},
      {"/cut\xE2\x82", "/cut\\xE2\\x82"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathToEditText(c.Path), QString::fromUtf8(c.Text)) << c.Text;
    // The exact return is what allows a path to be shown in an edit field and saved again, even if
    // its bytes are no valid text.
    EXPECT_EQ(EditTextToPath(PathToEditText(c.Path)), c.Path) << c.Text;
  }
  // What a user types without escapes is taken as it stands; "\x00" never becomes a NUL.
  EXPECT_EQ(EditTextToPath(QStringLiteral("/a\\b\\xZZ\\")), "/a\\b\\xZZ\\");
  EXPECT_EQ(EditTextToPath(QStringLiteral("/a\\x00b")), "/a\\x00b");
  // Lower-case digits are accepted as well, although PathToEditText writes upper-case ones; 2F is
  // the slash.
  EXPECT_EQ(EditTextToPath(QStringLiteral("/a\\x2fb")), "/a/b");
}

TEST(PathToText, ShowsInvalidBytesVisibly) {
  // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  const QString text = PathToText("/a/\xff"
                                  "b");
  // Meant for display only: the replacement character does not tell which byte it stands for, so
  // this text cannot be turned back into the path.
  EXPECT_EQ(text, QStringLiteral("/a/\uFFFDb"));
  EXPECT_EQ(PathToText("/caf\xC3\xA9"), QStringLiteral("/café"));
}

TEST(LongPathName, ResolvesLinksAndKeepsATrailingSlash) {
  TempTree tree;
  // Resolved first, since the temporary folder itself may lie behind a link and the comparisons
  // below would then fail.
  const std::string real = LongPathName(tree.MakeFolder("real"));
  const std::string link = tree.Path("link");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  EXPECT_EQ(LongPathName(link), real);
  EXPECT_EQ(LongPathName(link + "/"), real + "/");
  EXPECT_EQ(LongPathName(tree.Path("real/../real/")), real + "/");
  // A path that cannot be resolved comes back as it was given.
  EXPECT_EQ(LongPathName(tree.Path("missing/x")), tree.Path("missing/x"));
  EXPECT_TRUE(SamePath(link, tree.Path("real")));
  EXPECT_FALSE(SamePath(link, tree.Root()));
}

TEST_F(PathsTest, NearestExistingFolderClimbsToAnExistingFolder) {
  const std::string data = LongPathName(Tree.MakeFolder("data/sub"));
  // The result of climbing ends with a slash, while a folder that exists already is returned just
  // as it was passed, here without one.
  EXPECT_EQ(NearestExistingFolder(data + "/missing/deeper/file.txt"), data + "/");
  EXPECT_EQ(NearestExistingFolder(data), data);
  // A relative path is taken from the program folder. Graphics does not exist there, so the climb
  // ends at the program folder itself.
  EXPECT_EQ(NearestExistingFolder("Graphics/x.png"), ProgramFolder);
}

TEST(ExistsExpanded, TellsFilesFromFolders) {
  TempTree tree;
  const std::string file = tree.WriteFile("f", "");
  EXPECT_TRUE(FileExistsExpanded(file));
  // The other kind of entry counts as missing, so a caller may rely on the kind and not only on
  // the existence.
  EXPECT_FALSE(FolderExistsExpanded(file));
  EXPECT_TRUE(FolderExistsExpanded(tree.Root()));
  EXPECT_FALSE(FileExistsExpanded(tree.Root()));
  EXPECT_FALSE(FileExistsExpanded(tree.Path("missing")));
}

// ---- Listing ----

class ListFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Includes an upper-case extension, hidden files at two levels and a hidden folder with a
    // visible file in it.
    for (const char* name : {"b.txt", "A.CSV", "c.csv", ".hidden.csv", "sub/x.csv", "sub/.h",
                             "sub/deeper/y.txt", ".hiddenfolder/z.csv"})
      (void)Tree.WriteFile(name, "");
    // The links and the pipe check what counts as a file or folder: a link counts as what it
    // points to, and the pipe belongs to neither.
    ASSERT_EQ(::symlink(Tree.Path("sub").c_str(), Tree.Path("link").c_str()), 0);
    ASSERT_EQ(::symlink(Tree.Path("b.txt").c_str(), Tree.Path("filelink.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo(Tree.Path("fifo").c_str(), 0600), 0);
  }

  TFileNames List(bool sorted, bool subFolders, bool folders, bool files,
                  const std::vector<std::string>& extensions = {}) {
    TFileNames names;
    std::int32_t count = 0;
    ListFolder(names, count, Tree.Root(), sorted, subFolders, folders, files, extensions);
    // The list may be longer than the number of valid names, because it grows in steps; only the
    // first count entries mean anything, so the rest is cut off.
    EXPECT_LE(static_cast<std::size_t>(count), names.size());
    names.resize(static_cast<std::size_t>(count));
    return names;
  }

  // An unsorted listing comes in whatever order the file system gives, so it has to be sorted
  // before it can be compared. The copy leaves the original order for other checks.
  static std::vector<std::string> SortedCopy(TFileNames names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  TempTree Tree;
};

TEST_F(ListFolderTest, AllLevelsListEachFolderBeforeItsContent) {
  const TFileNames names = List(false, true, true, true);
  // Names are relative to the listed folder, and folders end with a slash. "link/" is listed but
  // not entered, so no "link/x.csv" appears and a link cannot lead into a loop. Hidden entries are
  // missing together with their content.
  EXPECT_EQ(SortedCopy(names),
            (std::vector<std::string>{"A.CSV", "b.txt", "c.csv", "filelink.txt", "link/", "sub/",
                                      "sub/deeper/", "sub/deeper/y.txt", "sub/x.csv"}));
  auto at = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_LT(at("sub/"), at("sub/x.csv"));
  EXPECT_LT(at("sub/deeper/"), at("sub/deeper/y.txt"));
}

TEST_F(ListFolderTest, ExtensionsLimitFilesAndDropFolders) {
  // The extension matches whatever its case. Folders were asked for as well, but a list of
  // extensions leaves them out, although sub folders are still searched.
  EXPECT_EQ(SortedCopy(List(false, true, true, true, {"CSV"})),
            (std::vector<std::string>{"A.CSV", "c.csv", "sub/x.csv"}));
  EXPECT_EQ(SortedCopy(List(false, false, true, false)),
            (std::vector<std::string>{"link/", "sub/"}));
}

TEST_F(ListFolderTest, SortedListsOrderTheTopLevelByTheUserLocale) {
  // Holds the current default locale, which belongs to the whole process and is put back at the
  // end.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  (void)Tree.WriteFile("_x.txt", "");
  // Code-point order would put "A.CSV" before "_x.txt" and "_x.txt" before "b.txt".
  EXPECT_EQ(List(true, false, false, true, {"txt", "csv"}),
            (std::vector<std::string>{"_x.txt", "A.CSV", "b.txt", "c.csv", "filelink.txt"}));
  // With sub folders the content follows each folder unsorted.
  const TFileNames all = List(true, true, true, false);
  EXPECT_EQ(all.front(), "link/");
  EXPECT_EQ(all[1], "sub/");
  QLocale::setDefault(previous);
}

TEST_F(ListFolderTest, NamesAreAppendedAfterTheCountAndTheCountIsLogged) {
  RecordingLog log;
  TFileNames names{"kept"};
  // One name is valid already; listing has to go on after it and not start over.
  std::int32_t count = 1;
  ListFolder(names, count, Tree.Root() + "/sub", false, false, false, true, {});
  ASSERT_EQ(count, 2);
  EXPECT_EQ(names[0], "kept");
  EXPECT_EQ(names[1], "x.csv");
  // Much longer than the 2 valid names, which is why callers go by the count and not by the size.
  EXPECT_EQ(names.size(), 8u) << "grown by the capacity rule";
  // The logged number is the count of the whole list, including the name that was there before.
  EXPECT_EQ(log.At(mlDebug), QStringList{QStringLiteral("2 files found in folder ") +
                                         PathToText(Tree.Root() + "/sub") + QLatin1Char('.')});
}

TEST_F(ListFolderTest, AMissingFolderIsReported) {
  ScriptedResponder dialog;
  TFileNames names;
  std::int32_t count = 0;
  ListFolder(names, count, Tree.Path("missing"), false, false, true, true, {});
  EXPECT_EQ(count, 0);
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_TRUE(dialog.Requests[0].Text.startsWith(ErrorCodeToStr(ENOENT)));
}

// ---- File operations ----

// Names that a shell or a careless conversion would break.
const std::string AwkwardNames[] = {
    "bad \xff\xfe bytes",  "with spaces and \"quotes\" and 'single'",
    "new\nline",           "-starts-with-dash",
    "$(echo no) `no` ;|&",
};

TEST(FileOperations, AwkwardNamesAreCopiedRenamedAndDeleted) {
  TempTree tree;
  RecordingLog log;
  ScriptedResponder dialog;
  for (const std::string& name : AwkwardNames) {
    const std::string source = tree.WriteFile(name, "content of " + name);
    const std::string copy = tree.Path(name + " copy");
    const std::string moved = tree.Path("moved " + name);
    // The two flags have opposite senses: true makes CopyFileLogged refuse an existing target,
    // whereas false makes RenameFileLogged refuse one.
    ASSERT_TRUE(CopyFileLogged(source, copy, true)) << name;
    EXPECT_EQ(tree.ReadFile(name + " copy"), "content of " + name);
    ASSERT_TRUE(RenameFileLogged(copy, moved, false)) << name;
    EXPECT_FALSE(Exists(copy));
    EXPECT_EQ(tree.ReadFile("moved " + name), "content of " + name);

    TFileNames names;
    std::int32_t count = 0;
    ListFolder(names, count, tree.Root(), false, false, false, true, {});
    names.resize(static_cast<std::size_t>(count));
    // The listing must return the exact bytes of the name, including those that are not valid
    // UTF-8, or the file could not be opened by it.
    EXPECT_NE(std::find(names.begin(), names.end(), "moved " + name), names.end()) << name;

    ASSERT_TRUE(DeleteFileLogged(moved)) << name;
    ASSERT_TRUE(DeleteFileLogged(source)) << name;
    EXPECT_FALSE(Exists(moved));
    EXPECT_FALSE(Exists(source));
  }
  EXPECT_TRUE(dialog.Requests.empty());
  // The log shows the readable form of the path, in which the invalid bytes are replaced; the
  // operations themselves use the real bytes.
  EXPECT_TRUE(log.At(mlDebug).contains(QStringLiteral("Delete file \"") +
                                       PathToText(tree.Path(AwkwardNames[0])) + QLatin1Char('"')));
}

TEST(CopyFileLogged, CopiesContentModeAndWriteTimeAndLogs) {
  TempTree tree;
  const std::string source = tree.WriteFile("s", "data");
  ASSERT_EQ(::chmod(source.c_str(), 0750), 0);
  // The first entry is the access time and the second the write time; only the latter is checked
  // on the copy.
  const struct timespec times[2] = {{1000000000, 0}, {1234567890, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  RecordingLog log;
  ASSERT_TRUE(CopyFileLogged(source, tree.Path("d"), false));
  EXPECT_EQ(tree.ReadFile("d"), "data");
  struct stat st {};
  ASSERT_EQ(::stat(tree.Path("d").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  // Compares whole seconds, so a file system that stores coarser times does not break the test.
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(log.At(mlDebug), QStringList{QStringLiteral("Copy file \"") + PathToText(source) +
                                         QStringLiteral("\" to \"") + PathToText(tree.Path("d")) +
                                         QLatin1Char('"')});
}

TEST(CopyFileLogged, ReplacesAReadOnlyTargetUnlessAskedNotTo) {
  TempTree tree;
  const std::string source = tree.WriteFile("s", "new");
  const std::string dest = tree.WriteFile("d", "old");
  // The target itself may not be written, so the second copy below succeeds only if this does not
  // stop the replacement.
  ASSERT_EQ(::chmod(dest.c_str(), 0444), 0);
  ScriptedResponder dialog({QStringLiteral("&Ignore")});
  EXPECT_FALSE(CopyFileLogged(source, dest, true));
  EXPECT_EQ(tree.ReadFile("d"), "old");
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(dialog.Requests[0].Text,
            ErrorCodeToStr(EEXIST) + QStringLiteral("\nDuring copying file \n") +
                PathToText(source) + QStringLiteral("\nto\n") + PathToText(dest));
  EXPECT_TRUE(CopyFileLogged(source, dest, false));
  EXPECT_EQ(tree.ReadFile("d"), "new");
}

TEST(CopyFileLogged, NeverEmptiesAFileCopiedOntoItself) {
  TempTree tree;
  const std::string file = tree.WriteFile("f", "keep me");
  const std::string link = tree.Path("link");
  // The two paths differ as text but lead to the same file. Opening the target for writing would
  // empty the source before it was read.
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  ScriptedResponder dialog;
  // Replacing is allowed here, so the refusal comes from recognising the same file and not from
  // the existing target.
  EXPECT_FALSE(CopyFileLogged(file, link, false));
  EXPECT_EQ(tree.ReadFile("f"), "keep me");
}

TEST(CopyFileLogged, ARetryAnswerRepeatsTheCopy) {
  TempTree tree;
  const std::string source = tree.Path("appears");
  int questions = 0;
  // Creates the missing source while the question is open, so the repeated copy finds it and no
  // second question follows.
  SetDialogResponder([&](const TDialogRequest& request) {
    ++questions;
    (void)tree.WriteFile("appears", "now");
    return static_cast<int>(request.Buttons.indexOf(DlgBtnCaption(mbRetry)));
  });
  EXPECT_TRUE(CopyFileLogged(source, tree.Path("d"), true));
  // The responder holds references to local variables and must not outlive them.
  SetDialogResponder({});
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(tree.ReadFile("d"), "now");
}

TEST(RenameFileLogged, ReplacesOnlyWhenAllowed) {
  TempTree tree;
  const std::string a = tree.WriteFile("a", "A");
  const std::string b = tree.WriteFile("b", "B");
  ScriptedResponder dialog({QStringLiteral("&Ignore")});
  EXPECT_FALSE(RenameFileLogged(a, b, false));
  EXPECT_EQ(tree.ReadFile("a"), "A");
  EXPECT_EQ(tree.ReadFile("b"), "B");
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(dialog.Requests[0].Text, ErrorCodeToStr(EEXIST) + QLatin1Char('\n') + PathToText(a) +
                                         QLatin1Char('\n') + PathToText(b));
  // Without a third argument an existing target is replaced.
  EXPECT_TRUE(RenameFileLogged(a, b));
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(tree.ReadFile("b"), "A");
}

TEST(DeleteFileLogged, AMissingFileIsReportedWithoutRetry) {
  TempTree tree;
  ScriptedResponder dialog;
  EXPECT_FALSE(DeleteFileLogged(tree.Path("missing")));
  ASSERT_EQ(dialog.Requests.size(), 1u);
  // No retry is offered for a missing file, since its absence is what the deletion was to achieve.
  EXPECT_FALSE(dialog.Requests[0].Retry);
  EXPECT_TRUE(dialog.Requests[0].Text.startsWith(ErrorCodeToStr(ENOENT)));
}

TEST(CreateFolder, CreatesOneOrAllLevels) {
  TempTree tree;
  ScriptedResponder dialog;
  EXPECT_FALSE(CreateFolder(""));
  // A folder that already exists counts as success.
  EXPECT_TRUE(CreateFolder(tree.Root()));
  EXPECT_TRUE(CreateFolder(tree.Path("one")));
  EXPECT_FALSE(CreateFolder(tree.Path("x/y")));
  // Only "x/y" led to a question, because its parent is missing; the empty name fails silently.
  EXPECT_EQ(dialog.Requests.size(), 1u);
  EXPECT_TRUE(CreateFolderPath(tree.Path("a/b/c/")));
  EXPECT_TRUE(FolderExistsExpanded(tree.Path("a/b/c")));
  (void)tree.WriteFile("file", "");
  // A file stands where a folder is needed, so the path cannot be completed.
  EXPECT_FALSE(CreateFolderPath(tree.Path("file/sub")));
}

TEST(HandleFileSize, SizeOfAnOpenFileOrMinusOne) {
  TempTree tree;
  const int fd = ::open(tree.WriteFile("f", "12345").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(HandleFileSize(fd), 5);
  ::close(fd);
  ScriptedResponder dialog({QStringLiteral("&Retry"), QStringLiteral("&Ignore")});
  // A bad descriptor stays bad: the retry leads to a second question, and the ignore ends it with
  // -1, which no real size can be.
  EXPECT_EQ(HandleFileSize(-1), -1);
  EXPECT_EQ(dialog.Requests.size(), 2u);
}

TEST(GetFileTimes, ReadsTheWriteAndAccessTimes) {
  TempTree tree;
  const std::string file = tree.WriteFile("f", "");
  const struct timespec times[2] = {{1000000000, 7}, {1234567890, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // Starts with -1, so a value that was not filled in would be noticed.
  TFileTime creation = -1;
  TFileTime access = -1;
  TFileTime write = -1;
  ASSERT_TRUE(GetFileTimes(file, creation, access, write));
  // Times are nanoseconds since 1970: seconds times 10^9 plus the remainder. The product needs 64
  // bits, hence the LL.
  EXPECT_EQ(access, 1000000000LL * 1'000'000'000 + 7);
  EXPECT_EQ(write, 1234567890LL * 1'000'000'000 + 123456789);
  // utimensat cannot set a creation time, so only its sign can be checked.
  EXPECT_GE(creation, 0);
  EXPECT_EQ(GetLastWriteTime(file), write);
  EXPECT_TRUE(GetFileTimes(tree.Root(), creation, access, write)) << "folders too";

  ScriptedResponder dialog;
  EXPECT_FALSE(GetFileTimes(tree.Path("missing"), creation, access, write));
  // On failure the old value is overwritten with 0, so a caller does not go on with the time of
  // another file.
  EXPECT_EQ(write, 0);
  EXPECT_EQ(GetLastWriteTime(tree.Path("missing")), 0);
}

TEST(FileTimeToLocalDateTime, ConvertsToLocalTime) {
  const TFileTime time = 1234567890LL * 1'000'000'000 + 123456789;
  // The conversion keeps whole milliseconds: of 123456789 ns the first 123 ms remain, which
  // matches the value in the expectation.
  EXPECT_DOUBLE_EQ(FileTimeToLocalDateTime(time),
                   DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(1234567890123LL)));
  // 0 is what a failed query returns, and it stays 0.0 instead of turning into a date in 1970.
  EXPECT_EQ(FileTimeToLocalDateTime(0), 0.0);
}

// ---- Whole files ----

TEST(WholeFiles, BytesAreWrittenAndReadUnchanged) {
  TempTree tree;
  // The length is given because the content has NUL bytes in it: three groups of 4 bytes make 12.
  const QByteArray riff("RIFF\x10\x00\x00\x00WAVE", 12);
  ASSERT_TRUE(WriteFileBytes(tree.Path("w.wav"), riff));
  EXPECT_EQ(tree.ReadFile("w.wav").substr(0, 4), "RIFF");
  QByteArray back;
  ASSERT_TRUE(ReadFileBytes(tree.Path("w.wav"), back));
  EXPECT_EQ(back, riff);
  // A shorter write leaves nothing of the longer content behind.
  ASSERT_TRUE(WriteFileBytes(tree.Path("w.wav"), "ab", 2));
  EXPECT_EQ(tree.ReadFile("w.wav"), "ab");
  // ReadFileBytes skips a prefix.
  (void)tree.WriteFile("bom", "\xEF\xBB\xBF"
                              "xy");
  // The 3 bytes of the mark are left out, so writing the result back would not restore the same
  // file.
  ASSERT_TRUE(ReadFileBytes(tree.Path("bom"), back));
  EXPECT_EQ(back, QByteArray("xy"));
}

TEST(WholeFiles, ReadFileTextDecodesByThePrefix) {
  const QString text = QStringLiteral("café\nline");
  // UTF-8 with a mark, UTF-8 without one, UTF-16LE with its mark, and an empty file. Without a
  // mark the content is taken as UTF-8.
  const std::pair<std::string, QString> cases[] = {
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9\nline",
       text},
      {"caf\xC3\xA9\nline", text},
      {(FileCharsetPrefix(fcUTF16LE) + EncodeFileText(text, fcUTF16LE)).toStdString(), text},
      {"", QString()},
  };
  TempTree tree;
  for (const auto& [content, expected] : cases) {
    const std::string path = tree.WriteFile("t", content);
    // Old text shows that the empty file really clears the variable.
    QString read = QStringLiteral("old");
    EXPECT_TRUE(ReadFileText(path, read));
    EXPECT_EQ(read, expected);
    EXPECT_EQ(ReadFileText(path), expected);
  }
  ScriptedResponder dialog;
  QString missing;
  EXPECT_FALSE(ReadFileText(tree.Path("missing"), missing));
}

TEST(WholeFiles, WriteFileTextLeavesEqualContentUntouched) {
  TempTree tree;
  const std::string path = tree.Path("options.ini");
  const QString text = QStringLiteral("[Options]\r\nA=1\r\n");
  ASSERT_TRUE(WriteFileText(path, text, false));
  EXPECT_EQ(tree.ReadFile("options.ini"), "\xEF\xBB\xBF" + text.toStdString());

  // A time far in the past, so that any rewrite would show in the write time.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  RecordingLog log;
  ASSERT_TRUE(WriteFileText(path, text, false));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
  // A protected rewrite puts another file in place of the old one. The same inode shows that this
  // did not happen.
  EXPECT_EQ(after.st_ino, before.st_ino);
  for (const auto& line : log.At(mlDebug))
    EXPECT_FALSE(line.startsWith(QStringLiteral("Opening for Rewrite"))) << line.toStdString();

  ASSERT_TRUE(WriteFileText(path, QStringLiteral("B=2\r\n"), false));
  EXPECT_EQ(tree.ReadFile("options.ini"), "\xEF\xBB\xBF"
                                          "B=2\r\n");
  // Appending adds the text behind the existing content and writes no second mark.
  ASSERT_TRUE(WriteFileText(path, QStringLiteral("C=3\r\n"), true));
  EXPECT_EQ(tree.ReadFile("options.ini"), "\xEF\xBB\xBF"
                                          "B=2\r\nC=3\r\n");
}

TEST(WholeFiles, WriteFileTextInAnsiAndUtf16) {
  TempTree tree;
  // In fcAnsi the text is written in UTF-8 without a mark, unlike the default charset.
  ASSERT_TRUE(WriteFileText(tree.Path("a"), QStringLiteral("é"), false, fcAnsi));
  EXPECT_EQ(tree.ReadFile("a"), "\xC3\xA9");
  ASSERT_TRUE(WriteFileText(tree.Path("u"), QStringLiteral("é"), false, fcUTF16LE));
  // The length is given because the last byte is a NUL: 2 bytes for the mark and 2 for the letter.
  EXPECT_EQ(tree.ReadFile("u"), std::string("\xFF\xFE\xE9\x00", 4));
}

TEST(WholeFiles, AnUnsupportedCharsetWarnsAndLeavesTheFile) {
  TempTree tree;
  const std::string path = tree.WriteFile("f", "keep");
  RecordingLog log;
  ScriptedResponder dialog;
  EXPECT_FALSE(WriteFileText(path, QStringLiteral("x"), false, fcUTF32BE));
  // The charset is rejected before the file is replaced, so the old content survives.
  EXPECT_EQ(tree.ReadFile("f"), "keep");
  EXPECT_TRUE(EncodeText(QStringLiteral("x"), fcUTF7a).isEmpty());
  // One warning from WriteFileText and one from EncodeText.
  EXPECT_EQ(log.At(mlWarning), (QStringList{QStringLiteral("Unsupported charset."),
                                            QStringLiteral("Unsupported charset.")}));
}

TEST(WholeFiles, FileHoldsBytesComparesTheContentAfterThePrefix) {
  TempTree tree;
  std::string big(300000, 'a');
  (void)tree.WriteFile("big", big);
  const QByteArray same = QByteArray::fromStdString(big);
  QByteArray differentLate = same;
  // This byte lies in the second block of 128 KiB, which spans 131072 to 262143, so comparing only
  // the first block would miss it.
  differentLate[200000] = 'b';
  ScriptedResponder dialog;
  EXPECT_TRUE(FileHoldsBytes(tree.Path("big"), same));
  EXPECT_FALSE(FileHoldsBytes(tree.Path("big"), differentLate));
  // All given bytes agree, but the file is one byte longer, so the lengths have to be compared
  // too.
  EXPECT_FALSE(FileHoldsBytes(tree.Path("big"), same.left(299999)));
  EXPECT_FALSE(FileHoldsBytes(tree.Path("missing"), same));
  (void)tree.WriteFile("bom", "\xEF\xBB\xBF"
                              "xy");
  EXPECT_TRUE(FileHoldsBytes(tree.Path("bom"), QByteArray("xy")));
  // A missing file is an ordinary "no" and asks nothing, so the function can be used for files
  // that may not exist yet.
  EXPECT_TRUE(dialog.Requests.empty());
}

// ---- Filters ----

TEST(FileFilters, ExactTexts) {
  EXPECT_EQ(AllFilesFilter(), QStringLiteral("All Files (*.*)|*.*"));
  EXPECT_EQ(TextFileFilter(), QStringLiteral("Text file (*.txt)|*.txt"));
  EXPECT_EQ(SoundFileFilter(), QStringLiteral("Sound Wave (*.wav)|*.wav"));
  // An entry without a dot is an extension and gets "*." in front; one with a dot is a complete
  // file name and is used as it is.
  EXPECT_EQ(
      FileFilter(QStringLiteral("Pictures"), {QStringLiteral("png"), QStringLiteral("Logo.jpg")}),
      QStringLiteral("Pictures (*.png;Logo.jpg)|*.png;Logo.jpg"));
  // Several extensions get a combined entry first, then one each, and the text ends with a bar to
  // which further filters can be appended.
  EXPECT_EQ(MultiFileFilter({QStringLiteral("csv"), QStringLiteral("txt")},
                            {QStringLiteral("Table"), QStringLiteral("Text")}),
            QStringLiteral("Any (csv, txt)|*.csv;*.txt|Table (*.csv)|*.csv|Text (*.txt)|*.txt|"));
  // A single extension needs no combined entry, and with the third argument the filter for all
  // files follows and closes the text without a bar.
  EXPECT_EQ(MultiFileFilter({QStringLiteral("csv")}, {QStringLiteral("Table")}, true),
            QStringLiteral("Table (*.csv)|*.csv|All Files (*.*)|*.*"));
}

} // namespace
} // namespace tallyra
