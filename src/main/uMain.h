#pragma once

// TfMain, the program's main window, and fMain, its one instance. The window holds the
// search paths, the scan toggles, the run-control buttons and eight pages: Same Files,
// Empty Files, Empty Dirs, Stat, Sort Folders, Names, Logs and Options. It owns the scan
// engine (and so the result model) and is the engine's view: the grids ask it for their cell
// texts, and it answers from the model. It also drives the deleting of copies and empty
// entries and the guided renaming, keeps its settings in MainIni (read at creation, written
// when it is allowed to close) and writes the Sort Folders report.
//
// Units: uMain.cpp keeps the frame, the page list, the run control and the settings; each
// page's construction and handlers live in main/uPage<Name>.cpp; uMainScanView.cpp is the
// window as the engine's TScanView.
//
// Callers may rely on: the settings are written exactly once per allowed close; a close
// asked for during a scan only marks rsClose, and the window closes itself when the scan has
// ended; a scan that runs out of memory ends, leaves the window open with what it found and
// says in Logs and in a message that those results are partial; the command-line parameter
// "--file" appends one line to the path list per use.

#include "controls/uDForm.h"
#include "fileops/uResultActions.h"
#include "model/uScanView.h"
#include "scan/uEngine.h"
#include "scan/uScanReport.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QUrl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;

namespace tallyra {

class TDButton;
class TDEdit;
class TDLabel;
class TDMemo;
class TDView;
class TFilterBar;
class TPreviewPane;
class TResultView;
class TTreeMap;

class TfMain : public TDForm, public TScanView, public TRenameUi {
  Q_OBJECT
public:
  // Builds the window and runs FormCreate (which reads the settings from MainIni when it
  // exists and registers "--file").
  explicit TfMain(QWidget* Parent = nullptr);
  ~TfMain() override;

  [[nodiscard]] TEngine& Engine() { return *FEngine; }

  // --- Handlers ---
  void FormCreate();
  // CanClose arrives true; the settings are written when it stays true.
  void FormCloseQuery(bool& CanClose);
  void FormResize();
  void ButtonStartClick();
  void ButtonPauseClick();
  void ButtonStopClick();
  void ButtonClearClick();
  void ButtonCloseClick();
  // Opens the sounds dialog.
  void ButtonSoundsClick();
  void MemoADChange();
  void DViewSKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  // The map shows the engine's folder tree (none while a scan changes it) and its copies.
  void RefreshMap(bool Detach = false);
  // The map's context menu on Folder: open it, copy its path, scan it, show its copies,
  // export the picture.
  void MapMenu(std::uint32_t Folder, const QPoint& At);
  // "Select by Rule...": asks for a keep rule and ticks every copy it lets go, unticks the
  // rest; nothing is done until the user presses Delete Ticked (or Delete).
  void ButtonSelectByRuleClick();
  // "Delete Ticked...": reclaims the ticked copies shown, as the Delete key does.
  void ButtonDeleteTickedClick();
  // The ticks of the Same Files list, by row index: marks of their own, kept apart from the
  // selection, so that a click elsewhere loses none.
  [[nodiscard]] bool SameTicked(int Row) const;
  void SetSameTicked(int Row, bool Value);
  // The ticks of the rows shown, by row index (SameRows.Count() entries).
  [[nodiscard]] std::vector<std::uint8_t> ShownTicks() const;
  // "Keep This Copy": Row unticked, every other shown row of its group ticked.
  void KeepThisCopy(int Row);
  // The bar over a result list that says which rows a filter shows (nullptr for a list
  // without one); it is shown while a filter hides rows.
  [[nodiscard]] TFilterBar* FilterBarOf(const TDView& View) const;
  // Shows, fills or hides the filter bar of View after its rows were filtered.
  void UpdateFilterBar(TDView& View);
  // The filter bar's "Show All": every filter of View ends.
  void ClearFilters(TDView& View);
  // "Show Its Copies": the Same Files list shows only the groups with a file in Folder (a
  // path ending in "/"); an empty Folder shows every group again.
  void ShowCopiesIn(const std::string& Folder);
  [[nodiscard]] const std::string& CopiesFolder() const { return FCopiesFolder; }
  // "Export...": the Same Files groups (those left after deleting) to a file the user
  // chooses, written as the headless scanner writes them (SameFilesReport). True when
  // written.
  bool ExportSameFiles(TOutputKind Kind);
  // The preview of the Same Files list's current row, while Preview is down.
  TPreviewPane* PreviewPane = nullptr;
  void UpdatePreview();
  // The count of ticked copies and their size, the Delete Ticked button and the list.
  void SameTicksChanged();
  // The Same Files list's tick column (a column index) and where the list begins.
  static constexpr int SameTickColumn = 3;
  static constexpr int SameListTop = 62;
  // After files were deleted, trashed, linked or renamed: every list, count, figure and the
  // map show the model as it is now.
  void ResultsChanged();
  void ListBoxEFKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  void ListBoxEDKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  void ButtonStartRenameClick();
  void ButtonRenameClick();
  void ButtonRenameAllClick();
  void ButtonSkipClick();
  void ButtonSkipAllClick();
  void DViewSortFoldersColumnClick();
  void DViewClusterColumnClick();
  // The cluster menu: a size of Tag × 512 bytes for every selected row; the drive item
  // Index (a row label of the drive table when the menu was filled) for the first one.
  void NXClick(int Tag);
  void DLClick(int Index);
  void Refresh1Click();
  void SaveToFile1Click();

