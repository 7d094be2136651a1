/*
 * Turns the scan's running counters into the figures and coloured captions of the Stat page, and
 * also answers drive and name queries from the drive table and the last scan's flags. StatFigures
 * only computes, while Initi takes one such snapshot and sends it to the view through the caption
 * helpers, so it can be called during a run or after it. Ratios travel as whole hundredths and get
 * their decimal point only when formatted. DriveClusterSize depends on the table that
 * RefreshDrives last loaded.
 */
#include "common/uMath.h"
#include "log/uMsg.h"
#include "log/uParserMsg.h"
#include "scan/uEngine.h"
#include "scan/uEngineShared.h"
#include "storage/uFiles.h"
#include "text/uInputFormat.h"
#include "text/uOutputFormat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The Stat page's figures and captions, the drive table and the names the walk proposes.

namespace tallyra {

using engine::Count;
using engine::DosTimeOf;

namespace {

// A count with its size in units: "12288 (12 KiB)".
QString CountAndSize(std::int64_t Value) {
  return Count(Value) + QStringLiteral(" (") + SizeToText(Value, ofDisplay) + QStringLiteral(")");
}

// NearestDiv(Part x Scale, Whole), also where the product leaves 64 bits.
std::int64_t ScaledShare(std::int64_t Part, std::int64_t Scale, std::int64_t Whole) {
  // Dividing the limits by Scale tests for overflow without causing it. Scale must be positive and
  // Whole not zero. With 3000 bytes in one 4096-byte cluster, 3000 x 10000 / 4096 gives 7324,
  // shown as 73.24%.
  if (Part <= std::numeric_limits<std::int64_t>::max() / Scale &&
      Part >= std::numeric_limits<std::int64_t>::min() / Scale)
    return NearestDiv(Part * Scale, Whole);
  // Part is converted before the multiplication, so the product is formed in floating point and
  // cannot overflow.
  return std::llround(static_cast<long double>(Part) * Scale / Whole);
}

} // namespace

TStatFigures TEngine::StatFigures() const {
  TStatFigures f;
  // The 64-bit copy makes the products below 64-bit too.
  const std::int64_t cluster = ScanClusterSize;
  f.FoldersUsed = cluster * FolderCount;
  f.FilesUsed = cluster * TotalClusters;
  f.AllCount = FolderCount + FileCount;
  f.AllClusters = FolderCount + TotalClusters;
  f.AllUsed = cluster * f.AllClusters;
  // A zero divisor leaves the optional empty, which the captions show as blank rather than as 0%.
  if (f.FilesUsed != 0)
    f.FilesRatio = ScaledShare(TotalSize, 10000, f.FilesUsed);
  if (f.AllUsed != 0)
    f.AllRatio = ScaledShare(TotalSize, 10000, f.AllUsed);
  if (FolderCount != 0)
    f.FilesPerFolder = ScaledShare(FileCount, 100, FolderCount);
  f.Average = FileCount == 0 ? 0 : TotalSize / FileCount;
  return f;
}

void TEngine::Caption(TScanLabel Label, const QString& Text) {
  FView.SetCaption(Label, Text);
}

void TEngine::CountCaption(TScanLabel Label, std::int64_t Value) {
  Caption(Label, Count(Value));
  // Any count above zero is highlighted; zero returns the panel to the neutral colour, clearing
  // what an earlier run left.
  FView.SetColor(Label, Value > 0 ? clRed : clBtnFace);
}

void TEngine::RatioCaption(TScanLabel Label, const std::optional<std::int64_t>& Ratio) {
  if (!Ratio) {
    Caption(Label, {});
    FView.SetColor(Label, clBtnFace);
    return;
  }
  Caption(Label, NumToText(*Ratio, 2, ofDisplay) + QLatin1Char('%'));
  // Up to 49.99% is plain red; from there 50% to 100% is spread over hues 0 to 510, so 7500 gives
  // 2500 x 510 / 5000 = 255.
  FView.SetColor(Label, *Ratio <= 4999
                            ? clRed
                            : HueColor(static_cast<std::int32_t>((*Ratio - 5000) * 510 / 5000)));
}

void TEngine::Initi() {
  const TStatFigures f = StatFigures();
  Caption(TScanLabel::PanelAverageFileSize, SizeToText(f.Average, ofDisplay));
  Caption(TScanLabel::PanelLeftOutFiles, Count(FilteredFiles));
  Caption(TScanLabel::PanelLeftOutFolders, Count(FilteredFolders));
  CountCaption(TScanLabel::PanelNED, EmptyDirCount);
  CountCaption(TScanLabel::PanelNEF, EmptyFileCount);
  // With the flag off, both panels keep the text they had.
  if (Flags.SameFiles) {
    CountCaption(TScanLabel::PanelNSam, SameFileTotal);
    Caption(TScanLabel::PanelSSam, SizeToText(SameSpace, ofDisplay));
  }
  // While a run goes on the time so far; afterwards the run's own time, however long ago
  // it ended (a deletion redraws these figures too).
  const bool running =
      RunState == rsRunning || RunState == rsPaused || RunState == rsStop || RunState == rsClose;
  Caption(TScanLabel::PanelNET, MsToText(running ? TickDifference(TickCount(), StartTick) : RunMs,
                                         tdShort, 3, ofDisplay));
  Caption(TScanLabel::PanelF1, Count(FileCount));
  Caption(TScanLabel::PanelD1, Count(FolderCount));
  Caption(TScanLabel::PanelA1, Count(f.AllCount));
  Caption(TScanLabel::PanelF2, Count(TotalClusters));
  // The folder count again, because each folder is taken as one cluster.
  Caption(TScanLabel::PanelD2, Count(FolderCount));
  Caption(TScanLabel::PanelA2, Count(f.AllClusters));
  Caption(TScanLabel::PanelS0, CountAndSize(TotalSize));
  Caption(TScanLabel::PanelF3, CountAndSize(f.FilesUsed));
  Caption(TScanLabel::PanelD3, CountAndSize(f.FoldersUsed));
  Caption(TScanLabel::PanelA3, CountAndSize(f.AllUsed));
  RatioCaption(TScanLabel::PanelPF, f.FilesRatio);
  if (!f.FilesPerFolder) {
    Caption(TScanLabel::PanelPD, {});
    FView.SetColor(TScanLabel::PanelPD, clBtnFace);
  } else {
    const std::int64_t perFolder = *f.FilesPerFolder;
    Caption(TScanLabel::PanelPD, NumToText(perFolder, 2, ofDisplay));
    // Fewer than 20 files per folder run through the hues, 10.00 giving 1000 x 510 / 2000 = 255;
    // from 20.00 on the colour stays lime.
    FView.SetColor(TScanLabel::PanelPD,
                   perFolder <= 1999 ? HueColor(static_cast<std::int32_t>(perFolder * 510 / 2000))
                                     : clLime);
  }
  RatioCaption(TScanLabel::PanelNFD, f.AllRatio);
}

// --- drives and names ---

void TEngine::RefreshDrives(const TDriveSources& Sources) {
  DriveTable = ReadDriveTable(Sources);
  FView.SetRowCount(TScanList::DViewCluster, static_cast<std::int32_t>(DriveTable.size()));
}

std::uint32_t TEngine::DriveClusterSize(const std::string& SearchPath) const {
  std::string path = SearchPath;
  // Resolves links and relative parts, so the lookup sees the real location. It fails for a path
  // that does not exist; an absolute one is then looked up as typed, a relative one is put below
  // the current folder. Both calls allocate their result, which must be freed here.
  if (char* real = realpath(SearchPath.c_str(), nullptr)) {
    path = real;
    std::free(real);
  } else if (path.empty() || path.front() != '/') {
    if (char* folder = getcwd(nullptr, 0)) {
      path = std::string(folder) + "/" + path;
      std::free(folder);
    }
  }
  const std::int32_t row = FindDriveRow(DriveTable, path);
  const std::uint32_t size = row >= 0 ? DriveTable[static_cast<std::size_t>(row)].ClusterSize : 0;
  // A row whose size is 0 is treated like no row, so callers never get a zero divisor.
  return size == 0 ? 4096 : size;
}

std::string TEngine::ProposeName(const std::string& FullPath) const {
  // The qualification is needed: the member of the same name hides the free function.
  return tallyra::ProposeName(FullPath, Flags.DOSNames, Flags.IlleagalNames);
}

} // namespace tallyra
