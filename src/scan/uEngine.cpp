#include "engine/uEngine.h"

#include "common/uMath.h"
#include "log/uMsg.h"
#include "log/uParserMsg.h"
#include "storage/uFiles.h"
#include "text/uInputFormat.h"
#include "text/uOutputFormat.h"

#include <algorithm>
#include <cerrno>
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

namespace tallyra {

namespace {

QString Count(std::int64_t Value) {
  return NumToText(Value, 0, ofDisplay);
}

// A count with its size in units: "12288 (12 KiB)".
QString CountAndSize(std::int64_t Value) {
  return Count(Value) + QStringLiteral(" (") + SizeToText(Value, ofDisplay) + QStringLiteral(")");
}

// NearestDiv(Part x Scale, Whole), also where the product leaves 64 bits.
std::int64_t ScaledShare(std::int64_t Part, std::int64_t Scale, std::int64_t Whole) {
  if (Part <= std::numeric_limits<std::int64_t>::max() / Scale &&
      Part >= std::numeric_limits<std::int64_t>::min() / Scale)
    return NearestDiv(Part * Scale, Whole);
  return std::llround(static_cast<long double>(Part) * Scale / Whole);
}

// The canonical path of a search path's folder, every link resolved; empty when it does not
// name a folder that can be reached.
std::string RealFolder(const std::string& Path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(Path.c_str(), nullptr), &std::free);
  struct stat info {};
  if (!real || stat(real.get(), &info) != 0 || !S_ISDIR(info.st_mode))
    return {};
  return real.get();
}

// Every level of a walk holds its folder open; deep trees need more handles than the usual
// soft limit of 1024, so the run takes what the hard limit allows.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &limit);
  }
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

// What one pass over the primary file, with the other file read alongside, found out.
struct TEngine::TPass {
  bool PrimaryRead = true; // the primary file was read to its end
  std::uint32_t PrimarySum = 0;
  std::uint64_t PrimaryDigest = FingerprintSeed;
  bool OtherRead = false; // the other file was read to its end too
  std::uint32_t OtherSum = 0;
  std::uint64_t OtherDigest = FingerprintSeed;
  bool Differ = false;      // a block of the two differed
  bool ComparedAll = false; // every block was compared and equal
};

TEngine::TEngine(TScanView& View)
    : FView(View), FBuffer1(std::make_unique_for_overwrite<std::byte[]>(ScanBufferSize)),
      FBuffer2(std::make_unique_for_overwrite<std::byte[]>(ScanBufferSize)) {}

TEngine::~TEngine() {
  CloseRoots();
  if (FNullHandle >= 0)
    close(FNullHandle);
}

// --- run ---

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
  RaiseOpenFileLimit();
  const std::vector<std::string> paths = SearchPaths();
  std::vector<std::string> real;
  for (const std::string& path : paths)
    real.push_back(RealFolder(path));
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

void TEngine::FinishRun(bool Completed) {
  FolderTree.Finish();
  SameFileList.Clear();
  SameFileCount = 0;
  FSizeIndex.Clear();
  FSeen.Clear();
  FClasses.Clear();
  FHeads.Clear();
  FWholes.Clear();
  FMatches = {};
  CloseRoots();
  if (FFilesRead > 0)
    AddLog(QStringLiteral("Same files: ") + Count(FFilesRead) + QStringLiteral(" files read, ") +
           SizeToText(FBytesRead, ofDisplay) + QStringLiteral(" in all, ") +
           Count(FByteComparisons) + QStringLiteral(" byte comparisons, ") +
           MsToText(FStagedMs, tdAuto, 3, ofDisplay));
  if (FNullHandle >= 0)
    close(FNullHandle);
  FNullHandle = -2;
  ShowDroppedLogs();
  ++ProcessCount;
  Caption(TScanLabel::PanelProcessCount, Count(ProcessCount));
  ProcessTime += TickDifference(TickCount(), StartTick);
  Caption(TScanLabel::PanelProcessTime, MsToText(ProcessTime, tdLong, 3, ofDisplay));
  // A run ended by an error is not a normal end either: it plays no sound.
  const bool normal = Completed && RunState == rsRunning;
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
  FFilesRead = 0;
  FBytesRead = 0;
  FByteComparisons = 0;
  FStagedMs = 0;
  FProgressShown = false;
  SameClusters = 0;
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
    FView.Sleep(40);
    FView.ServeEvents();
    FLastServe = TickCount();
  }
  return RunState != rsStop && RunState != rsClose;
}

// --- walk ---

void TEngine::ScanFolder(const std::string& Path) {
  FPath = Path;
  if (FPath.empty() || FPath.back() != '/')
    FPath += '/';
  FTreeFolder = FolderTree.AddFolder(NoFolder, FPath);
  // The search path itself is opened as the user named it, through a symbolic link too;
  // below it no link is ever followed.
  int handle = open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int error = handle < 0 ? errno : 0;
  if (handle >= 0) {
    struct stat info {};
    (void)fstat(handle, &info);
    FRootDevice = info.st_dev;
    if (!MayEnter(handle, FPath, FDevice)) {
      close(handle);
      return;
    }
    FRoots.push_back(TRoot{fcntl(handle, F_DUPFD_CLOEXEC, 0), FPath.size()});
  }
  WalkFolder(handle, error);
}

