#include "main/uMain.h"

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
#include "engine/uReclaim.h"
#include "i18n/uDictionary.h"
#include "log/uMsg.h"
#include "main/uFolderReport.h"
#include "main/uMainViews.h"
#include "main/uReclaimOptions.h"
#include "main/uTreeMap.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "text/uOutputFormat.h"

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

namespace tallyra {

TfMain* fMain = nullptr;

namespace {

constexpr int BottomPanelHeight = 121;
const QString OptionsSection = QStringLiteral("Options");
const QString StatisticsSection = QStringLiteral("Statistics");

// Where the folder report goes unless the user chose: the documents folder, else home (the
// program's folder is not writable once installed).
std::string DefaultReportName() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    folder = QDir::homePath();
  return folder.toStdString() + "/Dirs.txt";
}

// The tab pictures: a small coloured sign per page.
QIcon PageIcon(int Index) {
  static const QColor colours[] = {QColor(0, 120, 215),   QColor(255, 185, 0),  QColor(255, 140, 0),
                                   QColor(16, 137, 62),   QColor(136, 23, 152), QColor(0, 153, 188),
                                   QColor(118, 118, 118), QColor(232, 17, 35)};
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter canvas(&pixmap);
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(QPen(colours[Index].darker(150), 1));
  canvas.setBrush(colours[Index]);
  switch (Index) {
  case 0: // two sheets
    canvas.drawRect(1, 3, 8, 11);
    canvas.drawRect(6, 1, 8, 11);
    break;
  case 1: // an empty sheet
    canvas.setBrush(Qt::white);
    canvas.drawRect(3, 1, 10, 14);
    break;
  case 2: // an empty folder
    canvas.setBrush(QColor(255, 230, 150));
    canvas.drawRect(1, 4, 14, 10);
    break;
  case 3: // bars
    canvas.drawRect(1, 8, 3, 7);
    canvas.drawRect(6, 4, 3, 11);
    canvas.drawRect(11, 1, 3, 14);
    break;
  case 4: // sorted lines
    for (int i = 0; i < 4; ++i)
      canvas.drawRect(1, 1 + 4 * i, 4 + 3 * i, 2);
    break;
  case 7: // a letter
    canvas.setFont(QFont(QStringLiteral("Sans"), 9, QFont::Bold));
    canvas.drawEllipse(0, 0, 15, 15);
    canvas.setPen(Qt::white);
    canvas.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
    break;
  case 5: // a warning sign
  {
    const QPointF triangle[] = {{8, 1}, {15, 14}, {1, 14}};
    canvas.drawPolygon(triangle, 3);
    canvas.setPen(Qt::white);
    canvas.drawLine(8, 6, 8, 10);
    canvas.drawPoint(8, 12);
    break;
  }
  default: // 6: a wheel
    canvas.drawEllipse(1, 1, 14, 14);
    canvas.setBrush(Qt::white);
    canvas.drawEllipse(5, 5, 6, 6);
    break;
  }
  return QIcon(pixmap);
}

// The cluster group's picture: a disk with its sectors.
QPixmap ClusterPicture() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter canvas(&pixmap);
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(QPen(QColor(60, 60, 60), 1));
  canvas.setBrush(QColor(180, 190, 200));
  canvas.drawEllipse(2, 2, 28, 28);
  canvas.setBrush(QColor(0, 120, 215));
  canvas.drawPie(2, 2, 28, 28, 0, 60 * 16);
  canvas.setBrush(Qt::white);
  canvas.drawEllipse(13, 13, 6, 6);
  return pixmap;
}

QColor ToQColor(TColor Color, const QPalette& Palette) {
  return Color.ButtonFace ? Palette.color(QPalette::Button) : QColor(Color.R, Color.G, Color.B);
}

// A path as one line of the empty-entry lists: a line break, paragraph separator or other
// control character in a name (all legal on Linux) would split the entry over two lines
// and shift every later line against its entry, so it is shown as U+FFFD. Tabs stay.
QString ListLineText(const std::string& Path) {
  QString text = PathToText(Path);
  for (QChar& c : text) {
    const QChar::Category category = c.category();
    if ((category == QChar::Other_Control && c != QLatin1Char('\t')) ||
        category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
      c = QChar::ReplacementCharacter;
  }
  return text;
}

// The block numbers of the lines that the selection touches, or the cursor's line.
std::vector<int> SelectedLines(const QPlainTextEdit& Memo) {
  const QTextCursor cursor = Memo.textCursor();
  const QTextDocument* document = Memo.document();
  const int first = document->findBlock(cursor.selectionStart()).blockNumber();
  const QTextBlock lastBlock = document->findBlock(cursor.selectionEnd());
  int last = lastBlock.blockNumber();
  // A selection dragged down to the start of a line does not take that line in.
  if (last > first && cursor.selectionEnd() == lastBlock.position())
    --last;
  std::vector<int> lines;
  for (int i = first; i <= last; ++i)
    lines.push_back(i);
  return lines;
}

} // namespace

// --- Construction ---

