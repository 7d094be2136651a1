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

// The Sort Folders page: the size of every direct subfolder, its order and its report.

namespace tallyra {

void TfMain::BuildSortFoldersPage() {
  NewScanPanel(TabSheet1, TScanLabel::PanelSort, QStringLiteral("PanelSort"), {4, 4, 80, 24});
  ButtonSort = NewButton(TabSheet1, QStringLiteral("ButtonSort"), QStringLiteral("&Enable"),
                         {96, 4, 88, 24}, true, true);
  DViewSortFolders = new TResultView(TabSheet1);
  DViewSortFolders->setObjectName(QStringLiteral("DViewSortFolders"));
  DViewSortFolders->setGeometry(0, 32, 799, 298);
  DViewSortFolders->SetOnGetData([this](TDView&, QString& Data, int Column, int Row, const QRect&) {
    const TFolder& folder = FEngine->FolderRows[static_cast<std::size_t>(Row)];
    if (Column == 0)
      Data = PathToEditText(folder.Folder);
    else // a folder cut short by Stop holds at least what was counted
      Data = (folder.Partial ? QStringLiteral("\u2265 ") : QString()) +
             SizeToText(Column == 1 ? folder.Sectors : folder.Size, ofDisplay);
  });
  DViewSortFolders->SetOnColumnClick(
      [this](TDView&, const TColumn&) { DViewSortFoldersColumnClick(); });
}

void TfMain::DViewSortFoldersColumnClick() {
  if (FEngine->FolderRowCount == 0)
    return;
  SortFolderRows(DViewSortFolders->RowOrder(), DViewSortFolders->FilteredRowCount(),
                 FEngine->FolderRows, DViewSortFolders->SortBy());
}

void TfMain::SaveToFile1Click() {
  TFileDialog dialog;
  dialog.Kind = fdSave;
  dialog.Filter = TextFileFilter() + QLatin1Char('|') + AllFilesFilter();
  dialog.Parent = this;
  if (!RunFileDialog(dialog, FSaveFileName))
    return;
  // The stored name is compact (relative to the program's folder, or with a %NAME%); the
  // file is written where it expands to. Under a text filter the report holds the rows shown.
  (void)WriteFolderReport(ExpandPath(FSaveFileName), FEngine->FolderRows,
                          DViewSortFolders->RowOrder(),
                          std::min(FEngine->FolderRowCount, DViewSortFolders->FilteredRowCount()));
}

} // namespace tallyra
