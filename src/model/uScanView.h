#pragma once

// TScanView: what the scan engine needs from the window that shows it. The engine reads
// the toggles, the static cluster text, the search paths and the type mask once at the
// start of a run, writes its progress and figures into named captions and edits, announces
// new rows of the result lists by their counts, appends lines to the empty-file and
// empty-folder lists, and keeps the window alive by serving its event queue at fixed
// points. Button handlers that run inside that serving change only the engine's RunState.
//
// The main window implements it with its controls, the headless scanner with a terminal
// progress line, the tests with a recording fake. The model itself lives in the engine:
// a view keeps no result data and reads rows from the engine when it needs them. Only the
// inputs are abstract; every notification has an empty default, so a front end overrides
// just what it shows.

#include "common/uTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

namespace tallyra {

// The toggle buttons a run reads: the ten scan flags in the order of the flags table,
// then the static-cluster toggle.
enum TScanToggle : std::uint8_t {
  stSubDirs,
  stSameFiles,
  stDateTime,
  stEmptyFiles,
  stEmptyDirs,
  stSortDirs,
  stAccess,
  stRead,
  stDOSNames,
  stIlleagalNames,
  stStaticCluster
};
inline constexpr int ScanToggleCount = 11;

// Captions the engine writes, named after the main window's labels.
enum class TScanLabel : std::uint8_t {
  PanelProcessCount,     // runs made
  PanelProcessTime,      // time spent in runs
  PanelNSD,              // depth of subfolders below a search path
  PanelFolderLevel,      // level of the deepest folder
  PanelSmallestFileSize, // size of the smallest file
  PanelLargestFileSize,  // size of the largest file
  PanelSort,             // number of folder-size rows
  PanelAverageFileSize,
  PanelNED,  // empty folders (coloured)
  PanelNEF,  // empty files (coloured)
  PanelNSam, // copies found (coloured)
  PanelSSam, // space taken by the copies
  PanelNET,  // time of the run so far
  PanelF1,   // the count table: files, folders, all
  PanelD1,
  PanelA1,
  PanelF2, // clusters
  PanelD2,
  PanelA2,
  PanelS0, // total size of the files
  PanelF3, // occupied bytes
  PanelD3,
  PanelA3,
  PanelPF,             // share of the files' space that holds data (coloured)
  PanelPD,             // files per folder (coloured)
  PanelNFD,            // share of all occupied space that holds data (coloured)
  PanelLeftOutFiles,   // files the filter left out
  PanelLeftOutFolders, // folders the filter left out
};
inline constexpr int ScanLabelCount = static_cast<int>(TScanLabel::PanelLeftOutFolders) + 1;

// Edits the engine writes.
enum class TScanEdit : std::uint8_t {
  EditSmallestFileName,
  EditLargestFileName,
  EditFolderLevelName,
  EditSD // the folder being listed
};

// Result lists whose row count the engine announces.
enum class TScanList : std::uint8_t {
  DViewLogs,        // Logs
  DViewS,           // same-file rows
  DViewSortFolders, // folder-size rows
  DViewBadNames,    // bad names
  DViewCluster      // the drive table
};

// The two line lists: empty files and empty folders.
enum class TScanMemo : std::uint8_t { ListBoxEF, ListBoxED };

enum class TScanCursor : std::uint8_t { crDefault, crAppStart };

// A caption's background colour: an RGB value, or the window's button-face colour.
struct TColor {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  bool ButtonFace = true;

  friend bool operator==(const TColor&, const TColor&) = default;
};

[[nodiscard]] constexpr TColor Rgb(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return TColor{R, G, B, false};
}
inline constexpr TColor clBtnFace{};
inline constexpr TColor clRed = Rgb(255, 0, 0);
inline constexpr TColor clLime = Rgb(0, 255, 0);

class TScanView {
public:
  TScanView() = default;
  virtual ~TScanView() = default;
  TScanView(const TScanView&) = delete;
  TScanView& operator=(const TScanView&) = delete;

  // Inputs, read once at the start of a run.

  // Whether the toggle button is down.
  [[nodiscard]] virtual bool ToggleDown(TScanToggle Toggle) const = 0;
  // The text of the static cluster size box.
  [[nodiscard]] virtual QString StaticClusterText() const = 0;
  // The lines of the search path list as file-system bytes, comments included.
  [[nodiscard]] virtual TFileNames SearchPathLines() const = 0;
  // The lines of the type mask: one extension per line, without the dot; none = all files.
  [[nodiscard]] virtual QStringList TypeMaskLines() const = 0;
  // Whether a ";" in a search path line starts a comment (the window's path list); a
  // front end that takes paths as they are answers false.
  [[nodiscard]] virtual bool SemicolonStartsComment() const { return true; }
  // A path as the view shows it in captions, edits and Logs lines. The default decodes
  // UTF-8 and shows bytes that are not UTF-8 as U+FFFD.
  [[nodiscard]] virtual QString PathText(const std::string& Path) const;

  // Notifications.

  // Whether the view shows the Stat captions and colours at all; one that does not spares
  // the engine formatting them.
  [[nodiscard]] virtual bool ShowsCaptions() const { return true; }

  virtual void SetCaption(TScanLabel /*Label*/, const QString& /*Caption*/) {}
  virtual void SetColor(TScanLabel /*Label*/, TColor /*Color*/) {}
  virtual void SetEditText(TScanEdit /*Edit*/, const QString& /*Text*/) {}
  // The list now has Count rows; the view reads them from the engine when it paints.
  virtual void SetRowCount(TScanList /*List*/, std::int32_t /*Count*/) {}
  // A path was appended to the engine's empty-file or empty-folder list.
  virtual void AppendLine(TScanMemo /*Memo*/, const std::string& /*Path*/) {}
  virtual void ClearLines(TScanMemo /*Memo*/) {}
  // Serves the window's event queue once; handlers may change the engine's RunState.
  virtual void ServeEvents() {}
  // Waits while a run is paused.
  virtual void Sleep(std::uint32_t Ms);
  virtual void SetCursor(TScanCursor /*Cursor*/) {}
  // Refreshes the run-control buttons after RunState changed.
  virtual void InitButtons() {}
  // Closes the window: the user closed it during a run that has now ended.
  virtual void CloseWindow() {}
  // The completion sound of a run that ended normally.
  virtual void PlayEndSound() {}
};

} // namespace tallyra