TfMain::TfMain(QWidget* Parent) : TDForm(Parent) {
  fMain = this;
  setObjectName(QStringLiteral("fMain"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  TDForm::SetCaption(QStringLiteral("Tallyra"));
  resize(807, 485);
  setMinimumSize(640, 420);
  FEngine = std::make_unique<TEngine>(*this);
  BuildPages();
  BuildBottomPanel();
  BuildMenus();
  FormCreate();
}

TfMain::~TfMain() {
  while (FCursorDepth > 0) {
    QApplication::restoreOverrideCursor();
    --FCursorDepth;
  }
  if (fMain == this)
    fMain = nullptr;
}

TDButton* TfMain::NewButton(QWidget* Parent, const QString& Name, const QString& Caption,
                            const QRect& Bounds, bool Toggle, bool Down) {
  auto* button = new TDButton(Parent);
  button->setObjectName(Name);
  button->setText(Caption);
  button->setGeometry(Bounds);
  if (Toggle) {
    button->SetAutoChange(true);
    button->SetDown(Down);
  }
  return button;
}

TDLabel* TfMain::NewPanel(QWidget* Parent, const QString& Name, const QRect& Bounds,
                          TAlignment Alignment) {
  auto* panel = new TDLabel(Parent);
  panel->setObjectName(Name);
  panel->setGeometry(Bounds);
  panel->SetBevelOuter(bvLowered);
  panel->SetAlignment(Alignment);
  return panel;
}

TDLabel* TfMain::NewScanPanel(QWidget* Parent, TScanLabel Label, const QString& Name,
                              const QRect& Bounds, TAlignment Alignment) {
  TDLabel* panel = NewPanel(Parent, Name, Bounds, Alignment);
  ScanLabels[static_cast<std::size_t>(Label)] = panel;
  return panel;
}

QLabel* TfMain::NewText(QWidget* Parent, const QString& Text, const QRect& Bounds) {
  auto* label = new QLabel(Text, Parent);
  label->setGeometry(Bounds);
  return label;
}

void TfMain::BuildPages() {
  PageControl1 = new QTabWidget(this);
  // Page captions in a longer language than English need not fit: the tab bar scrolls, and
  // no caption is shortened.
  PageControl1->setUsesScrollButtons(true);
  PageControl1->setElideMode(Qt::ElideNone);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // The tabs light up under the mouse.
  PageControl1->tabBar()->setAttribute(Qt::WA_Hover, true);
  PageControl1->setGeometry(0, 0, width(), height() - BottomPanelHeight);
  const auto page = [this](QWidget*& Sheet, const char* Name, const char* Caption, int Image) {
    Sheet = new QWidget;
    Sheet->setObjectName(QString::fromLatin1(Name));
    Sheet->resize(799, 330);
    PageControl1->addTab(Sheet, PageIcon(Image), QString::fromLatin1(Caption));
  };
  page(TabSheetSF, "TabSheetSF", "Same Files", 0);
  page(TabSheetEF, "TabSheetEF", "Empty Files", 1);
  page(TabSheetED, "TabSheetED", "Empty Dirs", 2);
  page(TabSheetST, "TabSheetST", "Stat", 3);
  page(TabSheet1, "TabSheet1", "Sort Folders", 4);
  page(TabSheetAccess, "TabSheetAccess", "Names", 7);
  page(TabSheetER, "TabSheetER", "Logs", 5);
  page(TabSheetOP, "TabSheetOP", "Options", 6);
  page(TabSheetMap, "TabSheetMap", "Map", 4);
  for (int i = 0; i < PageControl1->count(); ++i)
    PageControl1->widget(i)->installEventFilter(this);
  BuildSameFilesPage();
  BuildEmptyPage(TabSheetEF, ScanLabels[static_cast<std::size_t>(TScanLabel::PanelNEF)], ListBoxEF,
                 ButtonEEF, QStringLiteral("EF"));
  BuildEmptyPage(TabSheetED, ScanLabels[static_cast<std::size_t>(TScanLabel::PanelNED)], ListBoxED,
                 ButtonEED, QStringLiteral("ED"));
  BuildStatPage();
  BuildSortFoldersPage();
  BuildNamesPage();
  BuildLogsPage();
  BuildOptionsPage();
  BuildMapPage();
  // The Stat and Options pages keep their arrangement and grow with the window; below the
  // size they need they scroll, so every control stays reachable.
  for (QWidget* sheet : {TabSheetST, TabSheetOP}) {
    const int index = PageControl1->indexOf(sheet);
    const QIcon icon = PageControl1->tabIcon(index);
    const QString caption = PageControl1->tabText(index);
    const QRect used = sheet->childrenRect();
    sheet->setMinimumSize(used.right() + 5, used.bottom() + 5);
    auto* area = new QScrollArea;
    area->setObjectName(sheet->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    PageControl1->removeTab(index);
    area->setWidget(sheet);
    PageControl1->insertTab(index, area, icon, caption);
    area->installEventFilter(this);
    sheet->installEventFilter(this);
  }
  PageControl1->setCurrentIndex(0);
}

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

void TfMain::BuildEmptyPage(QWidget* Page, TDLabel*& Count, TDMemo*& List, TDButton*& Enable,
                            const QString& Suffix) {
  Count = NewPanel(Page, QStringLiteral("PanelN") + Suffix, {4, 4, 80, 24});
  Enable = NewButton(Page, QStringLiteral("ButtonE") + Suffix, QStringLiteral("&Enable"),
                     {96, 4, 88, 24}, true, true);
  List = new TDMemo(Page);
  List->setObjectName(QStringLiteral("ListBox") + Suffix);
  List->setGeometry(0, 32, 799, 298);
  List->setReadOnly(true);
  List->setLineWrapMode(QPlainTextEdit::NoWrap);
  List->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  List->setTabChangesFocus(false);
  List->installEventFilter(this);
}

void TfMain::BuildStatPage() {
  QWidget* page = TabSheetST;
  const int left = 80;
  const int col[] = {left, left + 120, left + 240, left + 480};
  const int widths[] = {112, 112, 232, 90};
  NewText(page, QStringLiteral("Total Size"), {col[1], 4, 112, 22})
      ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  NewScanPanel(page, TScanLabel::PanelS0, QStringLiteral("PanelS0"), {col[2], 4, widths[2], 22});
  const QString headers[] = {QStringLiteral("Count"), QStringLiteral("Clusters"),
                             QStringLiteral("Occupied"), QStringLiteral("Used")};
  for (int c = 0; c < 4; ++c)
    NewText(page, headers[c], {col[c], 30, widths[c], 20})->setAlignment(Qt::AlignCenter);
  const QString rows[] = {QStringLiteral("Files"), QStringLiteral("Folders"),
                          QStringLiteral("All")};
  const TScanLabel cells[3][3] = {{TScanLabel::PanelF1, TScanLabel::PanelF2, TScanLabel::PanelF3},
                                  {TScanLabel::PanelD1, TScanLabel::PanelD2, TScanLabel::PanelD3},
                                  {TScanLabel::PanelA1, TScanLabel::PanelA2, TScanLabel::PanelA3}};
  const char* names[3][3] = {{"PanelF1", "PanelF2", "PanelF3"},
                             {"PanelD1", "PanelD2", "PanelD3"},
                             {"PanelA1", "PanelA2", "PanelA3"}};
  for (int r = 0; r < 3; ++r) {
    const int y = 52 + r * 26;
    NewText(page, rows[r], {8, y, left - 12, 22});
    for (int c = 0; c < 3; ++c)
      NewScanPanel(page, cells[r][c], QString::fromLatin1(names[r][c]), {col[c], y, widths[c], 22});
  }
  NewScanPanel(page, TScanLabel::PanelPF, QStringLiteral("PanelPF"), {col[3], 52, widths[3], 22},
               taCenter);
  NewScanPanel(page, TScanLabel::PanelNFD, QStringLiteral("PanelNFD"),
               {col[3], 52 + 2 * 26, widths[3], 22}, taCenter);

  GroupBoxF = new QGroupBox(QStringLiteral("Files and Folders"), page);
  GroupBoxF->setObjectName(QStringLiteral("GroupBoxF"));
  GroupBoxF->setGeometry(4, 136, 791, 178);
  const auto row = [this](int Y, const QString& Caption, TScanLabel Label, const QString& Name,
                          TDEdit** Edit, const QString& EditName) {
    NewText(GroupBoxF, Caption, {8, Y, 96, 22});
    NewScanPanel(GroupBoxF, Label, Name, {108, Y, 112, 22});
    if (Edit) {
      *Edit = new TDEdit(GroupBoxF);
      (*Edit)->setObjectName(EditName);
      (*Edit)->setReadOnly(true);
      (*Edit)->setGeometry(228, Y, 555, 22);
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
  NewText(GroupBoxF, QStringLiteral("Files / Folder"), {236, 78, 96, 22});
  NewScanPanel(GroupBoxF, TScanLabel::PanelPD, QStringLiteral("PanelPD"), {336, 78, 90, 22},
               taCenter);
  row(106, QStringLiteral("Folder Level"), TScanLabel::PanelFolderLevel,
      QStringLiteral("PanelFolderLevel"), &EditFolderLevelName,
      QStringLiteral("EditFolderLevelName"));
  row(134, QStringLiteral("Files Left Out"), TScanLabel::PanelLeftOutFiles,
      QStringLiteral("PanelLeftOutFiles"), nullptr, {});
  NewText(GroupBoxF, QStringLiteral("Folders Left Out"), {236, 134, 96, 22});
  NewScanPanel(GroupBoxF, TScanLabel::PanelLeftOutFolders, QStringLiteral("PanelLeftOutFolders"),
               {336, 134, 90, 22});
}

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
      Data = PathToText(folder.Folder);
    else // a folder cut short by Stop holds at least what was counted
      Data = (folder.Partial ? QStringLiteral("\u2265 ") : QString()) +
             SizeToText(Column == 1 ? folder.Sectors : folder.Size, ofDisplay);
  });
  DViewSortFolders->SetOnColumnClick(
      [this](TDView&, const TColumn&) { DViewSortFoldersColumnClick(); });
}

void TfMain::BuildNamesPage() {
  QWidget* page = TabSheetAccess;
  ButtonAccess = NewButton(page, QStringLiteral("ButtonAccess"), QStringLiteral("&Access"),
                           {4, 4, 88, 24}, true, true);
  ButtonRead = NewButton(page, QStringLiteral("ButtonRead"), QStringLiteral("&|- &Read"),
                         {96, 4, 88, 24}, true, true);
  ButtonDOSNames = NewButton(page, QStringLiteral("ButtonDOSNames"), QStringLiteral("&DOS"),
                             {196, 4, 88, 24}, true, false);
  ButtonIllegal = NewButton(page, QStringLiteral("ButtonIllegal"), QStringLiteral("&Illegal chars"),
                            {288, 4, 112, 24}, true, false);
  DViewBadNames = new TResultView(page);
  DViewBadNames->setObjectName(QStringLiteral("DViewBadNames"));
  DViewBadNames->SetFrameCurrentAlways(true); // the row the guided rename asks about
  DViewBadNames->setGeometry(0, 32, 799, 232);
  DViewBadNames->SetOnGetData([this](TDView&, QString& Data, int Column, int Row, const QRect&) {
    const std::string& name = FEngine->BadNames[static_cast<std::size_t>(Row)];
    Data = PathToText(Column == 0 ? name : FEngine->ProposeName(name));
  });
  FLabelOldName = NewText(page, QStringLiteral("Old Name"), {4, 270, 70, 24});
  EditOldName = new TDEdit(page);
  EditOldName->setObjectName(QStringLiteral("EditOldName"));
  EditOldName->setReadOnly(true);
  EditOldName->setGeometry(76, 270, 300, 24);
  FLabelNewName = NewText(page, QStringLiteral("New Name"), {4, 300, 70, 24});
  EditNewName = new TDEdit(page);
  EditNewName->setObjectName(QStringLiteral("EditNewName"));
  EditNewName->setGeometry(76, 300, 300, 24);
  ButtonStartRename = NewButton(page, QStringLiteral("ButtonStartRename"),
                                QStringLiteral("&Start..."), {388, 270, 96, 24});
  ButtonSkipAll = NewButton(page, QStringLiteral("ButtonSkipAll"), QStringLiteral("&Skip All"),
                            {488, 270, 96, 24});
  ButtonRenameAll = NewButton(page, QStringLiteral("ButtonRenameAll"),
                              QStringLiteral("&Rename All"), {588, 270, 96, 24});
  ButtonSkip =
      NewButton(page, QStringLiteral("ButtonSkip"), QStringLiteral("&Skip"), {488, 300, 96, 24});
  ButtonRename = NewButton(page, QStringLiteral("ButtonRename"), QStringLiteral("&Rename"),
                           {588, 300, 96, 24});
  ButtonStartRename->SetOnClick([this](TDButton&) { ButtonStartRenameClick(); });
  ButtonSkipAll->SetOnClick([this](TDButton&) { ButtonSkipAllClick(); });
  ButtonRenameAll->SetOnClick([this](TDButton&) { ButtonRenameAllClick(); });
  ButtonSkip->SetOnClick([this](TDButton&) { ButtonSkipClick(); });
  ButtonRename->SetOnClick([this](TDButton&) { ButtonRenameClick(); });
}

void TfMain::BuildLogsPage() {
  DViewLogs = new TResultView(TabSheetER);
  DViewLogs->setObjectName(QStringLiteral("DViewLogs"));
  DViewLogs->resize(799, 330);
  auto* layout = new QVBoxLayout(TabSheetER);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(DViewLogs);
  DViewLogs->SetOnColumnClick([this](TDView&, const TColumn&) {
    SortLogRows(DViewLogs->RowOrder(), DViewLogs->FilteredRowCount(), FEngine->Logs,
                DViewLogs->SortBy());
  });
  DViewLogs->SetOnGetData([this](TDView&, QString& Data, int Column, int Row, const QRect&) {
    Data = Column == 0 ? NumToText(std::int64_t{Row} + 1, 0, ofDisplay)
                       : FEngine->Logs[static_cast<std::size_t>(Row)];
  });
}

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
  ButtonMoreOptions->SetOnClick([](TDButton&) { (void)ShowReclaimOptions(); });

  GroupBox1 = new QGroupBox(QStringLiteral("Statistics"), page);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(566, 4, 229, 226);
  struct TLine {
    const char* Caption;
    const char* Name;
    TDLabel** Panel;
  };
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
  PopupMenuMap->addAction(Translate(QStringLiteral("Copy Path")), this,
                          [path] { QGuiApplication::clipboard()->setText(PathToText(path)); });
  PopupMenuMap->addAction(Translate(QStringLiteral("Show Its Copies")), this, [this, path] {
    DViewS->TextFilter().SetPattern(PathToText(path));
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
    std::string name = "Map.png";
    if (RunFileDialog(dialog, name) &&
        !TreeMap->ExportPng(QString::fromStdString(ExpandPath(name))))
      IOError(PathToText(ExpandPath(name)), EIO);
  });
  PopupMenuMap->popup(At);
}

void TfMain::BuildBottomPanel() {
  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  auto* path = new QLabel(QStringLiteral("Paths"), BottomPanel);
  path->setObjectName(QStringLiteral("LabelPath"));
  path->setGeometry(4, 4, 44, 22);
  PanelSP = NewPanel(BottomPanel, QStringLiteral("PanelSP"), {50, 4, 48, 22});
  MemoAD = new TDMemo(BottomPanel);
  MemoAD->setObjectName(QStringLiteral("MemoAD"));
  MemoAD->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoAD->setLineWrapMode(QPlainTextEdit::NoWrap);
  connect(MemoAD, &QPlainTextEdit::textChanged, this, [this] { MemoADChange(); });
  ButtonSubfolders = NewButton(BottomPanel, QStringLiteral("ButtonSubfolders"),
                               QStringLiteral("&SubFolders"), {}, true, true);
  NewScanPanel(BottomPanel, TScanLabel::PanelNSD, QStringLiteral("PanelNSD"), {});
  EditSD = new TDEdit(BottomPanel);
  EditSD->setObjectName(QStringLiteral("EditSD"));
  EditSD->setReadOnly(true);
  auto* elapsed = new QLabel(QStringLiteral("Elapsed Time"), BottomPanel);
  elapsed->setObjectName(QStringLiteral("LabelET"));
  NewScanPanel(BottomPanel, TScanLabel::PanelNET, QStringLiteral("PanelNET"), {});
  ButtonStart =
      NewButton(BottomPanel, QStringLiteral("ButtonStart"), QStringLiteral("&P&rocess..."), {});
  ButtonStart->setDefault(true);
  ButtonPause = NewButton(BottomPanel, QStringLiteral("ButtonPause"), QStringLiteral("&Pause"), {});
  ButtonPause->setToolTip(QStringLiteral("Pause operation"));
  ButtonStop = NewButton(BottomPanel, QStringLiteral("ButtonStop"), QStringLiteral("&Stop"), {});
  ButtonClear = NewButton(BottomPanel, QStringLiteral("ButtonClear"), QStringLiteral("&Clear"), {});
  ButtonClose = NewButton(BottomPanel, QStringLiteral("ButtonClose"), QStringLiteral("&Close"), {});
  ButtonClose->SetCancel(true);
  ButtonPause->SetEnabled(false);
  ButtonStop->SetEnabled(false);
  ButtonStart->SetOnClick([this](TDButton&) { ButtonStartClick(); });
  ButtonPause->SetOnClick([this](TDButton&) { ButtonPauseClick(); });
  ButtonStop->SetOnClick([this](TDButton&) { ButtonStopClick(); });
  ButtonClear->SetOnClick([this](TDButton&) { ButtonClearClick(); });
  ButtonClose->SetOnClick([this](TDButton&) { ButtonCloseClick(); });
  LayoutBottomPanel();
}

void TfMain::LayoutBottomPanel() {
  const int w = width();
  BottomPanel->setGeometry(0, height() - BottomPanelHeight, w, BottomPanelHeight);
  // The controls keep to the right edge; the path list takes the rest of the width.
  const int right = w - 398;
  MemoAD->setGeometry(4, 30, right - 12, BottomPanelHeight - 34);
  ButtonSubfolders->setGeometry(right, 4, 104, 24);
  ScanLabels[static_cast<std::size_t>(TScanLabel::PanelNSD)]->setGeometry(right + 108, 4, 40, 24);
  EditSD->setGeometry(right + 152, 4, w - right - 156, 24);
  BottomPanel->findChild<QLabel*>(QStringLiteral("LabelET"))->setGeometry(right, 36, 84, 24);
  ScanLabels[static_cast<std::size_t>(TScanLabel::PanelNET)]->setGeometry(right + 88, 36, 120, 24);
  int x = right;
  for (TDButton* button : {ButtonStart, ButtonPause, ButtonStop, ButtonClear, ButtonClose}) {
    // Room for "Process..." and "Continue" beside their pictures.
    const int bw = button == ButtonStart || button == ButtonPause ? 90
                   : button == ButtonStop                         ? 74
                                                                  : 66;
    button->setGeometry(x, BottomPanelHeight - 32, bw, 28);
    x += bw + 2;
  }
}

void TfMain::BuildMenus() {
  PopupMenuCluster = new QMenu(this);
  PopupMenuCluster->setObjectName(QStringLiteral("PopupMenuCluster"));
  Cluster1 = PopupMenuCluster->addMenu(QStringLiteral("Cluster"));
  Cluster1->setObjectName(QStringLiteral("Cluster1"));
  const struct {
    const char* Caption;
    const char* Name;
    int Tag;
  } sizes[] = {{"512 B", "N512B1", 1},  {"1 kB", "N1kB1", 2},    {"2 kB", "N2kB1", 4},
               {"4 kB", "N4kB1", 8},    {"8 kB", "N8kB1", 16},   {"16 kB", "N16kB1", 32},
               {"32 kB", "N32kB1", 64}, {"64 kB", "N64kB1", 128}};
  for (const auto& size : sizes) {
    QAction* item = Cluster1->addAction(QString::fromLatin1(size.Caption));
    item->setObjectName(QString::fromLatin1(size.Name));
    item->setData(size.Tag);
    connect(item, &QAction::triggered, this, [this, tag = size.Tag] { NXClick(tag); });
  }
  PopupMenuCluster->addSeparator();
  Drive1 = PopupMenuCluster->addMenu(QStringLiteral("Drive"));
  connect(Drive1, &QMenu::aboutToShow, this, [this] { FillDriveMenu(); });
  Drive1->setObjectName(QStringLiteral("Drive1"));
  Refresh1 = PopupMenuCluster->addAction(QStringLiteral("Refresh"));
  Refresh1->setObjectName(QStringLiteral("Refresh1"));
  connect(Refresh1, &QAction::triggered, this, [this] { Refresh1Click(); });
  DViewCluster->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DViewCluster, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenuCluster->popup(DViewCluster->mapToGlobal(At)); });

  PopupMenuSave = new QMenu(this);
  PopupMenuSave->setObjectName(QStringLiteral("PopupMenuSave"));
  SaveToFile1 = PopupMenuSave->addAction(QStringLiteral("Save To File..."));
  SaveToFile1->setObjectName(QStringLiteral("SaveToFile1"));
  connect(SaveToFile1, &QAction::triggered, this, [this] { SaveToFile1Click(); });
  DViewSortFolders->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DViewSortFolders, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenuSave->popup(DViewSortFolders->mapToGlobal(At)); });
}

