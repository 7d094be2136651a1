// The folder tree a scan keeps for the map, against the figures the other pages show.

#include "scan/uEngine.h"
#include "model/uFolderTree.h"
#include "fileops/uReclaim.h"
#include "support/FakeScanView.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <string>

namespace tallyra {
namespace {

// Each test gets a scan of its own: the constructor writes the tree, points the view at its root
// and runs the scan, and the test bodies only read results. StartScan is done when it returns,
// since nothing here waits for it.
class FolderTreeScan : public ::testing::Test {
protected:
  FolderTreeScan() {
    Tree.WriteFile("a/one", std::string(5000, '1'));
    Tree.WriteFile("a/deep/two", std::string(10, '2'));
    Tree.WriteFile("a/deep/copy-of-one", std::string(5000, '1'));
    Tree.WriteFile("b/three", std::string(9000, '3'));
    Tree.WriteFile("b/copy-of-three", std::string(9000, '3'));
    Tree.WriteFile("b/again-three", std::string(9000, '3'));
    Tree.WriteFile("b/empty", "");
    Tree.MakeFolder("b/hollow");
    Tree.WriteFile("top-file", std::string(100, 't'));
    View.Paths = {Tree.Root()};
    // Set before the scan, because the first test reads the Sort Folders rows that the scan leaves
    // behind.
    Engine.Flags.SortDirs = true;
    Engine.StartScan();
  }

  // The order of these members matters: Engine takes View by reference and so comes after it, and
  // Tree, declared first, is destroyed last, after the engine that scanned it.
  test::TempTree Tree;
  test::FakeScanView View;
  TEngine Engine{View};
};

TEST_F(FolderTreeScan, ItsSumsAreTheFiguresOfTheStatAndSortFoldersPages) {
  const TFolderTree& tree = Engine.FolderTree;
  ASSERT_EQ(tree.Children(NoFolder).size(), 1u);
  const std::uint32_t root = tree.Children(NoFolder)[0];
  EXPECT_EQ(tree.Path(root), Tree.Root() + "/");
  const TFolderNode& top = tree.Top();
  EXPECT_EQ(top.TotalBytes, Engine.TotalSize);
  EXPECT_EQ(top.TotalFiles, static_cast<std::uint32_t>(Engine.FileCount));
  EXPECT_EQ(top.TotalAllocated, Engine.TotalClusters * Engine.ScanClusterSize);
  // A Sort Folders row counts the clusters of its files and one per folder below it.
  ASSERT_EQ(Engine.FolderRowCount, 2);
  // The tree's figure leaves out the folders themselves, so one cluster per folder below is added
  // before comparing. For a/ that is one, for deep; for b/ also one, for hollow.
  for (const std::uint32_t child : tree.Children(root)) {
    const std::string path = tree.Path(child);
    std::int64_t foldersBelow = 0;
    for (std::uint32_t i = 0; i < tree.Count(); ++i)
      if (i != child && tree.Path(i).rfind(path, 0) == 0)
        ++foldersBelow;
    bool found = false;
    for (std::int32_t r = 0; r < Engine.FolderRowCount; ++r) {
      const TFolder& row = Engine.FolderRows[static_cast<std::size_t>(r)];
      if (row.Folder != path)
        continue;
      found = true;
      EXPECT_EQ(row.Size, tree.Node(child).TotalBytes) << path;
      EXPECT_EQ(row.Sectors,
                tree.Node(child).TotalAllocated + foldersBelow * Engine.ScanClusterSize)
          << path;
    }
    EXPECT_TRUE(found) << path;
  }
  // Adding both children makes the check independent of their order. Only b/empty has no bytes;
  // b/hollow is a folder and does not count under Files.
  EXPECT_EQ(tree.EmptyCounts(tree.Children(root)[1]).Files +
                tree.EmptyCounts(tree.Children(root)[0]).Files,
            1u);
}

TEST_F(FolderTreeScan, TheCopiesOfEachFolderAddUpToTheSpaceOfTheSameFilesPage) {
  // The first file of each group is not a copy: one of the two 5000-byte files and two of the
  // three 9000-byte files give 1 + 2 = 3.
  ASSERT_EQ(Engine.SameFileTotal, 3);
  std::int64_t sum = 0;
  for (const auto& [folder, bytes] : CopiesByFolder(Engine)) {
    EXPECT_LT(folder, Engine.FolderTree.Count());
    sum += bytes;
  }
  EXPECT_EQ(sum, Engine.SameClusters * Engine.ScanClusterSize);
  EXPECT_EQ(sum, Engine.SameSpace);
  EXPECT_GT(sum, 0);
}

} // namespace
} // namespace tallyra
