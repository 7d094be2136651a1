#pragma once

// TDView, the program's list control: a virtual grid on the zoomable surface TDImage that
// owns no cell data. It keeps the columns and their shown order, the shown order of the rows
// (text filter and multi-key sort), the selection, the current cell and the view settings;
// every cell text is asked from the owner through OnGetData whenever it is needed.
//
// Two kinds of index: a column index is the place in Columns (the order the owner added
// them), a column position is where it is shown (ColumnOrder()[position] = column index);
// a row index is the owner's row number, a row position is where it is shown
// (RowOrder()[position] = row index; only the first FilteredRowCount() positions are shown).
//
// Callers may rely on:
// - OnGetData is called only with a column index below ColumnCount and a row index below
//   RowCount; an exception from it or from OnColumnClick is reported and the operation goes
//   on with the text obtained so far.
// - ColumnOrder is always a permutation of the column indexes, also after reading damaged
//   settings, which also leave only sort keys on existing columns, each column once; the
//   per-row arrays are at least RowCount long and grow in powers of two.
// - Painting asks only for the cells it shows.
// - Rows added by a larger row count start unselected; rows that remain keep their marks.
// - Operations that walk the rows (CopySelection, SelectRow, SelectAll, SelectInvert, the
//   type-ahead search) see only the shown rows, so a text filter limits them to what the
//   user sees: Ctrl+A under a filter never marks a hidden row. DeselectAll clears every
//   row; SelCount counts every mark, ShownSelection only those of shown rows, which is
//   what an action on "the selection" must take.
// - The scrollable extent is the grid as drawn at the current zoom, not that size zoomed
//   once more, so the scroll bars reach exactly the last row and column.
// - While painting, Canvas() is the painter on the back buffer; an OnGetData handler may
//   change its font and pen (and draw into Rect for OwnDraw columns).

#include "controls/uDImage.h"
#include "controls/uTextFilter.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tallyra {

class TDIniFile;
class TfFindDialog;

// What lies under the mouse: nothing usable, a shown row, a header cell, or the resize zone
// within 4 pixels of a header cell's right border.
enum TViewAction : std::uint8_t { vaNone, vaRow, vaColumnClick, vaColumnResize };

// Whether Scroll Lock is on. The default follows the Scroll Lock presses that reach a view
// (the desktop does not tell a Qt program the lock state); a hook may read the real state.
[[nodiscard]] bool ScrollLockOn();
// Replaces the default (empty: back to it).
void SetScrollLockHook(std::function<bool()> Hook);

struct TColumn {
  QString Caption = QStringLiteral("<Empty>");
  // Pixels at zoom 1; 0 shares the control's width equally among the columns.
  std::int32_t Width = 64;
  // Widest cell text seen in the last paint plus 6, at least 3 (for the auto-fit).
  std::int32_t MaxWidth = 3;
  // Drawn width: Width times the zoom, rounded (UpdateColumnWidths).
  std::int32_t RealWidth = 0;
  TAlignment Alignment = taLeftJustify;
  bool Click = true;   // sortable by a header click
  bool Visible = true; // set by HideEmptyColumns
  bool OwnDraw = false;
};
using TColumns = std::vector<TColumn>;

// Cell texts and captions keep this distance from the left and right edges of their cell.
inline constexpr int CellTextMargin = 3;

struct TColumnDef {
  QString Caption;
  std::int32_t Width;
  TAlignment Alignment;
};

class TDView : public TDImage {
  Q_OBJECT
public:
  // Data arrives empty; Rect is the cell's inner rectangle when painting, else empty.
  using TOnGetData = std::function<void(TDView& Sender, QString& Data, int ColIndex, int RowIndex,
                                        const QRect& Rect)>;
  using TOnGetRowCount = std::function<int(TDView& Sender)>;
  // Arranges the first FilteredRowCount() entries of RowOrder() ascending by column SortBy().
  using TOnColumnClick = std::function<void(TDView& Sender, const TColumn& Column)>;
  // ColumnIndex is a column position or -1, RowIndex a row position or -1.
  using TOnCellClick = std::function<void(TDView& Sender, int ColumnIndex, int RowIndex,
                                          Qt::KeyboardModifiers Shift)>;
  // A double-click anywhere, or Enter (then Where() is vaRow); the handler reads Where().
  using TOnDblClick = std::function<void(TDView& Sender)>;

  explicit TDView(QWidget* Parent = nullptr);
  ~TDView() override;

