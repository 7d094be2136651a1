/*
 * Supplies the building blocks of same-file detection: candidates looked up by file size, a set of
 * file identities, result rows kept in groups, and block reads with two kinds of digest. Both hash
 * tables use open addressing with linear probing, stay at most half full and reserve one slot
 * value to mean free. The row list keeps a Fenwick tree of group sizes beside the groups, so a
 * flat row number finds its group without a scan. A file object must be opened before it is read
 * or rewound.
 */
#include "engine/uSameFiles.h"

#include "engine/uScanView.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"
#include "text/uOutputFormat.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

// Adds the block's little-endian 32-bit words modulo 2^32; one to three bytes left at the end do
// not count. Nine bytes 01 00 00 00 02 00 00 00 FF give 1 + 2 = 3. Word order does not matter
// either, so equal sums never prove equal content.
std::uint32_t BlockChecksum(const std::byte* Data, std::uint32_t Count) {
  std::uint32_t sum = 0;
  const std::uint32_t words = Count / 4;
  for (std::uint32_t i = 0; i < words; ++i) {
    std::uint32_t word;
    std::memcpy(&word, Data + std::size_t{i} * 4, 4);
    if constexpr (std::endian::native == std::endian::big)
      word = __builtin_bswap32(word);
    sum += word;
  }
  return sum;
}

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

// Returns the zero-based number of the new group, which starts with two rows.
std::int32_t TSameRows::AddGroup(TSame First, TSame Copy) {
  std::vector<TSame>& rows = FGroups.emplace_back();
  rows.reserve(2);
  rows.push_back(std::move(First));
  rows.push_back(std::move(Copy));
  // Append to the Fenwick tree: node i covers the groups (i - lowbit(i), i].
  if (FTree.empty())
    FTree.push_back(0);
  const auto i = static_cast<std::int32_t>(FGroups.size());
  // The new node must include groups already present. For i = 4 it covers groups 1 to 4, so it
  // gets 2 + Prefix(3) - Prefix(0); for i = 3 it covers only itself and gets 2.
  FTree.push_back(2 + Prefix(i - 1) - Prefix(i - (i & -i)));
  FCount += 2;
  return i - 1;
}

// Every row of a later group moves down by one, and references into this group may dangle once its
// vector reallocates.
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

// With groups of 2, 3 and 2 rows, row 4 skips node 2 (5 rows, too many), takes node 1 (2 rows) and
// ends in group 1 at offset 2.
void TSameRows::Locate(std::int32_t Row, std::int32_t& Group, std::int32_t& Offset) const {
  if (Row < 0 || Row >= FCount)
    throw std::out_of_range("Same Files row out of range");
  // Descend the tree: the largest group count whose rows all lie before Row.
  const auto n = static_cast<std::int32_t>(FGroups.size());
  std::int32_t pos = 0;
  std::int32_t rest = Row;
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
  for (std::int32_t i = Group + 1; i <= n; i += i & -i)
    FTree[static_cast<std::size_t>(i)] += Delta;
}

// GroupEnd is exclusive: Prefix(3) adds nodes 3 and 2, the rows of groups 0 to 2.
std::int32_t TSameRows::Prefix(std::int32_t GroupEnd) const {
  std::int32_t sum = 0;
  for (std::int32_t i = GroupEnd; i > 0; i -= i & -i)
    sum += FTree[static_cast<std::size_t>(i)];
  return sum;
}

// --- open addressing ---

namespace {

// The shift brings high bits down. Without it, keys that are multiples of 4096 would all share
// slot 0 of a 64-slot table, as multiplying leaves their low bits zero.
std::size_t Spread(std::uint64_t Key) {
  Key *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(Key ^ (Key >> 29));
}

// Must be a power of two, because Find masks the hash with the capacity minus one; doubling keeps
// it so.
constexpr std::size_t FirstCapacity = 64;

} // namespace

// The span views the slot's own entries, in the order they were added; take it again after an Add.
std::span<TCandidate> TSizeIndex::Candidates(std::int64_t Size) {
  if (FSlots.empty())
    return {};
  TSlot& slot = FSlots[Find(Size)];
  return slot.Size < 0 ? std::span<TCandidate>() : std::span<TCandidate>(slot.Entries);
}

// Size must not be negative, since a negative size marks a free slot.
void TSizeIndex::Add(std::int64_t Size, const TCandidate& Candidate) {
  // At least half the slots stay free, which is what ends the probe loop in Find. With 64 slots,
  // the Add after 32 distinct sizes doubles the table.
  if ((FUsed + 1) * 2 > FSlots.size())
    Grow();
  TSlot& slot = FSlots[Find(Size)];
  if (slot.Size < 0) {
    slot.Size = Size;
    ++FUsed;
  }
  slot.Entries.push_back(Candidate);
}

void TSizeIndex::Clear() {
  FSlots = {};
  FUsed = 0;
}

std::size_t TSizeIndex::Find(std::int64_t Size) const {
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = Spread(static_cast<std::uint64_t>(Size)) & mask;
  while (FSlots[i].Size >= 0 && FSlots[i].Size != Size)
    i = (i + 1) & mask;
  return i;
}

