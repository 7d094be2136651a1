/*
 * Tests the grid view TDView from outside: a fixture supplies its texts through the data handler,
 * and the tests drive it with direct calls, sent mouse and key events, or settings read from an
 * ini object. Results are read back as the shown row order, the selection, the column state,
 * copied text or pixels of the view's bitmap. RowOrder maps shown positions to row indexes and
 * only its first FilteredRowCount entries count, while selection marks go by row index. Tests that
 * use positions on the drawing first call FillIfNeeded to bring the drawing up to date.
 */
#include "controls/uDView.h"

#include "graphics/uDBitmap.h"
#include "storage/uDIniFile.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <vector>

namespace tallyra {
namespace {

using TTable = std::vector<QStringList>; // [row][column]

// A view on a table of texts that records every call outside the current counts.
class DViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The object name is also the section name under which Serialize reads and writes the
    // settings.
    View.setObjectName(QStringLiteral("View"));
    View.resize(400, 200);
    View.SetOnGetData([this](TDView& Sender, QString& Data, int Col, int Row, const QRect&) {
      ++Calls;
      if (Col < 0 || Col >= Sender.ColumnCount() || Row < 0 || Row >= Sender.RowCount())
        ++OutOfRange;
      // Rows beyond Table leave Data as it came, so a test can set a row count far larger than the
      // table.
      if (Row < static_cast<int>(Table.size()) && Col < Table[static_cast<std::size_t>(Row)].size())
        Data = Table[static_cast<std::size_t>(Row)][Col];
    });
  }
  // Columns are added to those already there, so a test that fills twice sets the column count to
  // 0 in between. Table is replaced before the row count, because the view may ask for texts as
  // soon as it has rows.
  void Fill(int Columns, TTable Rows) {
    for (int c = 0; c < Columns; ++c)
      View.AddColumn(QStringLiteral("C%1").arg(c), 60);
    Table = std::move(Rows);
    View.SetRowCount(static_cast<int>(Table.size()));
    View.DataChanged();
  }
  [[nodiscard]] std::vector<int> Shown() {
    // RowOrder is longer than the number of rows, since its size grows in powers of two, and it
    // holds filtered rows too; only this front part is shown.
    return {View.RowOrder().begin(), View.RowOrder().begin() + View.FilteredRowCount()};
  }
  // Row indexes marked, ascending.
  [[nodiscard]] std::vector<int> Selected() {
    // Goes over row indexes, not shown positions, so a marked row that a filter hides is listed as
    // well.
    std::vector<int> rows;
    for (int r = 0; r < View.RowCount(); ++r)
      if (View.SelectedRows()[static_cast<std::size_t>(r)] != 0)
        rows.push_back(r);
    return rows;
  }
  void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button = Qt::LeftButton,
             Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    // A move reports no held button even in the middle of a drag, so the view has to go by the
    // press it received before.
    const Qt::MouseButtons held =
        Type == QEvent::MouseButtonRelease || Type == QEvent::MouseMove ? Qt::NoButton : Button;
    QMouseEvent event(Type, QPointF(At), View.mapToGlobal(QPointF(At)),
                      Type == QEvent::MouseMove ? Qt::NoButton : Button, held, Modifiers);
    QApplication::sendEvent(&View, &event);
  }
  void Click(QPoint At, Qt::MouseButton Button = Qt::LeftButton,
             Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, At, Button, Modifiers);
    Mouse(QEvent::MouseButtonRelease, At, Button, Modifiers);
  }
  void Key(int Code, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Text = {}) {
    QKeyEvent event(QEvent::KeyPress, Code, Modifiers, Text);
    QApplication::sendEvent(&View, &event);
  }
  void Type(QChar Character) {
    // Key codes of letters follow each other from Key_A, so 'b' gives Key_A + 1; the function is
    // for the letters a to z. The text keeps the character as given, in its own case.
    Key(Qt::Key_A + (Character.toUpper().unicode() - u'A'), Qt::NoModifier, QString(Character));
  }
  // The middle of a cell (column position, row position) and of a header cell, unscrolled,
  // for columns of width 60.
  [[nodiscard]] QPoint Cell(int Column, int Position) const {
    // The header takes the first row height, hence Position + 1: position 0 has its middle at one
    // and a half row heights.
    return {60 * Column + 30, (Position + 1) * View.RowHeight() + View.RowHeight() / 2};
  }
  [[nodiscard]] QPoint Header(int Column) const { return {60 * Column + 30, View.RowHeight() / 2}; }

  TDView View;
  TTable Table;
  int Calls = 0;
  int OutOfRange = 0;
};

TEST_F(DViewTest, HeaderOnlyViewWithNoRowsShowsAllColumnsAndLeavesTheClipboard) {
  // With no rows at all the columns stay visible; it takes rows without text in a column to hide
  // it.
  Fill(3, {});
  QApplication::clipboard()->setText(QStringLiteral("kept"));
  View.FillIfNeeded();
  // Nothing is selected, so the copy must leave the clipboard alone and not empty it.
  View.CopySelection();
  EXPECT_EQ(View.FilteredRowCount(), 0);
  for (const TColumn& column : View.Columns())
    EXPECT_TRUE(column.Visible);
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
  // QRect's bottom() and right() are the last pixel inside, so 1 is added to get a height or
  // width.
  EXPECT_EQ(View.UserArea().bottom() + 1, View.RowHeight());
  EXPECT_EQ(View.IdealHeight(), View.RowHeight() + View.ScrollBarHHeight + 2);
}

TEST_F(DViewTest, EmptyColumnDisappearsAndReappearsWhenItGetsText) {
  Fill(3, {{"a", "", "c"}, {"d", "", "f"}});
  EXPECT_TRUE(View.Columns()[0].Visible);
  EXPECT_FALSE(View.Columns()[1].Visible);
  EXPECT_TRUE(View.Columns()[2].Visible);
  // Two visible columns of 60 make 120; the hidden one takes no room.
  EXPECT_EQ(View.UserArea().right() + 1, 120);
  // One text in any row is enough to bring the column back, giving 180.
  Table[1][1] = QStringLiteral("x");
  View.DataChanged();
  EXPECT_TRUE(View.Columns()[1].Visible);
  EXPECT_EQ(View.UserArea().right() + 1, 180);
}

