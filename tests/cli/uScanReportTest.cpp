/*
 * Tests the escaping of path names, the reports made from a finished scan and the writing of a
 * report to a stream. The fixture's tests first create files in a temporary tree; Scan then runs
 * an engine over it and leaves the report and the count of unreadable entries in members. Tests
 * that need other start paths, or the engine itself afterwards, build their own view and engine.
 */
#include "scan/uScanReport.h"

#include "cli/uTerminalView.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace tallyra {
namespace {

TEST(EscapePathText, IsReversibleForAnyBytes) {
  // Each pair is the raw name and its readable text. Control characters and bytes that are not
  // valid UTF-8 become \x and two hex digits. A backslash is doubled, since otherwise a file
  // really named literal\x41 would be read back as "literalA".
  const std::pair<std::string, const char*> cases[] = {
      {"/plain/a.txt", "/plain/a.txt"},
      {"back\\slash", "back\\\\slash"},
      {"bad\xff.txt", "bad\\xFF.txt"},
      {"new\nline", "new\\x0Aline"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}, // été stays readable
      {"\xc3", "\\xC3"},                          // cut sequence
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},        // a surrogate is not UTF-8
      {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},        // overlong
      {"literal\\x41", "literal\\\\x41"},
  };
  for (const auto& [bytes, text] : cases) {
    const QString escaped = EscapePathText(bytes);
    EXPECT_EQ(escaped, QString::fromUtf8(text));
    EXPECT_EQ(UnescapePathText(escaped), bytes);
  }
  // One string with all 256 byte values, the zero byte included, so that no single byte is lost on
  // the way out and back.
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  EXPECT_EQ(UnescapePathText(EscapePathText(all)), all);
}

class ScanReportTest : public ::testing::Test {
protected:
  // Overwrites Options.Paths and the Access flag but keeps the other options, so a test sets those
  // before the call. The engine ends with the call, which is why its results are copied to
  // members.
  void Scan(TOutputKind kind) {
    Options.Paths = {Tree.Root()};
    Options.Flags.Access = false;
    TTerminalView view(Options, false);
    TEngine engine(view);
    engine.StartScan();
    Report = ScanReport(engine, kind);
    Unreadable = UnreadableCount(engine);
  }

  test::TempTree Tree;
  TScanOptions Options;
  std::string Report;
  std::int32_t Unreadable = 0;
};

TEST_F(ScanReportTest, FdupesListsGroupsSeparatedByBlankLines) {
  Tree.WriteFile("a/one.txt", "same");
  Tree.WriteFile("b/two.txt", "same");
  Tree.WriteFile("c/three.bin", "other content");
  Tree.WriteFile("d/four.bin", "other content");
  Tree.WriteFile("lonely.txt", "lonely");
  Scan(TOutputKind::Fdupes);
  // The walk follows the file system's listing order, so compare the groups as sets.
  std::set<std::set<std::string>> groups;
  std::set<std::string> group;
  std::istringstream lines(Report);
  for (std::string line; std::getline(lines, line);) {
    // A blank line closes the group collected so far.
    if (line.empty()) {
      groups.insert(group);
      group.clear();
    } else {
      group.insert(line);
    }
  }
  // No blank line follows the last group, so the loop leaves it pending and it is added here.
  groups.insert(group);
  EXPECT_EQ(groups,
            (std::set<std::set<std::string>>{{Tree.Path("a/one.txt"), Tree.Path("b/two.txt")},
                                             {Tree.Path("c/three.bin"), Tree.Path("d/four.bin")}}));
  EXPECT_EQ(Report.back(), '\n');
  // Three line ends in a row would be two blank lines, which a reader would take for an empty
  // group.
  EXPECT_EQ(Report.find("\n\n\n"), std::string::npos);
  EXPECT_EQ(Unreadable, 0);
}

TEST_F(ScanReportTest, JsonHoldsEveryPageWithEscapedPaths) {
  // The folder name holds a byte that is not UTF-8 and so cannot stand in JSON as it is; the
  // report has to carry the escaped text.
  Tree.WriteFile("x\xff/a.txt", "dup");
  Tree.WriteFile("b.txt", "dup");
  Tree.WriteFile("empty.txt", "");
  Tree.MakeFolder("hollow");
  Scan(TOutputKind::Json);
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(Report)).object();
  const QJsonArray groups = root[QStringLiteral("sameFiles")].toArray();
  // Only the two "dup" files form a group. The empty file is listed on a page of its own.
  ASSERT_EQ(groups.size(), 1);
  const QJsonArray files = groups[0].toObject()[QStringLiteral("files")].toArray();
  ASSERT_EQ(files.size(), 2);
  QStringList names{files[0].toString(), files[1].toString()};
  EXPECT_TRUE(names.contains(EscapePathText(Tree.Path("x\xff/a.txt"))));
  EXPECT_EQ(UnescapePathText(EscapePathText(Tree.Path("x\xff/a.txt"))), Tree.Path("x\xff/a.txt"));
  EXPECT_EQ(root[QStringLiteral("emptyFiles")].toArray().size(), 1);
  EXPECT_EQ(root[QStringLiteral("emptyFolders")].toArray().size(), 1);
  const QJsonObject stat = root[QStringLiteral("statistics")].toObject();
  EXPECT_EQ(stat[QStringLiteral("Files")], QJsonValue(3));
  // The empty file counts among the 3 files but not as the smallest, which is "dup" with its 3
  // bytes.
  EXPECT_EQ(stat[QStringLiteral("SmallestFile")], QJsonValue(3));
  EXPECT_TRUE(stat[QStringLiteral("FilesRatioPercent")].isDouble());
  EXPECT_EQ(stat[QStringLiteral("FilesPerFolder")].toDouble(), 1.0); // 3 files, 3 folders
  EXPECT_FALSE(stat[QStringLiteral("LargestFilePath")].toString().isEmpty());
  // Both subfolders are equally deep, so the listing order decides which one is named.
  const QString deepest = stat[QStringLiteral("DeepestFolder")].toString();
  EXPECT_TRUE(deepest == EscapePathText(Tree.Root() + "/x\xff/") ||
              deepest == EscapePathText(Tree.Root() + "/hollow/"))
      << deepest.toStdString();
}

