#pragma once

// Sorting of index arrays: the entries are row indexes, and a comparison of two row
// indexes (negative, zero or positive, like a three-way compare) decides their order.
//
// SortIndexQuick is a quicksort with the middle element as pivot: fast, not stable (equal
// keys end in no defined order). SortIndexMerge is a stable merge sort: equal keys keep
// their order, the left half wins ties. The merge sort shares one buffer between calls and
// releases it after a sort of more than MergeBufferKeepLimit entries. SortIndexByText is
// the stable sort by the user's collation of a text per entry.

#include <QCollator>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tallyra {

using TIndexCompare = std::function<int(std::int32_t, std::int32_t)>;

inline constexpr std::int64_t MergeBufferKeepLimit = 262'144;

void SortIndexQuick(std::int32_t* Index, std::int64_t Count, const TIndexCompare& Compare);
void SortIndexMerge(std::int32_t* Index, std::int64_t Count, const TIndexCompare& Compare);

inline void SortIndexQuick(std::vector<std::int32_t>& Index, const TIndexCompare& Compare) {
  SortIndexQuick(Index.data(), static_cast<std::int64_t>(Index.size()), Compare);
}
inline void SortIndexMerge(std::vector<std::int32_t>& Index, const TIndexCompare& Compare) {
  SortIndexMerge(Index.data(), static_cast<std::int64_t>(Index.size()), Compare);
}

// The collation names and texts are sorted by: the user's locale, punctuation and symbols
// counted as ordinary characters, case-sensitive, digits compared as characters.
[[nodiscard]] QCollator NameCollator();
// Orders the first Count entries of Index stably by NameCollator over Text(entry); Text is
// asked once per entry and each text turned into a collation key, so the merge compares keys
// instead of collating again at every comparison.
void SortIndexByText(std::int32_t* Index, std::int64_t Count,
                     const std::function<QString(std::int32_t)>& Text);

// Capacity of the shared merge buffer now (for tests of its release).
[[nodiscard]] std::int64_t MergeBufferCapacity();

} // namespace tallyra
