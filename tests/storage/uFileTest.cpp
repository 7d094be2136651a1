/*
 * Drives TFile over real files in a temporary tree, from charset prefixes and line reading through
 * writing, block transfers, opening, closing and locking to protected rewriting. A typical test
 * sets the charset, protection or delete option before Open, works through the TFile, closes it
 * and then compares the raw bytes on disk. The order matters because a protected rewrite goes to a
 * copy named with a leading "~", which takes the place of the real file at a normal Close.
 * RecordingLog and ScriptedResponder stand in for the log and the error dialog, so they must exist
 * before the call whose messages or questions are checked. The transfer counters are shared by the
 * whole process and are therefore compared as differences.
 */
#include "storage/uFile.h"

#include "storage/uFiles.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallyra {
namespace {

using test::RecordingLog;
using test::ScriptedResponder;
using test::TempTree;

// Built from numbers so that NUL bytes can be part of the content; a plain string literal would
// end at the first one.
std::string Bytes(std::initializer_list<int> values) {
  std::string result;
  for (int v : values)
    result += static_cast<char>(v);
  return result;
}

// All lines of a file read with Readln.
QStringList ReadLines(const std::string& path) {
  TFile file;
  QStringList lines;
  // A failed open gives a marker line, because an empty list is the correct result for an empty
  // file and would hide the failure.
  if (!file.Open(path, fmReadOnly))
    return {QStringLiteral("<open failed>")};
  QString line;
  // Readln answers false once no line is left, so a last line without a line end is still
  // collected before the loop stops.
  while (file.Readln(line))
    lines << line;
  EXPECT_TRUE(file.Close());
  return lines;
}

// Asks about the name itself and does not follow a link, so a link whose target is gone still
// counts as existing. Any lstat failure gives false.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// ---- Prefixes ----

TEST(TFilePrefix, EachPrefixSetsTheCharsetAndIsSkipped) {
  TempTree tree;
  ScriptedResponder dialog;
  // Relies on the charsets with a prefix being numbered without gaps from fcUTF8 up to
  // FileCharsetCount; a charset added in that range is tested without further changes.
  for (int c = fcUTF8; c < FileCharsetCount; ++c) {
    const auto charset = static_cast<TFileCharset>(c);
    const QByteArray prefix = FileCharsetPrefix(charset);
    std::string content = prefix.toStdString();
    content += "xyz";
    std::string name(1, 'p');
    name += std::to_string(c);
    const std::string path = tree.WriteFile(name, content);
    TFile file;
    ASSERT_TRUE(file.Open(path, fmReadOnly));
    // The first match wins: FF FE 00 00 begins with the UTF-16LE mark and FB EE 28 FF with
    // the BOCU-1 mark, which come first.
    const TFileCharset expected = charset == fcUTF32LE  ? fcUTF16LE
                                  : charset == fcBOCU1b ? fcBOCU1
                                                        : charset;
    const std::int64_t skipped = FileCharsetPrefix(expected).size();
    EXPECT_EQ(int{file.Charset()}, int{expected}) << c;
    // The size counts what follows the skipped prefix. That is 3 bytes for a charset that is
    // recognised as itself, but 5 for fcUTF32LE: 4 prefix bytes plus "xyz" make 7, of which only
    // the 2 bytes of the UTF-16LE mark are skipped.
    EXPECT_EQ(file.FileSize(), prefix.size() + 3 - skipped) << c;
    // Positions count from the first byte after the prefix, so 0 is where the content begins and
    // not the start of the file on disk.
    EXPECT_EQ(file.FilePos(), 0) << c;
    EXPECT_TRUE(file.Close());
  }
}

TEST(TFilePrefix, ShortOrMissingPrefixesFallBackToTheDefaultCharset) {
  struct Case {
    std::string content;
    TFileCharset defaultCharset;
    TFileCharset charset;
    std::int64_t size;
  };
  // The content, the default charset, the charset expected after Open and the size left after any
  // prefix. The last case holds the three bytes that the UTF-7 marks share; without a fourth byte
  // they are ordinary content.
  const Case cases[] = {
      {Bytes({0xEF, 0xBB}), fcAnsi, fcAnsi, 2},    // a cut UTF-8 mark; missing bytes are spaces
      {Bytes({0xFF, 0xFE}), fcAnsi, fcUTF16LE, 0}, // a whole UTF-16LE mark and nothing else
      {"", fcUTF8, fcUTF8, 0},
      {"abcd", fcAnsi, fcAnsi, 4},
      {"abcd", fcUTF16LE, fcUTF16LE, 4},
      {Bytes({0x2B, 0x2F, 0x76}), fcAnsi, fcAnsi, 3},
  };
  TempTree tree;
  for (const Case& c : cases) {
    const std::string path = tree.WriteFile("f", c.content);
    TFile file;
    // The default has to be set before Open, which decides on the charset while it looks for a
    // prefix.
    file.SetDefaultCharset(c.defaultCharset);
    ASSERT_TRUE(file.Open(path, fmReadOnly));
    EXPECT_EQ(int{file.Charset()}, int{c.charset}) << c.content;
    EXPECT_EQ(file.FileSize(), c.size) << c.content;
    EXPECT_TRUE(file.Close());
  }
}

TEST(TFilePrefix, NoPrefixFlagsReadRawBytes) {
  TempTree tree;
  const std::string path = tree.WriteFile("f", "\xEF\xBB\xBF"
                                               "ab");
  // Either flag alone turns the prefix search off, so each is tried without the other.
  for (std::uint32_t flags : {FILE_FLAG_NO_PREFIX, FILE_FLAG_NO_BUFFERING}) {
    TFile file;
    ASSERT_TRUE(file.Open(path, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN | flags));
    EXPECT_EQ(int{file.Charset()}, int{fcUTF8}) << "the charset keeps its constructed value";
    // The 3 bytes of the mark plus "ab". With the prefix skipped it would be 2.
    EXPECT_EQ(file.FileSize(), 5);
    char head[3] = {};
    ASSERT_TRUE(file.BlockRead(head, 3));
    EXPECT_EQ(std::string(head, 3), "\xEF\xBB\xBF");
    EXPECT_TRUE(file.Close());
  }
}

// ---- Line reading ----

TEST(TFileReadln, FirstLineStartsAfterTheUtf8Prefix) {
  TempTree tree;
  const std::string path = tree.WriteFile("f", "\xEF\xBB\xBF"
                                               "caf\xC3\xA9\r\nnext");
  TFile file;
  ASSERT_TRUE(file.Open(path, fmReadOnly));
  // "caf" is 3 bytes, the accented letter 2, the line end 2 and "next" 4, which makes 11. The 3
  // prefix bytes are not counted.
  EXPECT_EQ(file.FileSize(), 11);
  QString line;
  ASSERT_TRUE(file.Readln(line));
  EXPECT_EQ(line, QStringLiteral("café"));
  ASSERT_TRUE(file.Readln(line));
  EXPECT_EQ(line, QStringLiteral("next"));
  // "next" has no line end but was still a full line, so only the call after it reports the end.
  EXPECT_FALSE(file.Readln(line));
  EXPECT_TRUE(file.Close());
}

TEST(TFileReadln, LineEndsAndCarriageReturns) {
  struct Case {
    std::string content;
    QStringList lines;
  };
  // Only LF ends a line, and a CR is dropped wherever it stands: "a\rb\n" is the one line "ab",
  // and the CRs around "two" vanish. A final LF opens no further line, so "\n\n" gives two empty
  // lines and not three, and an empty file gives none.
  const Case cases[] = {
      {"a\rb\n", {QStringLiteral("ab")}},
      {"x\r\ny\n", {QStringLiteral("x"), QStringLiteral("y")}},
      {"last line without end", {QStringLiteral("last line without end")}},
      {"\n\n", {QString(), QString()}},
      {"one\n\rtwo\r", {QStringLiteral("one"), QStringLiteral("two")}},
      {"", {}},
  };
  TempTree tree;
  for (const Case& c : cases)
    EXPECT_EQ(ReadLines(tree.WriteFile("f", c.content)), c.lines) << c.content;
}

TEST(TFileReadln, Utf16LeLinesWithLfOrCrLfReadAlike) {
  // U+0A0D holds the bytes 0D 0A: only whole code units may end a line or be dropped.
  const QString odd = QString(QChar(0x0A0D));
  // Both texts hold the same three lines and differ only in their line ends. The last line is one
  // character outside the 16-bit range, stored as two code units that must both arrive.
  const QString text1 = QStringLiteral("ab\ncd") + odd + QStringLiteral("\n\U0001F600");
  const QString text2 = QStringLiteral("ab\r\ncd") + odd + QStringLiteral("\r\n\U0001F600");
  const QStringList expected{QStringLiteral("ab"), QStringLiteral("cd") + odd,
                             QStringLiteral("\U0001F600")};
  TempTree tree;
  for (const QString& text : {text1, text2}) {
    // The prefix is what tells ReadLines the charset, since it opens the file without setting one.
    const QByteArray bytes = FileCharsetPrefix(fcUTF16LE) + EncodeFileText(text, fcUTF16LE);
    EXPECT_EQ(ReadLines(tree.WriteFile("f", bytes.toStdString())), expected);
  }
}

TEST(TFileReadln, UnsupportedCharsetGivesAnEmptyLineAndAWarning) {
  TempTree tree;
  // The four bytes of the UTF-32BE mark, then one "a" in that encoding.
  const std::string path = tree.WriteFile("f", Bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'a'}));
  RecordingLog log;
  ScriptedResponder dialog;
  TFile file;
  ASSERT_TRUE(file.Open(path, fmReadOnly));
  EXPECT_EQ(int{file.Charset()}, int{fcUTF32BE});
  // Starts with text so that the check below proves that Readln cleared the line and did not
  // merely leave it alone.
  QString line = QStringLiteral("old");
  // Readln still answers true here although nothing was decoded; the warning is what tells a
  // caller that the line is not real content.
  EXPECT_TRUE(file.Readln(line));
  EXPECT_TRUE(line.isEmpty());
  EXPECT_EQ(log.At(mlWarning), QStringList{QStringLiteral("Unsupported charset in file '") +
                                           PathToText(path) + QLatin1Char('\'')});
  EXPECT_TRUE(file.Close());
}

