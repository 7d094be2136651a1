#include "engine/uEngine.h"

#include "common/uMath.h"
#include "log/uMsg.h"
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

} // namespace

std::uint32_t ReadStaticClusterSize(const QString& Text, std::uint32_t Default) {
  // The expression reader with 1 as its minimum: a size of 0 would make every cluster
  // count a division by zero, so it is refused like any other value out of range.
  try {
    return static_cast<std::uint32_t>(
        StrToValI(Text, ifDisplay, 1, static_cast<std::int32_t>(Default), 65536, 1, nullptr));
  } catch (const EConvertError& e) {
    throw EStaticClusterError(e.Text().toStdString());
  }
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

TEngine::~TEngine() = default;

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

void TEngine::RunPaths() {
  ReadFlags();
  StartTick = TickCount();
  for (std::string line : FView.SearchPathLines()) {
    // A stop also ends the list of paths, not only the folder being listed.
    if (RunState == rsStop || RunState == rsClose)
      break;
    line.erase(std::min(line.find(';'), line.size()));
    if (line.empty())
      continue;
    ++FolderCount;
    std::uint32_t size = DriveClusterSize(line);
    if (FView.ToggleDown(stStaticCluster))
      size = ReadStaticClusterSize(FView.StaticClusterText(), size);
    ScanClusterSize = size;
    ScanClusterBits = CeilLog2(size);
    if (line.back() != '/')
      line += '/';
    ScanFolder(line);
  }
}

void TEngine::FinishRun(bool Completed) {
  SameFileList = {};
  SameFileCount = 0;
  FSizeIndex.Clear();
  FSeenIds.Clear();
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
  SameClusters = 0;
  LargestSize = 0;
  SmallestSize = NoSmallestSize;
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
  AppendGrow(Logs, LogCount, Line);
  FView.SetRowCount(TScanList::DViewLogs, LogCount);
}

void TEngine::AddLogError(const std::string& Path, std::uint32_t Code) {
  AddLog(ErrorCodeToStr(Code) + QStringLiteral(" - ") + PathToText(Path));
}

// --- walk ---

void TEngine::ScanFolder(const std::string& Path) {
  FPath = Path;
  if (FPath.empty() || FPath.back() != '/')
    FPath += '/';
  // The search path itself is opened as the user named it, through a symbolic link too;
  // below it no link is ever followed.
  const int handle = open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  WalkFolder(handle, handle < 0 ? errno : 0);
}

void TEngine::WalkFolder(int Handle, int OpenError) {
  ++FolderLevel;
  if (FolderLevel == 2) {
    FLevelTwoClusters = FolderCount + TotalClusters;
    FLevelTwoSize = TotalSize;
  }
  if (FolderLevel > MaxFolderLevel) {
    MaxFolderLevel = FolderLevel;
    Caption(TScanLabel::PanelNSD, Count(MaxFolderLevel - 1));
    Caption(TScanLabel::PanelFolderLevel, Count(FolderLevel));
    FView.SetEditText(TScanEdit::EditFolderLevelName, PathToText(FPath));
  }
  FView.SetEditText(TScanEdit::EditSD, PathToText(FPath));
  {
    TFolderListing listing(Handle, OpenError);
    bool counted = false;
    bool stopped = false;
    const char* name = nullptr;
    TEntryKind kind = ekUnknown;
    while (!stopped && listing.Next(name, kind)) {
      WalkEntry(listing.Handle(), name, kind, counted);
      stopped = !AfterEntry();
    }
    if (!stopped) {
      if (listing.Error() != 0) {
        AddLogError(FPath, static_cast<std::uint32_t>(listing.Error()));
      } else if (Flags.EmptyDirs && !counted) {
        AppendGrow(EmptyDirs, EmptyDirCount, FPath);
        FView.AppendLine(TScanMemo::ListBoxED, FPath);
      }
      FView.ServeEvents();
    }
  }
  if (FolderLevel == 2 && Flags.SortDirs)
    AddFolderRow();
  Initi();
  --FolderLevel;
}

void TEngine::WalkEntry(int FolderHandle, const char* Name, TEntryKind Kind, bool& Counted) {
  struct stat info {};
  if (Kind == ekFile || Kind == ekUnknown) {
    if (fstatat(FolderHandle, Name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // Something is there even if it cannot be looked at: the folder is not empty.
      const int error = errno;
      Counted = true;
      AddLogError(FPath + Name, static_cast<std::uint32_t>(error));
      return;
    }
    Kind = EntryKindOfMode(info.st_mode);
  }
  switch (Kind) {
  case ekFolder: {
    Counted = true;
    ++FolderCount;
    if (!Flags.SubDirs)
      return;
    const std::size_t length = FPath.size();
    FPath.append(Name).push_back('/');
    const int handle = openat(FolderHandle, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    WalkFolder(handle, handle < 0 ? errno : 0);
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
  ++FileCount;
  const std::int64_t size = Info.st_size;
  TotalSize += size;
  if (Flags.Access) {
    const int error = CheckAccess(FolderHandle, Name, Flags.Read, ScanBuffer1());
    if (error != 0)
      AddLogError(FFilePath, static_cast<std::uint32_t>(error));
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
    FView.SetEditText(TScanEdit::EditSmallestFileName, PathToText(FFilePath));
    Caption(TScanLabel::PanelSmallestFileSize, SizeToText(size, ofDisplay));
  }
  if (size > LargestSize) {
    LargestSize = size;
    FView.SetEditText(TScanEdit::EditLargestFileName, PathToText(FFilePath));
    Caption(TScanLabel::PanelLargestFileSize, SizeToText(size, ofDisplay));
  }
  if (Flags.SameFiles)
    DetectSame(FFilePath, size, PackDosTime(Info.st_mtim.tv_sec), TFileId{Info.st_dev, Info.st_ino},
               std::int64_t{Info.st_mtim.tv_sec} * 1'000'000'000 + Info.st_mtim.tv_nsec);
}

bool TEngine::AfterEntry() {
  while (RunState == rsPaused) {
    FView.Sleep(40);
    FView.ServeEvents();
  }
  return RunState != rsStop && RunState != rsClose;
}

void TEngine::AddFolderRow() {
  TFolder row;
  row.Sectors = static_cast<std::int64_t>(ScanClusterSize) *
                ((FolderCount + TotalClusters) - FLevelTwoClusters);
  row.Size = TotalSize - FLevelTwoSize;
  row.Folder = FPath;
  AppendGrow(FolderRows, FolderRowCount, std::move(row));
  Caption(TScanLabel::PanelSort, Count(FolderRowCount));
  FView.SetRowCount(TScanList::DViewSortFolders, FolderRowCount);
}

// --- same files ---

void TEngine::DetectSame(const std::string& Path, std::int64_t Size, std::int32_t Time,
                         const TFileId& Id, std::int64_t ScanTime) {
  // A file met before in this run under any path (same device and inode: hard links,
  // overlapping or repeated search paths, bind mounts) is already an entry of the list or
  // a recorded copy. It is not examined again: that would group it with itself.
  if (FSeenIds.Contains(Id))
    return;
  FSeenIds.Add(Id);
  std::uint32_t checksum1 = ChecksumUnknown;
  std::uint64_t fingerprint1 = FingerprintUnknown;
  for (TCandidate& candidate : FSizeIndex.Candidates(Size)) {
    if (!Flags.DateTime && candidate.Time != Time)
      continue;
    if (!TraceKnownMismatches &&
        KnownToDiffer(checksum1, fingerprint1, candidate.Checksum, candidate.Fingerprint))
      continue;
    TSameFile& entry = SameFileList[static_cast<std::size_t>(candidate.Index)];
    const bool same = CompareFiles(Path, entry.Name, checksum1, entry.Size, Size, entry.Checksum,
                                   fingerprint1, entry.Fingerprint);
    candidate.Checksum = entry.Checksum;
    candidate.Fingerprint = entry.Fingerprint;
    if (same) {
      RecordCopy(entry, Path, Size, Id, ScanTime);
      return;
    }
  }
  AppendGrow(SameFileList, SameFileCount,
             TSameFile{Path, Time, -1, checksum1, Size, Id, fingerprint1, ScanTime});
  FSizeIndex.Add(Size, TCandidate{SameFileCount - 1, checksum1, Time, fingerprint1});
}

void TEngine::RecordCopy(TSameFile& Entry, const std::string& Path, std::int64_t Size,
                         const TFileId& Id, std::int64_t ScanTime) {
  if (Entry.Group < 0) {
    const std::int32_t group = GroupCount;
    Entry.Group = SameRows.AddGroup(
        TSame{Size, group, false, Entry.Name, Entry.Id, Entry.Size, Entry.ScanTime},
        TSame{-1, group, false, Path, Id, Size, ScanTime});
    AppendGrow(GroupSizes, GroupCount, 2u);
  } else {
    SameRows.AddToGroup(Entry.Group, TSame{-1, Entry.Group, false, Path, Id, Size, ScanTime});
    ++GroupSizes[static_cast<std::size_t>(Entry.Group)];
  }
  ++SameFileTotal;
  SameClusters += (Size - 1) / ScanClusterSize + 1;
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
  if (Size1 != Size2)
    return false;
  const std::uint32_t start = TickCount();
  TScanFile file1(Name1);
  TScanFile file2(Name2);
  const bool same =
      ComparePair(file1, file2, Size1, Checksum1, Checksum2, Fingerprint1, Fingerprint2);
  file1.Close();
  file2.Close();
  AddLog(QStringLiteral("Same ") + (same ? QStringLiteral("true") : QStringLiteral("false")) +
         QLatin1Char(' ') + MsToText(TickDifference(TickCount(), start), tdAuto, 3, ofDisplay) +
         QLatin1Char(' ') + PathToText(Name1) + QStringLiteral("; ") + PathToText(Name2));
  return same;
}

// The answer, checksums and Logs lines are those of the plain order: the checksum of
// file 1 if unknown, then that of file 2 if unknown, then, when they agree, a comparison
// of both from the start. The bytes are read fewer times: while a checksum is computed,
// the other file is read alongside and compared block by block, so a pair of copies is read
// once. When both checksums are unknown, both files are read in full anyway. When only one
// is, reading the other is a bet on a copy: it is made for files of more than one block,
// where a copy would otherwise cost a second full read, and it stops at the first block
// that differs. The other file is read without questions; if that fails, its turn in the
// plain order comes again with them.
//
// A checksum is made together with a digest of every byte; a pair whose digests differ is
// answered false after its "Real comparation" line without reading the files again.
bool TEngine::ComparePair(TScanFile& File1, TScanFile& File2, std::int64_t Size,
                          std::uint32_t& Checksum1, std::uint32_t& Checksum2,
                          std::uint64_t& Fingerprint1, std::uint64_t& Fingerprint2) {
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
    AddLog(QStringLiteral("Creating checksum ") + PathToText(primary.Path()));
    if (!primary.Open(true))
      return false;
    if (otherSum || Size > static_cast<std::int64_t>(ScanBufferSize))
      (void)other.Open(false);
    const TPass pass = ReadAlong(primary, primaryBuffer, other, otherBuffer, Size, otherSum);
    (need1 ? Checksum1 : Checksum2) = pass.PrimarySum;
    (need1 ? Fingerprint1 : Fingerprint2) =
        pass.PrimaryRead ? FinishFingerprint(pass.PrimaryDigest) : FingerprintUnknown;
    if (!pass.PrimaryRead)
      return false;
    if (otherSum) {
      AddLog(QStringLiteral("Creating checksum ") + PathToText(File2.Path()));
      if (pass.OtherRead) {
        Checksum2 = pass.OtherSum;
        Fingerprint2 = FinishFingerprint(pass.OtherDigest);
      } else if (!File2.OpenAtStart(true) ||
                 !FileChecksum(File2, ScanBuffer2(), Size, Checksum2, Fingerprint2)) {
        return false;
      }
    }
    if (Checksum1 != Checksum2)
      return false;
    AddLog(QStringLiteral("Real comparation"));
    if (pass.Differ || digestsDiffer())
      return false;
    if (pass.ComparedAll)
      return true;
    // A file of one block is still whole in its buffer: only the other one is read.
    if (!otherSum && Size <= static_cast<std::int64_t>(ScanBufferSize))
      return CompareWithHeld(other, otherBuffer, primaryBuffer, Size);
  } else {
    if (Checksum1 != Checksum2)
      return false;
    AddLog(QStringLiteral("Real comparation"));
    if (digestsDiffer())
      return false;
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
    if (!Primary.ReadBlock(PrimaryBuffer, count, true)) {
      pass.PrimaryRead = false;
      return pass;
    }
    pass.PrimarySum ^= BlockChecksum(PrimaryBuffer, count);
    pass.PrimaryDigest = FoldFingerprint(pass.PrimaryDigest, PrimaryBuffer, count);
    if (along) {
      if (!Other.ReadBlock(OtherBuffer, count, false)) {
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
    if (!File.ReadBlock(Buffer, count, true))
      return false;
    Checksum ^= BlockChecksum(Buffer, count);
    digest = FoldFingerprint(digest, Buffer, count);
    done += count;
  }
  Fingerprint = FinishFingerprint(digest);
  return true;
}

bool TEngine::CompareWithHeld(TScanFile& File, std::byte* Buffer, const std::byte* Held,
                              std::int64_t Size) {
  const auto count = static_cast<std::uint32_t>(Size);
  return File.OpenAtStart(true) && File.ReadBlock(Buffer, count, true) &&
         std::memcmp(Buffer, Held, count) == 0;
}

bool TEngine::ByteCompare(TScanFile& File1, TScanFile& File2, std::int64_t Size) {
  if (!File1.OpenAtStart(true) || !File2.OpenAtStart(true))
    return false;
  for (std::int64_t done = 0; done < Size;) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(Size - done, ScanBufferSize));
    if (!File1.ReadBlock(ScanBuffer1(), count, true) ||
        !File2.ReadBlock(ScanBuffer2(), count, true))
      return false;
    if (std::memcmp(ScanBuffer1(), ScanBuffer2(), count) != 0)
      return false;
    done += count;
  }
  return true;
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
