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
#include "fileops/uReclaim.h"
#include "i18n/uDictionary.h"
#include "log/uMsg.h"
#include "main/uDesktopActions.h"
#include "main/uFilterBar.h"
#include "main/uFolderReport.h"
#include "main/uMainAccess.h"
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

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <new>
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
  setAcceptDrops(true);
  BuildPages();
  BuildBottomPanel();
  BuildMenus();
  BuildRowActions();
  BuildFilterBars();
  SetHints();
  MakeMainWindowAccessible(*this);
  FormCreate();
  // The run statistics of the Options page are current whenever it is shown.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (TabSheetOP->isVisible())
      ShowStatistics();
  });
  auto* statisticsTimer = new QTimer(this);
  statisticsTimer->setObjectName(QStringLiteral("StatisticsTimer"));
  connect(statisticsTimer, &QTimer::timeout, this, [this] {
    if (TabSheetOP->isVisible())
      ShowStatistics();
  });
  statisticsTimer->start(1000);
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
  // Folders dropped on the list are taken by the window, as anywhere else on it.
  MemoAD->setAcceptDrops(false);
  MemoAD->viewport()->setAcceptDrops(false);
  MemoAD->installEventFilter(this);
  connect(MemoAD, &QPlainTextEdit::textChanged, this, [this] { MemoADChange(); });
  ButtonAddFolder = NewButton(BottomPanel, QStringLiteral("ButtonAddFolder"),
                              QStringLiteral("Add &Folder..."), {104, 3, 132, 25});
  ButtonAddFolder->SetOnClick([this](TDButton&) { ButtonAddFolderClick(); });
  ButtonSubfolders = NewButton(BottomPanel, QStringLiteral("ButtonSubfolders"),
                               QStringLiteral("&SubFolders"), {}, true, true);
  NewScanPanel(BottomPanel, TScanLabel::PanelNSD, QStringLiteral("PanelNSD"), {});
  EditSD = new TDEdit(BottomPanel);
  EditSD->setObjectName(QStringLiteral("EditSD"));
  EditSD->setReadOnly(true);
  auto* elapsed = new QLabel(QStringLiteral("Elapsed Time"), BottomPanel);
  elapsed->setObjectName(QStringLiteral("LabelET"));
  NewScanPanel(BottomPanel, TScanLabel::PanelNET, QStringLiteral("PanelNET"), {});
  PanelProgress = NewPanel(BottomPanel, QStringLiteral("PanelProgress"), {}, taLeftJustify);
  LabelPartial = new QLabel(
      QStringLiteral("The scan was stopped before its end: the results on every page are partial."),
      this);
  LabelPartial->setObjectName(QStringLiteral("LabelPartial"));
  LabelPartial->setAutoFillBackground(true);
  LabelPartial->setIndent(6);
  {
    QPalette colours = LabelPartial->palette();
    colours.setColor(QPalette::Window, QColor(255, 236, 179));
    colours.setColor(QPalette::WindowText, QColor(102, 60, 0));
    LabelPartial->setPalette(colours);
  }
  LabelPartial->hide();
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
  PanelProgress->setGeometry(right, 63, w - right - 4, 22);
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
  // The ticks come last among the columns (older settings keep theirs) but show first.
  DViewS->AddColumn(QString(), std::max(DViewS->RowHeight() + 6, 24), taCenter, false, true);
  DViewS->MoveColumn(SameTickColumn, 0);
  DViewS->SetTickColumn(SameTickColumn, [this](int Row) {
    if (FEngine->RunState != rsIdle)
      return;
    SetSameTicked(Row, !SameTicked(Row));
    SameTicksChanged();
  });
  DViewBadNames->AddColumns({{QStringLiteral("Old Name"), 256, taLeftJustify},
                             {QStringLiteral("New Names"), 256, taLeftJustify}});
  ListBoxEF->AddColumn(QStringLiteral("Empty File"), 600);
  ListBoxED->AddColumn(QStringLiteral("Empty Folder"), 600);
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
    // A button with the focus is pressed itself; elsewhere Enter means the default button,
    // and Ctrl+Enter always does.
    if (auto* focused = qobject_cast<TDButton*>(focusWidget());
        focused != nullptr && !Event->modifiers().testFlag(Qt::ControlModifier))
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
  LayoutPages();
  LayoutBottomPanel();
  FormResize();
}

