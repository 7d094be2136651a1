/*
 * Runs the message dialog through the reporting functions that the program calls, with scripted
 * clicks and keys in place of a user. A call such as Information or Confirmation blocks in the
 * modal dialog, so a test creates its DialogDriver first, and the driver's timer then plays the
 * steps from inside that blocked call. Afterwards the test compares the returned answer with the
 * shared history Ignores and the mode IgnoreAll. In the history, Res is the index of the pressed
 * button, or -1 for a message that got no answer. Time-outs depend on a clock that the fixture
 * moves by hand. A few tests need no fixture and check text building, tints, sounds and process
 * exit directly.
 */
#include "log/uMsgDlg.h"

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "controls/uDTimer.h"
#include "i18n/uDictionary.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tallyra {
namespace {

using TStep = std::function<void(TfMsgDlg&)>;

// Plays a script against the modal dialog from inside its own event loop: whenever the
// dialog is visible, the next step runs (one step per pass of the loop). A dialog that
// appears after the script has ended is counted and closed, so no test can block.
class DialogDriver {
public:
  // An interval of 0 makes the timer fire on each pass of whichever event loop is running,
  // including the one of the modal dialog. Nothing happens until a loop runs, so the driver can be
  // set up well before the message is raised.
  explicit DialogDriver(std::vector<TStep> Steps) : FSteps(Steps.begin(), Steps.end()) {
    FTimer.setInterval(0);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Pass(); });
    FTimer.start();
  }
  // Steps left over mean that fewer dialogs appeared than the test planned for, which the return
  // values alone might not reveal.
  ~DialogDriver() { EXPECT_TRUE(FSteps.empty()) << FSteps.size() << " step(s) never ran"; }
  // The timer's callback holds this, so a copy or a moved driver would leave it pointing at the
  // wrong object.
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // Tests that expect silence compare this with 0 at the end; without that check a surplus dialog
  // would be closed unnoticed.
  int Unexpected = 0;

private:
  void Pass() {
    // The timer also fires while no dialog exists or while it is hidden between two messages; the
    // step then waits for a later pass.
    if (fMsgDlg == nullptr || !fMsgDlg->isVisible())
      return;
    if (FSteps.empty()) {
      ++Unexpected;
      fMsgDlg->close();
      return;
    }
    // The step is taken off the script before it runs. It may itself raise messages or close the
    // dialog, and whatever happens meanwhile must find the script already advanced. The local copy
    // keeps the callable alive until it returns.
    const TStep step = std::move(FSteps.front());
    FSteps.pop_front();
    step(*fMsgDlg);
  }

  std::deque<TStep> FSteps;
  QTimer FTimer;
};

// Presses the answer button with this index, counted from the left, and so normally ends the
// showing. An index beyond the buttons makes at() throw.
TStep Click(int Index) {
  return [Index](TfMsgDlg& Dialog) { Dialog.AnswerButtons().at(Index)->click(); };
}

// Switches on the answer for all but gives no answer, so the dialog stays open and a further step
// has to press a button.
TStep ClickAll() {
  return [](TfMsgDlg& Dialog) { Dialog.ButtonAll->click(); };
}

void SendKey(QWidget& Target, QEvent::Type Type, int Key, Qt::KeyboardModifiers Modifiers,
             const QString& Text = {}) {
  QKeyEvent event(Type, Key, Modifiers, Text);
  // Delivery is direct and immediate: the target needs no keyboard focus, and the effect can be
  // checked on the next line of a step.
  QApplication::sendEvent(&Target, &event);
}

QString Memo(const TfMsgDlg& Dialog) {
  return Dialog.MemoMsg->toPlainText();
}

// Position counts characters from the start of the whole document, line breaks included, and can
// be compared with the offsets in the text of Memo.
struct TRun {
  int Position;
  QString Text;
  QColor Color;
};

// The bold runs of the memo, in order.
std::vector<TRun> BoldRuns(const QTextDocument& Document) {
  std::vector<TRun> runs;
  for (QTextBlock block = Document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      // A fragment is a stretch of one character format, so two neighbouring parameters with
      // different tints come out as two runs.
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().fontWeight() >= QFont::Bold)
        runs.push_back(
            {fragment.position(), fragment.text(), fragment.charFormat().foreground().color()});
    }
  return runs;
}

// The number of lines the memo's text takes on screen, wrapped lines counted.
int ShownLines(const TfMsgDlg& Dialog) {
  // A block that has not been laid out yet reports 0 lines; it still counts as one.
  int lines = 0;
  for (QTextBlock block = Dialog.MemoMsg->document()->begin(); block.isValid();
       block = block.next())
    lines += std::max(block.layout()->lineCount(), 1);
  return lines;
}

