#include "treemap/uSquarify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <ostream>
#include <random>
#include <vector>

namespace tallyra {
namespace {

struct TLayoutCase {
  const char* Name;
  TRectD Bounds;
  std::vector<double> Sizes;
};

void PrintTo(const TLayoutCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

std::vector<double> Repeat(std::size_t Count, double Size) {
  return std::vector<double>(Count, Size);
}

std::vector<double> HugeAndTiny() {
  std::vector<double> sizes{1e9};
  sizes.insert(sizes.end(), 500, 1.0);
  return sizes;
}

std::vector<double> PowersOfTwo() {
  std::vector<double> sizes;
  for (int p = 20; p >= 0; --p)
    sizes.push_back(std::ldexp(1.0, p));
  return sizes;
}

// Sizes spread over six decades, largest first, always the same.
std::vector<double> RandomSizes(std::size_t Count) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> exponent(0.0, 6.0);
  std::vector<double> sizes(Count);
  for (double& size : sizes)
    size = std::round(std::pow(10.0, exponent(random)));
  std::sort(sizes.begin(), sizes.end(), std::greater<>());
  return sizes;
}

const TRectD Screen{0, 0, 1280, 800};

const TLayoutCase LayoutCases[] = {
    {"OneItem", Screen, {42}},
    {"EqualSizes", {10, 20, 110, 120}, Repeat(12, 5)},
    {"OneHugeAndManyTiny", Screen, HugeAndTiny()},
    {"PowersOfTwo", Screen, PowersOfTwo()},
    {"ZerosMixedIn", Screen, {0, 90, 0, 40, 40, 0, 10, 3, 0, 0, 1, 0}},
    {"AllZeros", Screen, {0, 0, 0}},
    {"ThousandRandomSizes", Screen, RandomSizes(1000)},
    {"VeryWideRectangle", {0, 0, 100000, 3}, RandomSizes(200)},
    {"VeryTallRectangle", {-5, -5, -4, 20000}, RandomSizes(200)},
    {"UnsortedSizes", Screen, {1, 30, 2, 700, 5, 5, 90, 1}},
};

class SquarifyTable : public ::testing::TestWithParam<TLayoutCase> {
protected:
  void SetUp() override {
    const TLayoutCase& c = GetParam();
    Squarify(c.Bounds, c.Sizes, Rects, &RowEnds);
    Total = std::accumulate(c.Sizes.begin(), c.Sizes.end(), 0.0);
    Tolerance = 1e-9 * std::max(c.Bounds.Width(), c.Bounds.Height());
  }

