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
//   settings; the per-row arrays are at least RowCount long and grow in powers of two.
// - Painting asks only for the cells it shows.
// - Rows added by a larger row count start unselected; rows that remain keep their marks.
// - Operations that walk the rows (CopySelection, SelectRow) see only the shown rows, so a
//   text filter limits them to what the user sees.

#include "controls/uDImage.h"
#include "controls/uTextFilter.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tallyra {

class TDIniFile;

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

  explicit TDView(QWidget* Parent = nullptr);
  ~TDView() override;

  // --- Columns ---
  [[nodiscard]] int ColumnCount() const { return FColumnCount; }
  // New columns get the defaults and show at their own index.
  void SetColumnCount(int Value);
  [[nodiscard]] TColumns& Columns() { return FColumns; }
  [[nodiscard]] const std::vector<std::int32_t>& ColumnOrder() const { return FColumnOrder; }
  void SetColumn(int Index, const QString& Caption, int Width, TAlignment Alignment = taLeftJustify,
                 bool Sortable = true, bool OwnDraw = false);
  void AddColumn(const QString& Caption, int Width, TAlignment Alignment = taLeftJustify,
                 bool Sortable = true, bool OwnDraw = false);
  void AddColumns(const std::vector<TColumnDef>& Definitions);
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
  [[nodiscard]] int ActualColumn() const { return FActualColumn; }
  // The owner's contents changed: filter, sort, hide empty columns, widths, repaint.
  void DataChanged();

  // --- Selection ---
  [[nodiscard]] std::vector<std::uint8_t>& SelectedRows() { return FSelectedRows; }
  [[nodiscard]] int SelCount() const;
  // A shown row position: selected and current, then OnCellClick(-1, Index). Others: nothing.
  void SelectRow(int Index);
  void SelectAll();
  void DeselectAll();
  void SelectInvert();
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
  // Replaces the sort keys (column indexes, most significant first; true = descending).
  void SetSortKeys(const std::vector<std::int32_t>& Indexes,
                   const std::vector<std::uint8_t>& Orders);
  // The view's filter, created on first use; its changes re-filter the view.
  [[nodiscard]] TTextFilter& TextFilter();
  // Rebuilds the shown order: filter, then the sort keys.
  void FilterAndSort();
  // Without a handler or rows every column is visible; else only columns with some text.
  void HideEmptyColumns();

  // --- Sizes ---
  void UpdateColumnWidths();
  void UpdateContentHeight();
  // Width of Text in the drawing font + 16, at least 3.
  [[nodiscard]] int CellWidth(const QString& Text) const;
  // Each visible column's Width := its widest text (at least 3).
  void OptimalColumnsWidth();
  // The control height that shows the header and every row without a vertical bar.
  [[nodiscard]] int IdealHeight() const;
  void SetZoom(double Value) override;
  [[nodiscard]] const QFont& DrawFont() const { return FDrawFont; }

  // Reads or writes the surface's keys, then the sort keys, widths and column order.
  void Serialize(TDIniFile& IniFile, bool Save);

  void SetOnGetData(TOnGetData Handler) { FOnGetData = std::move(Handler); }
  void SetOnGetRowCount(TOnGetRowCount Handler) { FOnGetRowCount = std::move(Handler); }
  void SetOnColumnClick(TOnColumnClick Handler) { FOnColumnClick = std::move(Handler); }
  void SetOnCellClick(TOnCellClick Handler) { FOnCellClick = std::move(Handler); }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  // The text of a cell; empty without asking for indexes outside the counts.
  [[nodiscard]] QString GetData(int ColIndex, int RowIndex, const QRect& Rect = QRect());
  void DrawGrid();
  void CellClick(int ColumnIndex, int RowIndex, Qt::KeyboardModifiers Shift);
  void UpdateFontMetrics();
  void SortByTexts(int ColIndex);
  void FollowOwnerRowCount();

  TColumns FColumns;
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
  TOnGetData FOnGetData;
  TOnGetRowCount FOnGetRowCount;
  TOnColumnClick FOnColumnClick;
  TOnCellClick FOnCellClick;
};

} // namespace tallyra
