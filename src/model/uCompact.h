#pragma once

// Containers for keeping millions of small records of one run at a few bytes each:
//   TChunkArray  an append-only array in fixed chunks: entries never move, growing never
//                copies, and the unused end of the last chunk is never touched (so it costs
//                address space, not memory);
//   TNameArena   NUL-terminated strings packed into 1 MiB chunks, each named by a 32-bit id;
//   TRowTable    an open-addressing index of 32-bit row numbers whose keys live in the rows
//                themselves: the caller gives the hash and tells whether a row is the key.
//
// Callers may rely on: references into a TChunkArray and pointers from TNameArena::Get stay
// valid until Clear; TRowTable::Each visits every row added under a hash equal to the one
// asked for (and perhaps others: the caller checks the key), in no particular order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tallyra {

template <class T, unsigned ChunkBits = 16>
class TChunkArray {
  static_assert(std::is_trivially_copyable_v<T>);

public:
  static constexpr std::uint32_t ChunkSize = std::uint32_t{1} << ChunkBits;

  [[nodiscard]] std::uint32_t Count() const { return FCount; }
  [[nodiscard]] T& operator[](std::uint32_t Index) {
    return FChunks[Index >> ChunkBits][Index & (ChunkSize - 1)];
  }
  [[nodiscard]] const T& operator[](std::uint32_t Index) const {
    return FChunks[Index >> ChunkBits][Index & (ChunkSize - 1)];
  }
  // Appends Value and returns its index.
  std::uint32_t Append(const T& Value) {
    if (FCount == UINT32_MAX)
      throw std::length_error("more than 4,294,967,295 records in one run");
    if ((FCount & (ChunkSize - 1)) == 0 && (FCount >> ChunkBits) == FChunks.size())
      FChunks.push_back(std::make_unique_for_overwrite<T[]>(ChunkSize));
    (*this)[FCount] = Value;
    return FCount++;
  }
  void Clear() {
    FChunks = decltype(FChunks)();
    FCount = 0;
  }

private:
  std::vector<std::unique_ptr<T[]>> FChunks;
  std::uint32_t FCount = 0;
};

class TNameArena {
public:
  // Stores a copy of Text (which holds no NUL) and returns its id. Raises std::length_error
  // past 4 GiB of text.
  std::uint32_t Add(std::string_view Text);
  // The NUL-terminated text of an id from Add.
  [[nodiscard]] const char* Get(std::uint32_t Id) const {
    return FChunks[Id >> OffsetBits].get() + (Id & (ChunkBytes - 1));
  }
  void Clear();

private:
  static constexpr unsigned OffsetBits = 20;
  static constexpr std::uint32_t ChunkBytes = std::uint32_t{1} << OffsetBits;

  std::vector<std::unique_ptr<char[]>> FChunks;
  std::uint32_t FUsed = ChunkBytes; // bytes used of the last chunk; full: none yet
};

class TRowTable {
public:
  static constexpr std::uint32_t NoRow = UINT32_MAX;

  // A row added under Hash for which IsKey(row) holds, or NoRow; for keys that are unique.
  template <class IsKey>
  [[nodiscard]] std::uint32_t Find(std::uint64_t Hash, IsKey&& Is) const {
    if (FSlots.empty())
      return NoRow;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = Start(Hash) & mask; FSlots[i] != 0; i = (i + 1) & mask)
      if (Is(FSlots[i] - 1))
        return FSlots[i] - 1;
    return NoRow;
  }
  // Calls Visit(row) for every row that may have been added under Hash.
  template <class Visitor>
  void Each(std::uint64_t Hash, Visitor&& Visit) const {
    if (FSlots.empty())
      return;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = Start(Hash) & mask; FSlots[i] != 0; i = (i + 1) & mask)
      Visit(FSlots[i] - 1);
  }
  // Adds Row under Hash. HashOf(row) gives the hash of a row already added (the table
  // does not keep hashes; it asks for them when it grows).
  template <class RowHash>
  void Add(std::uint64_t Hash, std::uint32_t Row, RowHash&& HashOf) {
    if (Row == NoRow)
      throw std::length_error("row number out of range");
    if ((FUsed + 1) * 2 > FSlots.size()) {
      std::vector<std::uint32_t> old = std::move(FSlots);
      FSlots.assign(old.empty() ? 64 : old.size() * 2, 0);
      for (const std::uint32_t slot : old)
        if (slot != 0)
          Place(HashOf(slot - 1), slot);
    }
    Place(Hash, Row + 1);
    ++FUsed;
  }
  void Clear() {
    FSlots = {};
    FUsed = 0;
  }

private:
  [[nodiscard]] static std::size_t Start(std::uint64_t Hash) {
    Hash *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(Hash ^ (Hash >> 32));
  }
  void Place(std::uint64_t Hash, std::uint32_t Slot) {
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = Start(Hash) & mask;
    while (FSlots[i] != 0)
      i = (i + 1) & mask;
    FSlots[i] = Slot;
  }

  std::vector<std::uint32_t> FSlots; // row + 1; 0 is a free slot
  std::size_t FUsed = 0;
};

} // namespace tallyra
