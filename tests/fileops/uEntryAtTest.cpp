#include "fileops/uEntryAt.h"

#include "fileops/uReclaim.h"
#include "fileops/uResultActions.h"
#include "support/EnvScope.h"
#include "support/FakeScanView.h"
#include "support/FolderEntries.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Every action that changes a file, with the tree changed by another process at exactly the
// moment between the action's check and its change: a parent folder swapped for a link to a
// folder outside the tree, the copy or the kept file rewritten with its length and time
// kept, the kept file removed. Nothing outside the tree may be touched and no content lost.

namespace tallyra {
namespace {

using test::FakeScanView;
using test::ScriptedResponder;
using test::TempTree;

const std::string Content = "the same content in every copy\n";
const std::string Rewritten = "THE SAME LENGTH, OTHER BYTES!!\n"; // as long as Content

[[nodiscard]] bool Exists(const std::string& Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0;
}

// Every entry below Folder with its content (files), its target (links) or "/" (folders).
void Snapshot(const std::string& Folder, const std::string& Prefix,
              std::map<std::string, std::string>& Entries) {
  for (const std::string& name : test::EntriesOf(Folder)) {
    const std::string path = Folder + "/" + name;
    struct stat info {};
    ::lstat(path.c_str(), &info);
    if (S_ISDIR(info.st_mode)) {
      Entries[Prefix + name] = "/";
      Snapshot(path, Prefix + name + "/", Entries);
    } else if (S_ISLNK(info.st_mode)) {
      char target[4096] = {};
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      Entries[Prefix + name] = "-> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else {
      std::FILE* file = std::fopen(path.c_str(), "rb");
      std::string content;
      for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;)
        content.push_back(static_cast<char>(c));
      if (file != nullptr)
        std::fclose(file);
      Entries[Prefix + name] = content;
    }
  }
}

[[nodiscard]] std::map<std::string, std::string> SnapshotOf(const std::string& Folder) {
  std::map<std::string, std::string> entries;
  Snapshot(Folder, "", entries);
  return entries;
}

// Rewrites a file in place with other bytes of the same length and gives it back its
// last-write time.
void RewriteKeepingLengthAndTime(const std::string& Path) {
  struct stat info {};
  ASSERT_EQ(::lstat(Path.c_str(), &info), 0) << Path;
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << Path;
  ASSERT_EQ(::pwrite(fd, Rewritten.data(), Rewritten.size(), 0),
            static_cast<ssize_t>(Rewritten.size()));
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

enum class TChange { SwapParent, RewriteCopy, RewriteKept, RemoveKept };

const char* NameOf(TChange Change) {
  switch (Change) {
  case TChange::SwapParent:
    return "parent folder swapped for a link to a folder outside";
  case TChange::RewriteCopy:
    return "copy rewritten keeping length and time";
  case TChange::RewriteKept:
    return "kept file rewritten keeping length and time";
  case TChange::RemoveKept:
    return "kept file removed";
  }
  return "";
}

// The tree: scan/copies/file and scan/keep/file hold the same bytes; outside/copies holds a
// file of the same name and content that no action may touch. The scan's search path is
// scan/; the swap exchanges scan/copies with scan/decoy, a link to outside/copies.
class ActBetweenCheckAndChangeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Tree.WriteFile("outside/copies/file", Content);
    Tree.WriteFile("outside/copies/empty", "");
    Tree.MakeFolder("outside/copies/hollow");
    Tree.WriteFile("outside/copies/NAME.TXT", Content);
    Outside = SnapshotOf(Tree.Path("outside"));
  }
  void TearDown() override { SetActHook({}); }

  // Scans a fresh scan/ with the files an action needs, then arms the hook to make Change
  // once.
  void Prepare(TChange Change) {
    SetActHook({});
    std::filesystem::remove_all(Tree.Path("scan"));
    std::filesystem::remove_all(Tree.Path("data"));
    Tree.MakeSymlink("scan/decoy", Tree.Path("outside/copies"));
    Tree.WriteFile("scan/keep/file", Content);
    Tree.WriteFile("scan/copies/file", Content);
    Tree.WriteFile("scan/copies/empty", "");
    Tree.MakeFolder("scan/copies/hollow");
    Tree.WriteFile("scan/copies/NAME.TXT", "a bad name");
    View.Paths = {Tree.Path("scan")};
    View.Toggles[stDOSNames] = true;
    Engine.StartScan();
    ASSERT_EQ(Engine.SameRows.Count(), 2);
    Fired = false;
    SetActHook([this, Change](const char*, const std::string&) {
      if (Fired)
        return;
      Fired = true;
      Make(Change);
    });
  }

