#include "main/uMainAccess.h"

#include "controls/uAccessible.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDMemo.h"
#include "i18n/uDictionary.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "treemap/uTreeMap.h"
#include "treemap/uTreeMapAccessible.h"

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// Whether Tab stops at Widget: it takes the focus by Tab, and no control around it inside
// Container does (a combo box's edit is part of the combo box).
bool TabStop(const QWidget& Widget, const QWidget& Container) {
  if (!(Widget.focusPolicy() & Qt::TabFocus) || Widget.focusProxy() != nullptr)
    return false;
  for (const QWidget* around = Widget.parentWidget(); around && around != &Container;
       around = around->parentWidget())
    if ((around->focusPolicy() & Qt::TabFocus) && !qobject_cast<const QAbstractScrollArea*>(around))
      return false;
  return true;
}

// Puts the tab stops inside Container into reading order: line by line from the top, left to
// right on a line (two controls share a line when each reaches the middle of the other's
// height). The order is taken from where the controls stand now; a later resize moves whole
// lines and keeps it.
void OrderByLayout(QWidget& Container) {
  struct TStop {
    QWidget* Widget;
    QRect At;
  };
  std::vector<TStop> stops;
  for (QWidget* widget : Container.findChildren<QWidget*>())
    if (TabStop(*widget, Container))
      stops.push_back({widget, QRect(widget->mapTo(&Container, QPoint(0, 0)), widget->size())});
  std::stable_sort(stops.begin(), stops.end(), [](const TStop& A, const TStop& B) {
    const bool sameLine = A.At.top() <= B.At.center().y() && B.At.top() <= A.At.center().y();
    return sameLine ? A.At.left() < B.At.left() : A.At.top() < B.At.top();
  });
  for (std::size_t i = 1; i < stops.size(); ++i)
    QWidget::setTabOrder(stops[i - 1].Widget, stops[i].Widget);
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
  // The text of the preview pane is named as the toggle that shows it (its caption without the
  // access key, translated as the window will translate the toggle).
  if (auto* preview = Window.findChild<QPlainTextEdit*>(QStringLiteral("PreviewText")))
    preview->setAccessibleName(AccessibleCaption(Translate(Window.ButtonPreview->text())));
  for (QLineEdit* edit : Window.findChildren<QLineEdit*>())
    if (edit->accessibleName().isEmpty())
      if (QLabel* label = edit->parentWidget() ? LabelLeftOf(*edit) : nullptr)
        label->setBuddy(edit);

  // The lists are the first thing to reach on their pages, from the keyboard too.
  for (QWidget* list :
       std::initializer_list<QWidget*>{Window.DViewS, Window.ListBoxEF, Window.ListBoxED})
    list->setFocusPolicy(Qt::StrongFocus);

  for (int i = 0; i < pages.count(); ++i)
    OrderByLayout(*pages.widget(i));
  OrderByLayout(*Window.BottomPanel);
}

} // namespace tallyra
