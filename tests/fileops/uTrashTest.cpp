/*
 * Moves real files, links and folders with MoveToTrash and then checks the disk, the returned
 * TTrashResult and the info file read back through ReadTrashInfo. The home trash tests point
 * XDG_DATA_HOME into a temporary tree before the first call, so the trash folder starts out
 * missing unless a test plants parts of it. The top-directory tests call TopDirTrash directly,
 * which needs no second mount, and the last test goes through a real one. A refusal is checked
 * from both sides: Ok is false, and the item is still there or nothing was made in the wrong
 * place.
 */
#include "fileops/uTrash.h"

#include "support/EnvScope.h"
#include "support/Immutable.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {
namespace {

using test::EnvScope;
using test::TempTree;

// Uses lstat, so a link counts as present even when its target is gone. A failure of lstat for
// another reason also reads as absent.
[[nodiscard]] bool Exists(const std::string& Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0;
}

// Reports the mode of a link itself, not of its target, which the S_ISLNK check relies on. When
// lstat fails, the test is marked failed but goes on with mode 0, since info is zeroed.
[[nodiscard]] mode_t ModeOf(const std::string& Path) {
  struct stat info {};
  EXPECT_EQ(::lstat(Path.c_str(), &info), 0) << Path;
  return info.st_mode;
}

// With a null buffer realpath allocates the result, so it is freed here; free accepts the null of
// a failed call, which gives an empty string. Expected paths need this because the temporary root
// may itself be reached through a link.
[[nodiscard]] std::string RealPath(const std::string& Path) {
  char* real = ::realpath(Path.c_str(), nullptr);
  std::string result = real != nullptr ? real : "";
  std::free(real);
  return result;
}

[[nodiscard]] std::string Uid() {
  return std::to_string(::getuid());
}

// Items in a test tree, trashed into a home trash inside the same tree.
class HomeTrashTest : public ::testing::Test {
protected:
  // Members are initialised in the order of their declaration, so Tree must stay before Data and
  // Data before DataHome: each initialiser reads the one before it.
  HomeTrashTest() : Data(Tree.MakeFolder("data")), DataHome("XDG_DATA_HOME", Data) {}

  [[nodiscard]] std::string Trash() const { return Data + "/Trash/"; }

  TempTree Tree;
  std::string Data;
  EnvScope DataHome;
};

TEST_F(HomeTrashTest, AFileGoesToTheHomeTrashWithItsInfoFile) {
  const std::string file = Tree.WriteFile("items/report.txt", "content");
  const TTrashResult result = MoveToTrash(file);
  ASSERT_TRUE(result.Ok) << result.Reason.toStdString();
  EXPECT_EQ(result.TrashedAs, Trash() + "files/report.txt");
  EXPECT_EQ(result.InfoFile, Trash() + "info/report.txt.trashinfo");
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(Tree.ReadFile("data/Trash/files/report.txt"), "content");
  // The empty name stands for the Trash folder itself.
  for (const char* folder : {"", "files", "info"})
    EXPECT_EQ(ModeOf(Trash() + folder) & 0777, 0700u) << folder;

  const TTrashInfo info = ReadTrashInfo(result.InfoFile);
  ASSERT_TRUE(info.Ok);
  EXPECT_EQ(info.OriginalPath, RealPath(Tree.Root()) + "/items/report.txt");
  EXPECT_EQ(info.StoredPath, info.OriginalPath) << "the home trash stores absolute paths";
  EXPECT_TRUE(QString::fromStdString(info.DeletionDateText)
                  .contains(QRegularExpression(
                      QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))))
      << info.DeletionDateText;
  EXPECT_TRUE(info.DeletionDate.isValid());
  // Searching backwards from position 0 can match only at the start, so a result of 0 means
  // "begins with" and anything else is npos.
  EXPECT_EQ(Tree.ReadFile("data/Trash/info/report.txt.trashinfo").rfind("[Trash Info]\nPath=/", 0),
            0u);
}

TEST_F(HomeTrashTest, AwkwardNamesAreStoredPercentEncoded) {
  // Mixes a space, a percent sign, two bytes that are not valid UTF-8 and a line break, which
  // would split the Path line if stored raw. Parentheses, the tilde and the slashes before the
  // name are expected to stay as they are.
  const std::string name = std::string("a b%c\xff\xfe\nd(1)~.txt");
  const std::string file = Tree.WriteFile("items/" + name, "x");
  const TTrashResult result = MoveToTrash(file);
  ASSERT_TRUE(result.Ok) << result.Reason.toStdString();
  const std::string text = Tree.ReadFile("data/Trash/info/" + name + ".trashinfo");
  EXPECT_NE(text.find("/items/a%20b%25c%FF%FE%0Ad(1)~.txt\n"), std::string::npos) << text;
  const TTrashInfo info = ReadTrashInfo(result.InfoFile);
  EXPECT_EQ(info.OriginalPath, RealPath(Tree.Root()) + "/items/" + name);
}

