#include "controls/uDView.h"

#include "common/uSorts.h"
#include "controls/fFind.h"
#include "controls/uAccessible.h"
#include "controls/uDViewAccessible.h"
#include "log/uMsg.h"
#include "storage/uDIniFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tallyra {

namespace {

// The most sort-key slots read from the settings (a view never makes more than its columns).
constexpr int MaxStoredSortKeys = 4096;

// Widths and extents stay far below the 32-bit limit, whatever the zoom.
constexpr int MaxPixels = 1 << 28;

// The smallest power of two that holds Count, at least 8.
std::size_t RowCapacityFor(int Count) {
  std::size_t capacity = 8;
  while (capacity < static_cast<std::size_t>(Count))
    capacity *= 2;
  return capacity;
}

// The zoom the view computes with: a zoom that is not a positive finite number (a damaged
// options file) counts as 1.
double UsableZoom(double Zoom) {
  return std::isfinite(Zoom) && Zoom > 0 ? Zoom : 1;
}

// Value times the zoom, rounded, kept inside the range of pixel coordinates.
int RoundZoomed(int Value, double Zoom) {
  const double zoomed = std::round(static_cast<double>(Value) * UsableZoom(Zoom));
  return static_cast<int>(std::clamp(zoomed, 0.0, static_cast<double>(MaxPixels)));
}

// Drawn pixels back at zoom 1, rounded up so that the zoomed-again extent is never smaller
// than what is drawn.
int Unzoomed(int Value, double Zoom) {
  const double unzoomed = std::ceil(static_cast<double>(Value) / UsableZoom(Zoom));
  return static_cast<int>(std::clamp(unzoomed, 0.0, static_cast<double>(MaxPixels)));
}

} // namespace

TDView::TDView(QWidget* Parent) : TDImage(Parent) {
  InstallControlsAccessibility();
  SetEnableZoom(true);
  SetDisplayMode(dmCustom);
  setFocusPolicy(Qt::StrongFocus);
  UpdateFontMetrics();
  SetOnFill([this](TDImage&) { DrawGrid(); });
}

TDView::~TDView() {
  // The dialog edits this view's filter; it must not outlive it.
  delete FFindDialog;
}

// --- Columns ---

void TDView::SetColumnCount(int Value) {
  Value = std::max(Value, 0);
  if (Value == FColumnCount)
    return;
  FColumns.resize(static_cast<std::size_t>(Value));
  // Added columns show at their own index; after removing columns the order starts anew.
  const int from = Value > FColumnCount ? FColumnCount : 0;
  FColumnOrder.resize(static_cast<std::size_t>(Value));
  for (int i = from; i < Value; ++i)
    FColumnOrder[static_cast<std::size_t>(i)] = i;
  FColumnCount = Value;
  // Sort keys on columns that are gone would name nothing.
  for (std::size_t i = FSortByIndexes.size(); i-- > 0;)
    if (FSortByIndexes[i] >= Value) {
      FSortByIndexes.erase(FSortByIndexes.begin() + static_cast<std::ptrdiff_t>(i));
      FSortByOrders.erase(FSortByOrders.begin() + static_cast<std::ptrdiff_t>(i));
    }
  UpdateColumnWidths();
}

void TDView::SetColumn(int Index, const QString& Caption, int Width, TAlignment Alignment,
                       bool Sortable, bool OwnDraw) {
  if (Index < 0 || Index >= FColumnCount)
    return;
  TColumn& column = FColumns[static_cast<std::size_t>(Index)];
  column.Caption = Caption;
  column.Width = std::max(Width, 0);
  column.Alignment = Alignment;
  column.Click = Sortable;
  column.OwnDraw = OwnDraw;
  column.RealWidth = 0;
}

void TDView::AddColumn(const QString& Caption, int Width, TAlignment Alignment, bool Sortable,
                       bool OwnDraw) {
  SetColumnCount(FColumnCount + 1);
  SetColumn(FColumnCount - 1, Caption, Width, Alignment, Sortable, OwnDraw);
  UpdateColumnWidths();
}

void TDView::AddColumns(const std::vector<TColumnDef>& Definitions) {
  for (const TColumnDef& d : Definitions)
    AddColumn(d.Caption, d.Width, d.Alignment);
}

void TDView::SetAllSortable(bool Sortable) {
  for (TColumn& column : FColumns)
    column.Click = Sortable;
}

// --- Rows ---