// Saves a picture of the dialog beside the test program, in the build folder.
TStep Picture(const char* Name) {
  // The step leaves the dialog open, so a script needs another step after it to answer. It keeps
  // just the pointer to the name, which suits the string literals passed here.
  return [Name](TfMsgDlg& Dialog) {
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QLatin1String(Name) + QStringLiteral(".png"));
    EXPECT_TRUE(Dialog.grab().save(file)) << Name;
  };
}

// The dialog installed behind the reporting functions, on a clock the test moves by hand.
class MsgDlg : public ::testing::Test {
protected:
  // The clock is in place before the dialog is installed, so the dialog's timers start on test
  // time.
  MsgDlg() {
    SetTimerClock([this] { return Clock; }, 1000);
    InstallMessageDialog();
  }
  // The dialog goes first, as it is the user of the other two. The sound hook may refer to locals
  // of the test and the clock function reads a member of this fixture, so neither may stay behind
  // for the next test.
  ~MsgDlg() override {
    FinalizeMessageDialog();
    SetMessageSoundHook({});
    SetTimerClock({}, 0);
  }

  // Moves the clock and lets the timers see it.
  void Advance(std::int64_t Ms) {
    // The clock has to move before the idle pass, since the timers compare against it there. The
    // pass runs within this call, so a time-out has taken effect when Advance returns.
    Clock += Ms;
    TDIdleTimer::Instance()->IdlePass();
  }

  // In milliseconds. Just Advance changes it, so a slow machine cannot time out a dialog in the
  // middle of a script.
  std::int64_t Clock = 5'000'000;
};

const QString AccessDenied = QStringLiteral("Error Code 13 - Permission denied");

// The first two steps answer the first question with Retry for all. The second and third file then
// get true without a dialog and without a history entry, hence the count of 1. The last step is
// for the plain report at the end.
TEST_F(MsgDlg, ARetryQuestionAnsweredForAllIsAnsweredAgainWithoutADialogForAnyFile) {
  DialogDriver driver({ClickAll(), Click(0), Click(0)});
  EXPECT_TRUE(IOErrorMessageRetry(QStringLiteral("/data/one.txt"), AccessDenied));
  EXPECT_EQ(IgnoreAll, iaSame);
  EXPECT_TRUE(IOErrorMessageRetry(QStringLiteral("/data/two.txt"), AccessDenied));
  EXPECT_TRUE(IOErrorMessageRetry(QStringLiteral("/other/three.txt"), AccessDenied));
  ASSERT_NE(Ignores, nullptr);
  EXPECT_EQ(Ignores->Count(), 1);
  EXPECT_EQ(Ignores->Get(0).Ignore, iaSame);
  EXPECT_EQ(driver.Unexpected, 0);

  // The same text as a plain report (no retry flag) is another message: it is shown.
  IOErrorMessage(QStringLiteral("/data/one.txt"), AccessDenied);
  EXPECT_EQ(Ignores->Count(), 2);
  EXPECT_EQ(Ignores->Get(1).Res, 0);
}

// An answer for all must not retry a lasting error for ever. After MaxAutomaticRetries silent
// answers the question is put again as a new history item, index 1, and Ignore makes the call
// return false.
TEST_F(MsgDlg, AutomaticRetriesOfOnePersistentErrorEndWithTheQuestionPutAgain) {
  DialogDriver driver({ClickAll(), Click(0), [](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Dialog.ActItem, 1);
                         Dialog.AnswerButtons().at(1)->click(); // Ignore
                       }});
  const QString file = QStringLiteral("/data/locked.txt");
  int attempts = 0;
  // The bound of 100 ends the loop if the automatic retries never stop, so the test fails instead
  // of hanging.
  while (IOErrorMessageRetry(file, AccessDenied) && attempts < 100)
    ++attempts;
  // The user's own Retry, then the automatic ones, then the question shown again.
  EXPECT_EQ(attempts, 1 + MaxAutomaticRetries);
  EXPECT_EQ(Ignores->Count(), 2);
  EXPECT_EQ(driver.Unexpected, 0);
  // Another file starts its own count: the answer for all still holds.
  EXPECT_TRUE(IOErrorMessageRetry(QStringLiteral("/data/next.txt"), AccessDenied));
}

TEST_F(MsgDlg, AutomaticRetriesEndAlsoWhenEachRoundReportsSomethingElse) {
  // Steps one and two settle the warning, three and four answer the first retry question for all,
  // and the fifth presses Ignore when the question returns.
  DialogDriver driver({ClickAll(), Click(0), ClickAll(), Click(0), Click(1)});
  Warning(QStringLiteral("Slow device")); // answered for all: from now on without a dialog
  const QString file = QStringLiteral("/data/locked.txt");
  int attempts = 0;
  // The warning between two attempts must not reset the count of automatic retries. The counter
  // rises just when the call returns true, so the final false is not counted and the sum is the
  // same as in the test before.
  do {
    Warning(QStringLiteral("Slow device"));
  } while (IOErrorMessageRetry(file, AccessDenied) && ++attempts < 100);
  EXPECT_EQ(attempts, 1 + MaxAutomaticRetries);
  EXPECT_EQ(driver.Unexpected, 0);
}

