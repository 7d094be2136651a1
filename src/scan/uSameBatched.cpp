#include "common/uMath.h"
#include "scan/uEngine.h"
#include "scan/uEngineShared.h"
#include "scan/uReadPool.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <span>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xxhash.h>

// Same-file detection, the default mode. The walk only lists the files (DetectSame); after
// it, SettleSame takes every class of files that may be equal (same size, and same time
// stamp when that must match) and reads its members side by side, block by block, splitting
// the class wherever their bytes differ. Every byte of a candidate is read once and
// compared in the same pass; a class too large to keep open at once is hashed first and
// compared within its equal hashes. The groups, their numbers and the order of their rows
// are those the linear pass over the list would make.

namespace tallyra {

using engine::Count;
using engine::DosTimeOf;

namespace {

std::uint64_t IdHash(const TFileId& Id) {
  return Id.Inode ^ (Id.Device * 0xC2B2AE3D27D4EB4Full);
}

// Disk order as far as the inodes tell: by device, then inode.
bool Before(const TFileId& A, const TFileId& B) {
  return A.Device != B.Device ? A.Device < B.Device : A.Inode < B.Inode;
}

// Files up to this length are read whole, many classes in one batch, and compared in memory.
constexpr std::int64_t WholeLimit = 64 * 1024;
constexpr std::size_t BatchBytes = std::size_t{8} << 20; // whole files read in one batch
constexpr std::size_t BatchFiles = 32768;                // and their number
// A class of short files too large for a batch is read whole as a batch of its own while its
// files take no more than this; a larger one is read as long files are.
constexpr std::size_t ClassWholeBytes = std::size_t{16} << 20;
// The blocks of one class read side by side: their number times the block length stays
// within LockstepBytes, the block between MinBlock and MaxBlock.
constexpr std::size_t LockstepBytes = std::size_t{4} << 20;
// The most files of one class read side by side; a larger class is first split by its ends.
constexpr std::size_t SideBySideFiles = 256;
constexpr std::size_t MinBlock = std::size_t{64} << 10;
constexpr std::size_t MaxBlock = std::size_t{256} << 10;
constexpr std::int64_t FirstStep = 4096;
// Handles kept free beside the classes held open: the search paths' folders are counted
// apart; these are for the window and the libraries.
constexpr std::uint64_t SpareHandles = 64;

} // namespace

void TEngine::DetectSame(int FolderHandle, std::int64_t Size, const TFileId& Id,
                         std::int64_t ScanTime, bool ReadPending) {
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
  const std::uint32_t row =
      SameFileList.Add(FListFolder, std::string_view(FFilePath).substr(FPath.size()), Size,
                       ScanTime, Id, FFileCtime);
  FSeen.Add(idHash, row,
            [this](std::uint32_t Row) { return IdHash(SameFileList.Id(SameFileList[Row])); });
  if (ReadPending)
    SameFileList[row].Set(TSameFile::ReadPending);
  if (TraceKnownMismatches)
    TraceSame(FolderHandle, row);
}

// One SettleSame: the reader threads, the buffers, and the sets of equal files found.
struct TEngine::TSettle {
  // A file of the class or batch being read.
  struct TMember {
    std::uint32_t Row;
    int Handle = -1;
    int Error = 0;
    std::int64_t Done = 0;   // bytes read and compared
    std::uint32_t Set = 0;   // files of one set have been equal so far
    std::uint64_t Hash[2]{}; // of all its bytes, where the class is hashed first
  };
  // A class: rows of equal size (and time), ascending, in Rows.
  struct TClass {
    std::size_t Begin;
    std::size_t End;
    TFileId Place; // the lowest device and inode of its files
  };

  // A reader's open folder: files are opened by their name in it, as the walk did, so that
  // a folder's files read one after another cost one path lookup.
  struct TReaderFolder {
    std::uint32_t Folder = UINT32_MAX; // of SameFileList's folders
    int Handle = -1;
    std::string Relative; // its path below its search path's folder
  };