void TDView::SetRowCount(int Value) {
  Value = std::max(Value, 0);
  if (Value == FAllRowCount)
    return;
  const int old = FAllRowCount;
  if (Value == 0) {
    FRowOrder = {};
    FSelectedRows = {};
  } else if (static_cast<std::size_t>(Value) > FRowOrder.size()) {
    const std::size_t capacity = RowCapacityFor(Value);
    FRowOrder.resize(capacity);
    FSelectedRows.resize(capacity);
  }
  if (Value < old) {
    for (int i = 0; i < Value; ++i)
      FRowOrder[static_cast<std::size_t>(i)] = i;
  } else {
    // New rows start unselected: a mark left from before a shrink must not come back.
    for (int i = old; i < Value; ++i) {
      FRowOrder[static_cast<std::size_t>(i)] = i;
      FSelectedRows[static_cast<std::size_t>(i)] = 0;
    }
  }
  FAllRowCount = Value;
  if (FActualRow >= Value)
    FActualRow = -1;
  FStartShift = std::min(FStartShift, std::max(Value - 1, 0));
  FilterAndSort();
  UpdateContentHeight();
  Invalidate();
}

void TDView::SetActualRow(int Value) {
  if (Value < -1 || Value >= FAllRowCount || Value == FActualRow)
    return;
  FActualRow = Value;
  ShowActualCell();
  Invalidate();
  AccessibleCurrentChanged(*this);
}

void TDView::DataChanged() {
  FilterAndSort();
  HideEmptyColumns();
  UpdateColumnWidths();
  UpdateContentHeight();
  Invalidate();
}

void TDView::FollowOwnerRowCount() {
  if (!FOnGetRowCount)
    return;
  int count = FAllRowCount;
  try {
    count = FOnGetRowCount(*this);
  } catch (const std::exception& e) {
    ReportException(e, this);
  } catch (...) {
    ReportException(QStringLiteral("Unknown exception"), "TDView");
  }
  SetRowCount(count);
}

QString TDView::GetData(int ColIndex, int RowIndex, const QRect& Rect) {
  QString text;
  if (!FOnGetData || ColIndex < 0 || ColIndex >= FColumnCount || RowIndex < 0 ||
      RowIndex >= FAllRowCount)
    return text;
  try {
    FOnGetData(*this, text, ColIndex, RowIndex, Rect);
  } catch (const std::exception& e) {
    ReportException(e, this);
  } catch (...) {
    ReportException(QStringLiteral("Unknown exception"), "TDView");
  }
  return text;
}

// --- Selection ---

int TDView::SelCount() const {
  int count = 0;
  for (int i = 0; i < FAllRowCount; ++i)
    count += FSelectedRows[static_cast<std::size_t>(i)] != 0 ? 1 : 0;
  return count;
}

void TDView::CellClick(int ColumnIndex, int RowIndex, Qt::KeyboardModifiers Shift) {
  if (FOnCellClick)
    FOnCellClick(*this, ColumnIndex, RowIndex, Shift);
}

void TDView::SelectRow(int Index) {
  if (Index < 0 || Index >= FFilteredRowCount)
    return;
  const int row = FRowOrder[static_cast<std::size_t>(Index)];
  FSelectedRows[static_cast<std::size_t>(row)] = 1;
  FActualRow = row;
  CellClick(-1, Index, Qt::NoModifier);
  AccessibleCurrentChanged(*this);
}

std::vector<std::uint8_t> TDView::ShownSelection() {
  FillIfNeeded();
  std::vector<std::uint8_t> shown(static_cast<std::size_t>(FAllRowCount), 0);
  for (int p = 0; p < FFilteredRowCount; ++p) {
    const auto row = static_cast<std::size_t>(FRowOrder[static_cast<std::size_t>(p)]);
    shown[row] = FSelectedRows[row];
  }
  return shown;
}

void TDView::SelectAll() {
  FillIfNeeded(); // the shown rows of the current row count and filter
  for (int p = 0; p < FFilteredRowCount; ++p)
    FSelectedRows[static_cast<std::size_t>(FRowOrder[static_cast<std::size_t>(p)])] = 1;
  CellClick(-1, -1, Qt::NoModifier);
  Invalidate();
  AccessibleCurrentChanged(*this);
}

