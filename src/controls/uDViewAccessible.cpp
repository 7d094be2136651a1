/*
 * Presents the grid to accessibility tools as a Qt table whose children are numbered row by row,
 * with the column headers numbered after the last row. Rows here are row positions and columns
 * count only the visible ones in shown order, so answers are translated through RowOrder and
 * ColumnOrder when they are asked for. Cell objects are made on first request, registered with Qt
 * and remembered by place in FCells until DropCells. The grid reports its changes through the two
 * functions at the end: one discards the cells and announces a reset, the other announces
 * selection and focus.
 */
#include "controls/uDViewAccessible.h"

#include "controls/uAccessible.h"
#include "controls/uDView.h"

#include <QAccessibleTableCellInterface>

#include <algorithm>
#include <climits>

namespace tallyra {

namespace {

// Lies below the header row -1, so that the test FRow >= -1 in isValid turns it away.
constexpr int NoCell = -2;

// A cell of the table, or with Row -1 the header of a column, or with Row NoCell no cell at
// all (what the table answers for a place outside it). It holds only its place and reads
// everything else from the grid when asked.
class TDViewCellAccessible : public TAccessibleItem, public QAccessibleTableCellInterface {
public:
  TDViewCellAccessible(TDView* View, int Row, int Column)
      : FView(View), FRow(Row), FColumn(Column) {}

  // Looked up at each call and not stored: once the grid is destroyed FView is null, and a cell
  // that a tool still holds then reports itself invalid.
  [[nodiscard]] TDViewAccessible* Table() const {
    return FView ? dynamic_cast<TDViewAccessible*>(QAccessible::queryAccessibleInterface(FView))
                 : nullptr;
  }