TEST(TrashPathEscapingTest, EscapingAndUnescapingGiveTheBytesBack) {
  EXPECT_EQ(EscapeTrashPath("/home/u/My File%.txt"), "/home/u/My%20File%25.txt");
  EXPECT_EQ(EscapeTrashPath("/x/\xc3\xa9"), "/x/%C3%A9");
  // Lower-case hex digits are accepted as well, and an escape cut short at the end, here "%2", is
  // kept literally.
  EXPECT_EQ(UnescapeTrashPath("/x/%c3%A9%2"), "/x/\xc3\xa9%2");
  // Covers bytes 1 to 255; 0 is left out because a path cannot contain it. The counter is an int
  // since an unsigned char would wrap before reaching 256.
  const std::string all = [] {
    std::string bytes;
    for (int c = 1; c < 256; ++c)
      bytes += static_cast<char>(c);
    return bytes;
  }();
  EXPECT_EQ(UnescapeTrashPath(EscapeTrashPath(all)), all);
}

TEST_F(HomeTrashTest, TwoItemsOfOneNameGetNameAndName2) {
  const std::string first = Tree.WriteFile("one/same", "1");
  const std::string second = Tree.WriteFile("two/same", "2");
  const TTrashResult a = MoveToTrash(first);
  const TTrashResult b = MoveToTrash(second);
  ASSERT_TRUE(a.Ok && b.Ok);
  EXPECT_EQ(a.TrashedAs, Trash() + "files/same");
  EXPECT_EQ(b.TrashedAs, Trash() + "files/same.2");
  // The number goes before the .trashinfo suffix, so the info file's name is still the stored name
  // plus that suffix.
  EXPECT_EQ(b.InfoFile, Trash() + "info/same.2.trashinfo");
  EXPECT_EQ(Tree.ReadFile("data/Trash/files/same.2"), "2");
  EXPECT_EQ(ReadTrashInfo(b.InfoFile).OriginalPath, RealPath(Tree.Root()) + "/two/same");
}

TEST_F(HomeTrashTest, ANameLeftInFilesWithoutItsInfoIsNotReplaced) {
  // Sets up a name that is taken in files but free in info, so the clash shows only on the files
  // side.
  Tree.WriteFile("data/Trash/files/orphan", "old");
  Tree.WriteFile("data/Trash/info/.keep", "");
  const TTrashResult result = MoveToTrash(Tree.WriteFile("items/orphan", "new"));
  ASSERT_TRUE(result.Ok) << result.Reason.toStdString();
  EXPECT_EQ(result.TrashedAs, Trash() + "files/orphan.2");
  EXPECT_EQ(Tree.ReadFile("data/Trash/files/orphan"), "old");
  EXPECT_FALSE(Exists(Trash() + "info/orphan.trashinfo")) << "the failed reservation is undone";
}

TEST_F(HomeTrashTest, ASymbolicLinkIsTrashedAsTheLinkItself) {
  const std::string target = Tree.WriteFile("target.txt", "kept");
  const std::string link = Tree.MakeSymlink("items/link", target);
  const TTrashResult result = MoveToTrash(link);
  ASSERT_TRUE(result.Ok) << result.Reason.toStdString();
  EXPECT_TRUE(S_ISLNK(ModeOf(result.TrashedAs)));
  EXPECT_EQ(Tree.ReadFile("target.txt"), "kept");
  EXPECT_FALSE(Exists(link));
}

TEST_F(HomeTrashTest, AnEmptyFolderIsTrashedAndAFullOneIsNot) {
  const std::string empty = Tree.MakeFolder("items/empty");
  const std::string full = Tree.MakeFolder("items/full");
  Tree.WriteFile("items/full/f", "x");
  // The trailing slash must not count as part of the name: the folder is expected as files/empty.
  const TTrashResult trashed = MoveToTrash(empty + "/");
  ASSERT_TRUE(trashed.Ok) << trashed.Reason.toStdString();
  EXPECT_TRUE(S_ISDIR(ModeOf(Trash() + "files/empty")));
  const TTrashResult refused = MoveToTrash(full);
  EXPECT_FALSE(refused.Ok);
  EXPECT_FALSE(refused.Reason.isEmpty());
  EXPECT_TRUE(Exists(full + "/f"));
}

TEST_F(HomeTrashTest, AMissingItemIsReported) {
  const TTrashResult result = MoveToTrash(Tree.Path("items/none"));
  EXPECT_FALSE(result.Ok);
  // Code 2 is ENOENT on Linux.
  EXPECT_TRUE(result.Reason.startsWith(QStringLiteral("Error Code 2")))
      << result.Reason.toStdString();
}