// Normally a queued message is shown after the open one is answered. With the answer for all
// switched on and Shift down, the answer means Never Show, so the dialog closes within the click
// and the queued warning keeps Res -1.
TEST_F(MsgDlg, NeverShowClosesTheDialogAlthoughQueuedMessagesWait) {
  DialogDriver driver({[](TfMsgDlg& Dialog) {
    Warning(QStringLiteral("Raised meanwhile"));
    EXPECT_EQ(Dialog.PanelCount->text(), QStringLiteral("2"));
    Dialog.ButtonAll->click();
    SendKey(Dialog, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    Dialog.AnswerButtons().at(0)->click();
    EXPECT_FALSE(Dialog.isVisible());
  }});
  Information(QStringLiteral("Open"));
  EXPECT_EQ(IgnoreAll, iaAll);
  ASSERT_EQ(Ignores->Count(), 2);
  EXPECT_EQ(Ignores->Get(1).Res, -1);
  EXPECT_EQ(driver.Unexpected, 0);
}

TEST_F(MsgDlg, NeverShowSuppressesLaterDialogsWhileTheHistoryKeepsThem) {
  // No release of Shift is sent, so it still counts as held when the third step answers; that
  // turns the answer for all into Never Show.
  DialogDriver driver({ClickAll(),
                       [](TfMsgDlg& Dialog) {
                         SendKey(Dialog, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
                         EXPECT_EQ(Dialog.ButtonAll->text(), QStringLiteral("Never Show"));
                         EXPECT_EQ(Dialog.ButtonExit->text(), QStringLiteral("Terminate"));
                       },
                       Click(0)});
  EXPECT_EQ(Confirmation(QStringLiteral("Delete %1?"), DlgButtons({mbYes, mbNo}),
                         {QStringLiteral("a.txt")}),
            mbYes);
  EXPECT_EQ(IgnoreAll, iaAll);

  // The script is used up, so a dialog here would be counted as unexpected. A suppressed question
  // returns mbCancel even though just Yes and No were offered, and a suppressed retry question
  // returns false, so callers must treat both as no consent.
  EXPECT_EQ(Confirmation(QStringLiteral("Rename %1?"), DlgButtons({mbYes, mbNo}),
                         {QStringLiteral("b.txt")}),
            mbCancel);
  EXPECT_FALSE(ErrorRetry(QStringLiteral("Cannot move the file.")));
  Warning(QStringLiteral("Forcing close file %1."), {QStringLiteral("c.txt")});
  EXPECT_EQ(driver.Unexpected, 0);

  ASSERT_EQ(Ignores->Count(), 4);
  EXPECT_EQ(Ignores->Get(0).Ignore, iaAll);
  // The history holds the texts with their placeholders and keeps the parameters apart in Param.
  const QStringList later = {Ignores->Get(1).Text, Ignores->Get(2).Text, Ignores->Get(3).Text};
  EXPECT_EQ(later,
            (QStringList{QStringLiteral("Rename %1?"), QStringLiteral("Cannot move the file."),
                         QStringLiteral("Forcing close file %1.")}));
  for (std::int64_t i = 1; i < 4; ++i)
    EXPECT_EQ(Ignores->Get(i).Res, -1);
  EXPECT_EQ(Ignores->Get(3).Param, QStringList{QStringLiteral("c.txt")});
}

TEST_F(MsgDlg, AClickWithShiftHeldOnTheAnswerIsNeverShowToo) {
  // Shift arrives here in the modifiers of the mouse events, with no key event before it, so the
  // dialog has to read it from the click too.
  DialogDriver driver(
      {ClickAll(), [](TfMsgDlg& Dialog) {
         TDButton& yes = *Dialog.AnswerButtons().at(0);
         const QPointF inside(yes.width() / 2.0, yes.height() / 2.0);
         // A button counts as clicked after a press and a release inside it. On release the set of
         // buttons still held is empty, although the event names the left one.
         for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
           QMouseEvent event(type, inside, yes.mapToGlobal(inside), Qt::LeftButton,
                             type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                             Qt::ShiftModifier);
           QApplication::sendEvent(&yes, &event);
         }
       }});
  EXPECT_EQ(Confirmation(QStringLiteral("Go on?"), DlgButtons({mbYes, mbNo})), mbYes);
  EXPECT_EQ(IgnoreAll, iaAll);
}

TEST_F(MsgDlg, ReleasingShiftRestoresTheCaptionsWithoutAccessKeys) {
  DialogDriver driver({[](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Dialog.ButtonAll->text(), QStringLiteral("&Use Answer for All"));
                         EXPECT_EQ(Dialog.ButtonExit->text(), QStringLiteral("&Close Program"));
                         // The captions begin with access keys, change while Shift is down and
                         // come back without the ampersands.
                         SendKey(Dialog, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
                         SendKey(Dialog, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
                         EXPECT_EQ(Dialog.ButtonAll->text(), QStringLiteral("Use Answer for All"));
                         EXPECT_EQ(Dialog.ButtonExit->text(), QStringLiteral("Close Program"));
                       },
                       ClickAll(), Click(0)});
  Information(QStringLiteral("Shift"));
  // Shift was released before the answer: answer for all, not "Never Show".
  EXPECT_EQ(IgnoreAll, iaSame);
}

TEST_F(MsgDlg, ATimedOutMessageStaysInTheHistoryButIsNeverShownAgainUnasked) {
  DialogDriver driver({[this](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Memo(Dialog), QStringLiteral("First"));
                         // A warning is given 15 seconds. Reaching them closes the dialog without
                         // an answer, so Res stays -1.
                         Advance(15'000);
                       },
                       [](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Memo(Dialog), QStringLiteral("Second"));
                         // The earlier message can still be looked at.
                         Dialog.ShowItem(0);
                         EXPECT_EQ(Memo(Dialog), QStringLiteral("First"));
                         // The step goes back to the second message before pressing, because the
                         // buttons act on the item that is shown.
                         Dialog.ShowItem(1);
                         Dialog.AnswerButtons().at(0)->click();
                       }});
  Warning(QStringLiteral("First"));
  ASSERT_EQ(Ignores->Count(), 1);
  EXPECT_EQ(Ignores->Get(0).Res, -1);
  Warning(QStringLiteral("Second"));
  // Answering the second closed the dialog: the first did not come back.
  EXPECT_EQ(Ignores->Get(0).Res, -1);
  EXPECT_EQ(Ignores->Get(1).Res, 0);
  EXPECT_EQ(driver.Unexpected, 0);
}

TEST_F(MsgDlg, MovingTheMouseRestartsTheCountdownAndABackgroundClickStopsIt) {
  DialogDriver driver({[this](TfMsgDlg& Dialog) {
                         // 10 s, a movement and another 10 s make 20 s in all, more than the 15
                         // allowed, yet just 10 since the restart. The movement goes to the memo's
                         // viewport because that is the widget that receives the mouse in a text
                         // area.
                         Advance(10'000);
                         QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20),
                                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                         QApplication::sendEvent(Dialog.MemoMsg->viewport(), &move);
                         Advance(10'000); // 10 s since the movement: still open
                         EXPECT_TRUE(Dialog.isVisible());
                         // The point lies in the dialog's own margin. This click ends the
                         // countdown altogether: the caption is emptied, and a whole minute
                         // changes nothing.
                         QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2),
                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                         QApplication::sendEvent(&Dialog, &press);
                         EXPECT_EQ(Dialog.PanelTimeLeft->Caption(), QString());
                         Advance(60'000);
                         EXPECT_TRUE(Dialog.isVisible());
                       },
                       Click(0)});
  Information(QStringLiteral("Stay"));
  EXPECT_EQ(Ignores->Get(0).Res, 0);
}

// Stopping is a matter of the open dialog and not of the message: the history item still has its
// 15 seconds. Closing without a button then leaves Res at -1.
TEST_F(MsgDlg, AClickOnTimeToCloseStopsTheCountdownOnlyForThisShowing) {
  DialogDriver driver({[this](TfMsgDlg& Dialog) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Dialog.LabelTimeLeft, &press);
    Advance(60'000);
    EXPECT_TRUE(Dialog.isVisible());
    // The message keeps its time-out for a later showing.
    EXPECT_EQ(Ignores->Get(0).TimeLeft, 15);
    Dialog.close();
  }});
  Information(QStringLiteral("Read slowly"));
  EXPECT_EQ(Ignores->Get(0).Res, -1);
  EXPECT_EQ(driver.Unexpected, 0);
}

TEST_F(MsgDlg, AMessageRaisedWhileTheDialogIsOpenIsQueuedAndShownNext) {
  DialogDriver driver(
      {[](TfMsgDlg& Dialog) {
         // A question raised while the dialog is open does not nest a second one. It returns
         // mbCancel at once, and the answer given later, here button 1, is found just in the
         // history.
         EXPECT_EQ(Confirmation(QStringLiteral("Queued"), DlgButtons({mbYes, mbNo})), mbCancel);
         Dialog.AnswerButtons().at(0)->click();
       },
       [](TfMsgDlg& Dialog) {
         EXPECT_EQ(Memo(Dialog), QStringLiteral("Queued"));
         EXPECT_EQ(Dialog.PanelCount->text(), QStringLiteral("2"));
         EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Confirmation"));
         Dialog.AnswerButtons().at(1)->click();
       }});
  // The outer call returns after the queued message has been answered too, so both results can be
  // read right after it.
  Information(QStringLiteral("Open"));
  ASSERT_EQ(Ignores->Count(), 2);
  EXPECT_EQ(Ignores->Get(1).Res, 1);
  EXPECT_EQ(driver.Unexpected, 0);
}

TEST_F(MsgDlg, ParametersAreQuotedBoldAndTintedInTheirOrder) {
  // The quotes are neither bold nor part of a run: in Copy 'a' to 'b' the first quote is at 5 and
  // the letter at 6, the second quote at 12 and the letter at 13.
  DialogDriver driver({[](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Memo(Dialog), QStringLiteral("Copy 'a' to 'b'"));
                         const std::vector<TRun> runs = BoldRuns(*Dialog.MemoMsg->document());
                         ASSERT_EQ(runs.size(), 2u);
                         const QColor text = Dialog.palette().color(QPalette::WindowText);
                         EXPECT_EQ(runs[0].Position, 6);
                         EXPECT_EQ(runs[0].Text, QStringLiteral("a"));
                         EXPECT_EQ(runs[0].Color, ParamColor(0, text));
                         EXPECT_EQ(runs[1].Position, 13);
                         EXPECT_EQ(runs[1].Text, QStringLiteral("b"));
                         EXPECT_EQ(runs[1].Color, ParamColor(1, text));
                       },
                       Click(0)});
  ShowMessage(mlInformation, QStringLiteral("Copy %1 to %2"),
              {QStringLiteral("a"), QStringLiteral("b")});
}

