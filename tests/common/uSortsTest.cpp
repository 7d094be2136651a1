/*
 * Runs the two index sorts, which reorder a list of entry numbers while the keys stay where they
 * are. The comparison receives two entries, not positions, and looks up their keys itself; its
 * sign gives the order. The quick sort is held to a correct order, the merge sort also to the
 * order of ties.
 */
#include "common/uSorts.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace tallyra {
namespace {

std::vector<std::int32_t> Identity(std::size_t n) {
  std::vector<std::int32_t> index(n);
  std::iota(index.begin(), index.end(), 0);
  return index;
}

TEST(SortIndexQuick, OrdersByKeyForAwkwardInputs) {
  std::mt19937 random(7);
  const std::vector<std::vector<int>> inputs = {
      {}, {5}, {2, 1}, {1, 1, 1, 1}, {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {3, 1, 3, 1, 3, 1}, [&] {
        std::vector<int> v(5000);
        // Only 50 different keys among 5000 entries force long runs of ties.
        for (int& x : v)
          x = static_cast<int>(random() % 50);
        return v;
      }()};
  for (const auto& keys : inputs) {
    auto index = Identity(keys.size());
    SortIndexQuick(index, [&](std::int32_t a, std::int32_t b) { return keys[a] - keys[b]; });
    std::vector<int> sorted;
    for (auto i : index)
      sorted.push_back(keys[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    // Sorted keys alone would not reveal an entry lost and another doubled.
    auto check = index;
    std::sort(check.begin(), check.end());
    EXPECT_EQ(check, Identity(keys.size())) << "not a permutation";
  }
}

TEST(SortIndexMerge, IsStableTheLeftEntryWinsTies) {
  const std::vector<int> keys = {2, 1, 2, 1, 0, 2, 1};
  auto index = Identity(keys.size());
  SortIndexMerge(index, [&](std::int32_t a, std::int32_t b) { return keys[a] - keys[b]; });
  // Key 0 is at 4, key 1 at 1, 3, 6 and key 2 at 0, 2, 5.
  EXPECT_EQ(index, (std::vector<std::int32_t>{4, 1, 3, 6, 0, 2, 5}));
}

TEST(SortIndexMerge, SortsAPresetOrderAndReleasesALargeBuffer) {
  // The entries need not start as the identity: the grid sorts its current row order.
  std::vector<std::int32_t> index = {9, 7, 5, 3, 1, 8, 6, 4, 2, 0};
  SortIndexMerge(index, [](std::int32_t a, std::int32_t b) { return a % 2 - b % 2; });
  EXPECT_EQ(index, (std::vector<std::int32_t>{8, 6, 4, 2, 0, 9, 7, 5, 3, 1}));
  EXPECT_GT(MergeBufferCapacity(), 0);

  // One entry over the limit: the buffer kept after the small sort must be gone after this one.
  auto large = Identity(static_cast<std::size_t>(MergeBufferKeepLimit) + 1);
  std::reverse(large.begin(), large.end());
  SortIndexMerge(large, [](std::int32_t a, std::int32_t b) { return (a > b) - (a < b); });
  EXPECT_TRUE(std::is_sorted(large.begin(), large.end()));
  EXPECT_EQ(MergeBufferCapacity(), 0);
}

} // namespace
} // namespace tallyra