  // --- Settings, statistics and the Stat page ---
  void RWOptions(bool Save);
  void ShowStatistics();
  void Initi();
  // The name of the last report file, in its stored (compact) form.
  [[nodiscard]] const std::string& SaveFileName() const { return FSaveFileName; }
  // Appends a line to the path list (the "--file" parameter).
  void AddSearchPath(const QString& Path);
  // At program start: an empty path list receives StartFolder.
  void AddStartFolder();
  // "Add Folder...": the folder the user picks becomes a new line of the path list.
  void ButtonAddFolderClick();
  // Adds every local folder among Urls (dropped from a file manager) as a line of the path
  // list; anything else is left out. Returns how many were added.
  int AddDroppedFolders(const QList<QUrl>& Urls);
  // The file or folder a row of a result list names: Same Files, Empty Files, Empty Dirs,
  // Names (the old name) and the Logs lines that name a path. Empty when the row names none.
  [[nodiscard]] std::string RowPath(const QObject& List, int Row) const;
  // The row context menu of a result list at the global point At, for its current row:
  // Open, Open Containing Folder and Copy Path. Nothing when the row names no path.
  void RowMenu(QObject& List, int Row, const QPoint& At);
  // Enter or a double-click on a row: opens what it names with the desktop's opener.
  void OpenRow(const QObject& List, int Row);
  // Puts a path on the clipboard as the user can read it and type it back: the text itself,
  // or for a name that is not valid UTF-8 the escaped form of the path list.
  static void CopyPath(const std::string& Path);

  // --- TScanView ---
  [[nodiscard]] bool ToggleDown(TScanToggle Toggle) const override;
  [[nodiscard]] QString StaticClusterText() const override;
  [[nodiscard]] TFileNames SearchPathLines() const override;
  [[nodiscard]] QStringList TypeMaskLines() const override;
  // Paths in captions, edits and Logs lines as the path list writes them: every byte that is
  // not UTF-8 as \xHH, so that two names never look alike and each can be typed back.
  [[nodiscard]] QString PathText(const std::string& Path) const override;
  void SetCaption(TScanLabel Label, const QString& Caption) override;
  void SetColor(TScanLabel Label, TColor Color) override;
  void SetEditText(TScanEdit Edit, const QString& Text) override;
  void SetRowCount(TScanList List, std::int32_t Count) override;
  void AppendLine(TScanMemo Memo, const std::string& Path) override;
  void ClearLines(TScanMemo Memo) override;
  void ServeEvents() override;
  void SetCursor(TScanCursor Cursor) override;
  // Enables and labels the buttons by RunState (also the rename dialog's side).
  void InitButtons() override;
  void CloseWindow() override;
  // The end of a run that ended normally: the system sound "SystemAsterisk".
  void PlayEndSound() override;

  // --- TRenameUi ---
  [[nodiscard]] bool BadNameSelected(std::int32_t Index) const override;
  void ShowNames(const QString& OldName, const QString& NewName) override;
  void MarkBadName(std::int32_t Index) override;
  [[nodiscard]] QString NewNameText() const override;
  void WaitAndServe(std::uint32_t Ms) override;