TEST(MsgDlgText, PlaceholdersBecomeQuotedParametersAndOtherPerCentSignsStay) {
  struct Case {
    QString Text;
    QStringList Params;
    QString Expected;
    std::vector<int> Starts; // where each highlighted parameter begins
  };
  // A placeholder without a parameter stays as typed, like %3 with one parameter, and one used
  // twice is filled twice. In 'x''x' the quotes stand at 0, 2, 3 and 5, which puts the parameters
  // at 1 and 4.
  const Case cases[] = {
      {"Copy %1 to %2", {"a", "b"}, "Copy 'a' to 'b'", {6, 13}},
      {"100% done", {}, "100% done", {}},
      {"%3 of %1", {"x"}, "%3 of 'x'", {7}},
      {"%1%1", {"x"}, "'x''x'", {1, 4}},
      // A parameter is highlighted where it was put, not where its text occurs last.
      {"Copy %1 to %2", {"o", "t"}, "Copy 'o' to 't'", {6, 13}},
      // A parameter's own text is not searched for placeholders.
      {"%1 %2", {"%2", "b"}, "'%2' 'b'", {1, 6}},
  };
  for (const Case& c : cases) {
    std::vector<TParamSpan> spans;
    EXPECT_EQ(MemoText(c.Text, c.Params, &spans), c.Expected) << c.Text.toStdString();
    std::vector<int> starts;
    for (const TParamSpan& span : spans)
      starts.push_back(span.Start);
    EXPECT_EQ(starts, c.Starts) << c.Text.toStdString();
  }
}

