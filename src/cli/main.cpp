// tallyra-scan: the headless scanner. Runs one scan with the checks chosen on the command
// line and prints the result pages on standard output; questions that a window would ask
// are answered "no" and echoed on standard error. A run that cannot get memory ends with
// exit code 4 (see ScanOutOfMemory below).

#include "ProjectVersion.h"
#include "cli/uScanActions.h"
#include "cli/uScanOptions.h"
#include "cli/uTerminalView.h"
#include "log/uMsg.h"
#include "scan/uEngine.h"
#include "scan/uScanReport.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

// The exit code of a run that ran out of memory.
constexpr int ExitOutOfMemory = 4;

// Where the run is; an allocation failure tells the user what of the output can be trusted.
enum class TStage { Scanning, Acting };
TStage Stage = TStage::Scanning;

int Scan(int argc, char** argv);

// The message for a run stopped by a failed allocation. It is written without allocating:
// the report is built whole in memory and written only after the scan, so a run that stops
// while scanning or building it has written nothing of it; one that stops while acting has
// written the whole report and every finished step.
void ScanOutOfMemory() {
  std::fputs(Stage == TStage::Scanning
                 ? "tallyra-scan: out of memory: the scan stopped and no report was written\n"
                 : "tallyra-scan: out of memory: acting on the copies stopped; the report and "
                   "the steps listed before this line are complete\n",
             stderr);
}

} // namespace

int main(int argc, char** argv) {
  try {
    return Scan(argc, argv);
  } catch (const std::bad_alloc&) {
    ScanOutOfMemory();
    return ExitOutOfMemory;
  }
}

namespace {

int Scan(int argc, char** argv) {
  using namespace tallyra;
  QCoreApplication app(argc, argv);

  std::vector<std::string> args(argv + 1, argv + argc);
  TScanOptions options;
  QString error;
  if (!ParseScanOptions(args, options, error)) {
    std::fprintf(stderr, "tallyra-scan: %s\nTry 'tallyra-scan --help'.\n", qUtf8Printable(error));
    return 2;
  }
  if (options.Help) {
    std::fputs(qUtf8Printable(ScanUsage()), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("tallyra-scan %s\n", TALLYRA_VERSION_TEXT);
    return 0;
  }
  // A reader that goes away makes writes fail with EPIPE, which ends the run with exit code
  // 3 like any other failed write, instead of killing it in the middle of an action.
  std::signal(SIGPIPE, SIG_IGN);
  // The folders of the keep rules are resolved once, before anything is scanned.
  if (std::string missing; options.ActionGiven && !ResolveKeepRules(options.Keep, missing)) {
    std::fprintf(stderr, "tallyra-scan: --keep: no such folder: %s\nTry 'tallyra-scan --help'.\n",
                 qUtf8Printable(EscapePathText(missing)));
    return 2;
  }

  SetHeadlessEcho(true);
  TTerminalView view(options, options.Progress && isatty(STDERR_FILENO));
  TEngine engine(view);
  view.SetModel(&engine);
  engine.TraceKnownMismatches = options.Trace;
  engine.OneFileSystem = options.OneFileSystem;
  engine.Filter = options.Filter;
  // For measuring: the number of reader threads (1-64) instead of the one chosen by the disk.
  if (const char* readers = std::getenv("TALLYRA_READERS"))
    engine.ReadThreads = static_cast<std::uint32_t>(std::clamp(std::atoi(readers), 0, 64));
  engine.RefreshDrives();
  try {
    engine.StartScan();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallyra-scan: %s\n", e.what());
    return 2;
  }

  const std::int64_t unreadable = UnreadableCount(engine);
  // The fdupes form has no place for them: the entries that could not be read go to
  // standard error, once each, with their count.
  if (options.Output == TOutputKind::Fdupes)
    for (const QString& line : ErrorLines(engine))
      std::fprintf(stderr, "%s\n", qUtf8Printable(line));
  if (unreadable > 0)
    std::fprintf(stderr, "tallyra-scan: files or folders that could not be read: %lld\n",
                 static_cast<long long>(unreadable));

  const std::string report = ScanReport(engine, options.Output);
  if (!WriteReport(stdout, report)) {
    std::fprintf(stderr, "tallyra-scan: cannot write the report: %s\n", std::strerror(errno));
    return 3;
  }
  if (!options.ActionGiven)
    return unreadable > 0 ? 1 : 0;
  Stage = TStage::Acting;

  // The action log is opened before anything is done, so that no action goes unrecorded.
  TActionLog log;
  if (!options.ActionLog.empty() && !log.Open(options.ActionLog)) {
    std::fprintf(stderr, "tallyra-scan: cannot write the action log %s: %s\n",
                 qUtf8Printable(EscapePathText(options.ActionLog)), std::strerror(errno));
    return 3;
  }
  const TReclaimSummary summary = RunReclaim(engine, options, stderr, log.Handle());
  if (!options.ActionLog.empty() && !FinishActionLog(log, summary, options.ActionLog, stderr))
    return 3;
  if (summary.Refused) {
    std::fprintf(stderr, "tallyra-scan: nothing was done: a --keep folder holds no file of any "
                         "group\n");
    return 2;
  }
  std::fprintf(stderr, "tallyra-scan: %s\n", qUtf8Printable(ReclaimSummaryLine(summary)));
  if (summary.LogFailed) {
    std::fprintf(stderr,
                 "tallyra-scan: the action log %s could not be written (%s): acting "
                 "stopped\n",
                 qUtf8Printable(EscapePathText(options.ActionLog)),
                 std::strerror(summary.LogError));
    return 3;
  }
  if (summary.Signal != 0) {
    std::fprintf(stderr, "tallyra-scan: stopped by signal %d after the step in progress\n",
                 summary.Signal);
    return 128 + summary.Signal;
  }
  return unreadable > 0 || summary.LeftAlone > 0 ? 1 : 0;
}

} // namespace
