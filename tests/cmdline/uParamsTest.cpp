/*
 * Tests the table of command line parameters: which registered procedure a text reaches, with what
 * value, and what is logged when none fits. The fixture's procedures and hooks write to Calls,
 * while Log and Dialog collect messages and dialogs, so a test feeds in texts and compares these
 * records. The table, the hooks and the path resolver are shared by the whole process, so they
 * have to be reset around each test. The tests of TerminalAnswer and of the built-in path lookup
 * work without the fixture.
 */
#include "cmdline/uParams.h"

#include "storage/uFiles.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tallyra {
namespace {

using test::RecordingLog;
using test::ScriptedResponder;

// A fresh table with "Log", "--file" and the default parameters, recording what reaches them.
class ParamsTest : public ::testing::Test {
protected:
  // The table is emptied first, since entries left by another test would also match. The
  // procedures capture this fixture and must not stay registered after it is gone.
  void SetUp() override {
    ClearParams();
    RegisterParam(QStringLiteral("Log"), QStringLiteral("Logging level"),
                  [this](const QString& v) { Calls << QStringLiteral("Log:") + v; });
    RegisterParam(QStringLiteral("--file"), QStringLiteral("Search path"),
                  [this](const QString& v) { Calls << QStringLiteral("file:") + v; });
    SetDefaultParamHooks({[this] { Calls << QStringLiteral("minimize"); },
                          [this] { Calls << QStringLiteral("exit"); }});
    RegisterDefaultParams();
    // Relative paths are looked up in the temporary tree, so the result does not depend on the
    // current folder. An empty string means that the path was not found.
    SetParamPathResolver([this](const QString& p) {
      const QString path = QDir::isAbsolutePath(p) ? p : QString::fromStdString(Tree.Path("")) + p;
      return QFileInfo::exists(path) ? path : QString();
    });
  }
  // The resolver and the hooks hold a pointer to this fixture, as the registered procedures do, so
  // all of them are dropped before it is destroyed.
  void TearDown() override {
    ClearParams();
    SetParamPathResolver({});
    SetDefaultParamHooks({});
  }

