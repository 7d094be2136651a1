#pragma once

// The command line of the headless scanner: which checks a scan makes, the type mask, the
// static cluster size, the output format and the search paths. Parsing is pure so that it
// can be tested; main() turns the result into a run.

#include "fileops/uKeepRules.h"
#include "fileops/uReclaim.h"
#include "model/uScanFilter.h"
#include "model/uScanModel.h"
#include "scan/uScanReport.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tallyra {

struct TScanOptions {
  TScanFlags Flags;           // defaults of the options file
  bool StaticCluster = false; // --static-cluster given
  QString StaticClusterText;  // its expression
  QStringList Mask;           // extensions without the dot; empty = all files
  TOutputKind Output = TOutputKind::Text;
  std::vector<std::string> Paths; // search paths as the shell passed them (raw bytes)
  bool Help = false;
  bool Version = false;
  bool Progress = true;       // a progress line on standard error when it is a terminal
  bool OneFileSystem = false; // enter no folder on another file system
  // Logs every compared pair, also those whose known checksums differ (n equal-size files
  // give about n^2/2 lines).
  bool Trace = false;
  TScanFilter Filter; // --min-size, --max-size, --exclude, --no-hidden

  // Reclaiming the copies after the scan (--action): what to do with them, which member of
  // each group stays (--keep, in order; "first" when none is given), whether to act at all
  // (--yes, and no --dry-run) and where to write one JSON line per copy (--action-log).
  bool ActionGiven = false;
  TReclaimAction Action = TReclaimAction::Trash;
  TKeepRules Keep;
  bool Yes = false;
  bool DryRun = false;
  std::string ActionLog;
  TReplaceOptions Replace; // --reflink-attributes kept: a reflink takes the kept file's
};

// Parses argv (without the program name). On a usage error returns false and sets Error:
// an unknown option, a missing or refused value (a static cluster size with any message of
// the expression reader, a mask that is a pattern rather than extensions, a size, an action
// or a keep rule that is not known, a minimum size above the maximum), --keep, --yes,
// --dry-run or --action-log without --action, --action without the same-files check, an
// empty or missing search path.
[[nodiscard]] bool ParseScanOptions(const std::vector<std::string>& Args, TScanOptions& Options,
                                    QString& Error);

// The --help text.
[[nodiscard]] QString ScanUsage();

} // namespace tallyra
