/*
 * Lets the owner of a grid see keys and tick clicks before the grid does, and sorts the result
 * views. A sort never moves the data: it rearranges a vector of row indices, of which the first
 * Count entries are the rows shown. Those entries are first put back in ascending order, so the
 * result does not depend on the previous sort, and then ordered by the key of the chosen column.
 * Order must hold at least Count entries, each a valid index into the rows.
 */
#include "main/uMainViews.h"

#include "common/uSorts.h"
#include "storage/uFiles.h"

#include <QCollator>

#include <algorithm>

namespace tallyra {

TResultView::TResultView(QWidget* Parent) : TDView(Parent) {
  SetStretchLastColumn(true);
}

void TResultView::keyPressEvent(QKeyEvent* Event) {
  int key = Event->key();
  if (FOnKeyDown)
    FOnKeyDown(*this, key, Event->modifiers());
  // Only 0 has an effect. A handler that changes the key to another value changes just this local
  // copy, and the grid still gets the original event.
  if (key == 0) {
    Event->accept();
    return;
  }
  TDView::keyPressEvent(Event);
}

void TResultView::mousePressEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  // HitColumn and HitRow are read only after HitTest has found a row at this point. They are
  // positions on the screen; ColumnOrder and RowOrder turn them into indices, so the right row is
  // ticked after columns were moved or rows sorted.
  if (Event->button() == Qt::LeftButton && FTickColumn >= 0 && FOnTick &&
      HitTest(at.x(), at.y()) == vaRow && HitColumn() >= 0 &&
      ColumnOrder()[static_cast<std::size_t>(HitColumn())] == FTickColumn)
    FOnTick(RowOrder()[static_cast<std::size_t>(HitRow())]);
  TDView::mousePressEvent(Event);
}

void DrawTickBox(QPainter& Canvas, const QRect& Cell, bool Ticked) {
  // The square is 4 pixels smaller than the shorter side of the cell, but at least 6: a cell of 40
  // by 20 gives 16, one of 40 by 8 gives 6.
  const int side = std::max(std::min({Cell.width(), Cell.height()}) - 4, 6);
  const QRect box(Cell.center().x() - side / 2, Cell.center().y() - side / 2, side, side);
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing);
  Canvas.setPen(QPen(Canvas.pen().color(), 1));
  Canvas.setBrush(Qt::NoBrush);
  Canvas.drawRect(box);
  if (Ticked) {
    // The stroke grows with the box and stays at least 1.5 wide: side 16 gives about 2.7, side 6
    // gives 1.5.
    QPen tick(Canvas.pen().color(), std::max(side / 6.0, 1.5));
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    Canvas.setPen(tick);
    const QPointF points[] = {{box.left() + side * 0.2, box.top() + side * 0.55},
                              {box.left() + side * 0.42, box.top() + side * 0.78},
                              {box.left() + side * 0.82, box.top() + side * 0.22}};
    Canvas.drawPolyline(points, 3);
  }
  Canvas.restore();
}

namespace {

// Compares instead of subtracting, because the difference of two 64-bit values may not fit an int.
int Compare3(std::int64_t A, std::int64_t B) {
  return A < B ? -1 : (A > B ? 1 : 0);
}

void SortAscending(std::vector<std::int32_t>& Order, std::int32_t Count) {
  // The grid hands its rows in ascending order already, unless another key sorted them.
  if (!std::is_sorted(Order.begin(), Order.begin() + Count))
    std::sort(Order.begin(), Order.begin() + Count);
}

} // namespace

