#include "controls/uDView.h"

#include "storage/uDIniFile.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tallyra {
namespace {

using TTable = std::vector<QStringList>; // [row][column]

// A view on a table of texts that records every call outside the current counts.
class DViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    View.setObjectName(QStringLiteral("View"));
    View.resize(400, 200);
    View.SetOnGetData([this](TDView& Sender, QString& Data, int Col, int Row, const QRect&) {
      ++Calls;
      if (Col < 0 || Col >= Sender.ColumnCount() || Row < 0 || Row >= Sender.RowCount())
        ++OutOfRange;
      if (Row < static_cast<int>(Table.size()) && Col < Table[static_cast<std::size_t>(Row)].size())
        Data = Table[static_cast<std::size_t>(Row)][Col];
    });
  }
  void Fill(int Columns, TTable Rows) {
    for (int c = 0; c < Columns; ++c)
      View.AddColumn(QStringLiteral("C%1").arg(c), 60);
    Table = std::move(Rows);
    View.SetRowCount(static_cast<int>(Table.size()));
    View.DataChanged();
  }
  [[nodiscard]] std::vector<int> Shown() {
    return {View.RowOrder().begin(), View.RowOrder().begin() + View.FilteredRowCount()};
  }

  TDView View;
  TTable Table;
  int Calls = 0;
  int OutOfRange = 0;
};

TEST_F(DViewTest, HeaderOnlyViewWithNoRowsShowsAllColumnsAndLeavesTheClipboard) {
  Fill(3, {});
  QApplication::clipboard()->setText(QStringLiteral("kept"));
  View.FillIfNeeded();
  View.CopySelection();
  EXPECT_EQ(View.FilteredRowCount(), 0);
  for (const TColumn& column : View.Columns())
    EXPECT_TRUE(column.Visible);
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
  EXPECT_EQ(View.UserArea().bottom() + 1, View.RowHeight());
  EXPECT_EQ(View.IdealHeight(), View.RowHeight() + View.ScrollBarHHeight + 2);
}

TEST_F(DViewTest, EmptyColumnDisappearsAndReappearsWhenItGetsText) {
  Fill(3, {{"a", "", "c"}, {"d", "", "f"}});
  EXPECT_TRUE(View.Columns()[0].Visible);
  EXPECT_FALSE(View.Columns()[1].Visible);
  EXPECT_TRUE(View.Columns()[2].Visible);
  EXPECT_EQ(View.UserArea().right() + 1, 120);
  Table[1][1] = QStringLiteral("x");
  View.DataChanged();
  EXPECT_TRUE(View.Columns()[1].Visible);
  EXPECT_EQ(View.UserArea().right() + 1, 180);
}

TEST_F(DViewTest, EqualTextsKeepTheirOrderAndDescendingIsTheirReverse) {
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
  EXPECT_EQ(descending, ascending);
  EXPECT_EQ(OutOfRange, 0);
}

TEST_F(DViewTest, SortComparesCaseAndPunctuation) {
  // Were case or punctuation ignored, the texts would tie and keep the order 0, 1, 2.
  for (const char* odd : {"Ab", "-ab"}) {
    Fill(1, {{"ab"}, {odd}, {"ab"}});
    View.SetSortKeys({0}, {0});
    const std::vector<int> order = Shown();
    EXPECT_TRUE(order == (std::vector<int>{1, 0, 2}) || order == (std::vector<int>{0, 2, 1}))
        << odd;
    View.SetColumnCount(0);
  }
}