  TEngine& E;
  TReadPool Pool;
  std::uint64_t HandleBudget;
  std::vector<std::uint32_t> Rows;
  std::vector<TMember> Members;
  std::vector<TReaderFolder> Folders; // one per reader
  // The read buffer of the step being done. A page touched for the first time costs a fault
  // (in a virtual machine a dear one: faults took more time than the reading), so the
  // buffer grows in place, the pages it had staying mapped (what they held is not kept), and
  // its new pages are mapped in one call where the kernel offers it. Not in huge pages: the
  // kernel may compact memory to make one, which stalled a scan touching a few bytes each of
  // many blocks.
  std::byte* Arena = nullptr;
  std::size_t ArenaBytes = 0;
  std::byte* Buffer(std::size_t Bytes) {
    if (Bytes <= ArenaBytes)
      return Arena;
    constexpr std::size_t Step = std::size_t{64} << 10;
    const std::size_t bytes = (Bytes + Step - 1) / Step * Step;
    void* const at = Arena == nullptr ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                      : mremap(Arena, ArenaBytes, bytes, MREMAP_MAYMOVE);
    if (at == MAP_FAILED)
      throw std::bad_alloc();
#ifdef MADV_POPULATE_WRITE
    (void)madvise(static_cast<std::byte*>(at) + ArenaBytes, bytes - ArenaBytes,
                  MADV_POPULATE_WRITE);
#endif
    Arena = static_cast<std::byte*>(at);
    ArenaBytes = bytes;
    return Arena;
  }
  // The sets of two or more equal files, rows ascending, one after another.
  std::vector<std::uint32_t> SetRows;
  std::vector<std::size_t> SetEnds;
  // Files whose read check is not done: row and how far it was read.
  std::vector<std::pair<std::uint32_t, std::int64_t>> Rest;

  TSettle(TEngine& Engine, unsigned Threads, std::uint64_t Handles)
      : E(Engine), Pool(Threads), HandleBudget(Handles), Folders(Pool.Threads()) {}
  ~TSettle() {
    for (TReaderFolder& folder : Folders)
      if (folder.Handle >= 0)
        close(folder.Handle);
    if (Arena != nullptr)
      munmap(Arena, ArenaBytes);
  }
  TSettle(const TSettle&) = delete;
  TSettle& operator=(const TSettle&) = delete;

  [[nodiscard]] bool Run(std::size_t Count, const TReadPool::TJob& Job) {
    const bool going = Pool.Run(
        Count, Job, [this] { return E.KeepAlive(); },
        std::max<std::uint32_t>(E.ServeIntervalMs, 1));
    if (!going)
      E.FStopped = true;
    return going;
  }

  // Reads what the page cache holds of Count bytes at Offset, without waiting for the disk:
  // the number of bytes read from the start (0 when none, or when it cannot tell). The rest
  // is to be read.
  [[nodiscard]] std::size_t ReadCached(int Handle, std::byte* Buffer, std::size_t Count,
                                       std::int64_t Offset) {
    if (!CacheProbe)
      return 0;
    iovec part{Buffer, Count};
    const ssize_t n = preadv2(Handle, &part, 1, Offset, RWF_NOWAIT);
    if (n < 0 && errno != EAGAIN && errno != EINTR)
      CacheProbe = false; // a kernel or file system without it
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  bool CacheProbe = true;

  // Runs Each(k, worker) for every k below Order.size() (Order: member indices in disk
  // order), a run of files of one folder per job, so that a folder is opened by one reader
  // rather than by each of them.
  template <class TEach>
  [[nodiscard]] bool RunByFolder(std::span<const std::uint32_t> Order, TEach&& Each) {
    constexpr std::size_t RunFiles = 32;
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < Order.size(); ++k)
      if (k == 0 || k - starts.back() >= RunFiles ||
          E.SameFileList[Members[Order[k]].Row].Folder !=
              E.SameFileList[Members[Order[k - 1]].Row].Folder)
        starts.push_back(k);
    starts.push_back(Order.size());
    return Run(starts.size() - 1, [&](std::size_t Job, unsigned Worker) {
      for (std::size_t k = starts[Job]; k < starts[Job + 1]; ++k)
        Each(k, Worker);
    });
  }

  [[nodiscard]] TFileId DiskPlace(std::uint32_t Row) const {
    const TSameFile& file = E.SameFileList[Row];
    return {file.Device, file.Inode};
  }

  // Members from Rows; Order: the member indices in disk order.
  void Take(std::span<const std::uint32_t> Of, std::vector<std::uint32_t>& Order) {
    Members.clear();
    Order.clear();
    for (const std::uint32_t row : Of) {
      Order.push_back(static_cast<std::uint32_t>(Members.size()));
      Members.push_back(TMember{row});
    }
    // Folder by folder in the order walked (a file system keeps a folder's files near each
    // other, and each folder is opened once), and by inode within a folder.
    std::sort(Order.begin(), Order.end(), [this](std::uint32_t A, std::uint32_t B) {
      const TSameFile& a = E.SameFileList[Members[A].Row];
      const TSameFile& b = E.SameFileList[Members[B].Row];
      if (a.Folder != b.Folder)
        return a.Folder < b.Folder;
      return Before(DiskPlace(Members[A].Row), DiskPlace(Members[B].Row));
    });
  }

