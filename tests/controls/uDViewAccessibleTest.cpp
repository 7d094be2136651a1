/*
 * Tests what assistive tools see of a TDView: a table whose cells follow the shown rows and
 * columns, with the captions as column headers. The fixture feeds the view from Texts through its
 * data handler, and the helpers read the result back through Qt's accessibility interfaces. Other
 * tests change the order, press keys or select rows through the table interface, then compare both
 * sides: the view's own state and the objects and events reported for it. Cells are fetched anew
 * after a change of order, since the old objects do not survive it.
 */
#include "controls/uDViewAccessible.h"

#include "controls/uAccessible.h"
#include "controls/uDView.h"
#include "support/AccessibleEvents.h"

#include <QAccessibleTableCellInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tallyra {
namespace {

using test::AccessibleEvents;
using TTable = std::vector<QStringList>; // [row][column]

// A grid of three columns over a table of texts, shown in a window of its own so that it can
// hold the focus.
class DViewAccessibleTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to come before the first query, so that Qt can build the grid's interface for the view.
    InstallControlsAccessibility();
    View.resize(300, 200);
    // Texts is indexed without a check, so it needs at least as many rows as the view's row count,
    // and a text for each column, whenever the view may ask.
    View.SetOnGetData([this](TDView&, QString& Data, int Col, int Row, const QRect&) {
      Data = Texts[static_cast<std::size_t>(Row)][Col];
    });
    // The ampersand marks an access key; the header is expected to read "Name" without it.
    View.AddColumns({{QStringLiteral("&Name"), 80, taLeftJustify},
                     {QStringLiteral("Size"), 60, taRightJustify},
                     {QStringLiteral("Kind"), 60, taLeftJustify}});
    Texts = {{"b", "2 B", "text"}, {"a", "10 B", "text"}, {"c", "1 B", "picture"}};
    View.SetRowCount(3);
    View.DataChanged();
  }

  [[nodiscard]] QAccessibleInterface* Face() {
    return QAccessible::queryAccessibleInterface(&View);
  }
  [[nodiscard]] QAccessibleTableInterface* Table() { return Face()->tableInterface(); }
  // The table as a tool reads it, cell by cell.
  [[nodiscard]] TTable Read() {
    TTable read;
    for (int r = 0; r < Table()->rowCount(); ++r) {
      QStringList row;
      for (int c = 0; c < Table()->columnCount(); ++c)
        row << Table()->cellAt(r, c)->text(QAccessible::Name);
      read.push_back(row);
    }
    return read;
  }
  [[nodiscard]] QStringList Headers() {
    QStringList headers;
    for (int c = 0; c < Table()->columnCount(); ++c) {
      const QList<QAccessibleInterface*> header =
          Table()->cellAt(0, c)->tableCellInterface()->columnHeaderCells();
      // A cell with no header, or with more than one, shows up as "?" and so fails the comparison.
      headers << (header.size() == 1 ? header[0]->text(QAccessible::Name) : QStringLiteral("?"));
    }
    return headers;
  }
  void Focus() {
    View.show();
    View.activateWindow();
    View.setFocus(Qt::OtherFocusReason);
    // Showing and activating a window takes effect through events, so they are run here before a
    // test relies on the focus.
    QApplication::processEvents();
  }
  void Key(int Code, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, Code, Modifiers);
    QApplication::sendEvent(&View, &event);
  }

  TDView View;
  TTable Texts;
};

TEST_F(DViewAccessibleTest, TheGridIsATableOfItsRowsWithTheCaptionsAsColumnHeaders) {
  QAccessibleInterface* face = Face();
  ASSERT_NE(face->tableInterface(), nullptr);
  EXPECT_EQ(face->role(), QAccessible::Table);
  EXPECT_EQ(Read(), Texts);
  EXPECT_EQ(Headers(), (QStringList{"Name", "Size", "Kind"}));
  EXPECT_EQ(Table()->columnDescription(1), QStringLiteral("Size"));
  // The cells come first among the children, row by row, then the headers.
  EXPECT_EQ(face->childCount(), 3 * 4);
  // Children 0 to 8 are the 3 * 3 cells and 9 to 11 the headers, so 9 + 1 is the header of the
  // second column.
  EXPECT_EQ(face->child(9 + 1)->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(face->child(9 + 1)->text(QAccessible::Name), QStringLiteral("Size"));
  EXPECT_EQ(face->indexOfChild(face->child(9 + 2)), 9 + 2);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      QAccessibleInterface* cell = Table()->cellAt(r, c);
      EXPECT_EQ(cell->role(), QAccessible::Cell);
      EXPECT_EQ(face->indexOfChild(cell), r * 3 + c);
      EXPECT_EQ(face->child(r * 3 + c), cell);
      EXPECT_EQ(cell->parent(), face);
      EXPECT_EQ(cell->tableCellInterface()->rowIndex(), r);
      EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c);
    }
}

