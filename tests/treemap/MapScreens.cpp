// tallyra_map_screens <folder> [tree]: scans a folder tree (default /usr/share) with the
// scan engine, same-file search and cluster sizes as the window's, and writes pictures of
// its map at 1280 x 800 into the folder: Map.png (plain), MapCopies.png (the bytes of the
// copies the scan found, hatched), MapWaste.png (cluster waste), MapEmpty.png (the marks of
// empty files and folders), MapZoom.png (zoomed into the largest subfolder, every overlay, a
// selection). Runs on any Qt platform; with none given it uses the offscreen one. Not part
// of the test suite: it is for looking at the map.

#include "scan/uEngine.h"
#include "model/uFolderTree.h"
#include "fileops/uReclaim.h"
#include "treemap/uTreeMap.h"
#include "support/FakeScanView.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace tallyra;

void Save(TTreeMap& Map, const QString& File) {
  if (!Map.ExportPng(File))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(File));
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: tallyra_map_screens <folder> [tree]\n", stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  std::string top = argc > 2 ? argv[2] : "/usr/share";
  if (top.back() != '/')
    top.push_back('/');
  struct stat info {};
  if (lstat(top.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "not a folder: %s\n", top.c_str());
    return 1;
  }

  test::FakeScanView view;
  view.Paths = {top};
  TEngine engine(view);
  engine.OneFileSystem = true;
  engine.StartScan();
  const TFolderTree& tree = engine.FolderTree;
  std::printf("%u folders, %u files, %lld bytes, structure %zu bytes; %lld copies (%lld bytes)\n",
              tree.Count(), tree.Top().TotalFiles, static_cast<long long>(tree.Top().TotalBytes),
              tree.MemoryBytes(), static_cast<long long>(engine.SameFileTotal),
              static_cast<long long>(engine.SameClusters * engine.ScanClusterSize));

  TTreeMap map;
  map.resize(1280, 800);
  map.SetTree(&tree);
  Save(map, out + QStringLiteral("/Map.png"));

  map.SetCopies(CopiesByFolder(engine));
  map.SetOverlays(moCopies);
  Save(map, out + QStringLiteral("/MapCopies.png"));
  map.SetOverlays(moWaste);
  Save(map, out + QStringLiteral("/MapWaste.png"));
  map.SetOverlays(moEmpty);
  Save(map, out + QStringLiteral("/MapEmpty.png"));

  const auto children = tree.Children(map.RootFolder());
  if (!children.empty()) {
    const std::uint32_t largest = *std::max_element(
        children.begin(), children.end(), [&tree](std::uint32_t A, std::uint32_t B) {
          return tree.Node(A).TotalAllocated < tree.Node(B).TotalAllocated;
        });
    map.ZoomInto(largest);
    map.SetOverlays(moEmpty | moCopies | moWaste);
    const auto inside = tree.Children(largest);
    if (!inside.empty())
      map.Select(inside[0]);
    map.FillIfNeeded();
    if (!map.Bitmap().save(out + QStringLiteral("/MapZoom.png")))
      std::fprintf(stderr, "cannot write MapZoom.png\n");
  }
  return 0;
}