// Successive parameters lie 128 steps apart on a wheel of 1530, and the result is averaged with
// the text colour, rounding down. Index 1 gives 255, 128, 0 and over black 127, 64, 0. Index 12
// wraps to step 6, so 255, 6, 0 becomes 127, 3, 0. Over white the zero parts rise to 127 and red
// stays 255.
TEST(MsgDlgText, ParameterTintsFollowTheColourWheelHalfwayToTheTextColour) {
  const QColor black(0, 0, 0);
  EXPECT_EQ(ParamColor(0, black), QColor(127, 0, 0));   // red
  EXPECT_EQ(ParamColor(1, black), QColor(127, 64, 0));  // orange
  EXPECT_EQ(ParamColor(2, black), QColor(127, 127, 0)); // yellow
  EXPECT_EQ(ParamColor(12, black), QColor(127, 3, 0));  // 1536 mod 1530 = 6
  EXPECT_EQ(ParamColor(0, QColor(255, 255, 255)), QColor(255, 127, 127));
}

// The short message follows the long one on purpose: the scroll bar and the height set for 300
// lines must be taken back for the next message.
TEST_F(MsgDlg, ALongMessageGetsAScrollBarAndTheDialogStaysInsideTheWorkArea) {
  QStringList lines;
  for (int i = 1; i <= 300; ++i)
    lines << QStringLiteral("Line %1").arg(i);
  DialogDriver driver(
      {[](TfMsgDlg& Dialog) {
         const QRect area = Dialog.screen()->availableGeometry();
         EXPECT_EQ(Dialog.MemoMsg->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
         EXPECT_LE(Dialog.MemoMsg->height(), area.height() - 128 + 6);
         EXPECT_LE(Dialog.height(), area.height());
       },
       Click(0),
       [](TfMsgDlg& Dialog) {
         const int line = QFontMetrics(Dialog.MemoMsg->font()).lineSpacing();
         EXPECT_EQ(Dialog.MemoMsg->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
         EXPECT_EQ(Dialog.MemoMsg->height(), 3 * line + 6);
       },
       Click(0)});
  Information(lines.join(u'\n'));
  Information(QStringLiteral("Short"));
}

TEST_F(MsgDlg, ALineWiderThanTheScreenWrapsAndTheMemoHasRoomForAllItsLines) {
  QString path;
  // The path has 530 characters and no space, so it cannot be broken between words.
  for (int i = 0; i < 60; ++i)
    path += QStringLiteral("/folder%1").arg(i);
  DialogDriver driver({[](TfMsgDlg& Dialog) {
                         const QRect area = Dialog.screen()->availableGeometry();
                         EXPECT_LE(Dialog.width(), area.width());
                         const int lines = ShownLines(Dialog);
                         // The memo has two paragraphs, the error text and the path, so more than
                         // two lines prove that the path was wrapped.
                         EXPECT_GT(lines, 2);
                         const int line = QFontMetrics(Dialog.MemoMsg->font()).lineSpacing();
                         // One spare line is asked for beyond the wrapped ones, plus 6 pixels, so
                         // the last line is not cut off.
                         EXPECT_GE(Dialog.MemoMsg->height(), (lines + 1) * line + 6);
                       },
                       Picture("MsgDlgWrapped"), Click(1)});
  EXPECT_FALSE(IOErrorMessageRetry(path, AccessDenied));
}

TEST_F(MsgDlg, AnswerButtonsStandRightAlignedWithTheFirstDefaultAndTheLastCancel) {
  QStringList sounds;
  SetMessageSoundHook([&](const QString& Name) { sounds << Name; });
  DialogDriver driver({[](TfMsgDlg& Dialog) {
                         const std::vector<TDButton*> buttons = Dialog.AnswerButtons();
                         // A failed ASSERT leaves just this step and not the test. The dialog is
                         // then still open, and the separate Click(1) answers it.
                         ASSERT_EQ(buttons.size(), 4u);
                         QStringList captions;
                         for (const TDButton* b : buttons)
                           captions << b->text();
                         EXPECT_EQ(captions, (QStringList{"&Yes", "Yes to &All", "&No", "Cancel"}));
                         // Qt's right() is the last pixel inside, x plus width minus 1, so 1 is
                         // added to get the edge. Both the right margin and the gaps between the
                         // buttons are 8 pixels.
                         EXPECT_EQ(buttons.back()->geometry().right() + 1, Dialog.width() - 8);
                         for (std::size_t i = 1; i < buttons.size(); ++i)
                           EXPECT_EQ(buttons[i]->x(), buttons[i - 1]->geometry().right() + 1 + 8);
                         for (const TDButton* b : buttons) {
                           EXPECT_GE(b->width(), 81);
                           EXPECT_EQ(b->height(), 23);
                           // The 23 pixels of height and a bottom margin of 8 make the 31.
                           EXPECT_EQ(b->y() + 31, Dialog.height());
                         }
                         EXPECT_GT(buttons.front()->x(), Dialog.ButtonAll->geometry().right());
                         EXPECT_EQ(Dialog.ButtonAll->y(), buttons.front()->y());
                         EXPECT_TRUE(buttons.front()->isDefault());
                         EXPECT_FALSE(buttons.front()->Cancel());
                         EXPECT_TRUE(buttons.back()->Cancel());
                         EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Confirmation"));
                       },
                       Click(1)});
  // The button set is given here as a plain number, and it must yield the four captions checked
  // above in that order.
  EXPECT_EQ(Confirmation(QStringLiteral("Delete?"), 1286), mbYesToAll);
  EXPECT_EQ(sounds, QStringList{QStringLiteral("SystemQuestion")});
}

// The hook raises an error while the question is still being opened. The question must already
// have its place in the history by then, or the error would be shown first; the caller still gets
// the answer to its own question.
TEST_F(MsgDlg, AReportMadeWhileTheSoundStartsIsShownAfterTheMessageItself) {
  SetMessageSoundHook([](const QString&) { Error(QStringLiteral("File is not wave.")); });
  DialogDriver driver({[](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Memo(Dialog), QStringLiteral("Delete?"));
                         Dialog.AnswerButtons().at(0)->click();
                       },
                       [](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Memo(Dialog), QStringLiteral("File is not wave."));
                         Dialog.AnswerButtons().at(0)->click();
                       }});
  EXPECT_EQ(Confirmation(QStringLiteral("Delete?"), DlgButtons({mbYes, mbNo})), mbYes);
  EXPECT_EQ(driver.Unexpected, 0);
}

