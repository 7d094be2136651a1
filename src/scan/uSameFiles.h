#pragma once

// The building blocks of same-file detection: the identity of a file, the compact list of
// the files handed to detection and the records of the Same Files rows, the row store that
// keeps every group contiguous, the index that finds candidates by size for the traced
// pass, the checksums and hashes, and the reader through which detection opens and reads
// files.
//
// Callers may rely on: row order is group by group in the order groups were made, and
// within a group the first file and then its copies in the order found; candidates of one
// size come out of the index in the order they were added.

#include "engine/uCompact.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct XXH3_state_s; // the streaming state of xxHash

namespace tallyra {

// One file on one device, whatever path reached it (hard links, overlapping search paths,
// bind mounts all give the same identity).
struct TFileId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;

  friend bool operator==(const TFileId&, const TFileId&) = default;
};

// Bytes per block of the checksum and the comparison; also the size of each scan buffer.
inline constexpr std::uint32_t ScanBufferSize = 131072;
// The checksum value that means "not computed yet".
inline constexpr std::uint32_t ChecksumUnknown = 0xFFFFFFFFu;

// Sum modulo 2^32 of the Count div 4 little-endian 32-bit words at Data; 0 below 4 bytes.
[[nodiscard]] std::uint32_t BlockChecksum(const std::byte* Data, std::uint32_t Count);

// A 64-bit digest of every byte of a file, made in the same pass as its checksum (which
// leaves out up to three final bytes and is 0 for every file below 4 bytes). Two files whose
// digests differ cannot hold the same bytes, so their byte comparison is known to fail
// without reading them; equal digests still go to the byte comparison.
inline constexpr std::uint64_t FingerprintUnknown = 0; // not made, or its reading failed
inline constexpr std::uint64_t FingerprintSeed = 0x243F6A8885A308D3ull;
// Folds one block into a digest; blocks are taken from the start of the file as the
// checksum takes them.
[[nodiscard]] std::uint64_t FoldFingerprint(std::uint64_t Digest, const std::byte* Data,
                                            std::uint32_t Count);
// The digest of a file read to its end (never FingerprintUnknown).
[[nodiscard]] constexpr std::uint64_t FinishFingerprint(std::uint64_t Digest) {
  return Digest == FingerprintUnknown ? 1 : Digest;
}
// A file handed to same-file detection in one run: an entry of the candidate list, or a copy
// of an entry, or a file whose reading failed. 48 bytes; its path lives in TSameFileList.
struct TSameFile {
  enum : std::uint8_t {
    HeadKnown = 1,  // Head holds the hash of its first block
    WholeKnown = 2, // TSameFileList::Whole holds the hash of all of it
    Unreadable = 4, // its reading failed in this run: it is compared no more
    Copy = 8,       // a copy of an earlier entry, not an entry itself
  };
  std::int64_t Size;
  std::int64_t ScanTime; // last-write time in nanoseconds since 1970, as the walk saw it
  std::uint64_t Head;    // see HeadKnown
  std::uint64_t Inode;
  std::uint32_t Folder;      // in the list's folder table
  std::uint32_t Name;        // in the list's name arena
  std::int32_t Group;        // -1 while no copy was found, else the number of its group
  std::uint32_t Device : 24; // in the list's device table
  std::uint32_t Flags : 8;

  [[nodiscard]] bool Has(std::uint8_t Flag) const { return (Flags & Flag) != 0; }
  void Set(std::uint8_t Flag) { Flags |= Flag; }
};

// The files handed to detection in one run, in the order met, with their paths kept as one
// record per folder (its full path) plus one name per file, and their devices in a small
// table. The full path of a file is made on demand. Rows never move.
class TSameFileList {
public:
  // Adds a folder: Path is its full path ending in "/", Root the search path it lies under
  // (by its place among the run's). Returns its number for Add.
  std::uint32_t AddFolder(std::string_view Path, std::int32_t Root);
  // Adds a file named Name in the folder Folder; returns its row.
  std::uint32_t Add(std::uint32_t Folder, std::string_view Name, std::int64_t Size,
                    std::int64_t ScanTime, const TFileId& Id);
  [[nodiscard]] std::uint32_t Count() const { return FFiles.Count(); }
  [[nodiscard]] TSameFile& operator[](std::uint32_t Row) { return FFiles[Row]; }
  [[nodiscard]] const TSameFile& operator[](std::uint32_t Row) const { return FFiles[Row]; }

