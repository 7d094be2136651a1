// TDView: hit testing, the mouse (sorting by header clicks, moving and resizing columns,
// selecting rows), the keyboard (moving the current row, Scroll Lock, type-ahead search)
// and the find dialog.

#include "controls/fFind.h"
#include "controls/uDView.h"
#include "controls/uDViewAccessible.h"
#include "i18n/uFormTranslation.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tallyra {

namespace {

// Distance from a header cell's right border within which a press resizes the column.
constexpr int ResizeZone = 4;
// A header press and release farther apart than this is no click.
constexpr int ClickSlack = 3;
// Room kept left of the current cell when it is scrolled into view.
constexpr int ShowMarginX = 24;

std::function<bool()>& ScrollLockHook() {
  static std::function<bool()> hook;
  return hook;
}

bool& ScrollLockSeen() {
  static bool on = false;
  return on;
}

// a to z folded to upper case; every other character stays as it is.
QChar FoldAsciiLetter(QChar C) {
  return C >= u'a' && C <= u'z' ? QChar(C.unicode() - (u'a' - u'A')) : C;
}

} // namespace

bool ScrollLockOn() {
  return ScrollLockHook() ? ScrollLockHook()() : ScrollLockSeen();
}

void SetScrollLockHook(std::function<bool()> Hook) {
  ScrollLockHook() = std::move(Hook);
}

TfFindDialog* TDView::FindDialog() const {
  return FFindDialog;
}

// --- Geometry ---

int TDView::ColumnLeft(int Position) const {
  int left = 0;
  for (int p = 0; p < Position && p < FColumnCount; ++p) {
    const TColumn& column =
        FColumns[static_cast<std::size_t>(FColumnOrder[static_cast<std::size_t>(p)])];
    if (column.Visible)
      left += column.RealWidth;
  }
  return left;
}

int TDView::RowPosition(int RowIndex) const {
  if (RowIndex < 0)
    return -1;
  const auto end = FRowOrder.begin() + FFilteredRowCount;
  const auto found = std::find(FRowOrder.begin(), end, RowIndex);
  return found == end ? -1 : static_cast<int>(found - FRowOrder.begin());
}

TViewAction TDView::HitTest(int X, int Y) {
  LWhere = FWhere;
  FWhere = vaNone;
  IX = -1;
  IY = -1;
  // Scroll bars and the corner between them are no part of the grid.
  if (GetMouseAction(X, Y) != mwScroll || X >= NowMaxWidth() || Y >= NowMaxHeight())
    return FWhere;
  const int x = X + OfsX();
  int right = 0;
  int border = -1;
  int borderDistance = ResizeZone + 1;
  for (int p = 0; p < FColumnCount; ++p) {
    const TColumn& column =
        FColumns[static_cast<std::size_t>(FColumnOrder[static_cast<std::size_t>(p)])];
    if (!column.Visible)
      continue;
    right += column.RealWidth;
    if (IX == -1 && right >= x)
      IX = p;
    // The later of two equally near borders wins.
    const int distance = std::abs(right - x);
    if (distance <= borderDistance) {
      border = p;
      borderDistance = distance;
    }
  }
  if (IX == -1)
    return FWhere;
  if (Y < FRowHeight) {
    if (borderDistance <= ResizeZone) {
      IX = border;
      FWhere = vaColumnResize;
    } else {
      FWhere = vaColumnClick;
    }
    return FWhere;
  }
  const int position = (Y + OfsY() - FRowHeight) / FRowHeight;
  if (position >= 0 && position < FFilteredRowCount) {
    IY = position;
    FWhere = vaRow;
  }
  return FWhere;
}

void TDView::ShowActualCell() {
  const int position = RowPosition(FActualRow);
  if (position < 0 || FRowHeight <= 0)
    return;
  // Two rows from the row's own top: the content begins with the header row, which covers
  // the top row of the window.
  // Without a current column: the whole drawn width (UserArea is kept at zoom 1).
  int left = 0;
  int right = ColumnLeft(FColumnCount) - 1;
  if (FActualColumn >= 0 && FActualColumn < FColumnCount) {
    const int cellLeft = ColumnLeft(FActualColumn);
    const TColumn& column =
        FColumns[static_cast<std::size_t>(FColumnOrder[static_cast<std::size_t>(FActualColumn)])];
    left = cellLeft - ShowMarginX;
    right = cellLeft + column.RealWidth - 1;
  }
  OffsetOnRect(
      QRect(QPoint(left, position * FRowHeight), QPoint(right, (position + 2) * FRowHeight - 1)));
}

