/*
 * Builds the page of scan settings and statistics and handles edits to the drive table. The table
 * view holds no drive data: it asks for cell text on demand, and its row order maps shown
 * positions to indexes in the engine's DriveTable. The menu handlers NXClick and DLClick write to
 * the selected entries of that table and then invalidate the view, which reads the new values on
 * its next paint. FillDriveMenu ties each menu item to a table index, so the items have to be
 * rebuilt when the drive list changes.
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

// The Options page: the drive table with its cluster menu, the type mask, the scan choices
// and the buttons of the program's dialogs.

namespace tallyra {

namespace {

// The cluster group's picture: a disk with its sectors.
QPixmap ClusterPicture() {
  // Starts from a transparent pixmap, because a new QPixmap has undefined content and the corners
  // outside the disk are not painted.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter canvas(&pixmap);
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(QPen(QColor(60, 60, 60), 1));
  canvas.setBrush(QColor(180, 190, 200));
  canvas.drawEllipse(2, 2, 28, 28);
  canvas.setBrush(QColor(0, 120, 215));
  // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock, so 60 *
  // 16 is a 60 degree slice.
  canvas.drawPie(2, 2, 28, 28, 0, 60 * 16);
  // Drawn last so that the hole covers the tip of the slice. Its box runs from 13 to 19, which
  // puts its centre at 16, the same as the disk's, whose box runs from 2 to 30.
  canvas.setBrush(Qt::white);
  canvas.drawEllipse(13, 13, 6, 6);
  return pixmap;
}

} // namespace

// Creates three group boxes side by side and the dialog buttons under the third. Their left edges
// follow from the widths: 4 + 460 leaves a gap of 6 before 470, and 470 + 90 the same gap before
// 566.
void TfMain::BuildOptionsPage() {
  QWidget* page = TabSheetOP;
  GroupBoxCluster = new QGroupBox(QStringLiteral("Cluster"), page);
  GroupBoxCluster->setObjectName(QStringLiteral("GroupBoxCluster"));
  GroupBoxCluster->setGeometry(4, 4, 460, 322);
  ImageCL = new QLabel(GroupBoxCluster);
  ImageCL->setObjectName(QStringLiteral("ImageCL"));
  ImageCL->setPixmap(ClusterPicture());
  ImageCL->setGeometry(8, 20, 32, 32);
  ComboBoxC = new QComboBox(GroupBoxCluster);
  ComboBoxC->setObjectName(QStringLiteral("ComboBoxC"));
  ComboBoxC->setEditable(true);
  ComboBoxC->setGeometry(48, 24, 100, 24);
  ButtonSC = NewButton(GroupBoxCluster, QStringLiteral("ButtonSC"),
                       QStringLiteral("&Static Cluster"), {156, 24, 120, 24}, true, false);
  DViewCluster = new TResultView(GroupBoxCluster);
  DViewCluster->setObjectName(QStringLiteral("DViewCluster"));
  DViewCluster->setGeometry(8, 58, 444, 256);
  // Row is an index into DriveTable and is not range-checked, so the view must not ask for more
  // rows than the table has. Translation happens here, at display time, which leaves the table's
  // own data in its untranslated form.
  DViewCluster->SetOnGetData([this](TDView&, QString& Data, int Column, int Row, const QRect&) {
    Data = DriveCellText(FEngine->DriveTable[static_cast<std::size_t>(Row)], Column);
    // The drive type, and "Unknown" for a space, are words of the interface.
    if (Column == 4 || Data == QLatin1String("Unknown"))
      Data = Translate(Data);
  });
  DViewCluster->SetOnColumnClick([this](TDView&, const TColumn&) { DViewClusterColumnClick(); });

  GroupBoxMask = new QGroupBox(QStringLiteral("Mask"), page);
  GroupBoxMask->setObjectName(QStringLiteral("GroupBoxMask"));
  GroupBoxMask->setGeometry(470, 4, 90, 322);
  MemoFileTypes = new TDMemo(GroupBoxMask);
  MemoFileTypes->setObjectName(QStringLiteral("MemoFileTypes"));
  MemoFileTypes->setGeometry(8, 22, 74, 258);
  MemoFileTypes->setLineWrapMode(QPlainTextEdit::NoWrap);
  ButtonMoreOptions = NewButton(GroupBoxMask, QStringLiteral("ButtonMoreOptions"),
                                QStringLiteral("&More..."), {8, 288, 74, 26});
  ButtonMoreOptions->setToolTip(
      QStringLiteral("Files and folders a scan leaves out, and whether Delete moves to the trash"));
  // The dialog's result is dropped on purpose: nothing on this page depends on whether it was
  // confirmed.
  ButtonMoreOptions->SetOnClick([](TDButton&) { (void)ShowReclaimOptions(); });

  GroupBox1 = new QGroupBox(QStringLiteral("Statistics"), page);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(566, 4, 229, 226);
  // Panel is the address of the form's member pointer, not the pointer's value, because the
  // members are filled in only inside the loop below.
  struct TLine {
    const char* Caption;
    const char* Name;
    TDLabel** Panel;
  };
  // The order here is the order on screen. A new line needs 28 more pixels of height: the seventh
  // row starts at 22 + 6 * 28 = 190 and ends at 212, inside the box height of 226.
  const TLine lines[] = {{"Same Files Deleted", "PanelNSFD", &PanelNSFD},
                         {"Empty Files Deleted", "PanelNEFD", &PanelNEFD},
                         {"Empty Folders Deleted", "PanelNEDD", &PanelNEDD},
                         {"Run Count", "PanelRunCount", &PanelRunCount},
                         {"Process Count", "PanelProcessCount", &PanelProcessCount},
                         {"Run Time", "PanelRunTime", &PanelRunTime},
                         {"Process Time", "PanelProcessTime", &PanelProcessTime}};
  int y = 22;
  for (const TLine& line : lines) {
    NewText(GroupBox1, QString::fromLatin1(line.Caption), {8, y, 134, 22});
    *line.Panel = NewPanel(GroupBox1, QString::fromLatin1(line.Name), {144, y, 77, 22});
    (*line.Panel)->SetCaption(QStringLiteral("0"));
    y += 28;
  }
  // These two panels are also reached through ScanLabels. The entries must be set after the loop,
  // since before it the member pointers do not yet point to the new panels.
  ScanLabels[static_cast<std::size_t>(TScanLabel::PanelProcessCount)] = PanelProcessCount;
  ScanLabels[static_cast<std::size_t>(TScanLabel::PanelProcessTime)] = PanelProcessTime;

  ButtonFileExt = NewButton(page, QStringLiteral("ButtonFileExt"),
                            QStringLiteral("&File Extension..."), {566, 238, 111, 24});
  // The global options dialog opens by itself on the first run only; here it stays within
  // reach.
  ButtonGlobalOptions = NewButton(page, QStringLiteral("ButtonGlobalOptions"),
                                  QStringLiteral("&Global Options..."), {684, 238, 111, 24});
  ButtonGlobalOptions->SetOnClick([](TDButton&) { (void)ShowGlobalOptions(); });
  ButtonSounds = NewButton(page, QStringLiteral("ButtonSounds"), QStringLiteral("&Sounds..."),
                           {566, 270, 111, 24});
  ButtonAbout = NewButton(page, QStringLiteral("ButtonAbout"), QStringLiteral("&About..."),
                          {684, 270, 111, 24});
  // The cost named in the tooltip grows with the square of the group: 1000 files of one size make
  // 1000 * 999 / 2 = 499500 pairs, so about half a million log lines.
  CheckBoxTrace = new QCheckBox(QStringLiteral("&Trace all pairs"), page);
  CheckBoxTrace->setObjectName(QStringLiteral("CheckBoxTrace"));
  CheckBoxTrace->setGeometry(566, 302, 111, 24);
  CheckBoxTrace->setToolTip(
      QStringLiteral("Logs every compared pair of same-size files, also those whose checksums "
                     "already differ (n files of one size give about n*n/2 lines)"));
  CheckBoxOneFileSystem = new QCheckBox(QStringLiteral("&One file system"), page);
  CheckBoxOneFileSystem->setObjectName(QStringLiteral("CheckBoxOneFileSystem"));
  CheckBoxOneFileSystem->setGeometry(684, 302, 111, 24);
  CheckBoxOneFileSystem->setToolTip(
      QStringLiteral("Enters no folder on another file system than its search path's"));
  ButtonSounds->SetOnClick([this](TDButton&) { ButtonSoundsClick(); });
  ButtonFileExt->SetOnClick([](TDButton&) { ShowFileExtensions(); });
  ButtonAbout->SetOnClick([this](TDButton&) { ShowAbout(this, false); });
}

// Rebuilds the menu from scratch; QMenu::clear deletes the actions the menu owns, and their
// connections go with them. The items follow the row order at the time of the call, so a later
// sort of the table reaches the menu only when it is filled again.
void TfMain::FillDriveMenu() {
  // In place of the letters A to Z: one item per row label (mount point) of the drive table,
  // so that a row can be given the label of another drive, in the order the table shows.
  Drive1->clear();
  const std::vector<std::int32_t>& order = DViewCluster->RowOrder();
  // The clamp to 0 matters because a negative count cast to an unsigned size would become a huge
  // loop limit.
  const auto shown = static_cast<std::size_t>(std::max(DViewCluster->FilteredRowCount(), 0));
  for (std::size_t k = 0; k < std::min(shown, FEngine->DriveTable.size()); ++k) {
    // k is a position on screen, i the index in DriveTable. With order {2, 0, 1} the first item
    // shows entry 2, and a click on it passes 2, not 0.
    const auto i = static_cast<std::size_t>(order[k]);
    QAction* item = Drive1->addAction(PathToText(FEngine->DriveTable[i].DriveLetter));
    item->setData(static_cast<int>(i));
    // Captures i by value, as the loop variable is gone by the time the item is clicked. The index
    // stays meaningful only as long as DriveTable keeps its entries in place.
    connect(item, &QAction::triggered, this, [this, i] { DLClick(static_cast<int>(i)); });
  }
}

// Sorts the row order rather than the view's text, comparing through DriveTable. The shown row
// count is passed along because the row order may hold entries beyond the filtered part.
void TfMain::DViewClusterColumnClick() {
  SortDriveRows(DViewCluster->RowOrder(), DViewCluster->FilteredRowCount(), FEngine->DriveTable,
                DViewCluster->SortBy());
}

// Gives all selected drives the same cluster size. Tag counts units of 512, so a Tag of 8 sets
// 4096. It must not be negative, as it is cast to an unsigned type before the multiplication.
void TfMain::NXClick(int Tag) {
  if (DViewCluster->SelCount() == 0)
    return;
  const std::vector<std::uint8_t>& selected = DViewCluster->SelectedRows();
  // Selection marks are indexed by table row, not by screen position, so sorting does not shift
  // them. The second bound covers a mark list shorter than the table.
  for (std::size_t i = 0; i < FEngine->DriveTable.size() && i < selected.size(); ++i)
    if (selected[i] != 0)
      FEngine->DriveTable[i].ClusterSize = static_cast<std::uint32_t>(Tag) * 512;
  DViewCluster->Invalidate();
}

// Copies the label of entry Index to one selected drive. Index comes from the menu item and is
// checked against the table's present size, because the item may have been created for a longer
// table.
void TfMain::DLClick(int Index) {
  if (DViewCluster->SelCount() == 0 || Index < 0 ||
      static_cast<std::size_t>(Index) >= FEngine->DriveTable.size())
    return;
  const std::vector<std::uint8_t>& selected = DViewCluster->SelectedRows();
  for (std::size_t i = 0; i < FEngine->DriveTable.size() && i < selected.size(); ++i)
    if (selected[i] != 0) {
      FEngine->DriveTable[i].DriveLetter =
          FEngine->DriveTable[static_cast<std::size_t>(Index)].DriveLetter;
      // Only the selected row with the lowest table index is changed, which need not be the
      // topmost on screen. With rows 1 and 3 selected and Index 0, row 1 takes the label of row 0
      // and row 3 keeps its own.
      break;
    }
  DViewCluster->Invalidate();
}

void TfMain::Refresh1Click() {
  FEngine->RefreshDrives();
  FillDriveMenu();
  DViewCluster->DataChanged();
}

// Kept as a method so that the button's lambda stays a plain forward to the form.
void TfMain::ButtonSoundsClick() {
  ShowSounds();
}

} // namespace tallyra
