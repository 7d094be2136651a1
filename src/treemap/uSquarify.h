#pragma once

// The squarified treemap layout (Bruls, Huizing and van Wijk, 2000) as pure functions:
// sizes in, rectangles out.
//
// Squarify fills a rectangle with one rectangle per size, each with an area proportional to
// its size. It works in rows: a row lies along the shorter side of the space still free and
// takes items for as long as the next item would not make the row's worst aspect ratio
// (longer side / shorter side of its most elongated rectangle) worse; then the row is fixed,
// the free space shrinks by it, and the next row starts with that item. So each row's worst
// ratio is no worse than it would have been with the next item added; with sizes in
// descending order the rectangles come out close to squares (the promise of the algorithm;
// any order still gives correct areas, only less square ones).
//
// Callers may rely on: a rectangle per size, in the order of the sizes; a size of zero or
// less gets an empty rectangle (zero width or height) and takes no room; the rectangles of
// positive sizes do not overlap, lie inside the bounds and cover them, up to rounding: the
// last row ends exactly on the bounds' edge and neighbours share their edge values. With no
// positive size, or empty bounds, every rectangle is empty.

#include "model/uFolderTree.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tallyra {

// A rectangle by its edges, so that neighbours can share an edge exactly.
struct TRectD {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  [[nodiscard]] double Width() const { return Right - Left; }
  [[nodiscard]] double Height() const { return Bottom - Top; }
  [[nodiscard]] double Area() const { return Width() * Height(); }
  [[nodiscard]] bool Empty() const { return !(Right > Left && Bottom > Top); }
};

// Lays out Sizes in Bounds into Rects (resized to Sizes' count). Sizes should come in
// descending order for square rectangles. When RowEnds is given it receives, for each row,
// the index one past its last item (rows hold positive sizes only).
void Squarify(const TRectD& Bounds, std::span<const double> Sizes, std::vector<TRectD>& Rects,
              std::vector<std::size_t>* RowEnds = nullptr);
[[nodiscard]] std::vector<TRectD> Squarify(const TRectD& Bounds, std::span<const double> Sizes);

// The worst aspect ratio of a row of total area Sum, largest item Largest and smallest item
// Smallest laid along a side of length Side (Bruls et al.'s "worst"): at least 1; infinite
// for an empty side.
[[nodiscard]] double RowWorstRatio(double Sum, double Largest, double Smallest, double Side);

// --- The nested map of a folder tree ---

// What a tile's area stands for.
enum TMapMetric : std::uint8_t { mmBytes, mmAllocated };

enum TTileKind : std::uint8_t {
  tkFolder, // a folder with everything below it
  tkFiles   // the folder's own files of one extension class
};

inline constexpr std::uint32_t NoTile = UINT32_MAX;

struct TMapTile {
  TRectD Rect;
  std::uint32_t Folder = NoFolder; // the folder, or the folder whose own files it holds
  std::uint32_t Parent = NoTile;   // the tile of the folder it lies in
  std::uint16_t Depth = 0;         // nesting level: the laid-out root is 0
  TTileKind Kind = tkFolder;
  TExtClass Class = ecOther; // of the files; for a folder its main class
  bool Leaf = true;          // drawn as one piece: nothing laid out inside it
};

struct TMapLayoutOptions {
  TMapMetric Metric = mmAllocated;
  // A folder tile is laid out inside only while both of its sides are at least this long.
  double MinSide = 4;
};

// The figure of a folder that the metric stands for (NoFolder: every root).
[[nodiscard]] std::int64_t MapAmount(const TFolderTree& Tree, std::uint32_t Folder,
                                     TMapMetric Metric);

// Lays out the finished tree from Root (NoFolder: all roots side by side) into Bounds:
// Tiles[0] is the root's tile, then, level by level, every folder tile's contents: its
// subfolders and one files block per extension class of its own files, squarified by
// descending amount. A files block's amount in mmAllocated is the folder's own allocated
// bytes shared among its classes by their bytes. Every tile comes after its Parent; items
// of amount zero get no tile. Tiles is cleared first.
void LayoutTree(const TFolderTree& Tree, std::uint32_t Root, const TRectD& Bounds,
                const TMapLayoutOptions& Options, std::vector<TMapTile>& Tiles);

} // namespace tallyra