void TDView::ScrollLineY(int N) {
  ScrollTo(FOfsX, static_cast<int>(std::clamp<long long>(
                      FOfsY + static_cast<long long>(N) * FRowHeight, 0, MaxOfsY)));
}

void TDView::ScrollPageY(int N) {
  const int rows = FRowHeight > 0 ? std::max((FNowMaxHeight - FRowHeight) / FRowHeight, 1) : 1;
  ScrollTo(FOfsX, static_cast<int>(std::clamp<long long>(
                      FOfsY + static_cast<long long>(N) * rows * FRowHeight, 0, MaxOfsY)));
}

// --- Selection by clicks and keys ---

void TDView::ClickCell(int Column, int Position, Qt::KeyboardModifiers Shift) {
  if (Position >= FFilteredRowCount)
    Position = -1;
  if (!Shift.testFlag(Qt::ControlModifier))
    std::fill_n(FSelectedRows.begin(), FAllRowCount, std::uint8_t{0});
  if (Shift.testFlag(Qt::ShiftModifier) && FActualRow != -1 && Position != -1) {
    // The anchor may lie beyond the rows a new filter shows.
    const int anchor = std::clamp(FStartShift, 0, FFilteredRowCount - 1);
    for (int p = std::min(anchor, Position); p <= std::max(anchor, Position); ++p)
      FSelectedRows[static_cast<std::size_t>(FRowOrder[static_cast<std::size_t>(p)])] = 1;
  } else if (Position != -1) {
    FStartShift = Position;
    std::uint8_t& mark =
        FSelectedRows[static_cast<std::size_t>(FRowOrder[static_cast<std::size_t>(Position)])];
    mark = mark != 0 ? 0 : 1;
  }
  FActualRow = Position == -1 ? -1 : FRowOrder[static_cast<std::size_t>(Position)];
  FActualColumn = Column;
  CellClick(Column, Position, Shift);
  ShowActualCell();
  Invalidate();
  AccessibleCurrentChanged(*this);
}

void TDView::MoveToPosition(int Position, Qt::KeyboardModifiers Shift) {
  ClickCell(-1, std::clamp(Position, 0, FFilteredRowCount - 1), Shift);
}

bool TDView::MoveKey(int Key, Qt::KeyboardModifiers Shift) {
  if (ScrollLockOn()) {
    switch (Key) {
    case Qt::Key_Up:
      ScrollLineY(-1);
      return true;
    case Qt::Key_Down:
      ScrollLineY(1);
      return true;
    case Qt::Key_PageUp:
      ScrollPageY(-1);
      return true;
    case Qt::Key_PageDown:
      ScrollPageY(1);
      return true;
    case Qt::Key_Home:
      ScrollHome();
      return true;
    case Qt::Key_End:
      ScrollEnd();
      return true;
    default:
      return false;
    }
  }
  const int now = RowPosition(FActualRow);
  const int last = FFilteredRowCount - 1;
  const int page = FRowHeight > 0 ? std::max((FNowMaxHeight - FRowHeight) / FRowHeight, 1) : 1;
  int target = now;
  switch (Key) {
  case Qt::Key_Up:
    if (now > 0)
      target = now - 1;
    break;
  case Qt::Key_Down:
    if (now < last)
      target = now + 1;
    break;
  case Qt::Key_PageUp:
    target = std::max(now - page, 0);
    break;
  case Qt::Key_PageDown:
    // Without a current row the page is counted from the first row.
    target = std::min(std::max(now, 0) + page, last);
    break;
  case Qt::Key_Home:
    target = 0;
    break;
  case Qt::Key_End:
    target = last;
    break;
  default:
    return false;
  }
  if (last >= 0 && target != now && target >= 0)
    MoveToPosition(target, Shift);
  return true;
}

// --- Type-ahead search ---

int TDView::FindNext(const std::function<bool(const QString&)>& Match) {
  const int column = FColumnOrder[static_cast<std::size_t>(FActualColumn)];
  const int now = RowPosition(FActualRow);
  // From the row after the current one round to the current one itself.
  for (int step = 1; step <= FFilteredRowCount; ++step) {
    const int p = (now + step) % FFilteredRowCount;
    if (Match(GetData(column, FRowOrder[static_cast<std::size_t>(p)])))
      return p;
  }
  return -1;
}

