/*
 * Exercises the list of watched files against real files whose write times are set by hand. A test
 * moves a time stamp, calls WatchCheck, and then looks at the questions a scripted dialog
 * received, the reloads the callbacks recorded and the time stored in the list. WatchedFiles is
 * global, so the fixture empties it before and after each test. The stored time decides whether a
 * later check asks again, which is why several tests run a second check.
 */
#include "storage/uWatch.h"

#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tallyra {
namespace {

using test::RecordingLog;
using test::ScriptedResponder;
using test::TempTree;

// Stored write times are in nanoseconds while the tests count in seconds: 2'000'000 * Second is 2
// * 10^15, well within 64 bits.
constexpr std::int64_t Second = 1'000'000'000;

// Setting the time explicitly makes a change visible however fast the test runs; UTIME_OMIT leaves
// the access time alone. A failed ASSERT leaves only this helper, so the calling test goes on.
void SetWriteTime(const std::string& path, std::int64_t seconds) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The request carries this text with %1 and %2 unfilled; their values travel separately in Params.
const QString Question =
    QStringLiteral("%1\nhas been modified %2 outside of the application\nReload it?");

// The question's parameters: the file name and its new time.
QStringList QuestionParams(const std::string& path, std::int64_t seconds) {
  return {PathToText(path),
          DateTimeToText(FileTimeToLocalDateTime(seconds * Second), 0, ofDisplay)};
}

const QString Yes = QStringLiteral("&Yes");
const QString YesToAll = QStringLiteral("Yes to &All");
const QString No = QStringLiteral("&No");
const QString NoToAll = QStringLiteral("N&o to All");

// Three watched files a, b and c, each stamped with a time of its own; every reload is
// recorded by file name.
class Watch : public ::testing::Test {
protected:
  // The time is set before the file is added, because adding stores the time found at that moment.
  // Setting it afterwards would make each file look changed at the first check.
  void SetUp() override {
    WatchedFiles.Clear();
    for (const char* name : {"a", "b", "c"}) {
      Files.push_back(Tree.WriteFile(name, name));
      SetWriteTime(Files.back(), 1'000'000);
      WatchAddFile(Files.back(), [this](const std::string& file) { Reloaded.push_back(file); });
    }
  }
  // The callbacks capture this fixture, so they must leave the global list before it is destroyed.
  void TearDown() override { WatchedFiles.Clear(); }

  // The file names that were asked about, in order.
  std::vector<std::string> Asked(const ScriptedResponder& dialog) const {
    std::vector<std::string> result;
    for (const TDialogRequest& request : dialog.Requests)
      for (const std::string& file : Files)
        if (!request.Params.isEmpty() && request.Params.front() == PathToText(file))
          result.push_back(file);
    return result;
  }

