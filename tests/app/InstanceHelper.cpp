// A program in the single-instance role for the tests with two real processes. The first
// start prints "READY" and waits (at most 20 s, exit code 3) for a later start's "--file"
// argument (or, with TALLYRA_HELPER_LATE set, becomes ready for it only 1 s later), prints "FILE:"
// + the path and ends with exit code 0; a later start hands its command line over and ends with
// exit code 1. Warnings of the log are printed as "LOG:" + the line.

#include "app/uMultiIns.h"
#include "cmdline/uParams.h"
#include "log/uLog.h"
#include "storage/uFiles.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void Say(const QString& Text) {
  std::fputs((Text + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

class TPrintedLog final : public tallyra::TLogger {
public:
  TPrintedLog() { FLoggingLevel = tallyra::mlWarning; }
  void Add(const QString& Line, tallyra::TMessageLevel MessageLevel) override {
    Add(0, Line, MessageLevel);
  }
  void Add(tallyra::TDateTime, const QString& Line, tallyra::TMessageLevel MessageLevel) override {
    if (MessageLevel >= FLoggingLevel)
      Say(QStringLiteral("LOG:") + Line);
  }
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using namespace tallyra;
  InitPaths();
  TPrintedLog log;
  MainLog = &log;
  // With TALLYRA_HELPER_LATE set, the parameter and the activation come 1 s after READY, as
  // in the program, where the main window registers "--file" after the start-up steps.
  const auto becomeReady = [] {
    RegisterParam(QStringLiteral("--file"), QString(), [](const QString& Value) {
      Say(QStringLiteral("FILE:") + Value);
      QCoreApplication::exit(0);
    });
    SetInstanceActivateHook([] { Say(QStringLiteral("ACTIVATE")); });
  };
  const bool late = qEnvironmentVariableIsSet("TALLYRA_HELPER_LATE");
  if (!late)
    becomeReady();
  if (!InitInstance())
    return 1;
  Say(QStringLiteral("READY"));
  if (late)
    QTimer::singleShot(1000, becomeReady);
  QTimer::singleShot(20'000, [] { QCoreApplication::exit(3); });
  const int result = QCoreApplication::exec();
  FinalizeInstance();
  MainLog = nullptr;
  return result;
}
