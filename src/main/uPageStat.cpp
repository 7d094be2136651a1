/*
 * Lays out the widgets of one page at fixed pixel positions and computes no figure itself. The
 * upper half is a grid of three rows whose value cells come from NewScanPanel, which receives a
 * TScanLabel and an object name for the cell. The lower half is a group box filled through a local
 * lambda that adds a caption, a value cell and, where asked, a read-only edit box. The three edit
 * boxes are kept in members of TfMain, so that other code can reach them.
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

// The Stat page: the cluster figures of the scan.

namespace tallyra {

void TfMain::BuildStatPage() {
  QWidget* page = TabSheetST;
  const int left = 80;
  // The left edges come to 80, 200, 320 and 560. Together with the widths below they leave 8
  // pixels between columns: the first ends at 80 + 112 = 192 and the second starts at 200. Change
  // both arrays together.
  const int col[] = {left, left + 120, left + 240, left + 480};
  const int widths[] = {112, 112, 232, 90};
  NewText(page, QStringLiteral("Total Size"), {col[1], 4, 112, 22})
      ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Shares the left edge and width of the Occupied column, so the total stands straight above
  // those cells, with its caption right-aligned against it.
  NewScanPanel(page, TScanLabel::PanelS0, QStringLiteral("PanelS0"), {col[2], 4, widths[2], 22});
  const QString headers[] = {QStringLiteral("Count"), QStringLiteral("Clusters"),
                             QStringLiteral("Occupied"), QStringLiteral("Used")};
  for (int c = 0; c < 4; ++c)
    NewText(page, headers[c], {col[c], 30, widths[c], 20})->setAlignment(Qt::AlignCenter);
  const QString rows[] = {QStringLiteral("Files"), QStringLiteral("Folders"),
                          QStringLiteral("All")};
  // This table and the names table below are read with the same row and column, so a cell moved in
  // one must move in the other, or a panel gets the object name of its neighbour.
  const TScanLabel cells[3][3] = {{TScanLabel::PanelF1, TScanLabel::PanelF2, TScanLabel::PanelF3},
                                  {TScanLabel::PanelD1, TScanLabel::PanelD2, TScanLabel::PanelD3},
                                  {TScanLabel::PanelA1, TScanLabel::PanelA2, TScanLabel::PanelA3}};
  const char* names[3][3] = {{"PanelF1", "PanelF2", "PanelF3"},
                             {"PanelD1", "PanelD2", "PanelD3"},
                             {"PanelA1", "PanelA2", "PanelA3"}};
  for (int r = 0; r < 3; ++r) {
    // Rows start at 52, 78 and 104; with a height of 22 that leaves 4 pixels between them.
    const int y = 52 + r * 26;
    NewText(page, rows[r], {8, y, left - 12, 22});
    // Fills three of the four columns. The Used column has no cell in the Folders row, so its two
    // panels are placed separately after the loop.
    for (int c = 0; c < 3; ++c)
      NewScanPanel(page, cells[r][c], QString::fromLatin1(names[r][c]), {col[c], y, widths[c], 22});
  }
  // The y of 52 is that of the Files row; the next panel's 52 + 2 * 26 = 104 is that of the All
  // row.
  NewScanPanel(page, TScanLabel::PanelPF, QStringLiteral("PanelPF"), {col[3], 52, widths[3], 22},
               taCenter);
  NewScanPanel(page, TScanLabel::PanelNFD, QStringLiteral("PanelNFD"),
               {col[3], 52 + 2 * 26, widths[3], 22}, taCenter);

  GroupBoxF = new QGroupBox(QStringLiteral("Files and Folders"), page);
  GroupBoxF->setObjectName(QStringLiteral("GroupBoxF"));
  // Starts 10 pixels below the last table row, which ends at 104 + 22 = 126. Positions inside the
  // box count from its own corner, not from the page.
  GroupBoxF->setGeometry(4, 136, 791, 178);
  // Edit is the address of a member pointer, so the lambda can store the new box there; null means
  // the row has no edit box.
  const auto row = [this](int Y, const QString& Caption, TScanLabel Label, const QString& Name,
                          TDEdit** Edit, const QString& EditName) {
    NewText(GroupBoxF, Caption, {8, Y, 136, 22});
    NewScanPanel(GroupBoxF, Label, Name, {148, Y, 112, 22});
    if (Edit) {
      *Edit = new TDEdit(GroupBoxF);
      (*Edit)->setObjectName(EditName);
      (*Edit)->setReadOnly(true);
      (*Edit)->setGeometry(268, Y, 515, 22);
    }
  };
  row(22, QStringLiteral("Smallest File"), TScanLabel::PanelSmallestFileSize,
      QStringLiteral("PanelSmallestFileSize"), &EditSmallestFileName,
      QStringLiteral("EditSmallestFileName"));
  row(50, QStringLiteral("Largest File"), TScanLabel::PanelLargestFileSize,
      QStringLiteral("PanelLargestFileSize"), &EditLargestFileName,
      QStringLiteral("EditLargestFileName"));
  row(78, QStringLiteral("Average File"), TScanLabel::PanelAverageFileSize,
      QStringLiteral("PanelAverageFileSize"), nullptr, {});
  // Uses the space right of the Average File cell, which is free because that row was made without
  // an edit box; the y of 78 must stay equal to that row's.
  NewText(GroupBoxF, QStringLiteral("Files / Folder"), {276, 78, 136, 22});
  NewScanPanel(GroupBoxF, TScanLabel::PanelPD, QStringLiteral("PanelPD"), {416, 78, 90, 22},
               taCenter);
  row(106, QStringLiteral("Folder Level"), TScanLabel::PanelFolderLevel,
      QStringLiteral("PanelFolderLevel"), &EditFolderLevelName,
      QStringLiteral("EditFolderLevelName"));
  row(134, QStringLiteral("Files Left Out"), TScanLabel::PanelLeftOutFiles,
      QStringLiteral("PanelLeftOutFiles"), nullptr, {});
  // Completes the Files Left Out row in the same way, at its y of 134.
  NewText(GroupBoxF, QStringLiteral("Folders Left Out"), {276, 134, 136, 22});
  NewScanPanel(GroupBoxF, TScanLabel::PanelLeftOutFolders, QStringLiteral("PanelLeftOutFolders"),
               {416, 134, 90, 22});
}

} // namespace tallyra