bool TEngine::MayEnter(int Handle, const std::string& Path, std::uint64_t& Device) {
  struct stat info {};
  if (fstat(Handle, &info) != 0)
    return true; // the listing will tell what is wrong
  const bool root = FolderLevel == 0;
  const bool sameDevice = !root && info.st_dev == Device;
  Device = info.st_dev;
  if (sameDevice)
    return true;
  if (const std::string type = FPseudo.PseudoType(Handle, info.st_dev); !type.empty()) {
    AddLog(QStringLiteral("Not entered, kernel file system ") + QString::fromStdString(type) +
           QStringLiteral(" - ") + FView.PathText(Path));
    return false;
  }
  if (!root && OneFileSystem && info.st_dev != FRootDevice) {
    AddLog(QStringLiteral("Not entered, another file system - ") + FView.PathText(Path));
    return false;
  }
  return true;
}

void TEngine::WalkFolder(int Handle, int OpenError) {
  ++FolderLevel;
  FListFolder = NoListFolder;
  if (FolderLevel == 2) {
    FLevelTwoClusters = FolderCount + TotalClusters;
    FLevelTwoSize = TotalSize;
  }
  if (FolderLevel > MaxFolderLevel) {
    MaxFolderLevel = FolderLevel;
    DeepestFolder = FPath;
    Caption(TScanLabel::PanelNSD, Count(MaxFolderLevel - 1));
    Caption(TScanLabel::PanelFolderLevel, Count(FolderLevel));
    FView.SetEditText(TScanEdit::EditFolderLevelName, FView.PathText(FPath));
  }
  ShowProgress(false);
  {
    TFolderListing listing(Handle, OpenError);
    bool counted = false;
    bool stopped = false;
    const char* name = nullptr;
    TEntryKind kind = ekUnknown;
    while (!stopped && listing.Next(name, kind)) {
      WalkEntry(listing.Handle(), name, kind, counted);
      stopped = !KeepAlive();
    }
    if (!stopped) {
      if (listing.Error() != 0) {
        AddLogError(FPath, listing.Error());
      } else if (Flags.EmptyDirs && !counted) {
        AppendGrow(EmptyDirs, EmptyDirCount, FPath);
        FView.AppendLine(TScanMemo::ListBoxED, FPath);
      }
      ShowDroppedLogs();
      FView.ServeEvents();
      FLastServe = TickCount();
    }
  }
  if (FolderLevel == 2 && Flags.SortDirs)
    AddFolderRow();
  if (FolderLevel == 1 && FView.ShowsCaptions())
    Initi();
  --FolderLevel;
}

void TEngine::ShowProgress(bool Now) {
  const std::uint32_t now = TickCount();
  if (!Now && FProgressShown && TickDifference(now, FLastProgress) < ProgressIntervalMs)
    return;
  FProgressShown = true;
  FLastProgress = now;
  FView.SetEditText(TScanEdit::EditSD, FView.PathText(FPath));
  if (FView.ShowsCaptions())
    Initi();
}

