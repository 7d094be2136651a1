/*
 * Makes a repeatable random folder walk and feeds it to a folder tree. All random numbers come
 * from one generator seeded by the caller, so adding, dropping or reordering a draw changes
 * everything drawn after it. Files refer to folders by position in the folder list, and BuildTree
 * relies on that order.
 */
#include "SyntheticTree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string_view>

namespace tallyra::bench {

TSyntheticWalk MakeSyntheticWalk(std::uint32_t FolderCount, std::uint32_t FileCount,
                                 std::uint32_t Seed) {
  // The root is there even for a FolderCount of 0, so folders - 1 below can't wrap around.
  TSyntheticWalk walk;
  std::mt19937_64 random(Seed);
  walk.Folders.push_back({NoFolder, "/synthetic"});
  std::uniform_int_distribution<int> branching(0, 7);
  // Level by level: a folder's subfolders are made when its turn comes.
  for (std::uint32_t next = 0; walk.Folders.size() < FolderCount; ++next) {
    const int children = next == 0 ? 12 : branching(random);
    for (int c = 0; c < children && walk.Folders.size() < FolderCount; ++c)
      walk.Folders.push_back({next, "folder" + std::to_string(walk.Folders.size())});
  }
  static constexpr std::array<std::string_view, 16> extensions = {
      ".jpg", ".png", ".mp3", ".flac", ".mkv", ".mp4", ".zip", ".gz",
      ".pdf", ".txt", ".cpp", ".h",    ".so",  ".exe", ".dat", ""};
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<std::size_t> pickExtension(0, extensions.size() - 1);
  const auto folders = static_cast<std::uint32_t>(walk.Folders.size());
  walk.Files.reserve(FileCount);
  for (std::uint32_t f = 0; f < FileCount; ++f) {
    const double u = unit(random);
    // Squaring favours low folder numbers: u = 0.5 gives 0.25, so half of the files land in the
    // first quarter of the folders.
    const auto folder = std::min(folders - 1, static_cast<std::uint32_t>(u * u * folders));
    // The exponent runs from 0 to 8: a draw of 0.5 gives 10^4 = 10,000 bytes.
    const std::int64_t size =
        unit(random) < 0.02 ? 0 : static_cast<std::int64_t>(std::pow(10.0, unit(random) * 8));
    std::string name = "file" + std::to_string(f);
    name.append(extensions[pickExtension(random)]);
    walk.Files.push_back({folder, size, std::move(name)});
  }
  // A walk lists a folder's files together.
  std::stable_sort(walk.Files.begin(), walk.Files.end(),
                   [](const auto& A, const auto& B) { return A.Folder < B.Folder; });
  return walk;
}

void BuildTree(const TSyntheticWalk& Walk, TFolderTree& Tree) {
  // Parents come before their children in the walk, and folders go in before the files that name
  // them.
  for (const auto& folder : Walk.Folders)
    Tree.AddFolder(folder.Parent, folder.Name);
  for (const auto& file : Walk.Files)
    Tree.AddFile(file.Folder, file.Name, file.Size, 4096);
  Tree.Finish();
}

} // namespace tallyra::bench