TEST(TFileReadln, LinesLongerThanTheWindowCrossRefills) {
  TempTree tree;
  // More than two windows of 128 KiB (262144 bytes), so collecting this one line takes several
  // refills. The short lines on both sides show that neither its start nor its end is misplaced.
  const std::string longLine(300000, 'x');
  const std::string path = tree.WriteFile("f", "a\n" + longLine + "\r\nb");
  const QStringList lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[1].size(), 300000);
  EXPECT_EQ(lines[2], QStringLiteral("b"));
}

// ---- Writing ----

TEST(TFileWrite, EachCharsetWritesItsPrefixAndEncoding) {
  struct Case {
    TFileCharset charset;
    QByteArray bytes;
  };
  const QString text = QStringLiteral("é");
  // The bytes expected for one accented letter and a line end. fcAnsi writes the letter in UTF-8
  // but without a prefix. The UTF-16LE bytes contain NULs, so their length is given: 2 for the
  // mark and 2 each for the letter, CR and LF make 8.
  const Case cases[] = {
      {fcUTF8, QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n")},
      {fcAnsi, QByteArray("\xC3\xA9\r\n")},
      {fcUTF16LE, QByteArray("\xFF\xFE\xE9\x00\r\x00\n\x00", 8)},
  };
  TempTree tree;
  for (const Case& c : cases) {
    const std::string path = tree.Path("f");
    TFile file;
    file.SetCharset(c.charset);
    ASSERT_TRUE(file.Open(path, fmRewrite));
    // Writing an empty text must succeed and leave no trace: the expected bytes hold one prefix
    // and the text of the Writeln.
    EXPECT_TRUE(file.Write(QString()));
    EXPECT_TRUE(file.Writeln(text));
    EXPECT_TRUE(file.Close());
    // Read only after Close, because until then the real file does not have the new content.
    EXPECT_EQ(QByteArray::fromStdString(tree.ReadFile("f")), c.bytes) << c.charset;
  }
}

TEST(TFileWrite, UnsupportedCharsetWritesNothing) {
  TempTree tree;
  RecordingLog log;
  ScriptedResponder dialog;
  TFile file;
  file.SetCharset(fcUTF16BE);
  ASSERT_TRUE(file.Open(tree.Path("f"), fmRewrite));
  EXPECT_FALSE(file.Writeln(QStringLiteral("x")));
  EXPECT_TRUE(file.Close());
  // Only the UTF-16BE mark is there. The refused Writeln left neither text nor a line end behind.
  EXPECT_EQ(tree.ReadFile("f"), "\xFE\xFF");
  EXPECT_EQ(log.At(mlWarning).size(), 1);
}

TEST(TFileWrite, AppendWritesThePrefixOnlyIntoAnEmptyFile) {
  TempTree tree;
  const std::string path = tree.WriteFile("f", "");
  // The first round finds an empty file and writes the mark, "one" and a line end, 8 bytes in all.
  // The second round finds content and must add its line without another mark.
  for (const char* line : {"one", "two"}) {
    TFile file;
    ASSERT_TRUE(file.Open(path, fmAppend));
    EXPECT_TRUE(file.Writeln(QString::fromUtf8(line)));
    EXPECT_TRUE(file.Close());
  }
  EXPECT_EQ(tree.ReadFile("f"), "\xEF\xBB\xBF"
                                "one\r\ntwo\r\n");
}

TEST(TFileWrite, WritesInTheMiddleChangeOnlyTheirOwnBytes) {
  TempTree tree;
  const std::string path = tree.WriteFile("f", "0123456789");
  TFile file;
  // Without prefix handling, positions are plain byte offsets. The protected open works on a copy,
  // which is why the bytes on disk are compared only after Close.
  ASSERT_TRUE(file.Open(path, fmReadAndWrite, FILE_FLAG_NO_PREFIX));
  ASSERT_TRUE(file.Seek(2));
  EXPECT_TRUE(file.WriteNoConversion(QByteArray("XY")));
  ASSERT_TRUE(file.Seek(7));
  EXPECT_TRUE(file.WriteNoConversion(QByteArray("Z")));
  // Going back and reading before Close shows that reads see changes made earlier through the same
  // TFile.
  ASSERT_TRUE(file.Seek(0));
  QByteArray line;
  EXPECT_TRUE(file.ReadlnNoConversion(line));
  EXPECT_EQ(line, QByteArray("01XY456Z89"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(tree.ReadFile("f"), "01XY456Z89");
}

TEST(TFileWrite, TruncateEndsTheFileAtThePositionAlsoWithPendingLines) {
  TempTree tree;
  TFile file;
  ASSERT_TRUE(file.Open(tree.Path("f"), fmRewrite, FILE_FLAG_NO_PREFIX));
  EXPECT_TRUE(file.Writeln(QStringLiteral("first")));
  EXPECT_TRUE(file.Writeln(QStringLiteral("second")));
  // The two lines make 15 bytes with their line ends and may not have been written out yet.
  // Truncate has to settle them first; otherwise they could reach the file after it was cut to 3
  // bytes.
  ASSERT_TRUE(file.Seek(3));
  EXPECT_TRUE(file.Truncate());
  EXPECT_EQ(file.FileSize(), 3);
  EXPECT_TRUE(file.Eof());
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(tree.ReadFile("f"), "fir");
}

TEST(TFileWrite, FillWriteUsesBlocksOfAtMost128KiB) {
  TempTree tree;
  RecordingLog log;
  TFile file;
  ASSERT_TRUE(file.Open(tree.Path("zeros"), fmRewrite, FILE_FLAG_NO_PREFIX));
  // The counters belong to the process and already include other tests, so only their growth from
  // here on is checked.
  const std::uint32_t writes = WriteCount;
  const std::int64_t bytes = WriteBytes;
  // Drops the line logged by Open, so that what follows comes from FillWrite alone.
  log.Lines.clear();
  // Filling with nothing succeeds without a write and without a log line.
  EXPECT_TRUE(file.FillWrite(0));
  EXPECT_TRUE(log.Lines.empty());
  EXPECT_TRUE(file.FillWrite(300000));
  // 300000 is 131072 + 131072 + 37856, hence two full blocks and a remainder.
  EXPECT_EQ(WriteCount - writes, 3u);
  EXPECT_EQ(WriteBytes - bytes, 300000);
  // The log names the copy that is really written to, not the file that was opened.
  const QString name = PathToText(file.TempFileName());
  EXPECT_EQ(log.At(mlDebug), (QStringList{QStringLiteral("Writing 128 KiB to ") + name,
                                          QStringLiteral("Writing 128 KiB to ") + name,
                                          QStringLiteral("Writing ") + SizeToText(37856) +
                                              QStringLiteral(" to ") + name}));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(tree.ReadFile("zeros"), std::string(300000, '\0'));
}

// ---- Block transfers ----

TEST(TFileBlocks, ReadsAreCountedAndLoggedAndShortReadsWarn) {
  TempTree tree;
  // 1536 bytes for a complete read, shown as "1.5 KiB" in the log, and 10 more for the short one.
  const std::string path = tree.WriteFile("f", std::string(1536 + 10, 'b'));
  RecordingLog log;
  ScriptedResponder dialog;
  TFile file;
  ASSERT_TRUE(file.Open(path, fmReadOnly, FILE_FLAG_NO_PREFIX));
  const std::uint32_t reads = ReadCount;
  const std::int64_t bytes = ReadBytes;
  log.Lines.clear();
  std::string buf(2000, '\0');
  EXPECT_TRUE(file.BlockRead(buf.data(), 1536));
  // Asks for 20 bytes where 10 are left. The call fails, yet the 10 bytes are read and counted and
  // the position moves to the end, 1536 + 10 = 1546.
  EXPECT_FALSE(file.BlockRead(buf.data(), 20));
  EXPECT_EQ(file.FilePos(), 1546);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(ReadCount - reads, 2u);
  EXPECT_EQ(ReadBytes - bytes, 1546);
  // Only the complete read has a debug line; the short one is reported by the warning below
  // instead.
  EXPECT_EQ(log.At(mlDebug),
            QStringList{QStringLiteral("Reading 1.5 KiB from ") + PathToText(path)});
  EXPECT_EQ(log.At(mlWarning),
            QStringList{QStringLiteral("Reading only '10 bytes'/'20 bytes' from '") +
                        PathToText(path) + u'\''});
  // The dialog gets the text with its placeholders and the values apart from it, whereas the log
  // line above is already filled in.
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(dialog.Requests[0].Text, QStringLiteral("Reading only %1/%2 from %3"));
  EXPECT_EQ(dialog.Requests[0].Params.back(), PathToText(path));
  EXPECT_TRUE(file.Close());
}

TEST(TFileBlocks, PositionsBeyondFourGiBStayExact) {
  TempTree tree;
  const std::string path = tree.Path("sparse");
  constexpr std::int64_t fiveGiB = std::int64_t{5} << 30;
  constexpr std::int64_t sixGiB = std::int64_t{6} << 30;
  {
    // The file is written through a plain descriptor, so its layout does not depend on the class
    // under test. ftruncate sets the size without storing the 6 GiB.
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    if (::ftruncate(fd, sixGiB) != 0) {
      ::close(fd);
      GTEST_SKIP() << "no sparse files here";
    }
    // The second line crosses the boundary of a 128 KiB window at 5 GiB.
    const std::string text = "hello\nwindow-crossing line\n";
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), fiveGiB - 8),
              static_cast<ssize_t>(text.size()));
    ::close(fd);
  }
  TFile file;
  // With protection on, opening for reading and writing would first copy the whole file, here 6
  // GiB.
  file.SetProtection(false);
  ASSERT_TRUE(file.Open(path, fmReadAndWrite, FILE_FLAG_NO_PREFIX));
  EXPECT_EQ(file.FileSize(), sixGiB);
  ASSERT_TRUE(file.Seek(fiveGiB - 8));
  QString line;
  ASSERT_TRUE(file.Readln(line));
  EXPECT_EQ(line, QStringLiteral("hello"));
  // "hello" and its LF are 6 bytes, so the position goes from 8 to 2 bytes before the 5 GiB mark.
  // The next line therefore starts in one window and ends in the next.
  EXPECT_EQ(file.FilePos(), fiveGiB - 2);
  ASSERT_TRUE(file.Readln(line));
  EXPECT_EQ(line, QStringLiteral("window-crossing line"));
  // The second line is 20 characters and an LF: 21 bytes from -2 leads to +19.
  EXPECT_EQ(file.FilePos(), fiveGiB + 19);

  // Four bytes written from 2 before the end replace two and add two, so the file grows by 2.
  ASSERT_TRUE(file.Seek(sixGiB - 2));
  EXPECT_TRUE(file.WriteNoConversion(QByteArray("end!")));
  EXPECT_EQ(file.FileSize(), sixGiB + 2);
  // A block write far from the line just written: both must land at their own offsets, whichever
  // reaches the disk first.
  ASSERT_TRUE(file.Seek(fiveGiB + 100));
  EXPECT_TRUE(file.BlockWrite("blk", 3));
  EXPECT_EQ(file.FilePos(), fiveGiB + 103);
  EXPECT_TRUE(file.Close());

  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char tail[4] = {};
  char block[3] = {};
  // Read back through a separate descriptor with absolute offsets, so a position error inside
  // TFile cannot cancel itself out.
  EXPECT_EQ(::pread(fd, tail, 4, sixGiB - 2), 4);
  EXPECT_EQ(::pread(fd, block, 3, fiveGiB + 100), 3);
  ::close(fd);
  EXPECT_EQ(std::string(tail, 4), "end!");
  EXPECT_EQ(std::string(block, 3), "blk");
}

