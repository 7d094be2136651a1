// TTreeMap from the keyboard: the selection moves through the folder tree level by level,
// the map zooms to show where it is, and the words a screen reader says of a folder.

#include "i18n/uDictionary.h"
#include "storage/uFiles.h"
#include "text/uOutputFormat.h"
#include "treemap/uTreeMap.h"
#include "treemap/uTreeMapAccessible.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace tallyra {

namespace {

// The subfolders of Parent (NoFolder: the roots) that the map draws, largest first.
std::vector<std::uint32_t> DrawnChildren(const TFolderTree& Tree, std::uint32_t Parent) {
  std::vector<std::uint32_t> children;
  for (const std::uint32_t child : Tree.Children(Parent))
    if (MapAmount(Tree, child, mmAllocated) > 0)
      children.push_back(child);
  std::stable_sort(children.begin(), children.end(), [&Tree](std::uint32_t A, std::uint32_t B) {
    return MapAmount(Tree, A, mmAllocated) > MapAmount(Tree, B, mmAllocated);
  });
  return children;
}

// "34 %": the share rounded to whole percent; a share that rounds to nothing is "< 1 %".
QString ShareText(std::int64_t Part, std::int64_t Whole) {
  if (Whole <= 0 || Part <= 0)
    return QStringLiteral("0 %");
  const double percent = 100.0 * static_cast<double>(Part) / static_cast<double>(Whole);
  if (percent < 0.5)
    return QStringLiteral("< 1 %");
  return NumToText(static_cast<std::int64_t>(std::lround(percent)), 0, ofDisplay) +
         QStringLiteral(" %");
}

} // namespace

std::vector<std::uint32_t> TTreeMap::Level(std::uint32_t Folder) const {
  if (FTree == nullptr || (Folder != NoFolder && Folder >= FTree->Count()))
    return {};
  return DrawnChildren(*FTree, Folder == NoFolder ? FRoot : FTree->Node(Folder).Parent);
}

bool TTreeMap::MoveSelection(TMapMove Move) {
  if (FTree == nullptr || FTree->Count() == 0)
    return false;
  std::uint32_t target = NoFolder;
  if (FSelected == NoFolder || FSelected >= FTree->Count()) {
    const std::vector<std::uint32_t> shown = Level(NoFolder);
    target = shown.empty() ? FRoot : shown.front();
  } else if (Move == mvInto) {
    const std::vector<std::uint32_t> inside = DrawnChildren(*FTree, FSelected);
    target = inside.empty() ? NoFolder : inside.front();
  } else if (Move == mvOut) {
    target = FTree->Node(FSelected).Parent;
  } else {
    const std::vector<std::uint32_t> level = Level(FSelected);
    const auto at = std::find(level.begin(), level.end(), FSelected);
    if (!level.empty()) {
      const auto index = at - level.begin();
      const auto last = static_cast<std::ptrdiff_t>(level.size()) - 1;
      std::ptrdiff_t to = index;
      if (Move == mvFirst)
        to = 0;
      else if (Move == mvLast)
        to = last;
      else if (at == level.end())
        to = 0; // a folder the map does not draw: its level starts at the largest
      else
        to = std::clamp<std::ptrdiff_t>(index + (Move == mvNext ? 1 : -1), 0, last);
      target = level[static_cast<std::size_t>(to)];
    }
  }
  if (target == NoFolder || target == FSelected)
    return false;
  ShowFolder(target);
  Select(target);
  return true;
}

void TTreeMap::ShowFolder(std::uint32_t Folder) {
  if (FTree == nullptr || Folder >= FTree->Count())
    return;
  const std::uint32_t parent = FTree->Node(Folder).Parent;
  bool inside = FRoot == NoFolder;
  for (std::uint32_t f = Folder; f != NoFolder && !inside; f = FTree->Node(f).Parent)
    inside = f == FRoot;
  if (inside && Folder != FRoot) {
    const std::vector<TMapTile>& tiles = Tiles();
    inside = std::any_of(tiles.begin(), tiles.end(), [Folder](const TMapTile& Tile) {
      return Tile.Kind == tkFolder && Tile.Folder == Folder;
    });
  }
  if (!inside)
    ZoomInto(parent == NoFolder ? TopRoot() : parent);
}

QString TTreeMap::FolderSummary(std::uint32_t Folder) const {
  if (FTree == nullptr || Folder >= FTree->Count())
    return {};
  const std::uint32_t parent = FTree->Node(Folder).Parent;
  const std::int64_t occupied = MapAmount(*FTree, Folder, mmAllocated);
  // The name as the path list writes it: bytes that are no text, and control characters,
  // are read out as "\xHH" instead of reaching the speech as they are.
  return PathToEditText(std::string(FTree->Name(Folder))) + QStringLiteral(", ") +
         SizeToText(occupied, ofDisplay) + QStringLiteral(", ") +
         ShareText(occupied, MapAmount(*FTree, parent, mmAllocated));
}

QRect TTreeMap::FolderRect(std::uint32_t Folder) {
  (void)Tiles();
  const std::uint32_t t = Folder == NoFolder ? NoTile : TileOfFolder(Folder);
  if (t == NoTile)
    return {};
  const TRectD& r = FTiles[t].Rect;
  return QRectF(r.Left, r.Top, r.Width(), r.Height()).toAlignedRect();
}

bool TTreeMap::NavigationKey(QKeyEvent* Event) {
  const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
  if (Event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) {
    if (FSelected != NoFolder)
      emit MenuRequested(FSelected, mapToGlobal(FolderRect(FSelected).center()));
    return true;
  }
  if (mods != Qt::NoModifier)
    return false;
  switch (Event->key()) {
  case Qt::Key_Left:
    MoveSelection(mvPrevious);
    return true;
  case Qt::Key_Right:
    MoveSelection(mvNext);
    return true;
  case Qt::Key_Up:
    MoveSelection(mvOut);
    return true;
  case Qt::Key_Down:
    MoveSelection(mvInto);
    return true;
  case Qt::Key_Home:
    MoveSelection(mvFirst);
    return true;
  case Qt::Key_End:
    MoveSelection(mvLast);
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Taken even without a selection: Enter on the map never means the window's Process.
    if (FSelected != NoFolder)
      ZoomInto(FSelected);
    return true;
  default:
    return false;
  }
}

} // namespace tallyra