  [[nodiscard]] TFileId Id(const TSameFile& File) const {
    return {FDevices[File.Device], File.Inode};
  }
  // The full path of a row, into Path.
  void PathOf(std::uint32_t Row, std::string& Path) const;
  // The search path a row was met under, by its place among the run's.
  [[nodiscard]] std::int32_t Root(std::uint32_t Row) const {
    return FFolders[FFiles[Row].Folder].Root;
  }
  // The hash of all of a file, for the rows that have WholeKnown.
  [[nodiscard]] std::uint64_t Whole(std::uint32_t Row) const;
  void SetWhole(std::uint32_t Row, std::uint64_t Hash);

  void Clear();

private:
  struct TFolderRecord {
    std::uint32_t Path; // in FNames
    std::int32_t Root;
  };
  TChunkArray<TSameFile> FFiles;
  TChunkArray<TFolderRecord, 12> FFolders;
  TNameArena FNames;
  std::vector<std::uint64_t> FDevices;
  std::uint32_t FLastDevice = 0; // the device of the file added last, by its index
  std::unordered_map<std::uint32_t, std::uint64_t> FWhole;
};

// One row of the Same Files list.
struct TSame {
  std::int64_t FileSize; // the size on the first row of a group, -1 on the others
  std::int32_t Group;    // from 0, in the order groups were found
  bool Deleted;          // the user deleted this file
  std::string FileName;  // full path
  TFileId Id;
  // What the walk saw of the file, so that a deletion can tell whether it changed since:
  // its length (on every row) and its last-write time in nanoseconds since 1970.
  std::int64_t ScanSize = 0;
  std::int64_t ScanTime = 0;
};

// The Same Files rows. A group is made with its first two rows and grows by appending a
// copy at its end; rows are reached by their index in display order (group by group) in
// logarithmic time, so inserting into an early group never moves the rows behind it.
class TSameRows {
public:
  // Number of rows (SameRowCount).
  [[nodiscard]] std::int32_t Count() const { return FCount; }
  [[nodiscard]] std::int32_t GroupCount() const {
    return static_cast<std::int32_t>(FGroups.size());
  }

  // The row at display index Row (0 .. Count - 1).
  [[nodiscard]] TSame& operator[](std::int32_t Row);
  [[nodiscard]] const TSame& operator[](std::int32_t Row) const;

  // Makes a new group of First and Copy at the end and returns its number.
  std::int32_t AddGroup(TSame First, TSame Copy);
  // Appends a copy at the end of the group.
  void AddToGroup(std::int32_t Group, TSame Copy);
  // Rows of one group, and the display index of its first row.
  [[nodiscard]] std::int32_t GroupRowCount(std::int32_t Group) const;
  [[nodiscard]] std::int32_t GroupFirstRow(std::int32_t Group) const;

  void Clear();

private:
  void Locate(std::int32_t Row, std::int32_t& Group, std::int32_t& Offset) const;
  void TreeAdd(std::int32_t Group, std::int32_t Delta);
  [[nodiscard]] std::int32_t Prefix(std::int32_t GroupEnd) const; // rows of groups < GroupEnd

  std::vector<std::vector<TSame>> FGroups;
  std::vector<std::int32_t> FTree; // Fenwick tree of the row counts, 1-based
  std::int32_t FCount = 0;
};

// What the traced candidate search looks at of a SameFileList entry, kept per size in one
// contiguous array so that a long run of equal sizes is scanned without a cache miss per
// entry; the entry's checksum and digest are kept here only.
struct TCandidate {
  std::int32_t Index; // in SameFileList
  std::uint32_t Checksum;
  std::int32_t Time;
  bool Unreadable = false; // its reading failed in this run: it is compared no more
  std::uint64_t Fingerprint;
};

// Candidates by size: for each size the SameFileList entries of that size, in list order.
// Open addressing over the sizes; one array per size, no node per entry.
class TSizeIndex {
public:
  // The candidates of this size (empty when there are none). The span stays valid until
  // the next Add or Clear.
  [[nodiscard]] std::span<TCandidate> Candidates(std::int64_t Size);
  // Appends an entry (the last of SameFileList) of this size.
  void Add(std::int64_t Size, const TCandidate& Candidate);
  void Clear();

private:
  struct TSlot {
    std::int64_t Size = -1; // -1: free
    std::vector<TCandidate> Entries;
  };
  [[nodiscard]] std::size_t Find(std::int64_t Size) const;
  void Grow();

  std::vector<TSlot> FSlots;
  std::size_t FUsed = 0;
};

// The staged search's first look at a file: its first and its last HeadBytes bytes (files
// that differ mostly differ near one end: a header, or what was appended). A file no longer
// than HeadLimit is read whole instead, and settled by that hash and one byte comparison.
inline constexpr std::uint32_t HeadBytes = 4096;
inline constexpr std::uint32_t HeadLimit = 2 * HeadBytes;