TEST_F(HomeTrashTest, FilesAsASymbolicLinkIsRefused) {
  Tree.MakeFolder("data/Trash/info");
  Tree.MakeFolder("elsewhere");
  // The link leads to an existing folder, so a check that followed links would accept it.
  Tree.MakeSymlink("data/Trash/files", Tree.Path("elsewhere"));
  const std::string file = Tree.WriteFile("items/f", "x");
  const TTrashResult result = MoveToTrash(file);
  EXPECT_FALSE(result.Ok);
  EXPECT_TRUE(result.Reason.contains(QStringLiteral("not a real folder")))
      << result.Reason.toStdString();
  EXPECT_TRUE(Exists(file));
}

TEST_F(HomeTrashTest, ADryRunNamesTheHomeTrashAndMakesNothing) {
  const TTrashPlace place = TrashPlaceFor(Tree.WriteFile("items/f", "x"));
  EXPECT_TRUE(place.Ok);
  EXPECT_TRUE(place.HomeTrash);
  EXPECT_EQ(place.TrashFolder, Trash());
  EXPECT_FALSE(Exists(Data + "/Trash"));
}

TEST_F(HomeTrashTest, AFailedMoveTakesItsInfoFileBack) {
  const std::string file = Tree.WriteFile("locked/f", "x");
  // Taking an item out of a folder needs write access to that folder, so the move fails while the
  // trash, which lies outside it, can still be written.
  if (!test::LockFolder(Tree.Path("locked"), true))
    GTEST_SKIP() << "root ignores permissions and this file system keeps no immutable mark";
  const TTrashResult result = MoveToTrash(file);
  // Unlocked before the results are judged, so that the folder is not left locked whichever way
  // they turn out.
  ASSERT_TRUE(test::LockFolder(Tree.Path("locked"), false));
  EXPECT_FALSE(result.Ok);
  EXPECT_TRUE(Exists(file));
  EXPECT_FALSE(Exists(Trash() + "info/f.trashinfo"));
}

// The choice of a top-directory trash, with a folder of the test tree standing for the top
// of a mount.
class TopDirTrashTest : public ::testing::Test {
protected:
  // The slash lets folder names be appended directly: for user id 1000 the expected trash is Top
  // followed by ".Trash-1000/".
  TopDirTrashTest() : Top(Tree.Root() + "/") {}
  TempTree Tree;
  std::string Top;
};

TEST_F(TopDirTrashTest, WithoutDotTrashTheUsersOwnTrashIsMade) {
  // With false the place is only named. This call must come before the one with true, or the check
  // that nothing exists would fail.
  const TTrashPlace dry = TopDirTrash(Top, false);
  EXPECT_TRUE(dry.Ok);
  EXPECT_EQ(dry.TrashFolder, Top + ".Trash-" + Uid() + "/");
  EXPECT_FALSE(Exists(dry.TrashFolder));
  const TTrashPlace made = TopDirTrash(Top, true);
  ASSERT_TRUE(made.Ok) << made.Reason.toStdString();
  EXPECT_FALSE(made.HomeTrash);
  EXPECT_EQ(made.TopDir, Top);
  // The mask 07777 also takes in the setuid, setgid and sticky bits, so none of them may be set.
  for (const char* folder : {"", "files", "info"})
    EXPECT_EQ(ModeOf(made.TrashFolder + folder) & 07777, 0700u) << folder;
}

TEST_F(TopDirTrashTest, AStickyDotTrashHoldsAFolderPerUser) {
  Tree.MakeFolder(".Trash");
  // The leading 01 is the sticky bit, with which users cannot remove or rename each other's
  // entries in a folder writable by all.
  Tree.SetMode(".Trash", 01777);
  const TTrashPlace place = TopDirTrash(Top, true);
  ASSERT_TRUE(place.Ok) << place.Reason.toStdString();
  EXPECT_EQ(place.TrashFolder, Top + ".Trash/" + Uid() + "/");
  EXPECT_EQ(ModeOf(place.TrashFolder) & 07777, 0700u);
  EXPECT_FALSE(Exists(Top + ".Trash-" + Uid()));
}

TEST_F(TopDirTrashTest, ADotTrashWithoutTheStickyBitIsSkipped) {
  Tree.MakeFolder(".Trash");
  // Differs from the accepted case by the sticky bit alone. The result is still Ok, because the
  // user's own folder is used instead.
  Tree.SetMode(".Trash", 0777);
  const TTrashPlace place = TopDirTrash(Top, true);
  ASSERT_TRUE(place.Ok) << place.Reason.toStdString();
  EXPECT_EQ(place.TrashFolder, Top + ".Trash-" + Uid() + "/");
  EXPECT_FALSE(Exists(Top + ".Trash/" + Uid()));
}

