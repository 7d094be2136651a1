#pragma once

// What tallyra-scan does with the copies after the report (--action): the plan of the keep
// rules, carried out copy by copy or only shown (a dry run), a line per copy for the user,
// one JSON line per copy for scripts, and a summary line.

#include "cli/uScanOptions.h"
#include "scan/uEngine.h"

#include <QString>

#include <cstdint>
#include <cstdio>

namespace tallyra {

struct TReclaimSummary {
  std::int32_t Groups = 0;
  std::int64_t Copies = 0;
  std::int64_t Reclaimable = 0; // bytes of all copies of the plan
  std::int64_t Reclaimed = 0;   // bytes of the copies acted on
  std::int64_t LeftAlone = 0;   // copies refused or failed
  bool Acted = false;           // --yes without --dry-run
};

// Carries out (or, without --yes or with --dry-run, only shows) Options.Action on the copies.
// Writes one line per copy to Messages and, when Log is not null, one JSON object per line
// to Log: "action", "path", "kept" (paths as EscapePathText gives them), "bytes", "result"
// ("planned", "done" or "refused"), and "reason" or "trashed_as" where they apply. A dry run
// and the run that follows write the same lines but for "result". LogFailed is set when a
// line could not be written to Log.
[[nodiscard]] TReclaimSummary RunReclaim(TEngine& Engine, const TScanOptions& Options,
                                         std::FILE* Messages, std::FILE* Log, bool& LogFailed);

// "3 groups, 5 copies, 12.0 KiB reclaimable, 12.0 KiB reclaimed" and, for a dry run, a
// note that nothing was changed.
[[nodiscard]] QString ReclaimSummaryLine(const TReclaimSummary& Summary);

} // namespace tallyra
