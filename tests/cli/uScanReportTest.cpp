#include "cli/uScanReport.h"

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
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  EXPECT_EQ(UnescapePathText(EscapePathText(all)), all);
}

class ScanReportTest : public ::testing::Test {
protected:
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
    if (line.empty()) {
      groups.insert(group);
      group.clear();
    } else {
      group.insert(line);
    }
  }
  groups.insert(group);
  EXPECT_EQ(groups,
            (std::set<std::set<std::string>>{{Tree.Path("a/one.txt"), Tree.Path("b/two.txt")},
                                             {Tree.Path("c/three.bin"), Tree.Path("d/four.bin")}}));
  EXPECT_EQ(Report.back(), '\n');
  EXPECT_EQ(Report.find("\n\n\n"), std::string::npos);
  EXPECT_EQ(Unreadable, 0);
}

TEST_F(ScanReportTest, JsonHoldsEveryPageWithEscapedPaths) {
  Tree.WriteFile("x\xff/a.txt", "dup");
  Tree.WriteFile("b.txt", "dup");
  Tree.WriteFile("empty.txt", "");
  Tree.MakeFolder("hollow");
  Scan(TOutputKind::Json);
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(Report)).object();
  const QJsonArray groups = root[QStringLiteral("sameFiles")].toArray();
  ASSERT_EQ(groups.size(), 1);
  const QJsonArray files = groups[0].toObject()[QStringLiteral("files")].toArray();
  ASSERT_EQ(files.size(), 2);
  QStringList names{files[0].toString(), files[1].toString()};
  EXPECT_TRUE(names.contains(EscapePathText(Tree.Path("x\xff/a.txt"))));
  EXPECT_EQ(UnescapePathText(EscapePathText(Tree.Path("x\xff/a.txt"))), Tree.Path("x\xff/a.txt"));
  EXPECT_EQ(root[QStringLiteral("emptyFiles")].toArray().size(), 1);
  EXPECT_EQ(root[QStringLiteral("emptyFolders")].toArray().size(), 1);
  EXPECT_EQ(root[QStringLiteral("statistics")].toObject()[QStringLiteral("Files")].toString(),
            QStringLiteral("3"));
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
  Scan(TOutputKind::Csv);
  EXPECT_EQ(Report.substr(0, 29), "kind,group,size,path,detail\r\n");
  EXPECT_NE(Report.find("badname,,,"), std::string::npos);
}

TEST_F(ScanReportTest, UnreadableEntriesAreCounted) {
  Options.Paths = {Tree.Path("missing")};
  TTerminalView view(Options, false);
  TEngine engine(view);
  engine.StartScan();
  EXPECT_EQ(UnreadableCount(engine), 1);
}

} // namespace
} // namespace tallyra