TEST_F(TopDirTrashTest, ADotTrashThatIsASymbolicLinkIsSkipped) {
  Tree.MakeFolder("sticky");
  // The link's target has the accepted mode, so being a link is the only ground for skipping it.
  Tree.SetMode("sticky", 01777);
  Tree.MakeSymlink(".Trash", Tree.Path("sticky"));
  const TTrashPlace place = TopDirTrash(Top, true);
  ASSERT_TRUE(place.Ok) << place.Reason.toStdString();
  EXPECT_EQ(place.TrashFolder, Top + ".Trash-" + Uid() + "/");
  EXPECT_FALSE(Exists(Tree.Path("sticky/" + Uid())));
}

TEST_F(TopDirTrashTest, AUserTrashThatIsASymbolicLinkIsRefused) {
  Tree.MakeFolder("elsewhere");
  // Unlike a bad .Trash, this one ends in a refusal: there is no further folder to fall back on.
  Tree.MakeSymlink(".Trash-" + Uid(), Tree.Path("elsewhere"));
  const TTrashPlace place = TopDirTrash(Top, true);
  EXPECT_FALSE(place.Ok);
  EXPECT_FALSE(place.Reason.isEmpty());
  EXPECT_FALSE(Exists(Tree.Path("elsewhere/files")));
}

TEST_F(TopDirTrashTest, AUserTrashOwnedBySomeoneElseIsRefused) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a folder to another user";
  const std::string folder = Tree.MakeFolder(".Trash-" + Uid());
  // The test gets here only as root, so 65534 is an owner other than the caller.
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  const TTrashPlace place = TopDirTrash(Top, true);
  EXPECT_FALSE(place.Ok);
  EXPECT_FALSE(Exists(folder + "/files"));
}

// A file on another mount than the home trash goes to that mount's own trash folder. The
// test uses /dev/shm (a tmpfs on most Linux systems), whose top folder is itself.
TEST(MountTrashTest, AFileOnAnotherMountGoesToItsTopDirectoryTrash) {
  TempTree tree;
  const EnvScope data("XDG_DATA_HOME", tree.MakeFolder("data"));
  struct stat shm {};
  struct stat home {};
  // Different st_dev values mean different file systems. The operands run left to right, so the
  // devices are compared only once both stat calls have filled them in.
  if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 ||
      ::stat(tree.Root().c_str(), &home) != 0 || shm.st_dev == home.st_dev)
    GTEST_SKIP() << "/dev/shm is not a writable mount apart from " << tree.Root();
  struct stat up {};
  // If /dev had the same device, /dev/shm would be a plain folder in it and the expected top would
  // be wrong.
  if (::stat("/dev", &up) != 0 || up.st_dev == shm.st_dev)
    GTEST_SKIP() << "/dev/shm is not the top of its mount";
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
  char pattern[] = "/dev/shm/tallyra-trash-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string file = folder + "/copy name.bin";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);

  // Asked while the file is still in place. The results are kept and checked only after the
  // cleanup, because a failing ASSERT returns at once and would leave files behind.
  const TTrashPlace place = TrashPlaceFor(file);
  const TTrashResult result = MoveToTrash(file);
  const TTrashInfo info = ReadTrashInfo(result.InfoFile);
  // Leave /dev/shm as it was: the item and its info file go, and so do the trash folders
  // when nothing else is in them.
  ::unlink(result.TrashedAs.c_str());
  ::unlink(result.InfoFile.c_str());
  ::rmdir(folder.c_str());
  // The two subfolders go first, since rmdir removes only empty folders; for the same reason a
  // trash holding other items survives.
  if (result.Ok) {
    ::rmdir((place.TrashFolder + "files").c_str());
    ::rmdir((place.TrashFolder + "info").c_str());
    ::rmdir(place.TrashFolder.c_str());
  }

  ASSERT_TRUE(result.Ok) << result.Reason.toStdString();
  EXPECT_TRUE(place.Ok);
  EXPECT_FALSE(place.HomeTrash);
  EXPECT_EQ(place.TopDir, "/dev/shm/");
  // Only the beginning is compared, because an item of the same name already in this trash would
  // add a number, as in "copy name.bin.2".
  EXPECT_EQ(result.TrashedAs.rfind(place.TrashFolder + "files/copy name.bin", 0), 0u);
  // "/dev/shm/" has 9 characters, so "/dev/shm/tallyra-trash-abc123" leaves
  // "tallyra-trash-abc123". The space shows that StoredPath is already unescaped.
  EXPECT_EQ(info.StoredPath, folder.substr(9) + "/copy name.bin") << "relative to the top";
  EXPECT_EQ(info.OriginalPath, file);
}

} // namespace
} // namespace tallyra
