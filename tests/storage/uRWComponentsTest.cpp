/*
 * Exercises the helpers that carry widget state to and from a TDIniFile. Most tests save through a
 * helper with its write flag true and check the stored keys, then change stored values or reset
 * the widget and call the same helper with false. Each test owns its ini, so nothing carries over
 * between tests, but calls within one test share it and their order matters. Section or key names
 * mostly come from object names, which therefore have to be set before the first call. Qt also
 * needs a QApplication to exist before a test body builds its widgets.
 */
#include "storage/uRWComponents.h"

#include "support/QtPrinters.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tallyra {
namespace {

QString Q(const char* Text) {
  return QString::fromUtf8(Text);
}

// The keys of a section as Name=Value lines.
QStringList Keys(TDIniFile& Ini, const QString& Section) {
  // The list keeps the order in which the section returns its keys, so the comparisons below check
  // order as well as content.
  QStringList lines;
  Ini.ReadSection(Section, lines);
  return lines;
}

// The form is never shown, and its 300 by 200 size at (50, 60) supplies the numbers expected in
// the saved keys.
std::unique_ptr<QWidget> MakeForm(const QString& Name) {
  auto form = std::make_unique<QWidget>();
  form->setObjectName(Name);
  form->resize(300, 200);
  form->move(50, 60);
  return form;
}

TEST(RWComponents, AFormStoresItsStateSizeAndPlaceAndReadsThemBack) {
  TDIniFile ini;
  const auto form = MakeForm(Q("fTest"));
  RWFormPos(ini, *form, true);
  EXPECT_EQ(Keys(ini, Q("fTest")), (QStringList{Q("WindowState=wsNormal"), Q("Width=300"),
                                                Q("Height=200"), Q("Left=50"), Q("Top=60")}));
  // Only two of the four numbers change. The second form starts at 100 by 100 at (0, 0), so ending
  // at 320 by 200 at (70, 60) shows that all four were read.
  ini.WriteNum(Q("fTest"), Q("Width"), 320);
  ini.WriteNum(Q("fTest"), Q("Left"), 70);
  const auto other = MakeForm(Q("fTest"));
  other->resize(100, 100);
  other->move(0, 0);
  RWFormPos(ini, *other, false);
  EXPECT_EQ(other->size(), QSize(320, 200));
  EXPECT_EQ(other->pos(), QPoint(70, 60));
  EXPECT_FALSE(other->isMaximized());
}

TEST(RWComponents, AMaximisedFormSavesOnlyItsStateAndKeepsItsNormalBounds) {
  TDIniFile ini;
  const auto form = MakeForm(Q("fTest"));
  RWFormPos(ini, *form, true);
  // The new size makes an unwanted write visible: if the maximised save stored bounds, Width would
  // become 400 instead of staying at the 300 from the first save.
  form->resize(400, 300);
  form->setWindowState(Qt::WindowMaximized);
  RWFormPos(ini, *form, true);
  EXPECT_EQ(Keys(ini, Q("fTest")), (QStringList{Q("WindowState=wsMaximized"), Q("Width=300"),
                                                Q("Height=200"), Q("Left=50"), Q("Top=60")}));
  const auto other = MakeForm(Q("fTest"));
  other->resize(10, 10);
  RWFormPos(ini, *other, false);
  EXPECT_TRUE(other->isMaximized());
}

// The minimised state is not kept, so a later read finds wsNormal.
TEST(RWComponents, AMinimisedFormIsSavedAsNormal) {
  TDIniFile ini;
  const auto form = MakeForm(Q("fTest"));
  form->setWindowState(Qt::WindowMinimized);
  RWFormPos(ini, *form, true);
  EXPECT_EQ(ini.ReadString(Q("fTest"), Q("WindowState"), {}), Q("wsNormal"));
}

TEST(RWComponents, AFixedSizeFormStoresOnlyItsPlace) {
  TDIniFile ini;
  const auto form = MakeForm(Q("fFixed"));
  // A fixed size makes the minimum and maximum equal. Neither the size nor WindowState is then
  // stored, only the position.
  form->setFixedSize(300, 200);
  RWFormPos(ini, *form, true);
  EXPECT_EQ(Keys(ini, Q("fFixed")), (QStringList{Q("Left=50"), Q("Top=60")}));
}

TEST(RWComponents, AFormOpenedAtADefaultSizeStoresNoSize) {
  TDIniFile ini;
  const auto form = MakeForm(Q("fDefault"));
  RWFormPos(ini, *form, true, poDefaultSizeOnly);
  EXPECT_EQ(Keys(ini, Q("fDefault")),
            (QStringList{Q("WindowState=wsNormal"), Q("Left=50"), Q("Top=60")}));
  // This writes to the same section again. Width can only come from this call, because the
  // previous one left it out.
  RWFormPos(ini, *form, true, poScreenCenter);
  EXPECT_TRUE(ini.ValueExists(Q("fDefault"), Q("WindowState")));
  EXPECT_TRUE(ini.ValueExists(Q("fDefault"), Q("Width")));
}

TEST(RWComponents, AFormReadToAPlaceOnNoScreenIsCentred) {
  TDIniFile ini;
  // The section holds no size or state, so the read also has to cope with missing keys. The form's
  // current size is what the centring is checked against.
  ini.WriteNum(Q("fTest"), Q("Left"), -100000);
  ini.WriteNum(Q("fTest"), Q("Top"), -100000);
  const auto form = MakeForm(Q("fTest"));
  RWFormPos(ini, *form, false);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(form->pos(), FormCenterPoint(*form, form->size()));
  EXPECT_TRUE(area.contains(QRect(form->pos(), form->size())));
}

TEST(RWComponents, FormVisibilityIsStoredAfterItsPosition) {
  TDIniFile ini;
  const auto form = MakeForm(Q("fTest"));
  RWFormPosV(ini, *form, true);
  // Visible has to be the last key, after those of the position, and it is 0 because the form was
  // never shown.
  EXPECT_EQ(Keys(ini, Q("fTest")).last(), Q("Visible=0"));
  RWFormPosV(ini, *form, false);
  EXPECT_FALSE(form->isVisible());
}

TEST(RWComponents, AListViewStoresColumnWidthsAndTheirDraggedOrder) {
  TDIniFile ini;
  QStandardItemModel model(1, 3);
  const auto makeView = [&model] {
    auto view = std::make_unique<QTreeView>();
    view->setObjectName(Q("DViewS"));
    view->setModel(&model);
    // A stretched last section would take the spare width and override the 70 set below.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(true);
    return view;
  };
  const auto view = makeView();
  view->header()->resizeSection(0, 50);
  view->header()->resizeSection(1, 60);
  view->header()->resizeSection(2, 70);
  // Moving the last column to the front gives the visual order 2, 0, 1. Width keys count logical
  // columns, while Index keys count visual positions, so Index0=2 means that column 2 is shown
  // first.
  view->header()->moveSection(2, 0);
  RWListView(ini, *view, true);
  EXPECT_EQ(Keys(ini, Q("DViewS")), (QStringList{Q("Width0=50"), Q("Width1=60"), Q("Width2=70"),
                                                 Q("Index0=2"), Q("Index1=0"), Q("Index2=1")}));

  const auto other = makeView();
  RWListView(ini, *other, false);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(other->header()->sectionSize(i), view->header()->sectionSize(i)) << i;
    EXPECT_EQ(other->header()->logicalIndex(i), view->header()->logicalIndex(i)) << i;
  }