TEST_F(DViewTest, EqualTextsKeepTheirOrderAndDescendingIsTheirReverse) {
  // Column 1 holds the row index, for reading only. The exact place of "B" and "-a" is left open;
  // only the order among equal texts is checked.
  Fill(2, {{"b", "0"}, {"a", "1"}, {"b", "2"}, {"a", "3"}, {"B", "4"}, {"-a", "5"}});
  View.SetSortBy(0);
  const std::vector<int> ascending = Shown();
  // Equal texts keep their row order; case and punctuation count.
  EXPECT_LT(std::find(ascending.begin(), ascending.end(), 1) - ascending.begin(),
            std::find(ascending.begin(), ascending.end(), 3) - ascending.begin());
  EXPECT_LT(std::find(ascending.begin(), ascending.end(), 0) - ascending.begin(),
            std::find(ascending.begin(), ascending.end(), 2) - ascending.begin());
  EXPECT_EQ(ascending.size(), 6U);
  View.SetSortKeys({0}, {1});
  std::vector<int> descending = Shown();
  std::reverse(descending.begin(), descending.end());
  // Descending is the ascending order turned round as a whole, ties included: rows 0 and 2, both
  // "b", come as 2, 0.
  EXPECT_EQ(descending, ascending);
  EXPECT_EQ(OutOfRange, 0);
}

TEST_F(DViewTest, SortComparesCaseAndPunctuation) {
  // Were case or punctuation ignored, the texts would tie and keep the order 0, 1, 2.
  for (const char* odd : {"Ab", "-ab"}) {
    Fill(1, {{"ab"}, {odd}, {"ab"}});
    View.SetSortKeys({0}, {0});
    // The collation decides whether the odd text goes before or after "ab", so both places are
    // accepted. In either case the two equal texts, rows 0 and 2, keep their order.
    const std::vector<int> order = Shown();
    EXPECT_TRUE(order == (std::vector<int>{1, 0, 2}) || order == (std::vector<int>{0, 2, 1}))
        << odd;
    // Fill adds columns, so the old one is removed before the next round.
    View.SetColumnCount(0);
  }
}

TEST_F(DViewTest, MultiKeySortHonoursEachKeysDirection) {
  const TTable rows = {{"x", "1", "p"}, {"y", "2", "q"}, {"x", "2", "r"},
                       {"y", "1", "s"}, {"x", "1", "t"}, {"y", "2", "u"}};
  // Sort keys from the most to the least important, a direction for each (1 is descending), and
  // the row indexes expected from top to bottom.
  struct TCase {
    std::vector<std::int32_t> Keys;
    std::vector<std::uint8_t> Orders;
    std::vector<int> Expected;
  };
  // Rows equal in every key follow the direction of the last one. Rows 0 and 4 are both x, 1: with
  // orders {0, 0} they come as 0, 4, and with {0, 1} as 4, 0. With {1, 0} they are 0, 4 again,
  // because the last key is ascending.
  const std::vector<TCase> cases = {
      {{0, 1}, {0, 0}, {0, 4, 2, 3, 1, 5}},       {{0, 1}, {0, 1}, {2, 4, 0, 5, 1, 3}},
      {{0, 1}, {1, 0}, {3, 1, 5, 0, 4, 2}},       {{0, 1}, {1, 1}, {5, 1, 3, 2, 4, 0}},
      {{1, 0, 2}, {1, 0, 1}, {2, 5, 1, 4, 0, 3}},
  };
  Fill(3, rows);
  for (const TCase& c : cases) {
    View.SetSortKeys(c.Keys, c.Orders);
    EXPECT_EQ(Shown(), c.Expected);
  }
  // An owner's handler that sorts ascending by its own values gives the same orders.
  View.SetOnColumnClick([this](TDView& Sender, const TColumn&) {
    // During the call SortBy() names the column to sort by. The handler always sorts ascending; a
    // descending direction is applied by the view.
    const int column = Sender.SortBy();
    // The sort must be stable, or the order made by the other keys would be lost among equal
    // values. It stops at FilteredRowCount because the entries behind are not shown rows.
    std::stable_sort(Sender.RowOrder().begin(),
                     Sender.RowOrder().begin() + Sender.FilteredRowCount(),
                     [&](int A, int B) { return Table[A][column] < Table[B][column]; });
  });
  for (const TCase& c : cases) {
    View.SetSortKeys(c.Keys, c.Orders);
    EXPECT_EQ(Shown(), c.Expected);
  }
}

TEST_F(DViewTest, ExceptionsFromTheHandlersAreReportedAndTheSortGoesOn) {
  Fill(1, {{"b"}, {"a"}, {"c"}});
  View.SetOnColumnClick([](TDView&, const TColumn&) { throw std::runtime_error("broken"); });
  View.SetSortKeys({0}, {1});
  // The handler throws before it sorts anything, so the rows stay 0, 1, 2 and the descending
  // direction turns them round. By their texts they would be 2, 0, 1.
  EXPECT_EQ(Shown(), (std::vector<int>{2, 1, 0}));
  // Without a click handler the view sorts by the texts itself again, which makes it ask the data
  // handler below.
  View.SetOnColumnClick({});
  View.SetOnGetData([](TDView&, QString& Data, int, int Row, const QRect&) {
    // Row 0 gives "3", row 1 "2" and row 2 "1", so ascending order is 2, 1, 0.
    Data = QString::number(3 - Row);
    if (Row == 1)
      throw std::runtime_error("bad row");
  });
  // Row 1 throws after giving its text, which still counts.
  View.SetSortKeys({0}, {0});
  EXPECT_EQ(Shown(), (std::vector<int>{2, 1, 0}));
  View.SelectAll();
  EXPECT_EQ(View.SelectionText(), QStringLiteral("1\r\n2\r\n3\r\n"));
}

