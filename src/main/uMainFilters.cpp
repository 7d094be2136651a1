#include "controls/fFind.h"
#include "i18n/uDictionary.h"
#include "main/uFilterBar.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "storage/uFiles.h"
#include "text/uOutputFormat.h"

#include <QLayout>
#include <QStringList>
#include <QTabWidget>

#include <algorithm>

// The filter bars over the result lists: while a filter hides rows, a bar says which rows
// the list shows and offers to show them all; and the Same Files list limited to the groups
// with a file in one folder (the map's "Show Its Copies").

namespace tallyra {

void TfMain::BuildFilterBars() {
  for (TResultView* view :
       {DViewS, ListBoxEF, ListBoxED, DViewSortFolders, DViewBadNames, DViewLogs}) {
    auto* bar = new TFilterBar(view->parentWidget());
    bar->setObjectName(view->objectName() + QStringLiteral("FilterBar"));
    if (QLayout* layout = view->parentWidget()->layout())
      static_cast<QBoxLayout*>(layout)->insertWidget(0, bar);
    bar->SetOnClear([this, view] { ClearFilters(*view); });
    FListBars.push_back({view, bar, view->y()});
    if (view != DViewS)
      view->SetOnOrdered([this](TDView& Sender) { UpdateFilterBar(Sender); });
  }
}

TFilterBar* TfMain::FilterBarOf(const TDView& View) const {
  for (const TListBar& entry : FListBars)
    if (entry.View == &View)
      return entry.Bar;
  return nullptr;
}

void TfMain::UpdateFilterBar(TDView& View) {
  const auto found = std::find_if(FListBars.begin(), FListBars.end(),
                                  [&View](const TListBar& Entry) { return Entry.View == &View; });
  if (found == FListBars.end())
    return;
  const TListBar& entry = *found;
  QStringList which;
  if (&View == DViewS && !FCopiesFolder.empty())
    which << Translate(QStringLiteral("the groups with a file in %1"))
                 .arg(PathToEditText(FCopiesFolder));
  if (View.TextFilterApplied())
    which << Translate(QStringLiteral("the rows with \"%1\"")).arg(View.TextFilter().Pattern());
  const bool shown = !which.isEmpty();
  if (shown) {
    // Out of the rows the list would show without the filters.
    std::int64_t all = View.RowCount();
    if (&View == DViewS) {
      all = 0;
      for (int row = 0; row < View.RowCount(); ++row)
        all += SameRowShown(row, false) ? 1 : 0;
    }
    entry.Bar->SetText(Translate(QStringLiteral("Showing %1 of %2 rows: %3."))
                           .arg(NumToText(std::int64_t{View.FilteredRowCount()}, 0, ofDisplay),
                                NumToText(all, 0, ofDisplay), which.join(QStringLiteral(", "))));
  }
  if (entry.Bar->isVisibleTo(entry.Bar->parentWidget()) == shown)
    return;
  entry.Bar->setVisible(shown);
  if (View.parentWidget()->layout() != nullptr)
    return;
  // The list makes room for the bar above it, and takes the room back.
  const int top = shown ? entry.Top + TFilterBar::BarHeight : entry.Top;
  const int bottom = View.y() + View.height();
  entry.Bar->setGeometry(View.x(), entry.Top, View.width(), TFilterBar::BarHeight);
  View.setGeometry(View.x(), top, View.width(), std::max(bottom - top, 20));
  entry.Bar->raise();
}

void TfMain::ClearFilters(TDView& View) {
  if (&View == DViewS && !FCopiesFolder.empty())
    ShowCopiesIn({});
  // Closing the find dialog empties the filter; without one open it is emptied here.
  if (TfFindDialog* find = View.FindDialog(); find != nullptr && find->isVisible())
    find->close();
  if (!View.TextFilter().IsEmpty())
    View.TextFilter().SetPattern(QString());
  UpdateFilterBar(View);
}

void TfMain::ShowCopiesIn(const std::string& Folder) {
  FCopiesFolder = Folder;
  FCopiesGroups.assign(static_cast<std::size_t>(FEngine->SameRows.GroupCount()), 0);
  if (!Folder.empty())
    for (std::int32_t row = 0; row < FEngine->SameRows.Count(); ++row) {
      const TSame& same = FEngine->SameRows[row];
      if (!same.Deleted && same.FileName.size() > Folder.size() &&
          same.FileName.compare(0, Folder.size(), Folder) == 0)
        FCopiesGroups[static_cast<std::size_t>(same.Group)] = 1;
    }
  DViewS->DataChanged();
}

} // namespace tallyra
