// tallyra-scan: the headless scanner. Runs one scan with the checks chosen on the command
// line and prints the result pages on standard output; questions that a window would ask
// are answered "no" and echoed on standard error.

#include "ProjectVersion.h"
#include "cli/uScanOptions.h"
#include "cli/uScanReport.h"
#include "cli/uTerminalView.h"
#include "engine/uEngine.h"
#include "log/uMsg.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <unistd.h>

int main(int argc, char** argv) {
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

  SetHeadlessEcho(true);
  TTerminalView view(options, options.Progress && isatty(STDERR_FILENO));
  TEngine engine(view);
  view.SetModel(&engine);
  engine.TraceKnownMismatches = options.Trace;
  engine.RefreshDrives();
  try {
    engine.StartScan();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tallyra-scan: %s\n", e.what());
    return 2;
  }

  const std::string report = ScanReport(engine, options.Output);
  std::fwrite(report.data(), 1, report.size(), stdout);
  if (std::fflush(stdout) != 0)
    return 2;
  return UnreadableCount(engine) > 0 ? 1 : 0;
}