TEST_F(DViewAccessibleTest, EveryPlaceABridgeMayAskForAnswersWithAnObject) {
  // Qt's AT-SPI bridge takes child number i as the cell (i / columns, i % columns) and reads
  // the answer without checking it: no place may give nullptr, or the program falls.
  QAccessibleInterface* face = Face();
  for (int i = 0; i < face->childCount(); ++i) {
    // For i from 9 to 11 the row is 3, one past the last; there the table answers with the header
    // of that column, which has no cell interface. This is the else branch below.
    QAccessibleInterface* cell = Table()->cellAt(i / 3, i % 3);
    ASSERT_NE(cell, nullptr) << i;
    if (QAccessibleTableCellInterface* inside = cell->tableCellInterface()) {
      EXPECT_EQ(inside->rowIndex(), i / 3);
      EXPECT_EQ(inside->columnExtent(), 1);
    } else {
      EXPECT_EQ(cell->role(), QAccessible::ColumnHeader);
    }
  }
  // Row 3 is left out, as it leads to the headers. Places outside both cells and headers give an
  // object that says it is invalid but still has a cell interface with an extent of 1.
  for (const auto& [row, column] :
       std::vector<std::pair<int, int>>{{-1, 0}, {5, 0}, {0, 3}, {0, -1}}) {
    QAccessibleInterface* outside = Table()->cellAt(row, column);
    ASSERT_NE(outside, nullptr);
    EXPECT_FALSE(outside->isValid());
    ASSERT_NE(outside->tableCellInterface(), nullptr);
    EXPECT_EQ(outside->tableCellInterface()->rowExtent(), 1);
  }
}

// One change to a fresh grid and the table a tool must read afterwards, in shown order and not in
// the order of Texts.
struct TOrderCase {
  const char* Change;
  std::function<void(TDView&)> Apply;
  TTable Expected;
};

TEST_F(DViewAccessibleTest, TheTableFollowsTheShownOrderOfRowsAndColumns) {
  const std::vector<TOrderCase> cases = {
      {"sorted by the first column",
       [](TDView& V) { V.SetSortBy(0); },
       {{"a", "10 B", "text"}, {"b", "2 B", "text"}, {"c", "1 B", "picture"}}},
      {"sorted descending",
       [](TDView& V) { V.SetSortKeys({0}, {1}); },
       {{"c", "1 B", "picture"}, {"b", "2 B", "text"}, {"a", "10 B", "text"}}},
      {"filtered",
       [](TDView& V) { V.TextFilter().SetPattern(QStringLiteral("pic")); },
       {{"c", "1 B", "picture"}}},
      {"a column moved",
       [](TDView& V) { V.MoveColumn(2, 0); },
       {{"text", "b", "2 B"}, {"text", "a", "10 B"}, {"picture", "c", "1 B"}}},
      {"fewer rows", [](TDView& V) { V.SetRowCount(1); }, {{"b", "2 B", "text"}}},
  };
  for (const TOrderCase& change : cases) {
    SCOPED_TRACE(change.Change);
    // Each case gets its own view, so a sort or filter of one case does not carry over to the
    // next.
    TDView view;
    view.SetOnGetData([this](TDView&, QString& Data, int Col, int Row, const QRect&) {
      Data = Texts[static_cast<std::size_t>(Row)][Col];
    });
    view.AddColumns({{QStringLiteral("Name"), 80, taLeftJustify},
                     {QStringLiteral("Size"), 60, taRightJustify},
                     {QStringLiteral("Kind"), 60, taLeftJustify}});
    view.SetRowCount(3);
    view.DataChanged();
    change.Apply(view);
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(&view)->tableInterface();
    TTable read;
    for (int r = 0; r < table->rowCount(); ++r) {
      QStringList row;
      for (int c = 0; c < table->columnCount(); ++c)
        row << table->cellAt(r, c)->text(QAccessible::Name);
      read.push_back(row);
    }
    EXPECT_EQ(read, change.Expected);
  }
}

