// Renders the map of the made-up tree of 1,000,000 files in 60,000 folders (SyntheticTree.h)
// at 1280 x 800 offscreen and prints the milliseconds of a repaint after a zoom: the layout,
// the cushions, the overlays and the legend into the cached picture. Each figure is the
// best of five; the first render after building the tree is shown apart.
//
//   tallyra_map_bench [FILES [FOLDERS]]

#include "SyntheticTree.h"
#include "treemap/uTreeMap.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tallyra;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// The best time of five renders of the map after Change.
template <class F>
double Best(TTreeMap& Map, F Change) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    Change(round);
    const Clock::time_point start = Clock::now();
    (void)Map.MapImage();
    best = std::min(best, Ms(start));
  }
  return best;
}

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const auto files = static_cast<std::uint32_t>(argc > 1 ? std::atol(argv[1]) : 1000000);
  const auto folders = static_cast<std::uint32_t>(argc > 2 ? std::atol(argv[2]) : 60000);
  TFolderTree tree;
  bench::BuildTree(bench::MakeSyntheticWalk(folders, files), tree);

  TTreeMap map;
  map.resize(1280, 800);
  map.SetTree(&tree);
  Clock::time_point start = Clock::now();
  (void)map.MapImage();
  std::printf("first render of the whole tree: %.1f ms, %zu tiles\n", Ms(start),
              map.Tiles().size());

  // Into the largest child and back out: each step is a zoom and a full repaint.
  const auto children = tree.Children(map.RootFolder());
  const std::uint32_t largest = *std::max_element(
      children.begin(), children.end(), [&tree](std::uint32_t A, std::uint32_t B) {
        return tree.Node(A).TotalAllocated < tree.Node(B).TotalAllocated;
      });
  const std::uint32_t top = map.RootFolder();
  const double zoomIn = Best(map, [&](int) {
    map.ZoomInto(top);
    (void)map.MapImage();
    map.ZoomInto(largest);
  });
  std::printf("repaint after zooming into a folder of %u files: %.1f ms, %zu tiles\n",
              tree.Node(largest).TotalFiles, zoomIn, map.Tiles().size());
  const double zoomOut = Best(map, [&](int) {
    map.ZoomInto(largest);
    (void)map.MapImage();
    map.ZoomOut();
  });
  std::printf("repaint after zooming out to the whole tree: %.1f ms, %zu tiles\n", zoomOut,
              map.Tiles().size());
  std::unordered_map<std::uint32_t, std::int64_t> copies;
  for (std::uint32_t f = 0; f < tree.Count(); f += 7)
    copies[f] = tree.Node(f).OwnBytes / 3;
  map.SetCopies(copies);
  const unsigned all = moCopies | moWaste | moEmpty;
  const double overlays = Best(map, [&](int Round) { map.SetOverlays(Round % 2 ? all : all - 1); });
  std::printf("repaint of the whole tree with all overlays (copies in every 7th folder): "
              "%.1f ms\n",
              overlays);
  start = Clock::now();
  for (int round = 0; round < 100; ++round)
    (void)map.MapImage();
  std::printf("100 paints without a change (the cached picture): %.3f ms\n", Ms(start));
  return 0;
}