  test::TempTree Tree;
  RecordingLog Log;
  ScriptedResponder Dialog;
  QStringList Calls;
};

TEST_F(ParamsTest, SwitchesMatchByPrefixWithoutRegardToCase) {
  // A switch starts with one or two dashes or a slash. Quotes around the whole text or around the
  // value are removed, and a switch without a value passes an empty string, as "-LOG" does.
  const std::pair<const char*, const char*> cases[] = {{"-Log=2", "Log:2"},
                                                       {"/log2", "Log:2"},
                                                       {"-LOG", "Log:"},
                                                       {"-Log=\"x y\"", "Log:x y"},
                                                       {"/Log=Debug", "Log:Debug"},
                                                       {"\"-Log=3\"", "Log:3"},
                                                       {"-Minimized", "minimize"},
                                                       {"--minimized", "minimize"},
                                                       {"--Log=4", "Log:4"},
                                                       {"-exit", "exit"}};
  for (const auto& [param, call] : cases) {
    // Emptied in each round, so the comparison below demands exactly one call per text.
    Calls.clear();
    ReadParam(QString::fromUtf8(param));
    EXPECT_EQ(Calls, QStringList{QString::fromUtf8(call)}) << param;
  }
}

TEST_F(ParamsTest, HelpAndItsPrefixesShowTheTable) {
  ReadParam(QStringLiteral("-Help"));
  // A longer text that begins with the parameter's name matches too, and for help it does so even
  // without a switch character, as the next line shows.
  ReadParam(QStringLiteral("-Helpme"));
  ReadParam(QStringLiteral("Helpme"));
  ASSERT_EQ(Dialog.Requests.size(), 3u);
  const QString help = Dialog.Requests[0].Text;
  EXPECT_TRUE(
      help.startsWith(QStringLiteral("Parameter\tDescription\n") + QString(78, '-') + "\n"));
  EXPECT_TRUE(help.contains(QStringLiteral("Log\t\tLogging level\n")));
  EXPECT_TRUE(help.contains(QStringLiteral("--file\t\tSearch path\n")));
  // The default parameters are registered after the fixture's own and Exit comes last, so its line
  // ends the table, followed by a single full stop.
  EXPECT_TRUE(help.endsWith(QStringLiteral("Exit\t\tExits program\n.")));
  EXPECT_EQ(Log.At(mlInformation).size(), 3);
}

TEST(TerminalAnswer, HelpAndVersionAloneAnswerEverythingElseGoesToTheWindow) {
  // The first entry is the program's own name, so help or version has to be the one argument after
  // it. An empty answer means that the terminal has nothing to print.
  const QString help = TerminalAnswer({"tallyra", "--help"}, "1.2.3");
  EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: tallyra"))) << help.toStdString();
  EXPECT_TRUE(help.contains(QStringLiteral("-Minimized")));
  EXPECT_TRUE(help.endsWith('\n'));
  EXPECT_EQ(TerminalAnswer({"tallyra", "--version"}, "1.2.3"), QStringLiteral("tallyra 1.2.3\n"));
  // The program's own forms, other switches and longer command lines are the window's.
  for (const QStringList& line :
       {QStringList{"tallyra"}, QStringList{"tallyra", "-Help"}, QStringList{"tallyra", "--he"},
        QStringList{"tallyra", "--help", "/tmp"}, QStringList{"tallyra", "/tmp"}})
    EXPECT_TRUE(TerminalAnswer(line, "1.2.3").isEmpty()) << line.join(' ').toStdString();
}

TEST_F(ParamsTest, LoneSwitchCharactersAndEmptyTextsDoNothing) {
  // Nothing is left of these texts once quotes and switch characters are removed. "/" is an
  // existing folder, yet it counts as a bare switch character and does not reach the file
  // parameter.
  for (const char* param : {"-", "--", "/", "", "\"\"", "\"-\""})
    ReadParam(QString::fromUtf8(param));
  EXPECT_TRUE(Calls.isEmpty());
  EXPECT_TRUE(Dialog.Requests.empty());
}

TEST_F(ParamsTest, BarePathsGoToTheFileParameterAsWritten) {
  Tree.MakeFolder("My Files");
  Tree.WriteFile("quote\"d", "x");
  // The quotes are removed, but the procedure gets the relative name as written, not the full path
  // that the resolver found.
  ReadParam(QStringLiteral("\"My Files\""));
  ReadParam(QString::fromStdString(Tree.Path("My Files")));
  EXPECT_EQ(Calls,
            (QStringList{QStringLiteral("file:My Files"),
                         QStringLiteral("file:") + QString::fromStdString(Tree.Path("My Files"))}));
  Calls.clear();
  // These arguments are already split, so a quote inside one is part of the file name and has to
  // stay. The first entry, the program's name, is skipped.
  ReadCommandArguments({QStringLiteral("tallyra"), QString::fromStdString(Tree.Path("quote\"d"))});
  EXPECT_EQ(Calls,
            QStringList{QStringLiteral("file:") + QString::fromStdString(Tree.Path("quote\"d"))});
}

TEST_F(ParamsTest, UnknownTextsAreWarnedAbout) {
  ReadParam(QStringLiteral("missing-folder"));
  ReadParam(QStringLiteral("-Verbose"));
  // A leading slash also marks a switch. As no such path exists, the text is reported as an
  // unknown switch without its slash, while an existing absolute path goes to the file parameter.
  ReadParam(QStringLiteral("/no/such/path"));
  // With a file parameter in the table, a bare number is looked up as a path like other bare
  // texts.
  ReadParam(QStringLiteral("42"));
  const QStringList warnings = Log.At(mlWarning);
  ASSERT_EQ(warnings.size(), 4);
  EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Command line file '")));
  EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("missing-folder' not found.")));
  EXPECT_EQ(warnings[1], QStringLiteral("Illegal 'Verbose' command line parameter."));
  EXPECT_EQ(warnings[2], QStringLiteral("Illegal 'no/such/path' command line parameter."));
  EXPECT_TRUE(warnings[3].startsWith(QStringLiteral("Command line file '")));
}

TEST_F(ParamsTest, ANulInsideAnArgumentRefusesItAlthoughThePartBeforeExists) {
  Tree.MakeFolder("data");
  const QString folder = QString::fromStdString(Tree.Path("data"));
  // A system call that takes a C string stops at the zero character and would find the existing
  // folder "data". The whole argument has to be refused instead, and the warning shows the
  // character as \0.
  ReadCommandArguments({QStringLiteral("tallyra"), folder + QChar(0) + QStringLiteral("/elsewhere"),
                        QStringLiteral("data") + QChar(0)});
  EXPECT_EQ(Calls, QStringList());
  EXPECT_EQ(Log.At(mlWarning),
            (QStringList{QStringLiteral("Illegal '") + folder +
                             QStringLiteral("\\0/elsewhere' command line parameter."),
                         QStringLiteral("Illegal 'data\\0' command line parameter.")}));
}

