/*
 * Shows groups of identical files and lets the user choose which copies go, by hand or by a keep
 * rule. Ticks, selection marks and group heads are stored by row index in SameRows, whereas the
 * view's RowOrder maps screen positions to those indexes; mixing up the two would act on the wrong
 * file. Deletion goes through ReclaimMarked, which takes marks already reduced to shown rows.
 * SetSameTicked changes a tick without updating anything else, so code that changes ticks finishes
 * with SameTicksChanged, which refreshes the count, the button and the list.
 */
#include "app/fAbout.h"
#include "app/uCommon.h"
#include "app/uFileExt.h"
#include "app/uGlobalOptions.h"
#include "app/uShellOpen.h"
#include "cmdline/uParams.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "fileops/uReclaim.h"
#include "i18n/uDictionary.h"
#include "log/uMsg.h"
#include "main/uFolderReport.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "main/uPreviewPane.h"
#include "main/uReclaimOptions.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "text/uOutputFormat.h"
#include "treemap/uTreeMap.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <sys/stat.h>
#include <utility>

// The Same Files page: its list and buttons, deleting the selected copies and selecting
// copies by a keep rule.

namespace tallyra {

// Creates the bar, the preview pane and the list, and connects the list's callbacks. The positions
// given to the bar's controls are starting values: LayoutSameFilesBar replaces them with widths
// that fit the captions.
void TfMain::BuildSameFilesPage() {
  ButtonESF = NewButton(TabSheetSF, QStringLiteral("ButtonESF"), QStringLiteral("&Enable"),
                        {4, 4, 88, 24}, true, true);
  FLabelCopies = NewText(TabSheetSF, QStringLiteral("Copies"), {104, 4, 44, 24});
  NewScanPanel(TabSheetSF, TScanLabel::PanelNSam, QStringLiteral("PanelNSam"), {150, 4, 80, 24});
  FLabelSpace = NewText(TabSheetSF, QStringLiteral("Space"), {242, 4, 40, 24});
  NewScanPanel(TabSheetSF, TScanLabel::PanelSSam, QStringLiteral("PanelSSam"), {284, 4, 96, 24});
  ButtonDT = NewButton(TabSheetSF, QStringLiteral("ButtonDT"), QStringLiteral("&DateTime"),
                       {392, 4, 96, 24}, true, true);
  ButtonSelectByRule = NewButton(TabSheetSF, QStringLiteral("ButtonSelectByRule"),
                                 QStringLiteral("Select by &Rule..."), {500, 4, 130, 24});
  ButtonSelectByRule->SetOnClick([this](TDButton&) { ButtonSelectByRuleClick(); });
  ButtonDeleteTicked = NewButton(TabSheetSF, QStringLiteral("ButtonDeleteTicked"),
                                 QStringLiteral("&Delete Ticked..."), {4, 34, 150, 24});
  ButtonDeleteTicked->SetOnClick([this](TDButton&) { ButtonDeleteTickedClick(); });
  PanelTicked =
      NewPanel(TabSheetSF, QStringLiteral("PanelTicked"), {160, 34, 220, 24}, taLeftJustify);
  ButtonExport = NewButton(TabSheetSF, QStringLiteral("ButtonExport"), QStringLiteral("E&xport..."),
                           {386, 34, 110, 24});
  BuildExportMenu();
  ButtonPreview = NewButton(TabSheetSF, QStringLiteral("ButtonPreview"),
                            QStringLiteral("File Pre&view"), {502, 34, 110, 24}, true, false);
  // Visibility has to be set first, since UpdatePreview returns at once while the pane is not
  // visible.
  ButtonPreview->SetOnClick([this](TDButton&) {
    PreviewPane->setVisible(ButtonPreview->Down());
    FormResize();
    UpdatePreview();
  });
  PreviewPane = new TPreviewPane(TabSheetSF);
  PreviewPane->hide();
  DViewS = new TResultView(TabSheetSF);
  DViewS->setObjectName(QStringLiteral("DViewS"));
  DViewS->setGeometry(0, SameListTop, 799, 330 - SameListTop);
  DViewS->setFocusPolicy(Qt::ClickFocus);
  DViewS->SetEmptyText(Translate(QStringLiteral("Add a folder and press Process...")));
  DViewS->SetOnKeyDown(
      [this](TResultView&, int& Key, Qt::KeyboardModifiers Shift) { DViewSKeyDown(Key, Shift); });
  // Sorts the row indexes by the chosen column; SameRowsOrdered afterwards restores the order
  // inside each group.
  DViewS->SetOnColumnClick([this](TDView&, const TColumn&) {
    SortSameRows(DViewS->RowOrder(), DViewS->FilteredRowCount(), FEngine->SameRows,
                 DViewS->SortBy());
  });
  // A copy that is gone leaves the list, and so does a group with one file left.
  DViewS->SetOnShowRow([this](int Row) { return SameRowShown(Row); });
  DViewS->SetOnCellClick([this](TDView&, int, int, Qt::KeyboardModifiers) { UpdatePreview(); });
  DViewS->SetOnOrdered([this](TDView&) { SameRowsOrdered(); });
  DViewS->SetOnGetData([this](TDView& Sender, QString& Data, int Column, int Row,
                              const QRect& Rect) {
    const TSame& same = FEngine->SameRows[Row];
    if (Column == SameTickColumn) {
      // The tick column answers both with text and by drawing. Without a canvas or a valid
      // rectangle only the text is delivered, as when the caller wants nothing but the cell's
      // content.
      const bool ticked = SameTicked(Row);
      // Text for copying and for keeping the column shown; the box is drawn here.
      Data = ticked ? QStringLiteral("\u2713") : QStringLiteral(" ");
      if (QPainter* canvas = Sender.Canvas(); canvas != nullptr && Rect.isValid())
        DrawTickBox(*canvas, Rect, ticked);
      return;
    }
    // Only the first shown row of a group carries its number and size. Until SameRowsOrdered has
    // built the head list, or for a row beyond it, a FileSize of zero or more marks the head
    // instead.
    const auto index = static_cast<std::size_t>(Row);
    const bool head =
        index < FSameGroupHeads.size() ? FSameGroupHeads[index] != 0 : same.FileSize >= 0;
    switch (Column) {
    // Groups count from 0 internally and from 1 on screen, so group 0 appears as 1. Widening to 64
    // bits before the addition keeps the largest group number from overflowing.
    case 0:
      if (head)
        Data = NumToText(std::int64_t{same.Group} + 1, 0, ofDisplay);
      break;
    // The size is read from the group's first stored row, because the row shown first may be
    // another one, for instance when the first copy is hidden, and its own FileSize may be
    // negative.
    case 1:
      if (head)
        Data = SizeToText(FEngine->SameRows[FEngine->SameRows.GroupFirstRow(same.Group)].FileSize,
                          ofDisplay);
      break;
    default:
      Data = PathToEditText(same.FileName);
      break;
    }
  });
}

// Lays out two rows from left to right, each control starting where the previous one ended plus a
// gap of 6. The page must have been built before, since the controls are used without a null
// check.
void TfMain::LayoutSameFilesBar() {
  // Every caption whole, in any language: a button as wide as its caption needs.
  const auto place = [](QWidget* Control, int& X, int Y, int Design) {
    QString text;
    int padding = 8;
    if (const auto* button = qobject_cast<QAbstractButton*>(Control)) {
      text = button->text();
      padding = 30;
    } else if (const auto* label = qobject_cast<QLabel*>(Control)) {
      text = label->text();
    }
    // The padding leaves room for frame and margins: 30 for buttons, 8 for labels. Access key
    // marks are stripped first because they take no width of their own on screen.
    const int need =
        text.isEmpty() ? 0
                       : Control->fontMetrics().horizontalAdvance(StripAccessKeys(text)) + padding;
    // The design width is a minimum. With a design of 88, a button text of 70 pixels needs 70 + 30
    // = 100, so the button becomes 100 wide and a start at 4 moves X to 110.
    const int width = std::max(Design, need);
    Control->setGeometry(X, Y, width, 24);
    X += width + 6;
  };
  int x = 4;
  place(ButtonESF, x, 4, 88);
  place(FLabelCopies, x, 4, 40);
  place(ScanLabels[static_cast<std::size_t>(TScanLabel::PanelNSam)], x, 4, 80);
  place(FLabelSpace, x, 4, 40);
  place(ScanLabels[static_cast<std::size_t>(TScanLabel::PanelSSam)], x, 4, 96);
  place(ButtonDT, x, 4, 96);
  // Takes what is left of the first row, with a right margin of 4 but never less than 120. At a
  // page width of 799 and x = 500 that is 295.
  PanelTicked->setGeometry(x, 4, std::max(TabSheetSF->width() - x - 4, 120), 24);
  x = 4;
  place(ButtonSelectByRule, x, 34, 130);
  place(ButtonDeleteTicked, x, 34, 130);
  place(ButtonExport, x, 34, 100);
  place(ButtonPreview, x, 34, 100);
}

// Brings the pane in line with the current row. A row that is not shown gives an empty path, so
// the pane does not keep displaying a file that has left the list.
void TfMain::UpdatePreview() {
  if (!PreviewPane->isVisible())
    return;
  const std::string path =
      SameRowShown(DViewS->ActualRow()) ? RowPath(*DViewS, DViewS->ActualRow()) : std::string();
  // Comparing paths first avoids loading the same file again on each click in its row.
  if (path != PreviewPane->Path())
    PreviewPane->ShowFile(path);
}

// Decides whether a row belongs in the list. Folders says whether the folder restriction counts
// too; with false, only deletion and group size are looked at.
bool TfMain::SameRowShown(int Row, bool Folders) const {
  if (Row < 0 || Row >= FEngine->SameRows.Count())
    return false;
  const TSame& same = FEngine->SameRows[Row];
  // A negative group number turns into a huge unsigned value here and is then rejected by the
  // range test below.
  const auto group = static_cast<std::size_t>(same.Group);
  if (same.Deleted || group >= FEngine->GroupSizes.size() || FEngine->GroupSizes[group] < 2)
    return false;
  // An empty FCopiesFolder means no restriction. Otherwise the flag is looked up per group, so a
  // group is shown or hidden as a whole, and a group beyond the list of flags is hidden.
  return !Folders || FCopiesFolder.empty() ||
         (group < FCopiesGroups.size() && FCopiesGroups[group] != 0);
}

void TfMain::SameRowsOrdered() {
  // Sorts move whole groups, and a descending one turns each group round too: its rows are
  // put back in their found order, so the first one shown carries the group's number.
  std::vector<std::int32_t>& order = DViewS->RowOrder();
  const int shown = DViewS->FilteredRowCount();
  const TSameRows& rows = FEngine->SameRows;
  // A row index beyond the present rows yields -1 instead of being read, so an order left from a
  // longer list does no harm here.
  const auto groupAt = [&](int Position) {
    const std::int32_t row = order[static_cast<std::size_t>(Position)];
    return row < rows.Count() ? rows[row].Group : -1;
  };
  // Sized by the full row count, not the shown one, because it is indexed by row and a shown row
  // may have any index.
  FSameGroupHeads.assign(static_cast<std::size_t>(DViewS->RowCount()), 0);
  // Walks over runs of equal group numbers, which relies on the sort having kept each group
  // together. Shown rows 7, 6, 5 of one group and 2, 1 of another become 5, 6, 7 and 1, 2, with
  // rows 5 and 1 as heads.
  for (int first = 0; first < shown;) {
    const std::int32_t group = groupAt(first);
    int end = first + 1;
    while (end < shown && groupAt(end) == group)
      ++end;
    std::sort(order.begin() + first, order.begin() + end);
    FSameGroupHeads[static_cast<std::size_t>(order[static_cast<std::size_t>(first)])] = 1;
    first = end;
  }
  // SameTicksChanged uses PanelTicked without a check, hence the test for null just below.
  UpdateFilterBar(*DViewS);
  // The count of ticks follows what is shown.
  if (PanelTicked != nullptr)
    SameTicksChanged();
}

// Space toggles ticks and Delete removes copies, both only while the engine is idle. Key is set to
// 0 only when the press was acted on; otherwise it keeps its value.
void TfMain::DViewSKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  if (FEngine->RunState != rsIdle)
    return;
  // The keypad flag is masked out, as it says where the key sits and is not a modifier the user
  // holds down. Space together with Shift, Ctrl or Alt does nothing here.
  if (Key == Qt::Key_Space && (Shift & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (TickSelection())
      Key = 0;
    return;
  }
  if (Key != Qt::Key_Delete)
    return;
  // The ticked copies when there are any, else the selected rows. Only rows the user can see
  // are offered: a row hidden by a filter is never deleted, whatever its tick or mark.
  std::vector<std::uint8_t> marks = ShownTicks();
  if (std::find(marks.begin(), marks.end(), std::uint8_t{1}) == marks.end())
    marks = DViewS->ShownSelection();
  if (std::find(marks.begin(), marks.end(), std::uint8_t{1}) == marks.end())
    return;
  Key = 0;
  ReclaimMarked(marks);
}

// Carries out the removal for rows marked by index in SameRows. Callers pass marks limited to
// shown rows; this method does not check visibility itself.
void TfMain::ReclaimMarked(const std::vector<std::uint8_t>& Marks) {
  // Indexes outside Marks count as unmarked, so a shorter list can only lead to fewer files being
  // touched. The lambda holds a reference, which is fine as it is used only during this call.
  const auto marked = [&Marks](std::int32_t Index) {
    return Index >= 0 && static_cast<std::size_t>(Index) < Marks.size() &&
           Marks[static_cast<std::size_t>(Index)] != 0;
  };
  try {
    // Deleted for good: one question per file, as ever. Otherwise one confirmation for all
    // marked copies; the kept file of a group is one that is not marked.
    const TReclaimAction action = ReclaimBy();
    // Both branches yield a number of files handled. The lists are refreshed only when it is above
    // 0, so declining every question leaves the page as it was.
    const std::int32_t done = action == TReclaimAction::Delete
                                  ? DeleteSameFiles(*FEngine, marked).Deleted
                                  : ReclaimSelection(*FEngine, {{TKeepRuleKind::First, {}}}, marked,
                                                     action, ReplaceOptionsOf())
                                        .Done;
    if (done > 0)
      ResultsChanged();
  } catch (const std::exception& e) {
    ReportException(e, this);
  }
}

// Rows beyond the end of FSameTicks count as unticked, so an empty vector is a valid state that
// means no ticks at all.
bool TfMain::SameTicked(int Row) const {
  return Row >= 0 && static_cast<std::size_t>(Row) < FSameTicks.size() &&
         FSameTicks[static_cast<std::size_t>(Row)] != 0;
}

// Grows the tick list to the row count on first use, with new entries unticked. It does not
// refresh the page, so that a loop over many rows pays for a single SameTicksChanged at its end.
void TfMain::SetSameTicked(int Row, bool Value) {
  if (Row < 0 || Row >= FEngine->SameRows.Count())
    return;
  if (FSameTicks.size() < static_cast<std::size_t>(FEngine->SameRows.Count()))
    FSameTicks.resize(static_cast<std::size_t>(FEngine->SameRows.Count()), 0);
  FSameTicks[static_cast<std::size_t>(Row)] = Value ? 1 : 0;
}

// Returns one entry per row of SameRows, set only for ticked rows that the filter lets through. A
// hidden row keeps its tick in FSameTicks and counts again once it is shown.
std::vector<std::uint8_t> TfMain::ShownTicks() const {
  std::vector<std::uint8_t> ticks(static_cast<std::size_t>(FEngine->SameRows.Count()), 0);
  for (int p = 0; p < DViewS->FilteredRowCount(); ++p) {
    const std::int32_t row = DViewS->RowOrder()[static_cast<std::size_t>(p)];
    if (static_cast<std::size_t>(row) < ticks.size() && SameTicked(row))
      ticks[static_cast<std::size_t>(row)] = 1;
  }
  return ticks;
}

// Recomputes everything that depends on ticks. The button also depends on RunState, but is updated
// only when this method runs, so it has to be called again after the state changes.
void TfMain::SameTicksChanged() {
  std::int64_t count = 0;
  std::int64_t bytes = 0;
  const std::vector<std::uint8_t> ticks = ShownTicks();
  for (std::size_t row = 0; row < ticks.size(); ++row)
    if (ticks[row] != 0) {
      ++count;
      const TSame& same = FEngine->SameRows[static_cast<std::int32_t>(row)];
      // ScanSize is used because FileSize may be negative on rows that are not the first of their
      // group and would spoil the sum.
      bytes += same.ScanSize;
    }
  PanelTicked->SetCaption(
      count == 0 ? QString()
                 : Translate(QStringLiteral("%1 ticked (%2)"))
                       .arg(NumToText(count, 0, ofDisplay), SizeToText(bytes, ofDisplay)));
  ButtonDeleteTicked->SetEnabled(count > 0 && FEngine->RunState == rsIdle);
  DViewS->Invalidate();
}

// Returns false when no shown row is selected, in which case the key handler leaves the key alone.
bool TfMain::TickSelection() {
  const std::vector<std::uint8_t> selected = DViewS->ShownSelection();
  bool any = false;
  // A mixed selection is ticked as a whole: with three rows selected and two ticked, the first
  // press ticks all three and the next one unticks them.
  bool allTicked = true;
  for (std::size_t row = 0; row < selected.size(); ++row)
    if (selected[row] != 0) {
      any = true;
      allTicked = allTicked && SameTicked(static_cast<int>(row));
    }
  if (!any)
    return false;
  // Space ticks the selected rows, or unticks them when all of them are ticked already.
  for (std::size_t row = 0; row < selected.size(); ++row)
    if (selected[row] != 0)
      SetSameTicked(static_cast<int>(row), !allTicked);
  SameTicksChanged();
  return true;
}

// Row is an index into SameRows, not a screen position. For a group of rows 5, 6 and 7 with Row 6,
// rows 5 and 7 become ticked and row 6 unticked. Copies hidden by a filter are skipped and keep
// whatever tick they had.
void TfMain::KeepThisCopy(int Row) {
  if (Row < 0 || Row >= FEngine->SameRows.Count())
    return;
  const std::int32_t group = FEngine->SameRows[Row].Group;
  for (int p = 0; p < DViewS->FilteredRowCount(); ++p) {
    const std::int32_t row = DViewS->RowOrder()[static_cast<std::size_t>(p)];
    if (FEngine->SameRows[row].Group == group)
      SetSameTicked(row, row != Row);
  }
  SameTicksChanged();
}

void TfMain::ButtonDeleteTickedClick() {
  if (FEngine->RunState != rsIdle)
    return;
  // Ticks are collected afresh at the moment of the click, so a filter set after ticking is
  // respected.
  const std::vector<std::uint8_t> ticks = ShownTicks();
  if (std::find(ticks.begin(), ticks.end(), std::uint8_t{1}) != ticks.end())
    ReclaimMarked(ticks);
  // Called even if nothing was removed, because ReclaimMarked refreshes the page only after at
  // least one file was handled.
  SameTicksChanged();
}

// Turns a keep rule into ticks and deletes nothing. Cancelling the dialog, a missing folder or a
// rule without any match returns before the tick list is touched, so earlier ticks survive.
void TfMain::ButtonSelectByRuleClick() {
  if (FEngine->RunState != rsIdle || FEngine->SameRows.Count() == 0)
    return;
  TKeepRules rules;
  if (!AskKeepRule(rules))
    return;
  if (std::string missing; !ResolveKeepRules(rules, missing)) {
    Warning(QStringLiteral("%1 is not a folder."), {PathToEditText(missing)});
    return;
  }
  try {
    const TReclaimPlan plan = PlanReclaim(*FEngine, rules);
    // The entries are indexes into rules. Only the first unmatched rule is reported, and the plan
    // is then dropped as a whole rather than applied in part.
    if (!plan.UnmatchedRules.empty()) {
      const TKeepRule& rule = rules[static_cast<std::size_t>(plan.UnmatchedRules.front())];
      Warning(QStringLiteral("%1 holds no file of any group."), {PathToEditText(rule.Folder)});
      return;
    }
    // Every copy the rule lets go is ticked, every kept file unticked; nothing is done yet:
    // the user looks through the ticks, changes them, then presses Delete Ticked.
    FSameTicks.assign(static_cast<std::size_t>(FEngine->SameRows.Count()), 0);
    // The plan is made from the engine's rows without regard to the view's filter, so hidden rows
    // may be ticked too; ShownTicks leaves them out of the count and of the deletion.
    for (const TReclaimStep& step : plan.Steps)
      SetSameTicked(step.Row, true);
    SameTicksChanged();
    // Goes by screen position to make the topmost ticked row current, not the one with the lowest
    // index. If no ticked row is shown, the current row stays.
    for (int p = 0; p < DViewS->FilteredRowCount(); ++p)
      if (SameTicked(DViewS->RowOrder()[static_cast<std::size_t>(p)])) {
        DViewS->SetActualRow(DViewS->RowOrder()[static_cast<std::size_t>(p)]);
        break;
      }
    // Moves the keyboard to the list, so that Space and Delete work on it right away.
    DViewS->setFocus();
  } catch (const std::exception& e) {
    ReportException(e, this);
  }
}

} // namespace tallyra
