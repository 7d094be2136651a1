// The main window for a screen reader and for the keyboard alone: what the accessibility
// tree says of every control, and where Tab takes the focus on every page.

#include "main/uMainAccess.h"

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDMemo.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "storage/uDIniFile.h"
#include "support/LocaleScope.h"
#include "support/TempTree.h"
#include "treemap/uTreeMap.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tallyra {
namespace {

using test::TempTree;

class MainAccess : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeMainIni(Settings.Path("Tallyra.ini"));
    Window = std::make_unique<TfMain>();
    Window->show();
    Window->activateWindow();
    QApplication::processEvents();
  }
  void TearDown() override {
    Window.reset();
    FinalizeMainIni();
  }

  // Every interface below Face, depth first; the cells of a table are left out (its column
  // headers are kept).
  static void Walk(QAccessibleInterface* Face, std::vector<QAccessibleInterface*>& All) {
    All.push_back(Face);
    for (int i = 0; i < Face->childCount(); ++i) {
      QAccessibleInterface* child = Face->child(i);
      if (child == nullptr || child->role() == QAccessible::Cell)
        continue;
      Walk(child, All);
    }
  }
  [[nodiscard]] static std::string Describe(QAccessibleInterface* Face) {
    const QObject* object = Face->object();
    return (object ? object->objectName() : QStringLiteral("?")).toStdString() + " \"" +
           Face->text(QAccessible::Name).toStdString() + "\"";
  }

  // The widgets Tab visits from the page's tab on, until the focus is back there (CameBack)
  // or stays where it is or Limit presses were made.
  [[nodiscard]] std::vector<QWidget*> TabRound(int Page, bool& CameBack, int Limit = 80) {
    Window->PageControl1->setCurrentIndex(Page);
    QApplication::processEvents();
    QWidget* start = Window->PageControl1->tabBar();
    start->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited;
    CameBack = false;
    for (int i = 0; i < Limit; ++i) {
      QWidget* focused = QApplication::focusWidget();
      if (focused == nullptr)
        break;
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      QApplication::sendEvent(focused, &tab);
      QWidget* next = QApplication::focusWidget();
      CameBack = next == start;
      if (CameBack || next == focused)
        break;
      visited.push_back(next);
    }
    return visited;
  }

  test::LocaleScope Locale{TLocaleFormats{}};
  TempTree Settings;
  std::unique_ptr<TfMain> Window;
};

TEST_F(MainAccess, NoNameCarriesAnAccessKeyMarkAndEveryControlIsNamedAndButtonsDescribed) {
  std::vector<QAccessibleInterface*> all;
  Walk(QAccessible::queryAccessibleInterface(Window.get()), all);
  int buttons = 0;
  for (QAccessibleInterface* face : all) {
    const QString name = face->text(QAccessible::Name);
    EXPECT_FALSE(name.contains(u'&')) << Describe(face);
    const QAccessible::Role role = face->role();
    const bool control = role == QAccessible::Button || role == QAccessible::CheckBox ||
                         role == QAccessible::EditableText || role == QAccessible::Table ||
                         role == QAccessible::List || role == QAccessible::PageTab ||
                         role == QAccessible::PageTabList;
    // A combo box's own edit and list are Qt's; the combo box itself is checked.
    const bool insideCombo = face->parent() && face->parent()->role() == QAccessible::ComboBox;
    if (control && face->state().focusable && !insideCombo) {
      EXPECT_FALSE(name.trimmed().isEmpty()) << Describe(face);
    }
    if (role == QAccessible::Button) {
      ++buttons;
      EXPECT_FALSE(face->text(QAccessible::Description).isEmpty()) << Describe(face);
    }
  }
  EXPECT_GT(buttons, 25);
}