  // --- Columns ---
  [[nodiscard]] int ColumnCount() const { return FColumnCount; }
  // New columns get the defaults and show at their own index.
  void SetColumnCount(int Value);
  [[nodiscard]] TColumns& Columns() { return FColumns; }
  [[nodiscard]] const std::vector<std::int32_t>& ColumnOrder() const { return FColumnOrder; }
  // Takes the column shown at position From out and inserts it at position To; repaint.
  void MoveColumn(int From, int To);
  void SetColumn(int Index, const QString& Caption, int Width, TAlignment Alignment = taLeftJustify,
                 bool Sortable = true, bool OwnDraw = false);
  void AddColumn(const QString& Caption, int Width, TAlignment Alignment = taLeftJustify,
                 bool Sortable = true, bool OwnDraw = false);
  void AddColumns(const std::vector<TColumnDef>& Definitions);
  // Whether the last visible column widens to the grid's width (its Width stays as set;
  // only the drawn width grows). Off: the workspace colour shows right of the last column.
  // Whether the current row keeps its frame when the grid has no focus (a list that shows
  // which row another control is working on).
  void SetFrameCurrentAlways(bool Value) {
    FFrameCurrentAlways = Value;
    Invalidate();
  }
  void SetStretchLastColumn(bool Value) {
    FStretchLastColumn = Value;
    UpdateColumnWidths();
  }
  void SetAllSortable(bool Sortable);

  // --- Rows ---
  [[nodiscard]] int RowCount() const { return FAllRowCount; }
  // Equal: nothing. Grows the per-row arrays to a power of two (at least 8), releases them
  // at 0; a shrink resets the order, a growth gives the new positions their own indexes.
  void SetRowCount(int Value);
  [[nodiscard]] int FilteredRowCount() const { return FFilteredRowCount; }
  // Row index at each row position; its size is the capacity of the per-row arrays.
  [[nodiscard]] std::vector<std::int32_t>& RowOrder() { return FRowOrder; }
  [[nodiscard]] int RowHeight() const { return FRowHeight; }
  [[nodiscard]] int ActualRow() const { return FActualRow; }
  void SetActualRow(int Value);
  // The current column as a column position, -1 for none (set by mouse clicks only).
  [[nodiscard]] int ActualColumn() const { return FActualColumn; }
  // The text of a cell as the grid draws it, asked from the owner; empty outside the counts.
  [[nodiscard]] QString CellText(int ColIndex, int RowIndex) { return GetData(ColIndex, RowIndex); }
  // The row position of a row index among the shown rows, -1 when it is not shown.
  [[nodiscard]] int RowPosition(int RowIndex) const;
  // Scrolls by the least amount that shows the current cell below the header.
  void ShowActualCell();
  // The owner's contents changed: filter, sort, hide empty columns, widths, repaint.
  void DataChanged();

  // --- Selection ---
  [[nodiscard]] std::vector<std::uint8_t>& SelectedRows() { return FSelectedRows; }
  [[nodiscard]] int SelCount() const;
  // The marks of the rows shown under the current filter, by row index (RowCount entries;
  // hidden rows 0).
  [[nodiscard]] std::vector<std::uint8_t> ShownSelection();
  // A shown row position: selected and current, then OnCellClick(-1, Index). Others: nothing.
  void SelectRow(int Index);
  void SelectAll();
  void DeselectAll();
  void SelectInvert();
  // The selection change of a click on a cell (column position, row position or -1):
  // without Ctrl the marks are cleared; with Shift and a current row the range from the
  // anchor is marked; else the row is the new anchor and its mark flips. The row becomes
  // current, then OnCellClick, ShowActualCell and a repaint.
  void ClickCell(int Column, int Position, Qt::KeyboardModifiers Shift);
  // The selected shown rows as tab-separated lines ending in CR LF, to the clipboard;
  // nothing is put there when there is nothing to copy.
  void CopySelection();
  // The text CopySelection puts on the clipboard.
  [[nodiscard]] QString SelectionText();

