/*
 * Checks the program's log: how level names are written and parsed, how the level filters
 * messages, and what the log file holds after opening, writing and closing. The level tests call
 * plain functions, while the file tests use a fixture that points the globals LogFileName and
 * ProgramFolder into a temporary tree. There a test may first place files in the tree, then calls
 * InitializeLog, adds messages through MainLogAdd and reads the file back as lines. MainLog is
 * shared by both groups, so a test has to leave it null for the next.
 */
#include "log/uLog.h"

#include "app/uProjectInfo.h"
#include "cmdline/uParams.h"
#include "storage/uFiles.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(MessageLevelStr, NamesEveryLevelAndGivesItsLetter) {
  const std::tuple<TMessageLevel, const char*, char> cases[] = {
      {mlConfirmation, "Confirmation", 'C'},
      {mlDebug, "Debug", 'D'},
      {mlInformation, "Information", 'I'},
      {mlWarning, "Warning", 'W'},
      {mlError, "Error", 'E'},
      {mlFatalError, "Fatal Error", 'F'},
      {mlNone, "None", 'N'}};
  for (const auto& [level, name, letter] : cases) {
    EXPECT_EQ(MessageLevelStr(level), QString::fromUtf8(name));
    // The letter is the first one of the name, so the seven names must start with different
    // letters; LinePattern below accepts just these.
    EXPECT_EQ(MessageLevelStr(level).front(), QLatin1Char(letter));
  }
}

// An empty or unknown text falls back to Information, and a leading 0 means None whatever follows
// it, as in 0abc. Names match without regard to case but only in full, so err is not taken for
// Error.
TEST(StrToMessageLevel, ReadsTheLogParameterValue) {
  const std::pair<const char*, TMessageLevel> cases[] = {{"", mlInformation},
                                                         {"0", mlNone},
                                                         {"0abc", mlNone},
                                                         {"verbose", mlInformation},
                                                         {"warning", mlWarning},
                                                         {"WARNING", mlWarning},
                                                         {"Debug", mlDebug},
                                                         {"dEBUG", mlDebug},
                                                         {"confirmation", mlConfirmation},
                                                         {"none", mlNone},
                                                         {"Fatal Error", mlFatalError},
                                                         {"fatal error", mlFatalError},
                                                         {"error", mlError},
                                                         {"err", mlInformation}};
  for (const auto& [text, level] : cases)
    EXPECT_EQ(StrToMessageLevel(QString::fromUtf8(text)), level) << text;
}

TEST(MainLogAdd, IsSafeWithoutALogAndHonoursTheLevel) {
  // The calls below are meant to run without a log, so a log left installed by an earlier test
  // must stop this one.
  ASSERT_EQ(MainLog, nullptr);
  MainLogAdd(QStringLiteral("dropped"), mlError);
  EXPECT_FALSE(MainLogEnabled(mlNone));

  // From its construction on, this object receives what MainLogAdd passes, so no separate call
  // installs it.
  test::RecordingLog log;
  log.SetLoggingLevel(mlInformation);
  EXPECT_FALSE(MainLogEnabled(mlDebug));
  EXPECT_TRUE(MainLogEnabled(mlInformation));
  // None passes the Information limit, although without a log it was reported as disabled.
  EXPECT_TRUE(MainLogEnabled(mlNone));
  MainLogAdd(QStringLiteral("hidden"), mlDebug);
  MainLogAdd(QStringLiteral("shown"), mlWarning);
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_EQ(log.Lines[0].Text, QStringLiteral("shown"));
}

} // namespace
} // namespace tallyra

