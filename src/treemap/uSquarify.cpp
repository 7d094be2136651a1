/*
 * Turns sizes into rectangles and a folder tree into nested tiles. Squarify scales the sizes to
 * areas, grows a row while RowWorstRatio does not get worse, and passes it to PlaceRow, which
 * writes the rectangles and shrinks the free space for the next row. LayoutTree uses Tiles as its
 * own work queue: for each folder tile it has CollectItems list the contents, squarifies them
 * inside the tile and appends the results.
 */
#include "treemap/uSquarify.h"

#include <algorithm>
#include <limits>

namespace tallyra {

namespace {

// Places one row of items [First, End) of total scaled area Sum along the shorter side of
// Free and takes the row's strip off Free. The last row takes all that is left.
void PlaceRow(std::span<const double> Sizes, double Scale, std::size_t First, std::size_t End,
              double Sum, bool Last, TRectD& Free, std::vector<TRectD>& Rects) {
  // Free space at least as wide as high gets a column at its left edge, otherwise a row along its
  // top. The strip is Sum / length thick: in a free space of 6 by 4, a Sum of 12 takes a column 3
  // wide.
  const bool column = Free.Width() >= Free.Height();
  const double length = column ? Free.Height() : Free.Width();
  const double start = column ? Free.Top : Free.Left;
  const double stop = column ? Free.Bottom : Free.Right;
  double far = 0;
  if (column)
    far = Last ? Free.Right : std::min(Free.Right, Free.Left + Sum / length);
  else
    far = Last ? Free.Bottom : std::min(Free.Bottom, Free.Top + Sum / length);
  // Sizes of zero can follow the last positive one within a row, so the item that must reach the
  // far edge is looked up first.
  std::size_t lastItem = First;
  for (std::size_t k = First; k < End; ++k)
    if (Sizes[k] > 0)
      lastItem = k;
  double done = 0;
  double position = start;
  for (std::size_t k = First; k < End; ++k) {
    if (!(Sizes[k] > 0)) {
      Rects[k] = column ? TRectD{Free.Left, position, Free.Left, position}
                        : TRectD{position, Free.Top, position, Free.Top};
      continue;
    }
    done += Sizes[k] * Scale;
    // Each end comes from the running total and the next item starts there, so neighbours share
    // the edge exactly. The last positive item ends on stop itself, so rounding leaves no gap.
    const double end = k == lastItem ? stop : std::min(stop, start + length * (done / Sum));
    Rects[k] =
        column ? TRectD{Free.Left, position, far, end} : TRectD{position, Free.Top, end, far};
    position = end;
  }
  if (column)
    Free.Left = far;
  else
    Free.Top = far;
}

} // namespace

// A row is Sum / Side thick and an item of area a is a * Side / Sum long, so its ratio is a *
// Side^2 / Sum^2 or the inverse. The largest item gives the extreme of the first form and the
// smallest that of the second, so no others need checking. Two items of 6 on a side of 4 give
// max(96 / 144, 144 / 96) = 1.5.
double RowWorstRatio(double Sum, double Largest, double Smallest, double Side) {
  const double side2 = Side * Side;
  const double sum2 = Sum * Sum;
  if (!(side2 > 0) || !(Smallest > 0))
    return std::numeric_limits<double>::infinity();
  return std::max(side2 * Largest / sum2, sum2 / (side2 * Smallest));
}

void Squarify(const TRectD& Bounds, std::span<const double> Sizes, std::vector<TRectD>& Rects,
              std::vector<std::size_t>* RowEnds) {
  const std::size_t count = Sizes.size();
  // Every rectangle starts out empty at the top left corner, which is already the result when the
  // function returns early below.
  Rects.assign(count, TRectD{Bounds.Left, Bounds.Top, Bounds.Left, Bounds.Top});
  if (RowEnds != nullptr)
    RowEnds->clear();
  double total = 0;
  std::size_t lastPositive = count;
  for (std::size_t i = 0; i < count; ++i)
    if (Sizes[i] > 0) {
      total += Sizes[i];
      lastPositive = i;
    }
  if (!(total > 0) || Bounds.Empty())
    return;
  const double scale = Bounds.Area() / total;
  TRectD free = Bounds;
  std::size_t i = 0;
  // Stopping at the last positive size lets the final row be recognised, and so fill the remaining
  // space, even when zeros follow it.
  while (i <= lastPositive) {
    if (!(Sizes[i] > 0)) {
      Rects[i] = TRectD{free.Left, free.Top, free.Left, free.Top};
      ++i;
      continue;
    }
    const double side = std::min(free.Width(), free.Height());
    double sum = Sizes[i] * scale;
    double largest = sum;
    double smallest = sum;
    double worst = RowWorstRatio(sum, largest, smallest, side);
    std::size_t end = i + 1;
    for (; end <= lastPositive; ++end) {
      if (!(Sizes[end] > 0))
        continue;
      const double area = Sizes[end] * scale;
      const double worse =
          RowWorstRatio(sum + area, std::max(largest, area), std::min(smallest, area), side);
      // A tie still joins the row. With areas 6, 6, 4 on a side of 4 the worst ratio goes from
      // 2.67 to 1.5, then would be 4, so the row closes after two items and the 4 starts the next
      // one.
      if (worse > worst)
        break;
      sum += area;
      largest = std::max(largest, area);
      smallest = std::min(smallest, area);
      worst = worse;
    }
    const bool last = end > lastPositive;
    PlaceRow(Sizes, scale, i, end, sum, last, free, Rects);
    if (RowEnds != nullptr)
      RowEnds->push_back(end);
    i = end;
  }
  for (std::size_t k = lastPositive + 1; k < count; ++k)
    Rects[k] = TRectD{free.Left, free.Top, free.Left, free.Top};
}

std::vector<TRectD> Squarify(const TRectD& Bounds, std::span<const double> Sizes) {
  std::vector<TRectD> rects;
  Squarify(Bounds, Sizes, rects);
  return rects;
}

std::int64_t MapAmount(const TFolderTree& Tree, std::uint32_t Folder, TMapMetric Metric) {
  const TFolderNode& node = Tree.Figures(Folder);
  return Metric == mmBytes ? node.TotalBytes : node.TotalAllocated;
}

namespace {

struct TItem {
  double Amount;
  std::uint32_t Folder; // NoFolder for a files block
  TExtClass Class;
};

// The subfolders and files blocks of Folder with a positive amount, largest first.
void CollectItems(const TFolderTree& Tree, std::uint32_t Folder, TMapMetric Metric,
                  std::vector<TItem>& Items) {
  Items.clear();
  for (const std::uint32_t child : Tree.Children(Folder)) {
    const std::int64_t amount = MapAmount(Tree, child, Metric);
    if (amount > 0)
      Items.push_back({static_cast<double>(amount), child, Tree.MainClass(child)});
  }
  // NoFolder stands for all roots together and has no node, so no files of its own.
  if (Folder != NoFolder) {
    const TFolderNode& node = Tree.Node(Folder);
    const TClassBytes bytes = Tree.OwnClassBytes(Folder);
    // Allocated bytes are known per folder only: its classes share them by their bytes.
    const double factor =
        Metric == mmBytes || node.OwnBytes == 0
            ? 1.0
            : static_cast<double>(node.OwnAllocated) / static_cast<double>(node.OwnBytes);
    // With 300 own bytes and 400 allocated, the factor is 4/3 and a class of 150 bytes counts as
    // 200.
    for (std::size_t c = 0; c < ExtClassCount; ++c)
      if (bytes[c] > 0)
        Items.push_back(
            {static_cast<double>(bytes[c]) * factor, NoFolder, static_cast<TExtClass>(c)});
  }
  // Squarify wants descending sizes. The stable sort keeps equal amounts in the order they were
  // collected, so the same tree gives the same map.
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TItem& A, const TItem& B) { return A.Amount > B.Amount; });
}