  // Neither value fits a three-column view. The bad width is read as 0, and the bad index must not
  // disturb the column count.
  ini.WriteNum(Q("DViewS"), Q("Index0"), 9);
  ini.WriteNum(Q("DViewS"), Q("Width0"), -5);
  const auto damaged = makeView();
  RWListView(ini, *damaged, false);
  EXPECT_EQ(damaged->header()->sectionSize(0), 0);
  EXPECT_EQ(damaged->header()->count(), 3);
}

TEST(RWComponents, AListBoxStoresWhichItemsAreSelected) {
  TDIniFile ini;
  QListWidget list;
  list.setObjectName(Q("ListBoxEF"));
  // Multiple selection lets item 2 be selected without clearing item 0.
  list.setSelectionMode(QAbstractItemView::MultiSelection);
  list.addItems({Q("a"), Q("b"), Q("c")});
  list.item(0)->setSelected(true);
  list.item(2)->setSelected(true);
  RWListBox(ini, list, true);
  EXPECT_EQ(Keys(ini, Q("ListBoxEF")), (QStringList{Q("Index0=1"), Q("Index1=0"), Q("Index2=1")}));
  list.clearSelection();
  RWListBox(ini, list, false);
  EXPECT_TRUE(list.item(0)->isSelected());
  EXPECT_FALSE(list.item(1)->isSelected());
  EXPECT_TRUE(list.item(2)->isSelected());
}