TEST_F(DViewAccessibleTest, AnEmptyColumnIsNotATableColumn) {
  // The middle column has no text in any row, so the view hides it and the table has two columns;
  // "Kind" moves up to column 1.
  Texts = {{"b", "", "text"}, {"a", "", "text"}, {"c", "", "picture"}};
  View.DataChanged();
  EXPECT_EQ(Headers(), (QStringList{"Name", "Kind"}));
  EXPECT_EQ(Read(), (TTable{{"b", "text"}, {"a", "text"}, {"c", "picture"}}));
}

TEST_F(DViewAccessibleTest, ANewOrderDropsTheCellsOfTheOldOneAndIsAnnounced) {
  AccessibleEvents events;
  QAccessibleInterface* cell = Table()->cellAt(0, 0);
  // The id is kept because the cell object is destroyed by the sort; after SetSortBy the pointer
  // must not be used, while the id can still be looked up.
  const QAccessible::Id id = QAccessible::uniqueId(cell);
  ASSERT_EQ(cell->text(QAccessible::Name), QStringLiteral("b"));
  View.SetSortBy(0);
  EXPECT_FALSE(events.Of(&View, QAccessible::TableModelChanged).empty());
  // The old object is gone; the one at its place reads the new first row.
  EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
  EXPECT_EQ(Table()->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("a"));
}

TEST_F(DViewAccessibleTest, KeyboardMovesMakeTheCurrentCellTheFocusedChild) {
  AccessibleEvents events;
  Focus();
  ASSERT_TRUE(View.hasFocus());
  // Taking the focus may report events of its own; dropping them leaves those of the two key
  // presses.
  events.Clear();
  Key(Qt::Key_Down); // the first row
  Key(Qt::Key_Down); // the second
  const auto focus = events.Of(&View, QAccessible::Focus);
  ASSERT_EQ(focus.size(), 2u);
  // A child number is row * 3 + column. No column is current yet, so the events name column 0:
  // children 0 and 3.
  EXPECT_EQ(focus[0].Child, 0 * 3 + 0);
  EXPECT_EQ(focus[1].Child, 1 * 3 + 0);
  EXPECT_EQ(focus[1].Name, QStringLiteral("a"));
  QAccessibleInterface* current = Table()->cellAt(1, 0);
  EXPECT_TRUE(current->state().focused);
  EXPECT_TRUE(current->state().selected);
  EXPECT_FALSE(Table()->cellAt(0, 0)->state().focused);
  EXPECT_EQ(Face()->focusChild(), current);
  EXPECT_EQ(Table()->selectedRows(), QList<int>{1});
  // Alt+Right makes the next column current: the cell beside it is focused now.
  events.Clear();
  // With no current column the first counts as current, so this goes to column 1; in row 1 that is
  // child 4, the "10 B" cell.
  Key(Qt::Key_Right, Qt::AltModifier);
  const auto moved = events.Of(&View, QAccessible::Focus);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].Child, 1 * 3 + 1);
  EXPECT_EQ(moved[0].Name, QStringLiteral("10 B"));
}

TEST_F(DViewAccessibleTest, AToolSelectsAndUnselectsRowsAsCtrlClicksDo) {
  ASSERT_TRUE(Table()->selectRow(2));
  ASSERT_TRUE(Table()->selectRow(0));
  // The second selectRow adds to the first instead of replacing it. Rows come back ascending, not
  // in the order of the calls, and two rows of three columns make 6 cells.
  EXPECT_EQ(Table()->selectedRows(), (QList<int>{0, 2}));
  EXPECT_EQ(Table()->selectedCellCount(), 6);
  EXPECT_TRUE(Table()->isRowSelected(2));
  // The row selected last is the current one.
  EXPECT_EQ(View.ActualRow(), 0);
  ASSERT_TRUE(Table()->unselectRow(2));
  EXPECT_EQ(Table()->selectedRows(), QList<int>{0});
  // Rows run from 0 to 2, so row 3 is refused.
  EXPECT_FALSE(Table()->selectRow(3));
}

TEST_F(DViewAccessibleTest, AnEmptyGridDescribesWhatToDoFirst) {
  View.SetHint(QStringLiteral("Groups of files with the same content"));
  View.SetEmptyText(QStringLiteral("Add a folder and press Process..."));
  EXPECT_EQ(Face()->text(QAccessible::Description),
            QStringLiteral("Groups of files with the same content"));
  // Only without rows does the empty text appear, and then it comes before the hint.
  View.SetRowCount(0);
  EXPECT_EQ(Table()->rowCount(), 0);
  EXPECT_EQ(
      Face()->text(QAccessible::Description),
      QStringLiteral("Add a folder and press Process...\nGroups of files with the same content"));
}