bool TfMain::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Resize && Watched->isWidgetType() &&
      (PageControl1->indexOf(static_cast<QWidget*>(Watched)) >= 0 || Watched == TabSheetST ||
       Watched == TabSheetOP))
    FormResize();
  if (Watched == MemoAD && Event->type() == QEvent::KeyPress) {
    // Enter adds a line to the path list; Ctrl+Enter starts the scan from there too.
    const auto* key = static_cast<QKeyEvent*>(Event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers().testFlag(Qt::ControlModifier)) {
      ButtonStart->Click();
      return true;
    }
  }
  return TDForm::eventFilter(Watched, Event);
}

void TfMain::LayoutPages() {
  constexpr int noteHeight = 24;
  const bool note = LabelPartial != nullptr && LabelPartial->isVisibleTo(this);
  const int pagesHeight = height() - BottomPanelHeight - (note ? noteHeight : 0);
  if (LabelPartial != nullptr)
    LabelPartial->setGeometry(0, pagesHeight, width(), noteHeight);
  PageControl1->setGeometry(0, 0, width(), pagesHeight);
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
  LayoutSameFilesBar();
  // The preview takes a third of the Same Files page beside the list.
  if (PreviewPane->isVisibleTo(TabSheetSF)) {
    const int previewWidth = std::max(page.width() / 3, 220);
    DViewS->resize(std::max(page.width() - DViewS->x() - previewWidth - 4, 100), DViewS->height());
    PreviewPane->setGeometry(DViewS->x() + DViewS->width() + 4, SameListTop,
                             page.width() - DViewS->x() - DViewS->width() - 4,
                             page.height() - SameListTop);
  }
  for (const TListBar& entry : FListBars)
    if (entry.Bar->isVisibleTo(entry.Bar->parentWidget()) &&
        entry.View->parentWidget()->layout() == nullptr)
      entry.Bar->resize(entry.View->width(), TFilterBar::BarHeight);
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
  ButtonDeleteTicked->SetEnabled(state == rsIdle && !PanelTicked->Caption().isEmpty());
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
      missing << PathToEditText(path);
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
    // Copies are compared once the folders have been walked: the list stays empty until then.
    DViewS->SetEmptyText(Translate(QStringLiteral("Looking for files with the same content...")));
    FSameTicks.clear();
    FCopiesFolder.clear();
    SameTicksChanged();
    ShowPartial(false);
    FEngine->StartScan();
    ShowPartial(FEngine->Partial);
    RefreshMap();
    DViewS->SetEmptyText(
        Translate(QStringLiteral("No two files with the same content were found.")));
    if (!missing.isEmpty())
      Warning(QStringLiteral("These search paths are not folders that can be reached and were "
                             "not scanned:\n%1"),
              {missing.join(QLatin1Char('\n'))});
  } catch (const std::bad_alloc&) {
    ScanOutOfMemory();
  } catch (const EStaticClusterError& e) {
    Error(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    ReportException(e, this);
    Error(QString::fromUtf8(e.what()));
  }
}

