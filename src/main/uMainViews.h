#pragma once

// The result views of the main window: TResultView, the data grid with the one thing the
// window's lists need beyond the plain grid (a key-down event that sees a key before the
// grid does), and the orders of the Sort Folders, Same Files, Logs and cluster views by a
// column.
//
// Callers may rely on: the sorts arrange only the first Count entries of a view's row
// order (the rows it shows), starting from their found order; names are ordered by the user's
// locale collation with a stable sort, numbers with the index quicksort (equal keys in no defined
// order).

#include "controls/uDView.h"
#include "model/uDrives.h"
#include "model/uScanModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tallyra {

class TResultView : public TDView {
  Q_OBJECT
public:
  // Runs before the grid's own key handling; setting Key to 0 consumes the key, any other
  // key goes on to the grid (moves, Ctrl+A, Ctrl+C, Ctrl+F, type-ahead).
  using TOnKeyDown = std::function<void(TResultView& Sender, int& Key, Qt::KeyboardModifiers)>;

  explicit TResultView(QWidget* Parent = nullptr);

  void SetOnKeyDown(TOnKeyDown Handler) { FOnKeyDown = std::move(Handler); }
  // A column of tick boxes (a column index, -1 for none): a left click in it also tells
  // OnTick the row index clicked, besides the usual change of the selection. The owner
  // keeps the ticks and draws them (DrawTickBox) in its OnGetData of that OwnDraw column.
  void SetTickColumn(int ColumnIndex, std::function<void(int RowIndex)> OnTick) {
    FTickColumn = ColumnIndex;
    FOnTick = std::move(OnTick);
  }
  [[nodiscard]] int TickColumn() const { return FTickColumn; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

private:
  TOnKeyDown FOnKeyDown;
  int FTickColumn = -1;
  std::function<void(int)> FOnTick;
};

// A tick box centred in Cell: an empty square, or one with a tick.
void DrawTickBox(QPainter& Canvas, const QRect& Cell, bool Ticked);

// Sort Folders by column 0 (folder names by collation, stable), 1 (Sectors) or 2 (Size).
void SortFolderRows(std::vector<std::int32_t>& Order, std::int32_t Count,
                    const std::vector<TFolder>& Rows, int Column);
// Same Files by column 0 (group), 1 (the group's file size) or 2 (the file name of the
// group's first row, by collation). Every order keeps a group's rows together and in their
// found order, so a copy never lands under another group's number.
void SortSameRows(std::vector<std::int32_t>& Order, std::int32_t Count, const TSameRows& Rows,
                  int Column);
// Logs by column 0 (the line number) or 1 (the text, by collation).
void SortLogRows(std::vector<std::int32_t>& Order, std::int32_t Count, const TArrayOfString& Logs,
                 int Column);
// The cluster view by a column's key (CompareDriveRows).
void SortDriveRows(std::vector<std::int32_t>& Order, std::int32_t Count,
                   const std::vector<TDriveInfo>& Rows, int Column);

} // namespace tallyra
