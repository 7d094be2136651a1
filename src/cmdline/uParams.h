#pragma once

// The table of named command-line parameters, the reader that routes a command line through
// it, and its help text.
//
// A switch starts with "-", "--" or "/" and is matched by prefix, without regard to case, against
// the registered names in registration order ("-Log=2", "/log2" and "-LOG" all reach "Log").
// A bare argument naming an existing file or folder goes to the procedure registered under
// "--file", a bare number to the one under "--number"; anything else is warned about.
// Exceptions raised by a procedure are logged and the next argument is read.

#include <QString>
#include <QStringList>

#include <functional>

namespace tallyra {

using TParamProcedure = std::function<void(const QString& Value)>;

// Adds a parameter; spaces are removed from the name. "--file" and "--number" are reserved
// for bare paths and numbers.
void RegisterParam(const QString& Name, const QString& Description, TParamProcedure Procedure);

// What "Minimized" and "Exit" do is up to the application shell, which installs it here;
// until then they do nothing.
struct TDefaultParamHooks {
  std::function<void()> Minimize;
  std::function<void()> Exit;
};
void SetDefaultParamHooks(TDefaultParamHooks Hooks);
// Registers "Help", "Minimized" and "Exit".
void RegisterDefaultParams();

// Reads a whole command line whose first token is the program: tokens end at spaces outside
// double quotes, the quotes stay in the token, tokens shorter than two characters are
// ignored.
void ReadCommandLine(const QString& CommandLine);
// Reads an argument vector as the shell passed it (the program first). Each argument is read
// whole, so paths holding spaces or quotes arrive unchanged.
void ReadCommandArguments(const QStringList& Arguments);
// Reads one argument.
void ReadParam(const QString& Param);

// The help text of the table; ShowParamHelp shows it with Information.
[[nodiscard]] QString ParamHelpText();
void ShowParamHelp();

// The answer to "--help" or "--version" given as the only argument (the GNU forms, for a
// terminal): the text to print on standard output before any window is made; empty for
// any other command line. Help names the program's own switches.
[[nodiscard]] QString TerminalAnswer(const QStringList& Arguments, const QString& Version);

// Forgets every registration (for tests and for a clean shutdown).
void ClearParams();

// How a bare argument is looked up: the expansion of the text as a stored path, then (for a
// relative text) the current folder. Returns the existing path or an empty text. The shell
// replaces it once the program's folders are known.
using TParamPathResolver = std::function<QString(const QString& Param)>;
void SetParamPathResolver(TParamPathResolver Resolver);

} // namespace tallyra