TEST_F(MsgDlg, EscapeAnswersWithTheLastButtonAndEnterWithTheFirst) {
  // The keys go to the memo and not to the dialog, so the memo must not swallow them. Escape
  // presses the last button, here Ignore, and Enter the first, Retry.
  DialogDriver driver(
      {[](TfMsgDlg& Dialog) { SendKey(*Dialog.MemoMsg, QEvent::KeyPress, Qt::Key_Escape, {}); },
       [](TfMsgDlg& Dialog) { SendKey(*Dialog.MemoMsg, QEvent::KeyPress, Qt::Key_Return, {}); }});
  EXPECT_EQ(MessageD(QStringLiteral("Escape"), {}, mlError, DlgButtons({mbRetry, mbIgnore})),
            mbIgnore);
  EXPECT_EQ(MessageD(QStringLiteral("Enter"), {}, mlError, DlgButtons({mbRetry, mbIgnore})),
            mbRetry);
}

TEST_F(MsgDlg, TheArrowsAndTheNumberLeafThroughTheHistory) {
  // The first two steps answer One with Yes and Two with No; the third leafs through the history
  // while Three is still open.
  DialogDriver driver({Click(0), Click(1),
                       [](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Dialog.ActItem, 2);
                         EXPECT_EQ(Dialog.EditIndex->text(), QStringLiteral("3"));
                         EXPECT_EQ(Dialog.PanelCount->text(), QStringLiteral("3"));
                         Dialog.ButtonLeft->click();
                         EXPECT_EQ(Memo(Dialog), QStringLiteral("Two"));
                         // An answered message shows its answer pressed, and nothing can be
                         // changed.
                         const std::vector<TDButton*> buttons = Dialog.AnswerButtons();
                         EXPECT_FALSE(buttons.at(0)->Down());
                         EXPECT_TRUE(buttons.at(1)->Down());
                         EXPECT_FALSE(buttons.at(0)->Enabled());
                         EXPECT_FALSE(Dialog.ButtonAll->Enabled());
                         // The click on a disabled button must have no effect: Res keeps the index
                         // 1 given when the message was answered.
                         buttons.at(0)->click();
                         EXPECT_EQ(Ignores->Get(1).Res, 1);

                         // Selecting first lets the 2 replace the old number. The field is
                         // evaluated as it is typed, and it counts from 1 while ActItem counts
                         // from 0, so 2-1 leads to item 0.
                         Dialog.EditIndex->selectAll();
                         for (const char* key : {"2", "-", "1"}) // typed as an expression: 2-1
                           SendKey(*Dialog.EditIndex, QEvent::KeyPress, 0, Qt::NoModifier,
                                   QString::fromLatin1(key));
                         EXPECT_EQ(Dialog.ActItem, 0);
                         EXPECT_EQ(Memo(Dialog), QStringLiteral("One"));
                         Dialog.ButtonLeft->click(); // nothing before the first
                         EXPECT_EQ(Dialog.ActItem, 0);
                         Dialog.ButtonRight->click();
                         Dialog.ButtonRight->click();
                         Dialog.ButtonRight->click(); // nothing after the last
                         // From item 0 the three clicks lead to 1, 2 and again 2. This is the open
                         // message once more, so the final step can answer it.
                         EXPECT_EQ(Dialog.ActItem, 2);
                         EXPECT_EQ(Dialog.EditIndex->text(), QStringLiteral("3"));
                       },
                       Click(0)});
  EXPECT_EQ(Confirmation(QStringLiteral("One"), DlgButtons({mbYes, mbNo})), mbYes);
  EXPECT_EQ(Confirmation(QStringLiteral("Two"), DlgButtons({mbYes, mbNo})), mbNo);
  EXPECT_EQ(Confirmation(QStringLiteral("Three"), DlgButtons({mbYes, mbNo})), mbYes);
}

