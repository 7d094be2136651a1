// tallyra_map_screens <folder> [tree]: walks a folder tree (default /usr/share) with lstat,
// never following a symbolic link or leaving its file system, and writes pictures of its
// map at 1280 x 800 into the folder: Map.png (plain), MapCopies.png (a made-up copies
// overlay on the eight folders with most bytes of their own: half of those bytes),
// MapWaste.png (cluster waste), MapZoom.png (zoomed into the largest subfolder, with the
// empty marks and a selection). Runs on any Qt platform; with none given it uses the
// offscreen one. Not part of the test suite: it is for looking at the map.

#include "engine/uFolderTree.h"
#include "main/uTreeMap.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace tallyra;

void Walk(TFolderTree& Tree, std::uint32_t Folder, const std::string& Path, dev_t Device) {
  DIR* dir = opendir(Path.c_str());
  if (dir == nullptr)
    return;
  std::vector<std::string> folders;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat info {};
    if (lstat((Path + name).c_str(), &info) != 0)
      continue;
    if (S_ISDIR(info.st_mode) && info.st_dev == Device)
      folders.push_back(name);
    else if (S_ISREG(info.st_mode))
      Tree.AddFile(Folder, name, info.st_size, 4096);
  }
  closedir(dir);
  for (const std::string& name : folders)
    Walk(Tree, Tree.AddFolder(Folder, name), Path + name + "/", Device);
}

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

  TFolderTree tree;
  Walk(tree, tree.AddFolder(NoFolder, top.substr(0, top.size() > 1 ? top.size() - 1 : 1)), top,
       info.st_dev);
  tree.Finish();
  std::printf("%u folders, %u files, %lld bytes, structure %zu bytes\n", tree.Count(),
              tree.Top().TotalFiles, static_cast<long long>(tree.Top().TotalBytes),
              tree.MemoryBytes());

  TTreeMap map;
  map.resize(1280, 800);
  map.SetTree(&tree);
  Save(map, out + QStringLiteral("/Map.png"));

  std::vector<std::uint32_t> byOwn(tree.Count());
  for (std::uint32_t f = 0; f < tree.Count(); ++f)
    byOwn[f] = f;
  const std::size_t marked = std::min<std::size_t>(8, byOwn.size());
  std::partial_sort(byOwn.begin(), byOwn.begin() + static_cast<std::ptrdiff_t>(marked), byOwn.end(),
                    [&tree](std::uint32_t A, std::uint32_t B) {
                      return tree.Node(A).OwnBytes > tree.Node(B).OwnBytes;
                    });
  std::unordered_map<std::uint32_t, std::int64_t> copies;
  for (std::size_t k = 0; k < marked; ++k) {
    copies[byOwn[k]] = tree.Node(byOwn[k]).OwnBytes / 2;
    std::printf("copies in %s\n", tree.Path(byOwn[k]).c_str());
  }
  map.SetCopies(copies);
  map.SetOverlays(moCopies);
  Save(map, out + QStringLiteral("/MapCopies.png"));
  map.SetOverlays(moWaste);
  Save(map, out + QStringLiteral("/MapWaste.png"));

  const auto children = tree.Children(map.RootFolder());
  if (!children.empty()) {
    const std::uint32_t largest = *std::max_element(
        children.begin(), children.end(), [&tree](std::uint32_t A, std::uint32_t B) {
          return tree.Node(A).TotalAllocated < tree.Node(B).TotalAllocated;
        });
    map.ZoomInto(largest);
    map.SetOverlays(moEmpty | moCopies);
    const auto inside = tree.Children(largest);
    if (!inside.empty())
      map.Select(inside[0]);
    map.FillIfNeeded();
    if (!map.Bitmap().save(out + QStringLiteral("/MapZoom.png")))
      std::fprintf(stderr, "cannot write MapZoom.png\n");
  }
  return 0;
}
