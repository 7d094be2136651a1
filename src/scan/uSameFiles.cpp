/*
 * Supplies what a search for equal files needs to rule files out early and read the rest: block
 * sums and hashes, a hash table from file size to candidates, and checked opening and reading of
 * files. An open runs from TScanFile::Open through OpenListed to OpenBeneath, which picks the
 * cheapest call that refuses symbolic links. Failures travel back as an errno value or
 * ChangedSinceListed and end up in FError. Reads need a successful Open first, and sequential
 * reads share the handle's position with Rewind and ReadToNull, while reads at an offset leave it
 * alone.
 */
#include "scan/uSameFiles.h"

#include "log/uLog.h"
#include "model/uScanView.h"
#include "storage/uFiles.h"
#include "text/uOutputFormat.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <new>
#include <stdexcept>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xxhash.h>

namespace tallyra {

// Nine bytes 01 00 00 00 02 00 00 00 FF make two words, 1 and 2, so the sum is 3 and the last byte
// has no effect. Unsigned overflow wraps, which gives the modulo.
std::uint32_t BlockChecksum(const std::byte* Data, std::uint32_t Count) {
  std::uint32_t sum = 0;
  const std::uint32_t words = Count / 4;
  for (std::uint32_t i = 0; i < words; ++i) {
    std::uint32_t word;
    // Data may have any alignment, so the word is copied out rather than read through a cast
    // pointer.
    std::memcpy(&word, Data + std::size_t{i} * 4, 4);
    if constexpr (std::endian::native == std::endian::big)
      word = __builtin_bswap32(word);
    sum += word;
  }
  return sum;
}

// --- open addressing ---

namespace {

// Find keeps only the low bits of the result, and the low bits of a product depend only on the low
// bits of the key. Without the shift, sizes that are multiples of 4096 would all start at slot 0
// of a 64-slot table.
std::size_t Spread(std::uint64_t Key) {
  Key *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(Key ^ (Key >> 29));
}

// Must be a power of two: Find uses the capacity minus one as a mask, and Grow only doubles it.
constexpr std::size_t FirstCapacity = 64;

} // namespace

std::span<TCandidate> TSizeIndex::Candidates(std::int64_t Size) {
  // Find needs at least one slot, because its mask would wrap around on an empty table.
  if (FSlots.empty())
    return {};
  TSlot& slot = FSlots[Find(Size)];
  return slot.Size < 0 ? std::span<TCandidate>() : std::span<TCandidate>(slot.Entries);
}

void TSizeIndex::Add(std::int64_t Size, const TCandidate& Candidate) {
  // Keeps the table at most half full, so that Find always meets a free slot and ends. With 64
  // slots and 32 sizes in use, the next Add doubles to 128 first, even for a size already present.
  // Size must not be negative, since that marks a free slot.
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

// Returns the slot holding Size or, failing that, the free slot where it belongs; the caller tells
// them apart by the sign of the slot's Size. Slots are never freed one by one, so a free slot
// proves that the size is absent.
std::size_t TSizeIndex::Find(std::int64_t Size) const {
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = Spread(static_cast<std::uint64_t>(Size)) & mask;
  while (FSlots[i].Size >= 0 && FSlots[i].Size != Size)
    i = (i + 1) & mask;
  return i;
}

// The mask changes with the capacity, so every used slot is placed anew. Moving a slot keeps its
// entries in order, and FUsed stays as it is because no size is added.
void TSizeIndex::Grow() {
  std::vector<TSlot> old = std::move(FSlots);
  FSlots = std::vector<TSlot>(old.empty() ? FirstCapacity : old.size() * 2);
  for (TSlot& slot : old)
    if (slot.Size >= 0)
      FSlots[Find(slot.Size)] = std::move(slot);
}

// --- TStreamHash ---

TStreamHash::TStreamHash() : FState(XXH3_createState()) {
  if (FState == nullptr)
    throw std::bad_alloc();
  // The state must be reset before the first block is added.
  Reset();
}

TStreamHash::~TStreamHash() {
  XXH3_freeState(FState);
}

void TStreamHash::Reset() {
  (void)XXH3_64bits_reset(FState);
}

void TStreamHash::Add(const std::byte* Data, std::uint32_t Count) {
  (void)XXH3_64bits_update(FState, Data, Count);
}

// Leaves the state as it is, so more blocks may be added afterwards.
std::uint64_t TStreamHash::Digest() const {
  return XXH3_64bits_digest(FState);
}

std::uint64_t TStreamHash::Of(const std::byte* Data, std::uint32_t Count) {
  return XXH3_64bits(Data, Count);
}

// --- opening ---

namespace {

// O_NONBLOCK keeps the open from waiting for a FIFO's writer; ReadOnward clears it again for
// longer files. O_NOFOLLOW guards only the last component, so the folders above need their own
// check.
constexpr int ReadFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

// One component at a time: every folder opened with O_NOFOLLOW, so no link is followed at
// any level and no length limit applies to the whole path.
int OpenByComponents(int Base, const char* Relative, int& Error) {
  // Base belongs to the caller and is never closed here; each folder opened on the way is closed
  // once the next open has been tried.
  int folder = Base;
  const char* at = Relative;
  if (*at == '/') {
    folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
      Error = errno;
      return -1;
    }
    while (*at == '/')
      ++at;
  }
  std::string name;
  for (;;) {
    // For "a//./b" the loop opens a, skips the extra slash and the dot, and leaves at on "b",
    // which is opened as the file.
    const char* slash = std::strchr(at, '/');
    if (slash == nullptr)
      break;
    name.assign(at, slash);
    at = slash + 1;
    while (*at == '/')
      ++at;
    if (name.empty() || name == ".")
      continue;
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved at once, because the close below may overwrite errno.
    const int error = errno;
    if (folder != Base)
      close(folder);
    if (next < 0) {
      Error = error;
      return -1;
    }
    folder = next;
  }
  const int handle = openat(folder, at, ReadFlags);
  Error = handle < 0 ? errno : 0;
  if (folder != Base)
    close(folder);
  return handle;
}

} // namespace

int OpenBeneath(int Base, const char* Relative, int& Error) {
  // A bare name has no folders to check, so O_NOFOLLOW alone is enough.
  if (std::strchr(Relative, '/') == nullptr) {
    const int handle = openat(Base, Relative, ReadFlags);
    Error = handle < 0 ? errno : 0;
    return handle;
  }
  if (std::strlen(Relative) < PATH_MAX) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(ReadFlags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long handle = syscall(SYS_openat2, Base, Relative, &how, sizeof how);
    if (handle >= 0) {
      Error = 0;
      return static_cast<int>(handle);
    }
    // An older kernel, or a sandbox that forbids the call: the slower way gives the same.
    if (errno != ENOSYS && errno != EPERM && errno != E2BIG && errno != EAGAIN) {
      Error = errno;
      return -1;
    }
  }
  return OpenByComponents(Base, Relative, Error);
}

int OpenListed(int Base, const char* Relative, const TFileId& Id, std::int64_t Size, int& Error) {
  const int handle = OpenBeneath(Base, Relative, Error);
  if (handle < 0)
    return -1;
  // The check asks the open handle, not the path, so it describes the very file that will be read
  // even if the name is changed meanwhile.
  struct stat info {};
  if (fstat(handle, &info) != 0) {
    Error = errno;
    close(handle);
    return -1;
  }
  const bool sameFile = Id == TFileId{} || (info.st_dev == Id.Device && info.st_ino == Id.Inode);
  if (!S_ISREG(info.st_mode) || !sameFile || (Size >= 0 && info.st_size != Size)) {
    close(handle);
    Error = ChangedSinceListed;
    return -1;
  }
  Error = 0;
  return handle;
}

void CloseHandles(std::span<int> Handles) {
  // Without close_range (a kernel before 5.9, or a sandbox that forbids it) each is closed
  // by itself; a failing call has closed none of its range.
  static std::atomic<bool> ranges = true;
  // Sorting puts negative entries first and makes neighbours adjacent: 7, -1, 5, 9, 6 becomes -1,
  // 5, 6, 7, 9, closed as the range 5 to 7 and then 9 alone. A range must have no gaps, or it
  // would close handles that are not in the list.
  std::sort(Handles.begin(), Handles.end());
  std::size_t i = 0;
  while (i < Handles.size() && Handles[i] < 0)
    ++i;
  while (i < Handles.size()) {
    std::size_t j = i + 1;
    while (j < Handles.size() && Handles[j] == Handles[j - 1] + 1)
      ++j;
    const auto first = static_cast<unsigned>(Handles[i]);
    const auto last = static_cast<unsigned>(Handles[j - 1]);
    if (j - i == 1 || !ranges.load(std::memory_order_relaxed) ||
        syscall(SYS_close_range, first, last, 0U) != 0) {
      if (j - i > 1)
        ranges.store(false, std::memory_order_relaxed);
      for (std::size_t k = i; k < j; ++k)
        close(Handles[k]);
    }
    i = j;
  }
}

void ReadOnward(int Handle, std::int64_t Size) {
  // A file read in one block gains nothing from these two calls.
  if (Size > static_cast<std::int64_t>(ScanBufferSize)) {
    (void)fcntl(Handle, F_SETFL, O_RDONLY);
    (void)posix_fadvise(Handle, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
}

bool ReadExactAt(int Handle, std::byte* Buffer, std::size_t Count, std::int64_t Offset,
                 int& Error) {
  std::size_t done = 0;
  while (done < Count) {
    const ssize_t n = pread(Handle, Buffer + done, Count - done, Offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    // Zero means the file ended before Count bytes were read.
    if (n <= 0) {
      Error = n < 0 ? errno : ChangedSinceListed;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  Error = 0;
  return true;
}

// --- TScanFile ---

bool TScanFile::Fail(int Code) {
  FError = Code;
  return false;
}

bool TScanFile::Open() {
  // Reopening must not leak the earlier handle.
  Close();
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Opening for Read Only ") + PathToText(std::string(FPath)), mlDebug);
  int error = 0;
  const int handle = OpenListed(FBase, FRelative, FId, FSize, error);
  if (handle < 0)
    return Fail(error);
  FHandle = handle;
  // The read settings belong to the handle, so a new one needs them again.
  FOnward = false;
  FError = 0;
  return true;
}

void TScanFile::Onward() {
  // Before the first read, not at the open: a file opened only to see that it opens (the
  // access check) is spared the two calls.
  if (FOnward)
    return;
  FOnward = true;
  ReadOnward(FHandle, FSize >= 0 ? FSize : INT64_MAX); // read to its end, in order
}

bool TScanFile::ReadSome(std::byte* Buffer, std::uint32_t Count, std::uint32_t& Done) {
  Onward();
  Done = 0;
  for (;;) {
    const ssize_t n = read(FHandle, Buffer, Count);
    if (n >= 0) {
      Done = static_cast<std::uint32_t>(n);
      return true;
    }
    if (errno != EINTR)
      return Fail(errno);
  }
}

bool TScanFile::ReadToNull(int Null, std::byte* Buffer, std::uint32_t Count, std::uint32_t& Done) {
  Onward();
  if (Null >= 0 && !FNoSendfile) {
    for (;;) {
      // With no offset given, sendfile reads from the handle's own position and advances it, so
      // the fallback to ReadSome carries on at the right byte.
      const ssize_t n = sendfile(Null, FHandle, nullptr, Count);
      if (n >= 0) {
        Done = static_cast<std::uint32_t>(n);
        return true;
      }
      if (errno == EINTR)
        continue;
      if (errno != EINVAL && errno != ENOSYS)
        return Fail(errno);
      FNoSendfile = true;
      break;
    }
  }
  // Buffer holds only ScanBufferSize bytes, while Count may be larger for sendfile.
  return ReadSome(Buffer, std::min(Count, ScanBufferSize), Done);
}

bool TScanFile::ReadBlock(std::byte* Buffer, std::uint32_t Count) {
  std::uint32_t done = 0;
  while (done < Count) {
    std::uint32_t n = 0;
    if (!ReadSome(Buffer + done, Count - done, n))
      return false;
    if (n == 0)
      return Fail(ChangedSinceListed);
    done += n;
  }
  LogRead(Count);
  return true;
}

void TScanFile::LogRead(std::uint32_t Count) const {
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Reading ") + SizeToText(Count, ofIO) + QStringLiteral(" from ") +
                   PathToText(std::string(FPath)),
               mlDebug);
}

bool TScanFile::ReadBlockAt(std::byte* Buffer, std::uint32_t Count, std::int64_t Offset) {
  Onward();
  int error = 0;
  if (!ReadExactAt(FHandle, Buffer, Count, Offset, error))
    return Fail(error);
  LogRead(Count);
  return true;
}

bool TScanFile::Rewind() {
  if (lseek(FHandle, 0, SEEK_SET) < 0)
    return Fail(errno);
  return true;
}

// Harmless when nothing is open, which Open and the destructor rely on. FError is kept, so the
// cause of a failure can still be read afterwards.
void TScanFile::Close() {
  if (FHandle < 0)
    return;
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Closing ") + PathToText(std::string(FPath)), mlDebug);
  close(FHandle);
  FHandle = -1;
}

std::uint64_t FoldFingerprint(std::uint64_t Digest, const std::byte* Data, std::uint32_t Count) {
  // Mixing in the block's length makes the digest depend on how the file is cut into blocks, so
  // digests compare only when the cuts are the same. The added 1 keeps the factor from being zero
  // for an empty block.
  std::uint64_t h = Digest ^ (0x9E3779B97F4A7C15ull * (std::uint64_t{Count} + 1));
  std::uint32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, Data + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // At most seven bytes remain. For 13 bytes, one word is folded and 5 are left; on a
  // little-endian machine they fill the low bytes and the count 5 stays in the top one, which
  // tells trailing zero bytes from absent ones.
  std::uint64_t tail = std::uint64_t{Count - i} << 56;
  std::memcpy(&tail, Data + i, Count - i);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

} // namespace tallyra
