/*
 * Stores each group's rows in a vector of its own and keeps a Fenwick tree of the group sizes to
 * turn a display index into group and offset. FGroups, FTree and FCount must change together,
 * since Locate checks against FCount and then descends the tree. The file list stores small
 * records that refer to folder, name and device tables by number, and joins a path when asked.
 */
#include "model/uSameRows.h"

#include <algorithm>
#include <stdexcept>

namespace tallyra {

// --- TSameRows ---

TSame& TSameRows::operator[](std::int32_t Row) {
  std::int32_t group = 0;
  std::int32_t offset = 0;
  Locate(Row, group, offset);
  return FGroups[static_cast<std::size_t>(group)][static_cast<std::size_t>(offset)];
}

const TSame& TSameRows::operator[](std::int32_t Row) const {
  std::int32_t group = 0;
  std::int32_t offset = 0;
  Locate(Row, group, offset);
  return FGroups[static_cast<std::size_t>(group)][static_cast<std::size_t>(offset)];
}

std::int32_t TSameRows::AddGroup(TSame First, TSame Copy) {
  std::vector<TSame>& rows = FGroups.emplace_back();
  rows.reserve(2);
  rows.push_back(std::move(First));
  rows.push_back(std::move(Copy));
  // Append to the Fenwick tree: node i covers the groups (i - lowbit(i), i].
  if (FTree.empty())
    FTree.push_back(0);
  const auto i = static_cast<std::int32_t>(FGroups.size());
  // Prefix reads only nodes below i, so the new node can be computed before it exists. After
  // groups of 3, 2 and 4 rows, i is 4 and the node gets 2 + 9 - 0 = 11.
  FTree.push_back(2 + Prefix(i - 1) - Prefix(i - (i & -i)));
  FCount += 2;
  return i - 1;
}

void TSameRows::AddToGroup(std::int32_t Group, TSame Copy) {
  FGroups[static_cast<std::size_t>(Group)].push_back(std::move(Copy));
  TreeAdd(Group, 1);
  ++FCount;
}

std::int32_t TSameRows::GroupRowCount(std::int32_t Group) const {
  return static_cast<std::int32_t>(FGroups[static_cast<std::size_t>(Group)].size());
}

std::int32_t TSameRows::GroupFirstRow(std::int32_t Group) const {
  return Prefix(Group);
}

void TSameRows::Clear() {
  FGroups = {};
  FTree = {};
  FCount = 0;
}

void TSameRows::Locate(std::int32_t Row, std::int32_t& Group, std::int32_t& Offset) const {
  // Also refuses every row of an empty store, and keeps the descent from ending past the last
  // group.
  if (Row < 0 || Row >= FCount)
    throw std::out_of_range("Same Files row out of range");
  // Descend the tree: the largest group count whose rows all lie before Row.
  const auto n = static_cast<std::int32_t>(FGroups.size());
  std::int32_t pos = 0;
  std::int32_t rest = Row;
  // With groups of 3, 2 and 4 rows, Row 4 skips node 2 (5 rows), takes node 1 (3 rows) and ends at
  // group 1, offset 1. The <= sends Row 3 to offset 0 of group 1, not past the end of group 0.
  for (std::int32_t step = static_cast<std::int32_t>(std::bit_floor(static_cast<std::uint32_t>(n)));
       step > 0; step >>= 1) {
    if (pos + step <= n && FTree[static_cast<std::size_t>(pos + step)] <= rest) {
      pos += step;
      rest -= FTree[static_cast<std::size_t>(pos)];
    }
  }
  Group = pos;
  Offset = rest;
}

void TSameRows::TreeAdd(std::int32_t Group, std::int32_t Delta) {
  const auto n = static_cast<std::int32_t>(FGroups.size());
  // Visits just the nodes whose range includes the group: with 5 groups, group 0 changes nodes 1,
  // 2 and 4.
  for (std::int32_t i = Group + 1; i <= n; i += i & -i)
    FTree[static_cast<std::size_t>(i)] += Delta;
}

std::int32_t TSameRows::Prefix(std::int32_t GroupEnd) const {
  std::int32_t sum = 0;
  // Clearing the lowest set bit jumps to the adjoining range: 6 adds nodes 6 and 4. A GroupEnd of
  // 0 never reads the tree.
  for (std::int32_t i = GroupEnd; i > 0; i -= i & -i)
    sum += FTree[static_cast<std::size_t>(i)];
  return sum;
}

// --- TSameFileList ---

std::uint32_t TSameFileList::AddFolder(std::string_view Path, std::int32_t Root) {
  return FFolders.Append(TFolderRecord{FNames.Add(Path), Root});
}

std::uint32_t TSameFileList::Add(std::uint32_t Folder, std::string_view Name, std::int64_t Size,
                                 std::int64_t ScanTime, const TFileId& Id, std::int64_t Ctime) {
  // A file on the same device as the one before needs no search of the table.
  if (FDevices.empty() || FDevices[FLastDevice] != Id.Device) {
    const auto known = std::find(FDevices.begin(), FDevices.end(), Id.Device);
    // For an unknown device this equals the table's size, the index push_back then gives it.
    FLastDevice = static_cast<std::uint32_t>(known - FDevices.begin());
    if (known == FDevices.end()) {
      // TSameFile keeps the device index in 24 bits; a larger one would be cut off.
      if (FDevices.size() >= (std::size_t{1} << 24))
        throw std::length_error("more than 16,777,216 file systems in one run");
      FDevices.push_back(Id.Device);
    }
  }
  // The braces zero Flags, which is not set below.
  TSameFile file{};
  file.Size = Size;
  file.ScanTime = ScanTime;
  file.Ctime = Ctime;
  file.Inode = Id.Inode;
  file.Folder = Folder;
  file.Name = FNames.Add(Name);
  file.Group = -1;
  file.Device = FLastDevice;
  return FFiles.Append(file);
}

void TSameFileList::PathOf(std::uint32_t Row, std::string& Path) const {
  const TSameFile& file = FFiles[Row];
  Path.assign(FNames.Get(FFolders[file.Folder].Path)).append(FNames.Get(file.Name));
}

void TSameFileList::Clear() {
  FFiles.Clear();
  FFolders.Clear();
  FNames.Clear();
  FDevices = {};
  FLastDevice = 0;
}

} // namespace tallyra