TEST_F(ParamsTest, WithoutAFileParameterABarePathIsIllegal) {
  // This removes "--file" as well. The folder exists, so the warning can only come from the
  // missing parameter.
  ClearParams();
  Tree.MakeFolder("data");
  ReadParam(QStringLiteral("data"));
  EXPECT_EQ(Log.At(mlWarning),
            QStringList{QStringLiteral("Illegal 'data' command line parameter.")});
}

TEST_F(ParamsTest, CommandLineTokensKeepQuotedSpaces) {
  Tree.MakeFolder("My Files");
  // The first token is the program and is skipped, and the double space yields no empty parameter.
  // The final "x" names no existing file, so it adds no call.
  ReadCommandLine(QStringLiteral("tallyra \"My Files\" -Minimized  /Log=Debug x"));
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("file:My Files"), QStringLiteral("minimize"),
                                QStringLiteral("Log:Debug")}));
  EXPECT_EQ(Log.At(mlInformation).value(0),
            QStringLiteral("Reading command line: tallyra \"My Files\" -Minimized  /Log=Debug x"));
  Calls.clear();
  ReadCommandLine(QStringLiteral("tallyra"));
  ReadCommandLine(QString());
  EXPECT_TRUE(Calls.isEmpty());
}

TEST_F(ParamsTest, AThrowingProcedureIsLoggedAndReadingGoesOn) {
  // The exception must not leave ReadCommandLine: it becomes a log entry, and the "-Exit" after it
  // still runs.
  RegisterParam(QStringLiteral("Boom"), QString(),
                [](const QString&) { throw std::runtime_error("broken"); });
  ReadCommandLine(QStringLiteral("tallyra -Boom -Exit"));
  EXPECT_EQ(Calls, QStringList{QStringLiteral("exit")});
  EXPECT_EQ(Log.At(mlFatalError), QStringList{QStringLiteral("broken in class 'TParams'")});
}

TEST_F(ParamsTest, BareNumbersReachTheNumberParameterOnlyWithoutAFileParameter) {
  auto number = [this](const QString& v) { Calls << QStringLiteral("number:") + v; };
  RegisterParam(QStringLiteral("--number"), QString(), number);
  ReadParam(QStringLiteral("42")); // the file parameter looks first: not found
  EXPECT_TRUE(Calls.isEmpty());
  // Without the file parameter the same text "42" now reaches the number parameter.
  ClearParams();
  RegisterParam(QStringLiteral("--number"), QString(), number);
  ReadParam(QStringLiteral("42"));
  ReadParam(QStringLiteral("-42")); // a switch is never a number
  EXPECT_EQ(Calls, QStringList{QStringLiteral("number:42")});
  // One warning is for the first "42", which was not found as a file, the other for "-42".
  EXPECT_EQ(Log.At(mlWarning).size(), 2);
}

} // namespace
} // namespace tallyra

namespace tallyra {
namespace {

TEST(ReadParamPaths, RelativePathsAreTakenFromTheProgramFolderThenTheCurrentOne) {
  test::TempTree tree;
  test::RecordingLog log;
  // The program folder and the current folder belong to the whole process, so both are saved here
  // and put back at the end.
  const std::string savedProgram = ProgramFolder;
  const QString savedCurrent = QDir::currentPath();
  ProgramFolder = tree.MakeFolder("program") + "/";
  // "beside" exists only in the program folder and "here" only in the current one, so each proves
  // one of the two places.
  tree.MakeFolder("program/beside");
  tree.MakeFolder("work/here");
  QDir::setCurrent(QString::fromStdString(tree.Path("work")));

  ClearParams();
  QStringList calls;
  // The procedure refers to a local variable, so the table must be cleared before this test
  // returns.
  RegisterParam(QStringLiteral("--file"), QString(), [&](const QString& v) { calls << v; });
  ReadParam(QStringLiteral("beside"));
  ReadParam(QStringLiteral("here"));
  ReadParam(QStringLiteral("nowhere"));
  EXPECT_EQ(calls, (QStringList{QStringLiteral("beside"), QStringLiteral("here")}));
  // A path found in neither place is reported as if in the program folder, the first one tried.
  EXPECT_EQ(log.At(mlWarning), QStringList{QStringLiteral("Command line file '") +
                                           QString::fromStdString(tree.Path("program/nowhere")) +
                                           QStringLiteral("' not found.")});

  ClearParams();
  // The current folder is moved back before the temporary tree goes out of scope. The checks above
  // are all EXPECT, so a failed one still reaches these lines.
  QDir::setCurrent(savedCurrent);
  ProgramFolder = savedProgram;
}

} // namespace
} // namespace tallyra