  // Opens member Index by its name in its folder, which is opened below its search path's
  // folder without following a link; a job of reader Worker.
  void Open(std::size_t Index, unsigned Worker) {
    TMember& member = Members[Index];
    const TSameFile& file = E.SameFileList[member.Row];
    const TRoot& root = E.FRoots[static_cast<std::size_t>(E.SameFileList.Root(member.Row))];
    TReaderFolder& folder = Folders[Worker];
    if (folder.Folder != file.Folder) {
      if (folder.Handle >= 0)
        close(folder.Handle);
      folder.Handle = -1;
      folder.Folder = file.Folder;
      folder.Relative.assign(E.SameFileList.FolderPath(member.Row) + root.Length);
      if (!folder.Relative.empty()) {
        folder.Relative.pop_back(); // its "/"
        int error = 0;
        folder.Handle = OpenBeneath(root.Handle, folder.Relative.c_str(), error);
        struct stat info {};
        if (folder.Handle >= 0 && (fstat(folder.Handle, &info) != 0 || !S_ISDIR(info.st_mode))) {
          close(folder.Handle);
          folder.Handle = -1;
          error = ChangedSinceListed;
        }
        if (folder.Handle < 0) {
          folder.Folder = UINT32_MAX;
          member.Error = error;
          return;
        }
      }
    }
    member.Handle = OpenListed(folder.Handle >= 0 ? folder.Handle : root.Handle,
                               E.SameFileList.Name(member.Row), E.SameFileList.Id(file), file.Size,
                               member.Error);
  }

  // Opens the member that job Job takes (Order: the members in disk order); null when it
  // could not be opened (its Error says why).
  TMember* OpenInOrder(std::span<const std::uint32_t> Order, std::size_t Job, unsigned Worker) {
    Open(Order[Job], Worker);
    TMember& member = Members[Order[Job]];
    return member.Handle >= 0 ? &member : nullptr;
  }

  void Close(TMember& Member) {
    if (Member.Handle >= 0)
      close(Member.Handle);
    Member.Handle = -1;
  }

  // Logs a member that could not be opened or read; it takes no further part.
  void Fail(std::size_t Index) {
    TMember& member = Members[Index];
    Close(member);
    E.SameFileList.PathOf(member.Row, E.FEntryPath);
    E.AddLogError(E.FEntryPath, member.Error);
    E.SameFileList[member.Row].Set(TSameFile::Unreadable);
  }

  void Count(const TMember& Member) {
    if (Member.Done > 0) {
      ++E.FFilesRead;
      E.FBytesRead += Member.Done;
    }
  }

  // Gives each of Indices (members of one set, ascending rows) a set by its next Count
  // bytes at Data(index): equal bytes, equal set; new sets are numbered from NextSet.
  template <class DataOf>
  void Split(std::span<const std::uint32_t> Indices, DataOf&& Data, std::size_t Count,
             std::uint32_t& NextSet) {
    std::vector<std::uint32_t> firsts; // the first member of each new set
    const auto place = [&](std::uint32_t Index) {
      for (const std::uint32_t first : firsts)
        if (std::memcmp(Data(first), Data(Index), Count) == 0) {
          Members[Index].Set = Members[first].Set;
          return;
        }
      firsts.push_back(Index);
      Members[Index].Set = NextSet++;
    };
    if (Indices.size() <= 4) {
      for (const std::uint32_t index : Indices)
        place(index);
      return;
    }
    // Many: by a hash first, so that each is compared with the first of its hash only.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byHash;
    byHash.reserve(Indices.size());
    for (const std::uint32_t index : Indices)
      byHash.emplace_back(XXH3_64bits(Data(index), Count), index);
    std::sort(byHash.begin(), byHash.end());
    for (std::size_t i = 0; i < byHash.size();) {
      std::size_t j = i;
      firsts.clear();
      for (; j < byHash.size() && byHash[j].first == byHash[i].first; ++j)
        place(byHash[j].second);
      i = j;
    }
  }

  // The sets of two or more among Of, rows ascending, into SetRows. Only members read to
  // the end (Done == Size) count.
  void Collect(std::span<const TMember> Of, std::int64_t Size) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bySet; // set, row
    for (const TMember& member : Of)
      if (member.Error == 0 && member.Done == Size)
        bySet.emplace_back(member.Set, member.Row);
    std::sort(bySet.begin(), bySet.end());
    for (std::size_t i = 0; i < bySet.size();) {
      std::size_t j = i;
      while (j < bySet.size() && bySet[j].first == bySet[i].first)
        ++j;
      if (j - i >= 2) {
        for (std::size_t k = i; k < j; ++k)
          SetRows.push_back(bySet[k].second);
        SetEnds.push_back(SetRows.size());
      }
      i = j;
    }
  }

  // Files whose read check is left to detection and that were not read to their end.
  void KeepRest(std::int64_t Size) {
    for (const TMember& member : Members)
      if (member.Error == 0 && member.Done < Size &&
          E.SameFileList[member.Row].Has(TSameFile::ReadPending))
        Rest.emplace_back(member.Row, member.Done);
  }