TEST_F(MainAccess, ListsAreNamedAfterTheirPagesAndTogglesTellTheirState) {
  const auto name = [](QObject* Object) {
    return QAccessible::queryAccessibleInterface(Object)->text(QAccessible::Name);
  };
  EXPECT_EQ(name(Window->DViewS), QStringLiteral("Same Files"));
  EXPECT_EQ(name(Window->DViewSortFolders), QStringLiteral("Sort Folders"));
  EXPECT_EQ(name(Window->DViewLogs), QStringLiteral("Logs"));
  EXPECT_EQ(name(Window->TreeMap), QStringLiteral("Map"));
  EXPECT_EQ(name(Window->MemoAD), QStringLiteral("Paths"));
  EXPECT_EQ(name(Window->EditOldName), QStringLiteral("Old Name"));
  EXPECT_EQ(name(Window->ButtonStart), QStringLiteral("Process..."));
  EXPECT_EQ(name(Window->PageControl1->tabBar()), QStringLiteral("Pages"));
  QAccessibleInterface* subfolders =
      QAccessible::queryAccessibleInterface(Window->ButtonSubfolders);
  EXPECT_TRUE(subfolders->state().checkable);
  EXPECT_EQ(subfolders->state().checked, Window->ButtonSubfolders->Down());
  QAccessibleInterface* pause = QAccessible::queryAccessibleInterface(Window->ButtonPause);
  EXPECT_TRUE(pause->state().disabled);
}

TEST_F(MainAccess, TabGoesThroughEveryPageLineByLineAndComesBack) {
  const QTabWidget& pages = *Window->PageControl1;
  for (int page = 0; page < pages.count(); ++page) {
    SCOPED_TRACE(pages.tabText(page).toStdString());
    bool cameBack = false;
    const std::vector<QWidget*> round = TabRound(page, cameBack);
    ASSERT_FALSE(round.empty());
    // No control keeps the keyboard: Tab comes back to the tabs.
    EXPECT_TRUE(cameBack) << "the focus stays in " << round.back()->objectName().toStdString();
    // Within the page, then within the panel below, a control comes after the one before it
    // on its line or on a line further down.
    for (std::size_t i = 1; i < round.size(); ++i) {
      QWidget* before = round[i - 1];
      QWidget* after = round[i];
      const bool samePart =
          pages.currentWidget()->isAncestorOf(before) == pages.currentWidget()->isAncestorOf(after);
      if (!samePart)
        continue;
      const QRect a(before->mapTo(Window.get(), QPoint(0, 0)), before->size());
      const QRect b(after->mapTo(Window.get(), QPoint(0, 0)), after->size());
      // Two controls share a line when each reaches the middle of the other's height.
      const bool sameLine = a.top() <= b.center().y() && b.top() <= a.center().y();
      EXPECT_TRUE(sameLine ? b.left() >= a.left() : b.top() >= a.top())
          << before->objectName().toStdString() << " (" << a.x() << "," << a.y() << ") before "
          << after->objectName().toStdString() << " (" << b.x() << "," << b.y() << ")";
    }
    // The page's main list and the Process button are reached.
    const auto reached = [&round](const QWidget* Wanted) {
      return std::find(round.begin(), round.end(), Wanted) != round.end();
    };
    EXPECT_TRUE(reached(Window->ButtonStart));
    for (QWidget* list : std::initializer_list<QWidget*>{Window->DViewS, Window->DViewLogs,
                                                         Window->TreeMap, Window->DViewBadNames})
      if (pages.currentWidget()->isAncestorOf(list)) {
        EXPECT_TRUE(reached(list)) << list->objectName().toStdString();
      }
  }
}

TEST_F(MainAccess, CtrlTabChangesThePageFromAListOnIt) {
  Window->PageControl1->setCurrentIndex(0);
  Window->DViewS->setFocus(Qt::TabFocusReason);
  QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
  QApplication::sendEvent(Window->DViewS, &next);
  EXPECT_EQ(Window->PageControl1->currentIndex(), 1);
  Window->PageControl1->setCurrentIndex(6);
  Window->DViewLogs->setFocus(Qt::TabFocusReason);
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::sendEvent(Window->DViewLogs, &back);
  EXPECT_EQ(Window->PageControl1->currentIndex(), 5);
}

} // namespace
} // namespace tallyra
