#pragma once

// The system information window and the memory-status window: what a user reporting a fault
// would paste (program and Qt version, kernel, distribution, processor, memory, screens and
// the program's folders), and the memory the process and the system use. Both are one kind
// of window, TfSysInfo, a two-column grid of lines with a "Copy" button that puts the whole
// text on the clipboard; they differ in the routine that gathers their lines.
//
// Callers may rely on: the parsers take the text of a file and never fail; a missing or
// malformed value comes back empty (text) or as -1 (numbers). A window is made on its first
// showing and lives as long as its owner; RefreshSysInfo does nothing while none is shown.

#include "controls/uDForm.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tallyra {

class TDButton;
class TDView;

// --- Parsers of /proc and os-release texts ---

struct TCpuInfo {
  QString Model; // the first "model name" (or "Hardware", "cpu model", "Model") value
  int Count = 0; // the number of "processor" entries
};
// The text of /proc/cpuinfo.
[[nodiscard]] TCpuInfo ParseCpuInfo(const QString& Text);

struct TMemInfo {
  std::int64_t Total = -1;     // bytes
  std::int64_t Available = -1; // bytes
};
// The text of /proc/meminfo ("MemTotal:  16318504 kB").
[[nodiscard]] TMemInfo ParseMemInfo(const QString& Text);

struct TProcessMemory {
  std::int64_t Rss = -1;  // resident bytes now (VmRSS)
  std::int64_t Peak = -1; // their highest value (VmHWM)
};
// The text of /proc/self/status.
[[nodiscard]] TProcessMemory ParseProcessStatus(const QString& Text);

// One value of an os-release text: shell-like "KEY=value" lines, the value bare, in double
// quotes (with backslash escapes) or in single quotes; empty when the key is missing.
[[nodiscard]] QString OsReleaseValue(const QString& Text, const QString& Key);
// The distribution's name: PRETTY_NAME, else NAME and VERSION, else empty.
[[nodiscard]] QString ParseOsRelease(const QString& Text);

// --- The lines of the windows ---

struct TSysInfoLine {
  QString Name; // translated
  QString Value;
};
using TSysInfoLines = std::vector<TSysInfoLine>;

// Program, Qt, kernel, distribution, processor, memory, screens and folders, read now.
[[nodiscard]] TSysInfoLines SystemInformation();
// The process's resident and peak memory and the system's memory, read now.
[[nodiscard]] TSysInfoLines MemoryStatus();
// "Name: Value" lines, each ending in a line break: the text "Copy" puts on the clipboard.
[[nodiscard]] QString SysInfoText(const TSysInfoLines& Lines);

class TfSysInfo : public TDForm {
  Q_OBJECT
public:
  using TSource = std::function<TSysInfoLines()>;

  // A window named Name with the caption Caption whose lines come from Source.
  TfSysInfo(const QString& Name, const QString& Caption, TSource Source, QWidget* Parent = nullptr);
  ~TfSysInfo() override;

  // Reads the lines again and repaints the grid.
  void Refresh();
  // Puts SysInfoText of the lines on the clipboard.
  void ButtonCopyClick();
  [[nodiscard]] const TSysInfoLines& Lines() const { return FLines; }

  TDView* DViewInfo;
  TDButton* ButtonCopy;
  TDButton* ButtonOk;

protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void RWOptions(bool Save);
  void FormResize();

  TSource FSource;
  TSysInfoLines FLines;
};

// The windows once made, else nullptr.
extern TfSysInfo* fSysInfo;
extern TfSysInfo* fMemoryStatus;

// Shows the system information window (made on first use, owned by Owner), non-modal.
void ShowSysInfo(QWidget* Owner);
// Shows the memory-status window the same way.
void ShowMemoryStatus(QWidget* Owner);
// Refreshes each of the two windows that is shown.
void RefreshSysInfo();

} // namespace tallyra