void TEngine::WalkEntry(int FolderHandle, const char* Name, TEntryKind Kind, bool& Counted) {
  struct stat info {};
  if (Kind == ekFile || Kind == ekUnknown) {
    if (fstatat(FolderHandle, Name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // Something is there even if it cannot be looked at: the folder is not empty.
      const int error = errno;
      Counted = true;
      AddLogError(FPath + Name, error);
      return;
    }
    Kind = EntryKindOfMode(info.st_mode);
  }
  if ((Kind == ekFolder || Kind == ekFile) && Filter.ExcludesEntry(FPath, Name)) {
    Counted = true;
    ++(Kind == ekFolder ? FilteredFolders : FilteredFiles);
    return;
  }
  switch (Kind) {
  case ekFolder: {
    Counted = true;
    ++FolderCount;
    if (!Flags.SubDirs)
      return;
    const std::size_t length = FPath.size();
    FPath.append(Name).push_back('/');
    const std::uint32_t treeParent = FTreeFolder;
    FTreeFolder = FolderTree.AddFolder(treeParent, Name);
    const int handle = openat(FolderHandle, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const std::uint64_t device = FDevice;
    const std::uint32_t listFolder = FListFolder;
    if (handle < 0)
      WalkFolder(handle, errno);
    else if (MayEnter(handle, FPath, FDevice))
      WalkFolder(handle, 0);
    else
      close(handle);
    FDevice = device;
    FListFolder = listFolder;
    FTreeFolder = treeParent;
    FPath.resize(length);
    return;
  }
  case ekFile:
    TakeFile(FolderHandle, Name, info, Counted);
    return;
  default:
    // A symbolic link, FIFO, socket or device: it makes the folder not empty, but it is
    // neither counted nor opened.
    Counted = true;
    return;
  }
}

void TEngine::TakeFile(int FolderHandle, const char* Name, const struct stat& Info, bool& Counted) {
  FFilePath.assign(FPath).append(Name);
  // The folder part never changes, so the name alone decides whether a name is bad.
  if ((Flags.DOSNames || Flags.IlleagalNames) &&
      tallyra::ProposeName(Name, Flags.DOSNames, Flags.IlleagalNames) != Name) {
    AppendGrow(BadNames, BadNameCount, FFilePath);
    FView.SetRowCount(TScanList::DViewBadNames, BadNameCount);
  }
  if (!FMask.Takes(Name))
    return;
  Counted = true;
  const std::int64_t size = Info.st_size;
  if (Filter.ExcludesSize(size)) {
    ++FilteredFiles;
    return;
  }
  ++FileCount;
  if (FTreeFolder != NoFolder)
    FolderTree.AddFile(FTreeFolder, Name, size, ScanClusterSize);
  const TFileId id{Info.st_dev, Info.st_ino};
  TotalSize += size;
  bool readable = true;
  if (Flags.Access) {
    const int error = CheckAccess(FolderHandle, size, id);
    if (error != 0)
      AddLogError(FFilePath, error);
    readable = error == 0;
  }
  if (size == 0) {
    if (Flags.EmptyFiles) {
      AppendGrow(EmptyFiles, EmptyFileCount, FFilePath);
      FView.AppendLine(TScanMemo::ListBoxEF, FFilePath);
    }
    return;
  }
  TotalClusters += ((size - 1) >> ScanClusterBits) + 1;
  if (size < SmallestSize) {
    SmallestSize = size;
    SmallestFileName = FFilePath;
    if (FView.ShowsCaptions()) {
      FView.SetEditText(TScanEdit::EditSmallestFileName, FView.PathText(FFilePath));
      Caption(TScanLabel::PanelSmallestFileSize, SizeToText(size, ofDisplay));
    }
  }
  if (size > LargestSize) {
    LargestSize = size;
    LargestFileName = FFilePath;
    if (FView.ShowsCaptions()) {
      FView.SetEditText(TScanEdit::EditLargestFileName, FView.PathText(FFilePath));
      Caption(TScanLabel::PanelLargestFileSize, SizeToText(size, ofDisplay));
    }
  }
  // A file the access check could not read has its Logs line already; comparing it would
  // only fail again.
  if (Flags.SameFiles && readable)
    DetectSame(FolderHandle, size, id,
               std::int64_t{Info.st_mtim.tv_sec} * 1'000'000'000 + Info.st_mtim.tv_nsec);
}

int TEngine::CheckAccess(int FolderHandle, std::int64_t Size, const TFileId& Id) {
  TScanFile file(FFilePath, FolderHandle, FFilePath.c_str() + FPath.size(), Id);
  if (!file.Open())
    return file.Error();
  if (!Flags.Read)
    return 0;
  // No further than the listed length: a file that grows while it is read (a log being
  // written) ends there. The bytes go to /dev/null inside the kernel where it can: every
  // page is still read from the device, without a copy into our buffer.
  if (FNullHandle == -2)
    FNullHandle = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (std::int64_t done = 0; done < Size && KeepAlive();) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(Size - done, 8 * ScanBufferSize));
    std::uint32_t got = 0;
    if (!file.ReadToNull(FNullHandle, ScanBuffer1(), count, got))
      return file.Error();
    if (got == 0)
      break;
    done += got;
  }
  return 0;
}

void TEngine::AddFolderRow() {
  TFolder row;
  row.Sectors = static_cast<std::int64_t>(ScanClusterSize) *
                ((FolderCount + TotalClusters) - FLevelTwoClusters);
  row.Size = TotalSize - FLevelTwoSize;
  row.Folder = FPath;
  row.Partial = RunState == rsStop || RunState == rsClose;
  AppendGrow(FolderRows, FolderRowCount, std::move(row));
  Caption(TScanLabel::PanelSort, Count(FolderRowCount));
  FView.SetRowCount(TScanList::DViewSortFolders, FolderRowCount);
}

// --- same files ---

namespace {

std::uint64_t IdHash(const TFileId& Id) {
  return Id.Inode ^ (Id.Device * 0xC2B2AE3D27D4EB4Full);
}

std::uint64_t ClassHash(std::int64_t Size, std::int32_t Time) {
  return static_cast<std::uint64_t>(Size) * 0x9E3779B97F4A7C15ull ^
         static_cast<std::uint32_t>(Time);
}

std::uint64_t HeadHash(std::int64_t Size, std::int32_t Time, std::uint64_t Head) {
  return Head ^ ClassHash(Size, Time);
}

// The packed last-write time of a time in nanoseconds since 1970.
std::int32_t DosTimeOf(std::int64_t ScanTime) {
  constexpr std::int64_t second = 1'000'000'000;
  return PackDosTime(ScanTime / second - (ScanTime % second < 0 ? 1 : 0));
}

} // namespace

void TEngine::DetectSame(int FolderHandle, std::int64_t Size, const TFileId& Id,
                         std::int64_t ScanTime) {
  // A file met before in this run under any path (same device and inode: hard links,
  // overlapping or repeated search paths, bind mounts) is already an entry of the list or
  // a recorded copy. It is not examined again: that would group it with itself.
  const std::uint64_t idHash = IdHash(Id);
  const auto isId = [this, &Id](std::uint32_t Row) {
    const TSameFile& file = SameFileList[Row];
    return file.Inode == Id.Inode && SameFileList.Id(file).Device == Id.Device;
  };
  if (FSeen.Find(idHash, isId) != TRowTable::NoRow)
    return;
  if (FListFolder == NoListFolder)
    FListFolder = SameFileList.AddFolder(FPath, static_cast<std::int32_t>(FRoots.size()) - 1);
  const std::uint32_t row = SameFileList.Add(
      FListFolder, std::string_view(FFilePath).substr(FPath.size()), Size, ScanTime, Id);
  FSeen.Add(idHash, row,
            [this](std::uint32_t Row) { return IdHash(SameFileList.Id(SameFileList[Row])); });
  if (TraceKnownMismatches)
    TraceSame(FolderHandle, row);
  else
    StagedSame(FolderHandle, row);
}

void TEngine::TraceSame(int FolderHandle, std::uint32_t Row) {
  TSameFile& me = SameFileList[Row];
  const std::int64_t size = me.Size;
  const std::int32_t time = Flags.DateTime ? 0 : DosTimeOf(me.ScanTime);
  TScanFile file1(FFilePath, FolderHandle, FFilePath.c_str() + FPath.size(), SameFileList.Id(me),
                  size);
  std::uint32_t checksum1 = ChecksumUnknown;
  std::uint64_t fingerprint1 = FingerprintUnknown;
  for (TCandidate& candidate : FSizeIndex.Candidates(size)) {
    if (candidate.Unreadable || candidate.Time != time)
      continue;
    const auto index = static_cast<std::uint32_t>(candidate.Index);
    TScanFile file2 = EntryFile(index);
    const TOutcome outcome = Compare(file1, file2, size, SameFileList[index].Size, checksum1,
                                     candidate.Checksum, fingerprint1, candidate.Fingerprint);
    switch (outcome) {
    case coSame:
      RecordCopy(index, Row);
      return;
    case coFailed1: // this file cannot be read: it takes no further part
      me.Set(TSameFile::Unreadable);
      return;
    case coStopped:
      return;
    case coFailed2:
      candidate.Unreadable = true;
      break;
    case coDiffer:
      break;
    }
  }
  ++SameFileCount;
  FSizeIndex.Add(size,
                 TCandidate{static_cast<std::int32_t>(Row), checksum1, time, false, fingerprint1});
}

// The staged search finds the entry the linear pass would find: the list holds one entry
// per content, so the first entry in list order whose bytes equal the file's is the answer,
// and an entry whose size, head or whole-file hash differs cannot be it. Each file is read
// for its head once (only when another file of its class exists), for its whole hash at
// most once (only when another entry has its head), and the byte comparison decides.
//
// The tables: FClasses holds the first entry of each class, whose head (see HeadLimit) is
// read only when a second file of the class arrives. FHeads holds, by head hash, every entry
// of a size up to HeadLimit (its head is all of it), and of a longer size only the first
// entry with that head; the others, and that first one once a second file has its head, are
// in FWholes by the hash of all their bytes. So every entry that may equal a file is found
// without a pass over the entries of its size.
void TEngine::StagedSame(int FolderHandle, std::uint32_t Row) {
  const std::uint32_t start = TickCount();
  TSameFile& file = SameFileList[Row];
  const std::int64_t size = file.Size;
  const auto classTime = [this](const TSameFile& File) {
    return Flags.DateTime ? 0 : DosTimeOf(File.ScanTime);
  };
  const std::int32_t time = classTime(file);
  const auto sameClass = [&](const TSameFile& Entry) {
    return Entry.Size == size && classTime(Entry) == time;
  };
  const std::uint32_t first = FClasses.Find(
      ClassHash(size, time), [&](std::uint32_t Other) { return sameClass(SameFileList[Other]); });
  if (first == TRowTable::NoRow) {
    // The first of its class: not read until a second one arrives.
    FClasses.Add(ClassHash(size, time), Row, [&](std::uint32_t Other) {
      const TSameFile& entry = SameFileList[Other];
      return ClassHash(entry.Size, classTime(entry));
    });
    ++SameFileCount;
    FStagedMs += TickDifference(TickCount(), start);
    return;
  }
  const auto addHead = [&](std::uint32_t Entry) {
    FHeads.Add(HeadHash(size, time, SameFileList[Entry].Head), Entry, [&](std::uint32_t Other) {
      const TSameFile& entry = SameFileList[Other];
      return HeadHash(entry.Size, classTime(entry), entry.Head);
    });
  };
  const auto addWhole = [&](std::uint32_t Entry) {
    FWholes.Add(HeadHash(size, time, SameFileList.Whole(Entry)), Entry, [&](std::uint32_t Other) {
      const TSameFile& entry = SameFileList[Other];
      return HeadHash(entry.Size, classTime(entry), SameFileList.Whole(Other));
    });
  };
  const auto done = [&](bool Entry) {
    if (Entry)
      ++SameFileCount;
    FStagedMs += TickDifference(TickCount(), start);
  };
  FStopped = false;
  TScanFile file1(FFilePath, FolderHandle, FFilePath.c_str() + FPath.size(), SameFileList.Id(file),
                  size);
  // Fails the file being examined; false when the run is to stop.
  const auto failed1 = [&] {
    if (!FStopped) {
      AddLogError(FFilePath, file1.Error());
      file.Set(TSameFile::Unreadable);
    }
  };
  // Reads what an earlier entry lacks; a failure makes it take no further part.
  const auto readEntry = [&](std::uint32_t Entry, bool Whole) {
    TScanFile file2 = EntryFile(Entry);
    TSameFile& entry = SameFileList[Entry];
    if (Whole ? HashWhole(file2, Entry, ScanBuffer2()) : HashHead(file2, entry, ScanBuffer2()))
      return true;
    if (!FStopped) {
      AddLogError(file2.Path(), file2.Error());
      entry.Set(TSameFile::Unreadable);
    }
    return false;
  };
  if (!HashHead(file1, file, ScanBuffer1()))
    return failed1();
  if (TSameFile& entry = SameFileList[first];
      !entry.Has(TSameFile::HeadKnown) && !entry.Has(TSameFile::Unreadable)) {
    if (readEntry(first, false))
      addHead(first);
    else if (FStopped)
      return;
  }
  const bool small = size <= static_cast<std::int64_t>(HeadLimit);
  const auto hasHead = [&](std::uint32_t Other) {
    const TSameFile& entry = SameFileList[Other];
    return entry.Head == file.Head && sameClass(entry);
  };
  FMatches.clear();
  if (small) {
    FHeads.Each(HeadHash(size, time, file.Head), [&](std::uint32_t Other) {
      if (hasHead(Other))
        FMatches.push_back(Other);
    });
  } else {
    const std::uint32_t firstOfHead = FHeads.Find(HeadHash(size, time, file.Head), hasHead);
    if (firstOfHead == TRowTable::NoRow) {
      addHead(Row);
      return done(true);
    }
    if (!HashWhole(file1, Row, ScanBuffer1()))
      return failed1();
    if (const TSameFile& entry = SameFileList[firstOfHead];
        !entry.Has(TSameFile::WholeKnown) && !entry.Has(TSameFile::Unreadable)) {
      if (readEntry(firstOfHead, true))
        addWhole(firstOfHead);
      else if (FStopped)
        return;
    }
    const std::uint64_t whole = SameFileList.Whole(Row);
    FWholes.Each(HeadHash(size, time, whole), [&](std::uint32_t Other) {
      if (sameClass(SameFileList[Other]) && SameFileList.Whole(Other) == whole)
        FMatches.push_back(Other);
    });
  }
  // In list order, the first whose bytes equal the file's.
  std::sort(FMatches.begin(), FMatches.end());
  for (const std::uint32_t k : FMatches) {
    TSameFile& entry = SameFileList[k];
    if (entry.Has(TSameFile::Unreadable))
      continue;
    TScanFile file2 = EntryFile(k);
    switch (StagedCompare(file1, Row, file2)) {
    case coSame:
      RecordCopy(k, Row);
      return done(false);
    case coFailed1:
      return failed1();
    case coStopped:
      return;
    case coFailed2:
      AddLogError(file2.Path(), file2.Error());
      entry.Set(TSameFile::Unreadable);
      break;
    case coDiffer:
      break;
    }
  }
  if (small)
    addHead(Row);
  else
    addWhole(Row);
  done(true);
}

TScanFile TEngine::EntryFile(std::uint32_t Row) {
  SameFileList.PathOf(Row, FEntryPath);
  const TRoot& root = FRoots[static_cast<std::size_t>(SameFileList.Root(Row))];
  const TSameFile& entry = SameFileList[Row];
  return TScanFile(FEntryPath, root.Handle, FEntryPath.c_str() + root.Length,
                   SameFileList.Id(entry), entry.Size);
}

bool TEngine::HashHead(TScanFile& File, TSameFile& Entry, std::byte* Buffer) {
  const bool whole = Entry.Size <= static_cast<std::int64_t>(HeadLimit);
  const auto count = static_cast<std::uint32_t>(whole ? Entry.Size : HeadBytes);
  if (!KeepAlive()) {
    FStopped = true;
    return false;
  }
  if (!File.OpenAtStart() || !File.ReadBlock(Buffer, count))
    return false;
  if (!whole && !File.ReadBlockAt(Buffer + HeadBytes, HeadBytes, Entry.Size - HeadBytes))
    return false;
  Entry.Head = TStreamHash::Of(Buffer, whole ? count : HeadLimit);
  Entry.Set(TSameFile::HeadKnown);
  ++FFilesRead;
  FBytesRead += whole ? count : HeadLimit;
  return true;
}

bool TEngine::HashWhole(TScanFile& File, std::uint32_t Row, std::byte* Buffer) {
  const TSameFile& entry = SameFileList[Row];
  if (entry.Has(TSameFile::WholeKnown))
    return true;
  if (!File.OpenAtStart())
    return false;
  FHash.Reset();
  for (std::int64_t done = 0; done < entry.Size;) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(entry.Size - done, ScanBufferSize));
    if (!KeepAlive()) {
      FStopped = true;
      return false;
    }
    if (!File.ReadBlock(Buffer, count))
      return false;
    FHash.Add(Buffer, count);
    done += count;
  }
  SameFileList.SetWhole(Row, FHash.Digest());
  FBytesRead += entry.Size;
  return true;
}

