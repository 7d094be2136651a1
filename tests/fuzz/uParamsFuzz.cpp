// libFuzzer harness for the program's command line: each input is an argument vector (one
// argument per line, the program first), read as the shell passes it and as one command-line
// text, with the standard switches, a switch with a value, bare paths and bare numbers
// registered. Property: what reaches the path procedure holds no NUL, which the file system
// would read as the end of the name.

#include "FuzzSupport.h"
#include "cmdline/uParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  static const bool registered = [] {
    RegisterDefaultParams();
    RegisterParam(QStringLiteral("Log"), QStringLiteral("Log level"), [](const QString&) {});
    RegisterParam(QStringLiteral("--file"), QStringLiteral("A search path"),
                  [](const QString& Value) { TALLYRA_FUZZ_CHECK(!Value.contains(QChar(0))); });
    RegisterParam(QStringLiteral("--number"), QStringLiteral("A number"), [](const QString&) {});
    return true;
  }();
  (void)registered;
  const QStringList args = fuzz::ToStringList(fuzz::InputArguments(Data, Size));
  ReadCommandArguments(args);
  ReadCommandLine(args.join(QLatin1Char(' ')));
  (void)TerminalAnswer(args, QStringLiteral("1.2.3"));
  return 0;
}
