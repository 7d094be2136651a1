/*
 * Shows the map's folders to assistive tools as one flat list. The factory makes a
 * TTreeMapAccessible for a map; the list asks the map for the current level anew whenever it needs
 * positions, and makes an item for a folder when one is first asked for. Items keep no text or
 * geometry of their own but read them from the map on request. FItems keys them by folder number,
 * which has a meaning only within one tree, so AccessibleMapChanged has to run when the tree is
 * replaced.
 */
#include "treemap/uTreeMapAccessible.h"

#include "controls/uAccessible.h"
#include "treemap/uTreeMap.h"

#include <QPointer>

#include <algorithm>

namespace tallyra {

namespace {

// One folder as an item of the map's list.
class TMapFolderAccessible : public TAccessibleItem {
public:
  TMapFolderAccessible(TTreeMap* Map, std::uint32_t Folder) : FMap(Map), FFolder(Folder) {}

  [[nodiscard]] TTreeMapAccessible* List() const {
    return FMap ? dynamic_cast<TTreeMapAccessible*>(QAccessible::queryAccessibleInterface(FMap))
                : nullptr;
  }

  // The text, place and state queries start with this test, because a tool can hold an item longer
  // than the map or its tree lasts. FMap turns null when the map is destroyed. Only the range of
  // the number is tested, so another tree with enough folders would pass; DropItems covers that
  // case.
  [[nodiscard]] bool isValid() const override {
    return FMap && FMap->Tree() != nullptr && FFolder < FMap->Tree()->Count();
  }
  [[nodiscard]] QWindow* window() const override {
    const TTreeMapAccessible* list = List();
    return list ? list->window() : nullptr;
  }
  [[nodiscard]] QAccessibleInterface* parent() const override { return List(); }
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }

  [[nodiscard]] QString text(QAccessible::Text Kind) const override {
    if (!isValid())
      return {};
    if (Kind == QAccessible::Name)
      return FMap->FolderSummary(FFolder);
    if (Kind == QAccessible::Description) // the tip's lines as one, for speech
      return FMap->FolderTip(FFolder).replace(QLatin1Char('\n'), QStringLiteral(", "));
    return {};
  }

  [[nodiscard]] QRect rect() const override {
    if (!isValid())
      return {};
    const QRect local = FMap->FolderRect(FFolder);
    // A folder without a tile has an empty rectangle, and mapping that to the screen would report
    // a place for something that is not drawn.
    return local.isEmpty() ? QRect() : ScreenRect(*FMap, local);
  }

  [[nodiscard]] QAccessible::State state() const override {
    if (!isValid())
      return InvalidState();
    QAccessible::State state = SelectableState(*FMap, FMap->Selected() == FFolder);
    const TFolderTree& tree = *FMap->Tree();
    const auto children = tree.Children(FFolder);
    // The same condition by which the map picks the subfolders it draws, so a folder is expandable
    // exactly when the Down key can move into it.
    state.expandable = std::any_of(children.begin(), children.end(), [&tree](std::uint32_t Child) {
      return MapAmount(tree, Child, mmAllocated) > 0;
    });
    return state;
  }

  [[nodiscard]] std::uint32_t Folder() const { return FFolder; }

private:
  QPointer<TTreeMap> FMap;
  std::uint32_t FFolder;
};

// Qt offers objects of other classes here too; null leaves them to the other factories.
QAccessibleInterface* TreeMapAccessibleFactory(const QString&, QObject* Object) {
  if (auto* map = qobject_cast<TTreeMap*>(Object))
    return new TTreeMapAccessible(map);
  return nullptr;
}

} // namespace

TTreeMapAccessible::TTreeMapAccessible(TTreeMap* Map) : QAccessibleWidget(Map, QAccessible::List) {}

// The items are registered with Qt on their own and would outlive the list if it did not delete
// them.
TTreeMapAccessible::~TTreeMapAccessible() {
  DropItems();
}

TTreeMap* TTreeMapAccessible::Map() const {
  return static_cast<TTreeMap*>(object());
}

