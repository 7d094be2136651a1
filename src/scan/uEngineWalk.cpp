#include "common/uMath.h"
#include "log/uMsg.h"
#include "log/uParserMsg.h"
#include "scan/uEngine.h"
#include "scan/uEngineShared.h"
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

// The walk: every folder below a search path, every entry with its checks, and the Sort
// Folders rows.

namespace tallyra {

using engine::Count;
using engine::DosTimeOf;

namespace {

// Below a search path no symbolic link is followed.
constexpr int SubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Whether an open by name failed because something else than the folder stands there now.
bool IsReplaced(int Error) {
  return Error == ENOENT || Error == ELOOP || Error == ENOTDIR;
}

} // namespace

void TEngine::ScanFolder(const std::string& Path) {
  FPath = Path;
  if (FPath.empty() || FPath.back() != '/')
    FPath += '/';
  FTreeFolder = FolderTree.AddFolder(NoFolder, FPath);
  // The search path itself is opened as the user named it, through a symbolic link too;
  // below it no link is ever followed.
  const int handle = open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int error = handle < 0 ? errno : 0;
  TFileId id;
  bool mountTop = false;
  if (handle >= 0) {
    struct stat info {};
    const bool known = fstat(handle, &info) == 0;
    FRootDevice = info.st_dev;
    if (!MayEnter(handle, known ? &info : nullptr, FPath, FDevice)) {
      close(handle);
      return;
    }
    FRoots.push_back(TRoot{fcntl(handle, F_DUPFD_CLOEXEC, 0), FPath.size()});
    ScanRoots.push_back(TScanRoot{FPath, FolderPathOf(handle, FPath),
                                  TFileId{info.st_dev, info.st_ino}, ScanClusterSize});
    if (known)
      id = TFileId{info.st_dev, info.st_ino};
    mountTop = IsMountTop(handle);
  }
  FLevels.clear();
  FOpenLevels = 0;
  FReleaseFrom = 1;
  TWalkLevel& level = EnterLevel(handle, error);
  level.Id = id;
  level.MountTop = mountTop;
  Walk();
}

bool TEngine::MayEnter(int Handle, const struct stat* Info, const std::string& Path,
                       std::uint64_t& Device) {
  if (Info == nullptr)
    return true; // the listing will tell what is wrong
  const bool root = FolderLevel == 0;
  const bool sameDevice = !root && Info->st_dev == Device;
  Device = Info->st_dev;
  if (sameDevice)
    return true;
  if (const std::string type = FPseudo.PseudoType(Handle, Info->st_dev); !type.empty()) {
    AddLog(QStringLiteral("Not entered, kernel file system ") + QString::fromStdString(type) +
           QStringLiteral(" - ") + FView.PathText(Path));
    return false;
  }
  if (!root && OneFileSystem && Info->st_dev != FRootDevice) {
    AddLog(QStringLiteral("Not entered, another file system - ") + FView.PathText(Path));
    return false;
  }
  return true;
}

// The walk keeps its levels on a stack of its own, not on the call stack: a tree may be
// nested deeper than any call stack allows (anyone who may make folders can make one).
// Only the deepest levels hold their folders open (FHandleBudget of them); a level above
// them gives its handle up, keeping what is left of its listing in memory, and gets one
// again when the walk comes back to it (ReopenLevel).
void TEngine::Walk() {
  struct TClearLevels {
    TEngine& Engine;
    ~TClearLevels() {
      Engine.FLevels.clear();
      Engine.FOpenLevels = 0;
    }
  } clear{*this};
  const char* name = nullptr;
  TEntryKind kind = ekUnknown;
  while (!FLevels.empty()) {
    TWalkLevel& level = FLevels.back();
    if (level.Stopped || !level.Listing.Next(name, kind)) {
      LeaveLevel();
      if (!FLevels.empty())
        FLevels.back().Stopped = !KeepAlive();
    } else if (!WalkEntry(level.Listing.Handle(), name, kind, level.Counted)) {
      level.Stopped = !KeepAlive();
    }
  }
}

TEngine::TWalkLevel& TEngine::EnterLevel(int Handle, int OpenError) {
  ++FolderLevel;
  FListFolder = NoListFolder;
  if (FolderLevel == 2) {
    FLevelTwoClusters = FolderCount + TotalClusters;
    FLevelTwoSize = TotalSize;
  }
  if (FolderLevel > MaxFolderLevel) {
    MaxFolderLevel = FolderLevel;
    // Copying the path at every new level would cost the square of the depth in a deep
    // tree: it is taken when the folder is left, or shown with the progress.
    FDeepestLength = FPath.size();
    FDeepestPending = true;
    if (FView.ShowsCaptions()) {
      Caption(TScanLabel::PanelNSD, Count(MaxFolderLevel - 1));
      Caption(TScanLabel::PanelFolderLevel, Count(FolderLevel));
    }
  }
  ShowProgress(false);
  TWalkLevel& level = FLevels.emplace_back(Handle, OpenError);
  if (level.Listing.Handle() >= 0) {
    ++FOpenLevels;
    FReleaseFrom = std::max<std::size_t>(1, std::min(FReleaseFrom, FLevels.size() - 1));
  }
  return level;
}

void TEngine::LeaveLevel() {
  const std::size_t index = FLevels.size() - 1;
  TWalkLevel& level = FLevels[index];
  if (FolderLevel == MaxFolderLevel)
    ShowDeepest();
  if (!level.Stopped) {
    if (level.Listing.Error() != 0) {
      AddLogError(FPath, level.Listing.Error());
    } else if (Flags.EmptyDirs && !level.Counted) {
      AppendGrow(EmptyDirs, EmptyDirCount, FPath);
      FView.AppendLine(TScanMemo::ListBoxED, FPath);
    }
    ShowDroppedLogs();
    FView.ServeEvents();
    FLastServe = TickCount();
  }
  if (FolderLevel == 2 && Flags.SortDirs)
    AddFolderRow();
  if (FolderLevel == 1 && FView.ShowsCaptions())
    Initi();
  --FolderLevel;
  if (index > 0) {
    FDevice = level.ParentDevice;
    FListFolder = level.ParentListFolder;
    FTreeFolder = level.ParentTreeFolder;
    FPath.resize(level.ParentPathLength);
    // A stopped run lists nothing more above: no folder needs opening again.
    const TWalkLevel& above = FLevels[index - 1];
    if (!level.Stopped && above.Listing.Error() == 0 &&
        (above.Listing.Handle() < 0 || !above.ByName))
      ReopenLevel(index - 1);
  }
  if (level.Listing.Handle() >= 0)
    --FOpenLevels;
  FLevels.pop_back();
}

void TEngine::ReopenLevel(std::size_t Index) {
  // The search path's level is never released, so a level that was has one above it.
  TWalkLevel& level = FLevels[Index];
  TWalkLevel& above = FLevels[Index - 1];
  // The level above is found through ".." when it has no handle either, from this level's
  // handle found that way or from the level just left; it counts only when it is the folder
  // it was. One step per level, however far up the handles were given away.
  if (above.Listing.Handle() < 0) {
    const bool fromHere = level.Listing.Handle() >= 0;
    const int from = fromHere ? level.Listing.Handle() : FLevels[Index + 1].Listing.Handle();
    if (from >= 0) {
      const int handle =
          openat(from, fromHere ? ".." : "../..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (handle >= 0 && above.Id != TFileId{} && FileIdOf(handle) == above.Id)
        AttachLevel(Index - 1, handle, false);
      else if (handle >= 0)
        close(handle);
    }
  }
  DropLevelHandle(Index + 1);
  int error = 0;
  int handle = -1;
  if (above.Listing.Handle() >= 0) {
    handle = openat(above.Listing.Handle(), level.Name.c_str(), SubfolderFlags);
    error = handle < 0 ? errno : 0;
  } else {
    handle = ReachLevel(Index, error);
  }
  if (handle >= 0 && FileIdOf(handle) != level.Id) {
    close(handle);
    handle = -1;
    error = FolderChangedWhileWalked;
  }
  if (handle >= 0) {
    AttachLevel(Index, handle, true);
    return;
  }
  DropLevelHandle(Index);
  level.Listing.Abandon(IsReplaced(error) ? FolderChangedWhileWalked : error);
}

int TEngine::ReachLevel(std::size_t Index, int& Error) {
  std::size_t from = Index - 1;
  while (from > 0 && FLevels[from].Listing.Handle() < 0)
    --from;
  int handle = FLevels[from].Listing.Handle();
  if (handle < 0) {
    Error = EBADF;
    return -1;
  }
  bool own = false;
  for (std::size_t i = from + 1; i <= Index; ++i) {
    const TWalkLevel& level = FLevels[i];
    const int next = openat(handle, level.Name.c_str(), SubfolderFlags);
    Error = next < 0 ? errno : 0;
    if (own)
      close(handle);
    own = true;
    handle = next;
    if (handle >= 0 && FileIdOf(handle) != level.Id) {
      close(handle);
      handle = -1;
      Error = FolderChangedWhileWalked;
    }
    if (handle < 0) {
      // Every level below the one that changed stood in it: none of them can be reached.
      const int code = IsReplaced(Error) ? FolderChangedWhileWalked : Error;
      for (std::size_t j = i; j < Index; ++j) {
        DropLevelHandle(j);
        FLevels[j].Listing.Abandon(code);
      }
      return -1;
    }
  }
  return handle;
}

void TEngine::AttachLevel(std::size_t Index, int Handle, bool ByName) {
  TWalkLevel& level = FLevels[Index];
  if (level.Listing.Handle() < 0)
    ++FOpenLevels;
  level.Listing.Attach(Handle);
  level.ByName = ByName;
  FReleaseFrom = std::max<std::size_t>(1, std::min(FReleaseFrom, Index));
}

void TEngine::DropLevelHandle(std::size_t Index) {
  TWalkLevel& level = FLevels[Index];
  if (level.Listing.Handle() < 0)
    return;
  level.Listing.Release();
  --FOpenLevels;
}

bool TEngine::ReleaseHighestLevel() {
  // Neither the search path's level (nothing above to open it from) nor the deepest one
  // (being listed).
  for (; FReleaseFrom + 1 < FLevels.size(); ++FReleaseFrom) {
    if (FLevels[FReleaseFrom].Listing.Handle() >= 0) {
      DropLevelHandle(FReleaseFrom++);
      return true;
    }
  }
  return false;
}

int TEngine::OpenSubfolder(int FolderHandle, const char* Name, int& Error) {
  while (FOpenLevels >= FHandleBudget && ReleaseHighestLevel()) {
  }
  for (;;) {
    const int handle = openat(FolderHandle, Name, SubfolderFlags);
    if (handle >= 0) {
      Error = 0;
      return handle;
    }
    Error = errno;
    // Other parts of the program hold handles too: the walk gives up its own first.
    if ((Error != EMFILE && Error != ENFILE) || !ReleaseHighestLevel())
      return -1;
  }
}

void TEngine::ShowDeepest() {
  if (!FDeepestPending)
    return;
  // Until it is left, the deepest folder is the start of the path being listed.
  FDeepestPending = false;
  DeepestFolder.assign(FPath, 0, FDeepestLength);
  FView.SetEditText(TScanEdit::EditFolderLevelName, FView.PathText(DeepestFolder));
}

void TEngine::ShowProgress(bool Now) {
  const std::uint32_t now = TickCount();
  if (!Now && FProgressShown && TickDifference(now, FLastProgress) < ProgressIntervalMs)
    return;
  FProgressShown = true;
  FLastProgress = now;
  ShowDeepest();
  FView.SetEditText(TScanEdit::EditSD, FView.PathText(FPath));
  if (FView.ShowsCaptions())
    Initi();
}

bool TEngine::WalkEntry(int FolderHandle, const char* Name, TEntryKind Kind, bool& Counted) {
  struct stat info {};
  if (Kind == ekFile || Kind == ekUnknown) {
    if (fstatat(FolderHandle, Name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // Something is there even if it cannot be looked at: the folder is not empty.
      const int error = errno;
      Counted = true;
      AddLogError(FPath + Name, error);
      return false;
    }
    Kind = EntryKindOfMode(info.st_mode);
  }
  if ((Kind == ekFolder || Kind == ekFile) && Filter.ExcludesEntry(FPath, Name)) {
    Counted = true;
    ++(Kind == ekFolder ? FilteredFolders : FilteredFiles);
    return false;
  }
  switch (Kind) {
  case ekFolder: {
    Counted = true;
    ++FolderCount;
    if (!Flags.SubDirs)
      return false;
    const std::size_t length = FPath.size();
    FPath.append(Name).push_back('/');
    const std::uint32_t treeParent = FTreeFolder;
    FTreeFolder = FolderTree.AddFolder(treeParent, Name);
    int error = 0;
    const int handle = OpenSubfolder(FolderHandle, Name, error);
    const std::uint64_t device = FDevice;
    const std::uint32_t listFolder = FListFolder;
    struct stat folder {};
    const bool known = handle >= 0 && fstat(handle, &folder) == 0;
    const TFileId id = known ? TFileId{folder.st_dev, folder.st_ino} : TFileId{};
    bool enter = true;
    if (handle >= 0 && IsTrashFolder(Name, FLevels.back().MountTop, id, FHomeTrash)) {
      AddLog(QStringLiteral("Not entered, trash folder - ") + FView.PathText(FPath));
      enter = false;
    } else if (handle >= 0) {
      enter = MayEnter(handle, known ? &folder : nullptr, FPath, FDevice);
    }
    if (!enter) {
      close(handle);
      FDevice = device;
      FListFolder = listFolder;
      FTreeFolder = treeParent;
      FPath.resize(length);
      return false;
    }
    TWalkLevel& level = EnterLevel(handle, error);
    level.Name = Name;
    level.Id = id;
    level.ParentPathLength = length;
    level.ParentTreeFolder = treeParent;
    level.ParentListFolder = listFolder;
    level.ParentDevice = device;
    level.MountTop = known && folder.st_dev != device;
    return true;
  }
  case ekFile:
    TakeFile(FolderHandle, Name, info, Counted);
    return false;
  default:
    // A symbolic link, FIFO, socket or device: it makes the folder not empty, but it is
    // neither counted nor opened.
    Counted = true;
    return false;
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
  // Where detection reads the file after the walk anyway, the read check is left to that
  // reading, so that a default scan reads every byte once.
  const bool readLater =
      Flags.Access && Flags.Read && Flags.SameFiles && !TraceKnownMismatches && size > 0;
  if (Flags.Access) {
    const int error = CheckAccess(FolderHandle, size, id, Flags.Read && !readLater);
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
  FFileCtime = engine::Nanoseconds(Info.st_ctim);
  if (Flags.SameFiles && readable)
    DetectSame(FolderHandle, size, id,
               std::int64_t{Info.st_mtim.tv_sec} * 1'000'000'000 + Info.st_mtim.tv_nsec, readLater);
}

int TEngine::CheckAccess(int FolderHandle, std::int64_t Size, const TFileId& Id, bool Read) {
  TScanFile file(FFilePath, FolderHandle, FFilePath.c_str() + FPath.size(), Id);
  if (!file.Open())
    return file.Error();
  if (!Read)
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
  if (FView.ShowsCaptions())
    Caption(TScanLabel::PanelSort, Count(FolderRowCount));
  FView.SetRowCount(TScanList::DViewSortFolders, FolderRowCount);
}

} // namespace tallyra
