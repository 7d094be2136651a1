/*
 * Runs the deleting and renaming of scan results against real files in a temporary tree. Many
 * tests scan a folder, may change it behind the engine's back, then call an action while a
 * scripted responder answers its questions. The result is compared on the disk, in the engine's
 * rows and counters, and in the dialogs shown. The responder has to exist before the action, and a
 * change has to come after the scan. Guided renaming replaces the window by a script that sets
 * RunState, and the last tests repeat an action with one failing system call at a time.
 */
#include "fileops/uResultActions.h"

#include "storage/uFiles.h"
#include "support/FakeScanView.h"
#include "support/FaultWalk.h"
#include "support/FolderEntries.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/ScanRoots.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallyra {
namespace {

using test::EntriesOf;
using test::FakeScanView;
using test::ScriptedResponder;
using test::TempTree;

// The & marks the keyboard shortcut in a Qt caption. The texts must equal the buttons of the
// question letter for letter, as one test compares them.
const QString Yes = QStringLiteral("&Yes");
const QString YesToAll = QStringLiteral("Yes to &All");
const QString No = QStringLiteral("&No");
const QString Cancel = QStringLiteral("Cancel");
const QString OK = QStringLiteral("OK"); // closes a report

// Looks at the name itself, so a symbolic link exists even when its target is gone. One test
// leaves exactly such a link.
[[nodiscard]] bool Exists(const std::string& Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0;
}

[[nodiscard]] struct timespec ModificationTime(const std::string& Path) {
  struct stat info {};
  EXPECT_EQ(::lstat(Path.c_str(), &info), 0) << Path;
  return info.st_mtim;
}

void SetModificationTime(const std::string& Path, const struct timespec& Time) {
  // Leaves the access time alone and passes the nanoseconds on, so a time read before a rewrite
  // can be restored exactly.
  const struct timespec times[2] = {{0, UTIME_OMIT}, Time};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << Path;
}

// Rewrites a file with Content and gives it back its last-write time.
void RewriteKeepingTime(TempTree& Tree, const std::string& Relative, const std::string& Content) {
  const struct timespec time = ModificationTime(Tree.Path(Relative));
  Tree.WriteFile(Relative, Content);
  SetModificationTime(Tree.Path(Relative), time);
}

// Every request the scripted responder saw at one message level.
[[nodiscard]] std::vector<TDialogRequest> At(const ScriptedResponder& Dialog, TMessageLevel Level) {
  std::vector<TDialogRequest> result;
  for (const TDialogRequest& request : Dialog.Requests)
    if (request.MessageLevel == Level)
      result.push_back(request);
  return result;
}

class ResultActionsTest : public ::testing::Test {
protected:
  void Scan(std::vector<std::string> Paths) {
    View.Paths = std::move(Paths);
    Engine.StartScan();
  }

  [[nodiscard]] std::string P(std::string_view Relative) const { return Tree.Path(Relative); }
  [[nodiscard]] const std::string& RowName(std::int32_t Row) const {
    return Engine.SameRows[Row].FileName;
  }

  // Scans a new folder holding Count copies of one content.
  void ScanGroup(int Count) {
    // A new folder for each call, g0, g1 and so on, so a loop can scan again without finding the
    // leftovers of its previous round.
    const std::string folder = "g" + std::to_string(FGroupFolders++);
    for (int i = 0; i < Count; ++i)
      Tree.WriteFile(folder + "/copy" + std::to_string(i), "the same content");
    Scan({P(folder)});
    ASSERT_EQ(Engine.SameRows.Count(), Count);
  }
  [[nodiscard]] std::string Relative(const std::string& Path) const {
    // Drops the root and the slash after it: root /t and path /t/g0/copy1 give g0/copy1.
    return Path.substr(Tree.Root().size() + 1);
  }

  // The test tree as the one search path, for actions on files no scan listed.
  [[nodiscard]] std::vector<TScanRoot> Roots() const { return {test::ScanRootOf(Tree.Root())}; }

  static TSelected All() {
    return [](std::int32_t) { return true; };
  }
  static TSelected Only(std::set<std::int32_t> Rows) {
    return [Rows](std::int32_t Index) { return Rows.count(Index) != 0; };
  }

