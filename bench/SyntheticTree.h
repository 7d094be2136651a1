#pragma once

// A made-up folder tree for the map benchmarks: always the same for the same arguments.
// Folders are made level by level, each with zero to seven subfolders, until FolderCount
// exist; files go to folders at random (the folders of the first levels get more) with sizes
// spread over eight decades, 2 % of them empty, and names with common extensions.

#include "model/uFolderTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallyra::bench {

// What a walk would hand the tree: the folders, then the files folder by folder.
struct TSyntheticWalk {
  struct TFolderEntry {
    std::uint32_t Parent;
    std::string Name;
  };
  struct TFileEntry {
    std::uint32_t Folder;
    std::int64_t Size;
    std::string Name;
  };
  std::vector<TFolderEntry> Folders; // the first is the root
  std::vector<TFileEntry> Files;
};

[[nodiscard]] TSyntheticWalk MakeSyntheticWalk(std::uint32_t FolderCount, std::uint32_t FileCount,
                                               std::uint32_t Seed = 1);
// Adds the walk to Tree (which should be empty) with 4096-byte clusters and finishes it.
void BuildTree(const TSyntheticWalk& Walk, TFolderTree& Tree);

} // namespace tallyra::bench