// A series of key presses with the column and sort keys they must lead to. In Orders 0 is
// ascending and 1 descending, one entry for each entry of Sort.
struct TColumnKeyCase {
  const char* Keys;
  std::vector<std::pair<int, Qt::KeyboardModifiers>> Presses;
  int Column;                     // the current column position after the keys
  std::vector<std::int32_t> Sort; // the sort keys after them
  std::vector<std::uint8_t> Orders;
};

TEST_F(DViewAccessibleTest, AltArrowsChooseTheColumnAndAltDownSortsByIt) {
  const auto alt = Qt::AltModifier;
  const auto altShift = Qt::AltModifier | Qt::ShiftModifier;
  // Alt+Left and Alt+Right stop at the ends: three steps right from none give 1, 2 and again 2.
  // Alt+Down sorts by the current column and reverses it when pressed again, while Shift adds the
  // column as a further key. Sorting with no current column uses the first one but leaves the
  // current column at -1.
  const std::vector<TColumnKeyCase> cases = {
      // Without a current column the first one counts as current.
      {"Alt+Right from none", {{Qt::Key_Right, alt}}, 1, {}, {}},
      {"Alt+Left from none", {{Qt::Key_Left, alt}}, 0, {}, {}},
      {"past the last",
       {{Qt::Key_Right, alt}, {Qt::Key_Right, alt}, {Qt::Key_Right, alt}},
       2,
       {},
       {}},
      {"Alt+Down without a column", {{Qt::Key_Down, alt}}, -1, {0}, {0}},
      {"Alt+Down twice",
       {{Qt::Key_Right, alt}, {Qt::Key_Down, alt}, {Qt::Key_Down, alt}},
       1,
       {1},
       {1}},
      {"Alt+Shift+Down adds a key",
       {{Qt::Key_Left, alt}, {Qt::Key_Down, alt}, {Qt::Key_Right, alt}, {Qt::Key_Down, altShift}},
       1,
       {0, 1},
       {0, 0}},
  };
  for (const TColumnKeyCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    // All cases share one view, so the sort keys and the current cell of the previous case are
    // cleared first.
    View.SetSortKeys({}, {});
    View.ClickCell(-1, -1, Qt::NoModifier);
    for (const auto& [key, modifiers] : c.Presses)
      Key(key, modifiers);
    EXPECT_EQ(View.ActualColumn(), c.Column);
    EXPECT_EQ(View.SortByIndexes(), c.Sort);
    EXPECT_EQ(View.SortByOrders(), c.Orders);
  }
}

TEST_F(DViewAccessibleTest, AltRightPassesOverAHiddenColumn) {
  Texts = {{"b", "", "text"}, {"a", "", "text"}, {"c", "", "picture"}};
  View.DataChanged();
  Key(Qt::Key_Right, Qt::AltModifier);
  // ActualColumn still counts the hidden column 1, so the step from column 0 ends at 2, although
  // the accessible table has just two columns.
  EXPECT_EQ(View.ActualColumn(), 2);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&View)->tableInterface()->columnCount(), 2);
}

TEST_F(DViewAccessibleTest, ShiftF10AndTheMenuKeyAskForTheMenuAtTheCurrentRow) {
  View.setContextMenuPolicy(Qt::CustomContextMenu);
  QSignalSpy asked(&View, &QWidget::customContextMenuRequested);
  View.ClickCell(-1, 2, Qt::NoModifier);
  Key(Qt::Key_F10, Qt::ShiftModifier);
  // The event carries the middle of the view as its position. The request must name a point on the
  // current row instead, which the loop below checks by hit testing.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(150, 100),
                            View.mapToGlobal(QPoint(150, 100)));
  QApplication::sendEvent(&View, &menuKey);
  ASSERT_EQ(asked.size(), 2);
  for (const QList<QVariant>& request : asked) {
    const QPoint at = request[0].toPoint();
    ASSERT_EQ(View.HitTest(at.x(), at.y()), vaRow);
    EXPECT_EQ(View.HitRow(), 2);
  }
  // Without a current row the first row becomes current, as a right click on it would do.
  View.ClickCell(-1, -1, Qt::NoModifier);
  Key(Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(View.ActualRow(), View.RowOrder()[0]);
}

} // namespace
} // namespace tallyra