void TfMain::FillDriveMenu() {
  // In place of the letters A to Z: one item per row label (mount point) of the drive table,
  // so that a row can be given the label of another drive, in the order the table shows.
  Drive1->clear();
  const std::vector<std::int32_t>& order = DViewCluster->RowOrder();
  const auto shown = static_cast<std::size_t>(std::max(DViewCluster->FilteredRowCount(), 0));
  for (std::size_t k = 0; k < std::min(shown, FEngine->DriveTable.size()); ++k) {
    const auto i = static_cast<std::size_t>(order[k]);
    QAction* item = Drive1->addAction(PathToText(FEngine->DriveTable[i].DriveLetter));
    item->setData(static_cast<int>(i));
    connect(item, &QAction::triggered, this, [this, i] { DLClick(static_cast<int>(i)); });
  }
}

void TfMain::AddColumns() {
  // Default widths that fit their caption (with the sort mark) and typical content, measured
  // with the grid's font: a 7-digit count, "1,023.99 MiB".
  const QString count = NumToText(std::int64_t{1234567}, 0, ofDisplay);
  const QString size = SizeToText(std::int64_t{1073731461}, ofDisplay);
  const auto fit = [](const TDView* View, const QString& Caption, const QString& Sample,
                      int Design) {
    // The caption as the user will read it: translations are often longer.
    const QFontMetrics metrics(View->font());
    return std::max({Design, metrics.horizontalAdvance(StripAccessKeys(Translate(Caption))) + 24,
                     metrics.horizontalAdvance(Sample) + 14});
  };
  const auto column = [&](const TDView* View, const QString& Caption, const QString& Sample,
                          int Design, TAlignment Alignment) {
    return TColumnDef{Caption, fit(View, Caption, Sample, Design), Alignment};
  };
  const int number = fit(DViewLogs, QStringLiteral("#"), count, 40);
  DViewLogs->AddColumn(QStringLiteral("#"), number, taRightJustify);
  DViewLogs->AddColumn(QStringLiteral("Message"), std::max(DViewLogs->width() - number, 40));
  DViewCluster->AddColumns(
      {column(DViewCluster, QStringLiteral("Drive"), {}, 72, taLeftJustify),
       column(DViewCluster, QStringLiteral("Cluster Size"), count, 68, taRightJustify),
       column(DViewCluster, QStringLiteral("Sectors"), {}, 64, taRightJustify),
       column(DViewCluster, QStringLiteral("Bits"), {}, 44, taRightJustify),
       column(DViewCluster, QStringLiteral("Type"), QStringLiteral("Removable"), 64, taLeftJustify),
       {QStringLiteral("Free Space"), 0, taLeftJustify},
       {QStringLiteral("Total Size"), 0, taLeftJustify}});
  FEngine->RefreshDrives();
  FillDriveMenu();
  DViewSortFolders->AddColumns({{QStringLiteral("Folder"), 408, taLeftJustify},
                                column(DViewSortFolders, QStringLiteral("Sectors"),
                                       QStringLiteral("\u2265 ") + size, 56, taRightJustify),
                                column(DViewSortFolders, QStringLiteral("Size"),
                                       QStringLiteral("\u2265 ") + size, 56, taRightJustify)});
  DViewS->AddColumns({column(DViewS, QStringLiteral("Group"), count, 48, taLeftJustify),
                      column(DViewS, QStringLiteral("Size"), size, 56, taRightJustify),
                      {QStringLiteral("File Name"), 416, taLeftJustify}});
  DViewBadNames->AddColumns({{QStringLiteral("Old Name"), 256, taLeftJustify},
                             {QStringLiteral("New Names"), 256, taLeftJustify}});
}

