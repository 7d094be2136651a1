/*
 * Carries out, or in a dry run only lists, the steps of a reclaim plan, with one message line per
 * step and JSON lines in an optional log. The calls belong in the order Open, RunReclaim with the
 * log's handle, then FinishActionLog, since the log normally grows under a temporary name and
 * takes its final name only at the end. A failed log write stops the run, and the summary carries
 * the cause to the caller. Stop signals merely set a flag that is read between steps, so a step is
 * not abandoned halfway because of them.
 */
#include "cli/uScanActions.h"

#include "fileops/uReclaim.h"
#include "scan/uScanReport.h"
#include "storage/uSysIO.h"
#include "text/uOutputFormat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

namespace {

// The words of the user's lines: before acting, after acting.
struct TActionWords {
  const char* Planned;
  const char* Done;
};

// The switch has no default, so a compiler can warn when a new action has no words here. The
// return after it only serves values outside the enumeration.
TActionWords WordsOf(TReclaimAction Action) {
  switch (Action) {
  case TReclaimAction::Trash:
    return {"would move to the trash", "moved to the trash"};
  case TReclaimAction::Delete:
    return {"would delete", "deleted"};
  case TReclaimAction::HardLink:
    return {"would replace by a hard link", "replaced by a hard link"};
  case TReclaimAction::Reflink:
    return {"would replace by a reflink", "replaced by a reflink"};
  }
  return {"", ""};
}

// The line break is written only when the whole text went out. The callers here ignore the result:
// a lost message does not stop a run, a lost log line does.
bool WriteLine(std::FILE* Out, const QByteArray& Line) {
  return std::fwrite(Line.constData(), 1, static_cast<std::size_t>(Line.size()), Out) ==
             static_cast<std::size_t>(Line.size()) &&
         std::fputc('\n', Out) != EOF;
}

// One whole line with write(2), so that it reaches the file before the next step starts. A
// line cut short by a full disk is taken back from a regular file, so that the log keeps
// whole lines only.
bool WriteLogLine(int Log, QByteArray Line) {
  // Line is the function's own copy, so the line break can join it and normally goes out in the
  // same write as the text.
  Line.append('\n');
  // Gives -1 for something that cannot seek, such as a pipe; the take-back below is then skipped.
  const off_t start = ::lseek(Log, 0, SEEK_CUR);
  const char* at = Line.constData();
  std::size_t left = static_cast<std::size_t>(Line.size());
  while (left > 0) {
    const ssize_t n = sysio::Write(Log, at, left);
    if (n < 0 && errno == EINTR)
      continue;
    // A write of 0 bytes sets no errno, so it is reported as a full disk.
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      // Needed only when part of the line got out. With 80 bytes to write and 30 written, left is
      // 50 and the file is cut back to start. Cutting does not move the file position, so it is
      // set back too; a later write would otherwise leave a gap of zero bytes.
      if (start >= 0 && left < static_cast<std::size_t>(Line.size()) &&
          sysio::Ftruncate(Log, start) == 0)
        (void)::lseek(Log, start, SEEK_SET);
      // The calls above may have changed errno, and the callers read the cause of the failure from
      // it.
      errno = error;
      return false;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// This type is one that a signal handler may write. It holds the number of the latest signal, 0
// for none.
volatile std::sig_atomic_t StopSignal = 0;

extern "C" void NoteStopSignal(int Signal) {
  StopSignal = Signal;
}

// While acting, SIGINT, SIGTERM and SIGHUP only ask to stop after the current step.
class TStopSignals {
public:
  // The flag is cleared before the handlers are installed, so a signal from an earlier run does
  // not stop this one. No SA_RESTART is set, so a blocking call can end with EINTR; WriteLogLine
  // repeats its write in that case.
  TStopSignals() {
    StopSignal = 0;
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(Signals); ++i)
      ::sigaction(Signals[i], &action, &FOld[i]);
  }
  ~TStopSignals() {
    for (std::size_t i = 0; i < std::size(Signals); ++i)
      ::sigaction(Signals[i], &FOld[i], nullptr);
  }
  // A copy would put the old handlers back a second time, and too early.
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

private:
  static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
  // The previous handlers, at the same index as their signal in Signals.
  struct sigaction FOld[std::size(Signals)]{};
};

QString RuleText(const TKeepRule& Rule) {
  const QString folder = EscapePathText(Rule.Folder);
  return Rule.Kind == TKeepRuleKind::Inside ? QStringLiteral("inside:") + folder
                                            : QStringLiteral("outside:") + folder;
}

} // namespace

// A log that was never closed is dropped together with its temporary file. After a Close the
// handle is -1, so a temporary file that a failed Close(true) left behind stays on disk.
TActionLog::~TActionLog() {
  if (FHandle >= 0)
    (void)Close(false);
}

// An existing target that is no regular file, such as a device or a pipe, is written directly,
// because the final rename would replace it by a file. FTemporary then stays empty, which tells
// Close that there is nothing to rename.
bool TActionLog::Open(const std::string& Path) {
  FPath = Path;
  struct stat info {};
  if (::stat(Path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    FHandle = sysio::Open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    return FHandle >= 0;
  }
  static constexpr char Letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Only a name already taken leads to another try; any other error returns at once with errno set
  // for the caller.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The temporary name lies beside Path in the same folder, so that the rename does not have to
    // cross file systems.
    std::string name = Path + '.';
    // sizeof counts the closing zero byte: 63 - 1 = 62 letters and digits, and bounded excludes
    // its limit, which gives the indexes 0 to 61.
    for (int i = 0; i < 6; ++i)
      name += Letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof Letters) - 1)];
    FHandle = sysio::Open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FHandle >= 0) {
      FTemporary = name;
      return true;
    }
    if (errno != EEXIST)
      return false;
  }
  return false;
}

