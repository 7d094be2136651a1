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
  std::int64_t Trashed = 0;     // bytes of the copies moved to the trash (not freed yet)
  bool Acted = false;           // --yes without --dry-run
  bool LogFailed = false;       // a line could not be written to the action log: acting stopped
  int LogError = 0;             // the errno of that failure
  int Signal = 0;               // SIGINT, SIGTERM or SIGHUP arrived: acting stopped
  bool Refused = false;         // an inside:/outside: rule matched no file: nothing was done
};

// Carries out (or, without --yes or with --dry-run, only shows) Options.Action on the copies.
// Writes one line per copy to Messages and, when Log is a descriptor (not -1), one JSON
// object per line to Log: "action", "path", "kept" (paths as EscapePathText gives them),
// "bytes", "result" ("planned", "done" or "refused"), and "reason", "trashed_as" or "freed"
// where they apply; a run that acts writes a "started" line before each step too. A dry run
// and the run that follows write the same lines but for "result" and the "started" lines.
// Each line is written with write(2) before the next step starts, and the log is synced to
// the disk at the end: a run killed at any moment has whole lines only, a "done" or
// "refused" line for every step it completed and a "started" line for the one it was in. A line
// that cannot be written stops all acting at once (LogFailed). SIGINT, SIGTERM and SIGHUP let the
// current step finish, with its line, and stop (Signal). An inside: or outside: rule whose folder
// holds no member of any group is named on Messages; with one, a run that would act does nothing
// (Refused).
[[nodiscard]] TReclaimSummary RunReclaim(TEngine& Engine, const TScanOptions& Options,
                                         std::FILE* Messages, int Log);

// "3 groups, 5 copies, 12.0 KiB reclaimable, 12.0 KiB reclaimed" (reclaimed: freed, that is
// no other name held the copy's data; "12.0 KiB moved to the trash" for the trash, whose
// space is freed when it is emptied) and, for a dry run, a note that nothing was changed.
[[nodiscard]] QString ReclaimSummaryLine(const TReclaimSummary& Summary);

} // namespace tallyra