// --- FormCreate and the window's own events ---

void TfMain::FormCreate() {
  FSaveFileName = DefaultReportName();
  ComboBoxC->blockSignals(true);
  for (const std::int64_t size : {512, 1024, 2048, 4096, 8192, 16384, 32768, 65536})
    ComboBoxC->addItem(NumToText(size, 0, ofDisplay));
  ComboBoxC->setCurrentIndex(3);
  ComboBoxC->blockSignals(false);
  {
    // A missing or unreadable icon leaves the icon as it was.
    const QIcon icon(QString::fromStdString(GraphicsFolder + "TallyraA.ico"));
    if (!GraphicsFolder.empty() && !icon.isNull() && !icon.availableSizes().isEmpty())
      setWindowIcon(icon);
  }
  // The folder command: the product name in the folders' context menu, running the program
  // with the folder.
  if (FileTypes.empty())
    AddFolderCommand();
  AddColumns();
  RWOptions(false);
  // The drive table was built before its view read its sort keys.
  DViewCluster->DataChanged();
  RegisterParam(QStringLiteral("--file"), QStringLiteral("Search path"), [](const QString& Value) {
    if (fMain)
      fMain->AddSearchPath(Value);
  });
  ShowStatistics();
  InitButtons();
  MemoADChange();
}