// File1 is the file being examined, its head hashed and, when that is the whole file, still
// in ScanBuffer1; File2 has the same size and head hash and, when longer than HeadLimit, the
// same whole hash.
TEngine::TOutcome TEngine::StagedCompare(TScanFile& File1, std::uint32_t Row1, TScanFile& File2) {
  const std::int64_t size = SameFileList[Row1].Size;
  ++FByteComparisons;
  if (size <= static_cast<std::int64_t>(HeadLimit)) {
    const auto count = static_cast<std::uint32_t>(size);
    if (!File2.OpenAtStart() || !File2.ReadBlock(ScanBuffer2(), count))
      return FStopped ? coStopped : coFailed2;
    FBytesRead += count;
    return std::memcmp(ScanBuffer1(), ScanBuffer2(), count) == 0 ? coSame : coDiffer;
  }
  const TOutcome outcome = ByteCompare(File1, File2, size);
  FBytesRead += 2 * size;
  File1.Close();
  File2.Close();
  return outcome;
}

void TEngine::RecordCopy(std::uint32_t EntryRow, std::uint32_t CopyRow) {
  TSameFile& entry = SameFileList[EntryRow];
  TSameFile& copy = SameFileList[CopyRow];
  copy.Set(TSameFile::Copy);
  const std::int64_t size = copy.Size;
  TSame row{-1, entry.Group, false, FFilePath, SameFileList.Id(copy), size, copy.ScanTime};
  if (entry.Group < 0) {
    const std::int32_t group = GroupCount;
    SameFileList.PathOf(EntryRow, FEntryPath);
    row.Group = group;
    entry.Group = SameRows.AddGroup(
        TSame{size, group, false, FEntryPath, SameFileList.Id(entry), entry.Size, entry.ScanTime},
        std::move(row));
    AppendGrow(GroupSizes, GroupCount, 2u);
  } else {
    SameRows.AddToGroup(entry.Group, std::move(row));
    ++GroupSizes[static_cast<std::size_t>(entry.Group)];
  }
  ++SameFileTotal;
  SameClusters += (size - 1) / ScanClusterSize + 1;
  FView.SetRowCount(TScanList::DViewS, SameRows.Count());
}