// ---- Open and close ----

TEST(TFileClose, ClosingTwiceWarnsAndGivesFalse) {
  TempTree tree;
  RecordingLog log;
  ScriptedResponder dialog;
  TFile file;
  ASSERT_TRUE(file.Open(tree.WriteFile("f", "x"), fmReadOnly));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Opened());
  // The second Close is harmless but gives false. Its warning still contains the path, so the name
  // has to outlive the first Close.
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(log.At(mlWarning), QStringList{QStringLiteral("Cannot again close file '") +
                                           PathToText(tree.Path("f")) + QStringLiteral("'.")});
}

TEST(TFileOpen, OpenAndCloseAreLoggedWithTheModeName) {
  TempTree tree;
  const std::string path = tree.WriteFile("f", "");
  RecordingLog log;
  TFile file;
  ASSERT_TRUE(file.Open(path, fmAppend, FILE_FLAG_NO_PREFIX));
  EXPECT_TRUE(file.Close());
  // Append works on the real file and not on a "~" copy, so both lines carry the path as given.
  // Nothing is written in between because the prefix is turned off.
  EXPECT_EQ(log.At(mlDebug), (QStringList{QStringLiteral("Opening for Append ") + PathToText(path),
                                          QStringLiteral("Closing ") + PathToText(path)}));
  EXPECT_EQ(FileModeStr(fmReadOnly), QStringLiteral("Read Only"));
  EXPECT_EQ(FileModeStr(fmRewrite), QStringLiteral("Rewrite"));
  EXPECT_EQ(FileModeStr(fmReadAndWrite), QStringLiteral("Read And Write"));
}