  // Classes of short files, read whole into the arena, one job per file.
  [[nodiscard]] bool SettleWhole(std::span<const TClass> Classes) {
    std::vector<std::uint32_t> rows;
    for (const TClass& c : Classes)
      rows.insert(rows.end(), Rows.begin() + static_cast<std::ptrdiff_t>(c.Begin),
                  Rows.begin() + static_cast<std::ptrdiff_t>(c.End));
    std::vector<std::uint32_t> order;
    Take(rows, order);
    std::vector<std::size_t> offsets(Members.size() + 1, 0);
    for (std::size_t i = 0; i < Members.size(); ++i)
      offsets[i + 1] = offsets[i] + static_cast<std::size_t>(E.SameFileList[Members[i].Row].Size);
    std::byte* const arena = Buffer(offsets.back());
    const bool ran = RunByFolder(order, [&](std::size_t Job, unsigned Worker) {
      TMember* const member = OpenInOrder(order, Job, Worker);
      if (member == nullptr)
        return;
      const std::uint32_t index = order[Job];
      const std::size_t size = offsets[index + 1] - offsets[index];
      if (ReadExactAt(member->Handle, arena + offsets[index], size, 0, member->Error))
        member->Done = static_cast<std::int64_t>(size);
      Close(*member);
    });
    for (std::size_t i = 0; i < Members.size(); ++i) {
      if (Members[i].Error != 0)
        Fail(i);
      Count(Members[i]);
    }
    if (!ran)
      return false;
    std::uint32_t nextSet = 0;
    std::vector<std::uint32_t> indices;
    for (std::size_t at = 0; const TClass& c : Classes) {
      const std::size_t size = static_cast<std::size_t>(E.SameFileList[Rows[c.Begin]].Size);
      indices.clear();
      for (const std::size_t end = at + (c.End - c.Begin); at < end; ++at)
        if (Members[at].Error == 0)
          indices.push_back(static_cast<std::uint32_t>(at));
      ++E.FByteComparisons;
      Split(
          indices, [&](std::uint32_t Index) { return arena + offsets[Index]; }, size, nextSet);
    }
    for (std::size_t at = 0; const TClass& c : Classes) {
      Collect(std::span(Members).subspan(at, c.End - c.Begin), E.SameFileList[Rows[c.Begin]].Size);
      at += c.End - c.Begin;
    }
    return true;
  }

  // Whether a class of Files long files is read side by side (else by SettleLarge).
  [[nodiscard]] bool FitsSideBySide(std::size_t Files) const {
    return Files <= HandleBudget && Files <= SideBySideFiles;
  }

  // One class of long files, Of (ascending rows), held open and read side by side, block by
  // block, each set split where its blocks differ, until every set is one file or the
  // files end. Without ReadCheck the read check of its files is known to be done.
  [[nodiscard]] bool SettleBlocks(std::span<const std::uint32_t> Of, std::int64_t Size,
                                  bool ReadCheck) {
    std::vector<std::uint32_t> order;
    Take(Of, order);
    const std::size_t block =
        std::clamp(std::bit_floor(LockstepBytes / Members.size()), MinBlock, MaxBlock);
    std::byte* const arena = Buffer(block * Members.size());
    // Opened here: the walk has just looked at every inode, so an open waits for no disk and
    // is cheaper than handing it to a reader.
    bool ran = true;
    for (const std::uint32_t index : order) {
      if (!E.KeepAlive()) {
        E.FStopped = true;
        ran = false;
        break;
      }
      Open(index, 0);
    }
    for (std::size_t i = 0; i < Members.size(); ++i)
      if (Members[i].Error != 0)
        Fail(i);
    std::uint32_t nextSet = 1; // every member in set 0
    std::vector<std::uint32_t> active;
    const auto findActive = [&] {
      // Members of a set of two or more go on; a member alone in its set is done.
      std::vector<std::uint32_t> sizes(nextSet, 0);
      for (const TMember& member : Members)
        if (member.Handle >= 0)
          ++sizes[member.Set];
      active.clear();
      std::vector<int> closing;
      for (const std::uint32_t index : order) {
        TMember& member = Members[index];
        if (member.Handle < 0)
          continue;
        if (sizes[member.Set] >= 2) {
          active.push_back(index);
        } else {
          closing.push_back(member.Handle);
          member.Handle = -1;
        }
      }
      CloseHandles(closing);
    };
    findActive();
    // Files that differ mostly differ in their first block (a header): the first step reads
    // FirstStep bytes, the next up to MinBlock, then whole blocks.
    for (std::int64_t at = 0, count = 0; ran && at < Size && !active.empty(); at += count) {
      const std::int64_t step = at == 0                                    ? FirstStep
                                : at < static_cast<std::int64_t>(MinBlock) ? MinBlock - at
                                                                           : block;
      count = std::min<std::int64_t>(Size - at, step);
      const auto bytes = static_cast<std::size_t>(count);
      // What the page cache holds is read here at once; only the rest goes to the readers,
      // whose hand-over costs more than a copy from memory.
      std::vector<std::pair<std::uint32_t, std::size_t>> waiting; // index, bytes read
      for (const std::uint32_t index : active) {
        TMember& member = Members[index];
        const std::size_t got = ReadCached(member.Handle, arena + index * block, bytes, at);
        if (got < bytes)
          waiting.emplace_back(index, got);
        else
          member.Done = at + count;
      }
      ran = E.KeepAlive() && Run(waiting.size(), [&](std::size_t Job, unsigned) {
              const auto [index, got] = waiting[Job];
              TMember& member = Members[index];
              if (ReadExactAt(member.Handle, arena + index * block + got, bytes - got,
                              at + static_cast<std::int64_t>(got), member.Error))
                member.Done = at + count;
            });
      if (!ran)
        E.FStopped = true;
      for (const std::uint32_t index : active)
        if (Members[index].Error != 0)
          Fail(index);
      if (!ran)
        break;
      // Each set by itself, its members in ascending rows.
      std::vector<std::pair<std::uint32_t, std::uint32_t>> bySet; // set, index
      for (const std::uint32_t index : active)
        if (Members[index].Error == 0)
          bySet.emplace_back(Members[index].Set, index);
      std::sort(bySet.begin(), bySet.end());
      std::vector<std::uint32_t> indices;
      for (std::size_t i = 0; i < bySet.size();) {
        indices.clear();
        std::size_t j = i;
        for (; j < bySet.size() && bySet[j].first == bySet[i].first; ++j)
          indices.push_back(bySet[j].second);
        Split(
            indices, [&](std::uint32_t Index) { return arena + Index * block; }, bytes, nextSet);
        i = j;
      }
      findActive();
      if (at == 0)
        for (const std::uint32_t index : active)
          ReadOnward(Members[index].Handle, Size);
    }
    std::vector<int> closing;
    for (TMember& member : Members) {
      closing.push_back(member.Handle);
      member.Handle = -1;
      Count(member);
    }
    CloseHandles(closing);
    if (!ran)
      return false;
    ++E.FByteComparisons;
    Collect(Members, Size);
    if (ReadCheck)
      KeepRest(Size);
    return true;
  }