// With Keep the log gets its final name, and false is returned with errno set if that fails.
// Without Keep the temporary file is removed and the result is true.
bool TActionLog::Close(bool Keep) {
  if (FHandle < 0)
    return !Keep;
  const int handle = FHandle;
  // Cleared before the descriptor is closed, so that neither a second call nor the destructor can
  // close it again.
  FHandle = -1;
  if (FTemporary.empty())
    return sysio::Close(handle) == 0 || !Keep;
  // EINVAL: a file system that cannot sync has nothing to wait for.
  bool ok = Keep && (sysio::Fsync(handle) == 0 || errno == EINVAL);
  // Saved because the close below may change errno. It matters only when the sync has failed.
  int error = errno;
  if (sysio::Close(handle) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // The rename comes after the sync and the close, so the previous log is replaced only by one
  // that was completely written. If it fails, FTemporary keeps its value and the lines can still
  // be found.
  if (ok && sysio::Rename(FTemporary.c_str(), FPath.c_str()) == 0) {
    FTemporary.clear();
    return true;
  }
  if (!Keep) {
    Discard();
    return true;
  }
  // Here ok means that only the rename failed, so errno is still its own; otherwise error holds
  // the cause from the sync or the close.
  if (ok)
    error = errno;
  errno = error;
  return false;
}

// Clearing the name makes a second call harmless. Unlink may change errno, so a caller that needs
// it must save it first.
void TActionLog::Discard() {
  if (!FTemporary.empty())
    (void)sysio::Unlink(FTemporary.c_str());
  FTemporary.clear();
}

bool FinishActionLog(TActionLog& Log, const TReclaimSummary& Summary, const std::string& LogName,
                     std::FILE* Messages) {
  // The log is given up only when writing it failed before any step began: LogFailed with Started
  // 0 gives Close(false). That returns true, and the caller still learns of the failure from
  // Summary.LogFailed. Once a step has begun, even an incomplete log is kept.
  if (Log.Close(!Summary.LogFailed || Summary.Started > 0))
    return true;
  const int error = errno;
  // Without a step begun the new file records nothing that happened: the previous log stays.
  if (Summary.Started == 0) {
    Log.Discard();
    std::fprintf(Messages, "tallyra-scan: cannot write the action log %s: %s\n",
                 qUtf8Printable(EscapePathText(LogName)), std::strerror(error));
  } else {
    std::fprintf(Messages,
                 "tallyra-scan: the action log %s could not be saved (%s); its lines are in %s\n",
                 qUtf8Printable(EscapePathText(LogName)), std::strerror(error),
                 qUtf8Printable(EscapePathText(Log.Temporary())));
  }
  return false;
}

// Log may be negative for no log. Leaving the loop early still returns the counts gathered so far,
// with Signal or LogFailed telling why it stopped.
TReclaimSummary RunReclaim(TEngine& Engine, const TScanOptions& Options, std::FILE* Messages,
                           int Log) {
  TReclaimSummary summary;
  // DryRun wins over Yes when both are given.
  summary.Acted = Options.Yes && !Options.DryRun;
  TKeepRules rules = Options.Keep;
  if (rules.empty())
    rules.push_back({TKeepRuleKind::First, {}});
  const TReclaimPlan plan = PlanReclaim(Engine, rules);
  summary.Groups = plan.Groups;
  summary.Copies = static_cast<std::int64_t>(plan.Steps.size());
  summary.Reclaimable = plan.Bytes;
  for (const std::int32_t r : plan.UnmatchedRules)
    (void)WriteLine(Messages, QStringLiteral("--keep %1 holds no file of any group")
                                  .arg(RuleText(rules[static_cast<std::size_t>(r)]))
                                  .toUtf8());
  // A dry run goes on after the lines above, since it changes nothing.
  if (summary.Acted && !plan.UnmatchedRules.empty()) {
    // The user named the copies to keep by a folder that holds none: acting would keep
    // others than they meant.
    summary.Acted = false;
    summary.Refused = true;
    return summary;
  }
  const TActionWords words = WordsOf(Options.Action);
  // From here to the return the stop signals only set the flag; the destructor puts the old
  // handlers back on each way out.
  const TStopSignals stopSignals;
  for (const TReclaimStep& step : plan.Steps) {
    if (StopSignal != 0) {
      summary.Signal = StopSignal;
      break;
    }
    const QString path = EscapePathText(Engine.SameRows[step.Row].FileName);
    const QString kept = EscapePathText(Engine.SameRows[step.KeptRow].FileName);
    QJsonObject entry{
        {QStringLiteral("action"), QString::fromLatin1(ReclaimActionName(Options.Action))},
        {QStringLiteral("path"), path},
        {QStringLiteral("kept"), kept},
        {QStringLiteral("bytes"), static_cast<qint64>(step.Bytes)}};
    QString line;
    if (!summary.Acted) {
      // The refusals that can be known now are shown now, as the run would give them.
      if (const QString reason = ForeseenRefusal(Engine, step, Options.Action); !reason.isEmpty()) {
        ++summary.LeftAlone;
        entry.insert(QStringLiteral("result"), QStringLiteral("refused"));
        entry.insert(QStringLiteral("reason"), reason);
        line = QStringLiteral("%1: would be left alone: %2").arg(path, reason);
      } else {
        entry.insert(QStringLiteral("result"), QStringLiteral("planned"));
        line = QStringLiteral("%1: %2 (keeping %3)")
                   .arg(path, QString::fromLatin1(words.Planned), kept);
      }
    } else {
      // A line before the step too, so that a run killed between the change and its "done"
      // line still names every file it may have changed.
      QJsonObject started = entry;
      started.insert(QStringLiteral("result"), QStringLiteral("started"));
      // When the "started" line cannot be written the step is not begun, so Started is raised only
      // afterwards. It counts attempts, including those that ReclaimStep then refuses.
      if (Log >= 0 && !WriteLogLine(Log, QJsonDocument(started).toJson(QJsonDocument::Compact))) {
        summary.LogFailed = true;
        summary.LogError = errno;
        break;
      }
      ++summary.Started;
      const TReclaimResult result = ReclaimStep(Engine, step, Options.Action, Options.Replace);
      if (result.Ok) {
        // Bytes moved to the trash are counted apart from reclaimed ones: a 4096 byte copy adds
        // 4096 to Trashed and nothing to Reclaimed. For the other actions the bytes count only
        // when the result says they were freed.
        if (Options.Action == TReclaimAction::Trash)
          summary.Trashed += step.Bytes;
        else if (result.Freed)
          summary.Reclaimed += step.Bytes;
        entry.insert(QStringLiteral("result"), QStringLiteral("done"));
        if (!result.TrashedAs.empty())
          entry.insert(QStringLiteral("trashed_as"), EscapePathText(result.TrashedAs));
        else
          entry.insert(QStringLiteral("freed"), result.Freed);
        line = QStringLiteral("%1: %2 (kept %3)").arg(path, QString::fromLatin1(words.Done), kept);
      } else {
        ++summary.LeftAlone;
        entry.insert(QStringLiteral("result"), QStringLiteral("refused"));
        entry.insert(QStringLiteral("reason"), result.Reason);
        line = QStringLiteral("%1: left alone: %2").arg(path, result.Reason);
      }
    }
    // At this point the step may already have changed a file, so its message line is still written
    // before the run stops.
    if (Log >= 0 && !WriteLogLine(Log, QJsonDocument(entry).toJson(QJsonDocument::Compact))) {
      summary.LogFailed = true;
      summary.LogError = errno;
      (void)WriteLine(Messages, line.toUtf8());
      break;
    }
    (void)WriteLine(Messages, line.toUtf8());
  }
  // EINVAL and EROFS are what fsync gives for a target that cannot be synced, such as some special
  // files, and are no loss. After an earlier log failure the sync is skipped, so that LogError
  // keeps the first cause.
  if (Log >= 0 && !summary.LogFailed && sysio::Fsync(Log) != 0 && errno != EINVAL &&
      errno != EROFS) {
    summary.LogFailed = true;
    summary.LogError = errno;
  }
  return summary;
}

// The first four figures are always given, the trash and left-alone parts only when above zero. In
// a dry run LeftAlone counts the refusals foreseen.
QString ReclaimSummaryLine(const TReclaimSummary& Summary) {
  QString line =
      QStringLiteral("%1 groups, %2 copies, %3 reclaimable, %4 reclaimed")
          .arg(Summary.Groups)
          .arg(Summary.Copies)
          .arg(SizeToText(Summary.Reclaimable, ofPlain), SizeToText(Summary.Reclaimed, ofPlain));
  if (Summary.Trashed > 0)
    line += QStringLiteral(", %1 moved to the trash").arg(SizeToText(Summary.Trashed, ofPlain));
  if (Summary.LeftAlone > 0)
    line += QStringLiteral(", %1 copies left alone").arg(Summary.LeftAlone);
  if (!Summary.Acted)
    line += QStringLiteral(" (dry run: nothing was changed; --yes acts)");
  return line;
}

} // namespace tallyra