  // --- Components (the window's own names) ---
  QTabWidget* PageControl1 = nullptr;
  QWidget *TabSheetSF = nullptr, *TabSheetEF = nullptr, *TabSheetED = nullptr,
          *TabSheetST = nullptr, *TabSheet1 = nullptr, *TabSheetAccess = nullptr,
          *TabSheetER = nullptr, *TabSheetOP = nullptr, *TabSheetMap = nullptr;
  // The Map page: the treemap of the last scan and its overlay switches.
  TTreeMap* TreeMap = nullptr;
  QCheckBox *CheckBoxMapCopies = nullptr, *CheckBoxMapWaste = nullptr, *CheckBoxMapEmpty = nullptr;
  QMenu* PopupMenuMap = nullptr;
  QWidget* BottomPanel = nullptr;
  TDButton *ButtonESF = nullptr, *ButtonDT = nullptr, *ButtonEEF = nullptr, *ButtonEED = nullptr,
           *ButtonSort = nullptr, *ButtonAccess = nullptr, *ButtonRead = nullptr,
           *ButtonDOSNames = nullptr, *ButtonIllegal = nullptr, *ButtonStartRename = nullptr,
           *ButtonSkipAll = nullptr, *ButtonRenameAll = nullptr, *ButtonSkip = nullptr,
           *ButtonRename = nullptr, *ButtonSC = nullptr, *ButtonFileExt = nullptr,
           *ButtonGlobalOptions = nullptr, *ButtonSounds = nullptr, *ButtonAbout = nullptr,
           *ButtonSelectByRule = nullptr, *ButtonMoreOptions = nullptr, *ButtonSubfolders = nullptr,
           *ButtonStart = nullptr, *ButtonPause = nullptr, *ButtonStop = nullptr,
           *ButtonClear = nullptr, *ButtonClose = nullptr, *ButtonAddFolder = nullptr,
           *ButtonDeleteTicked = nullptr, *ButtonExport = nullptr, *ButtonPreview = nullptr;
  TDLabel *PanelSP = nullptr, *PanelNSFD = nullptr, *PanelNEFD = nullptr, *PanelNEDD = nullptr,
          *PanelRunCount = nullptr, *PanelProcessCount = nullptr, *PanelRunTime = nullptr,
          *PanelProcessTime = nullptr, *PanelTicked = nullptr, *PanelProgress = nullptr;
  // Under the pages after a scan that was stopped: every page shows partial results.
  QLabel* LabelPartial = nullptr;
  // The captions the engine writes, by TScanLabel.
  std::array<TDLabel*, ScanLabelCount> ScanLabels{};
  TDEdit *EditOldName = nullptr, *EditNewName = nullptr, *EditSD = nullptr,
         *EditSmallestFileName = nullptr, *EditLargestFileName = nullptr,
         *EditFolderLevelName = nullptr;
  TDMemo *MemoAD = nullptr, *MemoFileTypes = nullptr;
  TResultView *DViewS = nullptr, *DViewSortFolders = nullptr, *DViewBadNames = nullptr,
              *DViewLogs = nullptr, *DViewCluster = nullptr;
  // The empty files and empty folders, one row each, in the order found.
  TResultView *ListBoxEF = nullptr, *ListBoxED = nullptr;
  QComboBox* ComboBoxC = nullptr;
  QLabel* ImageCL = nullptr;
  // Run options beside the toggles: log every compared pair, stay on one file system.
  QCheckBox *CheckBoxTrace = nullptr, *CheckBoxOneFileSystem = nullptr;
  QGroupBox *GroupBoxF = nullptr, *GroupBoxCluster = nullptr, *GroupBoxMask = nullptr,
            *GroupBox1 = nullptr;
  QMenu *PopupMenuCluster = nullptr, *Cluster1 = nullptr, *Drive1 = nullptr,
        *PopupMenuSave = nullptr;
  QAction *Refresh1 = nullptr, *SaveToFile1 = nullptr;
  // The row menu of the result lists (filled for the row it is opened on).
  QMenu* PopupMenuRow = nullptr;
  // The forms Export... offers.
  QMenu* PopupMenuExport = nullptr;

protected:
  void closeEvent(QCloseEvent* Event) override;
  // Escape presses the cancel button (Close); Enter presses the focused button, or the
  // default button (Start) when no button has the focus.
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  // Folders dragged from a file manager are accepted anywhere on the window.
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildPages();
  void BuildSameFilesPage();
  void BuildEmptyPage(QWidget* Page, TDLabel*& Count, TResultView*& List, TDButton*& Enable,
                      const QString& Prefix);
  void BuildStatPage();
  void BuildSortFoldersPage();
  void BuildNamesPage();
  void BuildLogsPage();
  void BuildOptionsPage();
  void BuildMapPage();
  void BuildBottomPanel();
  void BuildMenus();
  // The row menu, Enter and double-click on every result list that names paths.
  void BuildRowActions();
  // Tool tips on every control of the window.
  void SetHints();
  void FillDriveMenu();
  void AddColumns();
  void LayoutBottomPanel();
  TDButton* NewButton(QWidget* Parent, const QString& Name, const QString& Caption,
                      const QRect& Bounds, bool Toggle = false, bool Down = false);
  TDLabel* NewPanel(QWidget* Parent, const QString& Name, const QRect& Bounds,
                    TAlignment Alignment = taRightJustify);
  TDLabel* NewScanPanel(QWidget* Parent, TScanLabel Label, const QString& Name, const QRect& Bounds,
                        TAlignment Alignment = taRightJustify);
  QLabel* NewText(QWidget* Parent, const QString& Text, const QRect& Bounds);
  QLabel *FLabelOldName = nullptr, *FLabelNewName = nullptr; // laid out by FormResize
  QLabel *FLabelCopies = nullptr, *FLabelSpace = nullptr;    // laid out by FormResize
  // The two rows of controls over the Same Files list, each as wide as its caption needs.
  void LayoutSameFilesBar();
  [[nodiscard]] TResultView* ViewOf(TScanList List) const;
  // Deletes the selected rows shown of an empty-entry list, after one question, and
  // refreshes the lists.
  void DeleteListLines(TResultView& List, TScanMemo Memo);
  void RefillList(TScanMemo Memo);

