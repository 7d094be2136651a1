// Builds the folder tree of a walk of 1,000,000 files in 60,000 folders (made up, see
// SyntheticTree.h) and prints the time it takes and the bytes the structure holds. The
// walk's names and sizes are made before the clock starts; the time covers what the scan
// would add: classifying each name, adding it, and the final sums.
//
// With --shuffled the files come in random order instead of folder by folder, which costs a
// cache miss on the folder's record for nearly every file.
//
//   tallyra_folder_tree_bench [--shuffled] [FILES [FOLDERS]]

#include "SyntheticTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

int main(int argc, char** argv) {
  using namespace tallyra;
  using Clock = std::chrono::steady_clock;
  const bool shuffled = argc > 1 && std::string_view(argv[1]) == "--shuffled";
  const int first = shuffled ? 2 : 1;
  const auto files = static_cast<std::uint32_t>(argc > first ? std::atol(argv[first]) : 1000000);
  const auto folders =
      static_cast<std::uint32_t>(argc > first + 1 ? std::atol(argv[first + 1]) : 60000);
  bench::TSyntheticWalk walk = bench::MakeSyntheticWalk(folders, files);
  if (shuffled)
    std::shuffle(walk.Files.begin(), walk.Files.end(), std::mt19937(7));
  double best = 1e30;
  double finish = 0;
  std::size_t bytes = 0;
  std::uint64_t total = 0;
  // The best of five builds: the first one also pays for the allocator's first pages.
  for (int round = 0; round < 5; ++round) {
    TFolderTree tree;
    const Clock::time_point start = Clock::now();
    bench::BuildTree(walk, tree);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const Clock::time_point again = Clock::now();
    tree.Finish();
    const double finishMs = std::chrono::duration<double, std::milli>(Clock::now() - again).count();
    if (ms < best) {
      best = ms;
      finish = finishMs;
    }
    bytes = tree.MemoryBytes();
    total = tree.Top().TotalFiles;
  }
  std::printf("folders %u, files %llu%s\n", folders, static_cast<unsigned long long>(total),
              shuffled ? " in random order" : " folder by folder");
  std::printf("build (add folders, classify and add files, finish): %.1f ms, best of 5\n", best);
  std::printf("  of which finish alone: %.1f ms\n", finish);
  std::printf("structure: %zu bytes = %.1f bytes per folder, %.2f bytes per file\n", bytes,
              static_cast<double>(bytes) / folders, static_cast<double>(bytes) / files);
  return 0;
}
