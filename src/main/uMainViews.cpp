#include "main/uMainViews.h"

#include "common/uSorts.h"
#include "storage/uFiles.h"

#include <QCollator>

#include <algorithm>

namespace tallyra {

TResultView::TResultView(QWidget* Parent) : TDView(Parent) {}

void TResultView::keyPressEvent(QKeyEvent* Event) {
  int key = Event->key();
  if (FOnKeyDown)
    FOnKeyDown(*this, key, Event->modifiers());
  if (key == 0) {
    Event->accept();
    return;
  }
  TDView::keyPressEvent(Event);
}

namespace {

int Compare3(std::int64_t A, std::int64_t B) {
  return A < B ? -1 : (A > B ? 1 : 0);
}

} // namespace

void SortFolderRows(std::vector<std::int32_t>& Order, std::int32_t Count,
                    const std::vector<TFolder>& Rows, int Column) {
  if (Count <= 0)
    return;
  // The shown rows in their found order first: the name sort keeps equal names so.
  std::sort(Order.begin(), Order.begin() + Count);
  const auto row = [&Rows](std::int32_t Index) -> const TFolder& {
    return Rows[static_cast<std::size_t>(Index)];
  };
  if (Column == 0) {
    SortIndexByText(Order.data(), Count,
                    [&row](std::int32_t Index) { return PathToText(row(Index).Folder); });
    return;
  }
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
  std::sort(Order.begin(), Order.begin() + Count);
  // Whole groups move, each by its first row (the one that shows the group's number and
  // size); inside a group the rows keep their found order.
  std::vector<QCollatorSortKey> names;
  if (Column == 2) {
    const QCollator collator = NameCollator();
    for (std::int32_t g = 0; g < Rows.GroupCount(); ++g)
      names.push_back(collator.sortKey(PathToText(Rows[Rows.GroupFirstRow(g)].FileName)));
  }
  const auto groupSize = [&Rows](std::int32_t Group) {
    return Rows[Rows.GroupFirstRow(Group)].FileSize;
  };
  SortIndexMerge(Order.data(), Count, [&](std::int32_t A, std::int32_t B) {
    const std::int32_t groupA = Rows[A].Group;
    const std::int32_t groupB = Rows[B].Group;
    if (groupA != groupB) {
      if (Column == 1)
        if (const int bySize = Compare3(groupSize(groupA), groupSize(groupB)); bySize != 0)
          return bySize;
      if (Column == 2)
        if (const int byName = names[static_cast<std::size_t>(groupA)].compare(
                names[static_cast<std::size_t>(groupB)]);
            byName != 0)
          return byName;
    }
    if (const int byGroup = Compare3(groupA, groupB); byGroup != 0)
      return byGroup;
    return Compare3(A, B);
  });
}

void SortLogRows(std::vector<std::int32_t>& Order, std::int32_t Count, const TArrayOfString& Logs,
                 int Column) {
  if (Count < 2)
    return;
  std::sort(Order.begin(), Order.begin() + Count);
  if (Column == 0)
    return;
  SortIndexByText(Order.data(), Count,
                  [&Logs](std::int32_t Index) { return Logs[static_cast<std::size_t>(Index)]; });
}

void SortDriveRows(std::vector<std::int32_t>& Order, std::int32_t Count,
                   const std::vector<TDriveInfo>& Rows, int Column) {
  if (Count <= 0)
    return;
  std::sort(Order.begin(), Order.begin() + Count);
  SortIndexQuick(Order.data(), Count, [&](std::int32_t A, std::int32_t B) {
    return CompareDriveRows(Rows[static_cast<std::size_t>(A)], Rows[static_cast<std::size_t>(B)],
                            Column);
  });
}

} // namespace tallyra
