#pragma once

// Folder scan/: the walk and same-file detection that fill the model (TEngine, in units by
// role: the run, the walk, the default and the traced search, the Stat page). It may include
// model/ and the core units; never fileops/ or a widget header.
//
// TEngine: the scan. It owns the result model (it is a TScanModel) and the two read
// buffers, and runs the scan on the calling thread: ScanRun walks every search path
// (ScanFolder), hands every counted non-empty file to same-file detection (DetectSame,
// CompareFiles) and reports through its TScanView. The view serves its event queue at the
// walk's fixed points; handlers that run inside that serving change only RunState (Pause,
// Stop, Close), and the walk looks at RunState after every entry.
//
// Callers may rely on: results of one run never mix with another's (a run starts with
// ClearResults); a symbolic link is never followed below a search path; only what the
// listing saw as a regular file is opened, relative to its folder (held open, or opened
// again by name and found to be the same folder), and read no further than its listed
// length; kernel pseudo file systems (proc, sysfs ...) and trash folders met below a search
// path are never entered; a tree of any depth is walked, with a bounded number of folders
// open; a search path inside another one, or the same again, is walked once; a file
// reached twice (same device and inode) is never grouped with itself; the Same Files rows,
// their groups and every Logs line are those of a linear pass over the candidate list in
// list order. Nothing in a run asks a question: every failure is a Logs line and counts in
// UnreadableCount. The view's event queue is served at least every ServeIntervalMs of work,
// inside long reads and big folders too.

#include "model/uScanModel.h"
#include "model/uScanView.h"
#include "scan/uSameFiles.h"
#include "scan/uWalk.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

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
  // The search paths a run would take now: the view's lines without comments and empty
  // lines.
  [[nodiscard]] std::vector<std::string> SearchPaths() const;
  // Empties the model and the views (runs made, time and deletion counts stay).
  void ClearResults();

  // Appends a line to Logs. Comparison lines are kept up to MaxLogCount lines, the others
  // up to twice that; a line past its limit is only counted in DroppedLogCount, and one
  // line of Logs tells that count, refreshed after every folder.
  void AddLog(const QString& Line);
  // "Error Code N - text - path", or for ChangedSinceListed "Error - The file changed since
  // it was listed - path"; counts one unreadable entry.
  void AddLogError(std::string_view Path, int Code);

  // Longest time between two servings of the view's event queue while a run works.
  std::uint32_t ServeIntervalMs = 50;

  // Lists one folder (a path ending in "/") and, with SubDirs, every folder below it.
  void ScanFolder(const std::string& Path);
  // The most folders the walk keeps open at once (at least 3); 0 takes a quarter of the
  // open-file limit a run starts with, at most 256. Folders above them are opened again
  // when the walk comes back to them.
  std::uint32_t WalkHandleBudget = 0;
  // Whether the two files have the same content; Name1 is the file being examined, Name2
  // the earlier one. A checksum of ChecksumUnknown is computed when it is needed. A file
  // that cannot be opened or read gives an error line in Logs instead of a "Same" line.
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

  // Reader threads of the default search; 0 takes one where a rotating disk holds a search
  // path and ParallelReads elsewhere.
  std::uint32_t ReadThreads = 0;
  static constexpr std::uint32_t ParallelReads = 16;
  // The most files of one class the default search holds open at once; 0 takes what the
  // open-file limit leaves. A larger class is hashed first.
  std::uint64_t SameHandleBudget = 0;

  // ProposeName with the flags of the last scan.
  [[nodiscard]] std::string ProposeName(const std::string& FullPath) const;

  // The two read buffers of ScanBufferSize bytes, allocated once for the engine's life.
  [[nodiscard]] std::byte* ScanBuffer1() const { return FBuffer1.get(); }
  [[nodiscard]] std::byte* ScanBuffer2() const { return FBuffer2.get(); }