void TDView::DeselectAll() {
  std::fill_n(FSelectedRows.begin(), FAllRowCount, std::uint8_t{0});
  CellClick(-1, -1, Qt::NoModifier);
  Invalidate();
  AccessibleCurrentChanged(*this);
}

void TDView::SelectInvert() {
  FillIfNeeded();
  for (int p = 0; p < FFilteredRowCount; ++p) {
    std::uint8_t& mark =
        FSelectedRows[static_cast<std::size_t>(FRowOrder[static_cast<std::size_t>(p)])];
    mark = mark != 0 ? 0 : 1;
  }
  CellClick(-1, -1, Qt::NoModifier);
  Invalidate();
  AccessibleCurrentChanged(*this);
}

QString TDView::SelectionText() {
  QString text;
  for (int p = 0; p < FFilteredRowCount; ++p) {
    const int row = FRowOrder[static_cast<std::size_t>(p)];
    if (FSelectedRows[static_cast<std::size_t>(row)] == 0)
      continue;
    QString line;
    for (const std::int32_t column : FColumnOrder) {
      if (!FColumns[static_cast<std::size_t>(column)].Visible)
        continue;
      line += GetData(column, row);
      line += u'\t';
    }
    if (line.endsWith(u'\t'))
      line.chop(1);
    text += line;
    text += QStringLiteral("\r\n");
  }
  return text;
}

void TDView::CopySelection() {
  const QString text = SelectionText();
  if (!text.isEmpty())
    QApplication::clipboard()->setText(text);
}

// --- Sorting and filtering ---

void TDView::SetSortBy(int Value) {
  FSortByIndexes.clear();
  FSortByOrders.clear();
  if (Value >= 0 && Value < FColumnCount && FColumns[static_cast<std::size_t>(Value)].Click) {
    FSortByIndexes.push_back(Value);
    FSortByOrders.push_back(0);
  }
  FilterAndSort();
  Invalidate();
}

void TDView::SetSortKeys(const std::vector<std::int32_t>& Indexes,
                         const std::vector<std::uint8_t>& Orders) {
  FSortByIndexes.clear();
  FSortByOrders.clear();
  for (std::size_t i = 0; i < Indexes.size(); ++i)
    if (Indexes[i] >= 0 && Indexes[i] < FColumnCount) {
      FSortByIndexes.push_back(Indexes[i]);
      FSortByOrders.push_back(i < Orders.size() && Orders[i] != 0 ? 1 : 0);
    }
  FilterAndSort();
  Invalidate();
}

TTextFilter& TDView::TextFilter() {
  if (!FTextFilter) {
    FTextFilter = std::make_unique<TTextFilter>();
    FTextFilter->SetOnUpdate([this] {
      // An option changed while the pattern is empty shows the same rows: no new sort.
      if (FTextFilter->IsEmpty() && !FFilterApplied)
        return;
      FilterAndSort();
      UpdateContentHeight();
      Invalidate();
    });
  }
  return *FTextFilter;
}

void TDView::SortByTexts(int ColIndex) {
  SortIndexByText(FRowOrder.data(), FFilteredRowCount,
                  [&](std::int32_t Row) { return GetData(ColIndex, Row); });
}

void TDView::FilterAndSort() {
  const TAccessibleRowsChange notify(*this);
  FFilterApplied = FTextFilter && !FTextFilter->IsEmpty();
  if (FAllRowCount == 0) {
    FFilteredRowCount = 0;
  } else if (!FFilterApplied && !FOnShowRow) {
    FFilteredRowCount = FAllRowCount;
    for (int i = 0; i < FAllRowCount; ++i)
      FRowOrder[static_cast<std::size_t>(i)] = i;
  } else {
    FFilteredRowCount = 0;
    for (int row = 0; row < FAllRowCount; ++row) {
      if (FOnShowRow && !FOnShowRow(row))
        continue;
      bool accepted = !FFilterApplied;
      for (int column = 0; column < FColumnCount && !accepted; ++column)
        accepted = FTextFilter->Accept(GetData(column, row));
      if (accepted)
        FRowOrder[static_cast<std::size_t>(FFilteredRowCount++)] = row;
    }
  }
  SortShownRows();
  if (FOnOrdered)
    FOnOrdered(*this);
}

