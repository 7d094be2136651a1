/*
 * Builds the Logs grid, which fetches its cells from FEngine->Logs on demand and keeps no copy of
 * the lines. A click on a column header rearranges only the grid's row order through SortLogRows;
 * the log itself keeps its order.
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

// The Logs page: everything that could not be read, and the comparison trace.

namespace tallyra {

void TfMain::BuildLogsPage() {
  DViewLogs = new TResultView(TabSheetER);
  DViewLogs->setObjectName(QStringLiteral("DViewLogs"));
  DViewLogs->resize(799, 330);
  // The layout takes over the grid's geometry and, with zero margins, lets it fill the page at any
  // window size.
  auto* layout = new QVBoxLayout(TabSheetER);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(DViewLogs);
  DViewLogs->SetOnColumnClick([this](TDView&, const TColumn&) {
    // Only the rows that pass the filter are sorted; the entries of RowOrder after them stay where
    // they are.
    SortLogRows(DViewLogs->RowOrder(), DViewLogs->FilteredRowCount(), FEngine->Logs,
                DViewLogs->SortBy());
  });
  DViewLogs->SetOnGetData([this](TDView&, QString& Data, int Column, int Row, const QRect&) {
    // Row is the index in Logs, not the position on the screen, so a line keeps its number after
    // sorting: index 0 always shows as 1.
    Data = Column == 0 ? NumToText(std::int64_t{Row} + 1, 0, ofDisplay)
                       : FEngine->Logs[static_cast<std::size_t>(Row)];
  });
}

} // namespace tallyra
