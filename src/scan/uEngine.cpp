#include "scan/uEngine.h"

#include "common/uMath.h"
#include "log/uMsg.h"
#include "log/uParserMsg.h"
#include "scan/uEngineShared.h"
#include "scan/uReadPool.h"
#include "storage/uFiles.h"
#include "text/uInputFormat.h"
#include "text/uOutputFormat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The run: starting and finishing a scan over the search paths, clearing the results, the
// Logs lines and serving the window while the scan works.

namespace tallyra {

using engine::Count;
using engine::DosTimeOf;

namespace {

// The canonical path of a search path's folder, every link resolved; empty when it does not
// name a folder that can be reached.
std::string RealFolder(const std::string& Path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(Path.c_str(), nullptr), &std::free);
  struct stat info {};
  if (!real || stat(real.get(), &info) != 0 || !S_ISDIR(info.st_mode))
    return {};
  return real.get();
}

} // namespace

std::uint32_t ReadStaticClusterSize(const QString& Text, std::uint32_t Default) {
  if (Text.trimmed().isEmpty())
    return Default;
  // The expression reader with 1 as its minimum: a size of 0 would make every cluster
  // count a division by zero, so it is refused like any other value out of range. Every
  // message of the reader refuses the text, also one about text after the expression
  // ("4096 junk") that the reader alone would let pass with the value before it. A text
  // that gives no value at all (the empty variable x) leaves the reader at its default
  // without a message: read with two defaults, it tells itself by two results.
  const auto read = [&Text](std::int32_t Fallback, TParserMessages& Messages) {
    try {
      return StrToValI(Text, ifDisplay, 1, Fallback, 65536, 1, &Messages);
    } catch (const EConvertError& e) {
      throw EStaticClusterError(e.Text().toStdString());
    }
  };
  TParserMessages messages;
  const std::int32_t value = read(1, messages);
  if (messages.Count() > 0)
    throw EStaticClusterError(messages.ToString().toStdString());
  if (read(2, messages) != value)
    throw EStaticClusterError("The expression gives no value");
  return static_cast<std::uint32_t>(value);
}

std::uint32_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u);
}

TEngine::TEngine(TScanView& View)
    : FView(View), FBuffer1(std::make_unique_for_overwrite<std::byte[]>(ScanBufferSize)),
      FBuffer2(std::make_unique_for_overwrite<std::byte[]>(ScanBufferSize)) {}

TEngine::~TEngine() {
  CloseRoots();
  if (FNullHandle >= 0)
    close(FNullHandle);
}

void TEngine::StartScan() {
  FView.SetCursor(TScanCursor::crAppStart);
  RunState = rsRunning;
  FView.InitButtons();
  StartTick = TickCount();
  ClearResults();
  ScanRun();
}

void TEngine::ScanRun() {
  try {
    RunPaths();
  } catch (...) {
    FinishRun(false);
    throw;
  }
  FinishRun(true);
}

void TEngine::ReadFlags() {
  Flags.SubDirs = FView.ToggleDown(stSubDirs);
  Flags.SameFiles = FView.ToggleDown(stSameFiles);
  Flags.DateTime = FView.ToggleDown(stDateTime);
  Flags.EmptyFiles = FView.ToggleDown(stEmptyFiles);
  Flags.EmptyDirs = FView.ToggleDown(stEmptyDirs);
  Flags.SortDirs = FView.ToggleDown(stSortDirs);
  Flags.Access = FView.ToggleDown(stAccess);
  Flags.Read = FView.ToggleDown(stRead);
  Flags.DOSNames = FView.ToggleDown(stDOSNames);
  Flags.IlleagalNames = FView.ToggleDown(stIlleagalNames);
  FMask = TTypeMask(FView.TypeMaskLines());
}

std::vector<std::string> TEngine::SearchPaths() const {
  std::vector<std::string> paths;
  for (std::string line : FView.SearchPathLines()) {
    if (FView.SemicolonStartsComment())
      line.erase(std::min(line.find(';'), line.size()));
    if (!line.empty())
      paths.push_back(std::move(line));
  }
  return paths;
}

