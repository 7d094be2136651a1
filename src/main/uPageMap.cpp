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
#include <QFile>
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

// The Map page: the treemap of the last scan and its folder menu.

namespace tallyra {

namespace {

// Where a picture of the map goes unless the user chooses: the user's Pictures folder, else
// home (the program's folder is not writable once installed).
std::string DefaultPictureName() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    folder = QDir::homePath();
  return folder.toStdString() + "/Map.png";
}

} // namespace

void TfMain::BuildMapPage() {
  const auto overlay = [this](QCheckBox*& Box, const char* Name, const QString& Caption, int X,
                              int Width) {
    Box = new QCheckBox(Caption, TabSheetMap);
    Box->setObjectName(QString::fromLatin1(Name));
    Box->setGeometry(X, 4, Width, 24);
    connect(Box, &QCheckBox::toggled, this, [this] {
      TreeMap->SetOverlays((CheckBoxMapCopies->isChecked() ? moCopies : moNone) |
                           (CheckBoxMapWaste->isChecked() ? moWaste : moNone) |
                           (CheckBoxMapEmpty->isChecked() ? moEmpty : moNone));
    });
  };
  TreeMap = new TTreeMap(TabSheetMap);
  TreeMap->setObjectName(QStringLiteral("TreeMap"));
  TreeMap->setGeometry(0, 32, 799, 298);
  overlay(CheckBoxMapCopies, "CheckBoxMapCopies", QStringLiteral("&Copies"), 8, 100);
  overlay(CheckBoxMapWaste, "CheckBoxMapWaste", QStringLiteral("Cluster &Waste"), 116, 130);
  overlay(CheckBoxMapEmpty, "CheckBoxMapEmpty", QStringLiteral("Em&pty"), 254, 100);
  // A folder chosen on the map is the current row of the Sort Folders list when it has one.
  connect(TreeMap, &TTreeMap::FolderSelected, this, [this](std::uint32_t Folder) {
    if (Folder == NoFolder)
      return;
    const std::string path = FEngine->FolderTree.Path(Folder);
    for (int p = 0; p < DViewSortFolders->FilteredRowCount(); ++p) {
      const std::int32_t row = DViewSortFolders->RowOrder()[static_cast<std::size_t>(p)];
      if (FEngine->FolderRows[static_cast<std::size_t>(row)].Folder == path) {
        DViewSortFolders->SelectRow(p);
        break;
      }
    }
  });
  PopupMenuMap = new QMenu(this);
  PopupMenuMap->setObjectName(QStringLiteral("PopupMenuMap"));
  // The right button zooms out; with Shift, or by the menu key, it opens the menu.
  connect(TreeMap, &TTreeMap::MenuRequested, this,
          [this](std::uint32_t Folder, const QPoint& At) { MapMenu(Folder, At); });
}

void TfMain::RefreshMap(bool Detach) {
  if (!TreeMap)
    return;
  if (Detach || FEngine->FolderTree.Count() == 0) {
    TreeMap->SetTree(nullptr);
    return;
  }
  TreeMap->SetTree(&FEngine->FolderTree);
  TreeMap->SetCopies(CopiesByFolder(*FEngine));
}

void TfMain::MapMenu(std::uint32_t Folder, const QPoint& At) {
  if (Folder == NoFolder || FEngine->RunState != rsIdle)
    return;
  const std::string path = FEngine->FolderTree.Path(Folder);
  PopupMenuMap->clear();
  PopupMenuMap->addAction(Translate(QStringLiteral("Open Folder")), this, [path] {
    // The desktop's opener, never a shell: the path is handed over as one argument.
    ShellOpen(QString::fromStdString(path), QString(), false);
  });
  PopupMenuMap->addAction(Translate(QStringLiteral("Copy Path")), this, [path] { CopyPath(path); });
  PopupMenuMap->addAction(Translate(QStringLiteral("Show Its Copies")), this, [this, path] {
    ShowCopiesIn(path);
    PageControl1->setCurrentIndex(PageControl1->indexOf(TabSheetSF));
  });
  PopupMenuMap->addAction(Translate(QStringLiteral("Scan This Folder")), this, [this, path] {
    MemoAD->setPlainText(PathToEditText(path));
    ButtonStartClick();
  });
  PopupMenuMap->addSeparator();
  PopupMenuMap->addAction(Translate(QStringLiteral("Save Picture...")), this, [this] {
    TFileDialog dialog;
    dialog.Kind = fdSave;
    dialog.Filter = FileFilter(QStringLiteral("PNG"), {QStringLiteral("png")}) + QLatin1Char('|') +
                    AllFilesFilter();
    dialog.Parent = this;
    std::string name = DefaultPictureName();
    // The file layer reports a failed write with its cause; the previous file stays.
    if (RunFileDialog(dialog, name))
      (void)TreeMap->ExportPng(QFile::decodeName(QByteArray::fromStdString(ExpandPath(name))));
  });
  PopupMenuMap->popup(At);
}

} // namespace tallyra
