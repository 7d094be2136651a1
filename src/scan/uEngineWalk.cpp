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
    ScanRoots.push_back(TScanRoot{FPath, FolderPathOf(handle, FPath),
                                  TFileId{info.st_dev, info.st_ino}, ScanClusterSize});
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
  FFileCtime = engine::Nanoseconds(Info.st_ctim);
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

} // namespace tallyra