TEST_F(DViewTest, SerializeRepairsRepeatedAndOutOfRangeOrdersAndDropsBadSortKeys) {
  Fill(4, {});
  TDIniFile ini;
  const QString section = QStringLiteral("View");
  const std::vector<std::pair<const char*, const char*>> keys = {
      {"Order0", "2"},      {"Order1", "2"},   {"Order2", "-5"},    {"Order3", "9"},
      {"SortByCount", "3"}, {"SortBy", "1"},   {"SortBySwap", "1"}, {"SortBy1", "7"},
      {"SortBy2", "-1"},    {"Width0", "100"}, {"Width3", "-4"}};
  for (const auto& [name, value] : keys)
    ini.WriteString(section, QString::fromLatin1(name), QString::fromLatin1(value));
  // The flag false reads the settings into the view; true writes them out.
  View.Serialize(ini, false);
  // Position 0 takes column 2. The repeated 2, the -5 and the 9 are not usable, so positions 1 to
  // 3 get the columns still free in ascending order: 0, 1, 3.
  EXPECT_EQ(View.ColumnOrder(), (std::vector<std::int32_t>{2, 0, 1, 3}));
  // Of the three keys only column 1 exists; 7 and -1 are dropped without leaving a gap, and the
  // direction stays with its key.
  EXPECT_EQ(View.SortByIndexes(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(View.SortByOrders(), (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(View.Columns()[0].Width, 100);
  // A negative width is raised to 0.
  EXPECT_EQ(View.Columns()[3].Width, 0);

  // Saved and read back by a fresh view.
  View.Serialize(ini, true);
  // The repaired order is written back, replacing the repeated 2 read before.
  EXPECT_EQ(ini.ReadString(section, QStringLiteral("Order1"), {}), QStringLiteral("0"));
  TDView other;
  // The same name is needed to find the same section.
  other.setObjectName(QStringLiteral("View"));
  for (int c = 0; c < 4; ++c)
    other.AddColumn(QStringLiteral("C"), 60);
  other.Serialize(ini, false);
  EXPECT_EQ(other.ColumnOrder(), View.ColumnOrder());
  EXPECT_EQ(other.SortByIndexes(), View.SortByIndexes());
  EXPECT_EQ(other.SortByOrders(), View.SortByOrders());
}

TEST_F(DViewTest, SerializeKeepsTheGoodSortKeysAfterABadOneAndEachColumnOnce) {
  Fill(2, {});
  TDIniFile ini;
  for (const auto& [name, value] : {std::pair{"SortByCount", "3"},
                                    {"SortBy", "5"},
                                    {"SortBy1", "0"},
                                    {"SortBy2", "1"},
                                    {"SortBySwap2", "1"}})
    ini.WriteString(QStringLiteral("View"), QString::fromLatin1(name), QString::fromLatin1(value));
  View.Serialize(ini, false);
  // The first slot names column 5 of two and is dropped, and the keys behind it move up. The
  // descending flag of slot 2 goes with its column 1, so the orders are 0, 1.
  EXPECT_EQ(View.SortByIndexes(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(View.SortByOrders(), (std::vector<std::uint8_t>{0, 1}));
  // The empty slots of a count far beyond any view start on the first column, which is
  // already a key: each column stays a key once.
  ini.WriteString(QStringLiteral("View"), QStringLiteral("SortByCount"),
                  QStringLiteral("2000000000"));
  ini.WriteString(QStringLiteral("View"), QStringLiteral("SortBy1"), QStringLiteral("1"));
  // Slot 0 still names column 5 and is dropped, slot 1 gives column 1, slot 2 repeats it and a
  // later empty slot gives column 0: two keys in all, whatever the count says.
  View.Serialize(ini, false);
  // SortBySwap1 is missing: slot 1 keeps its descending direction from the first read.
  EXPECT_EQ(View.SortByIndexes(), (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(View.SortByOrders(), (std::vector<std::uint8_t>{1, 0}));
}

TEST_F(DViewTest, SerializeWithoutSortKeysEndsWithOneAscendingKeyOnTheFirstColumn) {
  Fill(2, {});
  TDIniFile ini;
  View.Serialize(ini, false);
  // With no sort entry in the settings the result is one key, not an empty list.
  EXPECT_EQ(View.SortByIndexes(), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(View.SortByOrders(), (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(View.ColumnOrder(), (std::vector<std::int32_t>{0, 1}));
}

TEST_F(DViewTest, CopySelectionGivesTabSeparatedLinesInShownOrder) {
  Fill(4, {{"a", "b", "", "c"}, {"x", "y", "", "z"}, {"d", "e", "", "f"}});
  TDIniFile ini;
  // Order1 and Order2 are not given and keep their columns, so the shown order is 3, 1, 2, 0.
  ini.WriteString(QStringLiteral("View"), QStringLiteral("Order0"), QStringLiteral("3"));
  ini.WriteString(QStringLiteral("View"), QStringLiteral("Order3"), QStringLiteral("0"));
  ini.WriteString(QStringLiteral("View"), QStringLiteral("SortByCount"), QStringLiteral("0"));
  View.Serialize(ini, false);
  View.SetSortKeys({0}, {1});
  // Marks are set by row index: these are the rows of "a" and "d".
  View.SelectedRows()[0] = 1;
  View.SelectedRows()[2] = 1;
  View.CopySelection();
  // Sorted descending by the first column the rows are x, d, a, so the line of "d" comes before
  // that of "a". The empty column 2 is hidden and leaves no extra tab, and every line ends with CR
  // LF, the last one too.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("f\te\td\r\nc\tb\ta\r\n"));
  EXPECT_EQ(View.SelCount(), 2);
}

TEST_F(DViewTest, RowArraysGrowInPowersOfTwoAndNewRowsStartUnselected) {
  Fill(1, {});
  // A row count and the size the row arrays must have after it. The steps run on one view, so each
  // starts from the size the previous step left.
  struct TStep {
    int Count;
    std::size_t Capacity;
  };
  // The smallest size is 8 and 9 rows need 16. Going down to 3 keeps 16; only a count of 0 frees
  // the arrays, after which 1 row starts at 8 again.
  for (const TStep s : {TStep{5, 8}, TStep{9, 16}, TStep{3, 16}, TStep{0, 0}, TStep{1, 8}}) {
    View.SetRowCount(s.Count);
    EXPECT_EQ(View.RowOrder().size(), s.Capacity) << s.Count;
  }
  View.SetRowCount(4);
  View.SelectAll();
  View.SetRowCount(2);
  View.SetRowCount(4);
  // Rows 2 and 3 were selected before the count was lowered. When they come back they start
  // unmarked, so only rows 0 and 1 remain.
  EXPECT_EQ(View.SelCount(), 2);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(DViewTest, TextFilterShowsMatchingRowsAndClearingShowsAll) {
  Fill(2, {{"Žluťoučký", "kůň"}, {"pes", "kočka"}, {"kun", "x"}});
  // The pattern has no accents and still finds row 0 by its second column: a match ignores accents
  // and may be in any column.
  View.TextFilter().SetPattern(QStringLiteral("kun"));
  EXPECT_EQ(Shown(), (std::vector<int>{0, 2}));
  View.SelectAll();
  // SelectAll takes only the shown rows, so "pes" is not copied.
  EXPECT_EQ(View.SelectionText(), QString::fromUtf8("Žluťoučký\tkůň\r\nkun\tx\r\n"));
  View.TextFilter().Clear();
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
}

// The owner's filter and its hook on the shown order, beside the text filter.
TEST_F(DViewTest, TheOwnersFilterHidesRowsWithTheTextFilterAndTheOwnerSeesTheFinalOrder) {
  Fill(1, {{"apple"}, {"avocado"}, {"banana"}, {"apricot"}});
  std::vector<int> seen;
  View.SetOnShowRow([](int Row) { return Row != 1; });
  View.SetOnOrdered([&](TDView& Sender) {
    // The hook is called when filtering and sorting are done, so what it copies equals the order
    // the view ends up with.
    seen.assign(Sender.RowOrder().begin(), Sender.RowOrder().begin() + Sender.FilteredRowCount());
  });
  // Has the rows filtered again, now with the owner's filter in place.
  View.DataChanged();
  EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(seen, Shown());
  // Reports the text filter alone; a row hidden by the owner's filter does not count.
  EXPECT_FALSE(View.TextFilterApplied());
  View.TextFilter().SetPattern(QStringLiteral("a"));
  EXPECT_TRUE(View.TextFilterApplied());
  // "banana" contains an "a" but does not begin with one, so the pattern leaves it out; "avocado"
  // would match but stays hidden by the owner.
  EXPECT_EQ(Shown(), (std::vector<int>{0, 3}));
  EXPECT_EQ(seen, Shown());
  View.SetSortKeys({0}, {1});
  EXPECT_EQ(Shown(), (std::vector<int>{3, 0}));
  EXPECT_EQ(seen, Shown());
}

// The last column shown takes the width left, also when it was not the last one added.
TEST_F(DViewTest, TheLastShownColumnStretchesWhateverItsIndex) {
  View.SetStretchLastColumn(true);
  Fill(3, {{"a", "b", "c"}});
  // The shown order becomes 2, 0, 1, so column 1 is now last. Columns() keeps the order in which
  // columns were added, hence index 1 below.
  View.MoveColumn(2, 0);
  View.UpdateColumnWidths();
  EXPECT_EQ(View.Columns()[2].RealWidth, 60);
  EXPECT_GT(View.Columns()[1].RealWidth, 60);
}

TEST_F(DViewTest, PaintAsksOnlyForVisibleCellsAndNeverOutsideTheCounts) {
  Fill(3, {});
  Table.assign(10, QStringList{"a", "b", "c"});
  View.SetRowCount(1'000'000);
  // Drops the calls made while the row count was set, so that only those of the drawing are
  // counted.
  Calls = 0;
  View.Invalidate();
  View.FillIfNeeded();
  // One more than the whole rows that fit, for a row cut off at the lower edge. Three columns then
  // allow three calls for each.
  const int visibleRows = View.height() / View.RowHeight() + 1;
  EXPECT_GT(Calls, 0);
  EXPECT_LE(Calls, 3 * visibleRows);
  // Lowering the count leaves no call for rows that are gone.
  View.SetRowCount(2);
  View.Invalidate();
  View.FillIfNeeded();
  // Covers all calls so far, also those made while the count went from a million down to 2.
  EXPECT_EQ(OutOfRange, 0);
}

TEST_F(DViewTest, ZoomScalesRealWidthsAndRowHeight) {
  Fill(2, {});
  const int rowHeight = View.RowHeight();
  View.SetZoom(2);
  // Width stays the unscaled value, and RealWidth is Width times the zoom.
  EXPECT_EQ(View.Columns()[0].RealWidth, 120);
  EXPECT_GT(View.RowHeight(), rowHeight);
  View.SetZoom(1);
  EXPECT_EQ(View.Columns()[0].RealWidth, 60);
  EXPECT_EQ(View.RowHeight(), rowHeight);
}

TEST_F(DViewTest, OptimalColumnsWidthFitsTheWidestTextWholeAtEveryZoom) {
  const QString wide = QStringLiteral("a rather wide text && more");
  Fill(3, {{"a", wide, ""}, {"bb", "c", ""}});
  // A hidden column is not measured, so this width must still be there after each round.
  View.Columns()[2].Width = 77; // hidden: all its cells are empty
  for (const double zoom : {1.0, 2.0, 3.0}) {
    View.SetZoom(zoom);
    View.OptimalColumnsWidth();
    const QFontMetrics metrics(View.DrawFont());
    // The view draws "&&" as a single "&", so the text is measured in the form in which it is
    // drawn.
    const int drawn = metrics.horizontalAdvance(StripAccessKeys(wide));
    // The text and the cell's margins on both sides fit into the drawn width.
    EXPECT_GE(View.Columns()[1].RealWidth, drawn + 2 * CellTextMargin) << zoom;
    // Width is a whole number before the zoom, so rounding it up can add nearly one unscaled
    // pixel. If 301 were needed at zoom 3, Width would be 101 and the drawn width 303.
    EXPECT_LE(View.Columns()[1].RealWidth, drawn + 2 * CellTextMargin + static_cast<int>(zoom))
        << zoom;
    EXPECT_EQ(View.Columns()[2].Width, 77) << zoom;
  }
  // Without rows the widths stay.
  View.SetZoom(1);
  const int before = View.Columns()[1].Width;
  View.SetRowCount(0);
  View.OptimalColumnsWidth();
  EXPECT_EQ(View.Columns()[1].Width, before);
}

TEST_F(DViewTest, ADamagedZoomInTheSettingsLeavesZoomOne) {
  Fill(2, {{"a", "b"}});
  const int rowHeight = View.RowHeight();
  // A zoom of 0 or below would leave no usable widths or row heights, so reading it falls back to
  // 1.
  for (const char* zoom : {"0", "-2"}) {
    TDIniFile ini;
    ini.WriteString(QStringLiteral("View"), QStringLiteral("Zoom"), QString::fromLatin1(zoom));
    View.Serialize(ini, false);
    View.Invalidate();
    View.FillIfNeeded();
    EXPECT_EQ(View.Zoom(), 1.0) << zoom;
    EXPECT_EQ(View.Columns()[0].RealWidth, 60) << zoom;
    EXPECT_EQ(View.RowHeight(), rowHeight) << zoom;
    EXPECT_EQ(View.UserWidth, 120) << zoom;
  }
}

// --- Mouse and keyboard ---

TEST_F(DViewTest, HitTestFindsRowsHeaderCellsAndResizeZones) {
  Fill(3, {{"a", "b", "c"}, {"d", "e", "f"}});
  View.FillIfNeeded();
  // Row 0 begins at y = h, under the header, row 1 at 2 * h, and the area below the two rows at 3
  // * h.
  const int h = View.RowHeight();
  // A point, the kind of place it must be taken for, and the column and row found there; -1 stands
  // for none.
  struct TCase {
    QPoint At;
    TViewAction Where;
    int Column, Row;
  };
  // Borders lie at x = 60, 120 and 180. A few pixels on either side belong to the column on the
  // left, so 57 and 63 both resize column 0. Below the rows the column is still found, at 250 not
  // even that.
  const std::vector<TCase> cases = {
      {{30, h + 2}, vaRow, 0, 0},       {{130, 2 * h + 2}, vaRow, 2, 1},
      {{90, 2}, vaColumnClick, 1, -1},  {{57, 2}, vaColumnResize, 0, -1},
      {{63, 2}, vaColumnResize, 0, -1}, {{120, 2}, vaColumnResize, 1, -1},
      {{50, 3 * h + 2}, vaNone, 0, -1}, {{250, h + 2}, vaNone, -1, -1},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(View.HitTest(c.At.x(), c.At.y()), c.Where) << c.At.x() << "," << c.At.y();
    EXPECT_EQ(View.HitColumn(), c.Column) << c.At.x() << "," << c.At.y();
    EXPECT_EQ(View.HitRow(), c.Row) << c.At.x() << "," << c.At.y();
  }
}

TEST_F(DViewTest, HeaderClicksSortUpThenDownAndCtrlAddsARankedKey) {
  Fill(2, {{"b", "2"}, {"a", "1"}, {"b", "1"}, {"a", "2"}});
  View.FillIfNeeded();
  // The first click on a column sorts ascending and the next one descending, turning the ascending
  // order round.
  Click(Header(0));
  EXPECT_EQ(View.SortMark(0), QStringLiteral("▲"));
  EXPECT_EQ(Shown(), (std::vector<int>{1, 3, 0, 2}));
  Click(Header(0));
  EXPECT_EQ(View.SortMark(0), QStringLiteral("▼"));
  EXPECT_EQ(Shown(), (std::vector<int>{2, 0, 3, 1}));
  // Ties of the first key are sorted by the second, ascending.
  Click(Header(1), Qt::LeftButton, Qt::ControlModifier);
  // The number in the mark is the rank of the key, shown here for the second of two.
  EXPECT_EQ(View.SortMark(1), QStringLiteral("▲2"));
  EXPECT_EQ(Shown(), (std::vector<int>{2, 0, 1, 3}));
  // Ctrl on a column that is already a key reverses that key alone. The rows of "b" become 0, 2
  // and those of "a" 3, 1, while "b" stays above "a".
  Click(Header(1), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(View.SortMark(1), QStringLiteral("▼2"));
  EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 3, 1}));
  // A plain click leaves one key.
  Click(Header(1));
  EXPECT_EQ(View.SortByIndexes(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(View.SortMark(0), QString());
  // A column that cannot be sorted ignores clicks.
  View.Columns()[0].Click = false;
  Click(Header(0));
  EXPECT_EQ(View.SortByIndexes(), (std::vector<std::int32_t>{1}));
}

TEST_F(DViewTest, HeaderPressAndReleaseSortsOnlyWithLessThanThreePixelsOfMovement) {
  // From three pixels on, in either direction, the press counts as dragging the column. Here the
  // drag ends over the same column, so neither the sort nor the order changes.
  for (const auto& [dx, sorts] : {std::pair{2, true}, std::pair{3, false}, std::pair{-3, false}}) {
    // The view is used again in each round: its columns go first because Fill adds to them, and
    // the sort keys below because a round checks whether any were made.
    View.SetColumnCount(0);
    Fill(2, {{"b", "x"}, {"a", "y"}});
    View.SetSortKeys({}, {});
    View.FillIfNeeded();
    Mouse(QEvent::MouseButtonPress, Header(0));
    Mouse(QEvent::MouseMove, Header(0) + QPoint(dx, 0));
    Mouse(QEvent::MouseButtonRelease, Header(0) + QPoint(dx, 0));
    EXPECT_EQ(View.SortByIndexes().empty(), !sorts) << dx;
    EXPECT_EQ(View.ColumnOrder(), (std::vector<std::int32_t>{0, 1})) << dx;
  }
}

TEST_F(DViewTest, DraggingAHeaderCellMovesTheColumnAndTheSavedOrderFollows) {
  Fill(3, {{"a", "b", "c"}});
  View.FillIfNeeded();
  Mouse(QEvent::MouseButtonPress, Header(0));
  Mouse(QEvent::MouseMove, Header(2));
  Mouse(QEvent::MouseButtonRelease, Header(2));
  // The list gives the column at each position. Column 0 dropped on the last header goes to the
  // end and the two others move up.
  EXPECT_EQ(View.ColumnOrder(), (std::vector<std::int32_t>{1, 2, 0}));
  EXPECT_TRUE(View.SortByIndexes().empty());
  View.SelectAll();
  // Copied text follows the shown order of the columns, not the order in which they were added.
  EXPECT_EQ(View.SelectionText(), QStringLiteral("b\tc\ta\r\n"));
  TDIniFile ini;
  View.Serialize(ini, true);
  for (const auto& [key, value] : {std::pair{"Order0", "1"}, {"Order1", "2"}, {"Order2", "0"}})
    EXPECT_EQ(ini.ReadString(QStringLiteral("View"), QString::fromLatin1(key), {}),
              QString::fromLatin1(value));
}

TEST_F(DViewTest, ResizingFollowsTheMouseEscRestoresAndDoubleClickFitsTheWidestText) {
  Fill(2, {{"a", "x"}, {"a much longer text than fits", "y"}});
  View.FillIfNeeded();
  // One pixel to the left of the border at 60, inside its resize zone.
  const QPoint border(59, 2);
  Mouse(QEvent::MouseButtonPress, border);
  Mouse(QEvent::MouseMove, QPoint(100, 2));
  // The width grows by the distance moved since the press: 60 + (100 - 59) = 101. The column to
  // the right keeps its width.
  EXPECT_EQ(View.Columns()[0].Width, 101);
  EXPECT_EQ(View.Columns()[1].RealWidth, 60);
  Mouse(QEvent::MouseMove, QPoint(-20, 2));
  // 60 + (-20 - 59) would be negative; the width stops at 3 so that the column can still be
  // grabbed.
  EXPECT_EQ(View.Columns()[0].Width, 3);
  // Esc brings back the width from before the press and ends the resizing, so the next move
  // changes nothing although the button has not been released.
  Key(Qt::Key_Escape);
  EXPECT_EQ(View.Columns()[0].Width, 60);
  Mouse(QEvent::MouseMove, QPoint(150, 2));
  EXPECT_EQ(View.Columns()[0].Width, 60);
  Mouse(QEvent::MouseButtonRelease, QPoint(150, 2));
  // A press in the resize zone is no header click, so its release must not sort.
  EXPECT_TRUE(View.SortByIndexes().empty());

  View.Invalidate();
  View.FillIfNeeded();
  const int widest = QFontMetrics(View.DrawFont())
                         .horizontalAdvance(QStringLiteral("a much longer text than fits"));
  // The four events Qt sends for a double click: press, release, double click and a second
  // release.
  Mouse(QEvent::MouseButtonPress, border);
  Mouse(QEvent::MouseButtonRelease, border);
  Mouse(QEvent::MouseButtonDblClick, border);
  Mouse(QEvent::MouseButtonRelease, border);
  EXPECT_EQ(View.Columns()[0].Width, widest + 6);
  EXPECT_TRUE(View.SortByIndexes().empty());
}

TEST_F(DViewTest, ShiftDownExtendsTheRangeFromTheAnchorAndCtrlSpaceTogglesOnlyTheCurrentRow) {
  Fill(1, TTable(9, QStringList{"r"}));
  View.FillIfNeeded();
  Click(Cell(0, 3));
  EXPECT_EQ(Selected(), (std::vector<int>{3}));
  // Each step selects from the clicked row 3, the anchor, to the new current row and replaces the
  // previous range. This is why Up makes the range shorter again.
  for (int i = 0; i < 3; ++i)
    Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(View.ActualRow(), 6);
  Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5}));
  // The current row is 5 now; Ctrl+Space changes its mark alone and leaves the rest of the range.
  Key(Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4}));
  Key(Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5}));
  // A plain move selects the new row alone.
  Key(Qt::Key_Down);
  EXPECT_EQ(Selected(), (std::vector<int>{6}));
  // The click was on a cell of column 0, but after these keys no column is current.
  EXPECT_EQ(View.ActualColumn(), -1);
}

TEST_F(DViewTest, ARightClickKeepsASelectionOnASelectedRowAndSelectsAnUnselectedOne) {
  Fill(1, TTable(6, QStringList{"r"}));
  View.FillIfNeeded();
  Click(Cell(0, 1));
  Click(Cell(0, 2), Qt::LeftButton, Qt::ControlModifier);
  // Row 2 is part of the selection, so a right click on it leaves both rows for a menu to act on.
  Click(Cell(0, 2), Qt::RightButton);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
  Click(Cell(0, 4), Qt::RightButton);
  EXPECT_EQ(Selected(), (std::vector<int>{4}));
  // A click below the last row clears the selection.
  Click(Cell(0, 8));
  EXPECT_TRUE(Selected().empty());
}

TEST_F(DViewTest, APressWhileTheScrollBarIsDraggedLeavesTheSelection) {
  Fill(1, TTable(100, QStringList{"r"}));
  View.FillIfNeeded();
  Click(Cell(0, 1));
  // The middle of the slider: half a bar's width from the right edge and halfway between the
  // slider's two ends.
  const QPoint slider(View.width() - View.ScrollBarVWidth / 2,
                      (View.SliderVY1 + View.SliderVY2) / 2);
  Mouse(QEvent::MouseButtonPress, slider);
  ASSERT_EQ(View.MouseAction, mwScrollV);
  // While the left button drags the slider, the right press on row 3 must not select it; the same
  // click does so once the drag is over.
  Mouse(QEvent::MouseButtonPress, Cell(0, 3), Qt::RightButton);
  EXPECT_EQ(Selected(), (std::vector<int>{1}));
  Mouse(QEvent::MouseButtonRelease, Cell(0, 3), Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, slider);
  Click(Cell(0, 3), Qt::RightButton);
  EXPECT_EQ(Selected(), (std::vector<int>{3}));
}

TEST_F(DViewTest, TypeAheadFindsByTheGrowingTextAndByARepeatedFirstCharacter) {
  Fill(2, {{"x", "0"}, {"Alpha", "1"}, {"b", "2"}, {"abc", "3"}, {"Apple", "4"}, {"ab", "5"}});
  View.FillIfNeeded();
  // No current column yet: typing finds nothing.
  Type(u'a');
  EXPECT_EQ(View.ActualRow(), -1);
  // Typing searches in the current column, which this click sets, and starts from the clicked row
  // 0.
  Click(Cell(0, 0));
  Type(u'a');
  EXPECT_EQ(View.ActualRow(), 1);
  Type(u'b');
  // The text is now "ab". Alpha does not begin with it, so the search moves on to "abc" in row 3;
  // case does not matter, as Alpha was found by "a".
  EXPECT_EQ(View.ActualRow(), 3);
  EXPECT_EQ(Selected(), (std::vector<int>{3}));
  EXPECT_EQ(View.SearchText(), QStringLiteral("ab"));
  // Nothing begins with "abz", so the search text starts anew with "z". That finds nothing either,
  // and the current row stays.
  Type(u'z');
  EXPECT_EQ(View.ActualRow(), 3);
  EXPECT_EQ(View.SearchText(), QStringLiteral("z"));
  Key(Qt::Key_Escape);
  EXPECT_EQ(View.SearchText(), QString());

  Click(Cell(0, 0));
  std::vector<int> visited;
  // "aa" begins no text, so repeating the first character goes to the next row that begins with
  // it. After row 5 the search wraps round to row 1.
  for (int i = 0; i < 5; ++i) {
    Type(u'a');
    visited.push_back(View.ActualRow());
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 3, 4, 5, 1}));
  EXPECT_EQ(View.ActualColumn(), 0);
}

TEST_F(DViewTest, UnderAFilterRangesCopiesSelectAllAndInvertCoverOnlyTheShownRows) {
  Fill(1, {{"ka"}, {"x"}, {"kb"}, {"y"}, {"kc"}});
  View.TextFilter().SetPattern(QStringLiteral("k"));
  View.FillIfNeeded();
  Click(Cell(0, 0));
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  // The range runs over shown positions 0 to 2, which are rows 0, 2 and 4; the hidden rows between
  // them stay unmarked.
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 4}));
  View.SelectRow(-1);
  View.SelectedRows()[1] = 1; // marked before the filter hid it
  View.SelectAll();
  // Three shown rows and the hidden row 1, whose mark SelectAll does not touch. SelectionText and
  // ShownSelection leave that row out.
  EXPECT_EQ(View.SelCount(), 4);
  EXPECT_EQ(View.SelectionText(), QStringLiteral("ka\r\nkb\r\nkc\r\n"));
  // One entry for each row index, with 0 for a hidden row even if it is marked.
  EXPECT_EQ(View.ShownSelection(), (std::vector<std::uint8_t>{1, 0, 1, 0, 1}));
  View.SelectInvert();
  EXPECT_EQ(View.ShownSelection(), (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(View.SelCount(), 1); // the hidden mark is left as it was
  // Unlike SelectInvert, this clears hidden marks too.
  View.DeselectAll();
  EXPECT_EQ(View.SelCount(), 0);
}

TEST_F(DViewTest, ADoubleClickAndEnterCallTheDoubleClickHandlerOverARow) {
  Fill(1, {{"a"}, {"b"}, {"c"}});
  View.FillIfNeeded();
  std::vector<TViewAction> calls;
  View.SetOnDblClick([&](TDView& Sender) { calls.push_back(Sender.Where()); });
  Click(Cell(0, 1));
  Mouse(QEvent::MouseButtonDblClick, Cell(0, 1));
  Mouse(QEvent::MouseButtonRelease, Cell(0, 1));
  EXPECT_EQ(Selected(), (std::vector<int>{1}));
  // Puts the mouse below the last row. Enter acts on the current row, so the handler must see
  // vaRow in Where() all the same.
  Mouse(QEvent::MouseMove, Cell(0, 7));
  Key(Qt::Key_Return);
  EXPECT_EQ(calls, (std::vector<TViewAction>{vaRow, vaRow}));
  EXPECT_EQ(View.ActualRow(), 1);
}

TEST_F(DViewTest, KeysMoveTheCurrentRowOrScrollWithScrollLock) {
  Fill(1, TTable(100, QStringList{"r"}));
  View.FillIfNeeded();
  // The whole rows that fit below the header, which takes one row height of the view.
  const int page = (View.NowMaxHeight() - View.RowHeight()) / View.RowHeight();
  // No row is current at first, so Down goes to row 0.
  Key(Qt::Key_Down);
  EXPECT_EQ(View.ActualRow(), 0);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(View.ActualRow(), page);
  Key(Qt::Key_End);
  EXPECT_EQ(View.ActualRow(), 99);
  // The current row is scrolled into view below the header.
  EXPECT_EQ(View.OfsY(), View.MaxOfsY);
  Key(Qt::Key_Down);
  EXPECT_EQ(View.ActualRow(), 99);
  Key(Qt::Key_Home);
  EXPECT_EQ(View.ActualRow(), 0);
  EXPECT_EQ(View.OfsY(), 0);

  // The hook replaces the view's own knowledge of Scroll Lock. With it on, the keys scroll and the
  // current row stays at 0.
  SetScrollLockHook([] { return true; });
  Key(Qt::Key_Down);
  EXPECT_EQ(View.OfsY(), View.RowHeight());
  Key(Qt::Key_PageDown);
  // The page is added to the one row scrolled by the Down key before.
  EXPECT_EQ(View.OfsY(), View.RowHeight() * (1 + page));
  Key(Qt::Key_End);
  EXPECT_EQ(View.OfsY(), View.MaxOfsY);
  EXPECT_EQ(View.ActualRow(), 0);
  // The hook is set for the whole program and not for this view, so it is removed before other
  // tests run.
  SetScrollLockHook({});

  // Without a hook the view follows the Scroll Lock presses it receives; holding the key
  // toggles once.
  ASSERT_FALSE(ScrollLockOn());
  Key(Qt::Key_ScrollLock);
  // The last argument marks the event as an auto-repeat, as sent while a key is held; it must not
  // toggle a second time.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_ScrollLock, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(&View, &repeat);
  EXPECT_TRUE(ScrollLockOn());
  const int before = View.OfsY();
  Key(Qt::Key_Up);
  EXPECT_EQ(View.OfsY(), before - View.RowHeight());
  EXPECT_EQ(View.ActualRow(), 0);
  // ScrollLockOn() is not tied to a view, so the state is put back for the tests that follow.
  Key(Qt::Key_ScrollLock);
  EXPECT_FALSE(ScrollLockOn());
}

TEST_F(DViewTest, ZoomTwoDrawsDoubleWidthsAndRowsOfTheDoubledFont) {
  Fill(2, {{"a", "b"}});
  // Taken before the zoom, since DrawFont follows it; the expected font is built from this one.
  QFont font = View.DrawFont();
  View.SetZoom(2);
  View.FillIfNeeded();
  // QFontInfo gives the size in pixels also for a font that is set in points, where QFont's own
  // pixelSize() is -1.
  font.setPixelSize(2 * QFontInfo(font).pixelSize());
  // The text height doubles with the font, but the 5 pixels added to it are not scaled.
  EXPECT_EQ(View.RowHeight(), QFontMetrics(font).height() + 5);
  EXPECT_EQ(View.UserWidth, 240);
  // Column 0 covers x from 0 to 119 at this zoom. 110 would be in column 1 if the unscaled width
  // of 60 were used.
  EXPECT_EQ(View.HitTest(110, View.RowHeight() + 1), vaRow);
  EXPECT_EQ(View.HitColumn(), 0);
  EXPECT_EQ(View.HitTest(130, View.RowHeight() + 1), vaRow);
  EXPECT_EQ(View.HitColumn(), 1);
}

TEST_F(DViewTest, AKeyboardMoveAtZoomTwoKeepsTheHorizontalScroll) {
  Fill(3, TTable(50, QStringList{"a", "b", "c"}));
  // Three columns of 200 are 1200 pixels wide at zoom 2, far more than the 400 of the view, so
  // there is something to scroll.
  for (TColumn& column : View.Columns())
    column.Width = 200;
  View.SetZoom(2);
  View.FillIfNeeded();
  ASSERT_GT(View.MaxOfsX, 0);
  for (const int x : {View.MaxOfsX, View.MaxOfsX / 2}) {
    View.ScrollTo(x, 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(View.OfsX(), x);
    // Far down the list the rows scroll into view below the header.
    Key(Qt::Key_End);
    EXPECT_EQ(View.OfsX(), x);
    // 50 rows and the header make 51 row heights, so the last row ends exactly at the lower edge
    // of the visible area.
    EXPECT_EQ(View.OfsY() + View.NowMaxHeight(), 51 * View.RowHeight());
    Key(Qt::Key_Home);
  }
}

// --- Drawing ---

TEST_F(DViewTest, PaintShowsOddRowsGridLinesSelectionAndTheWorkspaceBeyond) {
  Fill(2, {{"", "x"}, {"", "y"}, {"", "z"}});
  // A blank gives the first column a text, so that it is not hidden, and still draws nothing over
  // the pixels checked below.
  Table[0][0] = QStringLiteral(" ");
  View.DataChanged();
  View.SelectedRows()[2] = 1;
  View.Invalidate();
  View.FillIfNeeded();
  const QImage& image = View.Bitmap();
  const QPalette& colours = View.palette();
  const int h = View.RowHeight();
  const QColor base = colours.color(QPalette::Base);
  // Pixels inside the first column (whose texts are blank), away from the text.
  EXPECT_EQ(image.pixel(20, h + h / 2), base.rgb());
  EXPECT_EQ(image.pixel(20, 2 * h + h / 2), ScaleColor(base, 63109).rgb());
  // An unfocused selection stays visible: half highlight, half base, unlike any other row.
  const QColor highlight = colours.color(QPalette::Highlight);
  const QColor unfocused((highlight.red() + base.red()) / 2, (highlight.green() + base.green()) / 2,
                         (highlight.blue() + base.blue()) / 2);
  EXPECT_EQ(image.pixel(20, 3 * h + h / 2), unfocused.rgb());
  EXPECT_NE(unfocused.rgb(), base.rgb());
  EXPECT_NE(unfocused.rgb(), colours.color(QPalette::Button).rgb());
  // The grid lines are the last pixels of a cell: x = 59 in a column 60 wide and y = 2 * h - 1 in
  // the row that starts at h.
  EXPECT_EQ(image.pixel(59, h + h / 2), colours.color(QPalette::Button).rgb()); // grid line
  EXPECT_EQ(image.pixel(20, 2 * h - 1), colours.color(QPalette::Button).rgb());
  // x = 300 is beyond both columns, which end at 120, and y = 5 * h is below the last row, which
  // ends at 4 * h.
  EXPECT_EQ(image.pixel(300, h + h / 2), View.Color().rgb());
  EXPECT_EQ(image.pixel(20, 5 * h), View.Color().rgb());
}

TEST_F(DViewTest, WhatAHandlerSetsOnTheCanvasHoldsForItsOwnCell) {
  Fill(2, {{"a", "b"}, {"c", "d"}});
  View.Columns()[0].OwnDraw = true;
  std::vector<bool> boldSeen;
  View.SetOnGetData([&](TDView& Sender, QString& Data, int Col, int, const QRect& Rect) {
    QPainter* canvas = Sender.Canvas();
    // The view also asks for texts when it is not drawing. There is then no canvas or no area to
    // draw in, so such calls only give the text and are not recorded.
    if (canvas == nullptr || Rect.isEmpty()) {
      Data = QStringLiteral("x");
      return;
    }
    boldSeen.push_back(canvas->font().bold());
    if (Col == 0) {
      // An owner-drawn cell filled by the owner, leaving its state behind.
      canvas->fillRect(Rect, Qt::red);
      QFont bold = canvas->font();
      bold.setBold(true);
      canvas->setFont(bold);
      canvas->setClipRect(Rect);
    }
    Data = QStringLiteral("x");
  });
  View.Invalidate();
  View.FillIfNeeded();
  // Two rows of two columns, each drawn once.
  ASSERT_EQ(boldSeen.size(), 4U);
  for (const bool bold : boldSeen)
    EXPECT_FALSE(bold);
  // The second column's background is drawn although the first cell set a clip.
  const int h = View.RowHeight();
  // x = 110 lies in the second column, clear of its short text. A clip left over from the first
  // cell would have kept the background from being drawn there.
  EXPECT_EQ(View.Bitmap().pixel(110, h + h / 2 + 4), View.palette().color(QPalette::Base).rgb());
  EXPECT_EQ(View.Bitmap().pixel(30, h + 3), QColor(Qt::red).rgb());
}

TEST_F(DViewTest, AShortenedTextUnderTheMouseBecomesTheHint) {
  Fill(2, {{"short", "a text far too long for sixty pixels"}});
  View.FillIfNeeded();
  Mouse(QEvent::MouseMove, Cell(1, 0));
  EXPECT_EQ(View.toolTip(), QStringLiteral("a text far too long for sixty pixels"));
  // "short" fits into its cell, so moving there has to take the previous hint away.
  Mouse(QEvent::MouseMove, Cell(0, 0));
  EXPECT_EQ(View.toolTip(), QString());
  View.Columns()[0].Caption = QStringLiteral("A caption that does not fit");
  Mouse(QEvent::MouseMove, Header(0));
  EXPECT_EQ(View.toolTip(), QStringLiteral("A caption that does not fit"));
  // Over the header the column is hot but no row is.
  EXPECT_EQ(View.HotColumn(), 0);
  EXPECT_EQ(View.HotRow(), -1);
}

// A grid of a few thousand rows, sorted by two keys and filtered, drawn for a person to
// look at: build/tests/GridScreenshot.png, and at zoom 2 GridScreenshotZoom2.png.
TEST_F(DViewTest, ScreenshotOfASortedFilteredGrid) {
  const QStringList groups = {"Documents", "Pictures", "Music", "Archive", "Projects"};
  TTable rows;
  for (int i = 0; i < 4000; ++i) {
    // Every seventh name begins with "b", from i = 0 to 3997. No group or note has a word
    // beginning with "b", so the filter below leaves 3999 / 7 + 1 = 572 rows.
    const QString name = QStringLiteral("%1file-%2.dat")
                             .arg(i % 7 == 0 ? QStringLiteral("b") : QStringLiteral("a"))
                             .arg(i, 4, 10, QLatin1Char('0'));
    rows.push_back(
        {name, QString::number((i * 7919) % 100000), groups[i % static_cast<int>(groups.size())],
         i % 3 == 0 ? QStringLiteral("a note that is far too long to fit the column") : QString()});
  }
  View.resize(520, 300);
  View.AddColumn(QStringLiteral("Name"), 120);
  View.AddColumn(QStringLiteral("Size"), 70, taRightJustify);
  View.AddColumn(QStringLiteral("Group"), 90, taCenter);
  View.AddColumn(QStringLiteral("Note"), 150, taLeftJustify, false);
  Table = std::move(rows);
  View.SetRowCount(static_cast<int>(Table.size()));
  // By group ascending, then by size descending. Sizes are compared as texts, so "9" comes before
  // "10000".
  View.SetSortKeys({2, 1}, {0, 1});
  View.TextFilter().SetPattern(QStringLiteral("b"));
  View.DataChanged();
  View.show();
  View.activateWindow();
  View.setFocus();
  // Lets the window appear and take the focus before the selection is drawn.
  QApplication::processEvents();
  View.SelectRow(3);
  View.SelectRow(4);
  View.SelectRow(6);
  View.ScrollTo(0, View.RowHeight() * 2);
  // Cell computes points for an unscrolled view. With two rows scrolled away this point lies over
  // position 8 and not 6.
  Mouse(QEvent::MouseMove, Cell(0, 6));
  View.Invalidate();
  View.FillIfNeeded();
  ASSERT_EQ(View.FilteredRowCount(), 572);
  // The shown rows are ordered by group, then by the size text descending.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseSensitive);
  for (int p = 1; p < View.FilteredRowCount(); ++p) {
    const QStringList& a = Table[static_cast<std::size_t>(View.RowOrder()[p - 1])];
    const QStringList& b = Table[static_cast<std::size_t>(View.RowOrder()[p])];
    const int order = collator.compare(a[2], b[2]);
    // Groups may not go down from one row to the next, and within a group the size text may not go
    // up; equal sizes are allowed.
    ASSERT_TRUE(order < 0 || (order == 0 && collator.compare(a[1], b[1]) >= 0)) << p;
  }
  const QString path =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GridScreenshot.png"));
  // The picture goes beside the test program, wherever the tests are started from.
  EXPECT_TRUE(View.Bitmap().save(path));
  View.SetZoom(2);
  View.FillIfNeeded();
  EXPECT_TRUE(View.Bitmap().save(QDir(QCoreApplication::applicationDirPath())
                                     .filePath(QStringLiteral("GridScreenshotZoom2.png"))));
}

} // namespace
} // namespace tallyra