void TfMain::closeEvent(QCloseEvent* Event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose)
    Event->accept();
  else
    Event->ignore();
}

void TfMain::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
  case Qt::Key_Escape:
    // A stray Esc never ends a scan; otherwise it closes like Close (and asks the same).
    if (FEngine->RunState == rsIdle)
      ButtonClose->Click();
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // A button with the focus is pressed itself; elsewhere Enter means the default button.
    if (auto* focused = qobject_cast<TDButton*>(focusWidget()))
      focused->Click();
    else
      ButtonStart->Click();
    break;
  default:
    TDForm::keyPressEvent(Event);
    return;
  }
  Event->accept();
}

void TfMain::FormCloseQuery(bool& CanClose) {
  // A scan's results, or a scan going on, are not dropped without a word: the user is
  // asked once (not again when the scan, told to end, closes the window).
  const auto discard = [this] {
    if (!FDiscardConfirmed)
      FDiscardConfirmed = Confirmation(QStringLiteral("Close and discard the results?"),
                                       DlgButtons({mbYes, mbNo})) == mbYes;
    return FDiscardConfirmed;
  };
  switch (FEngine->RunState) {
  case rsIdle:
    if (FEngine->FolderCount > 0 && !discard())
      CanClose = false;
    break;
  case rsRunning:
  case rsPaused:
  case rsStop:
    if (discard())
      FEngine->RunState = rsClose;
    CanClose = false;
    break;
  case rsClose:
    CanClose = false;
    break;
  case rsRenameWait:
    FEngine->RunState = rsRenameStop;
    break;
  default:
    break;
  }
  if (CanClose)
    RWOptions(true);
  else
    InitButtons();
}

void TfMain::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  if (!PageControl1)
    return;
  PageControl1->setGeometry(0, 0, width(), height() - BottomPanelHeight);
  LayoutBottomPanel();
  FormResize();
}

bool TfMain::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Resize && Watched->isWidgetType() &&
      (PageControl1->indexOf(static_cast<QWidget*>(Watched)) >= 0 || Watched == TabSheetST ||
       Watched == TabSheetOP))
    FormResize();
  if ((Watched == ListBoxEF || Watched == ListBoxED) && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    int code = key->key();
    if (Watched == ListBoxEF)
      ListBoxEFKeyDown(code, key->modifiers());
    else
      ListBoxEDKeyDown(code, key->modifiers());
    if (code == 0)
      return true;
  }
  return TDForm::eventFilter(Watched, Event);
}