bool Divisible(const TRectD& Rect, double MinSide) {
  return Rect.Width() >= MinSide && Rect.Height() >= MinSide;
}

} // namespace

void LayoutTree(const TFolderTree& Tree, std::uint32_t Root, const TRectD& Bounds,
                const TMapLayoutOptions& Options, std::vector<TMapTile>& Tiles) {
  Tiles.clear();
  TMapTile root;
  root.Rect = Bounds;
  root.Folder = Root;
  root.Class = Root == NoFolder ? ecOther : Tree.MainClass(Root);
  // A root with no amount, or too small to divide, stays the only tile.
  root.Leaf = MapAmount(Tree, Root, Options.Metric) <= 0 || !Divisible(Bounds, Options.MinSide);
  Tiles.push_back(root);
  std::vector<TItem> items;
  std::vector<double> sizes;
  std::vector<TRectD> rects;
  // Tiles grows while it is read: every folder tile is laid out inside when its turn comes.
  for (std::size_t t = 0; t < Tiles.size(); ++t) {
    if (Tiles[t].Leaf)
      continue;
    // This must be a copy: push_back below may move the storage of Tiles and leave a reference
    // dangling.
    const TMapTile parent = Tiles[t];
    CollectItems(Tree, parent.Folder, Options.Metric, items);
    sizes.resize(items.size());
    for (std::size_t k = 0; k < items.size(); ++k)
      sizes[k] = items[k].Amount;
    Squarify(parent.Rect, sizes, rects);
    for (std::size_t k = 0; k < items.size(); ++k) {
      // Skips amounts of zero and rectangles that rounding has left without width or height.
      if (rects[k].Empty())
        continue;
      TMapTile tile;
      tile.Rect = rects[k];
      // Tiles are only appended, so the index t stays valid as a link to the parent.
      tile.Parent = static_cast<std::uint32_t>(t);
      tile.Depth = static_cast<std::uint16_t>(parent.Depth + 1);
      tile.Class = items[k].Class;
      // A files block keeps the default Leaf = true, so the outer loop passes over it; only folder
      // tiles can be divided further.
      if (items[k].Folder == NoFolder) {
        tile.Kind = tkFiles;
        tile.Folder = parent.Folder;
      } else {
        tile.Kind = tkFolder;
        tile.Folder = items[k].Folder;
        tile.Leaf = !Divisible(tile.Rect, Options.MinSide);
      }
      Tiles.push_back(tile);
    }
  }
}

} // namespace tallyra