TEST(RWComponents, MenuItemsStoreCheckMarksAndNumbersUnderTheirNameWithoutNumber) {
  TDIniFile ini;
  QAction sort;
  // The trailing number and its underscore are dropped from the key, so Sort_2 is stored as Sort,
  // and Zoom12 below as Zoom.
  sort.setObjectName(Q("Sort_2"));
  sort.setCheckable(true);
  sort.setChecked(true);
  RWBoolM(ini, Q("Menu"), sort, true);
  EXPECT_EQ(ini.ReadString(Q("Menu"), Q("Sort"), {}), Q("1"));
  ini.WriteBool(Q("Menu"), Q("Sort"), false);
  RWBoolM(ini, Q("Menu"), sort, false);
  EXPECT_FALSE(sort.isChecked());

  QMenu zoomMenu;
  for (const char* caption : {"1x", "2x", "4x"})
    zoomMenu.addAction(Q(caption))->setCheckable(true);
  QAction zoom;
  zoom.setObjectName(Q("Zoom12"));
  zoom.setMenu(&zoomMenu);
  std::int32_t index = 2;
  RWNumM(ini, Q("Menu"), zoom, index, true, true);
  EXPECT_EQ(ini.ReadString(Q("Menu"), Q("Zoom"), {}), Q("2"));
  // Clearing the variable shows that the 2 comes from the ini, and the read also marks the
  // sub-item at that position.
  index = 0;
  RWNumM(ini, Q("Menu"), zoom, index, true, false);
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(zoomMenu.actions().at(2)->isChecked());

  // The menu has positions 0 to 2, yet the caller gets 9 back unclamped, so code using the number
  // as an index must check it first.
  ini.WriteNum(Q("Menu"), Q("Zoom"), 9);
  RWNumM(ini, Q("Menu"), zoom, index, true, false);
  EXPECT_EQ(index, 9);

  // RWMenuItem is given no number, so it works one out from the checked sub-item: the mark on
  // position 1 replaces the stored 9 with 1.
  zoomMenu.actions().at(2)->setChecked(false);
  zoomMenu.actions().at(1)->setChecked(true);
  RWMenuItem(ini, Q("Menu"), zoom, true);
  EXPECT_EQ(ini.ReadString(Q("Menu"), Q("Zoom"), {}), Q("1"));
}

enum TZoomKind : std::uint8_t { zkSmall, zkMedium, zkLarge };
// The names follow the enumerator order, so a value serves as the index of its name; keep both
// lists in step.
constexpr const char* ZoomKindNames[] = {"zkSmall", "zkMedium", "zkLarge"};
constexpr TEnumInfo ZoomKindInfo{"TZoomKind", ZoomKindNames};

TEST(RWComponents, AnEnumerationMenuChecksTheSubItemOfTheValueRead) {
  TDIniFile ini;
  // The value is stored by name, under the type name without its leading T. The action has no
  // object name that could supply a key.
  ini.WriteString(Q("Menu"), Q("ZoomKind"), Q("zkMedium"));
  QMenu menu;
  for (const char* caption : {"Small", "Medium", "Large"})
    menu.addAction(Q(caption));
  QAction item;
  item.setMenu(&menu);
  TZoomKind kind = zkSmall;
  RWEnumM(ini, Q("Menu"), item, ZoomKindInfo, kind, false);
  EXPECT_EQ(kind, zkMedium);
  EXPECT_TRUE(menu.actions().at(1)->isChecked());
}

