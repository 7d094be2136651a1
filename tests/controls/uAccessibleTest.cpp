/*
 * Reads the controls the way a screen reader does, through the interfaces Qt returns once
 * InstallControlsAccessibility has run. The tests compare role, name, description and state with
 * what the control shows, and trigger actions through the same interface. AccessibleEvents records
 * the announcements, so it is created before the changes it should see. Button actions take effect
 * only when the event loop runs, which is why processEvents follows them.
 */
#include "controls/uAccessible.h"

#include "controls/uDButton.h"
#include "controls/uDLabel.h"
#include "support/AccessibleEvents.h"

#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QTabBar>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

using test::AccessibleEvents;

// Caption is the text as set on the control and Name the text to be spoken. Both are UTF-8, as
// "Größe" needs, and are converted with fromUtf8.
struct TCaptionCase {
  const char* Caption;
  const char* Name;
};

class AccessibleCaptionTest : public ::testing::TestWithParam<TCaptionCase> {};

TEST_P(AccessibleCaptionTest, ANameCarriesNoAccessKeyMarksAndNoDrawingMarks) {
  EXPECT_EQ(AccessibleCaption(QString::fromUtf8(GetParam().Caption)),
            QString::fromUtf8(GetParam().Name));
}

// A single & is dropped and a double one becomes one &. A leading "|-" goes too, even behind an &,
// but stays when it is the whole caption. Outer blanks are trimmed, so " &Größe " gives "Größe".
INSTANTIATE_TEST_SUITE_P(
    Captions, AccessibleCaptionTest,
    ::testing::Values(TCaptionCase{"&P&rocess...", "Process..."}, TCaptionCase{"&Pause", "Pause"},
                      TCaptionCase{"&|- &Read", "Read"}, TCaptionCase{"|- Illegal", "Illegal"},
                      TCaptionCase{"Drag && Drop", "Drag & Drop"},
                      TCaptionCase{"Select by &Rule...", "Select by Rule..."},
                      TCaptionCase{" &Größe ", "Größe"}, TCaptionCase{"|-", "|-"},
                      TCaptionCase{"&", ""}, TCaptionCase{"", ""}));

class AccessibleControlsTest : public ::testing::Test {
protected:
  // Has to run before the first query, or Qt would answer with its standard interface for the
  // widget's class.
  void SetUp() override { InstallControlsAccessibility(); }
  // The interface belongs to Qt's accessibility cache, so callers must not delete it. It serves as
  // long as the object lives.
  static QAccessibleInterface* Of(QObject* Object) {
    return QAccessible::queryAccessibleInterface(Object);
  }
};

TEST_F(AccessibleControlsTest, APushButtonIsNamedByItsCaptionAndDescribedByItsToolTip) {
  TDButton button;
  button.setObjectName(QStringLiteral("ButtonStart"));
  button.setText(QStringLiteral("&P&rocess..."));
  button.setToolTip(QStringLiteral("Scan the folders of the list"));
  QAccessibleInterface* face = Of(&button);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Button);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Process..."));
  EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("Scan the folders of the list"));
  EXPECT_FALSE(face->state().checkable);
  EXPECT_TRUE(face->state().focusable);
  // A caption made at creation from the object's name ("/") reads as the button shows it.
  TDButton named;
  named.setObjectName(QStringLiteral("ButtonGlobalOptions"));
  // The slash stands for the object name without "Button", split before capitals, and the dots are
  // kept. Neither show nor ensurePolished is called here, so the name must come out right without
  // them.
  named.setText(QStringLiteral("/..."));
  EXPECT_EQ(Of(&named)->text(QAccessible::Name), QStringLiteral("Global Options..."));
}

TEST_F(AccessibleControlsTest, AToggleTellsWhetherItIsDownAndTheChangesAreAnnounced) {
  AccessibleEvents events;
  TDButton toggle;
  toggle.setText(QStringLiteral("&SubFolders"));
  // Without this the button would be a plain one, with no checked state to report.
  toggle.SetAutoChange(true);
  QAccessibleInterface* face = Of(&toggle);
  EXPECT_TRUE(face->state().checkable);
  EXPECT_FALSE(face->state().checked);
  toggle.SetDown(true);
  EXPECT_TRUE(face->state().checked);
  EXPECT_TRUE(face->state().pressed);
  // Checked and pressed change together, yet only one event may be sent, or a reader would speak
  // twice.
  EXPECT_EQ(events.Of(&toggle, QAccessible::StateChanged).size(), 1u);
  // Its action is a toggle, and it flips the state like a click.
  QAccessibleActionInterface* actions = face->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  actions->doAction(QAccessibleActionInterface::toggleAction());
  // The toggle is carried out here, not inside doAction.
  QCoreApplication::processEvents();
  EXPECT_FALSE(toggle.Down());
  EXPECT_FALSE(face->state().checked);
}