TEST_F(MsgDlg, CloseProgramEndsTheDialogAndClosesTheMainWindowNormally) {
  TDForm main;
  // The form carries this object name before the dialog opens. With such a form the button closes
  // it in the ordinary way, and the process goes on.
  main.setObjectName(QStringLiteral("fMain"));
  main.show();
  DialogDriver driver({[](TfMsgDlg& Dialog) { Dialog.ButtonExit->click(); }});
  EXPECT_FALSE(ErrorRetry(QStringLiteral("Cannot copy.")));
  EXPECT_EQ(Ignores->Get(0).Res, -1);
  // The main window may close through a posted event, so the queue is worked off before the check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(main.isVisible());
}

// EXPECT_EXIT runs each block in a child process, so the exit does not end the test program.
// Googletest runs suites whose names end in DeathTest ahead of the others. The second block has
// Shift up and no main form to close, and the process must end with code 1 all the same.
TEST(MsgDlgDeathTest, TerminateWithShiftOrWithoutAMainWindowEndsTheProcessWithCodeOne) {
  EXPECT_EXIT(
      {
        TfMsgDlg dialog;
        dialog.ShiftDown = true;
        dialog.ButtonExit->click();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        TfMsgDlg dialog;
        dialog.ButtonExit->click();
      },
      ::testing::ExitedWithCode(1), "");
}