void TEngine::RunPaths() {
  ReadFlags();
  StartTick = TickCount();
  FLastServe = StartTick;
  FPseudo.Load();
  FHomeTrash = HomeTrashId();
  const std::vector<std::string> paths = SearchPaths();
  PrepareHandles(paths.size());
  std::vector<std::string> real;
  for (const std::string& path : paths)
    real.push_back(RealFolder(path));
  ScanRealPaths = real;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // A stop also ends the list of paths, not only the folder being listed.
    if (RunState == rsStop || RunState == rsClose)
      break;
    std::string line = paths[i];
    if (line.back() != '/')
      line += '/';
    if (const QString reason = OverlapReason(real, i, paths); !reason.isEmpty()) {
      AddLog(reason + QStringLiteral(" - ") + FView.PathText(line));
      continue;
    }
    ++FolderCount;
    std::uint32_t size = DriveClusterSize(paths[i]);
    if (FView.ToggleDown(stStaticCluster))
      size = ReadStaticClusterSize(FView.StaticClusterText(), size);
    ScanClusterSize = size;
    ScanClusterBits = CeilLog2(size);
    ScanFolder(line);
  }
  if (Flags.SameFiles && !TraceKnownMismatches)
    SettleSame();
}

QString TEngine::OverlapReason(const std::vector<std::string>& Real, std::size_t Index,
                               const std::vector<std::string>& Paths) const {
  const std::string& mine = Real[Index];
  if (mine.empty())
    return {};
  for (std::size_t other = 0; other < Real.size(); ++other) {
    const std::string& theirs = Real[other];
    if (other == Index || theirs.empty())
      continue;
    if (mine == theirs && other < Index)
      return QStringLiteral("Not walked again, the same folder as the search path ") +
             FView.PathText(Paths[other]);
    const bool inside = theirs == "/" ? mine != "/"
                                      : mine.size() > theirs.size() &&
                                            mine.compare(0, theirs.size(), theirs) == 0 &&
                                            mine[theirs.size()] == '/';
    if (inside)
      return QStringLiteral("Not walked again, inside the search path ") +
             FView.PathText(Paths[other]);
  }
  return {};
}

void TEngine::PrepareHandles(std::size_t PathCount) {
  rlimit limit{};
  const bool known = getrlimit(RLIMIT_NOFILE, &limit) == 0;
  const std::uint64_t soft = known ? limit.rlim_cur : 1024;
  FHandleBudget = WalkHandleBudget != 0
                      ? std::max<std::uint32_t>(WalkHandleBudget, 3)
                      : static_cast<std::uint32_t>(std::clamp<std::uint64_t>(soft / 4, 3, 256));
  // Every search path keeps its folder open for the whole run, beside the walk's folders,
  // the two files being compared and what the window holds. A long list of paths may need
  // more than the soft limit; it is raised for this run only, so that programs started
  // later do not inherit it.
  const std::uint64_t need = PathCount + FHandleBudget + 64;
  if (!known || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= need ||
      limit.rlim_cur >= limit.rlim_max)
    return;
  const rlim_t saved = limit.rlim_cur;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, need);
  if (setrlimit(RLIMIT_NOFILE, &limit) == 0)
    FOpenLimitToRestore = saved;
}

void TEngine::RestoreOpenFileLimit() {
  if (!FOpenLimitToRestore)
    return;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = static_cast<rlim_t>(*FOpenLimitToRestore);
    (void)setrlimit(RLIMIT_NOFILE, &limit);
  }
  FOpenLimitToRestore.reset();
}

void TEngine::FinishRun(bool Completed) {
  FolderTree.Finish();
  SameFileList.Clear();
  SameFileCount = 0;
  FSizeIndex.Clear();
  FSeen.Clear();
  CloseRoots();
  RestoreOpenFileLimit();
  if (FFilesRead > 0)
    AddLog(QStringLiteral("Same files: ") + Count(FFilesRead) + QStringLiteral(" files read, ") +
           SizeToText(FBytesRead, ofDisplay) + QStringLiteral(" in all, ") +
           Count(FByteComparisons) + QStringLiteral(" byte comparisons, ") +
           MsToText(FSameMs, tdAuto, 3, ofDisplay));
  if (FNullHandle >= 0)
    close(FNullHandle);
  FNullHandle = -2;
  ShowDroppedLogs();
  ++ProcessCount;
  Caption(TScanLabel::PanelProcessCount, Count(ProcessCount));
  RunMs = TickDifference(TickCount(), StartTick);
  Caption(TScanLabel::PanelNET, MsToText(RunMs, tdShort, 3, ofDisplay));
  ProcessTime += RunMs;
  Caption(TScanLabel::PanelProcessTime, MsToText(ProcessTime, tdLong, 3, ofDisplay));
  // A run ended by an error is not a normal end either: it plays no sound.
  const bool normal = Completed && RunState == rsRunning;
  Partial = !normal;
  const bool close = RunState == rsClose;
  RunState = rsIdle;
  if (close)
    FView.CloseWindow();
  FView.InitButtons();
  if (normal)
    FView.PlayEndSound();
  FView.SetCursor(TScanCursor::crDefault);
}

