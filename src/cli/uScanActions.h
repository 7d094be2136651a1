#pragma once

// What tallyra-scan does with the copies after the report (--action): the plan of the keep
// rules, carried out copy by copy or only shown (a dry run), a line per copy for the user,
// one JSON line per copy for scripts, and a summary line.

#include "cli/uScanOptions.h"
#include "scan/uEngine.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tallyra {

struct TReclaimSummary {
  std::int32_t Groups = 0;
  std::int64_t Copies = 0;
  std::int64_t Reclaimable = 0; // bytes of all copies of the plan
  std::int64_t Reclaimed = 0;   // bytes of the copies acted on
  std::int64_t LeftAlone = 0;   // copies refused or failed
  std::int64_t Trashed = 0;     // bytes of the copies moved to the trash (not freed yet)
  bool Acted = false;           // --yes without --dry-run
  std::int64_t Started = 0;     // steps begun (each with a "started" line in the log)
  bool LogFailed = false;       // a line could not be written to the action log: acting stopped
  int LogError = 0;             // the errno of that failure
  int Signal = 0;               // SIGINT, SIGTERM or SIGHUP arrived: acting stopped
  bool Refused = false;         // an inside:/outside: rule matched no file: nothing was done
};

// The action log file of one run. Its lines go to a new file beside the log's name (the name
// + "." + six characters), which takes the name when the run ends: a disk that is full or
// read-only never leaves the previous log cut or emptied. A name that is no regular file (a
// pipe, a terminal, /dev/stdout) is written to directly. A run killed on the way leaves its
// whole lines in the new file.
class TActionLog {
public:
  TActionLog() = default;
  ~TActionLog();
  TActionLog(const TActionLog&) = delete;
  TActionLog& operator=(const TActionLog&) = delete;

  // Makes the new file; false with errno when it cannot be made.
  [[nodiscard]] bool Open(const std::string& Path);
  // The descriptor the lines are written to, -1 before Open.
  [[nodiscard]] int Handle() const { return FHandle; }
  // Ends the log. With Keep the new file is synced and renamed over the name; without it
  // the new file is removed and the previous log stays as it was. False with errno when a
  // kept log could not take the name: the new file then stays where Temporary says.
  [[nodiscard]] bool Close(bool Keep);
  // The new file left behind by a Close that failed, empty when there is none.
  [[nodiscard]] const std::string& Temporary() const { return FTemporary; }
  // Removes that file: its lines record nothing that must be kept.
  void Discard();

private:
  std::string FPath;
  std::string FTemporary; // empty when the name is written to directly
  int FHandle = -1;
};

// Ends the action log of a run with this Summary: it takes its name when the run wrote it
// whole, or when it records a step begun (then its whole lines are the only record of what
// changed); otherwise it is removed and the previous log stays. False, with the reason on
// Messages, when the log could not take its name (LogName as the user gave it).
[[nodiscard]] bool FinishActionLog(TActionLog& Log, const TReclaimSummary& Summary,
                                   const std::string& LogName, std::FILE* Messages);

// Carries out (or, without --yes or with --dry-run, only shows) Options.Action on the copies.
// Writes one line per copy to Messages and, when Log is a descriptor (not -1), one JSON
// object per line to Log: "action", "path", "kept" (paths as EscapePathText gives them),
// "bytes", "result" ("planned", "done" or "refused"), and "reason", "trashed_as" or "freed"
// where they apply; a run that acts writes a "started" line before each step too. A dry run
// and the run that follows write the same lines but for "result" and the "started" lines.
// Each line is written with write(2) before the next step starts, and the log is synced to
// the disk at the end: a run killed at any moment has whole lines only, a "done" or
// "refused" line for every step it completed and a "started" line for the one it was in. A line
// that cannot be written whole stops all acting at once (LogFailed), and what it wrote of
// itself is taken back from a regular file. SIGINT, SIGTERM and SIGHUP let the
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
