#pragma once

// Folder model/: what a scan is asked and what it found (this model, the Same Files rows,
// the folder tree, the drive table, the filters) and TScanView, the interface through which
// the scan talks to its window. It may include common, text, log, storage and the other
// widget-free core units; never scan/, fileops/ or a widget header.
//
// The result model of a scan: the scan flags, RunState, the result arrays with their
// counts, the counters of one run, the statistics kept across runs and the drive table.
// There is one model, owned by the engine (TEngine derives from it); views and printers
// read it through a const reference and never copy it.
//
// Every growable array keeps its count apart from its length and grows by GrowCapacity;
// only the first Count entries are results. Paths are file-system bytes, held in full.

#include "common/uTypes.h"
#include "model/uDrives.h"
#include "model/uFolderTree.h"
#include "model/uSameRows.h"
#include "model/uScanFilter.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tallyra {

enum TRunState : std::uint8_t {
  rsIdle,
  rsRunning,
  rsPaused,
  rsStop,  // the user asked to stop the scan
  rsClose, // the user closed the window during a scan; it closes when the scan has ended
  rsRenameWait,
  rsRenameSkip,
  rsRenameStop,
  rsRenameOne,
  rsRenameAll
};

// The copies of the ten toggles that a run reads; the defaults are those of the options
// file.
struct TScanFlags {
  bool SubDirs = true;
  bool SameFiles = true;
  bool DateTime = true; // on: equal sizes are compared whatever their time stamps
  bool EmptyFiles = true;
  bool EmptyDirs = true;
  bool SortDirs = true;
  bool Access = true;
  bool Read = true;
  bool DOSNames = false;
  bool IlleagalNames = false;
};

// One row of the Sort Folders list: a folder of level 2 (a direct subfolder of a search
// path) and what lies in and below it.
struct TFolder {
  std::int64_t Sectors = 0; // occupied bytes: (clusters of its files + its subfolders) x cluster
  std::int64_t Size = 0;    // sum of the lengths of its counted files
  std::string Folder;       // full path with a trailing "/"
  bool Partial = false;     // the run was stopped inside it: the sizes are lower bounds
};

// A search path as a run walked it: what every action on a file found there starts from.
struct TScanRoot {
  std::string Path; // as walked, ending with "/": the text the paths of its files start with
  std::string Real; // the canonical folder, every link resolved
  TFileId Id;       // the folder the walk opened
  std::uint32_t ClusterSize = 4096; // of its drive (or the static size) in that run
};

// SmallestSize before any file was met: greater than every size.
inline constexpr std::int64_t NoSmallestSize = std::numeric_limits<std::int64_t>::max();

struct TScanModel {
  TScanFlags Flags;
  TRunState RunState = rsIdle;
  // Run options beside the toggles, set by the front end before a run.
  // When on, every candidate of equal size is handed to CompareFiles, so a pair whose
  // checksums are both known and differ still gets its "Same false" line in Logs; n
  // different files of one size then give about n^2/2 lines. When off, such pairs are
  // passed over without a line. The results are the same.
  bool TraceKnownMismatches = false;
  // When on, the walk enters no folder on another file system than its search path's.
  bool OneFileSystem = false;
  // Files and folders the walk leaves out by size, pattern or as hidden.
  TScanFilter Filter;
  // Logs keeps at most this many comparison lines, and twice as many lines in all; one
  // more line counts those not kept.
  std::int32_t MaxLogCount = 100000;

  // Results. SameFileList and its index live only during a run.
  TSameFileList SameFileList;            // every file handed to detection, copies too
  std::int32_t SameFileCount = 0;        // of them the entries: the files not found to be copies
  TSameRows SameRows;                    // SameRowCount is SameRows.Count()
  std::vector<std::uint32_t> GroupSizes; // files of each group not yet deleted
  std::int32_t GroupCount = 0;
  std::vector<TFolder> FolderRows;
  std::int32_t FolderRowCount = 0;
  TFileNames BadNames; // full paths of files with bad names
  std::int32_t BadNameCount = 0;
  TArrayOfString Logs;
  std::int32_t LogCount = 0;        // lines kept, the count of those not kept included
  std::int64_t DroppedLogCount = 0; // lines past MaxLogCount, not kept
  std::int64_t UnreadableCount = 0; // files and folders that could not be listed, opened or read
  std::int64_t FilteredFiles = 0;   // files left out by Filter
  std::int64_t FilteredFolders = 0; // folders left out by Filter (not entered)
  TFileNames EmptyFiles;            // full paths, in the order found
  std::int32_t EmptyFileCount = 0;
  // Every folder met, with what its files hold (no record per file), for the map. Finished
  // (sums and child lists) when a run ends.
  TFolderTree FolderTree;
  TFileNames EmptyDirs; // full paths with a trailing "/", in the order found
  std::int32_t EmptyDirCount = 0;

  // Counters of one run.
  std::int64_t FolderCount = 0; // search paths taken plus every folder entry met
  std::int64_t FileCount = 0;   // files that passed the type mask
  std::int64_t TotalSize = 0;
  std::int64_t TotalClusters = 0; // clusters of the counted non-empty files
  std::int64_t SmallestSize = NoSmallestSize;
  std::int64_t LargestSize = 0;
  std::string SmallestFileName;   // the first smallest file met
  std::string LargestFileName;    // the first largest file met
  std::string DeepestFolder;      // the first folder met at MaxFolderLevel
  std::int64_t SameFileTotal = 0; // copies found, less those deleted since
  std::int64_t SameClusters = 0;  // clusters taken by those copies
  std::int64_t SameSpace = 0;     // bytes they occupy, each in whole clusters of its own path
  std::uint32_t FolderLevel = 0;  // a search path is level 1
  std::uint32_t MaxFolderLevel = 0;
  std::uint32_t ScanClusterSize = 4096; // of the search path being walked
  std::int32_t ScanClusterBits = 12;    // CeilLog2(ScanClusterSize)
  std::uint32_t StartTick = 0;          // millisecond tick at the start of the run
  std::int64_t RunMs = 0;               // how long the last run took, once it has ended
  bool Partial = false; // the last run ended before its end (stopped, or failed): results partial

  // Statistics across runs (stored with the main window's settings).
  std::uint32_t ProcessCount = 0; // runs made
  std::int64_t ProcessTime = 0;   // milliseconds spent in runs
  std::uint32_t SameFilesDeleted = 0;
  std::uint32_t EmptyFilesDeleted = 0;
  std::uint32_t EmptyDirsDeleted = 0;

  // The search paths of the last run: every one entered, in walk order (a Same Files row
  // names its own by Root), and the canonical folder of every line of the path list in its
  // order (empty for a line that names no folder), for rules that go by search path.
  std::vector<TScanRoot> ScanRoots;
  std::vector<std::string> ScanRealPaths;
  // One row per mounted file system; rebuilt by RefreshDrives, edited by the cluster view.
  std::vector<TDriveInfo> DriveTable;
};

} // namespace tallyra