void TEngine::CloseRoots() {
  for (const TRoot& root : FRoots)
    if (root.Handle >= 0)
      close(root.Handle);
  FRoots.clear();
}

void TEngine::ClearResults() {
  RunMs = 0;
  Partial = false;
  FolderCount = 0;
  FileCount = 0;
  TotalClusters = 0;
  TotalSize = 0;
  FolderLevel = 0;
  MaxFolderLevel = 0;
  SameFileTotal = 0;
  EmptyFileCount = 0;
  EmptyDirCount = 0;
  LogCount = 0;
  DroppedLogCount = 0;
  FDropNote = -1;
  UnreadableCount = 0;
  FilteredFiles = 0;
  FilteredFolders = 0;
  FolderTree.Clear();
  FTreeFolder = NoFolder;
  ScanRoots.clear();
  ScanRealPaths.clear();
  FFilesRead = 0;
  FBytesRead = 0;
  FByteComparisons = 0;
  FSameMs = 0;
  FProgressShown = false;
  FDeepestPending = false;
  SameClusters = 0;
  SameSpace = 0;
  LargestSize = 0;
  SmallestSize = NoSmallestSize;
  SmallestFileName.clear();
  LargestFileName.clear();
  DeepestFolder.clear();
  FView.SetRowCount(TScanList::DViewLogs, 0);
  EmptyDirs = {};
  FView.ClearLines(TScanMemo::ListBoxED);
  EmptyFiles = {};
  FView.ClearLines(TScanMemo::ListBoxEF);
  FView.SetRowCount(TScanList::DViewS, 0);
  SameRows.Clear();
  GroupSizes = {};
  GroupCount = 0;
  FView.SetRowCount(TScanList::DViewSortFolders, 0);
  FolderRows = {};
  FolderRowCount = 0;
  FView.SetRowCount(TScanList::DViewBadNames, 0);
  BadNames = {};
  BadNameCount = 0;
  Caption(TScanLabel::PanelSmallestFileSize, {});
  Caption(TScanLabel::PanelLargestFileSize, {});
  Caption(TScanLabel::PanelFolderLevel, {});
  Caption(TScanLabel::PanelNSD, {});
  FView.SetEditText(TScanEdit::EditSmallestFileName, {});
  FView.SetEditText(TScanEdit::EditLargestFileName, {});
  FView.SetEditText(TScanEdit::EditFolderLevelName, {});
  FView.SetEditText(TScanEdit::EditSD, {});
  if (FView.ShowsCaptions())
    Initi();
}

void TEngine::AddLog(const QString& Line) {
  if (LogCount >= 2 * MaxLogCount) {
    ++DroppedLogCount;
    return;
  }
  AppendGrow(Logs, LogCount, Line);
  FView.SetRowCount(TScanList::DViewLogs, LogCount);
}

bool TEngine::TraceRoom() {
  if (LogCount < MaxLogCount)
    return true;
  ++DroppedLogCount;
  return false;
}

void TEngine::ShowDroppedLogs() {
  if (DroppedLogCount == 0)
    return;
  const QString note = NumToText(DroppedLogCount, 0, ofDisplay) +
                       QStringLiteral(" more lines not kept (Logs keeps at most ") +
                       NumToText(MaxLogCount, 0, ofDisplay) + QStringLiteral(" comparison lines)");
  if (FDropNote < 0) {
    FDropNote = LogCount;
    AppendGrow(Logs, LogCount, note);
    FView.SetRowCount(TScanList::DViewLogs, LogCount);
  } else {
    Logs[static_cast<std::size_t>(FDropNote)] = note;
  }
}

void TEngine::AddLogError(std::string_view Path, int Code) {
  ++UnreadableCount;
  const QString path = FView.PathText(std::string(Path));
  if (Code == ChangedSinceListed)
    AddLog(QStringLiteral("Error - The file changed since it was listed - ") + path);
  else if (Code == FolderChangedWhileWalked)
    AddLog(QStringLiteral("Error - The folder changed while it was walked - ") + path);
  else
    AddLog(ErrorCodeToStr(static_cast<std::uint32_t>(Code)) + QStringLiteral(" - ") + path);
}

bool TEngine::KeepAlive() {
  const std::uint32_t now = TickCount();
  if (TickDifference(now, FLastServe) >= ServeIntervalMs) {
    FLastServe = now;
    FView.ServeEvents();
  }
  while (RunState == rsPaused) {
    if (FReadPool != nullptr)
      FReadPool->Hold(true);
    FView.Sleep(40);
    FView.ServeEvents();
    FLastServe = TickCount();
  }
  if (FReadPool != nullptr)
    FReadPool->Hold(false);
  return RunState != rsStop && RunState != rsClose;
}

} // namespace tallyra