TEST(RWComponents, ComboBoxesStoreIndexOrTextWithoutChangeSignalsWhileReading) {
  TDIniFile ini;
  QComboBox list;
  // The ComboBox prefix is dropped from the key, whereas cbPattern below keeps its full name.
  list.setObjectName(Q("ComboBoxSort"));
  list.addItems({Q("Name"), Q("Size"), Q("Date")});
  list.setCurrentIndex(2);
  RWComboBox(ini, Q("Options"), list, true);
  EXPECT_EQ(ini.ReadString(Q("Options"), Q("Sort"), {}), Q("2"));

  int changes = 0;
  // Connected after the save, the counter sees only the reads. It stays at 0 although the first
  // read moves the index from 2 to 1.
  QObject::connect(&list, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
  ini.WriteNum(Q("Options"), Q("Sort"), 1);
  RWComboBox(ini, Q("Options"), list, false);
  EXPECT_EQ(list.currentIndex(), 1);
  // With three items, 7 is out of range, and the current choice of 1 is kept.
  ini.WriteNum(Q("Options"), Q("Sort"), 7);
  RWComboBox(ini, Q("Options"), list, false);
  EXPECT_EQ(list.currentIndex(), 1);
  EXPECT_EQ(changes, 0);

  QComboBox editable;
  editable.setObjectName(Q("cbPattern"));
  // An editable box stores its text instead of an index, so a pattern that is not in its list
  // survives.
  editable.setEditable(true);
  editable.setCurrentText(Q("*.txt"));
  RWComboBox(ini, Q("Options"), editable, true);
  EXPECT_EQ(ini.ReadString(Q("Options"), Q("cbPattern"), {}), Q("*.txt"));
  ini.WriteString(Q("Options"), Q("cbPattern"), Q("*.doc"));
  RWComboBox(ini, Q("Options"), editable, false);
  EXPECT_EQ(editable.currentText(), Q("*.doc"));
}

TEST(RWComponents, EditsButtonsAndCheckBoxesStoreUnderTheirComponentKey) {
  TDIniFile ini;
  QLineEdit edit;
  edit.setObjectName(Q("EditName"));
  edit.setText(Q("abc"));
  QPushButton button;
  button.setObjectName(Q("ButtonSubfolders"));
  button.setCheckable(true);
  button.setChecked(true);
  QCheckBox check;
  check.setObjectName(Q("cbWholeWordsOnly"));
  RWEdit(ini, Q("Options"), edit, true);
  RWButton(ini, Q("Options"), button, true);
  RWCheckBox(ini, Q("Options"), check, true);
  EXPECT_EQ(Keys(ini, Q("Options")),
            (QStringList{Q("Name=abc"), Q("Subfolders=1"), Q("cbWholeWordsOnly=0")}));

  int edits = 0;
  // textChanged is also emitted when code sets the text, so a count of 0 shows that the read held
  // the signal back.
  QObject::connect(&edit, &QLineEdit::textChanged, [&edits] { ++edits; });
  // All three stored values now differ from the widgets, so each check below depends on its own
  // read.
  ini.WriteString(Q("Options"), Q("Name"), Q("xyz"));
  ini.WriteBool(Q("Options"), Q("Subfolders"), false);
  ini.WriteBool(Q("Options"), Q("cbWholeWordsOnly"), true);
  RWEdit(ini, Q("Options"), edit, false);
  RWButton(ini, Q("Options"), button, false);
  RWCheckBox(ini, Q("Options"), check, false);
  EXPECT_EQ(edit.text(), Q("xyz"));
  EXPECT_EQ(edits, 0);
  EXPECT_FALSE(button.isChecked());
  EXPECT_TRUE(check.isChecked());
}

} // namespace
} // namespace tallyra
