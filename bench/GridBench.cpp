// Times the grid view offscreen: the paint of one page of a 1,000,000-row view at spread
// scroll offsets, and a full sort of those rows by a text column (asking every text,
// collating, merging), ascending and descending, and the text filter over all rows.
//
//   tallyra_grid_bench [ROWS]

#include "controls/uDView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using tallyra::TDView;

// File-like names in no particular order, as a scan's result arrays would hold them.
std::vector<QString> MakeNames(int Count) {
  std::vector<QString> names;
  names.reserve(static_cast<std::size_t>(Count));
  std::uint32_t state = 12345;
  for (int i = 0; i < Count; ++i) {
    state = state * 1664525U + 1013904223U;
    names.push_back(QStringLiteral("%1_file-%2.dat")
                        .arg(QString::number(state >> 8, 36))
                        .arg(i, 7, 10, QLatin1Char('0')));
  }
  return names;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 1'000'000;

  const std::vector<QString> names = MakeNames(rows);
  TDView view;
  view.resize(1000, 800);
  view.AddColumn(QStringLiteral("Name"), 300);
  view.AddColumn(QStringLiteral("Size"), 100, tallyra::taRightJustify);
  view.AddColumn(QStringLiteral("Index"), 100, tallyra::taRightJustify);
  view.AddColumn(QStringLiteral("Folder"), 400);
  long long asked = 0;
  view.SetOnGetData([&](TDView&, QString& Data, int Column, int Row, const QRect&) {
    ++asked;
    switch (Column) {
    case 0:
      Data = names[static_cast<std::size_t>(Row)];
      break;
    case 1:
      Data = QString::number((Row * 7919LL) % 1'000'000);
      break;
    case 2:
      Data = QString::number(Row);
      break;
    default:
      Data = QStringLiteral("/home/user/data/folder-%1").arg(Row % 977);
      break;
    }
  });
  view.SetRowCount(rows);
  view.SetSortKeys({}, {});

  // One page at offsets spread over the whole list.
  constexpr int pages = 200;
  std::vector<double> paint;
  asked = 0;
  for (int i = 0; i < pages; ++i) {
    view.ScrollTo(0, static_cast<int>(static_cast<long long>(view.MaxOfsY) * i / pages));
    view.Invalidate();
    QElapsedTimer clock;
    clock.start();
    view.FillIfNeeded();
    paint.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  std::printf("rows %d, window %dx%d, row height %d\n", rows, view.width(), view.height(),
              view.RowHeight());
  std::printf("paint one page: median %.2f ms, worst %.2f ms (%lld cells asked per page)\n",
              Median(paint), *std::max_element(paint.begin(), paint.end()), asked / pages);

  for (const auto& [label, descending] : {std::pair{"ascending", 0}, std::pair{"descending", 1}}) {
    QElapsedTimer clock;
    clock.start();
    view.SetSortKeys({0}, {static_cast<std::uint8_t>(descending)});
    std::printf("full sort by the name column, %s: %.0f ms\n", label,
                static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  // The find dialog re-filters on every key: a pattern that matches few rows, so that most
  // rows ask every column.
  for (const char* pattern : {"zz", "t i m p"}) {
    QElapsedTimer clock;
    clock.start();
    view.TextFilter().SetPattern(QString::fromLatin1(pattern));
    std::printf("filter by \"%s\" (%d rows shown, sorted): %.0f ms\n", pattern,
                view.FilteredRowCount(), static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  return 0;
}