  // --- Sorting and filtering ---
  [[nodiscard]] int SortBy() const { return FSortBy; }
  // One ascending key on Value; an invalid or unsortable column clears the keys.
  void SetSortBy(int Value);
  [[nodiscard]] const std::vector<std::int32_t>& SortByIndexes() const { return FSortByIndexes; }
  [[nodiscard]] const std::vector<std::uint8_t>& SortByOrders() const { return FSortByOrders; }
  // The mark a sort key column shows before its caption: "▲" or "▼", followed by the key's
  // rank from 2 on ("▲2"); empty for other columns.
  [[nodiscard]] QString SortMark(int ColIndex) const;
  // Replaces the sort keys (column indexes, most significant first; true = descending).
  void SetSortKeys(const std::vector<std::int32_t>& Indexes,
                   const std::vector<std::uint8_t>& Orders);
  // The view's filter, created on first use; its changes re-filter the view.
  [[nodiscard]] TTextFilter& TextFilter();
  // Rebuilds the shown order: the owner's row filter and the text filter, then the sort keys;
  // then OnOrdered.
  void FilterAndSort();
  // Whether the text filter hid rows in the last FilterAndSort (the owner's filter aside).
  [[nodiscard]] bool TextFilterApplied() const { return FFilterApplied; }
  // The owner's own filter: a row index for which it answers false is not shown, whatever
  // the text filter says. Empty: every row may show. The owner calls DataChanged after its
  // answers changed.
  void SetOnShowRow(std::function<bool(int RowIndex)> Handler) { FOnShowRow = std::move(Handler); }
  // Told at the end of every FilterAndSort, when the shown order is final; the handler may
  // rearrange the first FilteredRowCount entries of RowOrder (never add or drop one).
  void SetOnOrdered(std::function<void(TDView& Sender)> Handler) {
    FOnOrdered = std::move(Handler);
  }
  // Opens the find dialog on the view's filter (Ctrl+F). The view makes one dialog and shows
  // it again later, so its list of earlier patterns lives as long as the view.
  void OpenFindDialog();
  // The find dialog once opened (nullptr before).
  [[nodiscard]] TfFindDialog* FindDialog() const;
  // The next shown row after the current one (the one before it when Backward), wrapping
  // round, with a cell that the text last confirmed in the find dialog matches (under the
  // options it was confirmed with) becomes the only selected row and the current one, and is
  // scrolled into view (F3, Shift+F3, and OK in the dialog). False, with nothing changed,
  // when no text was confirmed yet or no row matches.
  bool FindAgain(bool Backward = false);
  // The text and options that FindAgain looks for (empty pattern: none yet).
  [[nodiscard]] const TTextFilter& LastFind() const { return FLastFind; }
  // A text shown as it is (already translated) in the middle of the grid while it has no
  // rows, a hint where to begin; empty shows none.
  void SetEmptyText(const QString& Value);
  [[nodiscard]] const QString& EmptyText() const { return FEmptyText; }
  // The tool tip of the grid where no cell is drawn shortened (a shortened cell shows its
  // whole text instead).
  void SetHint(const QString& Value);
  [[nodiscard]] const QString& Hint() const { return FHint; }
  // Without a handler or rows every column is visible; else only columns with some text.
  void HideEmptyColumns();

  // --- Sizes ---
  void UpdateColumnWidths();
  void UpdateContentHeight();
  // Width of Text in the drawing font + 16, at least 3.
  [[nodiscard]] int CellWidth(const QString& Text) const;
  // Each visible column's Width := its widest text plus the cell's text margins, at zoom 1
  // (at least 3), so that the widest text is drawn whole.
  void OptimalColumnsWidth();
  // The control height that shows the header and every row without a vertical bar.
  [[nodiscard]] int IdealHeight() const;
  // The surface's zoom, then the font, row height and widths; a zoom that is not a positive
  // number (a damaged options file) is taken as 1.
  void SetZoom(double Value) override;
  [[nodiscard]] const QFont& DrawFont() const { return FDrawFont; }

  // Reads or writes the surface's keys, then the sort keys, widths and column order.
  void Serialize(TDIniFile& IniFile, bool Save);

  void SetOnGetData(TOnGetData Handler) { FOnGetData = std::move(Handler); }
  void SetOnGetRowCount(TOnGetRowCount Handler) { FOnGetRowCount = std::move(Handler); }
  void SetOnColumnClick(TOnColumnClick Handler) { FOnColumnClick = std::move(Handler); }
  void SetOnCellClick(TOnCellClick Handler) { FOnCellClick = std::move(Handler); }
  void SetOnDblClick(TOnDblClick Handler) { FOnDblClick = std::move(Handler); }

  // --- Mouse state (read by owners and tests) ---
  // Result of the last hit test and the column and row position it found (-1 for none).
  [[nodiscard]] TViewAction Where() const { return FWhere; }
  [[nodiscard]] int HitColumn() const { return IX; }
  [[nodiscard]] int HitRow() const { return IY; }
  // Row and column position under the mouse; HotRow -1 with a HotColumn is the header.
  [[nodiscard]] int HotRow() const { return FHotRow; }
  [[nodiscard]] int HotColumn() const { return FHotColumn; }
  // Classifies a control point and stores the result in Where, HitColumn and HitRow.
  TViewAction HitTest(int X, int Y);
  [[nodiscard]] const QString& SearchText() const { return FSearchText; }
  // The painter on the back buffer while the grid is drawn, else nullptr.
  [[nodiscard]] QPainter* Canvas() const { return FCanvas; }