// The dialog with the program's dictionary in German over a language file of the test's own.
class MsgDlgTranslated : public MsgDlg {
protected:
  // The old folder is saved in the initializer list, before the body overwrites the global. The
  // language file is written before the dictionary is created, and its name matches the language
  // passed to TDictionary.
  MsgDlgTranslated() : FSavedResourceFolder(ResourceFolder) {
    ResourceFolder = Tree.MakeFolder("prog") + "/";
    (void)Tree.WriteFile("prog/Languages/Deutsch.csv", "Copy;Kopiere\n"
                                                       "to;nach\n"
                                                       "Warning;Warnung\n"
                                                       "Permission denied;Zugriff verweigert\n"
                                                       "Retry;Wiederholen\n");
    Dictionary = new TDictionary(QStringLiteral("Deutsch"));
  }
  // The dictionary is taken down while ResourceFolder still points to the tree; the base class
  // then removes the dialog.
  ~MsgDlgTranslated() override {
    FinalizeDictionary();
    ResourceFolder = FSavedResourceFolder;
  }

  test::TempTree Tree;

private:
  std::string FSavedResourceFolder;
};

TEST_F(MsgDlgTranslated, TheFixedTextIsTranslatedButNeitherParametersNorSystemErrorTexts) {
  // The parameter to is also an entry of the language file, yet it stays as it is, while the same
  // word in the fixed text becomes nach. Likewise Permission denied has an entry but is left alone
  // inside the system's error text.
  DialogDriver driver({[](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Memo(Dialog), QStringLiteral("Kopiere 'to' nach 'b'"));
                         EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Warnung"));
                         Dialog.AnswerButtons().at(0)->click();
                       },
                       [](TfMsgDlg& Dialog) {
                         EXPECT_EQ(Memo(Dialog), AccessDenied + QStringLiteral("\n'x'"));
                         EXPECT_EQ(Dialog.AnswerButtons().at(0)->text(),
                                   QStringLiteral("Wiederholen"));
                         Dialog.AnswerButtons().at(0)->click();
                       }});
  Warning(QStringLiteral("Copy %1 to %2"), {QStringLiteral("to"), QStringLiteral("b")});
  EXPECT_TRUE(IOErrorMessageRetry(QStringLiteral("x"), AccessDenied));
  // The history keeps the untranslated text.
  EXPECT_EQ(Ignores->Get(0).Text, QStringLiteral("Copy %1 to %2"));
}

TEST(MsgDlgLevels, EachLevelHasItsSoundAndAnIconButNone) {
  // Indexed by the numeric value of the level, so a new level needs an entry here, or the loop
  // would read past the end of the array.
  const QString expected[] = {"SystemQuestion",
                              "SystemExclamation",
                              "SystemExclamation",
                              "SystemExclamation",
                              "SystemHand",
                              "SystemHand",
                              ""};
  for (int level = 0; level < MessageLevelCount; ++level) {
    const auto l = static_cast<TMessageLevel>(level);
    EXPECT_EQ(MessageSoundName(l), expected[level]) << level;
    EXPECT_EQ(MessageLevelIcon(l).isNull(), l == mlNone) << level;
  }
}

TEST_F(MsgDlg, PicturesOfTheDialogInFourStates) {
  QStringList lines;
  // The second arg call puts a single per cent sign at the end of each line. It is followed by a
  // line break, so the dialog must leave it alone and fill just the %1 added to the text below.
  for (int i = 1; i <= 80; ++i)
    lines << QStringLiteral("Line %1 of a long report about the folder %2")
                 .arg(i)
                 .arg(QStringLiteral("%"));
  DialogDriver driver({Picture("MsgDlgInformation"), Click(0), Picture("MsgDlgLongError"), Click(0),
                       Picture("MsgDlgRetry"),
                       [](TfMsgDlg& Dialog) {
                         // The error text and the quoted path take one line each, so this path
                         // must fit without wrapping.
                         EXPECT_EQ(ShownLines(Dialog), 2);
                         SendKey(Dialog, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
                       },
                       Picture("MsgDlgShift"), Click(1)});
  Information(QStringLiteral("The scan has ended."));
  Error(lines.join(u'\n') + QStringLiteral("\n%1"), {QStringLiteral("/home/user/Documents")});
  (void)IOErrorMessageRetry(QStringLiteral("/home/user/Music/Backup/song (2).mp3"), AccessDenied);
}

} // namespace
} // namespace tallyra