  // A class too large to hold open, first split by its files' first and last FirstStep
  // bytes (files of one length that differ mostly differ at one end: a header, or what was
  // written last); what still may be equal is read side by side where it fits, else hashed.
  [[nodiscard]] bool SettleLarge(std::span<const std::uint32_t> Of, std::int64_t Size) {
    std::vector<std::uint32_t> order;
    Take(Of, order);
    const auto end = static_cast<std::size_t>(std::min<std::int64_t>(Size, FirstStep));
    // Where the two ends cover the file, it is read once, whole: its read check is done.
    const bool whole = Size <= static_cast<std::int64_t>(2 * end);
    std::byte* const arena = Buffer(2 * end * Pool.Threads());
    const bool ran = RunByFolder(order, [&](std::size_t Job, unsigned Worker) {
      TMember* const found = OpenInOrder(order, Job, Worker);
      if (found == nullptr)
        return;
      TMember& member = *found;
      std::byte* const buffer = arena + 2 * end * Worker;
      if (whole) {
        if (ReadExactAt(member.Handle, buffer, static_cast<std::size_t>(Size), 0, member.Error)) {
          member.Hash[0] = XXH3_64bits(buffer, static_cast<std::size_t>(Size));
          member.Done = Size;
        }
      } else if (ReadExactAt(member.Handle, buffer, end, 0, member.Error) &&
                 ReadExactAt(member.Handle, buffer + end, end,
                             Size - static_cast<std::int64_t>(end), member.Error)) {
        member.Hash[0] = XXH3_64bits(buffer, 2 * end);
        member.Done = static_cast<std::int64_t>(end);
      }
      Close(member);
    });
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byEnds; // hash, row
    for (std::size_t i = 0; i < Members.size(); ++i) {
      if (Members[i].Error != 0)
        Fail(i);
      Count(Members[i]);
      if (Members[i].Error == 0 && Members[i].Done > 0)
        byEnds.emplace_back(Members[i].Hash[0], Members[i].Row);
    }
    if (!ran)
      return false;
    std::sort(byEnds.begin(), byEnds.end());
    for (std::size_t i = 0; i < byEnds.size();) {
      std::size_t j = i;
      std::vector<std::uint32_t> rows;
      for (; j < byEnds.size() && byEnds[j].first == byEnds[i].first; ++j)
        rows.push_back(byEnds[j].second);
      i = j;
      if (rows.size() == 1) {
        // Alone: its read check, when it is still to be done, reads it all.
        if (!whole && E.SameFileList[rows[0]].Has(TSameFile::ReadPending))
          Rest.emplace_back(rows[0], 0);
        continue;
      }
      std::sort(rows.begin(), rows.end());
      if (!(FitsSideBySide(rows.size()) ? SettleBlocks(rows, Size, !whole)
                                        : SettleHashed(rows, Size)))
        return false;
    }
    return true;
  }