TEST(TFileOpen, OnlyRegularFilesAreOpened) {
  TempTree tree;
  const std::string folder = tree.MakeFolder("folder");
  const std::string fifo = tree.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ScriptedResponder dialog;
  TFile file;
  EXPECT_FALSE(file.Open(folder, fmReadOnly));
  EXPECT_FALSE(file.Open(fifo, fmReadOnly)); // must not block waiting for a writer
  EXPECT_FALSE(file.Opened());
  // One question for each refused open.
  ASSERT_EQ(dialog.Requests.size(), 2u);
  EXPECT_TRUE(dialog.Requests[0].Text.startsWith(ErrorCodeToStr(EISDIR)));
}

TEST(TFileOpen, ARetryAnswerRepeatsTheOpenAndIgnoreEndsItWithFalse) {
  TempTree tree;
  const std::string path = tree.Path("late");
  int questions = 0;
  // The first answer comes after the missing file has appeared: the repeated open succeeds.
  SetDialogResponder([&](const TDialogRequest& request) {
    ++questions;
    EXPECT_TRUE(request.Retry);
    EXPECT_EQ(request.Params, QStringList{PathToText(path)});
    (void)tree.WriteFile("late", "now here");
    return static_cast<int>(request.Buttons.indexOf(DlgBtnCaption(mbRetry)));
  });
  TFile file;
  EXPECT_TRUE(file.Open(path, fmReadOnly));
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(file.Close());
  // The responder refers to local variables of this test and must be removed before they go out of
  // scope.
  SetDialogResponder({});

  // Two retries and an ignore: each retry leads to another failed open and another question, which
  // makes three before Open gives up.
  ScriptedResponder dialog(
      {QStringLiteral("&Retry"), QStringLiteral("&Retry"), QStringLiteral("&Ignore")});
  EXPECT_FALSE(file.Open(tree.Path("never"), fmReadOnly));
  EXPECT_EQ(dialog.Requests.size(), 3u);
  EXPECT_FALSE(file.Opened());
}

