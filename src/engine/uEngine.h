#pragma once

// TEngine: the scan. It owns the result model (it is a TScanModel) and the two read
// buffers, and runs the scan on the calling thread: ScanRun walks every search path
// (ScanFolder), hands every counted non-empty file to same-file detection (DetectSame,
// CompareFiles) and reports through its TScanView. The view serves its event queue at the
// walk's fixed points; handlers that run inside that serving change only RunState (Pause,
// Stop, Close), and the walk looks at RunState after every entry.
//
// Callers may rely on: results of one run never mix with another's (a run starts with
// ClearResults); a symbolic link is never followed below a search path; only regular files
// are opened; a file reached twice (same device and inode) is never grouped with itself;
// the Same Files rows, their groups and every Logs line are those of a linear pass over the
// candidate list in list order.

#include "engine/uScanModel.h"
#include "engine/uScanView.h"
#include "engine/uWalk.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace tallyra {

// The figures of the Stat page, computed from the counters (all in 64 bits). An empty
// optional is "none".
struct TStatFigures {
  std::int64_t FoldersUsed = 0; // every folder taken to occupy one cluster
  std::int64_t FilesUsed = 0;
  std::int64_t AllCount = 0;
  std::int64_t AllClusters = 0;
  std::int64_t AllUsed = 0;
  std::optional<std::int64_t> FilesRatio;     // hundredths of a per cent of FilesUsed holding data
  std::optional<std::int64_t> AllRatio;       // the same of AllUsed
  std::optional<std::int64_t> FilesPerFolder; // hundredths of a file
  std::int64_t Average = 0;                   // bytes per file, rounded down
};

// A static cluster text that is not a valid size.
class EStaticClusterError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The static cluster size typed by the user: a whole number in the display form (the
// user's thousands separator allowed), MIN or MAX; an empty text gives Default. Raises
// EStaticClusterError, with a message for the user, for anything else and for a value
// outside 1..65536 (0 would make every cluster count a division by zero).
[[nodiscard]] std::uint32_t ReadStaticClusterSize(const QString& Text, std::uint32_t Default);

// The millisecond tick of a monotonic clock, modulo 2^32.
[[nodiscard]] std::uint32_t TickCount();

class TEngine : public TScanModel {
public:
  explicit TEngine(TScanView& View);
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // The Start button's sequence: application-starting cursor, RunState rsRunning,
  // InitButtons, StartTick, ClearResults, ScanRun.
  void StartScan();
  // One scan over every line of the search path list. The caller has set RunState to
  // rsRunning and called ClearResults. Raises EStaticClusterError (after the run's final
  // steps) when the static cluster text is refused.
  void ScanRun();
  // Empties the model and the views (runs made, time and deletion counts stay).
  void ClearResults();

  // Appends a line to Logs.
  void AddLog(const QString& Line);
  // "Error Code N - text - path".
  void AddLogError(const std::string& Path, std::uint32_t Code);

  // Lists one folder (a path ending in "/") and, with SubDirs, every folder below it.
  void ScanFolder(const std::string& Path);
  // Same-file detection of one counted non-empty file; ScanTime is its last-write time in
  // nanoseconds since 1970, kept on its row.
  void DetectSame(const std::string& Path, std::int64_t Size, std::int32_t Time, const TFileId& Id,
                  std::int64_t ScanTime);
  // Whether the two files have the same content; Name1 is the file being examined, Name2
  // the earlier one. A checksum of ChecksumUnknown is computed when it is needed.
  [[nodiscard]] bool CompareFiles(const std::string& Name1, const std::string& Name2,
                                  std::uint32_t& Checksum1, std::int64_t Size2, std::int64_t Size1,
                                  std::uint32_t& Checksum2);
  // The same, with the digests that go with the checksums (FingerprintUnknown when not
  // made): a pair whose digests differ is answered false without its byte comparison.
  [[nodiscard]] bool CompareFiles(const std::string& Name1, const std::string& Name2,
                                  std::uint32_t& Checksum1, std::int64_t Size2, std::int64_t Size1,
                                  std::uint32_t& Checksum2, std::uint64_t& Fingerprint1,
                                  std::uint64_t& Fingerprint2);

  // The Stat page figures of the counters now.
  [[nodiscard]] TStatFigures StatFigures() const;
  // Writes the Stat page captions and the count captions of the result pages.
  void Initi();

  // Rebuilds the drive table.
  void RefreshDrives(const TDriveSources& Sources = {});
  // The cluster size for a search path: that of its drive-table row, or 4096.
  [[nodiscard]] std::uint32_t DriveClusterSize(const std::string& SearchPath) const;

  // ProposeName with the flags of the last scan.
  [[nodiscard]] std::string ProposeName(const std::string& FullPath) const;

  // The two read buffers of ScanBufferSize bytes, allocated once for the engine's life.
  [[nodiscard]] std::byte* ScanBuffer1() const { return FBuffer1.get(); }
  [[nodiscard]] std::byte* ScanBuffer2() const { return FBuffer2.get(); }

private:
  struct TPass;

  void ReadFlags();
  void RunPaths();
  // The final steps of every run; Completed is false when an error ended it.
  void FinishRun(bool Completed);
  void WalkFolder(int Handle, int OpenError);
  void WalkEntry(int FolderHandle, const char* Name, TEntryKind Kind, bool& Counted);
  void TakeFile(int FolderHandle, const char* Name, const struct stat& Info, bool& Counted);
  [[nodiscard]] bool AfterEntry();
  void AddFolderRow();
  void RecordCopy(TSameFile& Entry, const std::string& Path, std::int64_t Size, const TFileId& Id,
                  std::int64_t ScanTime);
  [[nodiscard]] bool ComparePair(TScanFile& File1, TScanFile& File2, std::int64_t Size,
                                 std::uint32_t& Checksum1, std::uint32_t& Checksum2,
                                 std::uint64_t& Fingerprint1, std::uint64_t& Fingerprint2);
  [[nodiscard]] TPass ReadAlong(TScanFile& Primary, std::byte* PrimaryBuffer, TScanFile& Other,
                                std::byte* OtherBuffer, std::int64_t Size, bool OtherSum);
  [[nodiscard]] bool FileChecksum(TScanFile& File, std::byte* Buffer, std::int64_t Size,
                                  std::uint32_t& Checksum, std::uint64_t& Fingerprint);
  [[nodiscard]] bool ByteCompare(TScanFile& File1, TScanFile& File2, std::int64_t Size);
  // Reads a file of at most one block into Buffer and compares it with the bytes Held.
  [[nodiscard]] bool CompareWithHeld(TScanFile& File, std::byte* Buffer, const std::byte* Held,
                                     std::int64_t Size);
  void Caption(TScanLabel Label, const QString& Text);
  void CountCaption(TScanLabel Label, std::int64_t Count);
  void RatioCaption(TScanLabel Label, const std::optional<std::int64_t>& Ratio);

  TScanView& FView;
  std::unique_ptr<std::byte[]> FBuffer1;
  std::unique_ptr<std::byte[]> FBuffer2;
  TTypeMask FMask;
  TSizeIndex FSizeIndex;
  TFileIdSet FSeenIds; // identities of the files handed to detection in this run
  std::string FPath;   // the folder being listed, ending in "/"
  std::string FFilePath;
  std::int64_t FLevelTwoClusters = 0; // snapshot when a level-2 folder is entered
  std::int64_t FLevelTwoSize = 0;
};

} // namespace tallyra