  // A class too large to hold open: every file hashed whole, then the files of equal hash
  // compared side by side, in parts that fit, each part with the first file of the hash.
  [[nodiscard]] bool SettleHashed(std::span<const std::uint32_t> Of, std::int64_t Size) {
    std::vector<std::uint32_t> order;
    Take(Of, order);
    std::byte* const arena = Buffer(MaxBlock * Pool.Threads());
    const bool ran = Run(Members.size(), [&](std::size_t Job, unsigned Worker) {
      TMember* const found = OpenInOrder(order, Job, Worker);
      if (found == nullptr)
        return;
      TMember& member = *found;
      ReadOnward(member.Handle, Size);
      std::byte* buffer = arena + std::size_t{Worker} * MaxBlock;
      XXH3_state_t* state = XXH3_createState();
      XXH3_128bits_reset(state);
      for (std::int64_t at = 0; at < Size; at += MaxBlock) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(Size - at, MaxBlock));
        if (!ReadExactAt(member.Handle, buffer, count, at, member.Error))
          break;
        XXH3_128bits_update(state, buffer, count);
        member.Done = at + static_cast<std::int64_t>(count);
      }
      const XXH128_hash_t hash = XXH3_128bits_digest(state);
      XXH3_freeState(state);
      member.Hash[0] = hash.high64;
      member.Hash[1] = hash.low64;
      Close(member);
    });
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>> byHash;
    for (std::size_t i = 0; i < Members.size(); ++i) {
      if (Members[i].Error != 0)
        Fail(i);
      Count(Members[i]);
      if (Members[i].Error == 0 && Members[i].Done == Size)
        byHash.emplace_back(Members[i].Hash[0], Members[i].Hash[1], Members[i].Row);
    }
    if (!ran)
      return false;
    std::sort(byHash.begin(), byHash.end());
    const std::size_t part =
        static_cast<std::size_t>(std::min<std::uint64_t>(HandleBudget, SideBySideFiles));
    for (std::size_t i = 0; i < byHash.size();) {
      std::size_t j = i;
      std::vector<std::uint32_t> rows;
      for (; j < byHash.size() && std::get<0>(byHash[j]) == std::get<0>(byHash[i]) &&
             std::get<1>(byHash[j]) == std::get<1>(byHash[i]);
           ++j)
        rows.push_back(std::get<2>(byHash[j]));
      i = j;
      // Rows are ascending: the first is the file the others are compared with.
      while (rows.size() >= 2) {
        std::vector<std::uint32_t> joined{rows[0]};
        std::vector<std::uint32_t> others;
        for (std::size_t from = 1; from < rows.size(); from += part - 1) {
          if (E.SameFileList[rows[0]].Has(TSameFile::Unreadable)) {
            // The file the others were compared with is gone: they go on among themselves.
            others.insert(others.end(), rows.begin() + static_cast<std::ptrdiff_t>(from),
                          rows.end());
            break;
          }
          std::vector<std::uint32_t> piece{rows[0]};
          piece.insert(piece.end(), rows.begin() + static_cast<std::ptrdiff_t>(from),
                       rows.begin() +
                           static_cast<std::ptrdiff_t>(std::min(rows.size(), from + part - 1)));
          const std::size_t setsBefore = SetEnds.size();
          const std::size_t rowsBefore = SetRows.size();
          if (!SettleBlocks(piece, Size, false))
            return false;
          // Keep the set of the first file; the others are compared again among themselves.
          std::vector<std::uint32_t> withFirst;
          for (std::size_t s = setsBefore, begin = rowsBefore; s < SetEnds.size(); ++s) {
            if (SetRows[begin] == rows[0])
              withFirst.assign(SetRows.begin() + static_cast<std::ptrdiff_t>(begin) + 1,
                               SetRows.begin() + static_cast<std::ptrdiff_t>(SetEnds[s]));
            begin = SetEnds[s];
          }
          SetRows.resize(rowsBefore);
          SetEnds.resize(setsBefore);
          joined.insert(joined.end(), withFirst.begin(), withFirst.end());
          for (std::size_t k = 1; k < piece.size(); ++k)
            if (std::find(withFirst.begin(), withFirst.end(), piece[k]) == withFirst.end() &&
                !E.SameFileList[piece[k]].Has(TSameFile::Unreadable))
              others.push_back(piece[k]);
        }
        if (joined.size() >= 2) {
          std::sort(joined.begin(), joined.end());
          SetRows.insert(SetRows.end(), joined.begin(), joined.end());
          SetEnds.push_back(SetRows.size());
        }
        rows.swap(others);
      }
    }
    return true;
  }

  // The read check of the files not read to their end: the rest of each is read into
  // /dev/null inside the kernel.
  [[nodiscard]] bool ReadRest() {
    if (Rest.empty())
      return true;
    std::vector<std::uint32_t> rows; // Take puts them in disk order
    for (const auto& [row, done] : Rest)
      rows.push_back(row);
    std::vector<std::uint32_t> order;
    Take(rows, order);
    for (std::size_t i = 0; i < Members.size(); ++i)
      Members[i].Done = Rest[i].second;
    if (E.FNullHandle == -2)
      E.FNullHandle = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::byte* const arena = Buffer(MaxBlock * Pool.Threads());
    const bool ran = RunByFolder(order, [&](std::size_t Job, unsigned Worker) {
      TMember* const found = OpenInOrder(order, Job, Worker);
      if (found == nullptr)
        return;
      TMember& member = *found;
      const std::int64_t size = E.SameFileList[member.Row].Size;
      ReadOnward(member.Handle, size - member.Done);
      for (off_t at = member.Done; at < size;) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(size - at, MaxBlock));
        const ssize_t n =
            E.FNullHandle >= 0 ? sendfile(E.FNullHandle, member.Handle, &at, count) : -1;
        if (n > 0)
          continue;
        if (n == 0) {
          member.Error = ChangedSinceListed;
          break;
        }
        if (errno == EINTR)
          continue;
        if (E.FNullHandle >= 0 && errno != EINVAL && errno != ENOSYS) {
          member.Error = errno;
          break;
        }
        if (!ReadExactAt(member.Handle, arena + std::size_t{Worker} * MaxBlock, count, at,
                         member.Error))
          break;
        at += static_cast<off_t>(count);
      }
      Close(member);
    });
    for (std::size_t i = 0; i < Members.size(); ++i)
      if (Members[i].Error != 0)
        Fail(i);
    Rest.clear();
    return ran;
  }
};