TEST(TFileLock, ALockedRangeRefusesAnotherLockUntilUnlocked) {
  TempTree tree;
  const std::string path = tree.WriteFile("f", "0123456789");
  ScriptedResponder dialog;
  TFile first;
  TFile second;
  // Locks are only comparable on the same file, so both objects have to open f itself and not a
  // copy of it.
  first.SetProtection(false);
  second.SetProtection(false);
  ASSERT_TRUE(first.Open(path, fmReadAndWrite, FILE_FLAG_NO_PREFIX));
  ASSERT_TRUE(second.Open(path, fmReadAndWrite, FILE_FLAG_NO_PREFIX));
  EXPECT_TRUE(first.Lock(0, 10));
  // Bytes 5 and 6 lie inside the locked range 0 to 9. Both objects live in one process, so the
  // lock has to belong to the open file; classic fcntl locks belong to the process and would let
  // this one through.
  EXPECT_FALSE(second.Lock(5, 2));
  EXPECT_EQ(dialog.Requests.size(), 1u);
  EXPECT_TRUE(first.UnLock(0, 10));
  EXPECT_TRUE(second.Lock(5, 2));
  EXPECT_TRUE(second.UnLock(5, 2));
  EXPECT_TRUE(first.Close());
  EXPECT_TRUE(second.Close());
}

