/*
 * Builds small folder trees by hand and compares their figures with sums worked out on paper.
 * AddFolder returns the number by which later calls name the folder, AddFile and RemoveFile change
 * the figures of that one folder, and Finish carries them up into the totals. Totals are therefore
 * read after a Finish that follows the last change. The free functions AllocatedBytes and
 * ExtensionClass are checked separately with plain values.
 */
#include "model/uFolderTree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tallyra {
namespace {

// /data/                readme.txt 100
//   Photos/             a.jpg 5000, b.PNG 3000
//     2020/             c.jpeg 10000, empty.txt 0
//   Music/              song.mp3 4097
//   Empty/
// on a drive with 4096-byte clusters.
class FolderTreeFixture : public ::testing::Test {
protected:
  // A parent must exist before its children. Year is added after Music although it belongs to
  // Photos, and files arrive in mixed order, so the tree cannot rely on siblings or subtrees being
  // added together.
  void SetUp() override {
    Root = Tree.AddFolder(NoFolder, "/data");
    Photos = Tree.AddFolder(Root, "Photos");
    Music = Tree.AddFolder(Root, "Music");
    Year = Tree.AddFolder(Photos, "2020");
    Empty = Tree.AddFolder(Root, "Empty");
    Tree.AddFile(Root, "readme.txt", 100, 4096);
    Tree.AddFile(Photos, "a.jpg", 5000, 4096);
    Tree.AddFile(Year, "c.jpeg", 10000, 4096);
    Tree.AddFile(Photos, "b.PNG", 3000, 4096);
    Tree.AddFile(Music, "song.mp3", 4097, 4096);
    Tree.AddFile(Year, "empty.txt", 0, 4096);
    Tree.Finish();
  }

