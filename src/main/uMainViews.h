#pragma once

// The result views of the main window: TResultView, the data grid with the two things the
// window's lists need beyond the plain grid (a key-down event, and cells drawn struck out),
// and the orders of the Sort Folders and cluster views by a column.
//
// Callers may rely on: the sorts arrange only the first Count entries of a view's row
// order (the rows it shows), starting from their found order; names are ordered by the user's
// locale collation with a stable sort, numbers with the index quicksort (equal keys in no defined
// order).

#include "controls/uDView.h"
#include "engine/uDrives.h"
#include "engine/uScanModel.h"

#include <QKeyEvent>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tallyra {

class TResultView : public TDView {
  Q_OBJECT
public:
  // Runs before the grid's own key handling; setting Key to 0 consumes the key.
  using TOnKeyDown = std::function<void(TResultView& Sender, int& Key, Qt::KeyboardModifiers)>;

  explicit TResultView(QWidget* Parent = nullptr);

  void SetOnKeyDown(TOnKeyDown Handler) { FOnKeyDown = std::move(Handler); }
  // Called by an OnGetData handler while the view paints (Rect not empty): the cell's text
  // is drawn struck out, in the colours of the row's selection state.
  void StrikeOut(const QRect& Rect, const QString& Text, int RowIndex);
  // Delivers a key as the user would press it (the key-down event, then the grid).
  void PressKey(int Key, Qt::KeyboardModifiers Shift = Qt::NoModifier);

protected:
  void Fill() override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  struct TStruckCell {
    QRect Rect;
    QString Text;
    TAlignment Alignment;
    bool Selected;
  };

  TOnKeyDown FOnKeyDown;
  std::vector<TStruckCell> FStruck;
  bool FFilling = false;
};

// Sort Folders by column 0 (folder names by collation, stable), 1 (Sectors) or 2 (Size).
void SortFolderRows(std::vector<std::int32_t>& Order, std::int32_t Count,
                    const std::vector<TFolder>& Rows, int Column);
// Same Files by column 0 (group), 1 (the group's file size) or 2 (file name, by collation).
// Every order keeps a group's rows together and in their found order, so a copy never
// lands under another group's number.
void SortSameRows(std::vector<std::int32_t>& Order, std::int32_t Count, const TSameRows& Rows,
                  int Column);
// Logs by column 0 (the line number) or 1 (the text, by collation).
void SortLogRows(std::vector<std::int32_t>& Order, std::int32_t Count, const TArrayOfString& Logs,
                 int Column);
// The cluster view by a column's key (CompareDriveRows).
void SortDriveRows(std::vector<std::int32_t>& Order, std::int32_t Count,
                   const std::vector<TDriveInfo>& Rows, int Column);

} // namespace tallyra