TEST_F(DViewTest, MultiKeySortHonoursEachKeysDirection) {
  const TTable rows = {{"x", "1", "p"}, {"y", "2", "q"}, {"x", "2", "r"},
                       {"y", "1", "s"}, {"x", "1", "t"}, {"y", "2", "u"}};
  struct TCase {
    std::vector<std::int32_t> Keys;
    std::vector<std::uint8_t> Orders;
    std::vector<int> Expected;
  };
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
    const int column = Sender.SortBy();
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
  EXPECT_EQ(Shown(), (std::vector<int>{2, 1, 0}));
  View.SetOnColumnClick({});
  View.SetOnGetData([](TDView&, QString& Data, int, int Row, const QRect&) {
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
  View.Serialize(ini, false);
  EXPECT_EQ(View.ColumnOrder(), (std::vector<std::int32_t>{2, 0, 1, 3}));
  EXPECT_EQ(View.SortByIndexes(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(View.SortByOrders(), (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(View.Columns()[0].Width, 100);
  EXPECT_EQ(View.Columns()[3].Width, 0);

  // Saved and read back by a fresh view.
  View.Serialize(ini, true);
  EXPECT_EQ(ini.ReadString(section, QStringLiteral("Order1"), {}), QStringLiteral("0"));
  TDView other;
  other.setObjectName(QStringLiteral("View"));
  for (int c = 0; c < 4; ++c)
    other.AddColumn(QStringLiteral("C"), 60);
  other.Serialize(ini, false);
  EXPECT_EQ(other.ColumnOrder(), View.ColumnOrder());
  EXPECT_EQ(other.SortByIndexes(), View.SortByIndexes());
  EXPECT_EQ(other.SortByOrders(), View.SortByOrders());
}

TEST_F(DViewTest, SerializeWithoutSortKeysEndsWithOneAscendingKeyOnTheFirstColumn) {
  Fill(2, {});
  TDIniFile ini;
  View.Serialize(ini, false);
  EXPECT_EQ(View.SortByIndexes(), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(View.SortByOrders(), (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(View.ColumnOrder(), (std::vector<std::int32_t>{0, 1}));
}

TEST_F(DViewTest, CopySelectionGivesTabSeparatedLinesInShownOrder) {
  Fill(4, {{"a", "b", "", "c"}, {"x", "y", "", "z"}, {"d", "e", "", "f"}});
  TDIniFile ini;
  ini.WriteString(QStringLiteral("View"), QStringLiteral("Order0"), QStringLiteral("3"));
  ini.WriteString(QStringLiteral("View"), QStringLiteral("Order3"), QStringLiteral("0"));
  ini.WriteString(QStringLiteral("View"), QStringLiteral("SortByCount"), QStringLiteral("0"));
  View.Serialize(ini, false);
  View.SetSortKeys({0}, {1});
  View.SelectedRows()[0] = 1;
  View.SelectedRows()[2] = 1;
  View.CopySelection();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("f\te\td\r\nc\tb\ta\r\n"));
  EXPECT_EQ(View.SelCount(), 2);
}

TEST_F(DViewTest, RowArraysGrowInPowersOfTwoAndNewRowsStartUnselected) {
  Fill(1, {});
  struct TStep {
    int Count;
    std::size_t Capacity;
  };
  for (const TStep s : {TStep{5, 8}, TStep{9, 16}, TStep{3, 16}, TStep{0, 0}, TStep{1, 8}}) {
    View.SetRowCount(s.Count);
    EXPECT_EQ(View.RowOrder().size(), s.Capacity) << s.Count;
  }
  View.SetRowCount(4);
  View.SelectAll();
  View.SetRowCount(2);
  View.SetRowCount(4);
  EXPECT_EQ(View.SelCount(), 2);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(DViewTest, TextFilterShowsMatchingRowsAndClearingShowsAll) {
  Fill(2, {{"Žluťoučký", "kůň"}, {"pes", "kočka"}, {"kun", "x"}});
  View.TextFilter().SetPattern(QStringLiteral("kun"));
  EXPECT_EQ(Shown(), (std::vector<int>{0, 2}));
  View.SelectAll();
  EXPECT_EQ(View.SelectionText(), QString::fromUtf8("Žluťoučký\tkůň\r\nkun\tx\r\n"));
  View.TextFilter().Clear();
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
}

TEST_F(DViewTest, PaintAsksOnlyForVisibleCellsAndNeverOutsideTheCounts) {
  Fill(3, {});
  Table.assign(10, QStringList{"a", "b", "c"});
  View.SetRowCount(1'000'000);
  Calls = 0;
  View.Invalidate();
  View.FillIfNeeded();
  const int visibleRows = View.height() / View.RowHeight() + 1;
  EXPECT_GT(Calls, 0);
  EXPECT_LE(Calls, 3 * visibleRows);
  // Lowering the count leaves no call for rows that are gone.
  View.SetRowCount(2);
  View.Invalidate();
  View.FillIfNeeded();
  EXPECT_EQ(OutOfRange, 0);
}

TEST_F(DViewTest, ZoomScalesRealWidthsAndRowHeight) {
  Fill(2, {});
  const int rowHeight = View.RowHeight();
  View.SetZoom(2);
  EXPECT_EQ(View.Columns()[0].RealWidth, 120);
  EXPECT_GT(View.RowHeight(), rowHeight);
  View.SetZoom(1);
  EXPECT_EQ(View.Columns()[0].RealWidth, 60);
  EXPECT_EQ(View.RowHeight(), rowHeight);
}

} // namespace
} // namespace tallyra