void TfMain::FormResize() {
  // All pages share one client size, but the page control resizes only the page it shows.
  if (!DViewBadNames)
    return;
  const QSize page = PageControl1->currentWidget()->size();
  for (QWidget* control :
       std::initializer_list<QWidget*>{DViewS, DViewSortFolders, ListBoxEF, ListBoxED, TreeMap}) {
    control->resize(page.width() - control->x(), page.height() - control->y());
  }
  // The Names page: the rename rows stay at the bottom, the list takes the height left and
  // the name boxes the width left of the buttons.
  const int renameTop = std::max(page.height() - 62, DViewBadNames->y() + 40);
  DViewBadNames->resize(page.width() - DViewBadNames->x(), renameTop - 6 - DViewBadNames->y());
  const int buttons = std::max(page.width() - 304, 76 + 120);
  const int nameWidth = buttons - 8 - 76;
  FLabelOldName->move(4, renameTop);
  FLabelNewName->move(4, renameTop + 30);
  EditOldName->setGeometry(76, renameTop, nameWidth, 24);
  EditNewName->setGeometry(76, renameTop + 30, nameWidth, 24);
  ButtonStartRename->move(buttons, renameTop);
  ButtonSkipAll->move(buttons + 100, renameTop);
  ButtonRenameAll->move(buttons + 200, renameTop);
  ButtonSkip->move(buttons + 100, renameTop + 30);
  ButtonRename->move(buttons + 200, renameTop + 30);
  // The Stat page: the group of files and folders and its path boxes take the width.
  GroupBoxF->resize(std::max(TabSheetST->width() - 8, 440), GroupBoxF->height());
  for (TDEdit* edit : {EditSmallestFileName, EditLargestFileName, EditFolderLevelName})
    edit->resize(GroupBoxF->width() - 8 - edit->x(), edit->height());
}

// --- Run control ---

void TfMain::InitButtons() {
  const TRunState state = FEngine->RunState;
  if (state == rsIdle)
    ApplyRowCounts();
  ButtonStart->SetEnabled(state == rsIdle);
  ButtonPause->SetEnabled(state != rsIdle && state != rsRenameWait);
  ButtonStop->SetEnabled(state == rsRunning || state == rsPaused);
  ButtonClear->SetEnabled(state == rsIdle);
  ButtonStartRename->SetEnabled(state == rsIdle && FEngine->BadNameCount > 0);
  for (TDButton* button : {ButtonRename, ButtonRenameAll, ButtonSkip, ButtonSkipAll})
    button->SetEnabled(state == rsRenameWait);
  const bool paused = state == rsPaused;
  const QString caption = paused ? QStringLiteral("&Continue") : QStringLiteral("&Pause");
  const QString hint =
      paused ? QStringLiteral("Continue operation") : QStringLiteral("Pause operation");
  // The window's translation follows its creation and translates the texts shown then;
  // texts set later are translated here. A text already shown is not set again: a second
  // translation would lose its access key.
  if (ButtonPause->text() != caption)
    ButtonPause->setText(Translate(caption));
  if (ButtonPause->toolTip() != hint)
    ButtonPause->setToolTip(Translate(hint));
}

void TfMain::ButtonStartClick() {
  // The run's final steps have restored RunState and the buttons before an error arrives
  // here; the user is told what stopped the scan.
  FEngine->TraceKnownMismatches = CheckBoxTrace->isChecked();
  FEngine->OneFileSystem = CheckBoxOneFileSystem->isChecked();
  FEngine->Filter = ScanFilterOf(ReclaimParams);
  // A list with nothing to scan, or paths that are not there, would otherwise show only as
  // Logs lines: the user is told at once, or for missing paths among others, after the scan.
  const std::vector<std::string> paths = FEngine->SearchPaths();
  QStringList missing;
  for (const std::string& path : paths) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      missing << PathToText(path);
  }
  if (paths.empty()) {
    Warning(QStringLiteral("The search path list is empty. Add a folder to scan."));
    return;
  }
  if (missing.size() == static_cast<qsizetype>(paths.size())) {
    Warning(QStringLiteral("No search path is a folder that can be reached:\n%1"),
            {missing.join(QLatin1Char('\n'))});
    return;
  }
  try {
    RefreshMap(true);
    FEngine->StartScan();
    RefreshMap();
    if (!missing.isEmpty())
      Warning(QStringLiteral("These search paths are not folders that can be reached and were "
                             "not scanned:\n%1"),
              {missing.join(QLatin1Char('\n'))});
  } catch (const EStaticClusterError& e) {
    Error(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    ReportException(e, this);
    Error(QString::fromUtf8(e.what()));
  }
}

void TfMain::ButtonPauseClick() {
  FEngine->RunState = FEngine->RunState == rsPaused ? rsRunning : rsPaused;
  InitButtons();
}

void TfMain::ButtonStopClick() {
  FEngine->RunState = rsStop;
  InitButtons();
}

void TfMain::ButtonClearClick() {
  RefreshMap(true);
  FEngine->ClearResults();
}

void TfMain::ButtonCloseClick() {
  close();
}

void TfMain::MemoADChange() {
  std::int64_t count = 0;
  for (QTextBlock block = MemoAD->document()->begin(); block.isValid(); block = block.next())
    if (!block.text().isEmpty())
      ++count;
  PanelSP->SetCaption(NumToText(count, 0, ofDisplay));
}

void TfMain::AddSearchPath(const QString& Path) {
  // A path relative to the current folder is kept as the absolute path it names now.
  MemoAD->appendPlainText(
      Path.startsWith(QLatin1Char('/')) ? Path : QDir::current().absoluteFilePath(Path));
}

void TfMain::AddStartFolder() {
  if (MemoAD->document()->isEmpty())
    AddSearchPath(PathToEditText(StartFolder));
}

// --- Deleting and renaming ---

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
    const std::int32_t done =
        action == TReclaimAction::Delete
            ? DeleteSameFiles(*FEngine, marked).Deleted
            : ReclaimSelection(*FEngine, FEngine->SearchPaths(), {{TKeepRuleKind::First, {}}},
                               marked, action, ReplaceOptionsOf())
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
  try {
    const std::vector<std::string> paths = FEngine->SearchPaths();
    const TReclaimPlan plan = PlanReclaim(*FEngine, paths, rules);
    // Every copy the rule lets go is marked, every kept file unmarked; the marks stay for a
    // later Delete when the user does not confirm now.
    std::vector<std::uint8_t>& marks = DViewS->SelectedRows();
    std::fill(marks.begin(), marks.end(), std::uint8_t{0});
    for (const TReclaimStep& step : plan.Steps)
      if (static_cast<std::size_t>(step.Row) < marks.size())
        marks[static_cast<std::size_t>(step.Row)] = 1;
    DViewS->Invalidate();
    const TReclaimOutcome outcome = ReclaimSelection(
        *FEngine, paths, rules,
        [&marks](std::int32_t Row) {
          return static_cast<std::size_t>(Row) < marks.size() &&
                 marks[static_cast<std::size_t>(Row)] != 0;
        },
        ReclaimBy(), ReplaceOptionsOf());
    if (outcome.Done > 0)
      SameFilesChanged();
  } catch (const std::exception& e) {
    ReportException(e, this);
  }
}

