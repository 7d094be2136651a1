// The walk below a search path: trees deeper than a call stack allows, the folder handles it
// gives up and takes again, folders that change meanwhile, and the trash folders it leaves.

#include "scan/uEngine.h"
#include "support/EnvScope.h"
#include "support/FakeScanView.h"
#include "support/MountNamespace.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallyra {
namespace {

using test::EnvScope;
using test::FakeScanView;
using test::InPrivateMountNamespace;
using test::TempTree;
using test::Unsupported;

// Deep enough to have crashed the walk when it called itself for every level (at 20,000 to
// 30,000 levels), shallow enough for a test run.
constexpr int DeepLevels = 100'000;

// The handles this process holds now.
int OpenHandles() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr)
    return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.')
      ++count;
  closedir(dir);
  return count - 1; // the listing's own
}

// The entries of a folder in the order the file system lists them.
std::vector<std::string> ListingOrder(const std::string& Folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(Folder.c_str());
  if (dir == nullptr)
    return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Everything a scan shows, in the order it shows it.
struct TScanResult {
  std::vector<QString> Logs;
  std::vector<std::string> SameRows;
  std::vector<std::int32_t> Groups;
  std::vector<std::string> FolderRows;
  std::vector<std::int64_t> FolderSizes;
  std::vector<std::string> EmptyDirs;
  std::vector<std::string> EmptyFiles;
  std::vector<std::string> TreeFolders;
  std::vector<std::int64_t> Figures;
  std::string DeepestFolder;

  friend bool operator==(const TScanResult&, const TScanResult&) = default;
};

// The Logs lines, without the summary line of the search for same files (it tells a time).
std::vector<QString> WalkLogs(const TEngine& Engine) {
  std::vector<QString> lines;
  for (std::int32_t i = 0; i < Engine.LogCount; ++i)
    if (const QString& line = Engine.Logs[static_cast<std::size_t>(i)];
        !line.startsWith(QStringLiteral("Same files: ")))
      lines.push_back(line);
  return lines;
}

TScanResult ResultOf(const TEngine& Engine) {
  TScanResult result;
  result.Logs = WalkLogs(Engine);
  for (std::int32_t i = 0; i < Engine.SameRows.Count(); ++i) {
    result.SameRows.push_back(Engine.SameRows[i].FileName);
    result.Groups.push_back(Engine.SameRows[i].Group);
  }
  for (std::int32_t i = 0; i < Engine.FolderRowCount; ++i) {
    const TFolder& row = Engine.FolderRows[static_cast<std::size_t>(i)];
    result.FolderRows.push_back(row.Folder);
    result.FolderSizes.push_back(row.Size);
    result.FolderSizes.push_back(row.Sectors);
  }
  result.EmptyDirs.assign(Engine.EmptyDirs.begin(),
                          Engine.EmptyDirs.begin() + Engine.EmptyDirCount);
  result.EmptyFiles.assign(Engine.EmptyFiles.begin(),
                           Engine.EmptyFiles.begin() + Engine.EmptyFileCount);
  for (std::uint32_t i = 0; i < Engine.FolderTree.Count(); ++i)
    result.TreeFolders.push_back(Engine.FolderTree.Path(i));
  result.Figures = {Engine.FolderCount,   Engine.FileCount,       Engine.TotalSize,
                    Engine.TotalClusters, Engine.MaxFolderLevel,  Engine.SameFileTotal,
                    Engine.GroupCount,    Engine.UnreadableCount, Engine.SameClusters};
  result.DeepestFolder = Engine.DeepestFolder;
  return result;
}

class EngineWalkTest : public ::testing::Test {
protected:
  // The event queue is served at the walk's fixed points only: after each folder.
  EngineWalkTest() { Engine.ServeIntervalMs = std::numeric_limits<std::uint32_t>::max(); }

  void Scan(std::vector<std::string> Paths) {
    View.Paths = std::move(Paths);
    Engine.StartScan();
  }

  [[nodiscard]] std::string P(std::string_view Relative) const { return Tree.Path(Relative); }

  [[nodiscard]] std::vector<QString> Logs() const { return WalkLogs(Engine); }

  TempTree Tree;
  FakeScanView View;
  TEngine Engine{View};
};

// --- deep trees and the handle budget ---

TEST_F(EngineWalkTest, ATreeDeeperThanACallStackAllowsIsWalkedToItsBottom) {
  // A disk that discards every freed block takes minutes to remove so many folders;
  // memory does not.
  const char* previous = std::getenv("TMPDIR");
  const bool memory = access("/dev/shm", W_OK | X_OK) == 0;
  const EnvScope tmp("TMPDIR", memory ? "/dev/shm" : (previous != nullptr ? previous : ""));
  TempTree tree;
  const std::string deepest = tree.MakeDeepFolders("deep", DeepLevels, "d");
  const int folder = tree.OpenDeepest(deepest);
  ASSERT_GE(folder, 0);
  close(openat(folder, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  close(folder);
  const int handles = OpenHandles();
  Scan({tree.Path("deep")});
  EXPECT_EQ(Engine.MaxFolderLevel, static_cast<std::uint32_t>(DeepLevels + 1));
  EXPECT_EQ(Engine.FolderCount, DeepLevels + 1);
  EXPECT_EQ(Engine.FileCount, 1);
  EXPECT_EQ(Engine.EmptyFileCount, 1);
  EXPECT_EQ(Engine.LogCount, 0);
  EXPECT_EQ(Engine.FolderLevel, 0u);
  EXPECT_TRUE(Engine.DeepestFolder == deepest + "/");
  EXPECT_EQ(OpenHandles(), handles);
}

// Handles held elsewhere in the program leave the walk fewer than its budget: when a folder
// cannot be opened for want of handles, the walk gives up those of upper levels and goes on.
TEST_F(EngineWalkTest, AWalkShortOfHandlesGivesUpThoseOfUpperLevels) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max < 256)
    GTEST_SKIP() << "the hard limit of open files is below 256 here";
  const std::string deepest = Tree.MakeDeepFolders("deep", 300, "d");
  rlimit low = saved;
  low.rlim_cur = 256; // a budget of 64 handles
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  // All but the last 20 handles are taken.
  std::vector<int> taken;
  for (int handle = open("/dev/null", O_RDONLY | O_CLOEXEC); handle >= 0;
       handle = open("/dev/null", O_RDONLY | O_CLOEXEC)) {
    if (handle >= 236) {
      close(handle);
      break;
    }
    taken.push_back(handle);
  }
  Scan({P("deep")});
  for (const int handle : taken)
    close(handle);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(Engine.MaxFolderLevel, 301u);
  EXPECT_EQ(Logs(), std::vector<QString>{});
  EXPECT_EQ(Engine.UnreadableCount, 0);
  EXPECT_TRUE(Engine.DeepestFolder == deepest + "/");
}

// A tree with files and folders at every level, copies among them and an empty folder: every
// level holds something after its subfolders, so the upper levels must be opened again to
// finish them.
void MakeBranchingTree(TempTree& Tree, const std::string& Folder, int Depth) {
  Tree.WriteFile(Folder + "/same", "the same bytes everywhere");
  Tree.WriteFile(Folder + "/level", std::string(static_cast<std::size_t>(Depth + 1), 'x'));
  Tree.WriteFile(Folder + "/empty", "");
  if (Depth == 0) {
    Tree.MakeFolder(Folder + "/hollow");
    return;
  }
  MakeBranchingTree(Tree, Folder + "/left", Depth - 1);
  MakeBranchingTree(Tree, Folder + "/right", Depth - 1);
  Tree.WriteFile(Folder + "/zz-after", "bytes of " + Folder);
}

TEST_F(EngineWalkTest, ASmallHandleBudgetGivesTheResultsOfALargeOne) {
  MakeBranchingTree(Tree, "top", 6);
  Tree.MakeDeepFolders("top/left/chain", 20, "c");
  Engine.Flags.SortDirs = true;
  Scan({P("top")});
  const TScanResult expected = ResultOf(Engine);
  ASSERT_EQ(expected.Figures[4], 23); // the deepest level, past every budget below
  ASSERT_GT(expected.Figures[6], 0);  // groups of copies

  const int handles = OpenHandles();
  for (const std::uint32_t budget : {3u, 4u, 7u}) {
    SCOPED_TRACE(::testing::Message() << "budget " << budget);
    FakeScanView view;
    TEngine engine(view);
    engine.ServeIntervalMs = Engine.ServeIntervalMs;
    engine.WalkHandleBudget = budget;
    // After each folder: the walk's folders, the search path's own and /dev/null.
    int most = 0;
    view.OnServe = [&most](int) { most = std::max(most, OpenHandles()); };
    view.Paths = {P("top")};
    engine.StartScan();
    EXPECT_TRUE(ResultOf(engine) == expected);
    EXPECT_LE(most, handles + static_cast<int>(budget) + 2);
    EXPECT_EQ(OpenHandles(), handles);
  }
}

// A level is given up, then the folder under its name is swapped for a symbolic link or
// another folder before the walk comes back: what stands there now is not listed, and the
// rest of the level is left out with one error line.
TEST_F(EngineWalkTest, AFolderSwappedWhileItsHandleWasGivenUpIsNotFollowed) {
  struct Case {
    const char* Name;
    std::function<void(TempTree&)> Replace; // puts something else at top/a/b
  };
  const std::vector<Case> cases = {
      {"a symbolic link", [](TempTree& t) { t.MakeSymlink("top/a/b", t.Path("outside")); }},
      {"another folder",
       [](TempTree& t) {
         t.WriteFile("top/a/b/f0", "planted");
         t.WriteFile("top/a/b/f9", "planted");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempTree tree;
    for (const char* name : {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}) {
      tree.WriteFile(std::string("top/a/b/") + name, std::string("inside ") + name);
      tree.WriteFile(std::string("outside/") + name, std::string("outside, longer ") + name);
    }
    tree.WriteFile("top/a/b/c/d/e/bottom", "at the bottom");
    tree.MakeFolder("parking");
    // The files of b listed before its subfolder are met before the swap; the others
    // would be met after it.
    int before = 0;
    for (const std::string& name : ListingOrder(tree.Path("top/a/b"))) {
      if (name == "c")
        break;
      ++before;
    }
    FakeScanView view;
    TEngine engine(view);
    engine.ServeIntervalMs = std::numeric_limits<std::uint32_t>::max();
    engine.WalkHandleBudget = 3;
    // Only the walk: detection would read the files of b after the swap and log each.
    view.Toggles[stSameFiles] = false;
    // The first folder done is the deepest, e: by then a and b gave their handles up.
    view.OnServe = [&](int Serving) {
      if (Serving != 1)
        return;
      ASSERT_EQ(rename(tree.Path("top/a/b").c_str(), tree.Path("parking/b").c_str()), 0);
      c.Replace(tree);
    };
    view.Paths = {tree.Path("top")};
    engine.StartScan();
    const QString line = QStringLiteral("Error - The folder changed while it was walked - ") +
                         QString::fromStdString(tree.Path("top/a/b/"));
    EXPECT_EQ(ResultOf(engine).Logs, std::vector<QString>{line});
    EXPECT_EQ(engine.UnreadableCount, 1);
    EXPECT_EQ(engine.FileCount, before + 1);
    EXPECT_EQ(engine.MaxFolderLevel, 6u);
    EXPECT_EQ(engine.SameRows.Count(), 0);
  }
}

TEST_F(EngineWalkTest, ARunRaisesTheOpenFileLimitOnlyWhenItNeedsToAndPutsItBack) {
  struct Case {
    const char* Name;
    int Paths;
    bool Raised;
  };
  // A soft limit of 100 leaves the walk 25 handles and room for a few search paths; a
  // hundred of them need more.
  const std::vector<Case> cases = {{"a few search paths", 3, false},
                                   {"a hundred search paths", 100, true}};
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max < 1000)
    GTEST_SKIP() << "the hard limit of open files is below 1000 here";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> paths;
    for (int i = 0; i < c.Paths; ++i)
      paths.push_back(Tree.WriteFile(std::to_string(i) + "/file", "file " + std::to_string(i)));
    for (std::string& path : paths)
      path.erase(path.rfind('/'));
    rlimit low = saved;
    low.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    rlim_t during = 0;
    View.OnServe = [&during](int) {
      rlimit now{};
      (void)getrlimit(RLIMIT_NOFILE, &now);
      during = std::max(during, now.rlim_cur);
    };
    Scan(paths);
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(after.rlim_cur, 100u);
    EXPECT_EQ(during > 100, c.Raised);
    EXPECT_EQ(Engine.FileCount, c.Paths);
    EXPECT_EQ(Engine.UnreadableCount, 0);
  }
}

// --- trash folders ---

// The home trash holds a copy of a live file: the copy is not met, so it cannot be kept in
// the live file's place. The trash is known by its identity, whatever path leads to it.
TEST_F(EngineWalkTest, TheHomeTrashIsNotEnteredHoweverItIsReached) {
  struct Case {
    const char* Name;
    std::string DataHome; // XDG_DATA_HOME, relative to the tree; empty: unset
    std::string Home;     // HOME, relative to the tree
    std::string Search;   // the search path, relative to the tree
    std::string Trash;    // the trash as the walk meets it
  };
  const std::vector<Case> cases = {
      {"XDG_DATA_HOME", "data", "nohome", "data", "data/Trash/"},
      {"XDG_DATA_HOME through a link", "data-link", "nohome", "data", "data/Trash/"},
      {"a search path through a link", "data", "nohome", "search-link", "search-link/Trash/"},
      {"HOME without XDG_DATA_HOME", "", "home", "home", "home/.local/share/Trash/"},
  };
  Tree.WriteFile("data/live.txt", "a photo kept");
  Tree.WriteFile("data/Trash/files/live.txt", "a photo kept");
  Tree.WriteFile("data/Trash/info/live.txt.trashinfo", "[Trash Info]\n");
  Tree.WriteFile("home/live.txt", "a photo kept");
  Tree.WriteFile("home/.local/share/Trash/files/live.txt", "a photo kept");
  Tree.MakeSymlink("data-link", P("data"));
  Tree.MakeSymlink("search-link", P("data"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const EnvScope data("XDG_DATA_HOME", c.DataHome.empty() ? "" : P(c.DataHome));
    const EnvScope home("HOME", P(c.Home));
    Scan({P(c.Search)});
    EXPECT_EQ(Logs(), std::vector<QString>{QStringLiteral("Not entered, trash folder - ") +
                                           QString::fromStdString(P(c.Trash))});
    EXPECT_EQ(Engine.FileCount, 1);
    EXPECT_EQ(Engine.GroupCount, 0);
    EXPECT_EQ(Engine.UnreadableCount, 0);
  }
}

// What the user names is walked, also inside a trash folder; and ".Trash-1000" in a folder
// that is not the top of a mount is an ordinary folder.
TEST_F(EngineWalkTest, ASearchPathInsideATrashFolderAndTrashNamesElsewhereAreWalked) {
  Tree.WriteFile("data/Trash/files/a.txt", "one copy");
  Tree.WriteFile("data/Trash/files/b.txt", "one copy");
  Tree.WriteFile("plain/.Trash-1000/files/c.txt", "other bytes");
  Tree.WriteFile("plain/.Trash/d.txt", "other bytes");
  const EnvScope data("XDG_DATA_HOME", P("data"));
  for (const char* search : {"data/Trash", "data/Trash/files"}) {
    SCOPED_TRACE(search);
    Scan({P(search)});
    EXPECT_TRUE(Logs().empty());
    EXPECT_EQ(Engine.FileCount, 2);
    EXPECT_EQ(Engine.GroupCount, 1);
  }
  Scan({P("plain")});
  EXPECT_TRUE(Logs().empty());
  EXPECT_EQ(Engine.FileCount, 2);
  EXPECT_EQ(Engine.GroupCount, 1);
}

// At the top of a mount, ".Trash" and ".Trash-<uid>" hold the users' trash of that file
// system: not entered when the mount top is a search path or a folder met in the walk.
// Mounting needs a private mount namespace, so the scans run in a child process.
TEST_F(EngineWalkTest, TrashFoldersAtTheTopOfAMountAreNotEntered) {
  Tree.WriteFile("top/live", "kept bytes");
  Tree.MakeFolder("top/disk");
  const EnvScope data("XDG_DATA_HOME", P("nodata"));
  const int status = InPrivateMountNamespace([this] {
    if (mount("tmpfs", P("top/disk").c_str(), "tmpfs", 0, nullptr) != 0)
      return Unsupported;
    for (const char* name : {".Trash-1000/files/live", ".Trash/1000/files/live", ".Trash-x/live",
                             ".Trash-/live", "Trash-1000/live"}) {
      const std::string path = P("top/disk/") + name;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::FILE* file = std::fopen(path.c_str(), "w");
      if (file == nullptr)
        return 2;
      std::fputs("kept bytes", file);
      std::fclose(file);
    }
    struct Case {
      const char* Search;
      std::int64_t Files; // the live file, and those below the three folders that are no trash
    };
    int failures = 0;
    for (const Case& c : {Case{"top", 4}, Case{"top/disk", 3}}) {
      FakeScanView view;
      TEngine engine(view);
      view.Paths = {P(c.Search)};
      engine.StartScan();
      const QString skipped =
          QStringLiteral("Not entered, trash folder - ") + QString::fromStdString(P("top/disk/"));
      std::vector<QString> lines = WalkLogs(engine);
      std::sort(lines.begin(), lines.end());
      const std::vector<QString> expected = {skipped + QStringLiteral(".Trash-1000/"),
                                             skipped + QStringLiteral(".Trash/")};
      if (lines != expected || engine.UnreadableCount != 0 || engine.FileCount != c.Files) {
        for (const QString& line : lines)
          std::fprintf(stderr, "%s: %s\n", c.Search, qUtf8Printable(line));
        ++failures;
      }
    }
    return failures;
  });
  if (status == Unsupported)
    GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(status, 0);
}

} // namespace
} // namespace tallyra
