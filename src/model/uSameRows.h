#pragma once

// The Same Files data of the result model: the identity of a file, the compact list of the
// files handed to detection in one run, the records of the Same Files rows and the row
// store that keeps every group contiguous.
//
// Callers may rely on: row order is group by group in the order groups were made, and
// within a group the first file and then its copies in the order found; rows of the file
// list never move.

#include "model/uCompact.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

// One file on one device, whatever path reached it (hard links, overlapping search paths,
// bind mounts all give the same identity).
struct TFileId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;

  friend bool operator==(const TFileId&, const TFileId&) = default;
};

// A file handed to same-file detection in one run: an entry of the candidate list, or a copy
// of an entry, or a file whose reading failed. 48 bytes; its path lives in TSameFileList.
struct TSameFile {
  enum : std::uint8_t {
    Unreadable = 4,  // its reading failed in this run: it is compared no more
    Copy = 8,        // a copy of an earlier entry, not an entry itself
    ReadPending = 16 // the walk opened it for the read check and left its reading to detection
  };
  std::int64_t Size;
  std::int64_t ScanTime; // last-write time in nanoseconds since 1970, as the walk saw it
  std::int64_t Ctime;    // status-change time in nanoseconds since 1970, as the walk saw it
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
                    std::int64_t ScanTime, const TFileId& Id, std::int64_t Ctime = 0);
  [[nodiscard]] std::uint32_t Count() const { return FFiles.Count(); }
  [[nodiscard]] TSameFile& operator[](std::uint32_t Row) { return FFiles[Row]; }
  [[nodiscard]] const TSameFile& operator[](std::uint32_t Row) const { return FFiles[Row]; }

  [[nodiscard]] TFileId Id(const TSameFile& File) const {
    return {FDevices[File.Device], File.Inode};
  }
  // The full path of a row, into Path.
  void PathOf(std::uint32_t Row, std::string& Path) const;
  // The full path of a row's folder, ending in "/", and the row's name in it; both stay
  // valid until Clear.
  [[nodiscard]] const char* FolderPath(std::uint32_t Row) const {
    return FNames.Get(FFolders[FFiles[Row].Folder].Path);
  }
  [[nodiscard]] const char* Name(std::uint32_t Row) const { return FNames.Get(FFiles[Row].Name); }
  // The search path a row was met under, by its place among the run's.
  [[nodiscard]] std::int32_t Root(std::uint32_t Row) const {
    return FFolders[FFiles[Row].Folder].Root;
  }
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
  // The search path it was found under (its place in the model's ScanRoots), and its
  // status-change time in nanoseconds since 1970 as the scan saw it (0: not known). A
  // rewrite that keeps the length and puts the last-write time back still moves it.
  std::int32_t Root = -1;
  std::int64_t ScanCtime = 0;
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

} // namespace tallyra