  void Make(TChange Change) {
    switch (Change) {
    case TChange::SwapParent:
      ASSERT_EQ(::renameat2(AT_FDCWD, Tree.Path("scan/copies").c_str(), AT_FDCWD,
                            Tree.Path("scan/decoy").c_str(), RENAME_EXCHANGE),
                0);
      return;
    case TChange::RewriteCopy:
      RewriteKeepingLengthAndTime(Tree.Path("scan/copies/file"));
      return;
    case TChange::RewriteKept:
      RewriteKeepingLengthAndTime(Tree.Path("scan/keep/file"));
      return;
    case TChange::RemoveKept:
      ASSERT_EQ(::unlink(Tree.Path("scan/keep/file").c_str()), 0);
      return;
    }
  }

  // The Same Files row of the file in Folder ("copies" or "keep").
  [[nodiscard]] std::int32_t RowIn(const std::string& Folder) const {
    for (std::int32_t row = 0; row < Engine.SameRows.Count(); ++row)
      if (Engine.SameRows[row].FileName == Tree.Path("scan/" + Folder + "/file"))
        return row;
    return -1;
  }

  // Nothing outside the tree changed, and every content that was in the tree is still in
  // it: the original bytes in some file, and a rewrite's bytes where it was made.
  void ExpectNothingLost(TChange Change) {
    EXPECT_EQ(SnapshotOf(Tree.Path("outside")), Outside) << "a file outside the tree changed";
    std::map<std::string, std::string> inside = SnapshotOf(Tree.Path("scan"));
    if (Exists(Tree.Path("data"))) {
      const std::map<std::string, std::string> trash = SnapshotOf(Tree.Path("data"));
      inside.insert(trash.begin(), trash.end());
    }
    bool original = false;
    bool rewritten = false;
    for (const auto& [name, content] : inside) {
      original = original || content == Content;
      rewritten = rewritten || content == Rewritten;
    }
    EXPECT_TRUE(original) << "the content is lost";
    if (Fired && (Change == TChange::RewriteCopy || Change == TChange::RewriteKept)) {
      EXPECT_TRUE(rewritten) << "the rewritten content is lost";
    }
  }

  TempTree Tree;
  test::EnvScope TrashHome{"XDG_DATA_HOME", Tree.Path("data")};
  FakeScanView View;
  TEngine Engine{View};
  std::map<std::string, std::string> Outside;
  bool Fired = false;
};

constexpr TChange AllChanges[] = {TChange::SwapParent, TChange::RewriteCopy, TChange::RewriteKept,
                                  TChange::RemoveKept};

TEST_F(ActBetweenCheckAndChangeTest, EveryReclaimStepOfScannerAndWindowLosesNothing) {
  for (const TReclaimAction action : {TReclaimAction::Delete, TReclaimAction::Trash,
                                      TReclaimAction::HardLink, TReclaimAction::Reflink}) {
    for (const TChange change : AllChanges) {
      SCOPED_TRACE(std::string(ReclaimActionName(action)) + ": " + NameOf(change));
      Prepare(change);
      const std::int32_t copy = RowIn("copies");
      const std::int32_t kept = RowIn("keep");
      ASSERT_GE(copy, 0);
      ASSERT_GE(kept, 0);
      const TReclaimResult result =
          ReclaimStep(Engine, TReclaimStep{copy, kept, std::int64_t(Content.size())}, action);
      EXPECT_TRUE(Fired || !result.Ok) << "the change came before the check";
      if (change != TChange::SwapParent) {
        EXPECT_FALSE(result.Ok) << "acted on a file that changed";
      }
      ExpectNothingLost(change);
    }
  }
}