namespace tallyra {
namespace {

// Reads a log file as text without its byte-order mark and splits it into lines.
QStringList LogLines(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QByteArray bytes = file.readAll();
  // The three bytes are the UTF-8 mark, which would otherwise stick to the first line and spoil
  // the comparison with the header.
  if (bytes.startsWith("\xEF\xBB\xBF"))
    bytes.remove(0, 3);
  // Log lines end in CR LF, so the split leaves one empty piece after the last terminator, and
  // that piece is dropped. A lone line feed does not split and would show up inside a line.
  QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}

// Points the program's log and program folders into a temporary tree for one test.
class LogFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedLog = LogFileName;
    FSavedProgram = ProgramFolder;
    ProgramFolder = Tree.MakeFolder("program") + "/";
    LogFileName = Tree.Path("data/Log/Tallyra.log");
  }
  // The log is closed first, while LogFileName still names the file in the tree. Some tests have
  // already called FinalizeLog, so a second call without a log must be allowed. ClearParams drops
  // a Log parameter read by the test, which could otherwise carry over into the next one.
  void TearDown() override {
    FinalizeLog();
    ClearParams();
    LogFileName = FSavedLog;
    ProgramFolder = FSavedProgram;
  }

  test::TempTree Tree;

private:
  std::string FSavedLog;
  std::string FSavedProgram;
};

const QRegularExpression
    LinePattern(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\t[CDIWEFN]\t"));

TEST_F(LogFileTest, AFirstRunCreatesTheFileWithMarkHeaderAndStartLine) {
  InitializeLog();
  ASSERT_NE(MainLog, nullptr);
  // Read raw, because LogLines removes the mark that is checked here. The log is still open, so
  // its lines must reach the file before closing.
  const std::string raw = Tree.ReadFile("data/Log/Tallyra.log");
  EXPECT_EQ(raw.substr(0, 3), "\xEF\xBB\xBF");
  const QStringList lines = LogLines(LogFileName);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral(";Local Date Time\tType\tMessage"));
  EXPECT_TRUE(LinePattern.match(lines[1]).hasMatch()) << lines[1].toStdString();
  EXPECT_TRUE(
      lines[1].endsWith(QStringLiteral("\tI\tStarted Version ") + ProjectInfo(piFileVersion)));
  FinalizeLog();
  EXPECT_EQ(MainLog, nullptr);
  EXPECT_TRUE(LogLines(LogFileName).last().endsWith(QStringLiteral("\tI\tFinished")));
}

TEST_F(LogFileTest, MessagesAreEscapedIntoExactlyThreeFields) {
  InitializeLog();
  // Tab, backslash, CR and LF each become a backslash and a second character, so a message can
  // break neither a field nor a line. The accented letter and the control character 1 pass
  // unchanged.
  MainLogAdd(QStringLiteral("a\tb\\c\r\n\u00e9\x01"), mlWarning);
  const QString line = LogLines(LogFileName).last();
  const QStringList fields = line.split(QLatin1Char('\t'));
  ASSERT_EQ(fields.size(), 3);
  EXPECT_EQ(fields[1], QStringLiteral("W"));
  EXPECT_EQ(fields[2], QStringLiteral("a\\tb\\\\c\\r\\n\u00e9\x01"));
}

TEST_F(LogFileTest, TheLogParameterChangesTheLevel) {
  InitializeLog();
  MainLogAdd(QStringLiteral("hidden"), mlDebug);
  ReadCommandLine(QStringLiteral("tallyra -Log=Debug"));
  MainLogAdd(QStringLiteral("shown"), mlDebug);
  // Either switch character, either case of the name and a value with or without the equals sign
  // are read. Here the value is 0 and so None, under which even an error is dropped; the log
  // already open follows the change.
  ReadCommandLine(QStringLiteral("tallyra /log0"));
  MainLogAdd(QStringLiteral("error dropped under None"), mlError);
  const QString text = LogLines(LogFileName).join(QLatin1Char('\n'));
  EXPECT_FALSE(text.contains(QStringLiteral("hidden")));
  EXPECT_TRUE(text.contains(QStringLiteral("\tD\tshown")));
  EXPECT_FALSE(text.contains(QStringLiteral("dropped")));
  EXPECT_TRUE(ParamHelpText().contains(QStringLiteral(
      "Log\t\tLogging level: Log[Confirmation|Debug|Information|Warning|Error|Fatal Error|None]")));
}