// Not cached: moving the selection into or out of a folder changes the whole list, and with it
// each index.
std::vector<std::uint32_t> TTreeMapAccessible::Folders() const {
  return Map()->Level(Map()->Selected());
}

// Registering gives Qt the ownership, so only the id is kept. A second request for a folder
// returns the same object until DropItems deletes it; pointers handed out before that are then
// dangling.
QAccessibleInterface* TTreeMapAccessible::Item(std::uint32_t Folder) const {
  if (const auto found = FItems.find(Folder); found != FItems.end())
    return QAccessible::accessibleInterface(found->second);
  auto* item = new TMapFolderAccessible(Map(), Folder);
  FItems.emplace(Folder, QAccessible::registerAccessibleInterface(item));
  return item;
}

void TTreeMapAccessible::DropItems() {
  for (const auto& [folder, id] : FItems)
    QAccessible::deleteAccessibleInterface(id);
  FItems.clear();
}

QString TTreeMapAccessible::text(QAccessible::Text Kind) const {
  if (Kind == QAccessible::Description) {
    const QString crumb = Map()->Breadcrumb();
    return crumb.isEmpty() ? QAccessibleWidget::text(Kind) : crumb;
  }
  return QAccessibleWidget::text(Kind);
}

int TTreeMapAccessible::childCount() const {
  return static_cast<int>(Folders().size());
}

QAccessibleInterface* TTreeMapAccessible::child(int Index) const {
  const std::vector<std::uint32_t> folders = Folders();
  return Index >= 0 && Index < static_cast<int>(folders.size())
             ? Item(folders[static_cast<std::size_t>(Index)])
             : nullptr;
}

// Compares folder numbers. An item of a level the selection has left still exists but has no
// position, so it gives -1, as do null and foreign interfaces.
int TTreeMapAccessible::indexOfChild(const QAccessibleInterface* Child) const {
  const auto* item = dynamic_cast<const TMapFolderAccessible*>(Child);
  if (item == nullptr)
    return -1;
  const std::vector<std::uint32_t> folders = Folders();
  const auto found = std::find(folders.begin(), folders.end(), item->Folder());
  return found == folders.end() ? -1 : static_cast<int>(found - folders.begin());
}

QAccessibleInterface* TTreeMapAccessible::childAt(int X, int Y) const {
  const std::uint32_t folder = Map()->FolderAt(Map()->mapFromGlobal(QPoint(X, Y)));
  const std::vector<std::uint32_t> folders = Folders();
  // A folder under the point that is not in the current level is no child of this list.
  return std::find(folders.begin(), folders.end(), folder) == folders.end() ? nullptr
                                                                            : Item(folder);
}

QAccessibleInterface* TTreeMapAccessible::focusChild() const {
  const std::uint32_t selected = Map()->Selected();
  return Map()->hasFocus() && selected != NoFolder ? Item(selected) : nullptr;
}

void InstallTreeMapAccessibility() {
  QAccessible::installFactory(TreeMapAccessibleFactory);
}

void AccessibleMapChanged(TTreeMap& Map) {
  if (!AccessibilityListening())
    return;
  if (auto* list = dynamic_cast<TTreeMapAccessible*>(QAccessible::queryAccessibleInterface(&Map)))
    list->DropItems();
}

void AccessibleFolderSelected(TTreeMap& Map) {
  if (!AccessibilityListening() || !Map.hasFocus() || Map.Selected() == NoFolder)
    return;
  auto* list = dynamic_cast<TTreeMapAccessible*>(QAccessible::queryAccessibleInterface(&Map));
  if (list == nullptr)
    return;
  const std::vector<std::uint32_t> folders = list->Folders();
  const auto found = std::find(folders.begin(), folders.end(), Map.Selected());
  // Level leaves out folders that occupy nothing, so such a selection has no position to report.
  if (found == folders.end())
    return;
  const int child = static_cast<int>(found - folders.begin());
  NotifyAccessible(&Map, QAccessible::Selection, child);
  NotifyAccessible(&Map, QAccessible::Focus, child);
}

} // namespace tallyra
