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
#include "main/uReclaimOptions.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "text/uOutputFormat.h"
#include "treemap/uTreeMap.h"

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

void TfMain::BuildSameFilesPage() {
  ButtonESF = NewButton(TabSheetSF, QStringLiteral("ButtonESF"), QStringLiteral("&Enable"),
                        {4, 4, 88, 24}, true, true);
  NewText(TabSheetSF, QStringLiteral("Copies"), {104, 4, 44, 24});
  NewScanPanel(TabSheetSF, TScanLabel::PanelNSam, QStringLiteral("PanelNSam"), {150, 4, 80, 24});
  NewText(TabSheetSF, QStringLiteral("Space"), {242, 4, 40, 24});
  NewScanPanel(TabSheetSF, TScanLabel::PanelSSam, QStringLiteral("PanelSSam"), {284, 4, 96, 24});
  ButtonDT = NewButton(TabSheetSF, QStringLiteral("ButtonDT"), QStringLiteral("&DateTime"),
                       {392, 4, 96, 24}, true, true);
  ButtonSelectByRule = NewButton(TabSheetSF, QStringLiteral("ButtonSelectByRule"),
                                 QStringLiteral("Select by &Rule..."), {500, 4, 130, 24});
  ButtonSelectByRule->SetOnClick([this](TDButton&) { ButtonSelectByRuleClick(); });
  DViewS = new TResultView(TabSheetSF);
  DViewS->setObjectName(QStringLiteral("DViewS"));
  DViewS->setGeometry(0, 32, 799, 298);
  DViewS->setFocusPolicy(Qt::ClickFocus);
  DViewS->SetEmptyText(Translate(QStringLiteral("Add a folder and press Process...")));
  DViewS->SetOnKeyDown(
      [this](TResultView&, int& Key, Qt::KeyboardModifiers Shift) { DViewSKeyDown(Key, Shift); });
  DViewS->SetOnColumnClick([this](TDView&, const TColumn&) {
    SortSameRows(DViewS->RowOrder(), DViewS->FilteredRowCount(), FEngine->SameRows,
                 DViewS->SortBy());
  });
  DViewS->SetOnGetData([this](TDView& Sender, QString& Data, int Column, int Row, const QRect&) {
    const TSame& same = FEngine->SameRows[Row];
    // A deleted file stays in the list, its name struck through.
    if (QPainter* canvas = Sender.Canvas()) {
      QFont font = canvas->font();
      font.setStrikeOut(Column == 2 && same.Deleted);
      canvas->setFont(font);
    }
    switch (Column) {
    case 0:
      if (same.FileSize >= 0)
        Data = NumToText(std::int64_t{same.Group} + 1, 0, ofDisplay);
      break;
    case 1:
      if (same.FileSize >= 0)
        Data = SizeToText(same.FileSize, ofDisplay);
      break;
    default:
      Data = PathToText(same.FileName);
      break;
    }
  });
}

void TfMain::DViewSKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (Key != Qt::Key_Delete || FEngine->RunState != rsIdle)
    return;
  // Only rows the user can see are offered: a row hidden by the text filter is never
  // deleted, whatever its mark.
  const std::vector<std::uint8_t> selected = DViewS->ShownSelection();
  if (std::find(selected.begin(), selected.end(), std::uint8_t{1}) == selected.end())
    return;
  Key = 0;
  const auto marked = [&selected](std::int32_t Index) {
    return Index >= 0 && static_cast<std::size_t>(Index) < selected.size() &&
           selected[static_cast<std::size_t>(Index)] != 0;
  };
  try {
    // Deleted for good: one question per file, as ever. Otherwise one confirmation for all
    // marked copies.
    const TReclaimAction action = ReclaimBy();
    const std::int32_t done = action == TReclaimAction::Delete
                                  ? DeleteSameFiles(*FEngine, marked).Deleted
                                  : ReclaimSelection(*FEngine, {{TKeepRuleKind::First, {}}}, marked,
                                                     action, ReplaceOptionsOf())
                                        .Done;
    if (done > 0)
      SameFilesChanged();
  } catch (const std::exception& e) {
    ReportException(e, this);
  }
}

void TfMain::SameFilesChanged() {
  RefreshMap();
  ShowStatistics();
  DViewS->SetRowCount(FEngine->SameRows.Count());
  DViewS->DataChanged();
  Initi();
}

void TfMain::ButtonSelectByRuleClick() {
  if (FEngine->RunState != rsIdle || FEngine->SameRows.Count() == 0)
    return;
  TKeepRules rules;
  if (!AskKeepRule(rules))
    return;
  if (std::string missing; !ResolveKeepRules(rules, missing)) {
    Warning(QStringLiteral("%1 is not a folder."), {PathToText(missing)});
    return;
  }
  try {
    const TReclaimPlan plan = PlanReclaim(*FEngine, rules);
    if (!plan.UnmatchedRules.empty()) {
      const TKeepRule& rule = rules[static_cast<std::size_t>(plan.UnmatchedRules.front())];
      Warning(QStringLiteral("%1 holds no file of any group."), {PathToText(rule.Folder)});
      return;
    }
    // Every copy the rule lets go is marked, every kept file unmarked; the marks stay for a
    // later Delete when the user does not confirm now.
    std::vector<std::uint8_t>& marks = DViewS->SelectedRows();
    std::fill(marks.begin(), marks.end(), std::uint8_t{0});
    for (const TReclaimStep& step : plan.Steps)
      if (static_cast<std::size_t>(step.Row) < marks.size())
        marks[static_cast<std::size_t>(step.Row)] = 1;
    DViewS->Invalidate();
    const auto marked = [&marks](std::int32_t Row) {
      return static_cast<std::size_t>(Row) < marks.size() &&
             marks[static_cast<std::size_t>(Row)] != 0;
    };
    // Deleting for good asks once per file, as the Delete key does.
    const TReclaimAction action = ReclaimBy();
    const std::int32_t done =
        action == TReclaimAction::Delete
            ? DeleteSameFiles(*FEngine, marked).Deleted
            : ReclaimSelection(*FEngine, rules, marked, action, ReplaceOptionsOf()).Done;
    if (done > 0)
      SameFilesChanged();
  } catch (const std::exception& e) {
    ReportException(e, this);
  }
}

} // namespace tallyra