bool TEngine::CompareFiles(const std::string& Name1, const std::string& Name2,
                           std::uint32_t& Checksum1, std::int64_t Size2, std::int64_t Size1,
                           std::uint32_t& Checksum2) {
  std::uint64_t fingerprint1 = FingerprintUnknown;
  std::uint64_t fingerprint2 = FingerprintUnknown;
  return CompareFiles(Name1, Name2, Checksum1, Size2, Size1, Checksum2, fingerprint1, fingerprint2);
}

bool TEngine::CompareFiles(const std::string& Name1, const std::string& Name2,
                           std::uint32_t& Checksum1, std::int64_t Size2, std::int64_t Size1,
                           std::uint32_t& Checksum2, std::uint64_t& Fingerprint1,
                           std::uint64_t& Fingerprint2) {
  TScanFile file1(Name1, AT_FDCWD, Name1.c_str(), {}, Size1);
  TScanFile file2(Name2, AT_FDCWD, Name2.c_str(), {}, Size2);
  return Compare(file1, file2, Size1, Size2, Checksum1, Checksum2, Fingerprint1, Fingerprint2) ==
         coSame;
}

TEngine::TOutcome TEngine::Compare(TScanFile& File1, TScanFile& File2, std::int64_t Size1,
                                   std::int64_t Size2, std::uint32_t& Checksum1,
                                   std::uint32_t& Checksum2, std::uint64_t& Fingerprint1,
                                   std::uint64_t& Fingerprint2) {
  if (Size1 != Size2)
    return coDiffer;
  const std::uint32_t start = TickCount();
  FStopped = false;
  const TOutcome outcome =
      ComparePair(File1, File2, Size1, Checksum1, Checksum2, Fingerprint1, Fingerprint2);
  File1.Close();
  File2.Close();
  switch (outcome) {
  case coSame:
  case coDiffer:
    if (TraceRoom())
      AddLog(QStringLiteral("Same ") +
             (outcome == coSame ? QStringLiteral("true") : QStringLiteral("false")) +
             QLatin1Char(' ') + MsToText(TickDifference(TickCount(), start), tdAuto, 3, ofDisplay) +
             QLatin1Char(' ') + FView.PathText(std::string(File1.Path())) + QStringLiteral("; ") +
             FView.PathText(std::string(File2.Path())));
    break;
  case coFailed1:
    AddLogError(File1.Path(), File1.Error());
    break;
  case coFailed2:
    AddLogError(File2.Path(), File2.Error());
    break;
  case coStopped:
    break;
  }
  return outcome;
}