  void* interface_cast(QAccessible::InterfaceType Type) override {
    // A header has no cell interface, which is why indexOfChild treats headers apart. A NoCell
    // object does have one, so whoever uses cellAt's answer as a table cell finds it.
    if (Type == QAccessible::TableCellInterface && FRow != -1)
      return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  [[nodiscard]] bool isValid() const override {
    // Compared with the counts of this moment: a cell made for row 9 turns invalid when a filter
    // leaves five rows.
    const TDViewAccessible* table = Table();
    return table != nullptr && FRow >= -1 && FRow < table->rowCount() && FColumn >= 0 &&
           FColumn < table->columnCount();
  }
  [[nodiscard]] QWindow* window() const override {
    const TDViewAccessible* table = Table();
    return table ? table->window() : nullptr;
  }
  [[nodiscard]] QAccessibleInterface* parent() const override { return Table(); }
  [[nodiscard]] QAccessible::Role role() const override {
    return FRow < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }

  [[nodiscard]] QString text(QAccessible::Text Kind) const override {
    const TDViewAccessible* table = Table();
    // Validity must be tested before RowOrder is read below, because that array is as long as its
    // capacity and its entries past the shown rows mean nothing here.
    if (Kind != QAccessible::Name || table == nullptr || !isValid())
      return {};
    const int index = table->ColumnIndexAt(FColumn);
    if (index < 0)
      return {};
    if (FRow < 0)
      return AccessibleCaption(FView->Columns()[static_cast<std::size_t>(index)].Caption);
    return FView->CellText(index, FView->RowOrder()[static_cast<std::size_t>(FRow)]);
  }

  [[nodiscard]] QRect rect() const override {
    const TDViewAccessible* table = Table();
    return table && isValid() ? table->CellRect(FRow, FColumn) : QRect();
  }

  [[nodiscard]] QAccessible::State state() const override {
    const TDViewAccessible* table = Table();
    if (table == nullptr || !isValid())
      return InvalidState();
    QAccessible::State state;
    // The visible area in screen pixels, the same coordinates that rect() answers in.
    const QRect shown(FView->mapToGlobal(QPoint(0, 0)),
                      QSize(FView->NowMaxWidth(), FView->NowMaxHeight()));
    if (!shown.intersects(rect()))
      state.offscreen = true;
    // Headers cannot be selected or focused, so offscreen is the one flag set for them here.
    if (FRow < 0)
      return state;
    state.selectable = true;
    state.multiSelectable = true;
    state.extSelectable = true;
    state.focusable = true;
    state.selected = isSelected();
    state.focused =
        FView->hasFocus() && FRow == table->CurrentRow() && FColumn == table->CurrentColumn();
    return state;
  }

  // --- QAccessibleTableCellInterface ---
  [[nodiscard]] bool isSelected() const override {
    // Tested here as well because a tool can call this directly, without asking isValid first.
    // Marks are kept by row index, hence the step through RowOrder.
    if (FRow < 0 || !FView || FRow >= FView->FilteredRowCount())
      return false;
    const auto row = static_cast<std::size_t>(FView->RowOrder()[static_cast<std::size_t>(FRow)]);
    return FView->SelectedRows()[row] != 0;
  }
  [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override {
    const TDViewAccessible* table = Table();
    if (table == nullptr)
      return {};
    return {table->child(table->ChildIndex(-1, FColumn))};
  }
  [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  [[nodiscard]] int columnIndex() const override { return FColumn; }
  // Keeps NoCell's -2 inside this class; such an object reports row -1.
  [[nodiscard]] int rowIndex() const override { return std::max(FRow, -1); }
  [[nodiscard]] int columnExtent() const override { return 1; }
  [[nodiscard]] int rowExtent() const override { return 1; }
  [[nodiscard]] QAccessibleInterface* table() const override { return Table(); }

private:
  QPointer<TDView> FView;
  int FRow;
  int FColumn;
};

// Row in the upper 32 bits, column in the lower: row 2, column 3 gives 2 * 4294967296 + 3 =
// 8589934595. The unsigned cast keeps a column from spilling into the row half, and masking with
// 0xFFFFFFFF gives the column back, also for header row -1.
std::int64_t CellKey(int Row, int Column) {
  return (static_cast<std::int64_t>(Row) << 32) | static_cast<std::uint32_t>(Column);
}

} // namespace

TDViewAccessible::TDViewAccessible(TDView* View) : QAccessibleWidget(View, QAccessible::Table) {}

// The cast holds because the constructor accepts nothing but a TDView.
TDView* TDViewAccessible::View() const {
  return static_cast<TDView*>(object());
}

// Qt owns the registered objects and deletes them here, so a cell pointer obtained earlier must
// not be used afterwards.
void TDViewAccessible::DropCells() {
  for (const auto& [key, id] : FCells)
    QAccessible::deleteAccessibleInterface(id);
  FCells.clear();
}

TDViewAccessible::~TDViewAccessible() {
  DropCells();
  // This object is not in FCells, so DropCells does not reach it; 0 means it was never made.
  if (FNowhere != 0)
    QAccessible::deleteAccessibleInterface(FNowhere);
}

void* TDViewAccessible::interface_cast(QAccessible::InterfaceType Type) {
  if (Type == QAccessible::TableInterface)
    return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(Type);
}

QString TDViewAccessible::text(QAccessible::Text Kind) const {
  if (Kind != QAccessible::Description)
    return QAccessibleWidget::text(Kind);
  // The tool tip of a grid follows the mouse (a shortened cell shows its whole text); what
  // the grid is for is its hint, and an empty grid says what to do first.
  const TDView* view = View();
  QString description = view->Hint().isEmpty() ? view->toolTip() : view->Hint();
  // Counts shown rows, so a filter that hides them all brings this text too. It goes first, with
  // the hint or tool tip on the next line.
  if (view->FilteredRowCount() == 0 && !view->EmptyText().isEmpty())
    description = description.isEmpty() ? view->EmptyText()
                                        : view->EmptyText() + QLatin1Char('\n') + description;
  return description;
}

QAccessible::State TDViewAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiSelectable = true;
  state.extSelectable = true;
  return state;
}

// Maps a table column (place in the result) to a column index. With ColumnOrder {2, 0, 1} and
// column 0 hidden the result is {2, 1}, so table column 1 is column index 1. Built anew on each
// call, so it follows moved and hidden columns at once.
std::vector<int> TDViewAccessible::VisibleColumns() const {
  std::vector<int> columns;
  TDView* view = View();
  for (const std::int32_t index : view->ColumnOrder())
    if (index >= 0 && index < view->ColumnCount() &&
        view->Columns()[static_cast<std::size_t>(index)].Visible)
      columns.push_back(index);
  return columns;
}

int TDViewAccessible::ColumnIndexAt(int Column) const {
  const std::vector<int> columns = VisibleColumns();
  return Column >= 0 && Column < static_cast<int>(columns.size())
             ? columns[static_cast<std::size_t>(Column)]
             : -1;
}

int TDViewAccessible::columnCount() const {
  return static_cast<int>(VisibleColumns().size());
}

int TDViewAccessible::rowCount() const {
  return View()->FilteredRowCount();
}

// Any negative row means the headers, which follow the last row. With 10 rows and 4 columns, cell
// (2, 1) is child 9 and the header of column 1 is child 41. Computed in 64 bits and capped, since
// rows times columns can exceed an int. child() is the inverse and must change together with this.
int TDViewAccessible::ChildIndex(int Row, int Column) const {
  const std::int64_t columns = columnCount();
  const std::int64_t row = Row < 0 ? rowCount() : Row;
  const std::int64_t index = row * columns + Column;
  return static_cast<int>(std::min<std::int64_t>(index, INT_MAX));
}

// One row more than is shown, for the headers: 10 rows of 4 columns make 44 children.
int TDViewAccessible::childCount() const {
  const std::int64_t columns = columnCount();
  return static_cast<int>(
      std::min<std::int64_t>(columns * (std::int64_t{rowCount()} + 1), INT_MAX));
}

// Row -1 asks for a header. The range test comes before the lookup, so no place outside the table
// enters FCells, and an old entry is not handed out for a place that has since gone.
QAccessibleInterface* TDViewAccessible::Cell(int Row, int Column) const {
  if (Row < -1 || Row >= rowCount() || Column < 0 || Column >= columnCount())
    return nullptr;
  const std::int64_t key = CellKey(Row, Column);
  if (const auto found = FCells.find(key); found != FCells.end())
    return QAccessible::accessibleInterface(found->second);
  auto* cell = new TDViewCellAccessible(View(), Row, Column);
  // Registration passes the object to Qt; only its id is kept, for later lookup and for DropCells.
  FCells.emplace(key, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

QAccessibleInterface* TDViewAccessible::child(int Index) const {
  const int columns = columnCount();
  // Without visible columns the division below would be by zero.
  if (Index < 0 || columns == 0)
    return nullptr;
  // With 10 rows and 4 columns, child 41 gives row 10, column 1; row 10 equals the row count, so
  // it is a header. Larger numbers give a row that Cell refuses.
  const int row = Index / columns;
  return Cell(row == rowCount() ? -1 : row, Index % columns);
}

int TDViewAccessible::indexOfChild(const QAccessibleInterface* Child) const {
  if (Child == nullptr || Child->parent() != this)
    return -1;
  if (Child->role() == QAccessible::ColumnHeader) {
    // A header cannot tell its column through a cell interface, so its key is searched for. The
    // Nowhere object has the same role but is not in FCells, and ends at -1.
    for (const auto& [key, id] : FCells)
      if (QAccessible::accessibleInterface(id) == Child)
        return ChildIndex(-1, static_cast<int>(key & 0xFFFFFFFF));
    return -1;
  }
  auto* cell = const_cast<QAccessibleInterface*>(Child)->tableCellInterface();
  return cell ? ChildIndex(cell->rowIndex(), cell->columnIndex()) : -1;
}

// Left edge is the sum of the drawn widths of the visible columns before it. The row is not
// checked; callers do that.
QRect TDViewAccessible::CellRect(int Row, int Column) const {
  TDView* view = View();
  const std::vector<int> columns = VisibleColumns();
  if (Column < 0 || Column >= static_cast<int>(columns.size()))
    return {};
  int left = 0;
  for (int c = 0; c < Column; ++c)
    left +=
        view->Columns()[static_cast<std::size_t>(columns[static_cast<std::size_t>(c)])].RealWidth;
  const int width =
      view->Columns()[static_cast<std::size_t>(columns[static_cast<std::size_t>(Column)])]
          .RealWidth;
  // Row 0 starts one row height down, below the header. With height 20 and OfsY 30, row 3 has its
  // top at 4 * 20 - 30 = 50.
  const int height = view->RowHeight();
  // The header band scrolls only sideways.
  const int top = Row < 0 ? 0 : (Row + 1) * height - view->OfsY();
  return ScreenRect(*view, QRect(left - view->OfsX(), top, width, height));
}

QAccessibleInterface* TDViewAccessible::childAt(int X, int Y) const {
  const TDView* view = View();
  const QPoint local = view->mapFromGlobal(QPoint(X, Y));
  // A row height of 0 is refused here because the row is found by dividing by it.
  if (local.x() < 0 || local.y() < 0 || local.x() >= view->NowMaxWidth() ||
      local.y() >= view->NowMaxHeight() || view->RowHeight() <= 0)
    return nullptr;
  for (int column = 0; column < columnCount(); ++column) {
    const QRect header = CellRect(-1, column);
    if (X < header.left() || X > header.right())
      continue;
    if (local.y() < view->RowHeight())
      return Cell(-1, column);
    // The inverse of CellRect: with height 20 and OfsY 30, y = 55 gives (55 + 30 - 20) / 20 = 3. A
    // point below the last row gives a row that Cell answers with nullptr.
    const int row = (local.y() + view->OfsY() - view->RowHeight()) / view->RowHeight();
    return Cell(row, column);
  }
  return nullptr;
}

// ActualRow is a row index, so it is turned into a position; -1 when there is no current row or
// the filter hides it.
int TDViewAccessible::CurrentRow() const {
  const TDView* view = View();
  return view->RowPosition(view->ActualRow());
}

// ActualColumn counts hidden columns too, so it goes by way of the column index. With order {2, 0,
// 1} and column 0 hidden, position 2 is index 1, which is table column 1. Without a current
// column, or with a hidden one, the first column stands in, so that a current row still has a cell
// to focus.
int TDViewAccessible::CurrentColumn() const {
  const TDView* view = View();
  const int position = view->ActualColumn();
  if (position < 0 || position >= view->ColumnCount())
    return 0;
  const std::int32_t index = view->ColumnOrder()[static_cast<std::size_t>(position)];
  const std::vector<int> columns = VisibleColumns();
  const auto found = std::find(columns.begin(), columns.end(), index);
  return found == columns.end() ? 0 : static_cast<int>(found - columns.begin());
}

QAccessibleInterface* TDViewAccessible::focusChild() const {
  const int row = CurrentRow();
  return View()->hasFocus() && row >= 0 ? Cell(row, CurrentColumn()) : nullptr;
}

QAccessibleInterface* TDViewAccessible::cellAt(int Row, int Column) const {
  // Qt's AT-SPI bridge asks for the cell of any child number as (number / columns, number %
  // columns) and uses the answer unchecked: the headers' numbers give their row here, and
  // anything else an object that is no valid cell (never nullptr).
  if (Row == rowCount() && Column >= 0 && Column < columnCount())
    return Cell(-1, Column);
  // Cell takes -1 as the header row, so negative rows are turned away before it.
  if (QAccessibleInterface* cell = Row < 0 ? nullptr : Cell(Row, Column))
    return cell;
  return Nowhere();
}

// One object serves every miss. It stays registered when DropCells runs, and is made again only if
// Qt no longer knows its id.
QAccessibleInterface* TDViewAccessible::Nowhere() const {
  if (QAccessibleInterface* known = QAccessible::accessibleInterface(FNowhere))
    return known;
  auto* cell = new TDViewCellAccessible(View(), NoCell, 0);
  FNowhere = QAccessible::registerAccessibleInterface(cell);
  return cell;
}

QString TDViewAccessible::columnDescription(int Column) const {
  const int index = ColumnIndexAt(Column);
  return index < 0 ? QString()
                   : AccessibleCaption(View()->Columns()[static_cast<std::size_t>(index)].Caption);
}

QString TDViewAccessible::rowDescription(int) const {
  return {};
}

// Answers row positions, not row indexes; marked rows that the filter hides are left out.
QList<int> TDViewAccessible::selectedRows() const {
  QList<int> rows;
  TDView* view = View();
  for (int p = 0; p < view->FilteredRowCount(); ++p)
    if (view->SelectedRows()[static_cast<std::size_t>(
            view->RowOrder()[static_cast<std::size_t>(p)])] != 0)
      rows << p;
  return rows;
}

int TDViewAccessible::selectedRowCount() const {
  return static_cast<int>(selectedRows().size());
}

int TDViewAccessible::selectedCellCount() const {
  return selectedRowCount() * columnCount();
}

// Makes and registers an object for every cell listed, so a large selection is costly;
// selectedCellCount gets the number without making any.
QList<QAccessibleInterface*> TDViewAccessible::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  const int columns = columnCount();
  for (const int row : selectedRows())
    for (int column = 0; column < columns; ++column)
      cells << Cell(row, column);
  return cells;
}

bool TDViewAccessible::isRowSelected(int Row) const {
  TDView* view = View();
  if (Row < 0 || Row >= view->FilteredRowCount())
    return false;
  return view->SelectedRows()[static_cast<std::size_t>(
             view->RowOrder()[static_cast<std::size_t>(Row)])] != 0;
}

bool TDViewAccessible::selectRow(int Row) {
  if (Row < 0 || Row >= rowCount())
    return false;
  // A click with Ctrl keeps the other marks but flips this one, so a row already selected must be
  // skipped or it would lose its mark. The click also makes the row current and calls OnCellClick.
  if (!isRowSelected(Row))
    View()->ClickCell(View()->ActualColumn(), Row, Qt::ControlModifier);
  return true;
}

bool TDViewAccessible::unselectRow(int Row) {
  if (Row < 0 || Row >= rowCount())
    return false;
  // The same flip in the other direction; the row becomes current here too.
  if (isRowSelected(Row))
    View()->ClickCell(View()->ActualColumn(), Row, Qt::ControlModifier);
  return true;
}

void TDViewAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
  // A cell is its place in the table; after a new order a tool must ask again.
  DropCells();
}

// The cells are dropped before the event is sent, so a tool that asks again on receiving it gets
// cells made for the new order.
void AccessibleRowsChanged(TDView& View) {
  if (!AccessibilityListening())
    return;
  // Qt hands the change to the table only while its bridge is on; the cells go in any case.
  if (auto* table = dynamic_cast<TDViewAccessible*>(QAccessible::queryAccessibleInterface(&View)))
    table->DropCells();
  QAccessibleTableModelChangeEvent event(&View, QAccessibleTableModelChangeEvent::ModelReset);
  SendAccessibleEvent(event);
}

void AccessibleCurrentChanged(TDView& View) {
  if (!AccessibilityListening())
    return;
  auto* table = dynamic_cast<TDViewAccessible*>(QAccessible::queryAccessibleInterface(&View));
  // A missing table counts as no current row, so the return below also keeps the null pointer from
  // being used.
  const int row = table == nullptr ? -1 : table->CurrentRow();
  // Sent even without focus or a shown current row, since the marks may have changed all the same;
  // the two events for the cell itself need both.
  NotifyAccessible(&View, QAccessible::SelectionWithin);
  if (row < 0 || !View.hasFocus())
    return;
  const int child = table->ChildIndex(row, table->CurrentColumn());
  NotifyAccessible(&View, QAccessible::Selection, child);
  NotifyAccessible(&View, QAccessible::Focus, child);
}

} // namespace tallyra
