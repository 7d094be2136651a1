/*
 * Checks how TCSVFile turns the bytes of a file into lines of fields. Where a test needs a file, a
 * TempTree writes it, Open takes its path, and ReadLine hands back one vector of fields per call,
 * while LineIndex and Eof show how far reading has come. The parameterized suite covers the
 * splitting of a single line; the tests after it cover skipped lines, character sets and failures
 * to open or decode.
 */
#include "storage/uCSVFile.h"

#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tallyra {
namespace {

using test::RecordingLog;
using test::ScriptedResponder;
using test::TempTree;

// Decodes as UTF-8, so "Ö" becomes one character. Qt treats null and empty strings as equal, so ""
// here matches either kind.
std::vector<QString> Fields(std::initializer_list<const char*> texts) {
  std::vector<QString> result;
  for (const char* t : texts)
    result.push_back(QString::fromUtf8(t));
  return result;
}

struct TSplitCase {
  // Becomes part of the GoogleTest name, so it must be unique in the list and hold only letters,
  // digits or underscores.
  const char* Name;
  // With 2, a line is cut or padded to two fields: "a,b,c" gives a and b, "a" gives a and "". With
  // 0, the line itself decides the number.
  int ColumnCount;
  const char* Line;
  std::vector<QString> Expected;
};

// Names the case in test listings.
void PrintTo(const TSplitCase& c, std::ostream* out) {
  *out << c.Name;
}

class CSVSplitting : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(CSVSplitting, ALineSplitsIntoTheseFields) {
  const TSplitCase& c = GetParam();
  TempTree tree;
  TCSVFile file(c.ColumnCount);
  ASSERT_TRUE(file.Open(tree.WriteFile("f.csv", std::string(c.Line) + "\r\n")));
  EXPECT_EQ(file.ReadLine(), c.Expected);
  EXPECT_EQ(file.LineIndex(), 1);
  EXPECT_TRUE(file.Eof());
  EXPECT_TRUE(file.Close());
}

// Quotes may open in mid-field: in ab"c,d"e the comma is quoted text, so the first field is abc,de
// and the second is padding.
INSTANTIATE_TEST_SUITE_P(
    Lines, CSVSplitting,
    ::testing::Values(
        TSplitCase{"TwoFields", 2, "a,b", Fields({"a", "b"})},
        TSplitCase{"QuotedSeparator", 2, "a;\"b;c\"", Fields({"a", "b;c"})},
        TSplitCase{"DoubledQuote", 2, "\"x\"\"y\",z", Fields({"x\"y", "z"})},
        TSplitCase{"ExtraFieldDropped", 2, "a,b,c", Fields({"a", "b"})},
        TSplitCase{"MissingFieldEmpty", 2, "a", Fields({"a", ""})},
        TSplitCase{"TabSeparates", 2, "a\tb", Fields({"a", "b"})},
        TSplitCase{"SeparatorsMix", 0, "a;b,c\td", Fields({"a", "b", "c", "d"})},
        TSplitCase{"UnterminatedQuoteTakesTheRest", 0, "a,\"b,c;d", Fields({"a", "b,c;d"})},
        TSplitCase{"QuoteInsideAFieldIsRemoved", 2, "ab\"c,d\"e", Fields({"abc,de", ""})},
        TSplitCase{"EmptyQuotedField", 2, "\"\",b", Fields({"", "b"})},
        TSplitCase{"OnlyADoubledQuote", 0, "\"\"\"\"", Fields({"\""})},
        TSplitCase{"TrailingSeparatorGivesAnEmptyLastField", 0, "a,", Fields({"a", ""})},
        TSplitCase{"BlanksAreKept", 0, " a , b ", Fields({" a ", " b "})},
        TSplitCase{"NonAsciiText", 2, "Datei;\"Öffnen, bitte\"",
                   Fields({"Datei", "Öffnen, bitte"})}),
    [](const ::testing::TestParamInfo<TSplitCase>& caseInfo) { return caseInfo.param.Name; });

TEST(TCSVFile, EmptyLinesAndRemarksAreSkipped) {
  TempTree tree;
  const std::string path = tree.WriteFile("f.csv", "\n# remark,x\n\r\na,b\n\n# tail\n\n");
  TCSVFile file(2);
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.ReadLine(), Fields({"a", "b"}));
  // Counts only lines returned as data, not the four skipped before this one.
  EXPECT_EQ(file.LineIndex(), 1);
  // A blank line and a remark still follow, so the end shows only after another read has skipped
  // them.
  EXPECT_FALSE(file.Eof());
  // The file ends before another line: the fields stay empty and no line is counted.
  EXPECT_EQ(file.ReadLine(), Fields({"", ""}));
  EXPECT_EQ(file.LineIndex(), 1);
  EXPECT_TRUE(file.Eof());
}

TEST(TCSVFile, AcceptRemarkReadsRemarkLinesAsData) {
  TempTree tree;
  TCSVFile file(0);
  file.AcceptRemark = true;
  ASSERT_TRUE(file.Open(tree.WriteFile("f.csv", "\n#a,b\n")));
  EXPECT_EQ(file.ReadLine(), Fields({"#a", "b"}));
}

// Without an open file the result has no fields at all, unlike the two empty ones given at the end
// of an open file.
TEST(TCSVFile, NothingOpenGivesNoFieldsAndCountsAsTheEnd) {
  TCSVFile file(2);
  EXPECT_TRUE(file.Eof());
  EXPECT_TRUE(file.ReadLine().empty());
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.LineIndex(), 0);
}

TEST(TCSVFile, TheBytePrefixDecidesTheCharacterSet) {
  TempTree tree;
  // The explicit lengths keep the zero bytes, at which a plain literal would be cut short.
  const std::string utf16 =
      std::string("\xFF\xFE", 2) + std::string("\xD6\0;\0x\0\r\0\n\0", 10); // "Ö;x" CR LF
  const std::string utf8 = "\xEF\xBB\xBF\xC3\x96;x\n";
  const std::string plain = "\xC3\x96;x\n"; // no prefix: the locale's set, UTF-8
  for (const std::string& content : {utf16, utf8, plain}) {
    TCSVFile file(2);
    ASSERT_TRUE(file.Open(tree.WriteFile("f.csv", content)));
    EXPECT_EQ(file.ReadLine(), Fields({"Ö", "x"}));
  }
}

TEST(TCSVFile, AnUnsupportedCharsetWarnsOnceAndGivesNoLines) {
  TempTree tree;
  RecordingLog log;
  ScriptedResponder dialog;
  // A UTF-32 big-endian mark and four more 4-byte units, 20 bytes in all. Open still succeeds; the
  // refusal shows as empty fields and an immediate end.
  const std::string path =
      tree.WriteFile("f.csv", std::string("\0\0\xFE\xFF\0\0\0a\0\0\0\n\0\0\0b\0\0\0\n", 20));
  TCSVFile file(2);
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.ReadLine(), Fields({"", ""}));
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.LineIndex(), 0);
  EXPECT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(log.At(mlWarning).size(), 1);
}

TEST(TCSVFile, AMissingFileCannotBeOpened) {
  TempTree tree;
  ScriptedResponder dialog; // the Retry/Ignore question gets no answer
  TCSVFile file(2);
  EXPECT_FALSE(file.Open(tree.Path("missing.csv")));
  EXPECT_TRUE(file.Eof());
  EXPECT_TRUE(file.ReadLine().empty());
}

} // namespace
} // namespace tallyra