void TEngine::SettleSame() {
  const std::uint32_t start = TickCount();
  if (RunState == rsStop || RunState == rsClose) {
    if (SameFileList.Count() > 1)
      AddLog(QStringLiteral("Same files: not compared, the scan was stopped"));
    return;
  }
  if (SameFileList.Count() == 0)
    return;
  rlimit limit{};
  const std::uint64_t soft =
      getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                                               : 1024;
  std::uint64_t handles = SameHandleBudget != 0 ? SameHandleBudget
                          : soft > FRoots.size() + SpareHandles + 16
                              ? soft - FRoots.size() - SpareHandles
                              : 16;
  unsigned threads = ReadThreads;
  if (threads == 0) {
    threads = ParallelReads;
    for (const TScanRoot& root : ScanRoots)
      threads = std::min(threads, ReadersForDevice(root.Id.Device, ParallelReads));
  }
  TSettle settle(*this, threads, std::max<std::uint64_t>(handles, 2));
  FReadPool = &settle.Pool;
  FStopped = false;

  // The classes: rows by size and time (when it must match), each class's rows ascending.
  const auto classTime = [this](const TSameFile& File) {
    return Flags.DateTime ? 0 : DosTimeOf(File.ScanTime);
  };
  std::vector<std::uint32_t>& rows = settle.Rows;
  rows.reserve(SameFileList.Count());
  for (std::uint32_t row = 0; row < SameFileList.Count(); ++row)
    if (!SameFileList[row].Has(TSameFile::Unreadable))
      rows.push_back(row);
  std::sort(rows.begin(), rows.end(), [&](std::uint32_t A, std::uint32_t B) {
    const TSameFile& a = SameFileList[A];
    const TSameFile& b = SameFileList[B];
    if (a.Size != b.Size)
      return a.Size < b.Size;
    if (!Flags.DateTime) {
      const std::int32_t ta = classTime(a);
      const std::int32_t tb = classTime(b);
      if (ta != tb)
        return ta < tb;
    }
    return A < B;
  });
  std::vector<TSettle::TClass> whole;
  std::vector<TSettle::TClass> blocks;
  for (std::size_t i = 0; i < rows.size();) {
    const TSameFile& first = SameFileList[rows[i]];
    std::size_t j = i + 1;
    TFileId place = settle.DiskPlace(rows[i]);
    for (; j < rows.size(); ++j) {
      const TSameFile& file = SameFileList[rows[j]];
      if (file.Size != first.Size || classTime(file) != classTime(first))
        break;
      place = std::min(place, settle.DiskPlace(rows[j]), Before);
    }
    if (j - i == 1) {
      if (first.Has(TSameFile::ReadPending))
        settle.Rest.emplace_back(rows[i], 0);
    } else {
      // Short files are read whole, their class in a batch with others or, too large for
      // one, by itself; a class larger still is read side by side.
      const std::size_t classBytes = static_cast<std::size_t>(first.Size) * (j - i);
      const bool fits =
          first.Size <= WholeLimit &&
          ((j - i <= BatchFiles && classBytes <= BatchBytes) || classBytes <= ClassWholeBytes);
      (fits ? whole : blocks).push_back(TSettle::TClass{i, j, place});
    }
    i = j;
  }
  const auto byPlace = [](const TSettle::TClass& A, const TSettle::TClass& B) {
    return Before(A.Place, B.Place);
  };
  std::sort(whole.begin(), whole.end(), byPlace);
  std::sort(blocks.begin(), blocks.end(), byPlace);

  bool going = true;
  for (std::size_t i = 0; going && i < whole.size();) {
    std::size_t bytes = 0;
    std::size_t files = 0;
    std::size_t j = i;
    for (; j < whole.size(); ++j) {
      const std::size_t classFiles = whole[j].End - whole[j].Begin;
      const std::size_t classBytes =
          static_cast<std::size_t>(SameFileList[rows[whole[j].Begin]].Size) * classFiles;
      if (j > i && (bytes + classBytes > BatchBytes || files + classFiles > BatchFiles))
        break;
      bytes += classBytes;
      files += classFiles;
    }
    going = settle.SettleWhole(std::span(whole).subspan(i, j - i));
    i = j;
  }
  for (const TSettle::TClass& c : blocks) {
    if (!going)
      break;
    const std::span<const std::uint32_t> of(rows.data() + c.Begin, c.End - c.Begin);
    const std::int64_t size = SameFileList[of.front()].Size;
    going = settle.FitsSideBySide(of.size()) ? settle.SettleBlocks(of, size, true)
                                             : settle.SettleLarge(of, size);
  }
  if (going)
    going = settle.ReadRest();
  FReadPool = nullptr;

  // The groups in the order the linear pass makes them: by the second file of each.
  std::vector<std::pair<std::size_t, std::size_t>> sets;
  for (std::size_t s = 0, begin = 0; s < settle.SetEnds.size(); begin = settle.SetEnds[s++])
    sets.emplace_back(begin, settle.SetEnds[s]);
  std::sort(sets.begin(), sets.end(), [&](const auto& A, const auto& B) {
    return settle.SetRows[A.first + 1] < settle.SetRows[B.first + 1];
  });
  for (const auto& [begin, end] : sets)
    for (std::size_t k = begin + 1; k < end; ++k)
      RecordCopy(settle.SetRows[begin], settle.SetRows[k]);
  SameFileCount = static_cast<std::int64_t>(SameFileList.Count()) - SameFileTotal;
  FSameMs += TickDifference(TickCount(), start);
  if (FView.ShowsCaptions())
    Initi();
}