TEST_F(AccessibleControlsTest, PressingThroughTheActionClicksOnceTheEventLoopRuns) {
  TDButton button;
  // The mark before C also supplies the key binding Alt+C expected at the end.
  button.setText(QStringLiteral("&Clear"));
  int clicks = 0;
  button.SetOnClick([&clicks](TDButton&) { ++clicks; });
  QAccessibleActionInterface* actions = Of(&button)->actionInterface();
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  // The tool that pressed gets its answer before whatever the click starts.
  EXPECT_EQ(clicks, 0);
  // Delivers the click that doAction left waiting.
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 1);
  // Alt plus the marked letter presses it from the keyboard.
  EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
            QStringList{QKeySequence(Qt::ALT | Qt::Key_C).toString(QKeySequence::NativeText)});
}

TEST_F(AccessibleControlsTest, ADisabledButtonIsDimmedOffersNoPressAndIsAnnounced) {
  AccessibleEvents events;
  TDButton button;
  button.setText(QStringLiteral("&Stop"));
  int clicks = 0;
  button.SetOnClick([&clicks](TDButton&) { ++clicks; });
  // This is the button's own switch. It must show as disabled to a reader although the widget can
  // still take the focus.
  button.SetEnabled(false);
  QAccessibleInterface* face = Of(&button);
  EXPECT_TRUE(face->state().disabled);
  // It keeps the focus it has, as the drawn button does.
  EXPECT_TRUE(face->state().focusable);
  // The list of actions follows the state, so a reader is not offered a press that would do
  // nothing.
  EXPECT_FALSE(
      face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  ASSERT_EQ(events.Of(&button, QAccessible::StateChanged).size(), 1u);
  button.SetEnabled(true);
  EXPECT_FALSE(face->state().disabled);
  // One event for each switch, two in all. Neither of them may count as a click.
  EXPECT_EQ(events.Of(&button, QAccessible::StateChanged).size(), 2u);
  EXPECT_EQ(clicks, 0);
}

TEST_F(AccessibleControlsTest, ALabelIsStaticTextNamedByItsCaptionAndTellsWhenItChanges) {
  AccessibleEvents events;
  TDLabel label;
  label.SetCaption(QStringLiteral("&Paths"));
  label.setToolTip(QStringLiteral("Number of folders in the list"));
  QAccessibleInterface* face = Of(&label);
  EXPECT_EQ(face->role(), QAccessible::StaticText);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Paths"));
  EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("Number of folders in the list"));
  // Drops the event of the first caption, so that only the changes to "3" are counted.
  events.Clear();
  label.SetCaption(QStringLiteral("3"));
  label.SetCaption(QStringLiteral("3")); // no change, no event
  const auto changes = events.Of(&label, QAccessible::NameChanged);
  ASSERT_EQ(changes.size(), 1u);
  // The name was recorded with the event, so it shows what a reader would have fetched at that
  // moment.
  EXPECT_EQ(changes[0].Name, QStringLiteral("3"));
}

TEST_F(AccessibleControlsTest, ATabListIsNamedByItsOwnNameAndItsTabsChangeThePage) {
  QTabBar tabs;
  tabs.addTab(QStringLiteral("&Same Files"));
  tabs.addTab(QStringLiteral("Logs"));
  QAccessibleInterface* list = Of(&tabs);
  EXPECT_EQ(list->role(), QAccessible::PageTabList);
  // Without a name of its own it is named after the page shown, as Qt does.
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Same Files"));
  tabs.setAccessibleName(QStringLiteral("Pages"));
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Pages"));
  // At least two rather than exactly two, since Qt can count the scroll buttons of a tab bar as
  // children as well.
  ASSERT_GE(list->childCount(), 2);
  QAccessibleInterface* logs = list->child(1);
  EXPECT_EQ(logs->role(), QAccessible::PageTab);
  EXPECT_EQ(logs->text(QAccessible::Name), QStringLiteral("Logs"));
  EXPECT_EQ(list->indexOfChild(logs), 1);
  EXPECT_EQ(logs->parent(), list);
  EXPECT_TRUE(list->child(0)->state().selected);
  EXPECT_FALSE(logs->state().selected);
  logs->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // No processEvents is needed here: unlike a button's press, a tab's action works at once.
  EXPECT_EQ(tabs.currentIndex(), 1);
  EXPECT_TRUE(logs->state().selected);
  tabs.removeTab(1);
  // The interface is still held after its tab has gone, so it must report itself invalid and not
  // stand for another tab.
  EXPECT_FALSE(logs->isValid());
}

} // namespace
} // namespace tallyra