TEST_F(LogFileTest, AnOversizedLogIsMovedAsideOnceAtOpening) {
  // A file of exactly LogSizeLimit bytes stays and grows, while one byte more moves it to a name
  // carrying today's date. The smaller size comes first, because the archive made for the larger
  // one would still exist in a later round.
  for (const std::int64_t size : {LogSizeLimit, LogSizeLimit + 1}) {
    Tree.WriteFile("data/Log/Tallyra.log", std::string(static_cast<std::size_t>(size), 'x'));
    InitializeLog();
    FinalizeLog();
    const std::string archive =
        Tree.Path("data/Log/Tallyra_" + DateToText(Now(), ofIO).toStdString() + ".log");
    const bool moved = QFileInfo::exists(QString::fromStdString(archive));
    EXPECT_EQ(moved, size > LogSizeLimit) << size;
    const qint64 now = QFileInfo(QString::fromStdString(LogFileName)).size();
    if (moved) {
      EXPECT_EQ(QFileInfo(QString::fromStdString(archive)).size(), size);
      // The fresh file holds just the header and the start and finish lines.
      EXPECT_LT(now, 1000);
      EXPECT_EQ(LogLines(LogFileName).value(0), QStringLiteral(";Local Date Time\tType\tMessage"));
    } else {
      EXPECT_GT(now, size) << "appended to";
    }
  }
}

TEST_F(LogFileTest, AnExistingArchiveKeepsTheBigLogInPlace) {
  const std::string archive = "data/Log/Tallyra_" + DateToText(Now(), ofIO).toStdString() + ".log";
  Tree.WriteFile(archive, "old archive");
  // The day's archive name is already taken, so the move must give way: the archive keeps its
  // content and the new lines are appended to the big log.
  Tree.WriteFile("data/Log/Tallyra.log", std::string(LogSizeLimit + 1, 'x'));
  InitializeLog();
  FinalizeLog();
  EXPECT_EQ(Tree.ReadFile(archive), "old archive");
  EXPECT_GT(QFileInfo(QString::fromStdString(LogFileName)).size(), LogSizeLimit + 1);
}

TEST_F(LogFileTest, AnUnopenableNameFallsBackToNumberedAlternatives) {
  Tree.MakeFolder("data/Log/Tallyra.log"); // a folder where the file should be
  InitializeLog();
  // The cast relies on InitializeLog having installed a TLog, which can tell the name it really
  // opened.
  auto* log = static_cast<TLog*>(MainLog);
  EXPECT_EQ(log->FileName(), Tree.Path("data/Log/Tallyra1.log"));
  EXPECT_TRUE(log->IsOpen());
}

TEST_F(LogFileTest, ALegacyLogIsConvertedAndRemoved) {
  Tree.WriteFile("program/Tallyra.log", "S\t2009-03-07 08:05:09\r\nF\t2009-03-07 09:00:00\r\n");
  InitializeLog();
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Tree.Path("program/Tallyra.log"))));
  const QStringList lines = LogLines(LogFileName);
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral(";Local Date Time\tType\tMessage"));
  EXPECT_EQ(lines[1], QStringLiteral("2009-03-07 08:05:09\tI\tStarted"));
  EXPECT_EQ(lines[2], QStringLiteral("2009-03-07 09:00:00\tI\tFinished"));
  EXPECT_TRUE(lines[3].contains(QStringLiteral("\tI\tStarted Version ")));
}

TEST_F(LogFileTest, ALegacyLogInTheCurrentFormatIsMoved) {
  // The header shows that the file is in the current format already, so its lines are taken over
  // as they stand. Finding the old line at index 1 proves that no second header was put in front.
  Tree.WriteFile("program/Tallyra.log", ";Local Date Time\tType\tMessage\r\nold line\r\n");
  InitializeLog();
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Tree.Path("program/Tallyra.log"))));
  EXPECT_EQ(LogLines(LogFileName).value(1), QStringLiteral("old line"));
}

} // namespace
} // namespace tallyra