// The answer, checksums and Logs lines are those of the plain order: the checksum of
// file 1 if unknown, then that of file 2 if unknown, then, when they agree, a comparison
// of both from the start. The bytes are read fewer times: while a checksum is computed,
// the other file is read alongside and compared block by block, so a pair of copies is read
// once. When both checksums are unknown, both files are read in full anyway. When only one
// is, reading the other is a bet on a copy: it is made for files of more than one block,
// where a copy would otherwise cost a second full read, and it stops at the first block
// that differs. If reading the other file alongside fails, its turn in the plain order
// comes again and gives the failure then.
//
// A checksum is made together with a digest of every byte; a pair whose digests differ is
// answered false after its "Real comparation" line without reading the files again.
TEngine::TOutcome TEngine::ComparePair(TScanFile& File1, TScanFile& File2, std::int64_t Size,
                                       std::uint32_t& Checksum1, std::uint32_t& Checksum2,
                                       std::uint64_t& Fingerprint1, std::uint64_t& Fingerprint2) {
  const auto failed = [&](const TScanFile& File) {
    return FStopped ? coStopped : (&File == &File1 ? coFailed1 : coFailed2);
  };
  const auto digestsDiffer = [&] {
    return Fingerprint1 != FingerprintUnknown && Fingerprint2 != FingerprintUnknown &&
           Fingerprint1 != Fingerprint2;
  };
  const bool need1 = Checksum1 == ChecksumUnknown;
  const bool need2 = Checksum2 == ChecksumUnknown;
  if (need1 || need2) {
    TScanFile& primary = need1 ? File1 : File2;
    TScanFile& other = need1 ? File2 : File1;
    std::byte* primaryBuffer = need1 ? ScanBuffer1() : ScanBuffer2();
    std::byte* otherBuffer = need1 ? ScanBuffer2() : ScanBuffer1();
    const bool otherSum = need1 && need2;
    if (TraceRoom())
      AddLog(QStringLiteral("Creating checksum ") + FView.PathText(std::string(primary.Path())));
    if (!primary.Open())
      return failed(primary);
    if (otherSum || Size > static_cast<std::int64_t>(ScanBufferSize))
      (void)other.Open();
    const TPass pass = ReadAlong(primary, primaryBuffer, other, otherBuffer, Size, otherSum);
    (need1 ? Checksum1 : Checksum2) = pass.PrimarySum;
    (need1 ? Fingerprint1 : Fingerprint2) =
        pass.PrimaryRead ? FinishFingerprint(pass.PrimaryDigest) : FingerprintUnknown;
    if (!pass.PrimaryRead)
      return failed(primary);
    if (otherSum) {
      if (TraceRoom())
        AddLog(QStringLiteral("Creating checksum ") + FView.PathText(std::string(File2.Path())));
      if (pass.OtherRead) {
        Checksum2 = pass.OtherSum;
        Fingerprint2 = FinishFingerprint(pass.OtherDigest);
      } else if (!File2.OpenAtStart() ||
                 !FileChecksum(File2, ScanBuffer2(), Size, Checksum2, Fingerprint2)) {
        return failed(File2);
      }
    }
    if (Checksum1 != Checksum2)
      return coDiffer;
    if (TraceRoom())
      AddLog(QStringLiteral("Real comparation"));
    if (pass.Differ || digestsDiffer())
      return coDiffer;
    if (pass.ComparedAll)
      return coSame;
    // A file of one block is still whole in its buffer: only the other one is read.
    if (!otherSum && Size <= static_cast<std::int64_t>(ScanBufferSize)) {
      const auto count = static_cast<std::uint32_t>(Size);
      if (!other.OpenAtStart() || !other.ReadBlock(otherBuffer, count))
        return failed(other);
      return std::memcmp(otherBuffer, primaryBuffer, count) == 0 ? coSame : coDiffer;
    }
  } else {
    if (Checksum1 != Checksum2)
      return coDiffer;
    if (TraceRoom())
      AddLog(QStringLiteral("Real comparation"));
    if (digestsDiffer())
      return coDiffer;
  }
  return ByteCompare(File1, File2, Size);
}