void TDView::FindByFirstChar(QChar Key) {
  const QChar wanted = FoldAsciiLetter(Key);
  const int found = FindNext(
      [&](const QString& Text) { return !Text.isEmpty() && FoldAsciiLetter(Text[0]) == wanted; });
  if (found != -1)
    ClickCell(FActualColumn, found, Qt::NoModifier);
}

void TDView::IncrementalSearch() {
  const QString wanted = FSearchText.toUpper();
  const int found =
      FindNext([&](const QString& Text) { return Text.toUpper().startsWith(wanted); });
  if (found != -1)
    ClickCell(FActualColumn, found, Qt::NoModifier);
  else
    FSearchText = FSearchText.right(1);
}

void TDView::TypeAhead(QChar Key) {
  if (Key == FLastKey) {
    FindByFirstChar(Key);
  } else {
    FSearchText += Key;
    IncrementalSearch();
  }
  FLastKey = Key;
}

// --- Header ---

void TDView::HeaderClick(int Position, Qt::KeyboardModifiers Shift) {
  const int column = FColumnOrder[static_cast<std::size_t>(Position)];
  const auto key = std::find(FSortByIndexes.begin(), FSortByIndexes.end(), column);
  if (Shift.testFlag(Qt::ControlModifier)) {
    if (key != FSortByIndexes.end()) {
      std::uint8_t& order = FSortByOrders[static_cast<std::size_t>(key - FSortByIndexes.begin())];
      order = order != 0 ? 0 : 1;
    } else {
      FSortByIndexes.push_back(column);
      FSortByOrders.push_back(0);
    }
  } else {
    // A plain click leaves one key: the clicked column, flipped when it already led.
    const bool flip = !FSortByIndexes.empty() && FSortByIndexes.front() == column;
    const std::uint8_t order = flip && FSortByOrders.front() == 0 ? 1 : 0;
    FSortByIndexes.assign(1, column);
    FSortByOrders.assign(1, order);
  }
  DataChanged();
}

void TDView::MoveColumn(int From, int To) {
  if (From < 0 || From >= FColumnCount || To < 0 || To >= FColumnCount || From == To)
    return;
  const std::int32_t column = FColumnOrder[static_cast<std::size_t>(From)];
  FColumnOrder.erase(FColumnOrder.begin() + From);
  FColumnOrder.insert(FColumnOrder.begin() + To, column);
  // The current column stays on the same column.
  if (FActualColumn == From)
    FActualColumn = To;
  else if (From < FActualColumn && FActualColumn <= To)
    --FActualColumn;
  else if (To <= FActualColumn && FActualColumn < From)
    ++FActualColumn;
  Invalidate();
  AccessibleRowsChanged(*this);
}

// --- Mouse ---

void TDView::UpdateHot(int X, int Y) {
  const int oldRow = FHotRow;
  const int oldColumn = FHotColumn;
  const TViewAction where = HitTest(X, Y);
  FHotColumn = where == vaRow || where == vaColumnClick ? IX : -1;
  const bool split = where == vaColumnResize;
  if (split != FSplitCursor) {
    FSplitCursor = split;
    SetAreaCursor(split ? QCursor(Qt::SplitHCursor) : QCursor());
  }
  if (HotTrack())
    FHotRow = IY;
  QString hint = ShortenedTextAtHit();
  if (hint.isEmpty())
    hint = FHint;
  if (hint != toolTip())
    setToolTip(hint);
  if (FHotColumn != oldColumn || (HotTrack() && FHotRow != oldRow) || FWhere != LWhere)
    Invalidate();
}

void TDView::mousePressEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  // Decided before the surface acts: a press on a scroll bar is the surface's alone.
  // While a scroll-bar action holds the other button, presses do not reach the grid.
  const bool barBusy = MouseAction != mwNone && MouseAction != mwScroll;
  const bool onGrid = !barBusy && GetMouseAction(at.x(), at.y()) == mwScroll &&
                      at.x() < NowMaxWidth() && at.y() < NowMaxHeight();
  TDImage::mousePressEvent(Event);
  const Qt::MouseButton button = Event->button();
  if (!onGrid || (button != Qt::LeftButton && button != Qt::RightButton))
    return;
  Event->accept();
  const Qt::KeyboardModifiers shift = Event->modifiers();
  switch (HitTest(at.x(), at.y())) {
  case vaRow: {
    const int row = FRowOrder[static_cast<std::size_t>(IY)];
    // A right click on a selected row keeps the selection for the context menu.
    if (button == Qt::LeftButton || FSelectedRows[static_cast<std::size_t>(row)] == 0)
      ClickCell(IX, IY, shift);
    break;
  }
  case vaColumnClick:
    if (button == Qt::LeftButton) {
      DragColumn = IX;
      DragFrom = at.x();
    }
    break;
  case vaColumnResize:
    if (button == Qt::LeftButton) {
      ColumnMove = FColumnOrder[static_cast<std::size_t>(IX)];
      const TColumn& column = FColumns[static_cast<std::size_t>(ColumnMove)];
      ColumnMoveW = column.Width;
      ColumnMoveX = at.x() - column.RealWidth;
    }
    break;
  case vaNone:
    if (!shift.testFlag(Qt::ShiftModifier) && !shift.testFlag(Qt::ControlModifier))
      DeselectAll();
    break;
  }
}

