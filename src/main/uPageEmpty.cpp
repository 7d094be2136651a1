/*
 * Builds the two pages for empty files and empty folders with one shared method and deletes the
 * entries selected there. The lists store no names: they ask for a row's text when they need it,
 * and it comes from FEngine. The Delete key travels from the grid through the key handler to
 * DeleteListLines, which hands the engine's delete functions a test for selected rows and calls
 * ResultsChanged when something was removed. Deleting needs an idle engine. RefillList brings a
 * list back in line with the engine's arrays.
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

// The Empty Files and Empty Dirs pages: their lists and deleting the selected entries.

namespace tallyra {

// Hands the new widgets back through the reference parameters. Suffix both names them and picks
// the data: "EF" gives PanelNEF, ButtonEEF and ListBoxEF with the empty files, and any other
// suffix means folders.
void TfMain::BuildEmptyPage(QWidget* Page, TDLabel*& Count, TResultView*& List, TDButton*& Enable,
                            const QString& Suffix) {
  Count = NewPanel(Page, QStringLiteral("PanelN") + Suffix, {4, 4, 80, 24});
  Enable = NewButton(Page, QStringLiteral("ButtonE") + Suffix, QStringLiteral("&Enable"),
                     {96, 4, 88, 24}, true, true);
  List = new TResultView(Page);
  List->setObjectName(QStringLiteral("ListBox") + Suffix);
  List->setGeometry(0, 32, 799, 298);
  List->setFocusPolicy(Qt::ClickFocus);
  const bool files = Suffix == QStringLiteral("EF");
  // The choice is captured as a plain bool, because the handlers outlive this call and its
  // reference parameters.
  List->SetOnGetData([this, files](TDView&, QString& Data, int, int Row, const QRect&) {
    const TFileNames& names = files ? FEngine->EmptyFiles : FEngine->EmptyDirs;
    // The engine's count is the limit, not the size of the array. A row beyond it leaves Data as
    // it came.
    if (Row < (files ? FEngine->EmptyFileCount : FEngine->EmptyDirCount))
      Data = PathToEditText(names[static_cast<std::size_t>(Row)]);
  });
  List->SetOnKeyDown([this, files](TResultView&, int& Key, Qt::KeyboardModifiers Shift) {
    if (files)
      ListBoxEFKeyDown(Key, Shift);
    else
      ListBoxEDKeyDown(Key, Shift);
  });
}

void TfMain::ListBoxEFKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (Key == Qt::Key_Delete && ListBoxEF->SelCount() > 0 && FEngine->RunState == rsIdle) {
    // Zero tells TResultView::keyPressEvent that the key is used up. When nothing is selected or a
    // scan is under way, the key goes on to the grid instead.
    Key = 0;
    DeleteListLines(*ListBoxEF, TScanMemo::ListBoxEF);
  }
}

void TfMain::ListBoxEDKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (Key == Qt::Key_Delete && ListBoxED->SelCount() > 0 && FEngine->RunState == rsIdle) {
    Key = 0;
    DeleteListLines(*ListBoxED, TScanMemo::ListBoxED);
  }
}

void TfMain::DeleteListLines(TResultView& List, TScanMemo Memo) {
  if (FEngine->RunState != rsIdle)
    return;
  // Only the rows the user sees: a row hidden by the filter is never deleted.
  const std::vector<std::uint8_t> marks = List.ShownSelection();
  // Index is a row number in the engine's array. One that lies outside the marks counts as not
  // selected: with 3 marks, index 3 answers false and is never read.
  const auto selected = [&marks](std::int32_t Index) {
    return Index >= 0 && static_cast<std::size_t>(Index) < marks.size() &&
           marks[static_cast<std::size_t>(Index)] != 0;
  };
  try {
    // The trash setting matters for files only; folders go to DeleteEmptyDirs whatever ReclaimBy
    // returns.
    const TDeleteOutcome outcome =
        Memo != TScanMemo::ListBoxEF           ? DeleteEmptyDirs(*FEngine, selected, true)
        : ReclaimBy() == TReclaimAction::Trash ? TrashEmptyFiles(*FEngine, selected, true)
                                               : DeleteEmptyFiles(*FEngine, selected, true);
    if (outcome.Deleted > 0)
      ResultsChanged();
  } catch (const std::exception& e) {
    // The exception is reported here because Qt does not support exceptions that leave an event
    // handler.
    ReportException(e, this);
  }
}

void TfMain::RefillList(TScanMemo Memo) {
  const bool files = Memo == TScanMemo::ListBoxEF;
  TResultView* list = files ? ListBoxEF : ListBoxED;
  // The rows after a removed one moved up: no mark may stay on a row it was not given to.
  list->DeselectAll();
  // The count is set before DataChanged, so the grid refreshes with the rows that still exist.
  list->SetRowCount(files ? FEngine->EmptyFileCount : FEngine->EmptyDirCount);
  list->DataChanged();
}

} // namespace tallyra