  TempTree Tree;
  // Full paths in the order added, so an index here is also the index in WatchedFiles until a test
  // adds or removes a record.
  std::vector<std::string> Files;
  std::vector<std::string> Reloaded;
};

TEST_F(Watch, AddingAFileStoresItsCurrentWriteTime) {
  ASSERT_EQ(WatchedFiles.Count(), 3);
  const TWatchedFile& first = WatchedFiles.Get(0);
  EXPECT_EQ(first.FileName, Files[0]);
  EXPECT_EQ(first.LastWriteTime, 1'000'000 * Second);
  EXPECT_FALSE(first.Changed);
  EXPECT_EQ(first.OnChange, nullptr);
  EXPECT_TRUE(static_cast<bool>(first.OnChangeEx));
}

TEST_F(Watch, AMissingFileIsAddedWithoutATimeAndWithoutAMessage) {
  RecordingLog log;
  ScriptedResponder dialog;
  WatchAddFile(Tree.Path("missing"), nullptr);
  // Zero stands for no known time; a check that later finds the file fills it in without asking.
  EXPECT_EQ(WatchedFiles.Get(3).LastWriteTime, 0);
  EXPECT_TRUE(dialog.Requests.empty());
  EXPECT_TRUE(log.At(mlError).isEmpty());
}

TEST_F(Watch, UnchangedFilesAreNotAskedAbout) {
  ScriptedResponder dialog;
  WatchCheck();
  EXPECT_TRUE(dialog.Requests.empty());
  EXPECT_TRUE(Reloaded.empty());
}

TEST_F(Watch, TwoChangesBeforeTheCheckGiveOneQuestionWithTheLaterTime) {
  ScriptedResponder dialog({Yes});
  SetWriteTime(Files[1], 2'000'000);
  SetWriteTime(Files[1], 3'000'000);
  WatchCheck();
  ASSERT_EQ(dialog.Requests.size(), 1u);
  const TDialogRequest& request = dialog.Requests[0];
  EXPECT_EQ(request.Text, Question);
  EXPECT_EQ(request.Params, QuestionParams(Files[1], 3'000'000));
  EXPECT_EQ(request.Buttons, QStringList({Yes, YesToAll, No, NoToAll}));
  EXPECT_EQ(request.MessageLevel, mlConfirmation);
  EXPECT_EQ(Reloaded, std::vector<std::string>{Files[1]});
  EXPECT_EQ(WatchedFiles.Get(1).LastWriteTime, 3'000'000 * Second);
}

// Each answer to the question about a, with all three files changed.
struct TAnswerCase {
  const char* Name;
  QString Answer;
  std::vector<int> Asked;     // files asked about in the first check
  std::vector<int> Reloaded;  // files reloaded in the first check
  std::vector<int> AskedNext; // files asked about in the next check
};

// Names the case in test listings.
void PrintTo(const TAnswerCase& c, std::ostream* out) {
  *out << c.Name;
}

// Runs one test body per answer, with the three watched files of the fixture already in place.
class WatchAnswers : public Watch, public ::testing::WithParamInterface<TAnswerCase> {};

TEST_P(WatchAnswers, TheAnswerDecidesWhatIsReloadedAndWhatIsAskedAgain) {
  const TAnswerCase& c = GetParam();
  for (const std::string& file : Files)
    SetWriteTime(file, 2'000'000);
  // Turns the indexes of a case into paths, so the expectations compare directly with what was
  // recorded.
  auto names = [this](const std::vector<int>& indexes) {
    std::vector<std::string> result;
    for (int i : indexes)
      result.push_back(Files[static_cast<std::size_t>(i)]);
    return result;
  };
  {
    // The answer to the first question; later questions get No.
    ScriptedResponder dialog({c.Answer, No, No});
    WatchCheck();
    EXPECT_EQ(Asked(dialog), names(c.Asked));
    EXPECT_EQ(Reloaded, names(c.Reloaded));
  }
  ScriptedResponder dialog;
  WatchCheck();
  EXPECT_EQ(Asked(dialog), names(c.AskedNext));
}

// With Yes, a reloads and the No given for b and c still stores their new times, so the next check
// is silent. NoToAll ends the questions after a without storing the times of b and c, so these two
// are asked about next time. No answer at all counts as No.
INSTANTIATE_TEST_SUITE_P(Answers, WatchAnswers,
                         ::testing::Values(TAnswerCase{"Yes", Yes, {0, 1, 2}, {0}, {}},
                                           TAnswerCase{"YesToAll", YesToAll, {0}, {0, 1, 2}, {}},
                                           TAnswerCase{"No", No, {0, 1, 2}, {}, {}},
                                           TAnswerCase{"NoToAll", NoToAll, {0}, {}, {1, 2}},
                                           TAnswerCase{"NoAnswer", QString(), {0, 1, 2}, {}, {}}),
                         [](const ::testing::TestParamInfo<TAnswerCase>& caseInfo) {
                           return caseInfo.param.Name;
                         });

TEST_F(Watch, YesToAllHoldsForOnePassOnly) {
  {
    ScriptedResponder dialog({YesToAll});
    SetWriteTime(Files[0], 2'000'000);
    WatchCheck();
  }
  ScriptedResponder dialog({No});
  // Only b has changed since the first check, and it is asked about again: the earlier answer for
  // all was not kept.
  SetWriteTime(Files[1], 2'000'000);
  WatchCheck();
  EXPECT_EQ(Asked(dialog), std::vector<std::string>{Files[1]});
}

TEST_F(Watch, AReloadCallsThePlainCallbackFirst) {
  std::vector<std::string> order;
  // The lambda for OnChange captures nothing, so it reaches the local vector through a static
  // pointer, which is reset at the end because the vector dies with the test.
  static std::vector<std::string>* plainCalls = nullptr;
  plainCalls = &order;
  WatchedFiles.Get(0).OnChange = [](const std::string&) { plainCalls->push_back("plain"); };
  WatchedFiles.Get(0).OnChangeEx = [&order](const std::string&) { order.push_back("method"); };
  ScriptedResponder dialog({Yes});
  SetWriteTime(Files[0], 2'000'000);
  WatchCheck();
  EXPECT_EQ(order, (std::vector<std::string>{"plain", "method"}));
  plainCalls = nullptr;
}

TEST_F(Watch, AFailingReloadIsReportedAndTheCheckGoesOn) {
  RecordingLog log;
  WatchedFiles.Get(0).OnChangeEx = [](const std::string&) { throw std::runtime_error("broken"); };
  ScriptedResponder dialog({YesToAll});
  SetWriteTime(Files[0], 2'000'000);
  // b comes after the failing a, so its reload proves that the exception did not end the loop.
  SetWriteTime(Files[1], 2'000'000);
  WatchCheck();
  EXPECT_EQ(Reloaded, std::vector<std::string>{Files[1]});
  ASSERT_EQ(log.At(mlFatalError).size(), 1);
  EXPECT_TRUE(log.At(mlFatalError)[0].startsWith(QStringLiteral("broken")));
}

TEST_F(Watch, AReloadMayTakeItsFileOffTheList) {
  // As the options file does while it saves itself.
  WatchedFiles.Get(0).OnChangeEx = [](const std::string& file) {
    WatchRemoveFile(file);
    WatchAddFile(file, nullptr);
  };
  ScriptedResponder dialog({YesToAll});
  for (const std::string& file : Files)
    SetWriteTime(file, 2'000'000);
  WatchCheck();
  EXPECT_EQ(WatchedFiles.Count(), 3);
  // The record of a was removed and added again at the end while the check was walking the list,
  // giving b, c, a.
  EXPECT_EQ(WatchedFiles.Get(2).FileName, Files[0]);
}

TEST_F(Watch, AFileThatIsGoneIsSkippedAndKeepsItsTime) {
  ScriptedResponder dialog({Yes});
  ASSERT_EQ(::unlink(Files[0].c_str()), 0);
  WatchCheck();
  EXPECT_TRUE(dialog.Requests.empty());
  // The old time is kept rather than zeroed, so when the file returns with another time it counts
  // as changed and is asked about.
  EXPECT_EQ(WatchedFiles.Get(0).LastWriteTime, 1'000'000 * Second);

  (void)Tree.WriteFile("a", "new");
  SetWriteTime(Files[0], 2'000'000);
  WatchCheck();
  EXPECT_EQ(Asked(dialog), std::vector<std::string>{Files[0]});
}

TEST_F(Watch, AFileWithoutAStoredTimeTakesItsTimeWithoutAQuestion) {
  ScriptedResponder dialog;
  const std::string later = Tree.Path("later");
  WatchAddFile(later, nullptr);
  (void)Tree.WriteFile("later", "x");
  SetWriteTime(later, 5'000'000);
  WatchCheck();
  EXPECT_TRUE(dialog.Requests.empty());
  EXPECT_EQ(WatchedFiles.Get(3).LastWriteTime, 5'000'000 * Second);
}

TEST_F(Watch, AnActivationDuringTheQuestionRunsOneMorePassInsteadOfNesting) {
  int depth = 0;
  int deepest = 0;
  int questions = 0;
  // Stands in for a dialog that lets the application become active again while it is open. Had the
  // inner calls opened their own question, depth would reach 2.
  SetDialogResponder([&](const TDialogRequest&) {
    ++questions;
    deepest = std::max(deepest, ++depth);
    if (questions == 1) {
      // The user changes a again, and the application is activated twice meanwhile.
      SetWriteTime(Files[0], 3'000'000);
      WatchCheck();
      WatchCheck();
    }
    --depth;
    // The result is an index into the request's buttons, counted from 0: Yes, Yes to All, No, No
    // to All.
    return 2; // No
  });
  SetWriteTime(Files[0], 2'000'000);
  WatchCheck();
  SetDialogResponder({});
  EXPECT_EQ(deepest, 1);
  // The second question comes from the extra pass, which finds a at 3'000'000; dropping the inner
  // calls would leave just one.
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(WatchedFiles.Get(0).LastWriteTime, 3'000'000 * Second);

  ScriptedResponder dialog; // the counter is back at rest: a new check runs
  SetWriteTime(Files[1], 2'000'000);
  WatchCheck();
  EXPECT_EQ(dialog.Requests.size(), 1u);
}

TEST_F(Watch, RemovingTakesTheFirstRecordOfTheSameFile) {
  WatchAddFile(Files[1], nullptr);
  // The path is spelled differently but leads to the same file as Files[1], so the match cannot
  // rest on comparing text. The list goes from a, b, c, b to a, c, b.
  WatchRemoveFile(Tree.Root() + "/./b");
  ASSERT_EQ(WatchedFiles.Count(), 3);
  EXPECT_EQ(WatchedFiles.Get(1).FileName, Files[2]);
  EXPECT_EQ(WatchedFiles.Get(2).FileName, Files[1]);
  // Only the record added last has no callback, so the one removed was the first.
  EXPECT_FALSE(static_cast<bool>(WatchedFiles.Get(2).OnChangeEx));
  WatchRemoveFile(Tree.Path("unknown"));
  EXPECT_EQ(WatchedFiles.Count(), 3);
}

TEST_F(Watch, TheActivationHookIsInstalledOnceWhenWatchingHasBegun) {
  int installs = 0;
  // SetUp has already added files, so the hook runs at once, and adding another file does not run
  // it again.
  SetWatchActivationHook([&installs] { ++installs; });
  EXPECT_EQ(installs, 1); // files are watched already
  WatchAddFile(Files[0], nullptr);
  EXPECT_EQ(installs, 1);
  SetWatchActivationHook({});
}

} // namespace
} // namespace tallyra