  TFolderTree Tree;
  std::uint32_t Root = 0, Photos = 0, Music = 0, Year = 0, Empty = 0;
};

TEST_F(FolderTreeFixture, OwnFiguresCountOnlyTheFilesDirectlyInAFolder) {
  EXPECT_EQ(Tree.Node(Photos).OwnBytes, 5000 + 3000);
  // Each file is rounded up separately: 5000 bytes take two clusters, 8192, and 3000 take one.
  // Rounding the sum of 8000 would give just 8192.
  EXPECT_EQ(Tree.Node(Photos).OwnAllocated, 8192 + 4096);
  EXPECT_EQ(Tree.Node(Photos).OwnFiles, 2u);
  EXPECT_EQ(Tree.Node(Year).OwnFiles, 2u);
  // The empty file counts twice over: among the two OwnFiles and again here.
  EXPECT_EQ(Tree.Node(Year).OwnEmptyFiles, 1u);
  EXPECT_EQ(Tree.Node(Empty).OwnFiles, 0u);
}

TEST_F(FolderTreeFixture, TotalsEqualTheHandSumsOfEachSubtree) {
  EXPECT_EQ(Tree.Node(Photos).TotalBytes, 5000 + 3000 + 10000);
  EXPECT_EQ(Tree.Node(Photos).TotalAllocated, 8192 + 4096 + 12288);
  EXPECT_EQ(Tree.Node(Photos).TotalFiles, 4u);
  EXPECT_EQ(Tree.Node(Root).TotalBytes, 100 + 5000 + 3000 + 10000 + 4097);
  // The sum is 36864. 10000 bytes need three clusters, 4097 need two because of one byte, and
  // empty.txt needs none.
  EXPECT_EQ(Tree.Node(Root).TotalAllocated, 4096 + 8192 + 4096 + 12288 + 8192);
  EXPECT_EQ(Tree.Node(Root).TotalFiles, 6u);
  EXPECT_EQ(Tree.Node(Empty).TotalBytes, 0);
  // Top() covers the roots together; with a single root it equals that root.
  EXPECT_EQ(Tree.Top().TotalBytes, Tree.Node(Root).TotalBytes);
  EXPECT_EQ(Tree.Top().TotalFiles, 6u);
}

TEST_F(FolderTreeFixture, FinishingAgainGivesTheSameTotals) {
  // Finish must start again from the own figures. Adding onto the old totals would double 22197,
  // and the child list could likewise grow past 3.
  Tree.Finish();
  EXPECT_EQ(Tree.Node(Root).TotalBytes, 22197);
  EXPECT_EQ(Tree.Children(Root).size(), 3u);
}

TEST_F(FolderTreeFixture, MoreFilesAfterFinishCountAtTheNextFinish) {
  Tree.AddFile(Music, "more.ogg", 1, 4096);
  Tree.Finish();
  EXPECT_EQ(Tree.Node(Root).TotalAllocated, 36864 + 4096);
}

// A deleted file leaves its folder's figures and, after Finish, every total above it.
TEST_F(FolderTreeFixture, ARemovedFileLeavesEveryFigureAboveIt) {
  // The tree keeps no record of single files, so the caller repeats the name, size and cluster
  // size given to AddFile. The name selects the class to reduce, the sizes the bytes and clusters.
  Tree.RemoveFile(Year, "c.jpeg", 10000, 4096);
  Tree.RemoveFile(Year, "empty.txt", 0, 4096);
  Tree.Finish();
  EXPECT_EQ(Tree.Node(Year).OwnFiles, 0u);
  EXPECT_EQ(Tree.Node(Year).OwnEmptyFiles, 0u);
  EXPECT_EQ(Tree.Node(Photos).TotalBytes, 5000 + 3000);
  EXPECT_EQ(Tree.Node(Photos).TotalAllocated, 8192 + 4096);
  EXPECT_EQ(Tree.Top().TotalFiles, 4u);
  EXPECT_EQ(Tree.TotalClassBytes(Year)[ecPictures], 0);
  EXPECT_EQ(Tree.TotalClassBytes(Root)[ecPictures], 5000 + 3000);
  // Never below nothing, whatever is taken away.
  Tree.RemoveFile(Year, "c.jpeg", 10000, 4096);
  Tree.Finish();
  EXPECT_EQ(Tree.Node(Year).TotalBytes, 0);
}

TEST_F(FolderTreeFixture, FoldersAreFoundByTheirPath) {
  // Works on a copy, so the second root added here leaves Tree with one root for the checks in the
  // loop. In the copy, "/data/Photos/2020" exists below both roots.
  TFolderTree nested = Tree;
  const std::uint32_t inner = nested.AddFolder(NoFolder, "/data/Photos");
  const std::uint32_t innerYear = nested.AddFolder(inner, "2020");
  nested.Finish();
  const std::pair<const char*, std::uint32_t> cases[] = {{"/data", Root},
                                                         {"/data/", Root},
                                                         {"/data/Photos/2020/", Year},
                                                         {"/data/Photos/2020", Year},
                                                         {"/data/Music/", Music},
                                                         {"/data/Nothing/", NoFolder},
                                                         {"/dat", NoFolder},
                                                         {"/data2/", NoFolder},
                                                         {"", NoFolder}};
  for (const auto& [path, folder] : cases)
    EXPECT_EQ(Tree.FindFolder(path), folder) << path;
  // Where search paths nest, the folder below the longest one.
  EXPECT_EQ(nested.FindFolder("/data/Photos/2020/"), innerYear);
  // The longer root "/data/Photos" does not contain this path, so the search uses "/data".
  EXPECT_EQ(nested.FindFolder("/data/Music/"), Music);
}

TEST_F(FolderTreeFixture, PathsAreRebuiltFromTheNamesWithATrailingSlash) {
  EXPECT_EQ(Tree.Path(Root), "/data/");
  EXPECT_EQ(Tree.Path(Year), "/data/Photos/2020/");
  EXPECT_EQ(Tree.Name(Music), "Music");
  EXPECT_EQ(Tree.Depth(Year), 2u);
  // No Finish is called on this tree: paths come straight from names and parents. The root "/"
  // already ends in a slash and must not get a second one.
  TFolderTree top;
  const std::uint32_t slash = top.AddFolder(NoFolder, "/");
  const std::uint32_t usr = top.AddFolder(slash, "usr");
  EXPECT_EQ(top.Path(slash), "/");
  EXPECT_EQ(top.Path(usr), "/usr/");
}

TEST_F(FolderTreeFixture, ChildrenComeInTheOrderAddedAndNoFolderGivesTheRoots) {
  const auto children = Tree.Children(Root);
  // Year was added between Music and Empty but is missing here, as it is a child of Photos.
  EXPECT_EQ(std::vector<std::uint32_t>(children.begin(), children.end()),
            (std::vector<std::uint32_t>{Photos, Music, Empty}));
  EXPECT_TRUE(Tree.Children(Year).empty());
  ASSERT_EQ(Tree.Children(NoFolder).size(), 1u);
  EXPECT_EQ(Tree.Children(NoFolder)[0], Root);
}

TEST_F(FolderTreeFixture, ClassBytesFollowTheExtensionsWithoutCase) {
  const TClassBytes own = Tree.OwnClassBytes(Photos);
  // Class figures are bytes, not clusters: 5000 + 3000 = 8000, and c.jpeg in the subfolder raises
  // the total of the root to 18000.
  EXPECT_EQ(own[ecPictures], 8000);
  EXPECT_EQ(Tree.OwnClassBytes(Empty), TClassBytes{});
  const TClassBytes total = Tree.TotalClassBytes(Root);
  EXPECT_EQ(total[ecPictures], 18000);
  EXPECT_EQ(total[ecAudio], 4097);
  EXPECT_EQ(total[ecDocuments], 100);
  EXPECT_EQ(Tree.TotalClassBytes(NoFolder), total);
  // The main class follows the subtree: the root itself holds just a document of 100 bytes. A
  // folder without bytes in any class gives ecOther.
  EXPECT_EQ(Tree.MainClass(Root), ecPictures);
  EXPECT_EQ(Tree.MainClass(Music), ecAudio);
  EXPECT_EQ(Tree.MainClass(Empty), ecOther);
}

TEST_F(FolderTreeFixture, EmptyCountsTellEmptyFilesAndSubfoldersWithNothingInThem) {
  EXPECT_EQ(Tree.EmptyCounts(Root).Folders, 1u);
  // Neither count reaches deeper than one level: empty.txt lies in Year, so it is not counted for
  // the root.
  EXPECT_EQ(Tree.EmptyCounts(Root).Files, 0u);
  EXPECT_EQ(Tree.EmptyCounts(Year).Files, 1u);
  EXPECT_EQ(Tree.EmptyCounts(Photos).Folders, 0u);
}

TEST_F(FolderTreeFixture, AnUnknownParentIsRefused) {
  // The fixture has five folders, so 99 names none of them.
  EXPECT_THROW(Tree.AddFolder(99, "x"), std::out_of_range);
}

TEST(AllocatedBytes, RoundsUpToWholeClusters) {
  EXPECT_EQ(AllocatedBytes(0, 4096), 0);
  EXPECT_EQ(AllocatedBytes(1, 4096), 4096);
  EXPECT_EQ(AllocatedBytes(4096, 4096), 4096);
  EXPECT_EQ(AllocatedBytes(4097, 4096), 8192);
  EXPECT_EQ(AllocatedBytes(100, 512), 512);
  // A cluster size of 0 returns the size unrounded, which also avoids a division by zero.
  EXPECT_EQ(AllocatedBytes(100, 0), 100);
  // Needs 64-bit arithmetic: 76294 clusters of 65536 bytes exceed the 32-bit range.
  EXPECT_EQ(AllocatedBytes(5'000'000'000, 65536), 5'000'003'584);
}

TEST(ExtensionClass, SortsNamesByTheirLastExtension) {
  EXPECT_EQ(ExtensionClass("photo.JPG"), ecPictures);
  EXPECT_EQ(ExtensionClass("song.flac"), ecAudio);
  EXPECT_EQ(ExtensionClass("film.mkv"), ecVideo);
  EXPECT_EQ(ExtensionClass("changelog.Debian.gz"), ecArchives);
  EXPECT_EQ(ExtensionClass("letter.pdf"), ecDocuments);
  EXPECT_EQ(ExtensionClass("main.cpp"), ecCode);
  // The last part is "13", so the version numbers after ".so" have to be passed over to recognise
  // a library.
  EXPECT_EQ(ExtensionClass("libz.so.1.2.13"), ecPrograms);
  EXPECT_EQ(ExtensionClass("tool.exe"), ecPrograms);
  EXPECT_EQ(ExtensionClass("Makefile"), ecOther);
  // A leading dot starts a hidden name, not an extension. An overlong ending and an empty one
  // after a final dot also give ecOther.
  EXPECT_EQ(ExtensionClass(".bashrc"), ecOther);
  EXPECT_EQ(ExtensionClass("name.averyverylongextension"), ecOther);
  EXPECT_EQ(ExtensionClass("trailing."), ecOther);
}

TEST(FolderTree, MemoryGrowsByAboutOneRecordPerFolderAndNothingPerFile) {
  TFolderTree tree;
  const std::uint32_t root = tree.AddFolder(NoFolder, "/r");
  for (int i = 0; i < 1000; ++i)
    tree.AddFolder(root, "folder");
  // Finishing before the first measurement puts whatever memory Finish itself needs into the
  // baseline.
  tree.Finish();
  const std::size_t before = tree.MemoryBytes();
  for (int i = 0; i < 100000; ++i)
    tree.AddFile(root, "a.txt", 10, 4096);
  tree.Finish();
  // The 100000 files share one folder and one class, so at most one more class record is allowed
  // for them.
  EXPECT_LE(tree.MemoryBytes(), before + sizeof(TClassBytes));
}

} // namespace
} // namespace tallyra
