#pragma once

// The building blocks of same-file detection: the index that finds candidates by size for
// the traced pass, the checksums and hashes, and the reader through which detection opens
// and reads files. (The files handed to detection and the Same Files rows are the model's:
// model/uSameRows.h.)
//
// Callers may rely on: candidates of one size come out of the index in the order they were
// added.

#include "model/uSameRows.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct XXH3_state_s; // the streaming state of xxHash

namespace tallyra {

// Bytes per block of the checksum and the comparison; also the size of each scan buffer.
inline constexpr std::uint32_t ScanBufferSize = 131072;
// The checksum value that means "not computed yet".
inline constexpr std::uint32_t ChecksumUnknown = 0xFFFFFFFFu;

// Sum modulo 2^32 of the Count div 4 little-endian 32-bit words at Data; 0 below 4 bytes.
[[nodiscard]] std::uint32_t BlockChecksum(const std::byte* Data, std::uint32_t Count);

// A 64-bit digest of every byte of a file, made in the same pass as its checksum (which
// leaves out up to three final bytes and is 0 for every file below 4 bytes). Two files whose
// digests differ cannot hold the same bytes, so their byte comparison is known to fail
// without reading them; equal digests still go to the byte comparison.
inline constexpr std::uint64_t FingerprintUnknown = 0; // not made, or its reading failed
inline constexpr std::uint64_t FingerprintSeed = 0x243F6A8885A308D3ull;
// Folds one block into a digest; blocks are taken from the start of the file as the
// checksum takes them.
[[nodiscard]] std::uint64_t FoldFingerprint(std::uint64_t Digest, const std::byte* Data,
                                            std::uint32_t Count);
// The digest of a file read to its end (never FingerprintUnknown).
[[nodiscard]] constexpr std::uint64_t FinishFingerprint(std::uint64_t Digest) {
  return Digest == FingerprintUnknown ? 1 : Digest;
}
// What the traced candidate search looks at of a SameFileList entry, kept per size in one
// contiguous array so that a long run of equal sizes is scanned without a cache miss per
// entry; the entry's checksum and digest are kept here only.
struct TCandidate {
  std::int32_t Index; // in SameFileList
  std::uint32_t Checksum;
  std::int32_t Time;
  bool Unreadable = false; // its reading failed in this run: it is compared no more
  std::uint64_t Fingerprint;
};

// Candidates by size: for each size the SameFileList entries of that size, in list order.
// Open addressing over the sizes; one array per size, no node per entry.
class TSizeIndex {
public:
  // The candidates of this size (empty when there are none). The span stays valid until
  // the next Add or Clear.
  [[nodiscard]] std::span<TCandidate> Candidates(std::int64_t Size);
  // Appends an entry (the last of SameFileList) of this size.
  void Add(std::int64_t Size, const TCandidate& Candidate);
  void Clear();

private:
  struct TSlot {
    std::int64_t Size = -1; // -1: free
    std::vector<TCandidate> Entries;
  };
  [[nodiscard]] std::size_t Find(std::int64_t Size) const;
  void Grow();

  std::vector<TSlot> FSlots;
  std::size_t FUsed = 0;
};

// A 64-bit hash of bytes fed in blocks (XXH3): equal files give equal hashes, and files that
// differ give different ones but for a chance of 2^-64. Detection uses it to pass over
// files that cannot be equal; the byte comparison still decides.
class TStreamHash {
public:
  TStreamHash();
  ~TStreamHash();
  TStreamHash(const TStreamHash&) = delete;
  TStreamHash& operator=(const TStreamHash&) = delete;