  TempTree Tree;
  FakeScanView View;
  TEngine Engine{View};

private:
  int FGroupFolders = 0;
};

// --- Same Files ---

TEST_F(ResultActionsTest, EveryRowKeepsTheIdentityLengthAndTimeTheScanSaw) {
  for (int i = 0; i < 3; ++i) {
    const std::string path = Tree.WriteFile("g/copy" + std::to_string(i), "the same content");
    // Each file gets its own second and nanosecond, so a time cut to seconds or copied from
    // another row would show.
    SetModificationTime(path, {1'600'000'000 + i, 123'456'789 + i});
  }
  Scan({P("g")});
  ASSERT_EQ(Engine.SameRows.Count(), 3);
  for (std::int32_t row = 0; row < 3; ++row) {
    const TSame& same = Engine.SameRows[row];
    struct stat info {};
    ASSERT_EQ(::lstat(same.FileName.c_str(), &info), 0);
    EXPECT_EQ(same.ScanSize, 16);
    EXPECT_EQ(same.ScanTime,
              std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec);
    EXPECT_EQ(same.Id, (TFileId{info.st_dev, info.st_ino}));
  }
  EXPECT_NE(Engine.SameRows[0].ScanTime, Engine.SameRows[1].ScanTime);
}

TEST_F(ResultActionsTest, NothingHappensWithoutSelectionOrWhileAScanRuns) {
  ScanGroup(2);
  ScriptedResponder dialog{Yes, Yes};
  EXPECT_EQ(DeleteSameFiles(Engine, Only({})).Deleted, 0);
  Engine.RunState = rsRunning;
  EXPECT_EQ(DeleteSameFiles(Engine, All()).Deleted, 0);
  EXPECT_EQ(DeleteEmptyFiles(Engine, All()).Deleted, 0);
  EXPECT_EQ(DeleteEmptyDirs(Engine, All()).Deleted, 0);
  EXPECT_TRUE(dialog.Requests.empty());
  EXPECT_TRUE(Exists(RowName(0)) && Exists(RowName(1)));
  // Counts surplus copies, not files: two equal files give 1.
  EXPECT_EQ(Engine.SameFileTotal, 1);
}

TEST_F(ResultActionsTest, TheQuestionNamesTheFileWithYesYesToAllNoCancel) {
  ScanGroup(2);
  ScriptedResponder dialog{Cancel};
  (void)DeleteSameFiles(Engine, All());
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(dialog.Requests[0].Text, QStringLiteral("Delete %1."));
  EXPECT_EQ(dialog.Requests[0].Params, QStringList{PathToText(RowName(0))});
  EXPECT_EQ(dialog.Requests[0].Buttons, (QStringList{Yes, YesToAll, No, Cancel}));
}

TEST_F(ResultActionsTest, NoForTheFirstAndYesForTheSecondDeletesOnlyTheSecond) {
  ScanGroup(2);
  EXPECT_EQ(Engine.SameClusters, 1);
  ScriptedResponder dialog{No, Yes};
  // The refused row 0 stays as the surviving copy, which allows row 1 to go. The group then holds
  // one file and the surplus falls from 1 to 0.
  const TDeleteOutcome outcome = DeleteSameFiles(Engine, All());
  EXPECT_EQ(outcome.Deleted, 1);
  EXPECT_FALSE(outcome.Cancelled);
  EXPECT_TRUE(Exists(RowName(0)));
  EXPECT_FALSE(Engine.SameRows[0].Deleted);
  EXPECT_FALSE(Exists(RowName(1)));
  EXPECT_TRUE(Engine.SameRows[1].Deleted);
  EXPECT_EQ(Engine.GroupSizes[0], 1u);
  EXPECT_EQ(Engine.SameFilesDeleted, 1u);
  EXPECT_EQ(Engine.SameFileTotal, 0);
  EXPECT_EQ(Engine.SameClusters, 0); // the Space figure follows
}

TEST_F(ResultActionsTest, CancelOrNoAnswerOnTheFirstQuestionChangesNothing) {
  // A null string is no button's text, and the action must treat it like Cancel. The Yes answers
  // behind it would delete files if a second question came.
  for (const QString& answer : {Cancel, QString()}) {
    SCOPED_TRACE(answer.toStdString());
    ScanGroup(3);
    ScriptedResponder dialog{answer, Yes, Yes};
    const TDeleteOutcome outcome = DeleteSameFiles(Engine, All());
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_EQ(outcome.Deleted, 0);
    EXPECT_EQ(dialog.Requests.size(), 1u);
    for (std::int32_t row = 0; row < 3; ++row)
      EXPECT_TRUE(Exists(RowName(row)) && !Engine.SameRows[row].Deleted);
    EXPECT_EQ(Engine.GroupSizes[0], 3u);
    EXPECT_EQ(Engine.SameFilesDeleted, 0u);
    EXPECT_EQ(Engine.SameFileTotal, 2);
  }
}

TEST_F(ResultActionsTest, AWholeGroupOfThreeAnsweredYesLosesTwoAndKeepsTheLast) {
  ScanGroup(3);
  // Three answers are ready but two are used: the group shrinks from 3 to 2 to 1, and its last
  // file is not offered at all.
  ScriptedResponder dialog{Yes, Yes, Yes};
  EXPECT_EQ(DeleteSameFiles(Engine, All()).Deleted, 2);
  EXPECT_EQ(dialog.Requests.size(), 2u);
  EXPECT_FALSE(Exists(RowName(0)));
  EXPECT_FALSE(Exists(RowName(1)));
  EXPECT_TRUE(Exists(RowName(2)));
  EXPECT_FALSE(Engine.SameRows[2].Deleted);
  EXPECT_EQ(Engine.GroupSizes[0], 1u);
  EXPECT_EQ(Engine.SameFilesDeleted, 2u);
  EXPECT_EQ(Engine.SameFileTotal, 0);
}

TEST_F(ResultActionsTest, ARowAlreadyDeletedIsSkippedWithoutAQuestion) {
  ScanGroup(3);
  {
    ScriptedResponder dialog{Yes};
    ASSERT_EQ(DeleteSameFiles(Engine, Only({0})).Deleted, 1);
  }
  ScriptedResponder dialog{Cancel};
  (void)DeleteSameFiles(Engine, All());
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(dialog.Requests[0].Params, QStringList{PathToText(RowName(1))});
}

TEST_F(ResultActionsTest, YesToAllDeletesEveryOfferedFileAfterOneQuestion) {
  Tree.WriteFile("g/x1", "content x");
  Tree.WriteFile("g/x2", "content x");
  Tree.WriteFile("g/y1", "content y!");
  Tree.WriteFile("g/y2", "content y!");
  Tree.WriteFile("g/y3", "content y!");
  Scan({P("g")});
  ASSERT_EQ(Engine.SameRows.Count(), 5);
  ScriptedResponder dialog{YesToAll};
  // The two x files lose one and the three y files lose two, which makes 3 deleted and one left in
  // each group.
  EXPECT_EQ(DeleteSameFiles(Engine, All()).Deleted, 3);
  EXPECT_EQ(dialog.Requests.size(), 1u);
  for (std::int32_t group = 0; group < Engine.GroupCount; ++group)
    EXPECT_EQ(Engine.GroupSizes[static_cast<std::size_t>(group)], 1u);
  int left = 0;
  for (std::int32_t row = 0; row < 5; ++row)
    left += Exists(RowName(row)) ? 1 : 0;
  EXPECT_EQ(left, 2);
  EXPECT_EQ(Engine.SameFilesDeleted, 3u);
}

// A change made to a file after the scan.
struct TChange {
  const char* Name;
  // A plain function pointer, so the entries below can be lambdas only as long as they capture
  // nothing. Relative is a path below the tree's root.
  void (*Make)(TempTree& Tree, const std::string& Relative);
};

// The entries depart from the scan's record in length, in time, in identity and in existence, one
// after the other, so a check that misses one of them fails under that name.
const TChange Changes[] = {
    {"longer, same time",
     [](TempTree& Tree, const std::string& Relative) {
       RewriteKeepingTime(Tree, Relative, "the same content, and more");
     }},
    {"same length, other time",
     [](TempTree& Tree, const std::string& Relative) {
       Tree.SetModificationTime(Relative, 1'000'000'000);
     }},
    {"replaced by another file of the same length and time",
     [](TempTree& Tree, const std::string& Relative) {
       const std::string path = Tree.Path(Relative);
       const struct timespec time = ModificationTime(path);
       // The new file is written while the old one still exists, so it cannot be given the same
       // inode number. It has 16 bytes and the old time, so neither length nor time gives it away.
       Tree.WriteFile(Relative + ".new", "THE SAME CONTENT");
       SetModificationTime(path + ".new", time);
       ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
     }},
    {"removed",
     [](TempTree& Tree, const std::string& Relative) {
       ASSERT_EQ(::unlink(Tree.Path(Relative).c_str()), 0);
     }},
};

TEST_F(ResultActionsTest, AFileChangedAfterTheScanIsNotDeletedAndTheNextRowIsTaken) {
  for (const TChange& change : Changes) {
    SCOPED_TRACE(change.Name);
    ScanGroup(3);
    // Read anew in each round, so the comparison below holds whether or not a scan resets the
    // counter.
    const std::uint32_t deletedBefore = Engine.SameFilesDeleted;
    change.Make(Tree, Relative(RowName(0)));
    // The first Yes is for row 0, OK closes the report of its refusal, and the last Yes is for row
    // 1. Row 2 is not selected and remains the unchanged copy that lets row 1 go.
    ScriptedResponder dialog{Yes, OK, Yes};
    EXPECT_EQ(DeleteSameFiles(Engine, Only({0, 1})).Deleted, 1);
    EXPECT_FALSE(Engine.SameRows[0].Deleted);
    EXPECT_TRUE(Engine.SameRows[1].Deleted);
    EXPECT_FALSE(Exists(RowName(1)));
    EXPECT_TRUE(Exists(RowName(2)));
    // The refused row still counts, so the group goes from 3 to 2, not to 1.
    EXPECT_EQ(Engine.GroupSizes[0], 2u);
    EXPECT_EQ(Engine.SameFilesDeleted, deletedBefore + 1);
    // A question, the report that names the refused file, the next question.
    ASSERT_EQ(dialog.Requests.size(), 3u);
    EXPECT_GE(dialog.Requests[1].MessageLevel, mlWarning);
    EXPECT_EQ(dialog.Requests[1].Params, QStringList{PathToText(RowName(0))});
    EXPECT_EQ(dialog.Requests[2].MessageLevel, mlConfirmation);
  }
}

TEST_F(ResultActionsTest, AFileWhoseOnlyOtherCopyChangedIsNotDeleted) {
  for (const TChange& change : Changes) {
    SCOPED_TRACE(change.Name);
    ScanGroup(2);
    const std::string kept = RowName(0);
    change.Make(Tree, Relative(RowName(1)));
    ScriptedResponder dialog{Yes};
    // Row 0 itself is as scanned, but row 1, the only other copy, is not. Deleting row 0 could
    // lose the last file with this content, so nothing is deleted and the group keeps its size.
    EXPECT_EQ(DeleteSameFiles(Engine, Only({0})).Deleted, 0);
    EXPECT_TRUE(Exists(kept));
    EXPECT_FALSE(Engine.SameRows[0].Deleted);
    EXPECT_EQ(Engine.GroupSizes[0], 2u);
    EXPECT_EQ(Engine.SameFilesDeleted, 0u);
    const std::vector<TDialogRequest> warnings = At(dialog, mlWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Params, QStringList{PathToText(kept)});
  }
}

TEST_F(ResultActionsTest, AnotherCopyThatWasDeletedDoesNotCountAsSurviving) {
  ScanGroup(3);
  ScriptedResponder dialog{Yes};
  ASSERT_EQ(DeleteSameFiles(Engine, Only({1})).Deleted, 1);
  // Row 2 changes: row 0 would be left without a copy as the scan saw it.
  Tree.SetModificationTime(Relative(RowName(2)), 1'000'000'000);
  dialog.Push(Yes);
  // Row 1 is deleted and row 2 has another time, so no copy is left to vouch for row 0, although
  // two files of the group still exist.
  EXPECT_EQ(DeleteSameFiles(Engine, Only({0})).Deleted, 0);
  EXPECT_TRUE(Exists(RowName(0)));
}

// --- Empty Files and Empty Dirs ---

TEST_F(ResultActionsTest, EmptyFilesAreDeletedOnlyWhileStillEmptyRegularFiles) {
  Tree.WriteFile("e/keep.txt", "x");
  Tree.WriteFile("e/a", "");
  Tree.WriteFile("e/b", "");
  Tree.WriteFile("e/c", "");
  Tree.WriteFile("e/d", "");
  Scan({P("e")});
  ASSERT_EQ(Engine.EmptyFileCount, 4);
  const std::vector<std::string> listed(Engine.EmptyFiles.begin(), Engine.EmptyFiles.begin() + 4);
  // Entry 0 answered No; entry 1 got content; entry 2 became a link to an empty file.
  Tree.WriteFile(Relative(listed[1]), "now with content");
  ASSERT_EQ(::unlink(listed[2].c_str()), 0);
  // The target is an empty file too, so following the link would let it pass as one. After
  // listed[3] is deleted the link dangles.
  Tree.MakeSymlink(Relative(listed[2]), listed[3]);
  // No covers entry 0 and YesToAll is given at entry 1, which makes two questions. Entries 1 and 2
  // are refused with a warning each, and only entry 3 is deleted.
  ScriptedResponder dialog{No, YesToAll};
  const TDeleteOutcome outcome = DeleteEmptyFiles(Engine, All());
  EXPECT_EQ(outcome.Deleted, 1);
  EXPECT_EQ(At(dialog, mlConfirmation).size(), 2u);
  EXPECT_EQ(At(dialog, mlWarning).size(), 2u);
  EXPECT_TRUE(Exists(listed[0]));
  EXPECT_EQ(Tree.ReadFile(Relative(listed[1])), "now with content");
  EXPECT_TRUE(Exists(listed[2]));
  EXPECT_FALSE(Exists(listed[3]));
  EXPECT_EQ(Engine.EmptyFileCount, 3);
  EXPECT_EQ(std::vector<std::string>(Engine.EmptyFiles.begin(), Engine.EmptyFiles.begin() + 3),
            (std::vector<std::string>{listed[0], listed[1], listed[2]}));
  EXPECT_EQ(Engine.EmptyFilesDeleted, 1u);
}

TEST_F(ResultActionsTest, EmptyFoldersAreDeletedOnlyWhileStillEmpty) {
  Tree.WriteFile("r/keep.txt", "x");
  Tree.MakeFolder("r/one");
  Tree.MakeFolder("r/two");
  Scan({P("r")});
  ASSERT_EQ(Engine.EmptyDirCount, 2);
  const std::string first = Engine.EmptyDirs[0];
  const std::string second = Engine.EmptyDirs[1];
  // Entries of EmptyDirs end in a slash, so the name can be appended directly. The new file has no
  // bytes, but the folder is no longer empty.
  Tree.WriteFile(Relative(first) + "new.txt", "");
  ScriptedResponder dialog{Yes, OK, Yes};
  EXPECT_EQ(DeleteEmptyDirs(Engine, All()).Deleted, 1);
  EXPECT_TRUE(Exists(first + "new.txt"));
  EXPECT_FALSE(Exists(second));
  const std::vector<TDialogRequest> warnings = At(dialog, mlWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Params, QStringList{PathToText(first)});
  EXPECT_EQ(Engine.EmptyDirCount, 1);
  EXPECT_EQ(Engine.EmptyDirs[0], first);
  EXPECT_EQ(Engine.EmptyDirsDeleted, 1u);
}

TEST_F(ResultActionsTest, CancelOnAnEmptyEntryStopsTheList) {
  Tree.WriteFile("e/keep.txt", "x");
  Tree.WriteFile("e/a", "");
  Tree.WriteFile("e/b", "");
  Scan({P("e")});
  ScriptedResponder dialog{Cancel, Yes};
  const TDeleteOutcome outcome = DeleteEmptyFiles(Engine, All());
  EXPECT_TRUE(outcome.Cancelled);
  EXPECT_EQ(outcome.Deleted, 0);
  EXPECT_EQ(Engine.EmptyFileCount, 2);
  EXPECT_EQ(Engine.EmptyFilesDeleted, 0u);
}

// --- renaming one file ---

TEST_F(ResultActionsTest, ARenameOntoAnotherExistingFileIsRefusedAndLeavesItAlone) {
  const std::string old = Tree.WriteFile("d/Résumé.txt", "mine");
  const std::string other = Tree.WriteFile("d/Resume.txt", "theirs");
  ::chmod(other.c_str(), 0640);
  // Distinctive mode and time make a replaced or rewritten target visible, in addition to its
  // content.
  Tree.SetModificationTime("d/Resume.txt", 1'000'000'000);
  ScriptedResponder dialog;
  EXPECT_FALSE(RenameBadName(Roots(), old, QStringLiteral("Resume.txt")));
  EXPECT_EQ(Tree.ReadFile("d/Resume.txt"), "theirs");
  EXPECT_EQ(Tree.ReadFile("d/Résumé.txt"), "mine");
  struct stat info {};
  ASSERT_EQ(::lstat(other.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1'000'000'000);
  const std::vector<TDialogRequest> warnings = At(dialog, mlWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Params, (QStringList{PathToText(old), PathToText(other)}));
}

TEST_F(ResultActionsTest, ASecondLinkToTheFileIsAnotherExistingName) {
  const std::string old = Tree.WriteFile("d/NAME.TXT", "x");
  // The system's rename does nothing and reports success when both names lead to the same inode.
  // The refusal therefore has to come from the name being taken, whichever file it leads to.
  Tree.MakeHardLink("d/NAME.TXT", "d/Name.txt");
  Tree.MakeHardLink("d/NAME.TXT", "d/other");
  ScriptedResponder dialog;
  EXPECT_FALSE(RenameBadName(Roots(), old, QStringLiteral("Name.txt")));
  EXPECT_FALSE(RenameBadName(Roots(), old, QStringLiteral("other")));
  EXPECT_TRUE(Exists(old));
  EXPECT_EQ(At(dialog, mlWarning).size(), 2u);
}

TEST_F(ResultActionsTest, AChangeOfLetterCaseOnlyIsCarriedOut) {
  const std::string old = Tree.WriteFile("d/README.TXT", "x");
  ScriptedResponder dialog;
  // A change of case is a new name like any other here and needs no question. The next check holds
  // only on a file system that tells upper and lower case apart.
  EXPECT_TRUE(RenameBadName(Roots(), old, QStringLiteral("Readme.txt")));
  EXPECT_FALSE(Exists(old));
  EXPECT_EQ(Tree.ReadFile("d/Readme.txt"), "x");
  EXPECT_TRUE(dialog.Requests.empty());
}

TEST_F(ResultActionsTest, NamesThatAreNoFileNamesAreRefused) {
  const std::string old = Tree.WriteFile("d/A.TXT", "x");
  // An empty name, a path into another folder, the two folder entries, and a name with a zero byte
  // inside. The explicit length 3 keeps that byte; a C path would end there and name the file "a"
  // instead.
  for (const QString& name : {QString(), QStringLiteral("sub/a.txt"), QStringLiteral("."),
                              QStringLiteral(".."), QString::fromUtf8("a\0b", 3)}) {
    SCOPED_TRACE(name.toStdString());
    ScriptedResponder dialog;
    EXPECT_FALSE(RenameBadName(Roots(), old, name));
    EXPECT_TRUE(Exists(old));
    EXPECT_EQ(At(dialog, mlWarning).size(), 1u);
  }
}

TEST_F(ResultActionsTest, ARenameThroughATemporaryNameLeavesNothingBehind) {
  const std::string old = Tree.WriteFile("d/abc", "x");
  ScriptedResponder dialog;
  // Unlike RenameBadName, this takes the full new path. The file goes to a temporary name first
  // and from there to ABC, and no other name may remain.
  EXPECT_TRUE(RenameThroughTemporary(Roots(), old, P("d/ABC")));
  EXPECT_EQ(Tree.ReadFile("d/ABC"), "x");
  EXPECT_EQ(EntriesOf(P("d")), std::set<std::string>{"ABC"});
}

TEST_F(ResultActionsTest, ARenameThroughATemporaryNameIsUndoneWhenTheNameIsTaken) {
  const std::string old = Tree.WriteFile("d/abc", "mine");
  Tree.WriteFile("d/ABC", "theirs");
  ScriptedResponder dialog;
  // The final name may turn out to be taken when the file already has its temporary one, so it has
  // to end up as abc again.
  EXPECT_FALSE(RenameThroughTemporary(Roots(), old, P("d/ABC")));
  EXPECT_EQ(Tree.ReadFile("d/abc"), "mine");
  EXPECT_EQ(Tree.ReadFile("d/ABC"), "theirs");
}

// --- the guided rename ---

// Plays a script of answers: each wait takes the next step, which may first edit the new
// name and then set RunState (or leave it waiting). An exhausted script closes the window.
class ScriptedRenameUi final : public TRenameUi {
public:
  // An empty Answer means that RunState stays as it is, and an empty Edit that the name field
  // stays as it is.
  struct TStep {
    std::optional<TRunState> Answer;
    std::optional<QString> Edit;
  };

  ScriptedRenameUi(TEngine& Engine, std::set<std::int32_t> Selected,
                   std::initializer_list<TStep> Steps)
      : FEngine(Engine), FSelected(std::move(Selected)), FSteps(Steps) {}

  [[nodiscard]] bool BadNameSelected(std::int32_t Index) const override {
    return FSelected.count(Index) != 0;
  }
  void ShowNames(const QString& OldName, const QString& NewName) override {
    Shown.emplace_back(OldName, NewName);
    FNewName = NewName;
  }
  [[nodiscard]] QString NewNameText() const override { return FNewName; }
  void InitButtons() override { ButtonStates.push_back(FEngine.RunState); }
  void WaitAndServe(std::uint32_t Ms) override {
    Waits.push_back(Ms);
    if (FSteps.empty()) {
      // Without this, a RunRename that asks more often than the script provides for could wait
      // forever.
      FEngine.RunState = rsRenameStop;
      return;
    }
    const TStep step = FSteps.front();
    FSteps.pop_front();
    // The edit goes in before the answer, so the field already holds the new name when RunRename
    // sees the changed RunState.
    if (step.Edit)
      FNewName = *step.Edit;
    if (step.Answer)
      FEngine.RunState = *step.Answer;
  }

  std::vector<std::pair<QString, QString>> Shown;
  std::vector<TRunState> ButtonStates;
  std::vector<std::uint32_t> Waits;

private:
  TEngine& FEngine;
  std::set<std::int32_t> FSelected;
  std::deque<TStep> FSteps;
  QString FNewName;
};

class GuidedRenameTest : public ResultActionsTest {
protected:
  void SetUp() override {
    Tree.WriteFile("n/ONE.TXT", "1");
    Tree.WriteFile("n/TWO.TXT", "2");
    Tree.WriteFile("n/THREE.TXT", "3");
    // Must be on before the scan, as it makes upper-case names like ONE.TXT count as bad.
    View.Toggles[stDOSNames] = true;
    Scan({P("n")});
    ASSERT_EQ(Engine.BadNameCount, 3);
    for (std::int32_t i = 0; i < 3; ++i)
      Old.push_back(Engine.BadNames[static_cast<std::size_t>(i)]);
  }

  [[nodiscard]] std::set<std::string> NamesNow() const { return EntriesOf(P("n")); }

  void ExpectEndedIdle(const ScriptedRenameUi& Ui) const {
    EXPECT_EQ(Engine.RunState, rsIdle);
    // The buttons must be refreshed at least once at the start and once at the end, with the state
    // already set each time. The last ShowNames call clears both fields.
    ASSERT_GE(Ui.ButtonStates.size(), 2u);
    EXPECT_EQ(Ui.ButtonStates.front(), rsRenameWait);
    EXPECT_EQ(Ui.ButtonStates.back(), rsIdle);
    ASSERT_FALSE(Ui.Shown.empty());
    EXPECT_EQ(Ui.Shown.back(), std::make_pair(QString(), QString()));
  }

  std::vector<std::string> Old;
  ScriptedResponder Dialog;
};

TEST_F(GuidedRenameTest, SkipThenEditedRenameThenSkipAllRenamesOnlyTheSecond) {
  // Four steps for three names: the first is skipped, the second waits through a half-typed edit
  // before it is renamed, and the third ends the run.
  ScriptedRenameUi ui(Engine, {0, 1, 2},
                      {{rsRenameSkip, {}},
                       {std::nullopt, QStringLiteral("edit")}, // still waiting, typing
                       {rsRenameOne, QStringLiteral("edited.txt")},
                       {rsRenameStop, {}}});
  const std::string content = Tree.ReadFile(Relative(Old[1]));
  EXPECT_EQ(RunRename(Engine, ui), 1);
  EXPECT_FALSE(Exists(Old[1]));
  EXPECT_EQ(Tree.ReadFile("n/edited.txt"), content);
  EXPECT_TRUE(Exists(Old[0]));
  EXPECT_TRUE(Exists(Old[2]));
  EXPECT_EQ(NamesNow().size(), 3u);
  EXPECT_EQ(ui.Waits, (std::vector<std::uint32_t>{40, 40, 40, 40}));
  // Three names and the final clearing. A fifth entry would mean that waiting showed the second
  // name again and overwrote what was being typed.
  ASSERT_EQ(ui.Shown.size(), 4u);
  EXPECT_EQ(ui.Shown[1].first, PathToText(ExtractFileName(Old[1])));
  EXPECT_EQ(ui.Shown[1].second, PathToText(ExtractFileName(Engine.ProposeName(Old[1]))));
  ExpectEndedIdle(ui);
  // The renamed file leaves the bad names; the others keep their order.
  ASSERT_EQ(Engine.BadNameCount, 2);
  EXPECT_EQ(Engine.BadNames[0], Old[0]);
  EXPECT_EQ(Engine.BadNames[1], Old[2]);
}

TEST_F(GuidedRenameTest, RenameAllGivesEveryRemainingFileItsProposalWithoutWaiting) {
  ScriptedRenameUi ui(Engine, {0, 1, 2}, {{rsRenameAll, {}}});
  EXPECT_EQ(RunRename(Engine, ui), 3);
  EXPECT_EQ(ui.Waits.size(), 1u);
  std::set<std::string> proposals;
  // Worked out after the renames, so this relies on ProposeName giving the same result once the
  // old files are gone.
  for (const std::string& old : Old)
    proposals.insert(ExtractFileName(Engine.ProposeName(old)));
  EXPECT_EQ(NamesNow(), proposals);
  ExpectEndedIdle(ui);
  EXPECT_EQ(Engine.BadNameCount, 0);
}

TEST_F(GuidedRenameTest, OnlySelectedNamesAreOffered) {
  ScriptedRenameUi ui(Engine, {2}, {{rsRenameOne, {}}});
  EXPECT_EQ(RunRename(Engine, ui), 1);
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[0].first, PathToText(ExtractFileName(Old[2])));
  EXPECT_TRUE(Exists(Old[0]) && Exists(Old[1]));
  EXPECT_FALSE(Exists(Old[2]));
}

TEST_F(GuidedRenameTest, ClosingTheWindowWhileWaitingEndsAtOnce) {
  ScriptedRenameUi ui(Engine, {0, 1, 2}, {{std::nullopt, {}}, {rsRenameStop, {}}});
  EXPECT_EQ(RunRename(Engine, ui), 0);
  EXPECT_EQ(ui.Waits.size(), 2u);
  EXPECT_EQ(ui.Shown.size(), 2u); // the first name, then the cleared edits
  for (const std::string& old : Old)
    EXPECT_TRUE(Exists(old));
  ExpectEndedIdle(ui);
}

TEST_F(GuidedRenameTest, ARefusedNameGoesOnWithTheNextOne) {
  Tree.WriteFile("n/taken.txt", "other");
  // The first name is edited to a taken one and refused. ShowNames then puts the second proposal
  // in the field, so the following answer uses that and not taken.txt.
  ScriptedRenameUi ui(Engine, {0, 1},
                      {{rsRenameOne, QStringLiteral("taken.txt")}, {rsRenameOne, {}}});
  EXPECT_EQ(RunRename(Engine, ui), 1);
  EXPECT_TRUE(Exists(Old[0]));
  EXPECT_EQ(Tree.ReadFile("n/taken.txt"), "other");
  EXPECT_FALSE(Exists(Old[1]));
  EXPECT_EQ(At(Dialog, mlWarning).size(), 1u);
  ExpectEndedIdle(ui);
}

TEST_F(GuidedRenameTest, ClosingTheWindowDuringAReportAfterRenameAllEndsAtOnce) {
  Tree.WriteFile("n/taken.txt", "other");
  // The report about the refused name is shown while the window gets closed.
  SetDialogResponder([this](const TDialogRequest&) {
    Engine.RunState = rsRenameStop;
    return -1;
  });
  ScriptedRenameUi ui(Engine, {0, 1, 2}, {{rsRenameAll, QStringLiteral("taken.txt")}});
  EXPECT_EQ(RunRename(Engine, ui), 0);
  for (const std::string& old : Old)
    EXPECT_TRUE(Exists(old));
  EXPECT_EQ(ui.Shown.size(), 2u);
  ExpectEndedIdle(ui);
}

TEST_F(GuidedRenameTest, NothingStartsUnlessIdle) {
  Engine.RunState = rsRunning;
  ScriptedRenameUi ui(Engine, {0, 1, 2}, {{rsRenameAll, {}}});
  EXPECT_EQ(RunRename(Engine, ui), 0);
  // The state belongs to the running scan, so the refused call must not set it to idle on its way
  // out.
  EXPECT_EQ(Engine.RunState, rsRunning);
  EXPECT_TRUE(ui.ButtonStates.empty());
  EXPECT_TRUE(ui.Shown.empty());
}

// --- Failures of the file layer, one system call at a time ---

[[nodiscard]] bool Reported(const ScriptedResponder& Dialog) {
  return !At(Dialog, mlWarning).empty() || !At(Dialog, mlError).empty();
}

TEST_F(ResultActionsTest, AFailingCallWhileDeletingCopiesKeepsEveryFileThatIsNotReportedDeleted) {
  int scans = 0;
  // The first function prepares a fresh group, the second acts on it, once per failing call and
  // once without a failure. That fits the 3 scans for 2 calls checked below.
  const std::int64_t calls = test::WalkFaults(
      [&] {
        ScanGroup(3);
        ++scans;
      },
      [&] {
        ScriptedResponder dialog{YesToAll};
        const TDeleteOutcome outcome = DeleteSameFiles(Engine, All());
        std::int32_t gone = 0;
        for (std::int32_t row = 0; row < 3; ++row) {
          // For each row the disk and the Deleted mark must agree. If the first unlink fails, row
          // 0 stays and rows 1 and 2 go; if the second fails, row 1 stays. Two files are gone in
          // either case.
          EXPECT_EQ(Exists(RowName(row)), !Engine.SameRows[row].Deleted) << row;
          gone += Exists(RowName(row)) ? 0 : 1;
        }
        EXPECT_EQ(outcome.Deleted, gone);
        EXPECT_LE(gone, 2) << "the last copy stays";
        // The copy that could not be deleted stays, and the last row is then taken.
        if (sysio::Fired()) {
          EXPECT_TRUE(Reported(dialog));
        }
      });
  EXPECT_EQ(calls, 2) << "one unlink per deleted copy";
  EXPECT_EQ(scans, 3);
}

TEST_F(ResultActionsTest, AFailingCallWhileDeletingAnEmptyFileOrFolderKeepsItAndReports) {
  Tree.WriteFile("e/empty", "");
  Tree.MakeFolder("e/hollow");
  for (const bool files : {true, false}) {
    SCOPED_TRACE(files ? "empty file" : "empty folder");
    const std::string path = files ? P("e/empty") : P("e/hollow/");
    const std::int64_t calls = test::WalkFaults(
        [&] {
          // Puts back only what the previous run deleted, so the scan finds one empty file and one
          // empty folder again.
          if (!Exists(P("e/empty")))
            Tree.WriteFile("e/empty", "");
          if (!Exists(P("e/hollow")))
            Tree.MakeFolder("e/hollow");
          Scan({P("e")});
        },
        [&] {
          ScriptedResponder dialog{YesToAll};
          const TDeleteOutcome outcome =
              files ? DeleteEmptyFiles(Engine, All()) : DeleteEmptyDirs(Engine, All());
          EXPECT_EQ(outcome.Deleted, Exists(path) ? 0 : 1);
          if (sysio::Fired()) {
            EXPECT_TRUE(Exists(path));
            EXPECT_TRUE(Reported(dialog));
          }
        });
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(ResultActionsTest, AFailingCallWhileRenamingLeavesTheFileUnderTheOldOrTheNewName) {
  const auto prepare = [&] {
    // Clears the folder first, since the previous run may have left the file as ABC, and that name
    // would then be taken.
    for (const std::string& name : EntriesOf(Tree.MakeFolder("r")))
      ASSERT_EQ(::unlink(P("r/" + name).c_str()), 0);
    Tree.WriteFile("r/abc", "content");
  };
  for (const bool throughTemporary : {false, true}) {
    SCOPED_TRACE(throughTemporary ? "through a temporary name" : "directly");
    const std::int64_t calls = test::WalkFaults(prepare, [&] {
      ScriptedResponder dialog;
      const bool renamed = throughTemporary
                               ? RenameThroughTemporary(Roots(), P("r/abc"), P("r/ABC"))
                               : RenameBadName(Roots(), P("r/abc"), QStringLiteral("ABC"));
      const std::set<std::string> names = EntriesOf(P("r"));
      // Exactly one name may exist. When the second of two renames fails, the file already has its
      // temporary name and has to be put back under abc.
      EXPECT_EQ(names, std::set<std::string>{renamed ? "ABC" : "abc"});
      EXPECT_EQ(Tree.ReadFile(renamed ? "r/ABC" : "r/abc"), "content");
      if (sysio::Fired()) {
        EXPECT_FALSE(renamed);
        EXPECT_TRUE(Reported(dialog));
      }
    });
    EXPECT_EQ(calls, throughTemporary ? 2 : 1);
  }
}

} // namespace
} // namespace tallyra
