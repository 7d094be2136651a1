/*
 * Links the running scan with the widgets in both directions. Getters read button states, search
 * paths, type masks and the cluster text; setters put captions, colours, texts and row counts into
 * the window. New row counts for the grids wait in FPendingRowCounts while a scan is under way,
 * where -1 means that nothing waits. ServeEvents hands them to the grids through ApplyRowCounts
 * and then lets Qt handle its events. The two lists of empty entries have no slot there:
 * ApplyRowCounts reads their counts from FEngine.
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

// The main window as the scan's view: the toggles and texts a run reads, and the captions,
// colours, row counts, lines, cursor and sounds it sets.

namespace tallyra {

namespace {

// With ButtonFace set, R, G and B are ignored and the palette decides, so the colour follows the
// desktop theme.
QColor ToQColor(TColor Color, const QPalette& Palette) {
  return Color.ButtonFace ? Palette.color(QPalette::Button) : QColor(Color.R, Color.G, Color.B);
}

} // namespace

bool TfMain::ToggleDown(TScanToggle Toggle) const {
  switch (Toggle) {
  case stSubDirs:
    return ButtonSubfolders->Down();
  case stSameFiles:
    return ButtonESF->Down();
  case stDateTime:
    return ButtonDT->Down();
  case stEmptyFiles:
    return ButtonEEF->Down();
  case stEmptyDirs:
    return ButtonEED->Down();
  case stSortDirs:
    return ButtonSort->Down();
  case stAccess:
    return ButtonAccess->Down();
  case stRead:
    return ButtonRead->Down();
  case stDOSNames:
    return ButtonDOSNames->Down();
  case stIlleagalNames:
    return ButtonIllegal->Down();
  case stStaticCluster:
    return ButtonSC->Down();
  }
  // A value that matches no case reads as a button that is not pressed.
  return false;
}

QString TfMain::PathText(const std::string& Path) const {
  return PathToEditText(Path);
}

QString TfMain::StaticClusterText() const {
  return ComboBoxC->currentText();
}

// Takes one entry per text block and trims nothing, because spaces can belong to a file name.
// Blank lines are passed on too, and an empty memo still gives one entry, since a QTextDocument
// holds at least one block.
TFileNames TfMain::SearchPathLines() const {
  TFileNames lines;
  for (QTextBlock block = MemoAD->document()->begin(); block.isValid(); block = block.next())
    lines.push_back(EditTextToPath(block.text()));
  return lines;
}

// Unlike the search paths, masks are trimmed and blank lines dropped: the lines "  *.txt " and ""
// give the single entry "*.txt".
QStringList TfMain::TypeMaskLines() const {
  QStringList lines;
  for (QTextBlock block = MemoFileTypes->document()->begin(); block.isValid(); block = block.next())
    if (!block.text().trimmed().isEmpty())
      lines << block.text().trimmed();
  return lines;
}

void TfMain::SetCaption(TScanLabel Label, const QString& Caption) {
  // A slot of ScanLabels may be null; the call then has no effect.
  if (TDLabel* panel = ScanLabels[static_cast<std::size_t>(Label)])
    panel->SetCaption(Caption);
}

void TfMain::SetColor(TScanLabel Label, TColor Color) {
  if (TDLabel* panel = ScanLabels[static_cast<std::size_t>(Label)])
    panel->SetColor(ToQColor(Color, palette()));
}

void TfMain::SetEditText(TScanEdit Edit, const QString& Text) {
  switch (Edit) {
  case TScanEdit::EditSmallestFileName:
    EditSmallestFileName->setText(Text);
    break;
  case TScanEdit::EditLargestFileName:
    EditLargestFileName->setText(Text);
    break;
  case TScanEdit::EditFolderLevelName:
    EditFolderLevelName->setText(Text);
    break;
  case TScanEdit::EditSD:
    EditSD->setText(Text);
    break;
  }
}

TResultView* TfMain::ViewOf(TScanList List) const {
  switch (List) {
  case TScanList::DViewLogs:
    return DViewLogs;
  case TScanList::DViewS:
    return DViewS;
  case TScanList::DViewSortFolders:
    return DViewSortFolders;
  case TScanList::DViewBadNames:
    return DViewBadNames;
  case TScanList::DViewCluster:
    return DViewCluster;
  }
  // Reached for a value without a grid; callers test the result before they use it.
  return nullptr;
}

void TfMain::SetRowCount(TScanList List, std::int32_t Count) {
  // During a scan rows arrive one at a time, and a sorted grid sorts again for every new
  // count: a grid takes a growing count a few times a second when the event queue is
  // served, and when the scan ends. A shrinking count is taken at once: a grid must never
  // paint a row that is gone.
  TResultView* view = ViewOf(List);
  // With 100 rows shown during a scan, a count of 101 waits, and so does another 100, while 0
  // falls through and reaches the grid now.
  const TRunState state = FEngine->RunState;
  if ((state == rsRunning || state == rsPaused || state == rsStop || state == rsClose) &&
      (view == nullptr || Count >= view->RowCount())) {
    FPendingRowCounts[static_cast<std::size_t>(List)] = Count;
    return;
  }
  // Drops a count that still waits. If 120 waited when 0 arrived, the next ApplyRowCounts would
  // otherwise bring the 120 rows back.
  FPendingRowCounts[static_cast<std::size_t>(List)] = -1;
  if (view != nullptr)
    view->SetRowCount(Count);
}

// Brings the progress text and the lists to the engine's present state. The timer restarts first,
// so the interval in ServeEvents runs from the start of this update, not from its end.
void TfMain::ApplyRowCounts() {
  FRowCountsApplied.start();
  ShowProgress();
  ListBoxEF->SetRowCount(FEngine->EmptyFileCount);
  ListBoxED->SetRowCount(FEngine->EmptyDirCount);
  for (std::size_t list = 0; list < FPendingRowCounts.size(); ++list) {
    // The slot is emptied as it is read, so a count is applied once. Zero is a real count, which
    // is why -1 marks an empty slot.
    const std::int32_t count = std::exchange(FPendingRowCounts[list], -1);
    if (count >= 0)
      if (TResultView* view = ViewOf(static_cast<TScanList>(list)))
        view->SetRowCount(count);
  }
}

// Neither argument is used, since the lists draw their rows from FEngine. Outside a scan the
// counts are applied here at once rather than left to ServeEvents.
void TfMain::AppendLine(TScanMemo, const std::string&) {
  // Entries found during a scan join their list when the grids take their counts.
  if (FEngine->RunState == rsIdle)
    ApplyRowCounts();
}

void TfMain::ClearLines(TScanMemo Memo) {
  (Memo == TScanMemo::ListBoxEF ? ListBoxEF : ListBoxED)->SetRowCount(0);
}

void TfMain::ServeEvents() {
  // The timer is invalid until its first start, so the first call applies the counts without
  // waiting.
  if (!FRowCountsApplied.isValid() || FRowCountsApplied.elapsed() >= RowCountIntervalMs)
    ApplyRowCounts();
  // Handlers for clicks and keys can run inside this call, so RunState may differ when it returns.
  QCoreApplication::processEvents();
}

// Qt keeps override cursors on a stack. FCursorDepth counts the ones pushed here, so a surplus
// call to restore is ignored and cannot pop a cursor set elsewhere.
void TfMain::SetCursor(TScanCursor Cursor) {
  if (Cursor == TScanCursor::crAppStart) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ++FCursorDepth;
  } else if (FCursorDepth > 0) {
    QApplication::restoreOverrideCursor();
    --FCursorDepth;
  }
}

void TfMain::ShowProgress() {
  const TEngine& e = *FEngine;
  // The caption stays blank until something is counted. The three texts go in with one arg call,
  // which replaces the markers in a single pass, so a percent sign in a text is not taken for a
  // marker.
  PanelProgress->SetCaption(e.FolderCount == 0 && e.FileCount == 0
                                ? QString()
                                : Translate(QStringLiteral("%1 files, %2 folders, %3"))
                                      .arg(NumToText(e.FileCount, 0, ofDisplay),
                                           NumToText(e.FolderCount, 0, ofDisplay),
                                           SizeToText(e.TotalSize, ofDisplay)));
}

void TfMain::ShowPartial(bool Partial) {
  // isVisibleTo answers for the label's own state even while the window is hidden, when isVisible
  // would be false. An unchanged state skips the new layout.
  if (LabelPartial->isVisibleTo(this) == Partial)
    return;
  LabelPartial->setVisible(Partial);
  LayoutPages();
}

void TfMain::CloseWindow() {
  // Goes through the window's close event, which may still refuse to close.
  close();
}

void TfMain::PlayEndSound() {
  PlayWinSound(0);
}

} // namespace tallyra