  void Reset();
  void Add(const std::byte* Data, std::uint32_t Count);
  [[nodiscard]] std::uint64_t Digest() const;
  // The hash of one block at once.
  [[nodiscard]] static std::uint64_t Of(const std::byte* Data, std::uint32_t Count);

private:
  ::XXH3_state_s* FState;
};

// The error code of a file that is no longer what the listing saw: another kind of entry,
// another file (device and inode), another length, or shorter than listed while read.
inline constexpr int ChangedSinceListed = -1;

// Opens Relative below the open folder Base (AT_FDCWD: the current folder; an absolute
// Relative ignores Base) for reading, without following a symbolic link at any level and
// without blocking on a FIFO or device. Returns the handle, or -1 with Error set. Paths
// longer than PATH_MAX are opened component by component.
[[nodiscard]] int OpenBeneath(int Base, const char* Relative, int& Error);

// OpenBeneath for a file the listing saw: a regular file, with identity Id (zero: any) and
// length Size (-1: any), else the open fails with ChangedSinceListed. Logs nothing, so that
// reader threads may call it.
[[nodiscard]] int OpenListed(int Base, const char* Relative, const TFileId& Id, std::int64_t Size,
                             int& Error);
// Closes every one of Handles (distinct handles the caller owns; negative ones are
// skipped), a run of consecutive numbers in one call: here a call costs more than closing
// the file it closes, and files opened one after another get consecutive numbers. Handles
// is sorted.
void CloseHandles(std::span<int> Handles);
// Before a file of Size bytes opened by OpenListed is read on past its first block: plain
// blocking reads, with the kernel reading ahead further than by default.
void ReadOnward(int Handle, std::int64_t Size);
// Reads exactly Count bytes at Offset of an open file; fewer is ChangedSinceListed. Logs
// nothing.
[[nodiscard]] bool ReadExactAt(int Handle, std::byte* Buffer, std::size_t Count,
                               std::int64_t Offset, int& Error);

// A regular file opened for one sequential read, the way the scan reads. Only a regular
// file is ever opened, never through a symbolic link; when an identity or a length is
// given, the file opened must have them, else the open fails with ChangedSinceListed.
// Nothing here asks a question: every failure returns false and leaves its code in Error,
// for the scan to log. Open, block reads and close are logged at debug level. The file
// closes when the object ends.
class TScanFile {
public:
  // Path: the full path, for messages. Base and Relative: where the file is opened (see
  // OpenBeneath). Id: the identity the listing saw, or zero for any. Size: the listed
  // length, or -1 for any. Path and Relative must outlive the object.
  TScanFile(std::string_view Path, int Base, const char* Relative, const TFileId& Id = {},
            std::int64_t Size = -1)
      : FPath(Path), FBase(Base), FRelative(Relative), FId(Id), FSize(Size) {}
  // A file by its full path from the current folder, any identity and length.
  explicit TScanFile(const std::string& Path) : TScanFile(Path, AT_FDCWD, Path.c_str()) {}
  explicit TScanFile(std::string&&) = delete;
  ~TScanFile() { Close(); }
  TScanFile(const TScanFile&) = delete;
  TScanFile& operator=(const TScanFile&) = delete;

  [[nodiscard]] bool Open();
  // Reads exactly Count bytes at the current position; fewer is ChangedSinceListed.
  [[nodiscard]] bool ReadBlock(std::byte* Buffer, std::uint32_t Count);
  // Reads exactly Count bytes at Offset, leaving the position where it was.
  [[nodiscard]] bool ReadBlockAt(std::byte* Buffer, std::uint32_t Count, std::int64_t Offset);
  // Reads up to Count bytes; Done tells how many (0 at the end of the file).
  [[nodiscard]] bool ReadSome(std::byte* Buffer, std::uint32_t Count, std::uint32_t& Done);
  // Reads up to Count bytes and throws them away, into the open /dev/null Null inside the
  // kernel when it can, else through Buffer (ScanBufferSize bytes).
  [[nodiscard]] bool ReadToNull(int Null, std::byte* Buffer, std::uint32_t Count,
                                std::uint32_t& Done);
  // Back to the first byte.
  [[nodiscard]] bool Rewind();
  // Opens the file, or rewinds it when it is open already.
  [[nodiscard]] bool OpenAtStart() { return IsOpen() ? Rewind() : Open(); }
  void Close();
  [[nodiscard]] bool IsOpen() const { return FHandle >= 0; }
  [[nodiscard]] std::string_view Path() const { return FPath; }
  // The code of the last failure: an errno value or ChangedSinceListed; 0 after success.
  [[nodiscard]] int Error() const { return FError; }

private:
  [[nodiscard]] bool Fail(int Code);
  void LogRead(std::uint32_t Count) const; // at debug level
  void Onward();                           // ReadOnward, once, before the first read

  std::string_view FPath;
  int FBase;
  const char* FRelative;
  TFileId FId;
  std::int64_t FSize;
  int FHandle = -1;
  int FError = 0;
  bool FNoSendfile = false; // the kernel refused sendfile for this file
  bool FOnward = false;     // ReadOnward was called for this opening
};

} // namespace tallyra