TEST_F(ActBetweenCheckAndChangeTest, TheWindowsDeleteKeyLosesNothing) {
  for (const TChange change : AllChanges) {
    SCOPED_TRACE(NameOf(change));
    Prepare(change);
    const std::int32_t copy = RowIn("copies");
    ScriptedResponder dialog{QStringLiteral("&Yes"), QStringLiteral("OK")};
    const TDeleteOutcome outcome =
        DeleteSameFiles(Engine, [copy](std::int32_t Row) { return Row == copy; });
    if (change != TChange::SwapParent) {
      EXPECT_EQ(outcome.Deleted, 0);
    }
    ExpectNothingLost(change);
  }
}

// Empty files, empty folders and renames: the parent folder swapped at the moment between
// the check and the change still changes only the entry the scan listed.
TEST_F(ActBetweenCheckAndChangeTest, EmptyEntriesAndRenamesNeverReachOutsideTheTree) {
  using TAct = std::function<void(TEngine&)>;
  const auto all = [](std::int32_t) { return true; };
  const std::vector<std::pair<const char*, TAct>> acts = {
      {"delete empty files", [&](TEngine& E) { (void)DeleteEmptyFiles(E, all); }},
      {"trash empty files", [&](TEngine& E) { (void)TrashEmptyFiles(E, all); }},
      {"delete empty folders", [&](TEngine& E) { (void)DeleteEmptyDirs(E, all); }},
      {"rename a bad name",
       [&](TEngine& E) {
         (void)RenameBadName(E.ScanRoots, Tree.Path("scan/copies/NAME.TXT"),
                             QStringLiteral("name.txt"));
       }},
  };
  for (const auto& [name, act] : acts) {
    SCOPED_TRACE(name);
    Prepare(TChange::SwapParent);
    ScriptedResponder dialog{QStringLiteral("Yes to &All")};
    act(Engine);
    EXPECT_TRUE(Fired);
    ExpectNothingLost(TChange::SwapParent);
  }
}

// An empty search path is an empty folder of the list too: it is reached from its canonical
// parent and deleted only while it is still the folder the walk held.
TEST(EntryAt, AnEmptySearchPathItselfCanBeDeleted) {
  TempTree tree;
  tree.MakeFolder("hollow");
  FakeScanView view;
  TEngine engine{view};
  view.Paths = {tree.Path("hollow")};
  engine.StartScan();
  ASSERT_EQ(engine.EmptyDirCount, 1);
  ScriptedResponder dialog{QStringLiteral("&Yes")};
  EXPECT_EQ(DeleteEmptyDirs(engine, [](std::int32_t) { return true; }).Deleted, 1);
  EXPECT_FALSE(Exists(tree.Path("hollow")));
}

TEST(EntryAt, ReachRefusesLinksOnTheWayAndPathsOutsideTheSearchPath) {
  TempTree tree;
  tree.WriteFile("root/real/file", "x");
  tree.WriteFile("elsewhere/file", "y");
  tree.MakeSymlink("root/link", tree.Path("elsewhere"));
  struct stat info {};
  ASSERT_EQ(::stat(tree.Path("root").c_str(), &info), 0);
  const TScanRoot root{tree.Path("root") + "/", tree.Path("root"), {info.st_dev, info.st_ino}};
  TEntryAt entry;
  EXPECT_EQ(entry.Reach(root, tree.Path("root/real/file")), 0);
  EXPECT_EQ(entry.Name(), "file");
  EXPECT_EQ(entry.Reach(root, tree.Path("root/link/file")), ELOOP);
  EXPECT_EQ(entry.Reach(root, tree.Path("root/real/../../elsewhere/file")), EXDEV);
  EXPECT_EQ(entry.Reach(root, tree.Path("elsewhere/file")), EXDEV);
  // The search path itself swapped for another folder: refused.
  ASSERT_EQ(::rename(tree.Path("root").c_str(), tree.Path("old-root").c_str()), 0);
  tree.MakeFolder("root/real");
  EXPECT_EQ(entry.Reach(root, tree.Path("root/real/file")), ChangedSinceListed);
}

} // namespace
} // namespace tallyra