private:
  struct TPass;
  // A search path's folder, held open for the whole run so that files met under it can be
  // opened again by their path below it.
  struct TRoot {
    int Handle;
    std::size_t Length; // of the search path with its trailing "/"
  };
  enum TOutcome : std::uint8_t { coDiffer, coSame, coFailed1, coFailed2, coStopped };

  void ReadFlags();
  void RunPaths();
  // Why the search path Path is not walked ("" to walk it): it lies in, or is, another of
  // the run's search paths.
  [[nodiscard]] QString OverlapReason(const std::vector<std::string>& Real, std::size_t Index,
                                      const std::vector<std::string>& Paths) const;
  // Whether the folder just opened may be entered; logs why not. Info is its fstat, or
  // null when that failed. Device holds the device of the folder it was met in, and is set
  // to its own.
  [[nodiscard]] bool MayEnter(int Handle, const struct stat* Info, const std::string& Path,
                              std::uint64_t& Device);
  // Serves the event queue when ServeIntervalMs have passed and waits while paused;
  // false when the run is to stop.
  [[nodiscard]] bool KeepAlive();
  // Whether a comparison line is kept; counts it as dropped when not.
  [[nodiscard]] bool TraceRoom();
  void ShowDroppedLogs();
  // Hands the file FFilePath to detection, unless a file of its identity was handed before;
  // ReadPending: its read check is left to detection.
  void DetectSame(int FolderHandle, std::int64_t Size, const TFileId& Id, std::int64_t ScanTime,
                  bool ReadPending);
  // The linear pass over the candidates of equal size with every Logs line of the trace;
  // Row is the file's row in SameFileList.
  void TraceSame(int FolderHandle, std::uint32_t Row);
  // The default search, after the walk: every class of files of equal size (and time stamp
  // when it must match) read together, each file once, in the order the data lies on disk
  // as far as the inodes tell, with several reads in flight; the same groups as the linear
  // pass, without comparison lines.
  struct TSettle;
  void SettleSame();
  // A row of SameFileList opened below its search path's folder; its path is kept in
  // FEntryPath until the next call.
  [[nodiscard]] TScanFile EntryFile(std::uint32_t Row);
  [[nodiscard]] std::int64_t EntryCtime(std::uint32_t Row, const std::string& Path) const;
  // Opens the file FFilePath and, with Read, reads it to its listed length; the error code
  // or 0.
  [[nodiscard]] int CheckAccess(int FolderHandle, std::int64_t Size, const TFileId& Id, bool Read);
  [[nodiscard]] TOutcome Compare(TScanFile& File1, TScanFile& File2, std::int64_t Size1,
                                 std::int64_t Size2, std::uint32_t& Checksum1,
                                 std::uint32_t& Checksum2, std::uint64_t& Fingerprint1,
                                 std::uint64_t& Fingerprint2);
  void CloseRoots();
  // Sets the walk's handle budget for a run over PathCount search paths, and raises the
  // soft open-file limit when the run needs more than it allows.
  void PrepareHandles(std::size_t PathCount);
  // Puts back the soft open-file limit that PrepareHandles raised.
  void RestoreOpenFileLimit();
  // The final steps of every run; Completed is false when an error ended it.
  void FinishRun(bool Completed);
  // A folder being listed, one for each level of the walk: what a recursive walk would keep
  // in its frame. The figures of the folder above are given back when it is left.
  struct TWalkLevel {
    TWalkLevel(int Handle, int OpenError) : Listing(Handle, OpenError) {}

    TFolderListing Listing;
    std::string Name; // in the folder above, where it is opened again from
    TFileId Id;       // when it was entered; zero when unknown
    std::size_t ParentPathLength = 0;
    std::uint32_t ParentTreeFolder = NoFolder;
    std::uint32_t ParentListFolder = NoListFolder;
    std::uint64_t ParentDevice = 0;
    bool Counted = false;  // it holds something: not an empty folder
    bool Stopped = false;  // the run stopped while it was listed
    bool MountTop = false; // the top folder of a mount
    bool ByName = true;    // its handle was opened by name, not found through ".."
  };
  // Walks the levels pushed by ScanFolder until none is left.
  void Walk();
  // Makes Handle (or the open error) the next level of the walk; the caller fills in what
  // it keeps of the level above.
  TWalkLevel& EnterLevel(int Handle, int OpenError);
  // The end of the deepest level: its closing lines, its row, the figures of the one above.
  void LeaveLevel();
  // Shows the folder being listed and the Stat captions, at most every ProgressIntervalMs
  // unless Now.
  void ShowProgress(bool Now);
  // Takes DeepestFolder from the path being listed and shows it, when a deeper level was
  // entered since.
  void ShowDeepest();
  // True when the entry is a folder that became the new deepest level.
  [[nodiscard]] bool WalkEntry(int FolderHandle, const char* Name, TEntryKind Kind, bool& Counted);
  // Opens the subfolder Name, giving up upper levels' handles while the process has none
  // left; -1 with Error set when it cannot.
  [[nodiscard]] int OpenSubfolder(int FolderHandle, const char* Name, int& Error);
  // Closes the handle of the highest level that may give it up; false when none may.
  bool ReleaseHighestLevel();
  // Gives the level at Index, whose handle was released, a handle again when the walk
  // comes back to it from the level below: opened by name from the level above and checked
  // to be the folder it was. A failure ends its listing with an error.
  void ReopenLevel(std::size_t Index);
  // A handle for the level at Index, found by name from the nearest level above that has
  // one; -1 with Error set when a folder on the way is not what it was.
  [[nodiscard]] int ReachLevel(std::size_t Index, int& Error);
  void AttachLevel(std::size_t Index, int Handle, bool ByName);
  void DropLevelHandle(std::size_t Index);
  void TakeFile(int FolderHandle, const char* Name, const struct stat& Info, bool& Counted);
  void AddFolderRow();
  // Makes the file of CopyRow (FFilePath) a copy of the entry at EntryRow.
  void RecordCopy(std::uint32_t EntryRow, std::uint32_t CopyRow);
  [[nodiscard]] TOutcome ComparePair(TScanFile& File1, TScanFile& File2, std::int64_t Size,
                                     std::uint32_t& Checksum1, std::uint32_t& Checksum2,
                                     std::uint64_t& Fingerprint1, std::uint64_t& Fingerprint2);
  [[nodiscard]] TPass ReadAlong(TScanFile& Primary, std::byte* PrimaryBuffer, TScanFile& Other,
                                std::byte* OtherBuffer, std::int64_t Size, bool OtherSum);
  [[nodiscard]] bool FileChecksum(TScanFile& File, std::byte* Buffer, std::int64_t Size,
                                  std::uint32_t& Checksum, std::uint64_t& Fingerprint);
  [[nodiscard]] TOutcome ByteCompare(TScanFile& File1, TScanFile& File2, std::int64_t Size);
  void Caption(TScanLabel Label, const QString& Text);
  void CountCaption(TScanLabel Label, std::int64_t Count);
  void RatioCaption(TScanLabel Label, const std::optional<std::int64_t>& Ratio);

  TScanView& FView;
  std::unique_ptr<std::byte[]> FBuffer1;
  std::unique_ptr<std::byte[]> FBuffer2;
  TTypeMask FMask;
  TSizeIndex FSizeIndex;                // the traced pass's candidates
  TRowTable FSeen;                      // every row of SameFileList, by identity
  class TReadPool* FReadPool = nullptr; // while SettleSame reads
  static constexpr std::uint32_t NoListFolder = UINT32_MAX;
  std::uint32_t FListFolder = NoListFolder; // FPath in SameFileList, once a file there was added
  std::string FEntryPath;
  // What the default search did in this run, for its summary line in Logs.
  std::int64_t FFilesRead = 0;
  std::int64_t FBytesRead = 0;
  std::int64_t FByteComparisons = 0;
  std::int64_t FSameMs = 0;
  TPseudoDevices FPseudo;
  std::int64_t FFileCtime = 0; // status-change time of the file the walk hands on
  std::vector<TRoot> FRoots;   // of this run's search paths, the one being walked last
  std::string FPath;           // the folder being listed, ending in "/"
  std::string FFilePath;
  std::uint32_t FTreeFolder = NoFolder; // FolderTree's record of the folder being listed
  std::uint64_t FDevice = 0;            // of the folder being listed
  std::uint64_t FRootDevice = 0;        // of the search path being walked
  std::uint32_t FLastServe = 0;         // tick of the last serving of the event queue
  static constexpr std::uint32_t ProgressIntervalMs = 200;
  std::uint32_t FLastProgress = 0;    // tick of the last ShowProgress
  bool FProgressShown = false;        // ShowProgress was called in this run
  bool FStopped = false;              // a read in progress saw Stop or Close
  std::int32_t FDropNote = -1;        // the Logs line that counts the lines not kept
  int FNullHandle = -2;               // /dev/null for the read check; -2 not opened yet
  std::int64_t FLevelTwoClusters = 0; // snapshot when a level-2 folder is entered
  std::int64_t FLevelTwoSize = 0;
  std::deque<TWalkLevel> FLevels;    // the walk, its search path first
  std::uint32_t FHandleBudget = 256; // WalkHandleBudget or the one taken from the limit
  std::uint32_t FOpenLevels = 0;     // levels of FLevels holding a handle
  std::size_t FReleaseFrom = 1;      // no level above it holds a handle that may go
  TFileId FHomeTrash;                // of this run
  std::size_t FDeepestLength = 0;    // of the deepest folder's path, in FPath
  bool FDeepestPending = false;      // DeepestFolder is still to be taken from FPath
  std::optional<std::uint64_t> FOpenLimitToRestore; // the soft open-file limit the run raised
};

} // namespace tallyra
