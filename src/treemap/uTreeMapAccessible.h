#pragma once

// The map for assistive tools: a list of the folders at the level of the selection (the
// folder holding the selection and its other subfolders, largest first, as the map orders
// them; without a selection the subfolders of the folder shown), each item named
// "name, occupied bytes, share of the folder holding it" and described by the folder's tip
// (its lines joined by commas, as they are spoken).
// The selected folder is the focused item while the map has the focus, so a screen reader
// speaks every folder the arrow keys move to. The map itself is described by where it
// stands (its breadcrumb).
//
// Callers may rely on: an item is one folder of the tree the map shows; items are dropped
// when the map gets another tree; nothing is done for a tool while none listens.

#include <QAccessibleWidget>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tallyra {

class TTreeMap;

class TTreeMapAccessible : public QAccessibleWidget {
public:
  explicit TTreeMapAccessible(TTreeMap* Map);
  ~TTreeMapAccessible() override;
  TTreeMapAccessible(const TTreeMapAccessible&) = delete;
  TTreeMapAccessible& operator=(const TTreeMapAccessible&) = delete;

  [[nodiscard]] TTreeMap* Map() const;
  // The folders the items stand for, in item order.
  [[nodiscard]] std::vector<std::uint32_t> Folders() const;
  // The item of Folder (made on first use).
  [[nodiscard]] QAccessibleInterface* Item(std::uint32_t Folder) const;
  // Forgets every item (the tree changed).
  void DropItems();

  [[nodiscard]] QString text(QAccessible::Text Kind) const override;
  [[nodiscard]] int childCount() const override;
  [[nodiscard]] QAccessibleInterface* child(int Index) const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* Child) const override;
  [[nodiscard]] QAccessibleInterface* childAt(int X, int Y) const override;
  [[nodiscard]] QAccessibleInterface* focusChild() const override;

private:
  mutable std::unordered_map<std::uint32_t, QAccessible::Id> FItems;
};

// Installs the map's interface (see InstallControlsAccessibility); the map calls it when it
// is made. Installing twice does nothing more.
void InstallTreeMapAccessibility();

// The map shows another tree or another part of it.
void AccessibleMapChanged(TTreeMap& Map);
// The selection moved, or the map got the focus: the selected folder becomes the focused
// item.
void AccessibleFolderSelected(TTreeMap& Map);

} // namespace tallyra