void TfMain::ScanOutOfMemory() {
  // The engine gave back what the run held for its search while the failure unwound it; what
  // it found until then stays on the pages. When the run's own ending failed too, the run is
  // still marked as running: the window ends it, so that the buttons allow a new scan.
  if (FEngine->RunState != rsIdle) {
    const bool close = FEngine->RunState == rsClose;
    FEngine->RunState = rsIdle;
    InitButtons();
    while (FCursorDepth > 0)
      SetCursor(TScanCursor::crDefault);
    if (close)
      CloseWindow();
  }
  // Each step may fail again while memory is short; the window stays open whatever fails.
  try {
    ShowPartial(true);
    FEngine->AddLog(QStringLiteral("Out of memory - the scan stopped; its results are partial"));
    RefreshMap();
  } catch (const std::bad_alloc&) {
  }
  try {
    Error(QStringLiteral("The scan ran out of memory and stopped. The pages show what it found "
                         "until then: the results are partial."));
  } catch (const std::bad_alloc&) {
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
  FCopiesFolder.clear();
  FEngine->ClearResults();
  FSameTicks.clear();
  SameTicksChanged();
  ShowPartial(false);
  ShowProgress();
  DViewS->SetEmptyText(Translate(QStringLiteral("Add a folder and press Process...")));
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

void TfMain::ButtonAddFolderClick() {
  // The dialog starts in the last folder of the list, else in the home folder.
  QString start = QDir::homePath();
  for (QTextBlock block = MemoAD->document()->lastBlock(); block.isValid();
       block = block.previous()) {
    const std::string path = EditTextToPath(block.text().trimmed());
    if (!path.empty() && QFileInfo(QString::fromStdString(path)).isDir()) {
      start = QString::fromStdString(path);
      break;
    }
  }
  const QString folder = PickFolder(this, start);
  if (!folder.isEmpty())
    AddSearchPath(PathToEditText(folder.toStdString()));
}

int TfMain::AddDroppedFolders(const QList<QUrl>& Urls) {
  int added = 0;
  for (const QUrl& url : Urls) {
    if (!url.isLocalFile())
      continue;
    // The bytes of the name as the file system has them, also when they are not UTF-8.
    const std::string path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      continue;
    AddSearchPath(PathToEditText(path));
    ++added;
  }
  return added;
}

void TfMain::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls() && FEngine->RunState == rsIdle)
    Event->acceptProposedAction();
}

void TfMain::dropEvent(QDropEvent* Event) {
  if (FEngine->RunState != rsIdle || !Event->mimeData()->hasUrls())
    return;
  if (AddDroppedFolders(Event->mimeData()->urls()) > 0)
    Event->acceptProposedAction();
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
                                          PageControl1->currentIndex(), 0, Save));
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
  for (TResultView* view :
       {DViewS, DViewSortFolders, DViewCluster, DViewBadNames, DViewLogs, ListBoxEF, ListBoxED})
    view->Serialize(ini, Save);
}

void TfMain::ShowStatistics() {
  PanelRunCount->SetCaption(NumToText(std::int64_t{RunCount}, 0, ofDisplay));
  PanelProcessCount->SetCaption(NumToText(std::int64_t{FEngine->ProcessCount}, 0, ofDisplay));
  // The earlier runs and this one so far: RunTime itself is brought up to date only when the
  // options file is written.
  PanelRunTime->SetCaption(
      MsToText(static_cast<std::int64_t>(RunTimeAtStart + CurrentRunTime()), tdLong, 3, ofDisplay));
  PanelProcessTime->SetCaption(MsToText(FEngine->ProcessTime, tdLong, 3, ofDisplay));
  PanelNSFD->SetCaption(NumToText(std::int64_t{FEngine->SameFilesDeleted}, 0, ofDisplay));
  PanelNEFD->SetCaption(NumToText(std::int64_t{FEngine->EmptyFilesDeleted}, 0, ofDisplay));
  PanelNEDD->SetCaption(NumToText(std::int64_t{FEngine->EmptyDirsDeleted}, 0, ofDisplay));
}

void TfMain::Initi() {
  FEngine->Initi();
}

void TfMain::ResultsChanged() {
  RefreshMap();
  ShowStatistics();
  const auto refresh = [](TResultView* View, std::int32_t Count) {
    View->SetRowCount(Count);
    View->DataChanged();
  };
  refresh(DViewS, FEngine->SameRows.Count());
  refresh(DViewSortFolders, FEngine->FolderRowCount);
  // The marks of the bad names stand for rows that may have moved up.
  if (DViewBadNames->RowCount() != FEngine->BadNameCount)
    DViewBadNames->DeselectAll();
  refresh(DViewBadNames, FEngine->BadNameCount);
  ScanLabels[static_cast<std::size_t>(TScanLabel::PanelSort)]->SetCaption(
      NumToText(std::int64_t{FEngine->FolderRowCount}, 0, ofDisplay));
  RefillList(TScanMemo::ListBoxEF);
  RefillList(TScanMemo::ListBoxED);
  InitButtons();
  SameTicksChanged();
  UpdatePreview();
  Initi();
}

} // namespace tallyra
