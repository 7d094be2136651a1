#include "main/uMainAccess.h"

#include "controls/uAccessible.h"
#include "controls/uDEdit.h"
#include "controls/uDMemo.h"
#include "i18n/uDictionary.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "treemap/uTreeMap.h"
#include "treemap/uTreeMapAccessible.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <cstdlib>

namespace tallyra {

namespace {

// The label that stands left of Control on its line in the same parent, if any: the text a
// sighted user reads as the control's name.
QLabel* LabelLeftOf(const QWidget& Control) {
  QLabel* nearest = nullptr;
  for (QLabel* label : Control.parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QRect at = label->geometry();
    if (std::abs(at.center().y() - Control.geometry().center().y()) > Control.height() / 2 ||
        at.right() >= Control.x() || label->text().isEmpty())
      continue;
    if (nearest == nullptr || at.right() > nearest->geometry().right())
      nearest = label;
  }
  return nearest;
}

// The caption of the page that holds Control.
QString PageCaption(const QTabWidget& Pages, const QWidget* Control) {
  for (int i = 0; i < Pages.count(); ++i)
    if (Pages.widget(i) == Control || Pages.widget(i)->isAncestorOf(Control))
      return Pages.tabText(i);
  return {};
}

} // namespace

void MakeMainWindowAccessible(TfMain& Window) {
  InstallControlsAccessibility();
  InstallTreeMapAccessibility();

  QTabWidget& pages = *Window.PageControl1;
  // Without a name the tab list would be read by the caption of the page shown.
  pages.tabBar()->setAccessibleName(Translate(QStringLiteral("Pages")));
  // The tab list's arrows, shown when the captions do not fit, say what they do.
  for (QToolButton* arrow : pages.tabBar()->findChildren<QToolButton*>())
    arrow->setToolTip(arrow->arrowType() == Qt::LeftArrow
                          ? Translate(QStringLiteral("Show the pages before"))
                          : Translate(QStringLiteral("Show the pages after")));
  // A list fills its page: the page's caption is its name (the window's translation comes
  // later and leaves names alone, so they are translated here).
  for (QWidget* list : std::initializer_list<QWidget*>{
           Window.DViewS, Window.ListBoxEF, Window.ListBoxED, Window.DViewSortFolders,
           Window.DViewBadNames, Window.DViewLogs, Window.TreeMap})
    list->setAccessibleName(Translate(PageCaption(pages, list)));
  Window.DViewCluster->setAccessibleName(Window.GroupBoxCluster->title());

  // The path list is what the label "Paths" above it names.
  if (auto* paths = Window.BottomPanel->findChild<QLabel*>(QStringLiteral("LabelPath")))
    paths->setBuddy(Window.MemoAD);
  Window.EditSD->setAccessibleName(Translate(QStringLiteral("Folder Being Read")));
  for (QLineEdit* edit : Window.findChildren<QLineEdit*>())
    if (edit->accessibleName().isEmpty())
      if (QLabel* label = edit->parentWidget() ? LabelLeftOf(*edit) : nullptr)
        label->setBuddy(edit);

  // The copies are the first thing to reach on their page, from the keyboard too.
  Window.DViewS->setFocusPolicy(Qt::StrongFocus);
}

} // namespace tallyra