void SortFolderRows(std::vector<std::int32_t>& Order, std::int32_t Count,
                    const std::vector<TFolder>& Rows, int Column) {
  if (Count <= 0)
    return;
  // The shown rows in their found order first: the name sort keeps equal names so.
  SortAscending(Order, Count);
  const auto row = [&Rows](std::int32_t Index) -> const TFolder& {
    return Rows[static_cast<std::size_t>(Index)];
  };
  if (Column == 0) {
    SortIndexByText(Order.data(), Count,
                    [&row](std::int32_t Index) { return PathToText(row(Index).Folder); });
    return;
  }
  // Any column other than 0 and 1 sorts by Size.
  const bool bySectors = Column == 1;
  SortIndexQuick(Order.data(), Count, [&](std::int32_t A, std::int32_t B) {
    const std::int64_t a = bySectors ? row(A).Sectors : row(A).Size;
    const std::int64_t b = bySectors ? row(B).Sectors : row(B).Size;
    return a < b ? -1 : (a > b ? 1 : 0);
  });
}

void SortSameRows(std::vector<std::int32_t>& Order, std::int32_t Count, const TSameRows& Rows,
                  int Column) {
  if (Count < 2)
    return;
  SortAscending(Order, Count);
  // The rows are stored group by group in group order: by group they are in order already.
  if (Column != 1 && Column != 2)
    return;
  // Whole groups move, each by its first row (the one that shows the group's number and
  // size); inside a group the rows keep their found order. The keys are taken once per
  // group, not per comparison.
  const std::int32_t groups = Rows.GroupCount();
  // Sized for all rows, not for Count: the indices in Order can be any row numbers when a filter
  // hides some. A group's key comes from its first row even if that row is hidden.
  std::vector<std::int32_t> groupOf(static_cast<std::size_t>(Rows.Count()));
  std::vector<std::int64_t> sizes;
  std::vector<QCollatorSortKey> names;
  const QCollator collator = NameCollator();
  for (std::int32_t g = 0; g < groups; ++g) {
    const std::int32_t first = Rows.GroupFirstRow(g);
    std::fill_n(groupOf.begin() + first, Rows.GroupRowCount(g), g);
    if (Column == 1)
      sizes.push_back(Rows[first].FileSize);
    else
      names.push_back(collator.sortKey(PathToText(Rows[first].FileName)));
  }
  // With group 0 in rows 0 to 1 at size 500 and group 1 in rows 2 to 4 at size 200, sorting by
  // size gives 2, 3, 4, 0, 1.
  SortIndexMerge(Order.data(), Count, [&](std::int32_t A, std::int32_t B) {
    const std::int32_t groupA = groupOf[static_cast<std::size_t>(A)];
    const std::int32_t groupB = groupOf[static_cast<std::size_t>(B)];
    if (groupA != groupB) {
      const auto a = static_cast<std::size_t>(groupA);
      const auto b = static_cast<std::size_t>(groupB);
      if (const int byKey = Column == 1 ? Compare3(sizes[a], sizes[b]) : names[a].compare(names[b]);
          byKey != 0)
        return byKey;
    }
    // Groups with equal keys are told apart by number; without this step their rows would mix.
    if (const int byGroup = Compare3(groupA, groupB); byGroup != 0)
      return byGroup;
    return Compare3(A, B);
  });
}

void SortLogRows(std::vector<std::int32_t>& Order, std::int32_t Count, const TArrayOfString& Logs,
                 int Column) {
  if (Count < 2)
    return;
  SortAscending(Order, Count);
  // The line number is the index plus one, so ascending indices are already the order wanted.
  if (Column == 0)
    return;
  SortIndexByText(Order.data(), Count,
                  [&Logs](std::int32_t Index) { return Logs[static_cast<std::size_t>(Index)]; });
}

void SortDriveRows(std::vector<std::int32_t>& Order, std::int32_t Count,
                   const std::vector<TDriveInfo>& Rows, int Column) {
  if (Count <= 0)
    return;
  SortAscending(Order, Count);
  SortIndexQuick(Order.data(), Count, [&](std::int32_t A, std::int32_t B) {
    // Column is passed on unchecked; CompareDriveRows alone decides which key it stands for.
    return CompareDriveRows(Rows[static_cast<std::size_t>(A)], Rows[static_cast<std::size_t>(B)],
                            Column);
  });
}

} // namespace tallyra