// Each used slot is placed anew because the mask changed; FUsed stays the same.
void TSizeIndex::Grow() {
  std::vector<TSlot> old = std::move(FSlots);
  FSlots = std::vector<TSlot>(old.empty() ? FirstCapacity : old.size() * 2);
  for (TSlot& slot : old)
    if (slot.Size >= 0)
      FSlots[Find(slot.Size)] = std::move(slot);
}

// A default identity marks a free slot, so it cannot be stored in the table and has its own flag.
bool TFileIdSet::Contains(const TFileId& Id) const {
  if (Id == TFileId{})
    return FHasZero;
  return !FSlots.empty() && FSlots[Find(Id)] == Id;
}

void TFileIdSet::Add(const TFileId& Id) {
  if (Id == TFileId{}) {
    FHasZero = true;
    return;
  }
  if ((FUsed + 1) * 2 > FSlots.size())
    Grow();
  TFileId& slot = FSlots[Find(Id)];
  if (slot == TFileId{}) {
    slot = Id;
    ++FUsed;
  }
}

void TFileIdSet::Clear() {
  FSlots = {};
  FUsed = 0;
  FHasZero = false;
}

std::size_t TFileIdSet::Find(const TFileId& Id) const {
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = Spread(Id.Inode ^ (Id.Device * 0xC2B2AE3D27D4EB4Full)) & mask;
  while (!(FSlots[i] == TFileId{}) && !(FSlots[i] == Id))
    i = (i + 1) & mask;
  return i;
}

void TFileIdSet::Grow() {
  std::vector<TFileId> old = std::move(FSlots);
  FSlots.assign(old.empty() ? FirstCapacity : old.size() * 2, TFileId{});
  for (const TFileId& id : old)
    if (!(id == TFileId{}))
      FSlots[Find(id)] = id;
}

// --- TScanFile ---

bool TScanFile::Retry(int ErrorCode, bool Ask) const {
  return Ask && IOErrorRetry(PathToText(FPath), static_cast<std::uint32_t>(ErrorCode));
}

// On success the descriptor is open at offset 0; on failure the object stays closed.
bool TScanFile::Open(bool Ask) {
  Close();
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Opening for Read Only ") + PathToText(FPath), mlDebug);
  for (;;) {
    // O_NONBLOCK keeps a FIFO that replaced the file since it was listed from blocking us.
    const int handle =
        open(FPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    int error = errno;
    if (handle >= 0) {
      struct stat info {};
      // Checks the descriptor rather than the path, so the file examined is the one that will be
      // read.
      if (fstat(handle, &info) == 0 && S_ISREG(info.st_mode)) {
        (void)fcntl(handle, F_SETFL, 0); // plain blocking reads from here on
        FHandle = handle;
        FPos = 0;
        (void)posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
        return true;
      }
      close(handle);
      error = EINVAL; // no longer a regular file: never read it
    }
    if (!Retry(error, Ask))
      return false;
  }
}

// Succeeds only when all Count bytes arrive; an early end of file is a failure, without a retry.
bool TScanFile::ReadBlock(std::byte* Buffer, std::uint32_t Count, bool Ask) {
  std::uint32_t done = 0;
  while (done < Count) {
    const ssize_t n = read(FHandle, Buffer + done, Count - done);
    if (n > 0) {
      done += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n == 0)
      break;
    if (errno == EINTR)
      continue;
    const int error = errno;
    if (!Retry(error, Ask)) {
      // Keeps FPos in step with the bytes already consumed.
      FPos += done;
      return false;
    }
    // Retry repeats the whole read from where it started.
    if (lseek(FHandle, FPos, SEEK_SET) < 0) {
      FPos += done;
      return false;
    }
    done = 0;
  }
  FPos += done;
  if (done < Count) {
    if (Ask)
      Warning(QStringLiteral("Reading only %1/%2 from %3"),
              {SizeToText(done, ofIO), SizeToText(Count, ofIO), PathToText(FPath)});
    return false;
  }
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Reading ") + SizeToText(Count, ofIO) + QStringLiteral(" from ") +
                   PathToText(FPath),
               mlDebug);
  return true;
}

bool TScanFile::Rewind(bool Ask) {
  while (lseek(FHandle, 0, SEEK_SET) < 0) {
    if (!Retry(errno, Ask))
      return false;
  }
  FPos = 0;
  return true;
}

void TScanFile::Close() {
  if (FHandle < 0)
    return;
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Closing ") + PathToText(FPath), mlDebug);
  close(FHandle);
  FHandle = -1;
}

// Chains blocks through Digest, and Count is mixed in, so two files compare meaningfully only when
// folded with the same block sizes and starting digest.
std::uint64_t FoldFingerprint(std::uint64_t Digest, const std::byte* Data, std::uint32_t Count) {
  std::uint64_t h = Digest ^ (0x9E3779B97F4A7C15ull * (std::uint64_t{Count} + 1));
  std::uint32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, Data + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // The top byte holds the number of leftover bytes, 0 to 7. For Count = 11 on a little-endian
  // machine, it is 3 and the last three bytes fill the low end.
  std::uint64_t tail = std::uint64_t{Count - i} << 56;
  std::memcpy(&tail, Data + i, Count - i);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

} // namespace tallyra