void TfMain::ListBoxEFKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (Key != Qt::Key_Delete)
    return;
  Key = 0;
  DeleteListLines(*ListBoxEF, TScanMemo::ListBoxEF);
}

void TfMain::ListBoxEDKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (Key != Qt::Key_Delete)
    return;
  Key = 0;
  DeleteListLines(*ListBoxED, TScanMemo::ListBoxED);
}

void TfMain::DeleteListLines(TDMemo& List, TScanMemo Memo) {
  if (FEngine->RunState != rsIdle || List.document()->isEmpty())
    return;
  const std::vector<int> lines = SelectedLines(List);
  const auto selected = [&lines](std::int32_t Index) {
    return std::binary_search(lines.begin(), lines.end(), Index);
  };
  try {
    const TDeleteOutcome outcome =
        Memo != TScanMemo::ListBoxEF           ? DeleteEmptyDirs(*FEngine, selected)
        : ReclaimBy() == TReclaimAction::Trash ? TrashEmptyFiles(*FEngine, selected)
                                               : DeleteEmptyFiles(*FEngine, selected);
    if (outcome.Deleted > 0) {
      RefillList(Memo);
      ShowStatistics();
      Initi();
    }
  } catch (const std::exception& e) {
    ReportException(e, this);
  }
}

void TfMain::RefillList(TScanMemo Memo) {
  const bool files = Memo == TScanMemo::ListBoxEF;
  const TFileNames& names = files ? FEngine->EmptyFiles : FEngine->EmptyDirs;
  const std::int32_t count = files ? FEngine->EmptyFileCount : FEngine->EmptyDirCount;
  QStringList lines;
  for (std::int32_t i = 0; i < count; ++i)
    lines << ListLineText(names[static_cast<std::size_t>(i)]);
  (files ? ListBoxEF : ListBoxED)->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfMain::ButtonStartRenameClick() {
  if (FEngine->RunState != rsIdle)
    return;
  // The rows shown and marked when Start was pressed; a row hidden by the filter is never
  // renamed.
  FRenameSelection = DViewBadNames->ShownSelection();
  try {
    (void)RunRename(*FEngine, *this);
  } catch (const std::exception& e) {
    FEngine->RunState = rsIdle;
    InitButtons();
    ReportException(e, this);
  }
}

void TfMain::ButtonRenameClick() {
  FEngine->RunState = rsRenameOne;
}

void TfMain::ButtonRenameAllClick() {
  FEngine->RunState = rsRenameAll;
}

void TfMain::ButtonSkipClick() {
  FEngine->RunState = rsRenameSkip;
}

void TfMain::ButtonSkipAllClick() {
  FEngine->RunState = rsRenameStop;
}

bool TfMain::BadNameSelected(std::int32_t Index) const {
  const std::vector<std::uint8_t>& selected = FRenameSelection;
  return Index >= 0 && static_cast<std::size_t>(Index) < selected.size() &&
         selected[static_cast<std::size_t>(Index)] != 0;
}

void TfMain::MarkBadName(std::int32_t Index) {
  DViewBadNames->SetActualRow(Index);
  DViewBadNames->ShowActualCell();
}

void TfMain::ShowNames(const QString& OldName, const QString& NewName) {
  EditOldName->setText(OldName);
  EditNewName->setText(NewName);
}

QString TfMain::NewNameText() const {
  return EditNewName->text();
}

void TfMain::WaitAndServe(std::uint32_t Ms) {
  QThread::msleep(Ms);
  QCoreApplication::processEvents();
}

// --- Sorting and the cluster menu ---

void TfMain::DViewSortFoldersColumnClick() {
  if (FEngine->FolderRowCount == 0)
    return;
  SortFolderRows(DViewSortFolders->RowOrder(), DViewSortFolders->FilteredRowCount(),
                 FEngine->FolderRows, DViewSortFolders->SortBy());
}

void TfMain::DViewClusterColumnClick() {
  SortDriveRows(DViewCluster->RowOrder(), DViewCluster->FilteredRowCount(), FEngine->DriveTable,
                DViewCluster->SortBy());
}

void TfMain::NXClick(int Tag) {
  if (DViewCluster->SelCount() == 0)
    return;
  const std::vector<std::uint8_t>& selected = DViewCluster->SelectedRows();
  for (std::size_t i = 0; i < FEngine->DriveTable.size() && i < selected.size(); ++i)
    if (selected[i] != 0)
      FEngine->DriveTable[i].ClusterSize = static_cast<std::uint32_t>(Tag) * 512;
  DViewCluster->Invalidate();
}

void TfMain::DLClick(int Index) {
  if (DViewCluster->SelCount() == 0 || Index < 0 ||
      static_cast<std::size_t>(Index) >= FEngine->DriveTable.size())
    return;
  const std::vector<std::uint8_t>& selected = DViewCluster->SelectedRows();
  for (std::size_t i = 0; i < FEngine->DriveTable.size() && i < selected.size(); ++i)
    if (selected[i] != 0) {
      FEngine->DriveTable[i].DriveLetter =
          FEngine->DriveTable[static_cast<std::size_t>(Index)].DriveLetter;
      break;
    }
  DViewCluster->Invalidate();
}

void TfMain::Refresh1Click() {
  FEngine->RefreshDrives();
  FillDriveMenu();
  DViewCluster->DataChanged();
}

// --- Settings, statistics, report ---

void TfMain::RWOptions(bool Save) {
  if (!MainIni)
    return;
  TDIniFile& ini = *MainIni;
  RWFormPos(ini, *this, Save);
  ini.RWNum(StatisticsSection, QStringLiteral("ProcessCount"), FEngine->ProcessCount, Save);
  ini.RWNum(StatisticsSection, QStringLiteral("ProcessTime"), FEngine->ProcessTime, Save);
  ini.RWNum(StatisticsSection, QStringLiteral("SameFilesDeleted"), FEngine->SameFilesDeleted, Save);
  ini.RWNum(StatisticsSection, QStringLiteral("EmptyFilesDeleted"), FEngine->EmptyFilesDeleted,
            Save);
  ini.RWNum(StatisticsSection, QStringLiteral("EmptyDirsDeleted"), FEngine->EmptyDirsDeleted, Save);
  if (!Save)
    FSaveFileName = DefaultReportName();
  ini.RWFileName(OptionsSection, QStringLiteral("SaveFileName"), FSaveFileName, Save);
  PageControl1->setCurrentIndex(ini.RWSGF(OptionsSection, QStringLiteral("PageIndex"),
                                          PageControl1->currentIndex(), 6, Save));
  const auto toggle = [&](const char* Key, TDButton* Button, bool Default) {
    Button->SetDown(
        ini.RWBGF(OptionsSection, QString::fromLatin1(Key), Button->Down(), Default, Save));
  };
  toggle("SubDirs", ButtonSubfolders, true);
  toggle("StaticCluster", ButtonSC, false);
  ComboBoxC->setCurrentText(ini.RWStringF(OptionsSection, QStringLiteral("ClusterSize"),
                                          ComboBoxC->currentText(), ComboBoxC->currentText(),
                                          Save));
  toggle("SameFiles", ButtonESF, true);
  toggle("DateTime", ButtonDT, true);
  toggle("EmptyFiles", ButtonEEF, true);
  toggle("EmptyDirs", ButtonEED, true);
  toggle("SortDirs", ButtonSort, true);
  toggle("Access", ButtonAccess, true);
  toggle("Read", ButtonRead, true);
  toggle("DOSNames", ButtonDOSNames, false);
  toggle("IlleagalNames", ButtonIllegal, false);
  const auto check = [&](const char* Key, QCheckBox* Box) {
    Box->setChecked(
        ini.RWBGF(OptionsSection, QString::fromLatin1(Key), Box->isChecked(), false, Save));
  };
  check("TraceAllPairs", CheckBoxTrace);
  check("OneFileSystem", CheckBoxOneFileSystem);
  RWReclaimOptions(ini, Save);
  for (TResultView* view : {DViewS, DViewSortFolders, DViewCluster, DViewBadNames, DViewLogs})
    view->Serialize(ini, Save);
}

void TfMain::ShowStatistics() {
  PanelRunCount->SetCaption(NumToText(std::int64_t{RunCount}, 0, ofDisplay));
  PanelProcessCount->SetCaption(NumToText(std::int64_t{FEngine->ProcessCount}, 0, ofDisplay));
  PanelRunTime->SetCaption(MsToText(static_cast<std::int64_t>(RunTime), tdLong, 3, ofDisplay));
  PanelProcessTime->SetCaption(MsToText(FEngine->ProcessTime, tdLong, 3, ofDisplay));
  PanelNSFD->SetCaption(NumToText(std::int64_t{FEngine->SameFilesDeleted}, 0, ofDisplay));
  PanelNEFD->SetCaption(NumToText(std::int64_t{FEngine->EmptyFilesDeleted}, 0, ofDisplay));
  PanelNEDD->SetCaption(NumToText(std::int64_t{FEngine->EmptyDirsDeleted}, 0, ofDisplay));
}

void TfMain::Initi() {
  FEngine->Initi();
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

// --- TScanView ---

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
  return false;
}

QString TfMain::StaticClusterText() const {
  return ComboBoxC->currentText();
}

TFileNames TfMain::SearchPathLines() const {
  TFileNames lines;
  for (QTextBlock block = MemoAD->document()->begin(); block.isValid(); block = block.next())
    lines.push_back(EditTextToPath(block.text()));
  return lines;
}

QStringList TfMain::TypeMaskLines() const {
  QStringList lines;
  for (QTextBlock block = MemoFileTypes->document()->begin(); block.isValid(); block = block.next())
    if (!block.text().trimmed().isEmpty())
      lines << block.text().trimmed();
  return lines;
}

void TfMain::SetCaption(TScanLabel Label, const QString& Caption) {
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
  return nullptr;
}

void TfMain::SetRowCount(TScanList List, std::int32_t Count) {
  // During a scan rows arrive one at a time, and a sorted grid sorts again for every new
  // count: a grid takes a growing count a few times a second when the event queue is
  // served, and when the scan ends. A shrinking count is taken at once: a grid must never
  // paint a row that is gone.
  TResultView* view = ViewOf(List);
  const TRunState state = FEngine->RunState;
  if ((state == rsRunning || state == rsPaused || state == rsStop || state == rsClose) &&
      (view == nullptr || Count >= view->RowCount())) {
    FPendingRowCounts[static_cast<std::size_t>(List)] = Count;
    return;
  }
  FPendingRowCounts[static_cast<std::size_t>(List)] = -1;
  if (view != nullptr)
    view->SetRowCount(Count);
}

void TfMain::ApplyRowCounts() {
  FRowCountsApplied.start();
  for (const TScanMemo memo : {TScanMemo::ListBoxEF, TScanMemo::ListBoxED}) {
    QStringList& pending = FPendingLines[static_cast<std::size_t>(memo)];
    if (!pending.isEmpty())
      (memo == TScanMemo::ListBoxEF ? ListBoxEF : ListBoxED)->appendPlainText(pending.join('\n'));
    pending.clear();
  }
  for (std::size_t list = 0; list < FPendingRowCounts.size(); ++list) {
    const std::int32_t count = std::exchange(FPendingRowCounts[list], -1);
    if (count >= 0)
      if (TResultView* view = ViewOf(static_cast<TScanList>(list)))
        view->SetRowCount(count);
  }
}

void TfMain::AppendLine(TScanMemo Memo, const std::string& Path) {
  // Lines found during a scan join their list in one go when the grids take their counts:
  // one layout of the list instead of one per line.
  QStringList& pending = FPendingLines[static_cast<std::size_t>(Memo)];
  pending << ListLineText(Path);
  if (FEngine->RunState == rsIdle)
    ApplyRowCounts();
}

void TfMain::ClearLines(TScanMemo Memo) {
  FPendingLines[static_cast<std::size_t>(Memo)].clear();
  (Memo == TScanMemo::ListBoxEF ? ListBoxEF : ListBoxED)->clear();
}

void TfMain::ServeEvents() {
  if (!FRowCountsApplied.isValid() || FRowCountsApplied.elapsed() >= RowCountIntervalMs)
    ApplyRowCounts();
  QCoreApplication::processEvents();
}

void TfMain::SetCursor(TScanCursor Cursor) {
  if (Cursor == TScanCursor::crAppStart) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ++FCursorDepth;
  } else if (FCursorDepth > 0) {
    QApplication::restoreOverrideCursor();
    --FCursorDepth;
  }
}

void TfMain::CloseWindow() {
  close();
}

void TfMain::PlayEndSound() {
  PlayWinSound(0);
}

void TfMain::ButtonSoundsClick() {
  ShowSounds();
}

} // namespace tallyra
