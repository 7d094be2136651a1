#pragma once

// The grid as a table for assistive tools (Qt's QAccessibleTableInterface, AT-SPI's Table):
// its rows are the shown rows in the shown order (the text filter and the sort keys
// applied), its columns the visible columns in the shown order, each with its caption as
// the column header; every cell reads the text the grid draws in it, asked from the owner
// at the moment it is read. The current cell is the focused child while the grid has the
// focus; the selection is the rows marked.
//
// Children, as the table counts them: the cells row by row (child Row x ColumnCount +
// Column), then one column header per column (child RowCount x ColumnCount + Column), the
// numbering Qt's AT-SPI bridge assumes.
//
// Callers may rely on: the grid keeps no text for the table; the cell and header objects
// are made when asked for and dropped whenever the rows or columns change (the grid tells
// the table through AccessibleRowsChanged), so a tool never reads a cell of an old order
// under a new one; nothing is done for a tool while none listens.

#include <QAccessibleWidget>
#include <QPointer>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tallyra {

class TDView;

class TDViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
  explicit TDViewAccessible(TDView* View);
  ~TDViewAccessible() override;
  TDViewAccessible(const TDViewAccessible&) = delete;
  TDViewAccessible& operator=(const TDViewAccessible&) = delete;

  [[nodiscard]] TDView* View() const;

  // --- QAccessibleInterface ---
  void* interface_cast(QAccessible::InterfaceType Type) override;
  [[nodiscard]] QString text(QAccessible::Text Kind) const override;
  [[nodiscard]] QAccessible::State state() const override;
  [[nodiscard]] int childCount() const override;
  [[nodiscard]] QAccessibleInterface* child(int Index) const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* Child) const override;
  [[nodiscard]] QAccessibleInterface* childAt(int X, int Y) const override;
  [[nodiscard]] QAccessibleInterface* focusChild() const override;

  // --- QAccessibleTableInterface ---
  [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* cellAt(int Row, int Column) const override;
  [[nodiscard]] int columnCount() const override;
  [[nodiscard]] int rowCount() const override;
  [[nodiscard]] QString columnDescription(int Column) const override;
  [[nodiscard]] QString rowDescription(int Row) const override;
  [[nodiscard]] int selectedCellCount() const override;
  [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override;
  [[nodiscard]] int selectedColumnCount() const override { return 0; }
  [[nodiscard]] int selectedRowCount() const override;
  [[nodiscard]] QList<int> selectedColumns() const override { return {}; }
  [[nodiscard]] QList<int> selectedRows() const override;
  [[nodiscard]] bool isColumnSelected(int) const override { return false; }
  [[nodiscard]] bool isRowSelected(int Row) const override;
  // A row is selected or unselected as a Ctrl+click on it does: it becomes the current row.
  bool selectRow(int Row) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int Row) override;
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* Event) override;

  // --- For the cells ---
  // The column index shown in table column Column, -1 for none.
  [[nodiscard]] int ColumnIndexAt(int Column) const;
  // The table column where the current cell is (the first one when the grid has no current
  // column), and the table row (-1 without a current row that is shown).
  [[nodiscard]] int CurrentColumn() const;
  [[nodiscard]] int CurrentRow() const;
  // The rectangle of a cell (Row -1: of a column header) on the screen.
  [[nodiscard]] QRect CellRect(int Row, int Column) const;
  // The child number of a cell (Row -1: of a column header).
  [[nodiscard]] int ChildIndex(int Row, int Column) const;
  // Forgets every cell and header object (the rows or columns changed).
  void DropCells();

private:
  [[nodiscard]] std::vector<int> VisibleColumns() const;
  // The cell or header object of (Row, Column), made on first use.
  [[nodiscard]] QAccessibleInterface* Cell(int Row, int Column) const;
  // The object that stands for no cell (made on first use).
  [[nodiscard]] QAccessibleInterface* Nowhere() const;

  mutable std::unordered_map<std::int64_t, QAccessible::Id> FCells;
  mutable QAccessible::Id FNowhere = 0;
};

// The grid's rows or columns were rebuilt (filtered, sorted, counted anew, hidden, moved).
void AccessibleRowsChanged(TDView& View);
// The current cell or the selection changed; the current cell becomes the focused child
// when the grid has the focus.
void AccessibleCurrentChanged(TDView& View);

// Calls AccessibleRowsChanged when it goes out of scope, on every way out of a function.
class TAccessibleRowsChange {
public:
  explicit TAccessibleRowsChange(TDView& View) : FView(View) {}
  ~TAccessibleRowsChange() { AccessibleRowsChanged(FView); }
  TAccessibleRowsChange(const TAccessibleRowsChange&) = delete;
  TAccessibleRowsChange& operator=(const TAccessibleRowsChange&) = delete;

private:
  TDView& FView;
};

} // namespace tallyra
