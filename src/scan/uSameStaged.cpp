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

// Same-file detection, the default mode: every file met once (by device and inode) goes
// through classes by size, head and whole-file hash to the byte comparison that decides.

namespace tallyra {

using engine::Count;
using engine::DosTimeOf;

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

// The status-change time of an entry met earlier in the run, looked up again from its
// search path's open folder by its full Path; 0 when it is no longer the file the walk saw.
std::int64_t TEngine::EntryCtime(std::uint32_t Row, const std::string& Path) const {
  const TSameFile& file = SameFileList[Row];
  const TRoot& root = FRoots[static_cast<std::size_t>(SameFileList.Root(Row))];
  struct stat info {};
  if (fstatat(root.Handle, Path.c_str() + root.Length, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      TFileId{info.st_dev, info.st_ino} != SameFileList.Id(file))
    return 0;
  return engine::Nanoseconds(info.st_ctim);
}

void TEngine::RecordCopy(std::uint32_t EntryRow, std::uint32_t CopyRow) {
  TSameFile& entry = SameFileList[EntryRow];
  TSameFile& copy = SameFileList[CopyRow];
  copy.Set(TSameFile::Copy);
  const std::int64_t size = copy.Size;
  TSame row{-1,
            entry.Group,
            false,
            FFilePath,
            SameFileList.Id(copy),
            size,
            copy.ScanTime,
            SameFileList.Root(CopyRow),
            FFileCtime};
  if (entry.Group < 0) {
    const std::int32_t group = GroupCount;
    SameFileList.PathOf(EntryRow, FEntryPath);
    row.Group = group;
    entry.Group = SameRows.AddGroup(TSame{size, group, false, FEntryPath, SameFileList.Id(entry),
                                          entry.Size, entry.ScanTime, SameFileList.Root(EntryRow),
                                          EntryCtime(EntryRow, FEntryPath)},
                                    std::move(row));
    AppendGrow(GroupSizes, GroupCount, 2u);
  } else {
    SameRows.AddToGroup(entry.Group, std::move(row));
    ++GroupSizes[static_cast<std::size_t>(entry.Group)];
  }
  ++SameFileTotal;
  SameClusters += (size - 1) / ScanClusterSize + 1;
  SameSpace += AllocatedBytes(size, ScanClusterSize);
  FView.SetRowCount(TScanList::DViewS, SameRows.Count());
}

} // namespace tallyra