TEngine::TPass TEngine::ReadAlong(TScanFile& Primary, std::byte* PrimaryBuffer, TScanFile& Other,
                                  std::byte* OtherBuffer, std::int64_t Size, bool OtherSum) {
  TPass pass;
  bool along = Other.IsOpen();
  bool comparing = along;
  for (std::int64_t done = 0; done < Size;) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(Size - done, ScanBufferSize));
    if (!KeepAlive()) {
      FStopped = true;
      pass.PrimaryRead = false;
      return pass;
    }
    if (!Primary.ReadBlock(PrimaryBuffer, count)) {
      pass.PrimaryRead = false;
      return pass;
    }
    pass.PrimarySum ^= BlockChecksum(PrimaryBuffer, count);
    pass.PrimaryDigest = FoldFingerprint(pass.PrimaryDigest, PrimaryBuffer, count);
    if (along) {
      if (!Other.ReadBlock(OtherBuffer, count)) {
        along = false;
        comparing = false;
      } else {
        if (OtherSum) {
          pass.OtherSum ^= BlockChecksum(OtherBuffer, count);
          pass.OtherDigest = FoldFingerprint(pass.OtherDigest, OtherBuffer, count);
        }
        if (comparing && std::memcmp(PrimaryBuffer, OtherBuffer, count) != 0) {
          comparing = false;
          pass.Differ = true;
          along = OtherSum; // without a checksum to finish, the other file is done
        }
      }
    }
    done += count;
  }
  pass.OtherRead = along;
  pass.ComparedAll = comparing;
  return pass;
}

bool TEngine::FileChecksum(TScanFile& File, std::byte* Buffer, std::int64_t Size,
                           std::uint32_t& Checksum, std::uint64_t& Fingerprint) {
  Checksum = 0;
  Fingerprint = FingerprintUnknown;
  std::uint64_t digest = FingerprintSeed;
  for (std::int64_t done = 0; done < Size;) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(Size - done, ScanBufferSize));
    if (!KeepAlive()) {
      FStopped = true;
      return false;
    }
    if (!File.ReadBlock(Buffer, count))
      return false;
    Checksum ^= BlockChecksum(Buffer, count);
    digest = FoldFingerprint(digest, Buffer, count);
    done += count;
  }
  Fingerprint = FinishFingerprint(digest);
  return true;
}

TEngine::TOutcome TEngine::ByteCompare(TScanFile& File1, TScanFile& File2, std::int64_t Size) {
  if (!File1.OpenAtStart())
    return coFailed1;
  if (!File2.OpenAtStart())
    return coFailed2;
  for (std::int64_t done = 0; done < Size;) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(Size - done, ScanBufferSize));
    if (!KeepAlive())
      return coStopped;
    if (!File1.ReadBlock(ScanBuffer1(), count))
      return coFailed1;
    if (!File2.ReadBlock(ScanBuffer2(), count))
      return coFailed2;
    if (std::memcmp(ScanBuffer1(), ScanBuffer2(), count) != 0)
      return coDiffer;
    done += count;
  }
  return coSame;
}

