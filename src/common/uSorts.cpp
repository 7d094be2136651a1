/*
 * Sorts arrays of row indexes in place through a caller's comparison, so the rows themselves never
 * move. The quicksort needs no scratch memory; the merge sort copies left halves into one
 * file-wide buffer that later calls reuse. The sort by text builds a collation key per entry,
 * merge-sorts positions into the key list, then rearranges the entries to match.
 */
#include "common/uSorts.h"

#include <numeric>
#include <utility>

namespace tallyra {

namespace {

// Shared by all merge sorts without locking, so two must not overlap; a Compare that itself
// started one could overwrite or reallocate the buffer in use.
std::vector<std::int32_t> MergeBuffer;

void QuickSort(std::int32_t* index, std::int64_t left, std::int64_t right,
               const TIndexCompare& compare) {
  // Recurse into the smaller part and loop over the larger one: the stack depth stays
  // logarithmic even for inputs that defeat the middle pivot.
  while (left < right) {
    const std::int32_t pivot = index[left + (right - left) / 2];
    std::int64_t i = left;
    std::int64_t j = right;
    while (i <= j) {
      // Neither scan checks bounds: the pivot, and later the entries already swapped, stop them.
      // This relies on Compare giving 0 for an entry against itself and on a consistent order.
      while (compare(index[i], pivot) < 0)
        ++i;
      while (compare(index[j], pivot) > 0)
        --j;
      if (i <= j) {
        std::swap(index[i], index[j]);
        ++i;
        --j;
      }
    }
    if (j - left < right - i) {
      QuickSort(index, left, j, compare);
      left = i;
    } else {
      QuickSort(index, i, right, compare);
      right = j;
    }
  }
}

// Sorts index[0..count) using buffer[0..count) as scratch space.
void MergeSort(std::int32_t* index, std::int32_t* buffer, std::int64_t count,
               const TIndexCompare& compare) {
  if (count < 2)
    return;
  const std::int64_t half = count / 2;
  MergeSort(index, buffer, half, compare);
  MergeSort(index + half, buffer, count - half, compare);
  if (compare(index[half - 1], index[half]) <= 0)
    return; // already in order
  // Only the left half needs saving: out equals l + (r - half), which stays below r while left
  // entries remain, so no unread right entry is overwritten.
  std::copy(index, index + half, buffer);
  std::int64_t l = 0;
  std::int64_t r = half;
  std::int64_t out = 0;
  while (l < half && r < count) {
    if (compare(buffer[l], index[r]) <= 0)
      index[out++] = buffer[l++];
    else
      index[out++] = index[r++];
  }
  // Right entries left over already stand in their final places, so only the buffered ones are
  // copied.
  while (l < half)
    index[out++] = buffer[l++];
}

} // namespace

void SortIndexQuick(std::int32_t* Index, std::int64_t Count, const TIndexCompare& Compare) {
  if (Count > 1)
    QuickSort(Index, 0, Count - 1, Compare);
}

void SortIndexMerge(std::int32_t* Index, std::int64_t Count, const TIndexCompare& Compare) {
  if (Count < 2)
    return;
  const auto needed = static_cast<std::size_t>(Count / 2 + 1);
  if (MergeBuffer.size() < needed)
    MergeBuffer.resize(needed);
  MergeSort(Index, MergeBuffer.data(), Count, Compare);
  // Swapping with an empty vector frees the memory, where clear() would keep the capacity. A sort
  // of exactly 262144 entries still keeps it.
  if (Count > MergeBufferKeepLimit)
    std::vector<std::int32_t>().swap(MergeBuffer);
}

std::int64_t MergeBufferCapacity() {
  return static_cast<std::int64_t>(MergeBuffer.capacity());
}

QCollator NameCollator() {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  collator.setIgnorePunctuation(false);
  collator.setNumericMode(false);
  return collator;
}

void SortIndexByText(std::int32_t* Index, std::int64_t Count,
                     const std::function<QString(std::int32_t)>& Text) {
  if (Count < 2)
    return;
  const QCollator collator = NameCollator();
  const std::size_t count = static_cast<std::size_t>(Count);
  std::vector<QCollatorSortKey> keys;
  keys.reserve(count);
  for (std::size_t p = 0; p < count; ++p)
    keys.push_back(collator.sortKey(Text(Index[p])));
  // The merge orders the positions, whose keys lie side by side, then the entries follow
  // their positions; equal keys keep their positions' order.
  std::vector<std::int32_t> positions(count);
  std::iota(positions.begin(), positions.end(), 0);
  SortIndexMerge(positions.data(), Count, [&keys](std::int32_t A, std::int32_t B) {
    return keys[static_cast<std::size_t>(A)].compare(keys[static_cast<std::size_t>(B)]);
  });
  // The copy is needed because Index is overwritten while it is read. With Index {7, 3} and texts
  // "b" and "a", positions become {1, 0} and Index becomes {3, 7}.
  const std::vector<std::int32_t> entries(Index, Index + count);
  for (std::size_t p = 0; p < count; ++p)
    Index[p] = entries[static_cast<std::size_t>(positions[p])];
}

} // namespace tallyra