  std::unique_ptr<TEngine> FEngine;
  std::string FSaveFileName;
  int FCursorDepth = 0;
  bool FDiscardConfirmed = false; // the user agreed to close and discard the results
  // Row counts the engine gave during a scan and the grids have not taken yet (-1: none),
  // by TScanList.
  std::array<std::int32_t, 5> FPendingRowCounts{-1, -1, -1, -1, -1};
  static constexpr qint64 RowCountIntervalMs = 500;
  QElapsedTimer FRowCountsApplied; // since the grids last took the pending counts
  // The grids take the pending row counts and the lists their pending lines.
  void ApplyRowCounts();
  // The files, folders and bytes the scan has counted so far.
  void ShowProgress();
  // Shows or hides the note under the pages that the results are partial.
  void ShowPartial(bool Partial);
  // The page control and the partial note above the bottom panel.
  void LayoutPages();
  // A scan that could not get memory: the run is ended if its own ending failed too, Logs
  // and a message tell that the results on the pages are partial, and the window stays open.
  void ScanOutOfMemory();
  std::vector<std::uint8_t> FRenameSelection; // shown marked bad names when renaming began
  // Whether a Same Files row shows: not gone, in a group that still has two files and, with
  // Folders, in a group that "Show Its Copies" chose.
  [[nodiscard]] bool SameRowShown(int Row, bool Folders = true) const;
  struct TListBar {
    TDView* View;
    TFilterBar* Bar;
    int Top; // the list's top without the bar
  };
  std::vector<TListBar> FListBars;
  void BuildFilterBars();
  void BuildExportMenu();
  std::string FExportFolder; // where the last export went, ending in "/"; empty: none yet
  std::string FCopiesFolder; // "Show Its Copies"; empty: every group
  std::vector<std::uint8_t> FCopiesGroups; // by group: has a file in FCopiesFolder
  // After the Same Files list was ordered: each group's rows in found order, its first shown
  // row marked as the one that carries the group's number and size.
  void SameRowsOrdered();
  std::vector<std::uint8_t> FSameGroupHeads; // by row index
  std::vector<std::uint8_t> FSameTicks;      // by row index; shorter: the rest unticked
  // Space on the Same Files list: ticks the selected rows shown, or unticks them when all are
  // ticked. False when nothing is selected.
  bool TickSelection();
  // Deletes, trashes or links the copies Marks holds (by row index), as ReclaimBy says.
  void ReclaimMarked(const std::vector<std::uint8_t>& Marks);
};

// The main window; null before it is created and after it is freed.
extern TfMain* fMain;

} // namespace tallyra