// --- Stat page ---

TStatFigures TEngine::StatFigures() const {
  TStatFigures f;
  const std::int64_t cluster = ScanClusterSize;
  f.FoldersUsed = cluster * FolderCount;
  f.FilesUsed = cluster * TotalClusters;
  f.AllCount = FolderCount + FileCount;
  f.AllClusters = FolderCount + TotalClusters;
  f.AllUsed = cluster * f.AllClusters;
  if (f.FilesUsed != 0)
    f.FilesRatio = ScaledShare(TotalSize, 10000, f.FilesUsed);
  if (f.AllUsed != 0)
    f.AllRatio = ScaledShare(TotalSize, 10000, f.AllUsed);
  if (FolderCount != 0)
    f.FilesPerFolder = ScaledShare(FileCount, 100, FolderCount);
  f.Average = FileCount == 0 ? 0 : TotalSize / FileCount;
  return f;
}

void TEngine::Caption(TScanLabel Label, const QString& Text) {
  FView.SetCaption(Label, Text);
}

void TEngine::CountCaption(TScanLabel Label, std::int64_t Value) {
  Caption(Label, Count(Value));
  FView.SetColor(Label, Value > 0 ? clRed : clBtnFace);
}

void TEngine::RatioCaption(TScanLabel Label, const std::optional<std::int64_t>& Ratio) {
  if (!Ratio) {
    Caption(Label, {});
    FView.SetColor(Label, clBtnFace);
    return;
  }
  Caption(Label, NumToText(*Ratio, 2, ofDisplay) + QLatin1Char('%'));
  FView.SetColor(Label, *Ratio <= 4999
                            ? clRed
                            : HueColor(static_cast<std::int32_t>((*Ratio - 5000) * 510 / 5000)));
}

void TEngine::Initi() {
  const TStatFigures f = StatFigures();
  Caption(TScanLabel::PanelAverageFileSize, SizeToText(f.Average, ofDisplay));
  Caption(TScanLabel::PanelLeftOutFiles, Count(FilteredFiles));
  Caption(TScanLabel::PanelLeftOutFolders, Count(FilteredFolders));
  CountCaption(TScanLabel::PanelNED, EmptyDirCount);
  CountCaption(TScanLabel::PanelNEF, EmptyFileCount);
  if (Flags.SameFiles) {
    CountCaption(TScanLabel::PanelNSam, SameFileTotal);
    Caption(TScanLabel::PanelSSam,
            SizeToText(SameClusters * static_cast<std::int64_t>(ScanClusterSize), ofDisplay));
  }
  Caption(TScanLabel::PanelNET,
          MsToText(TickDifference(TickCount(), StartTick), tdShort, 3, ofDisplay));
  Caption(TScanLabel::PanelF1, Count(FileCount));
  Caption(TScanLabel::PanelD1, Count(FolderCount));
  Caption(TScanLabel::PanelA1, Count(f.AllCount));
  Caption(TScanLabel::PanelF2, Count(TotalClusters));
  Caption(TScanLabel::PanelD2, Count(FolderCount));
  Caption(TScanLabel::PanelA2, Count(f.AllClusters));
  Caption(TScanLabel::PanelS0, CountAndSize(TotalSize));
  Caption(TScanLabel::PanelF3, CountAndSize(f.FilesUsed));
  Caption(TScanLabel::PanelD3, CountAndSize(f.FoldersUsed));
  Caption(TScanLabel::PanelA3, CountAndSize(f.AllUsed));
  RatioCaption(TScanLabel::PanelPF, f.FilesRatio);
  if (!f.FilesPerFolder) {
    Caption(TScanLabel::PanelPD, {});
    FView.SetColor(TScanLabel::PanelPD, clBtnFace);
  } else {
    const std::int64_t perFolder = *f.FilesPerFolder;
    Caption(TScanLabel::PanelPD, NumToText(perFolder, 2, ofDisplay));
    FView.SetColor(TScanLabel::PanelPD,
                   perFolder <= 1999 ? HueColor(static_cast<std::int32_t>(perFolder * 510 / 2000))
                                     : clLime);
  }
  RatioCaption(TScanLabel::PanelNFD, f.AllRatio);
}

// --- drives and names ---

void TEngine::RefreshDrives(const TDriveSources& Sources) {
  DriveTable = ReadDriveTable(Sources);
  FView.SetRowCount(TScanList::DViewCluster, static_cast<std::int32_t>(DriveTable.size()));
}

std::uint32_t TEngine::DriveClusterSize(const std::string& SearchPath) const {
  std::string path = SearchPath;
  if (char* real = realpath(SearchPath.c_str(), nullptr)) {
    path = real;
    std::free(real);
  } else if (path.empty() || path.front() != '/') {
    if (char* folder = getcwd(nullptr, 0)) {
      path = std::string(folder) + "/" + path;
      std::free(folder);
    }
  }
  const std::int32_t row = FindDriveRow(DriveTable, path);
  const std::uint32_t size = row >= 0 ? DriveTable[static_cast<std::size_t>(row)].ClusterSize : 0;
  return size == 0 ? 4096 : size;
}

std::string TEngine::ProposeName(const std::string& FullPath) const {
  return tallyra::ProposeName(FullPath, Flags.DOSNames, Flags.IlleagalNames);
}

} // namespace tallyra