void TDView::mouseMoveEvent(QMouseEvent* Event) {
  TDImage::mouseMoveEvent(Event);
  const QPoint at = Event->position().toPoint();
  if (ColumnMove != -1) {
    // The mouse sets the drawn width; Width keeps it at zoom 1.
    TColumn& column = FColumns[static_cast<std::size_t>(ColumnMove)];
    const double zoom = Zoom() > 0 ? Zoom() : 1;
    column.Width = std::max(static_cast<int>(std::lround((at.x() - ColumnMoveX) / zoom)), 3);
    UpdateColumnWidths();
    Invalidate();
    return;
  }
  if (DragColumn != -1 || MouseAction != mwNone)
    return;
  UpdateHot(at.x(), at.y());
}

void TDView::mouseReleaseEvent(QMouseEvent* Event) {
  TDImage::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton)
    return;
  const QPoint at = Event->position().toPoint();
  if (ColumnMove != -1) {
    ColumnMove = -1;
    DragColumn = -1;
    return;
  }
  if (DragColumn == -1)
    return;
  const int from = DragColumn;
  DragColumn = -1;
  const TViewAction where = HitTest(at.x(), at.y());
  if (where != vaColumnClick && where != vaColumnResize)
    return;
  if (IX != from) {
    MoveColumn(from, IX);
    return;
  }
  if (where == vaColumnClick && std::abs(at.x() - DragFrom) < ClickSlack &&
      FColumns[static_cast<std::size_t>(FColumnOrder[static_cast<std::size_t>(from)])].Click)
    HeaderClick(from, Event->modifiers());
}

void TDView::mouseDoubleClickEvent(QMouseEvent* Event) {
  // The second press of a double-click is one press, then the double-click itself.
  mousePressEvent(Event);
  if (Event->button() == Qt::LeftButton && FWhere == vaColumnResize && IX != -1) {
    ColumnMove = -1;
    TColumn& column =
        FColumns[static_cast<std::size_t>(FColumnOrder[static_cast<std::size_t>(IX)])];
    column.Width = FitWidth(column.MaxWidth);
    UpdateColumnWidths();
    Invalidate();
  }
  if (FOnDblClick)
    FOnDblClick(*this);
  Event->accept();
}

void TDView::leaveEvent(QEvent* Event) {
  TDImage::leaveEvent(Event);
  const bool changed = FWhere != vaNone || FHotRow != -1 || FHotColumn != -1;
  LWhere = FWhere;
  FWhere = vaNone;
  FHotRow = -1;
  FHotColumn = -1;
  if (changed)
    Invalidate();
}

// --- Keyboard ---

bool TDView::event(QEvent* Event) {
  // Esc ends a resize here instead of closing the dialog or form around the view.
  if (Event->type() == QEvent::ShortcutOverride && ColumnMove != -1 &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
    Event->accept();
    return true;
  }
  // The menu key asks for the menu where the current row is, not in the grid's middle.
  if (Event->type() == QEvent::ContextMenu) {
    const auto* menu = static_cast<QContextMenuEvent*>(Event);
    if (menu->reason() == QContextMenuEvent::Keyboard && menu->pos() != CurrentCellCentre()) {
      KeyboardContextMenu();
      return true;
    }
  }
  const bool handled = TDImage::event(Event);
  // The current cell is what a screen reader takes as focused inside the grid.
  if (Event->type() == QEvent::FocusIn)
    AccessibleCurrentChanged(*this);
  return handled;
}