// A 64-bit hash of bytes fed in blocks (XXH3): equal files give equal hashes, and files that
// differ give different ones but for a chance of 2^-64. The staged search uses it to pass
// over files that cannot be equal; the byte comparison still decides.
class TStreamHash {
public:
  TStreamHash();
  ~TStreamHash();
  TStreamHash(const TStreamHash&) = delete;
  TStreamHash& operator=(const TStreamHash&) = delete;

  void Reset();
  void Add(const std::byte* Data, std::uint32_t Count);
  [[nodiscard]] std::uint64_t Digest() const;
  // The hash of one block at once.
  [[nodiscard]] static std::uint64_t Of(const std::byte* Data, std::uint32_t Count);

private:
  ::XXH3_state_s* FState;
};

// The error code of a file that is no longer what the listing saw: another kind of entry,
// another file (device and inode), another length, or shorter than listed while read.
inline constexpr int ChangedSinceListed = -1;

// Opens Relative below the open folder Base (AT_FDCWD: the current folder; an absolute
// Relative ignores Base) for reading, without following a symbolic link at any level and
// without blocking on a FIFO or device. Returns the handle, or -1 with Error set. Paths
// longer than PATH_MAX are opened component by component.
[[nodiscard]] int OpenBeneath(int Base, const char* Relative, int& Error);

// A regular file opened for one sequential read, the way the scan reads. Only a regular
// file is ever opened, never through a symbolic link; when an identity or a length is
// given, the file opened must have them, else the open fails with ChangedSinceListed.
// Nothing here asks a question: every failure returns false and leaves its code in Error,
// for the scan to log. Open, block reads and close are logged at debug level. The file
// closes when the object ends.
class TScanFile {
public:
  // Path: the full path, for messages. Base and Relative: where the file is opened (see
  // OpenBeneath). Id: the identity the listing saw, or zero for any. Size: the listed
  // length, or -1 for any. Path and Relative must outlive the object.
  TScanFile(std::string_view Path, int Base, const char* Relative, const TFileId& Id = {},
            std::int64_t Size = -1)
      : FPath(Path), FBase(Base), FRelative(Relative), FId(Id), FSize(Size) {}
  // A file by its full path from the current folder, any identity and length.
  explicit TScanFile(const std::string& Path) : TScanFile(Path, AT_FDCWD, Path.c_str()) {}
  explicit TScanFile(std::string&&) = delete;
  ~TScanFile() { Close(); }
  TScanFile(const TScanFile&) = delete;
  TScanFile& operator=(const TScanFile&) = delete;

  [[nodiscard]] bool Open();
  // Reads exactly Count bytes at the current position; fewer is ChangedSinceListed.
  [[nodiscard]] bool ReadBlock(std::byte* Buffer, std::uint32_t Count);
  // Reads exactly Count bytes at Offset, leaving the position where it was.
  [[nodiscard]] bool ReadBlockAt(std::byte* Buffer, std::uint32_t Count, std::int64_t Offset);
  // Reads up to Count bytes; Done tells how many (0 at the end of the file).
  [[nodiscard]] bool ReadSome(std::byte* Buffer, std::uint32_t Count, std::uint32_t& Done);
  // Reads up to Count bytes and throws them away, into the open /dev/null Null inside the
  // kernel when it can, else through Buffer (ScanBufferSize bytes).
  [[nodiscard]] bool ReadToNull(int Null, std::byte* Buffer, std::uint32_t Count,
                                std::uint32_t& Done);
  // Back to the first byte.
  [[nodiscard]] bool Rewind();
  // Opens the file, or rewinds it when it is open already.
  [[nodiscard]] bool OpenAtStart() { return IsOpen() ? Rewind() : Open(); }
  void Close();
  [[nodiscard]] bool IsOpen() const { return FHandle >= 0; }
  [[nodiscard]] std::string_view Path() const { return FPath; }
  // The code of the last failure: an errno value or ChangedSinceListed; 0 after success.
  [[nodiscard]] int Error() const { return FError; }

private:
  [[nodiscard]] bool Fail(int Code);
  void LogRead(std::uint32_t Count) const; // at debug level

  std::string_view FPath;
  int FBase;
  const char* FRelative;
  TFileId FId;
  std::int64_t FSize;
  int FHandle = -1;
  int FError = 0;
  bool FNoSendfile = false; // the kernel refused sendfile for this file
};

} // namespace tallyra