TScanFile TEngine::EntryFile(std::uint32_t Row) {
  SameFileList.PathOf(Row, FEntryPath);
  const TRoot& root = FRoots[static_cast<std::size_t>(SameFileList.Root(Row))];
  const TSameFile& entry = SameFileList[Row];
  return TScanFile(FEntryPath, root.Handle, FEntryPath.c_str() + root.Length,
                   SameFileList.Id(entry), entry.Size);
}

void TEngine::RecordCopy(std::uint32_t EntryRow, std::uint32_t CopyRow) {
  TSameFile& entry = SameFileList[EntryRow];
  TSameFile& copy = SameFileList[CopyRow];
  copy.Set(TSameFile::Copy);
  const std::int64_t size = copy.Size;
  SameFileList.PathOf(CopyRow, FEntryPath);
  TSame row{-1,
            entry.Group,
            false,
            FEntryPath,
            SameFileList.Id(copy),
            size,
            copy.ScanTime,
            SameFileList.Root(CopyRow),
            copy.Ctime};
  if (entry.Group < 0) {
    const std::int32_t group = GroupCount;
    row.Group = group;
    SameFileList.PathOf(EntryRow, FEntryPath);
    entry.Group =
        SameRows.AddGroup(TSame{size, group, false, FEntryPath, SameFileList.Id(entry), entry.Size,
                                entry.ScanTime, SameFileList.Root(EntryRow), entry.Ctime},
                          std::move(row));
    AppendGrow(GroupSizes, GroupCount, 2u);
  } else {
    SameRows.AddToGroup(entry.Group, std::move(row));
    ++GroupSizes[static_cast<std::size_t>(entry.Group)];
  }
  // The cluster size of the copy's own search path: detection may run after the walk has
  // moved on to other paths.
  const std::int32_t root = SameFileList.Root(CopyRow);
  const std::uint32_t cluster = root >= 0 && static_cast<std::size_t>(root) < ScanRoots.size()
                                    ? ScanRoots[static_cast<std::size_t>(root)].ClusterSize
                                    : ScanClusterSize;
  ++SameFileTotal;
  SameClusters += (size - 1) / cluster + 1;
  SameSpace += AllocatedBytes(size, cluster);
  FView.SetRowCount(TScanList::DViewS, SameRows.Count());
}

} // namespace tallyra