void TDView::keyPressEvent(QKeyEvent* Event) {
  if (ColumnKey(Event))
    return;
  const Qt::KeyboardModifiers shift = Event->modifiers() & ~Qt::KeypadModifier;
  const int key = Event->key();
  // A held key toggles the lock once, as the keyboard light does.
  if (key == Qt::Key_ScrollLock && !Event->isAutoRepeat())
    ScrollLockSeen() = !ScrollLockSeen();
  if (shift == Qt::ControlModifier && (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_F)) {
    if (key == Qt::Key_A)
      SelectAll();
    else if (key == Qt::Key_C)
      CopySelection();
    else
      OpenFindDialog();
    return;
  }
  switch (key) {
  case Qt::Key_F3:
    if (shift == Qt::NoModifier || shift == Qt::ShiftModifier) {
      FindAgain(shift == Qt::ShiftModifier);
      Event->accept();
      return;
    }
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Ctrl+Enter belongs to the window around the grid (it starts the window's action).
    if (shift.testFlag(Qt::ControlModifier)) {
      Event->ignore();
      return;
    }
    if (FOnDblClick) {
      FWhere = vaRow;
      FOnDblClick(*this);
    }
    TDImage::keyPressEvent(Event);
    Event->accept();
    return;
  case Qt::Key_Escape:
    FSearchText.clear();
    if (ColumnMove != -1) {
      FColumns[static_cast<std::size_t>(ColumnMove)].Width = ColumnMoveW;
      ColumnMove = -1;
      UpdateColumnWidths();
      Invalidate();
      return;
    }
    TDImage::keyPressEvent(Event);
    return;
  case Qt::Key_Space:
    ClickCell(-1, RowPosition(FActualRow), shift);
    TDImage::keyPressEvent(Event);
    Event->accept();
    return;
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Home:
  case Qt::Key_End:
    MoveKey(key, shift);
    return;
  default:
    break;
  }
  const QString text = Event->text();
  const bool typed = text.size() == 1 && text[0].isPrint() &&
                     !shift.testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (typed && FOnGetData && FFilteredRowCount > 0 && FActualColumn >= 0 &&
      FActualColumn < FColumnCount) {
    TypeAhead(text[0]);
    return;
  }
  TDImage::keyPressEvent(Event);
}

// --- Find dialog ---

void TDView::OpenFindDialog() {
  TTextFilter& filter = TextFilter();
  // One dialog per view, kept after closing so that its list of earlier patterns lives on.
  if (FFindDialog == nullptr) {
    FFindDialog = new TfFindDialog(window());
    FFindDialog->SetTextFilter(&filter);
    FFindDialog->SetOnFind([this](const TTextFilter& Confirmed) {
      FLastFind.SetIgnoreCaseSensitive(Confirmed.IgnoreCaseSensitive());
      FLastFind.SetIgnoreDiacriticMarks(Confirmed.IgnoreDiacriticMarks());
      FLastFind.SetWholeWords(Confirmed.WholeWords());
      FLastFind.SetIntelligentMode(Confirmed.IntelligentMode());
      FLastFind.SetPattern(Confirmed.Pattern());
      FindAgain();
      setFocus();
    });
    // Made after the window's translation, so it is translated on its own.
    TranslateForm(FFindDialog);
  }
  if (FFindDialog->isVisible()) {
    FFindDialog->raise();
    FFindDialog->activateWindow();
  } else {
    FFindDialog->show();
  }
}

bool TDView::FindAgain(bool Backward) {
  if (FLastFind.IsEmpty() || FFilteredRowCount == 0)
    return false;
  const int now = RowPosition(FActualRow);
  const auto matches = [this](int Row) {
    for (int column = 0; column < FColumnCount; ++column)
      if (FColumns[static_cast<std::size_t>(column)].Visible &&
          FLastFind.Accept(GetData(column, Row)))
        return true;
    return false;
  };
  // From the row after (or before) the current one round to the current one itself; with no
  // current row the search starts at the first (or last) row.
  for (int step = 1; step <= FFilteredRowCount; ++step) {
    int p = 0;
    if (now == -1)
      p = Backward ? FFilteredRowCount - step : step - 1;
    else
      p = ((Backward ? now - step : now + step) % FFilteredRowCount + FFilteredRowCount) %
          FFilteredRowCount;
    if (matches(FRowOrder[static_cast<std::size_t>(p)])) {
      ClickCell(FActualColumn, p, Qt::NoModifier);
      return true;
    }
  }
  return false;
}

void TDView::SetHint(const QString& Value) {
  if (toolTip() == FHint)
    setToolTip(Value);
  FHint = Value;
}

void TDView::SetEmptyText(const QString& Value) {
  if (FEmptyText == Value)
    return;
  FEmptyText = Value;
  Invalidate();
}

} // namespace tallyra