// Names with control characters never reach the terminal raw: not in the report, not in
// Logs, not on the progress line; a ";" is part of a path given on the command line.
TEST_F(ScanReportTest, ControlCharactersAreEscapedEverywhereAndSemicolonsStay) {
  Tree.WriteFile("semi;colon/esc\x1b[2Jname\nsplit", "dup");
  Tree.WriteFile("semi;colon/other", "dup");
  Tree.WriteFile("semi;colon/missing-target", "x");
  // The second path does not exist and has a line break in its name, which brings a control
  // character into the error lines.
  Options.Paths = {Tree.Path("semi;colon"), Tree.Path("semi;colon\nnot there")};
  TTerminalView view(Options, false);
  TEngine engine(view);
  engine.TraceKnownMismatches = true;
  engine.StartScan();
  EXPECT_EQ(engine.FileCount, 3);
  for (const TOutputKind kind : {TOutputKind::Text, TOutputKind::Json, TOutputKind::Csv}) {
    const std::string report = ScanReport(engine, kind);
    EXPECT_EQ(report.find('\x1b'), std::string::npos);
    // JSON escapes the backslash of the escape once more, so \x1B stands there as \\x1B.
    const char* escaped =
        kind == TOutputKind::Json ? "\\\\x1B[2Jname\\\\x0Asplit" : "\\x1B[2Jname\\x0Asplit";
    EXPECT_NE(report.find(escaped), std::string::npos) << report;
  }
  // The path that does not exist gives one error line, with a slash added at its end.
  ASSERT_EQ(ErrorLines(engine).size(), 1);
  EXPECT_TRUE(ErrorLines(engine)[0].endsWith(QStringLiteral("semi;colon\\x0Anot there/")));
  EXPECT_EQ(view.PathText("a\x1b"), QStringLiteral("a\\x1B"));
}

TEST(WriteReport, AFullDiskIsAFailure) {
  // This Linux device can be opened but refuses written data as a full disk does. The text is long
  // so that it does not merely sit in the stream's buffer.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr)
    GTEST_SKIP() << "no /dev/full here";
  EXPECT_FALSE(WriteReport(full, std::string(100000, 'x')));
  std::fclose(full);
  std::FILE* null = std::fopen("/dev/null", "w");
  ASSERT_NE(null, nullptr);
  EXPECT_TRUE(WriteReport(null, "report\n"));
  std::fclose(null);
}

TEST_F(ScanReportTest, TextAndCsvNameEachPage) {
  Tree.WriteFile("README.TXT", "x");
  Options.Flags.DOSNames = true;
  Scan(TOutputKind::Text);
  const QString text = QString::fromStdString(Report);
  for (const char* heading : {"Same Files:", "Empty Files:", "Empty Folders:", "Statistics:",
                              "Folder Sizes:", "Bad Names: 1", "Logs:"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(heading))) << heading;
  EXPECT_TRUE(text.contains(QStringLiteral("README.TXT -> ") +
                            QString::fromStdString(Tree.Path("Readme.txt"))));
  // Options still has DOSNames set from above, so the second scan finds the same bad name.
  Scan(TOutputKind::Csv);
  // The header is 27 characters, and the CR and LF make 29.
  EXPECT_EQ(Report.substr(0, 29), "kind,group,size,path,detail\r\n");
  // A bad name belongs to no group and has no size, so both columns stay empty.
  EXPECT_NE(Report.find("badname,,,"), std::string::npos);
}

TEST_F(ScanReportTest, UnreadableEntriesAreCounted) {
  // Scan would replace this path with the tree's root, so the engine is run directly.
  Options.Paths = {Tree.Path("missing")};
  TTerminalView view(Options, false);
  TEngine engine(view);
  engine.StartScan();
  EXPECT_EQ(UnreadableCount(engine), 1);
}

} // namespace
} // namespace tallyra
