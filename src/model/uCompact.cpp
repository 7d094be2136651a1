#include "model/uCompact.h"

#include <algorithm>
#include <cstring>

namespace tallyra {

std::uint32_t TNameArena::Add(std::string_view Text) {
  const std::size_t need = Text.size() + 1;
  if (need > ChunkBytes - FUsed) {
    if (FChunks.size() >= (std::size_t{1} << (32 - OffsetBits)))
      throw std::length_error("the names of one run exceed 4 GiB");
    // A text longer than a chunk gets a chunk of its own, full from the start.
    const std::size_t bytes = std::max<std::size_t>(need, ChunkBytes);
    FChunks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    FUsed = 0;
  }
  char* at = FChunks.back().get() + FUsed;
  std::memcpy(at, Text.data(), Text.size());
  at[Text.size()] = '\0';
  const auto id = static_cast<std::uint32_t>(((FChunks.size() - 1) << OffsetBits) | FUsed);
  FUsed = need >= ChunkBytes ? ChunkBytes : FUsed + static_cast<std::uint32_t>(need);
  return id;
}

void TNameArena::Clear() {
  FChunks = decltype(FChunks)();
  FUsed = ChunkBytes;
}

} // namespace tallyra