void TDView::SortShownRows() {
  if (FFilteredRowCount <= 1)
    return;
  // A descending key is a reversed stable ascending sort; each reversal also turns the
  // order the earlier (less significant) keys left, so every key's flag accounts for the
  // reversals of the more significant keys done after it.
  const std::size_t keys = FSortByIndexes.size();
  std::vector<std::uint8_t> flags(keys);
  int setCount = 0;
  for (std::size_t i = 0; i < keys; ++i) {
    flags[i] = static_cast<std::uint8_t>((FSortByOrders[i] != 0) != (setCount % 2 == 1));
    setCount += flags[i];
  }
  for (std::size_t i = keys; i-- > 0;) {
    const int column = FSortByIndexes[i];
    if (column < 0 || column >= FColumnCount)
      continue;
    if (FOnColumnClick) {
      FSortBy = column;
      try {
        FOnColumnClick(*this, FColumns[static_cast<std::size_t>(column)]);
      } catch (const std::exception& e) {
        ReportException(e, this);
      } catch (...) {
        ReportException(QStringLiteral("Unknown exception"), "TDView");
      }
    } else {
      SortByTexts(column);
    }
    if (flags[i] != 0)
      std::reverse(FRowOrder.begin(), FRowOrder.begin() + FFilteredRowCount);
  }
}

void TDView::HideEmptyColumns() {
  const TAccessibleRowsChange notify(*this);
  FollowOwnerRowCount();
  if (!FOnGetData || FAllRowCount == 0) {
    for (TColumn& column : FColumns)
      column.Visible = true;
    return;
  }
  for (int c = 0; c < FColumnCount; ++c) {
    TColumn& column = FColumns[static_cast<std::size_t>(c)];
    column.Visible = false;
    for (int row = 0; row < FAllRowCount && !column.Visible; ++row)
      column.Visible = !GetData(c, row).isEmpty();
  }
}

// --- Sizes ---

void TDView::UpdateColumnWidths() {
  const double zoom = Zoom();
  long long sum = 0;
  TColumn* last = nullptr;
  for (TColumn& column : FColumns) {
    const int share = width() / std::max(FColumnCount, 1);
    column.RealWidth = RoundZoomed(column.Width != 0 ? column.Width : share, zoom);
    if (column.Visible)
      sum += column.RealWidth;
  }
  // The last one shown, which need not be the last one added.
  for (std::size_t position = FColumnOrder.size(); position-- > 0 && last == nullptr;) {
    const auto index = static_cast<std::size_t>(FColumnOrder[position]);
    if (index < FColumns.size() && FColumns[index].Visible)
      last = &FColumns[index];
  }
  // The last column takes the width the others leave (a vertical bar's room is kept, so
  // that rows arriving later never bring a horizontal bar).
  if (const long long room = width() - ScrollBarVWidth;
      FStretchLastColumn && last != nullptr && sum < room) {
    last->RealWidth += static_cast<int>(room - sum);
    sum = room;
  }
  // The surface scales the content area by the zoom once more; the area is given unzoomed
  // so that the scrollable extent is exactly the drawn grid.
  QRect area = UserArea();
  area.setLeft(0);
  area.setRight(Unzoomed(static_cast<int>(std::min<long long>(sum, MaxPixels)), zoom) - 1);
  SetUserArea(area);
}

void TDView::UpdateContentHeight() {
  QRect area = UserArea();
  area.setTop(0);
  const long long height = (static_cast<long long>(FFilteredRowCount) + 1) * FRowHeight;
  area.setBottom(Unzoomed(static_cast<int>(std::min<long long>(height, MaxPixels)), Zoom()) - 1);
  SetUserArea(area);
}

int TDView::CellWidth(const QString& Text) const {
  return std::max(QFontMetrics(FDrawFont).horizontalAdvance(Text) + 16, 3);
}

void TDView::OptimalColumnsWidth() {
  FollowOwnerRowCount();
  if (FAllRowCount > 0) {
    // The widest text measured as it is drawn (in the zoomed font, without access-key
    // markers) plus the margins a cell keeps on both sides, so that it is not shortened;
    // Width keeps that at zoom 1.
    const QFontMetrics metrics(FDrawFont);
    for (int c = 0; c < FColumnCount; ++c) {
      TColumn& column = FColumns[static_cast<std::size_t>(c)];
      if (!column.Visible)
        continue;
      int widest = 0;
      for (int row = 0; row < FAllRowCount; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(StripAccessKeys(GetData(c, row))));
      column.Width = FitWidth(widest + 2 * CellTextMargin);
    }
  }
  UpdateColumnWidths();
  Invalidate();
}