  // One row per line step; a page is the visible height less one row, in whole rows.
  void ScrollLineY(int N) override;
  void ScrollPageY(int N) override;

protected:
  void Fill() override;
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  // The text of a cell; empty without asking for indexes outside the counts.
  [[nodiscard]] QString GetData(int ColIndex, int RowIndex, const QRect& Rect = QRect());
  void DrawGrid();
  void DrawHeader();
  void DrawRows(QPainter& Painter);
  void CellClick(int ColumnIndex, int RowIndex, Qt::KeyboardModifiers Shift);
  void UpdateFontMetrics();
  // The Width (zoom 1, at least 3) of a column drawn DrawnWidth pixels wide at this zoom.
  [[nodiscard]] int FitWidth(int DrawnWidth) const;
  void SortByTexts(int ColIndex);
  // The sort keys applied to the shown rows.
  void SortShownRows();
  void FollowOwnerRowCount();
  // Left edge of a column position in content pixels (the sum of the visible widths before).
  [[nodiscard]] int ColumnLeft(int Position) const;
  void HeaderClick(int Position, Qt::KeyboardModifiers Shift);
  // Moves the current row to a shown position (clamped), as a keyboard move.
  void MoveToPosition(int Position, Qt::KeyboardModifiers Shift);
  bool MoveKey(int Key, Qt::KeyboardModifiers Shift);
  void TypeAhead(QChar Key);
  void FindByFirstChar(QChar Key);
  void IncrementalSearch();
  // The first row position after the current one, wrapping round to it, whose text in the
  // current column passes Match; -1 when none does.
  [[nodiscard]] int FindNext(const std::function<bool(const QString&)>& Match);
  void UpdateHot(int X, int Y);
  // The full text of the cell or header caption at the last hit when it is drawn shortened,
  // else an empty text.
  [[nodiscard]] QString ShortenedTextAtHit();
  // Width of the sort mark ("▲", "▼2" ...) drawn before a column's caption, 0 for none.
  [[nodiscard]] int SortMarkWidth(int ColIndex) const;
  // The keys that reach the columns and the row menu without a mouse (uDViewKeys.cpp):
  // true when Event was one of them.
  bool ColumnKey(QKeyEvent* Event);
  // Opens the context menu at the current row (the first row when there is none), as a right
  // click on it would.
  void KeyboardContextMenu();
  // The middle of the current cell (of the first visible column without a current column),
  // in widget pixels.
  [[nodiscard]] QPoint CurrentCellCentre() const;

  TColumns FColumns;
  bool FStretchLastColumn = false;
  bool FFrameCurrentAlways = false;
  int FColumnCount = 0;
  std::vector<std::int32_t> FColumnOrder;
  int FAllRowCount = 0;
  int FFilteredRowCount = 0;
  std::vector<std::int32_t> FRowOrder;
  std::vector<std::uint8_t> FSelectedRows;
  std::vector<std::int32_t> FSortByIndexes;
  std::vector<std::uint8_t> FSortByOrders;
  int FSortBy = -1;
  int FActualRow = -1;
  int FActualColumn = -1;
  int FStartShift = 0;
  int FRowHeight = 0;
  QFont FDrawFont;
  std::unique_ptr<TTextFilter> FTextFilter;
  QPointer<TfFindDialog> FFindDialog;
  TTextFilter FLastFind;
  QString FEmptyText;
  QString FHint;
  // The last FilterAndSort hid rows by a non-empty filter.
  bool FFilterApplied = false;
  TOnGetData FOnGetData;
  TOnGetRowCount FOnGetRowCount;
  TOnColumnClick FOnColumnClick;
  TOnCellClick FOnCellClick;
  TOnDblClick FOnDblClick;
  std::function<bool(int)> FOnShowRow;
  std::function<void(TDView&)> FOnOrdered;
  QPainter* FCanvas = nullptr;

  // Mouse and type-ahead state.
  int FHotRow = -1, FHotColumn = -1;
  int DragColumn = -1, DragFrom = 0;
  int ColumnMove = -1, ColumnMoveX = 0, ColumnMoveW = 0;
  QString FSearchText;
  QChar FLastKey;
  TViewAction FWhere = vaNone, LWhere = vaNone;
  int IX = -1, IY = -1;
  bool FSplitCursor = false;
};

} // namespace tallyra