  std::vector<TRectD> Rects;
  std::vector<std::size_t> RowEnds;
  double Total = 0;
  double Tolerance = 0;
};

TEST_P(SquarifyTable, EachSizeGetsAnAreaProportionalToItWithinOnePerCent) {
  const TLayoutCase& c = GetParam();
  ASSERT_EQ(Rects.size(), c.Sizes.size());
  for (std::size_t i = 0; i < c.Sizes.size(); ++i) {
    if (c.Sizes[i] <= 0) {
      EXPECT_TRUE(Rects[i].Empty()) << i;
      EXPECT_EQ(Rects[i].Area(), 0) << i;
      continue;
    }
    const double wanted = c.Bounds.Area() * c.Sizes[i] / Total;
    EXPECT_NEAR(Rects[i].Area(), wanted, wanted * 0.01) << i;
  }
}

TEST_P(SquarifyTable, EveryRectangleLiesInsideTheBounds) {
  const TRectD& b = GetParam().Bounds;
  for (const TRectD& r : Rects) {
    EXPECT_GE(r.Left, b.Left - Tolerance);
    EXPECT_GE(r.Top, b.Top - Tolerance);
    EXPECT_LE(r.Right, b.Right + Tolerance);
    EXPECT_LE(r.Bottom, b.Bottom + Tolerance);
    EXPECT_GE(r.Width(), 0);
    EXPECT_GE(r.Height(), 0);
  }
}

TEST_P(SquarifyTable, NoTwoRectanglesOverlap) {
  for (std::size_t i = 0; i < Rects.size(); ++i)
    for (std::size_t j = i + 1; j < Rects.size(); ++j) {
      const TRectD& a = Rects[i];
      const TRectD& b = Rects[j];
      const double width = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
      const double height = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
      ASSERT_FALSE(width > 1e-9 && height > 1e-9) << i << " and " << j;
    }
}

// Inside the bounds and without overlaps, the areas add up to the bounds' area exactly
// when the rectangles cover it.
TEST_P(SquarifyTable, TheRectanglesCoverTheBounds) {
  const TLayoutCase& c = GetParam();
  double sum = 0;
  for (const TRectD& r : Rects)
    sum += r.Area();
  if (Total > 0)
    EXPECT_NEAR(sum, c.Bounds.Area(), c.Bounds.Area() * 1e-9);
  else
    EXPECT_EQ(sum, 0);
}

// The bound checked is the algorithm's own invariant: a row was closed because the next item
// would have made its worst aspect ratio worse, so the worst ratio of the rectangles as
// placed is at most RowWorstRatio of the row with the next item added, along the same side
// (the shorter side of the space that was free when the row began). The free space is
// followed here as the layout shrinks it: a row takes a strip off the left when the space
// is at least as wide as it is high, else off the top. The rectangles of each row must also
// have the ratio that the row's own RowWorstRatio predicts.
TEST_P(SquarifyTable, EachRowIsNoWorseThanItWouldBeWithTheNextItem) {
  const TLayoutCase& c = GetParam();
  if (Total <= 0) {
    EXPECT_TRUE(RowEnds.empty());
    return;
  }
  const double scale = c.Bounds.Area() / Total;
  TRectD free = c.Bounds;
  std::size_t first = 0;
  for (std::size_t row = 0; row < RowEnds.size(); ++row) {
    const std::size_t end = RowEnds[row];
    const double side = std::min(free.Width(), free.Height());
    double sum = 0, largest = 0, smallest = INFINITY, worst = 1;
    TRectD box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (std::size_t k = first; k < end; ++k) {
      if (c.Sizes[k] <= 0)
        continue;
      const double area = c.Sizes[k] * scale;
      sum += area;
      largest = std::max(largest, area);
      smallest = std::min(smallest, area);
      const TRectD& r = Rects[k];
      worst = std::max(worst, std::max(r.Width() / r.Height(), r.Height() / r.Width()));
      box = {std::min(box.Left, r.Left), std::min(box.Top, r.Top), std::max(box.Right, r.Right),
             std::max(box.Bottom, r.Bottom)};
    }
    EXPECT_NEAR(worst, RowWorstRatio(sum, largest, smallest, side), worst * 1e-6) << row;
    std::size_t next = end;
    while (next < c.Sizes.size() && c.Sizes[next] <= 0)
      ++next;
    if (next < c.Sizes.size()) {
      const double area = c.Sizes[next] * scale;
      const double withNext =
          RowWorstRatio(sum + area, std::max(largest, area), std::min(smallest, area), side);
      EXPECT_LE(worst, withNext * (1 + 1e-9)) << row;
    }
    if (free.Width() >= free.Height())
      free.Left = box.Right;
    else
      free.Top = box.Bottom;
    first = end;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SquarifyTable, ::testing::ValuesIn(LayoutCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Squarify, EqualSizesInASquareComeOutAsSquares) {
  const auto rects = Squarify({0, 0, 4, 4}, Repeat(16, 1));
  for (const TRectD& r : rects) {
    EXPECT_NEAR(r.Width(), 1, 1e-12);
    EXPECT_NEAR(r.Height(), 1, 1e-12);
  }
}

// The example of Bruls, Huizing and van Wijk: six, six, four, three, two, two, one in a
// six by four rectangle. By hand: {6, 6} as a column of 3 x 2 squares-ish, {4, 3} along the
// top of the 3 x 4 left, then in the 3 x 5/3 strip each of 2, 2 and 1 in a column of its own
// (2 beside 2 would make 2.4 x 5/6, worse than 1.2 x 5/3).
TEST(Squarify, ThePapersExampleGivesItsRows) {
  std::vector<TRectD> rects;
  std::vector<std::size_t> rows;
  const std::vector<double> sizes{6, 6, 4, 3, 2, 2, 1};
  Squarify({0, 0, 6, 4}, sizes, rects, &rows);
  EXPECT_EQ(rows, (std::vector<std::size_t>{2, 4, 5, 6, 7}));
  EXPECT_NEAR(rects[0].Width(), 3, 1e-12);
  EXPECT_NEAR(rects[0].Height(), 2, 1e-12);
}

TEST(Squarify, EmptyBoundsGiveEmptyRectangles) {
  for (const TRectD& r : Squarify({5, 5, 5, 9}, std::vector<double>{1, 2}))
    EXPECT_TRUE(r.Empty());
}

// --- The nested layout ---

class NestedLayout : public ::testing::Test {
protected:
  void SetUp() override {
    const std::uint32_t root = Tree.AddFolder(NoFolder, "/m");
    Big = Tree.AddFolder(root, "big");
    Small = Tree.AddFolder(root, "small");
    Deep = Tree.AddFolder(Big, "deep");
    Tree.AddFile(root, "a.txt", 4096 * 10, 4096);
    Tree.AddFile(root, "b.jpg", 4096 * 30, 4096);
    Tree.AddFile(Big, "c.mp3", 4096 * 100, 4096);
    Tree.AddFile(Deep, "d.mkv", 4096 * 50, 4096);
    Tree.AddFile(Small, "e.zip", 1, 4096); // allocates a whole cluster
    Tree.Finish();
    Root = root;
  }

  TFolderTree Tree;
  std::uint32_t Root = 0, Big = 0, Small = 0, Deep = 0;
};

TEST_F(NestedLayout, ChildrenSplitTheirFoldersTileByTheirAmounts) {
  std::vector<TMapTile> tiles;
  LayoutTree(Tree, Root, {0, 0, 191, 100}, {mmAllocated, 1}, tiles);
  ASSERT_FALSE(tiles.empty());
  EXPECT_EQ(tiles[0].Folder, Root);
  EXPECT_FALSE(tiles[0].Leaf);
  const double perByte = 191.0 * 100.0 / static_cast<double>(Tree.Node(Root).TotalAllocated);
  int files = 0;
  for (std::size_t t = 1; t < tiles.size(); ++t) {
    const TMapTile& tile = tiles[t];
    ASSERT_LT(tile.Parent, t);
    const TMapTile& parent = tiles[tile.Parent];
    EXPECT_EQ(tile.Depth, parent.Depth + 1);
    EXPECT_GE(tile.Rect.Left, parent.Rect.Left - 1e-9);
    EXPECT_LE(tile.Rect.Right, parent.Rect.Right + 1e-9);
    if (tile.Kind == tkFolder) {
      EXPECT_EQ(Tree.Node(tile.Folder).Parent, parent.Folder);
      EXPECT_NEAR(tile.Rect.Area(),
                  perByte * static_cast<double>(Tree.Node(tile.Folder).TotalAllocated), 1e-6);
    } else {
      ++files;
      EXPECT_EQ(tile.Folder, parent.Folder);
      // The folder's own allocated bytes, shared by the classes' bytes.
      const TFolderNode& node = Tree.Node(tile.Folder);
      const double share = static_cast<double>(Tree.OwnClassBytes(tile.Folder)[tile.Class]) /
                           static_cast<double>(node.OwnBytes);
      EXPECT_NEAR(tile.Rect.Area(), perByte * static_cast<double>(node.OwnAllocated) * share, 1e-6);
    }
  }
  EXPECT_EQ(files, 5); // text and picture of the root, and one block in each other folder
}

TEST_F(NestedLayout, TheBytesMetricGivesTheSmallFileItsOwnSize) {
  std::vector<TMapTile> tiles;
  LayoutTree(Tree, Small, {0, 0, 10, 10}, {mmBytes, 1}, tiles);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[1].Kind, tkFiles);
  EXPECT_EQ(tiles[1].Class, ecArchives);
  EXPECT_NEAR(tiles[1].Rect.Area(), 100, 1e-9);
}

TEST_F(NestedLayout, FoldersBelowTheMinimumSideAreNotLaidOutInside) {
  std::vector<TMapTile> tiles;
  LayoutTree(Tree, Root, {0, 0, 20, 20}, {mmAllocated, 8}, tiles);
  for (const TMapTile& tile : tiles) {
    if (tile.Kind != tkFolder)
      continue;
    const bool big = tile.Rect.Width() >= 8 && tile.Rect.Height() >= 8;
    EXPECT_EQ(tile.Leaf, !big) << Tree.Path(tile.Folder);
    if (!tile.Leaf)
      continue;
    for (const TMapTile& other : tiles)
      EXPECT_NE(other.Parent, static_cast<std::uint32_t>(&tile - tiles.data()));
  }
}

TEST_F(NestedLayout, NoFolderLaysOutEveryRoot) {
  const std::uint32_t other = Tree.AddFolder(NoFolder, "/n");
  Tree.AddFile(other, "x.bin", 4096 * 190, 4096);
  Tree.Finish();
  std::vector<TMapTile> tiles;
  LayoutTree(Tree, NoFolder, {0, 0, 100, 100}, {}, tiles);
  ASSERT_GE(tiles.size(), 3u);
  EXPECT_EQ(tiles[0].Folder, NoFolder);
  EXPECT_EQ(tiles[1].Folder, Root); // 191 clusters before 190
  EXPECT_EQ(tiles[2].Folder, other);
  EXPECT_NEAR(tiles[1].Rect.Area() + tiles[2].Rect.Area(), 10000, 1e-9);
}

} // namespace
} // namespace tallyra