int TDView::IdealHeight() const {
  return (FAllRowCount + 1) * FRowHeight + ScrollBarHHeight + 2;
}

int TDView::FitWidth(int DrawnWidth) const {
  return std::max(Unzoomed(DrawnWidth, Zoom()), 3);
}

void TDView::UpdateFontMetrics() {
  FDrawFont = font();
  // Even an absurd zoom leaves a font the system can draw.
  const int height = std::clamp(RoundZoomed(QFontInfo(font()).pixelSize(), Zoom()), 1, 4096);
  FDrawFont.setPixelSize(height);
  FRowHeight = QFontMetrics(FDrawFont).height() + 5;
}

void TDView::SetZoom(double Value) {
  TDImage::SetZoom(Value); // which takes a zoom that is not a positive number as 1
  UpdateFontMetrics();
  UpdateColumnWidths();
  UpdateContentHeight();
  Invalidate();
}

// --- Settings ---

void TDView::Serialize(TDIniFile& IniFile, bool Save) {
  const QWidget* parent = parentWidget();
  const QString section =
      parent != nullptr ? parent->objectName() + u'.' + objectName() : objectName();
  if (Save)
    IniFile.EmptySection(section);
  TDImage::Serialize(IniFile, Save);

  auto numbered = [](const char* Name, std::size_t Number) {
    return Number == 0 ? QString::fromLatin1(Name)
                       : QString::fromLatin1(Name) + QString::number(Number);
  };
  std::int32_t count = Save ? static_cast<std::int32_t>(FSortByIndexes.size()) : 1;
  IniFile.RWNum(section, QStringLiteral("SortByCount"), count, Save);
  if (!Save) {
    // Every stored key is read, so that a bad key among them costs only itself; an absurd
    // count reads no more than a few thousand keys.
    count = std::clamp(count, 0, MaxStoredSortKeys);
    FSortByIndexes.resize(static_cast<std::size_t>(count), 0);
    FSortByOrders.resize(static_cast<std::size_t>(count), 0);
  }
  for (std::size_t i = 0; i < FSortByIndexes.size(); ++i) {
    IniFile.RWNum(section, numbered("SortBy", i), FSortByIndexes[i], Save);
    IniFile.RWBool(section, numbered("SortBySwap", i), FSortByOrders[i], Save);
  }
  for (int c = 0; c < FColumnCount; ++c) {
    TColumn& column = FColumns[static_cast<std::size_t>(c)];
    IniFile.RWNum(section, QStringLiteral("Width") + QString::number(c), column.Width, Save);
    column.Width = std::max(column.Width, 0);
  }
  for (int p = 0; p < FColumnCount; ++p)
    IniFile.RWNum(section, QStringLiteral("Order") + QString::number(p),
                  FColumnOrder[static_cast<std::size_t>(p)], Save);
  if (Save)
    return;

  // Repair: a permutation of the columns, and only sort keys on existing columns, each
  // column once (a repeated key, as the empty slots of a damaged count make, could only
  // sort again by a column the earlier key already sorts by).
  std::vector<std::uint8_t> used(static_cast<std::size_t>(FColumnCount), 0);
  for (std::int32_t& index : FColumnOrder) {
    index = std::clamp(index, 0, FColumnCount - 1);
    if (used[static_cast<std::size_t>(index)] != 0)
      index = static_cast<std::int32_t>(std::find(used.begin(), used.end(), 0) - used.begin());
    used[static_cast<std::size_t>(index)] = 1;
  }
  std::vector<std::int32_t> indexes;
  std::vector<std::uint8_t> orders;
  std::fill(used.begin(), used.end(), 0);
  for (std::size_t i = 0; i < FSortByIndexes.size(); ++i) {
    const std::int32_t index = FSortByIndexes[i];
    if (index < 0 || index >= FColumnCount || used[static_cast<std::size_t>(index)] != 0)
      continue;
    used[static_cast<std::size_t>(index)] = 1;
    indexes.push_back(index);
    orders.push_back(FSortByOrders[i] != 0 ? 1 : 0);
  }
  FSortByIndexes = std::move(indexes);
  FSortByOrders = std::move(orders);
  UpdateColumnWidths();
  FilterAndSort();
  Invalidate();
}

// --- Events ---

void TDView::resizeEvent(QResizeEvent* Event) {
  TDImage::resizeEvent(Event);
  UpdateColumnWidths();
}

} // namespace tallyra
