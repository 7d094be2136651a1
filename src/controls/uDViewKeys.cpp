// TDView: the keys that reach without a mouse what the header and the right button offer:
// choosing the current column (for typing to search, for sorting and for the cell a screen
// reader reads), sorting by it as a click on its header does, and the row's context menu.
//
//   Alt+Left, Alt+Right   the current column moves to the visible column before or after
//   Alt+Down              sorts by the current column (again: the other way round), as a
//                         header click; with Shift as a Ctrl+click (a further sort key)
//   Shift+F10, Menu key   the context menu of the current row

#include "controls/uDView.h"
#include "controls/uDViewAccessible.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>

namespace tallyra {

namespace {

// The current column position, or without one the first visible column (the one a screen
// reader reads then); the column count when no column is visible.
int CurrentOrFirstColumn(const TColumns& Columns, const std::vector<std::int32_t>& Order,
                         int Current) {
  const int count = static_cast<int>(Columns.size());
  if (Current >= 0 && Current < count)
    return Current;
  int position = 0;
  while (position < count &&
         !Columns[static_cast<std::size_t>(Order[static_cast<std::size_t>(position)])].Visible)
    ++position;
  return position;
}

} // namespace

bool TDView::ColumnKey(QKeyEvent* Event) {
  const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
  const int key = Event->key();
  if (key == Qt::Key_F10 && mods == Qt::ShiftModifier) {
    KeyboardContextMenu();
    Event->accept();
    return true;
  }
  if (!mods.testFlag(Qt::AltModifier))
    return false;
  const Qt::KeyboardModifiers rest = mods & ~Qt::AltModifier;
  if ((key == Qt::Key_Left || key == Qt::Key_Right) && rest == Qt::NoModifier) {
    const int step = key == Qt::Key_Right ? 1 : -1;
    int position = CurrentOrFirstColumn(FColumns, FColumnOrder, FActualColumn);
    for (int p = position + step; p >= 0 && p < FColumnCount; p += step)
      if (FColumns[static_cast<std::size_t>(FColumnOrder[static_cast<std::size_t>(p)])].Visible) {
        position = p;
        break;
      }
    if (position >= 0 && position < FColumnCount && position != FActualColumn) {
      FActualColumn = position;
      FSearchText.clear();
      ShowActualCell();
      Invalidate();
      AccessibleCurrentChanged(*this);
    }
    Event->accept();
    return true;
  }
  if (key == Qt::Key_Down && (rest == Qt::NoModifier || rest == Qt::ShiftModifier)) {
    const int position = CurrentOrFirstColumn(FColumns, FColumnOrder, FActualColumn);
    if (position < FColumnCount &&
        FColumns[static_cast<std::size_t>(FColumnOrder[static_cast<std::size_t>(position)])].Click)
      HeaderClick(position, rest == Qt::ShiftModifier ? Qt::ControlModifier : Qt::NoModifier);
    Event->accept();
    return true;
  }
  return false;
}

QPoint TDView::CurrentCellCentre() const {
  const int position = CurrentOrFirstColumn(FColumns, FColumnOrder, FActualColumn);
  const int width =
      position < FColumnCount
          ? FColumns[static_cast<std::size_t>(FColumnOrder[static_cast<std::size_t>(position)])]
                .RealWidth
          : 0;
  const int row = std::max(RowPosition(FActualRow), 0);
  return {ColumnLeft(position) + width / 2 - OfsX(),
          (row + 1) * FRowHeight + FRowHeight / 2 - OfsY()};
}

void TDView::KeyboardContextMenu() {
  if (FFilteredRowCount > 0 && RowPosition(FActualRow) < 0)
    ClickCell(FActualColumn, 0, Qt::NoModifier);
  ShowActualCell();
  const QPoint at = CurrentCellCentre();
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
  QCoreApplication::sendEvent(this, &menu);
}

} // namespace tallyra
