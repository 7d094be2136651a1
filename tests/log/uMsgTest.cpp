/*
 * Checks how a message template is filled, logged and put to the user as a dialog, and how the
 * user's answer comes back as a result. A report takes two paths: RecordingLog keeps the finished
 * line with its level, while ScriptedResponder keeps the request and replies with the next button
 * caption from its script. Both are declared before the first report they are to catch. Where no
 * responder is declared, the headless one replies.
 */
#include "log/uMsg.h"

#include "support/QtPrinters.h"
#include "support/Reporting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

namespace tallyra {
namespace {

using test::RecordingLog;
using test::ScriptedResponder;

// One pass runs per parameter, in list order, and puts single quotes around what it inserts. With
// "%2" and "x" for "%1", the first pass gives '%2' in quotes and the second fills that, which
// leaves two pairs of quotes around x.
TEST(ReplaceParam, QuotesEachParameterPassByPass) {
  const QString path = QStringLiteral("C:\\a.txt");
  EXPECT_EQ(ReplaceParam(QStringLiteral("Delete %1."), {path}),
            QStringLiteral("Delete 'C:\\a.txt'."));
  // Without parameters no pass runs, so the marker stays in the text.
  EXPECT_EQ(ReplaceParam(QStringLiteral("Delete %1."), {}), QStringLiteral("Delete %1."));
  EXPECT_EQ(
      ReplaceParam(QStringLiteral("%1 and %1, %2"), {QStringLiteral("a"), QStringLiteral("b")}),
      QStringLiteral("'a' and 'a', 'b'"));
  // A parameter holding "%2" is itself changed by the second pass.
  EXPECT_EQ(ReplaceParam(QStringLiteral("%1"), {QStringLiteral("%2"), QStringLiteral("x")}),
            QStringLiteral("''x''"));
  // "%10" is taken by the first pass through its "%1" start.
  EXPECT_EQ(ReplaceParam(QStringLiteral("%10"), {QStringLiteral("a")}), QStringLiteral("'a'0"));
  // Within one pass inserted text is not searched again.
  EXPECT_EQ(ReplaceParam(QStringLiteral("%1"), {QStringLiteral("%1")}), QStringLiteral("'%1'"));
}

TEST(Reports, WarningLogsFilledTextAndShowsTextAndParamsApart) {
  RecordingLog log;
  ScriptedResponder dialog;
  Warning(QStringLiteral("Forcing close file %1."), {QStringLiteral("name.txt")});
  // ASSERT ends the test here if nothing was logged, so the indexing below cannot read past the
  // end.
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_EQ(log.Lines[0].Level, mlWarning);
  EXPECT_EQ(log.Lines[0].Text, QStringLiteral("Forcing close file 'name.txt'."));
  ASSERT_EQ(dialog.Requests.size(), 1u);
  // The dialog receives the marker unfilled and the file name only through Params; the log line
  // above has them merged.
  EXPECT_EQ(dialog.Requests[0].Text, QStringLiteral("Forcing close file %1."));
  EXPECT_EQ(dialog.Requests[0].Params, QStringList{QStringLiteral("name.txt")});
  EXPECT_EQ(dialog.Requests[0].MessageLevel, mlWarning);
  EXPECT_EQ(dialog.Requests[0].Buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(dialog.Requests[0].TimeLeft, 15);
}

TEST(Reports, LevelsOfTheSimpleReports) {
  RecordingLog log;
  ScriptedResponder dialog;
  Information(QStringLiteral("i"));
  Error(QStringLiteral("e %1"), {QStringLiteral("x")});
  // ShowMessage takes its level from the caller, whereas Information and Error each imply their
  // own.
  ShowMessage(mlDebug, QStringLiteral("d"));
  ASSERT_EQ(log.Lines.size(), 3u);
  EXPECT_EQ(log.Lines[0].Level, mlInformation);
  EXPECT_EQ(log.Lines[1].Level, mlError);
  EXPECT_EQ(log.Lines[1].Text, QStringLiteral("e 'x'"));
  EXPECT_EQ(log.Lines[2].Level, mlDebug);
  EXPECT_EQ(dialog.Requests.size(), 3u);
}

// The wording after the number comes from the system and may vary, so the test pins the prefix,
// that some text follows it, and that no space trails.
TEST(ErrorCodeToStr, WordsTheSystemText) {
  const QString text = ErrorCodeToStr(EACCES);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Error Code 13 - "))) << text.toStdString();
  EXPECT_GT(text.size(), QStringLiteral("Error Code 13 - ").size());
  EXPECT_FALSE(text.endsWith(QLatin1Char(' ')));
  EXPECT_TRUE(ErrorCodeToStr(0).startsWith(QStringLiteral("Error Code 0 - ")));
  // This code is above 2147483647, the largest signed 32-bit value; handled as signed it would
  // print as -294967296.
  EXPECT_TRUE(ErrorCodeToStr(4000000000u).startsWith(QStringLiteral("Error Code 4000000000 - ")));
}

TEST(ReportErrorCode, CodeZeroNeitherLogsNorShows) {
  RecordingLog log;
  ScriptedResponder dialog;
  ReportErrorCode(0);
  EXPECT_TRUE(log.Lines.empty());
  EXPECT_TRUE(dialog.Requests.empty());
  // The same log and dialog stay in use, so a count of one below also shows that code 0 added
  // nothing.
  ReportErrorCode(ENOENT);
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_EQ(log.Lines[0].Level, mlError);
  EXPECT_TRUE(log.Lines[0].Text.startsWith(QStringLiteral("Error Code 2 - ")));
}

// The three answers are used up in call order. The empty one means that no button was chosen, and
// it ends the retrying just as Ignore does.
TEST(IOErrorMessageRetry, OnlyRetryRepeats) {
  RecordingLog log;
  ScriptedResponder dialog({QStringLiteral("&Retry"), QStringLiteral("&Ignore"), QString()});
  EXPECT_TRUE(IOErrorMessageRetry(QStringLiteral("/x/a b.txt"), QStringLiteral("Cannot open")));
  EXPECT_FALSE(IOErrorMessageRetry(QStringLiteral("/x/a b.txt"), QStringLiteral("Cannot open")));
  EXPECT_FALSE(IOErrorMessageRetry(QStringLiteral("/x/a b.txt"), QStringLiteral("Cannot open")));
  ASSERT_EQ(dialog.Requests.size(), 3u);
  const TDialogRequest& request = dialog.Requests[0];
  EXPECT_TRUE(request.Retry);
  EXPECT_EQ(request.Text, QStringLiteral("Cannot open\n%1"));
  EXPECT_EQ(request.Params, QStringList{QStringLiteral("/x/a b.txt")});
  EXPECT_EQ(request.Buttons, (QStringList{QStringLiteral("&Retry"), QStringLiteral("&Ignore")}));
  EXPECT_EQ(request.MessageLevel, mlError);
  // The log joins message and path with a colon and adds no quotes, unlike the two-line dialog
  // text.
  EXPECT_EQ(log.At(mlError).value(0), QStringLiteral("Cannot open: /x/a b.txt"));
}

TEST(IOErrorRetry, HeadlessResponderNeverRetries) {
  RecordingLog log;
  // No scripted responder: the headless one answers -1.
  EXPECT_FALSE(IOErrorRetry(QStringLiteral("/x"), EIO));
  EXPECT_FALSE(ErrorRetry(QStringLiteral("Move failed")));
  // 1286 is the button set Yes, Yes to All, No and Cancel, as the static_assert in the
  // Confirmation test shows. An answer of -1 picks none of them and comes back as mbCancel.
  EXPECT_EQ(Confirmation(QStringLiteral("Delete %1."), 1286, {QStringLiteral("a")}), mbCancel);
  EXPECT_EQ(log.At(mlError).size(), 2);
}

TEST(IOError, ShowsOneOkButtonWithTheFileNameOnItsOwnLine) {
  ScriptedResponder dialog;
  IOError(QStringLiteral("/x/y"), ENOENT);
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_FALSE(dialog.Requests[0].Retry);
  EXPECT_EQ(dialog.Requests[0].Buttons, QStringList{QStringLiteral("OK")});
  EXPECT_TRUE(dialog.Requests[0].Text.endsWith(QStringLiteral("\n%1")));
}

// The script holds two answers for three calls. The third finds none left and returns false, so a
// retry loop ends when nobody answers.
TEST(ErrorRetry, RetryIgnoreAndNoAnswer) {
  ScriptedResponder dialog({QStringLiteral("&Retry"), QStringLiteral("&Ignore")});
  EXPECT_TRUE(ErrorRetry(QStringLiteral("Cannot move")));
  EXPECT_FALSE(ErrorRetry(QStringLiteral("Cannot move")));
  EXPECT_FALSE(ErrorRetry(QStringLiteral("Cannot move")));
  EXPECT_EQ(dialog.Requests[0].Buttons,
            (QStringList{QStringLiteral("&Retry"), QStringLiteral("&Ignore")}));
}

TEST(ErrorRetry, ARetryAnswerRepeatsTheOperationAndIgnoreEndsIt) {
  ScriptedResponder dialog(
      {QStringLiteral("&Retry"), QStringLiteral("&Retry"), QStringLiteral("&Ignore")});
  int attempts = 0;
  auto failingOperation = [&] {
    ++attempts;
    return false;
  };
  bool done = false;
  // The operation runs before the question, and success would skip the question. Here attempts 1
  // and 2 fail and get Retry, attempt 3 fails and gets Ignore, which leaves done false after three
  // attempts.
  while (!(done = failingOperation()) && ErrorRetry(QStringLiteral("Operation failed"))) {
  }
  EXPECT_FALSE(done);
  EXPECT_EQ(attempts, 3);
}

TEST(Confirmation, ReturnsTheChosenButtonOrCancel) {
  // The set is a plain number that keeps no order, so the caption order checked below is fixed by
  // Confirmation and not by this list.
  constexpr TDlgButtons yesAllNoCancel = DlgButtons({mbYes, mbYesToAll, mbNo, mbCancel});
  static_assert(yesAllNoCancel == 1286);
  static_assert(DlgButtons({mbRetry, mbIgnore}) == 24);
  static_assert(DlgButtons({mbYes, mbNo}) == 258);
  static_assert(DlgButtons({mbYes, mbYesToAll, mbNo, mbNoToAll}) == 774);
  RecordingLog log;
  // Answers are captions, ampersand included, and Confirmation turns them back into button values.
  ScriptedResponder dialog({QStringLiteral("Yes to &All"), QString(), QStringLiteral("&No")});
  EXPECT_EQ(Confirmation(QStringLiteral("Delete %1."), yesAllNoCancel), mbYesToAll);
  EXPECT_EQ(Confirmation(QStringLiteral("Delete %1."), yesAllNoCancel), mbCancel);
  EXPECT_EQ(Confirmation(QStringLiteral("Delete %1."), yesAllNoCancel), mbNo);
  EXPECT_EQ(dialog.Requests[0].Buttons,
            (QStringList{QStringLiteral("&Yes"), QStringLiteral("Yes to &All"),
                         QStringLiteral("&No"), QStringLiteral("Cancel")}));
  EXPECT_EQ(dialog.Requests[0].MessageLevel, mlConfirmation);
  EXPECT_TRUE(log.Lines.empty()) << "confirmations are not logged";
}

TEST(ReportException, LogsFatallyWithTheSenderClassAndShowsNothing) {
  RecordingLog log;
  ScriptedResponder dialog;
  ReportException(std::runtime_error("Index out of bounds"), "TDView");
  // Without a sender the text is logged as it is, with no class suffix.
  ReportException(std::runtime_error("Plain"));
  ASSERT_EQ(log.Lines.size(), 2u);
  EXPECT_EQ(log.Lines[0].Level, mlFatalError);
  EXPECT_EQ(log.Lines[0].Text, QStringLiteral("Index out of bounds in class 'TDView'"));
  EXPECT_EQ(log.Lines[1].Text, QStringLiteral("Plain"));
  EXPECT_TRUE(dialog.Requests.empty());
}

} // namespace
} // namespace tallyra
