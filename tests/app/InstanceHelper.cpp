// A program in the single-instance role for the tests with two real processes. The first
// start prints "READY" and waits (at most 20 s, exit code 3) for a later start's "--file"
// argument, prints "FILE:" + the path and ends with exit code 0; a later start hands its
// command line over and ends with exit code 1.

#include "app/uMultiIns.h"
#include "cmdline/uParams.h"
#include "storage/uFiles.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void Say(const QString& Text) {
  std::fputs((Text + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using namespace tallyra;
  InitPaths();
  RegisterParam(QStringLiteral("--file"), QString(), [](const QString& Value) {
    Say(QStringLiteral("FILE:") + Value);
    QCoreApplication::exit(0);
  });
  SetInstanceActivateHook([] { Say(QStringLiteral("ACTIVATE")); });
  if (!InitInstance())
    return 1;
  Say(QStringLiteral("READY"));
  QTimer::singleShot(20'000, [] { QCoreApplication::exit(3); });
  const int result = QCoreApplication::exec();
  FinalizeInstance();
  return result;
}