// ---- Protected rewriting ----

TEST(TFileProtection, TheRealFileChangesOnlyAtANormalClose) {
  TempTree tree;
  const std::string path = tree.WriteFile("data.txt", "old");
  // A mode that a newly created file would hardly get by itself, so finding it again at the end
  // shows that it was carried over to the replacement.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  TFile file;
  ASSERT_TRUE(file.Open(path, fmRewrite));
  // The copy lies in the same folder as the real file, with "~" before the name.
  EXPECT_EQ(file.TempFileName(), tree.Path("~data.txt"));
  EXPECT_TRUE(file.Writeln(QStringLiteral("new")));
  // Flushing brings the lines to the copy only; the real file still has its old content
  // afterwards.
  EXPECT_TRUE(file.FlushFileBuffers());
  EXPECT_EQ(tree.ReadFile("data.txt"), "old");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(tree.ReadFile("data.txt"), "\xEF\xBB\xBF"
                                       "new\r\n");
  EXPECT_FALSE(Exists(tree.Path("~data.txt")));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(TFileProtection, ReadAndWriteWorksOnACopyOfTheFile) {
  TempTree tree;
  const std::string path = tree.WriteFile("f", "0123456789");
  TFile file;
  ASSERT_TRUE(file.Open(path, fmReadAndWrite, FILE_FLAG_NO_PREFIX));
  EXPECT_EQ(file.FileSize(), 10);
  ASSERT_TRUE(file.Seek(4));
  EXPECT_TRUE(file.WriteNoConversion(QByteArray("ab")));
  // The change is in the copy alone until Close puts it in place of the original.
  EXPECT_EQ(tree.ReadFile("f"), "0123456789");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(tree.ReadFile("f"), "0123ab6789");
}

TEST(TFileProtection, ReadAndWriteIsRefusedWhenTheCopyCannotBeMade) {
  TempTree tree;
  const std::string path = tree.WriteFile("f", "0123456789");
  (void)tree.MakeFolder("~f"); // nothing can be copied to where the copy belongs
  ScriptedResponder dialog;
  TFile file;
  EXPECT_FALSE(file.Open(path, fmReadAndWrite));
  EXPECT_FALSE(file.Opened());
  EXPECT_EQ(tree.ReadFile("f"), "0123456789");
  ASSERT_FALSE(dialog.Requests.empty());
  // The last question is about the copy. Opening goes no further, since working on the original
  // would give up the protection.
  EXPECT_TRUE(dialog.Requests.back().Text.contains(QStringLiteral("During copying file")));
}

TEST(TFileProtection, AForcedCloseLeavesTheRealFileAndTheCopy) {
  TempTree tree;
  const std::string path = tree.WriteFile("f.ini", "old");
  RecordingLog log;
  ScriptedResponder dialog;
  {
    TFile file;
    ASSERT_TRUE(file.Open(path, fmRewrite));
    EXPECT_TRUE(file.Writeln(QStringLiteral("new")));
  } // destroyed while open
  // The destructor closes the file with a warning but does not commit: an object destroyed while
  // open may hold a half-written file. The pending lines still go to the copy, where they can be
  // found.
  EXPECT_EQ(log.At(mlWarning), QStringList{QStringLiteral("Forcing close of file '") +
                                           PathToText(tree.Path("~f.ini")) + QStringLiteral("'.")});
  EXPECT_EQ(tree.ReadFile("f.ini"), "old");
  EXPECT_EQ(tree.ReadFile("~f.ini"), "\xEF\xBB\xBF"
                                     "new\r\n");

  // The next rewrite starts by removing the stale copy.
  EXPECT_TRUE(WriteFileBytes(path, QByteArray("fresh")));
  EXPECT_EQ(tree.ReadFile("f.ini"), "fresh");
  EXPECT_FALSE(Exists(tree.Path("~f.ini")));
}

TEST(TFileProtection, AKilledProcessLeavesTheRealFileIntact) {
  TempTree tree;
  const std::string path = tree.WriteFile("settings.ini", "old content\n");
  // The pipe lets the parent wait until the child has really written its lines before it is
  // killed.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    TFile file;
    bool ok = file.Open(path, fmRewrite);
    // The last 10000 lines alone take 16 bytes each, 160000 in all, so more than one block of 128
    // KiB is written even before the flush.
    for (int i = 0; ok && i < 20000; ++i)
      ok = file.Writeln(QStringLiteral("new line %1").arg(i));
    ok = ok && file.FlushFileBuffers();
    const char state = ok ? '1' : '0';
    (void)::write(ready[1], &state, 1);
    // The child must not leave this block: it would run the destructor of the TFile and then go on
    // with the parent's tests.
    for (;;)
      ::pause();
  }
  ::close(ready[1]);
  char state = 0;
  // Blocks until the child reports. If the child ends early, read gives 0 and the test fails
  // instead of hanging, because the parent has closed its own writing end.
  EXPECT_EQ(::read(ready[0], &state, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  // Waits for the child to be gone before its files are examined.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(state, '1');
  EXPECT_EQ(tree.ReadFile("settings.ini"), "old content\n");
  EXPECT_EQ(tree.ReadFile("~settings.ini").substr(0, 14), "\xEF\xBB\xBF"
                                                          "new line 0\r");
}

TEST(TFileProtection, ReopeningCommitsTheOpenRewriteFirst) {
  TempTree tree;
  const std::string a = tree.WriteFile("a", "old");
  const std::string b = tree.WriteFile("b", "b");
  RecordingLog log;
  ScriptedResponder dialog;
  TFile file;
  ASSERT_TRUE(file.Open(a, fmRewrite, FILE_FLAG_NO_PREFIX));
  EXPECT_TRUE(file.Write(QStringLiteral("new")));
  // Opening another file through the same object closes the first one in the normal way, so "new"
  // is committed. The destructor, in contrast, leaves the real file alone.
  ASSERT_TRUE(file.Open(b, fmReadOnly));
  EXPECT_EQ(log.At(mlWarning), QStringList{QStringLiteral("Forcing close file '") +
                                           PathToText(tree.Path("~a")) + QStringLiteral("'.")});
  EXPECT_EQ(tree.ReadFile("a"), "new");
  EXPECT_TRUE(file.Close());
}

TEST(TFileProtection, ALinkedFileIsRewrittenBehindItsLink) {
  TempTree tree;
  const std::string target = tree.WriteFile("real/settings.ini", "old");
  const std::string link = tree.Path("link.ini");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_TRUE(WriteFileBytes(link, QByteArray("new")));
  struct stat st {};
  // lstat looks at the link itself. A replacement moved onto the link's own name would have turned
  // it into a regular file and left the target old.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(tree.ReadFile("real/settings.ini"), "new");
}

TEST(TFileProtection, AVanishedFolderIsReportedAndNothingIsCommitted) {
  TempTree tree;
  const std::string path = tree.WriteFile("gone/f", "old");
  RecordingLog log;
  ScriptedResponder dialog;
  TFile file;
  ASSERT_TRUE(file.Open(path, fmRewrite));
  // The copy and the file both have to go before rmdir can remove their folder.
  ASSERT_EQ(::unlink(file.TempFileName().c_str()), 0);
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::rmdir(tree.Path("gone").c_str()), 0);
  EXPECT_FALSE(file.Close()) << "nothing was committed";
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_TRUE(dialog.Requests[0].Text.startsWith(ErrorCodeToStr(ENOENT)));
  // The question names the file the user knows, not the copy.
  EXPECT_EQ(dialog.Requests[0].Params, QStringList{PathToText(path)});
}

TEST(TFileDeleteAfterClose, DeletesAPlainFileButNeverCommitsARewrite) {
  TempTree tree;
  const std::string plain = tree.WriteFile("plain", "x");
  const std::string kept = tree.WriteFile("kept", "old");
  {
    TFile file;
    file.SetDeleteAfterClose(true);
    ASSERT_TRUE(file.Open(plain, fmReadOnly));
    EXPECT_TRUE(file.Close());
  }
  EXPECT_FALSE(Exists(plain));
  {
    TFile file;
    file.SetDeleteAfterClose(true);
    ASSERT_TRUE(file.Open(kept, fmRewrite));
    EXPECT_TRUE(file.Writeln(QStringLiteral("new")));
    // For a rewrite, the file deleted at Close is the copy, so nothing is left to commit and the
    // old content stays.
    EXPECT_TRUE(file.Close());
  }
  EXPECT_EQ(tree.ReadFile("kept"), "old");
  EXPECT_FALSE(Exists(tree.Path("~kept")));
}

} // namespace
} // namespace tallyra
