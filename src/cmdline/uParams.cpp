/*
 * Keeps a table of named switches with their procedures and runs the one an argument selects.
 * ReadCommandLine splits a whole line, ReadCommandArguments takes arguments that are already
 * split, and both pass everything after the program name to ReadParam, which decides between a
 * switch, an existing path and a number. Switches must be registered before a line is read. The
 * table, its two special indexes, the hooks and the path resolver are shared by all functions here
 * without a lock, so calls belong on one thread.
 */
#include "cmdline/uParams.h"

#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <vector>

namespace tallyra {

namespace {

struct TParam {
  QString Name;
  QString Description;
  TParamProcedure Procedure;
};

// Built on the first call, so it is ready however early RegisterParam runs.
std::vector<TParam>& Params() {
  static std::vector<TParam> params;
  return params;
}

// Positions in Params(), or -1 when there is no such entry. They stay right because entries are
// only appended, until ClearParams resets everything.
int FileParamIndex = -1;
int NumberParamIndex = -1;
// Read when a switch runs, not when it is registered, so the hooks may be set after
// RegisterDefaultParams.
TDefaultParamHooks DefaultHooks;

// A stored path expands against the program's folder; a relative text that names nothing
// there is also looked up in the current folder, where a user of a shell means it.
// Paths on the command line are in the path list's edit form (bytes that are not UTF-8 as
// "\xHH", see PathToEditText).
QString DefaultResolve(const QString& param) {
  const std::string path = EditTextToPath(param);
  const std::string expanded = ExpandPath(path);
  if (FileExistsExpanded(expanded) || FolderExistsExpanded(expanded))
    return PathToEditText(expanded);
  // An absolute path has no second meaning in the current folder, so the search ends. An empty
  // result stands for "not found".
  if (!path.empty() && path.front() == '/')
    return QString();
  // Joined as bytes in the file system's encoding, since path holds raw bytes too: "docs" in /tmp
  // is tried as "/tmp/docs".
  const std::string inCurrent = QFile::encodeName(QDir::currentPath()).toStdString() + "/" + path;
  return FileExistsExpanded(inCurrent) || FolderExistsExpanded(inCurrent)
             ? PathToEditText(inCurrent)
             : QString();
}

TParamPathResolver& PathResolver() {
  static TParamPathResolver resolver = DefaultResolve;
  return resolver;
}

// Removes at most one quote at each end, and each end by itself, so an unpaired quote goes too.
void RemoveOuterQuotes(QString& text) {
  if (text.startsWith(QLatin1Char('"')))
    text.remove(0, 1);
  if (text.endsWith(QLatin1Char('"')))
    text.chop(1);
}

// Exceptions end here and are reported, so one failing switch does not keep the following
// arguments from being read.
void Call(const TParam& param, const QString& value) {
  try {
    param.Procedure(value);
  } catch (const std::exception& e) {
    ReportException(e, "TParams");
  } catch (...) {
    ReportException(QStringLiteral("Unknown exception"), "TParams");
  }
}

} // namespace

void RegisterParam(const QString& Name, const QString& Description, TParamProcedure Procedure) {
  const int index = static_cast<int>(Params().size());
  // These two entries are found by index. ReadParam strips the leading dashes before it compares
  // names, so a typed "--file" does not match the entry of that name.
  if (Name == QStringLiteral("--file"))
    FileParamIndex = index;
  else if (Name == QStringLiteral("--number"))
    NumberParamIndex = index;
  QString name = Name;
  name.remove(QLatin1Char(' '));
  Params().push_back({name, Description, std::move(Procedure)});
}

void SetDefaultParamHooks(TDefaultParamHooks Hooks) {
  DefaultHooks = std::move(Hooks);
}

void RegisterDefaultParams() {
  RegisterParam(QStringLiteral("Help"), QStringLiteral("Displays this help dialog"),
                [](const QString&) { ShowParamHelp(); });
  RegisterParam(QStringLiteral("Minimized"), QStringLiteral("Minimizes application"),
                [](const QString&) {
                  if (DefaultHooks.Minimize)
                    DefaultHooks.Minimize();
                });
  RegisterParam(QStringLiteral("Exit"), QStringLiteral("Exits program"), [](const QString&) {
    if (DefaultHooks.Exit)
      DefaultHooks.Exit();
  });
}

// Splits at spaces outside quotes and leaves the quotes in the token: tallyra "/a b" -Exit gives
// three tokens, the second still quoted for ReadParam to strip. A quote that is never closed makes
// the rest of the line one token.
void ReadCommandLine(const QString& CommandLine) {
  MainLogAdd(QStringLiteral("Reading command line: ") + CommandLine, mlInformation);
  QStringList tokens;
  QString token;
  bool quoted = false;
  for (qsizetype i = 0; i < CommandLine.size(); ++i) {
    const QChar c = CommandLine.at(i);
    if (c == QLatin1Char('"'))
      quoted = !quoted;
    if (c == QLatin1Char(' ') && !quoted) {
      tokens << token;
      token.clear();
    } else {
      token += c;
    }
  }
  // The last token has no space behind it, so it is added here.
  if (!CommandLine.isEmpty())
    tokens << token;
  for (qsizetype i = 1; i < tokens.size(); ++i) {
    // Two spaces in a row give an empty token, which this drops together with single characters.
    if (tokens.at(i).size() >= 2)
      ReadParam(tokens.at(i));
  }
}

void ReadCommandArguments(const QStringList& Arguments) {
  MainLogAdd(QStringLiteral("Reading command line: ") + Arguments.join(QLatin1Char(' ')),
             mlInformation);
  for (qsizetype i = 1; i < Arguments.size(); ++i) {
    // The added quotes are the ones ReadParam removes, so the argument arrives as typed.
    if (Arguments.at(i).size() >= 2)
      ReadParam(QLatin1Char('"') + Arguments.at(i) + QLatin1Char('"'));
  }
}

void ReadParam(const QString& Param) {
  // Local copies, because an argument written as a switch clears both below.
  bool fileAllowed = FileParamIndex >= 0;
  bool numberAllowed = NumberParamIndex >= 0;
  QString param = Param;
  RemoveOuterQuotes(param);
  if (param.isEmpty())
    return;
  // A NUL ends a name for the file system, so the part before it would pass the existence
  // check while the whole text went on as a path. Only a command line handed over by a later
  // start can hold one.
  if (param.contains(QChar(0))) {
    Warning(QStringLiteral("Illegal %1 command line parameter."),
            {QString(param).replace(QChar(0), QStringLiteral("\\0"))});
    return;
  }

  // An absolute path also starts with "/": an existing one is a path, not a switch.
  const bool absolutePath = fileAllowed && param.size() > 1 && param.startsWith(QLatin1Char('/')) &&
                            !PathResolver()(param).isEmpty();
  if (!absolutePath) {
    if (param.front() == QLatin1Char('-') || param.front() == QLatin1Char('/')) {
      // "-name", "/name" and the GNU form "--name".
      param.remove(0, param.startsWith(QStringLiteral("--")) ? 2 : 1);
      // A lone "-", "--" or "/" is ignored without a message.
      if (param.isEmpty())
        return;
      // A text marked as a switch is never tried as a path or number; if no name matches, it ends
      // in the warning.
      fileAllowed = false;
      numberAllowed = false;
    }
    const QString upper = param.toUpper();
    // An entry matches when the text begins with its name in any letter case, and the first one
    // registered wins. A name that begins with another entry's name must therefore be registered
    // before it.
    for (const TParam& entry : Params()) {
      if (!upper.startsWith(entry.Name.toUpper()))
        continue;
      QString value = param.mid(entry.Name.size());
      if (value.startsWith(QLatin1Char('=')))
        value.remove(0, 1);
      // For -name="a b" the closing quote went with the outer quotes at the start, and this
      // removes the opening one, which leaves a b.
      RemoveOuterQuotes(value);
      // The procedure runs from its table entry, so it must not register or clear switches.
      Call(entry, value);
      return;
    }
  }

  if (fileAllowed) {
    // The resolver only decides whether the path exists; the procedure gets the text as given, not
    // the resolved path.
    if (!PathResolver()(param).isEmpty())
      Call(Params()[static_cast<std::size_t>(FileParamIndex)], param);
    else
      Warning(QStringLiteral("Command line file %1 not found."),
              {PathToText(ExpandPath(EditTextToPath(param)))});
  } else if (numberAllowed && !param.isEmpty() && param.front() >= QLatin1Char('0') &&
             param.front() <= QLatin1Char('9')) {
    // Only the first character was checked, so the procedure can receive a text such as "12ab".
    Call(Params()[static_cast<std::size_t>(NumberParamIndex)], param);
  } else {
    Warning(QStringLiteral("Illegal %1 command line parameter."), {param});
  }
}

QString ParamHelpText() {
  QString text = QStringLiteral("Parameter\tDescription\n") + QString(78, QLatin1Char('-')) +
                 QLatin1Char('\n');
  for (const TParam& entry : Params())
    text += entry.Name + QStringLiteral("\t\t") + entry.Description + QLatin1Char('\n');
  return text + QLatin1Char('.');
}

void ShowParamHelp() {
  Information(ParamHelpText());
}

// Answers only when the option is the sole argument and in lower case; an empty result means there
// is nothing to print. With a path beside it, "--help" is left to ReadParam, where it matches the
// Help switch.
QString TerminalAnswer(const QStringList& Arguments, const QString& Version) {
  if (Arguments.size() != 2)
    return {};
  if (Arguments.at(1) == QStringLiteral("--version"))
    return QStringLiteral("tallyra ") + Version + QLatin1Char('\n');
  if (Arguments.at(1) != QStringLiteral("--help"))
    return {};
  return QStringLiteral(
      "Usage: tallyra [SWITCH]... [PATH]...\n"
      "Opens the Tallyra window. Each PATH (a file or folder) is added to the search path\n"
      "list; a second start hands its command line to the window that runs already.\n"
      "\n"
      "  -Help         show the program's switches in a message\n"
      "  -Minimized    start with the window minimised\n"
      "  -Exit         close the program (the one that runs already, too)\n"
      "  --help        print this help and exit\n"
      "  --version     print the version and exit\n"
      "\n"
      "A switch may start with \"-\", \"--\" or \"/\", may be shortened (\"-min\") and is\n"
      "read without regard to case. For scans without a window, see tallyra-scan --help.\n");
}

// The indexes must be reset with the table, or ReadParam would use them on an empty one. Hooks and
// resolver are kept.
void ClearParams() {
  Params().clear();
  FileParamIndex = -1;
  NumberParamIndex = -1;
}

// An empty Resolver brings back the default, so ReadParam can call the resolver without a test.
void SetParamPathResolver(TParamPathResolver Resolver) {
  PathResolver() = Resolver ? std::move(Resolver) : TParamPathResolver(DefaultResolve);
}

} // namespace tallyra
