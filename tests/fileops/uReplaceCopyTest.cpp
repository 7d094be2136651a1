/*
 * Checks that a duplicate is replaced by a hard link or a clone, or removed, only while both files
 * are still what a scan recorded. A test takes snapshots of the copy and the kept file, usually
 * with a change on disk, passes them to ReplaceCopy or RemoveCopy, and then compares the refusal
 * and the state on disk. Where a change after the scan is tested, the snapshot must come first, or
 * it would match the changed file. Successful clones have their own fixture, since they need a
 * file system that can clone.
 */
#include "fileops/uReplaceCopy.h"

#include "support/EnvScope.h"
#include "support/Immutable.h"
#include "support/QtPrinters.h"
#include "support/ScanRoots.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {
namespace {

using test::TempTree;

const std::string Content = "the same bytes in both files\n";

// Describes a symbolic link itself, not its target, which the link test relies on. A failed call
// marks the test as failed but does not stop it; the caller then gets a zeroed structure.
[[nodiscard]] struct stat Lstat(const std::string& Path) {
  struct stat info {};
  EXPECT_EQ(::lstat(Path.c_str(), &info), 0) << Path;
  return info;
}

// What a scan of the search path Root would have recorded of the file now.
[[nodiscard]] TSeenFile SeenUnder(const std::string& Root, const std::string& Path) {
  // One lstat supplies all the fields, so they describe the same moment. Times become nanoseconds
  // in one 64-bit number: 1'600'000'000 s gives 1.6e18, below the limit of about 9.2e18.
  const struct stat info = Lstat(Path);
  return {Path,
          {info.st_dev, info.st_ino},
          info.st_size,
          std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec,
          std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec,
          test::ScanRootOf(Root)};
}

// Sets access and last-write time to whole seconds. The kernel stamps the status-change time with
// the present moment as it does so, and that one cannot be put back this way. A failing assertion
// leaves only this helper, not the calling test.
void SetTimes(const std::string& Path, long long Seconds) {
  const struct timespec times[2] = {{Seconds, 0}, {Seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << Path;
}

// The names in a folder, hidden ones too.
[[nodiscard]] std::set<std::string> EntriesOf(const std::string& Folder) {
  std::set<std::string> names;
  DIR* dir = ::opendir(Folder.c_str());
  if (dir == nullptr)
    return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.insert(name);
  }
  ::closedir(dir);
  return names;
}

// Whether the file system of Folder clones files (FICLONE between two of its files).
[[nodiscard]] bool ClonesIn(const std::string& Folder) {
  // Asks the file system by really cloning one byte. A failed open, write or ioctl counts as no,
  // and both probe files are unlinked whatever the result.
  const std::string a = Folder + "/.clone-probe-a";
  const std::string b = Folder + "/.clone-probe-b";
  const int source = ::open(a.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int target = ::open(b.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool clones = false;
  if (source >= 0 && target >= 0 && ::write(source, "x", 1) == 1)
    clones = ::ioctl(target, FICLONE, source) == 0;
  for (const int fd : {source, target})
    if (fd >= 0)
      ::close(fd);
  ::unlink(a.c_str());
  ::unlink(b.c_str());
  return clones;
}

// A folder on another device than the test tree, or empty.
[[nodiscard]] std::string OtherDeviceFolder(const TempTree& Tree) {
  char pattern[] = "/dev/shm/tallyra-replace-XXXXXX";
  if (::access("/dev/shm", W_OK) != 0 || ::mkdtemp(pattern) == nullptr)
    return {};
  // The test tree may itself lie on this device, and then a hard link would not cross file
  // systems. The new folder is given up again.
  if (Lstat(pattern).st_dev == Lstat(Tree.Root()).st_dev) {
    ::rmdir(pattern);
    return {};
  }
  return pattern;
}

class ReplaceCopyTest : public ::testing::Test {
protected:
  void SetUp() override {
    Kept = Tree.WriteFile("kept/file.bin", Content);
    Copy = Tree.WriteFile("copies/file.bin", Content);
    SetTimes(Kept, 1'600'000'000);
    SetTimes(Copy, 1'700'000'000);
  }

  // The copy still holds its own inode and content.
  void ExpectCopyUntouched(const TSeenFile& Before) {
    const struct stat info = Lstat(Copy);
    // Equal bytes would not prove anything here, since the kept file holds the same ones. The
    // inode number shows that the name still leads to the original file.
    EXPECT_EQ(info.st_ino, Before.Id.Inode);
    EXPECT_EQ(Tree.ReadFile("copies/file.bin"), Content);
    EXPECT_EQ(EntriesOf(Tree.Path("copies")), std::set<std::string>{"file.bin"})
        << "no temporary is left behind";
  }

  [[nodiscard]] TSeenFile Seen(const std::string& Path) const {
    return SeenUnder(Tree.Root(), Path);
  }

  TempTree Tree;
  // Sends the user's data folder, where the desktop trash lives on Linux, into the test tree. It
  // must stay below Tree, whose path it needs while the members are built in order.
  test::EnvScope TrashHome{"XDG_DATA_HOME", Tree.Path("data")};
  std::string Kept;
  std::string Copy;
};

TEST_F(ReplaceCopyTest, HardLinkMakesTheCopyAnotherNameOfTheKeptFile) {
  const TReplaceResult result = ReplaceCopy(Seen(Copy), Seen(Kept));
  ASSERT_TRUE(result.Ok) << result.Reason.toStdString();
  EXPECT_EQ(result.Refusal, TReplaceRefusal::None);
  EXPECT_EQ(Lstat(Copy).st_ino, Lstat(Kept).st_ino);
  EXPECT_EQ(Lstat(Kept).st_nlink, 2u);
  EXPECT_EQ(EntriesOf(Tree.Path("copies")), std::set<std::string>{"file.bin"});
}

TEST_F(ReplaceCopyTest, ACopyThatGrewAfterTheScanIsRefused) {
  const TSeenFile copy = Seen(Copy);
  Tree.WriteFile("copies/file.bin", Content + "more");
  const TReplaceResult result = ReplaceCopy(copy, Seen(Kept));
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Refusal, TReplaceRefusal::CopyChanged);
  EXPECT_FALSE(result.Reason.isEmpty());
  EXPECT_EQ(Lstat(Kept).st_nlink, 1u);
}

TEST_F(ReplaceCopyTest, ACopyThatBecameASymbolicLinkIsRefused) {
  const TSeenFile copy = Seen(Copy);
  ASSERT_EQ(::unlink(Copy.c_str()), 0);
  // The link leads to the kept file, so following it would find the right bytes. The refusal has
  // to come from looking at the link itself.
  Tree.MakeSymlink("copies/file.bin", Kept);
  const TReplaceResult result = ReplaceCopy(copy, Seen(Kept));
  EXPECT_EQ(result.Refusal, TReplaceRefusal::CopyChanged);
  EXPECT_TRUE(S_ISLNK(Lstat(Copy).st_mode));
}

TEST_F(ReplaceCopyTest, AKeptFileThatChangedAfterTheScanIsRefused) {
  const TSeenFile copy = Seen(Copy);
  const TSeenFile kept = Seen(Kept);
  SetTimes(Kept, 1'650'000'000);
  const TReplaceResult result = ReplaceCopy(copy, kept);
  EXPECT_EQ(result.Refusal, TReplaceRefusal::KeptChanged);
  ExpectCopyUntouched(copy);
}

TEST_F(ReplaceCopyTest, BytesThatDifferAtTheLastMomentAreRefused) {
  // Same length and time stamp as the kept file, other bytes, as the scan saw it.
  std::string other = Content;
  // Turns "the same" into "theXsame". Both snapshots are taken after this, so they match the disk
  // and only the comparison of the bytes can refuse.
  other[3] = 'X';
  Tree.WriteFile("copies/file.bin", other);
  SetTimes(Copy, 1'700'000'000);
  const TReplaceResult result = ReplaceCopy(Seen(Copy), Seen(Kept));
  EXPECT_EQ(result.Refusal, TReplaceRefusal::BytesDiffer);
  EXPECT_EQ(Tree.ReadFile("copies/file.bin"), other);
  EXPECT_EQ(Lstat(Kept).st_nlink, 1u);
}

// Rewritten after the scan with the length kept and the last-write time put back: only the
// status-change time tells, and it is enough to refuse, whichever file it is.
TEST_F(ReplaceCopyTest, ARewriteThatKeepsLengthAndTimeAfterTheScanIsRefused) {
  for (const bool rewriteCopy : {true, false}) {
    SCOPED_TRACE(rewriteCopy ? "the copy" : "the kept file");
    // Fresh snapshots in each round: the first round leaves the copy with a new status-change
    // time, which would otherwise spoil the round about the kept file.
    const TSeenFile copy = Seen(Copy);
    const TSeenFile kept = Seen(Kept);
    const std::string& path = rewriteCopy ? Copy : Kept;
    const struct stat before = Lstat(path);
    ::usleep(10'000); // a later status-change time on file systems with coarse clocks
    Tree.WriteFile(rewriteCopy ? "copies/file.bin" : "kept/file.bin", Content);
    SetTimes(path, before.st_mtim.tv_sec);
    // All four ways of acting get the same outdated snapshots. A refusal must leave both files
    // alone, or the next call would meet a different state.
    for (const TReplaceKind kind : {TReplaceKind::HardLink, TReplaceKind::Reflink}) {
      const TReplaceResult result = ReplaceCopy(copy, kept, {kind, false});
      EXPECT_EQ(result.Refusal,
                rewriteCopy ? TReplaceRefusal::CopyChanged : TReplaceRefusal::KeptChanged);
    }
    for (const TRemoveKind kind : {TRemoveKind::Delete, TRemoveKind::Trash}) {
      const TReplaceResult result = RemoveCopy(copy, kept, kind);
      EXPECT_EQ(result.Refusal,
                rewriteCopy ? TReplaceRefusal::CopyChanged : TReplaceRefusal::KeptChanged);
    }
    EXPECT_EQ(Tree.ReadFile("copies/file.bin"), Content);
    EXPECT_EQ(Lstat(Copy).st_nlink, 1u);
  }
}

TEST_F(ReplaceCopyTest, OneFileReachedThroughTwoNamesIsNeverReplaced) {
  const std::string second = Tree.MakeHardLink("kept/file.bin", "copies/second.bin");
  // The paths differ but device and inode are equal. Replacing would free nothing, as there is
  // only one file.
  const TReplaceResult result = ReplaceCopy(Seen(second), Seen(Kept));
  EXPECT_EQ(result.Refusal, TReplaceRefusal::SameFile);
  EXPECT_EQ(Lstat(Kept).st_nlink, 2u);
}

TEST_F(ReplaceCopyTest, AHardLinkToAnotherFileSystemIsRefused) {
  const std::string other = OtherDeviceFolder(Tree);
  if (other.empty())
    GTEST_SKIP() << "/dev/shm is not a writable folder on another device than " << Tree.Root();
  const std::string kept = other + "/kept.bin";
  const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, Content.data(), Content.size()), static_cast<ssize_t>(Content.size()));
  ::close(fd);
  const TSeenFile copy = Seen(Copy);
  const TReplaceResult result = ReplaceCopy(copy, SeenUnder(other, kept));
  ::unlink(kept.c_str());
  ::rmdir(other.c_str());
  EXPECT_EQ(result.Refusal, TReplaceRefusal::CrossDevice);
  ExpectCopyUntouched(copy);
}

TEST_F(ReplaceCopyTest, AReflinkWhereTheFileSystemCannotCloneIsRefused) {
  if (ClonesIn(Tree.Root()))
    GTEST_SKIP() << "the file system of " << Tree.Root() << " clones files";
  const TSeenFile copy = Seen(Copy);
  const TReplaceResult result = ReplaceCopy(copy, Seen(Kept), {TReplaceKind::Reflink, false});
  EXPECT_EQ(result.Refusal, TReplaceRefusal::ReflinkUnsupported);
  EXPECT_FALSE(result.Reason.isEmpty());
  ExpectCopyUntouched(copy);
}

// Where the test tree's file system cannot clone, TALLYRA_REFLINK_DIR may name a folder on
// one that can (btrfs, XFS with reflink=1, bcachefs).
class ReflinkTest : public ::testing::Test {
protected:
  // Prefers the test tree, then the folder from the environment, and skips otherwise. Skipping
  // here also keeps the test body from running, though TearDown still runs.
  void SetUp() override {
    if (ClonesIn(Tree.Root())) {
      Folder = Tree.MakeFolder("reflink");
    } else if (const char* dir = std::getenv("TALLYRA_REFLINK_DIR"); dir && ClonesIn(dir)) {
      char pattern[4096];
      std::snprintf(pattern, sizeof pattern, "%s/tallyra-reflink-XXXXXX", dir);
      ASSERT_NE(::mkdtemp(pattern), nullptr);
      Folder = pattern;
      // Set only once mkdtemp has succeeded, so TearDown never empties a folder that was not made
      // here. In the other case the folder is part of Tree.
      Own = true;
    } else {
      GTEST_SKIP() << "no file system here clones files (set TALLYRA_REFLINK_DIR to a folder "
                      "on btrfs or XFS to run this test)";
    }
    Kept = Folder + "/kept.bin";
    Copy = Folder + "/copy.bin";
    Write(Kept, 0640, 1'600'000'000);
    Write(Copy, 0604, 1'700'000'000);
  }
  void TearDown() override {
    if (!Own)
      return;
    for (const std::string& name : EntriesOf(Folder))
      ::unlink((Folder + "/" + name).c_str());
    ::rmdir(Folder.c_str());
  }

  static void Write(const std::string& Path, mode_t Mode, long long Seconds) {
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << Path;
    ASSERT_EQ(::write(fd, Content.data(), Content.size()), static_cast<ssize_t>(Content.size()));
    ::close(fd);
    // A mode given to open is cut by the umask; chmod sets it exactly. The times come last because
    // writing would change them.
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);
    SetTimes(Path, Seconds);
  }

  [[nodiscard]] TSeenFile Seen(const std::string& Path) const { return SeenUnder(Folder, Path); }

  TempTree Tree;
  std::string Folder;
  std::string Kept;
  std::string Copy;
  bool Own = false;
};

TEST_F(ReflinkTest, AReflinkKeepsTheCopysOwnPermissionsAndTimes) {
  const TSeenFile copy = Seen(Copy);
  const TReplaceResult result = ReplaceCopy(copy, Seen(Kept), {TReplaceKind::Reflink, false});
  ASSERT_TRUE(result.Ok) << result.Reason.toStdString();
  const struct stat info = Lstat(Copy);
  // A clone shares data, not the inode, so the copy must differ from the kept file. It also
  // differs from its former self: the name now leads to a new file.
  EXPECT_NE(info.st_ino, Lstat(Kept).st_ino);
  EXPECT_NE(info.st_ino, copy.Id.Inode);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1'700'000'000);
  QString reason;
  EXPECT_TRUE(SameBytes(Copy, Kept, reason));
  EXPECT_EQ(EntriesOf(Folder), (std::set<std::string>{"copy.bin", "kept.bin"}));
}

TEST_F(ReflinkTest, AReflinkCanTakeTheKeptFilesAttributes) {
  const TReplaceResult result = ReplaceCopy(Seen(Copy), Seen(Kept), {TReplaceKind::Reflink, true});
  ASSERT_TRUE(result.Ok) << result.Reason.toStdString();
  const struct stat info = Lstat(Copy);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
}

// A folder without write permission, or, for root, whom permissions do not stop, one
// marked immutable.
TEST_F(ReplaceCopyTest, AReadOnlyFolderIsReportedAsSuch) {
  const TSeenFile copy = Seen(Copy);
  for (const TReplaceKind kind : {TReplaceKind::HardLink, TReplaceKind::Reflink}) {
    // The lock is taken anew for each kind and released right after the call, so that neither the
    // checks nor the removal of the tree are hampered.
    if (!test::LockFolder(Tree.Path("copies"), true))
      GTEST_SKIP() << "root ignores permissions and this file system keeps no immutable mark";
    const TReplaceResult result = ReplaceCopy(copy, Seen(Kept), {kind, false});
    ASSERT_TRUE(test::LockFolder(Tree.Path("copies"), false));
    // For a reflink this must come out even where the file system cannot clone, so the folder's
    // state takes precedence over ReflinkUnsupported.
    EXPECT_EQ(result.Refusal, TReplaceRefusal::ReadOnlyFolder) << result.Reason.toStdString();
    ExpectCopyUntouched(copy);
  }
}

TEST_F(ReplaceCopyTest, SameBytesComparesWholeFiles) {
  QString reason;
  EXPECT_TRUE(SameBytes(Copy, Kept, reason));
  EXPECT_TRUE(reason.isEmpty());
  // Larger than one block, differing only in the last byte.
  std::string big(300'000, 'a');
  const std::string a = Tree.WriteFile("big/a", big);
  // Only byte 299'999 of 300'000 differs, counted from zero, so stopping early would call the
  // files equal.
  big.back() = 'b';
  const std::string b = Tree.WriteFile("big/b", big);
  EXPECT_FALSE(SameBytes(a, b, reason));
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_FALSE(SameBytes(a, Kept, reason)) << "other length";
}

TEST_F(ReplaceCopyTest, SameBytesRefusesLinksAndFifos) {
  QString reason;
  const std::string link = Tree.MakeSymlink("link", Kept);
  EXPECT_FALSE(SameBytes(link, Kept, reason));
  EXPECT_FALSE(reason.isEmpty());
  const std::string fifo = Tree.MakeFifo("fifo");
  // Opening a FIFO for reading normally waits for a writer. None exists here, so this call
  // returning at all shows that it does not wait.
  EXPECT_FALSE(SameBytes(Kept, fifo, reason));
  EXPECT_TRUE(reason.contains(QStringLiteral("is not a regular file"))) << reason.toStdString();
}

} // namespace
} // namespace tallyra
