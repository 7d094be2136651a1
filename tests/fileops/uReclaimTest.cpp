/*
 * Checks planning and carrying out the removal of duplicates on real files in a temporary tree. A
 * typical test writes files, scans them, turns keep rules into a plan of steps and runs the steps
 * through ReclaimStep. Steps name files by row number in the engine's result of the last scan, so
 * a plan is only good until the next scan. Outcomes are checked both on disk and in the engine's
 * rows and counters, which the steps update.
 */
#include "fileops/uReclaim.h"

#include "fileops/uTrash.h"
#include "support/EnvScope.h"
#include "support/FakeScanView.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallyra {
namespace {

[[nodiscard]] bool Exists(const std::string& Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0;
}

[[nodiscard]] ino_t Inode(const std::string& Path) {
  struct stat info {};
  EXPECT_EQ(::lstat(Path.c_str(), &info), 0) << Path;
  return info.st_ino;
}

// Fixed times make the time rules give the same answer on each run, whatever the clock and the
// speed of writing. A link would get the times itself, not its target.
void SetTime(const std::string& Path, time_t Seconds) {
  const struct timespec times[2] = {{Seconds, 0}, {Seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Points XDG_DATA_HOME into the temporary tree, so files moved to the trash land below data/Trash
// there and not in the user's own trash.
class ReclaimTest : public ::testing::Test {
protected:
  ReclaimTest() : FTrashHome("XDG_DATA_HOME", Tree.Path("data")) {}

  // The engine is reused, so a second call replaces the rows while SameFilesDeleted carries on.
  void Scan(std::vector<std::string> Paths) {
    View.Paths = std::move(Paths);
    Engine.StartScan();
  }
  [[nodiscard]] std::string P(std::string_view Relative) const { return Tree.Path(Relative); }
  // The plan as "copy <- kept" lines relative to the tree.
  [[nodiscard]] std::vector<std::string> Lines(const TReclaimPlan& Plan) const {
    std::vector<std::string> lines;
    // The extra one skips the slash after the root: with a root of /tmp/t, seven characters go and
    // /tmp/t/one/g1 becomes one/g1.
    const std::size_t root = Tree.Root().size() + 1;
    for (const TReclaimStep& step : Plan.Steps)
      lines.push_back(Engine.SameRows[step.Row].FileName.substr(root) + " <- " +
                      Engine.SameRows[step.KeptRow].FileName.substr(root));
    return lines;
  }
  // Only parses: the folder of an inside or outside rule is not resolved, so tests with links or
  // relative folders call ResolveKeepRules before planning.
  [[nodiscard]] TKeepRules Rules(const std::vector<std::string>& Texts) const {
    TKeepRules rules;
    QString message;
    EXPECT_TRUE(ParseKeepRules(Texts, rules, message)) << message.toStdString();
    return rules;
  }

  test::TempTree Tree;
  test::FakeScanView View;
  TEngine Engine{View};

private:
  test::EnvScope FTrashHome;
};

TEST_F(ReclaimTest, ThePlanKeepsOneMemberPerGroupByTheRulesInOrder) {
  Tree.WriteFile("one/g1", "group one");
  Tree.WriteFile("two/g1-long-name", "group one");
  Tree.WriteFile("two/g2", "group two!");
  Tree.WriteFile("one/sub/g2", "group two!");
  Tree.WriteFile("two/single", "alone");
  // Only the first group differs in time. Both g2 files get the same one, so oldest and newest
  // leave them tied and the first search path, two, decides.
  SetTime(P("one/g1"), 2'000'000'000);
  SetTime(P("two/g1-long-name"), 1'000'000'000);
  SetTime(P("two/g2"), 1'000'000'000);
  SetTime(P("one/sub/g2"), 1'000'000'000);
  // The path two goes first against the alphabet, so the rule first cannot pass by name order.
  Scan({P("two"), P("one")});
  ASSERT_EQ(Engine.SameRows.GroupCount(), 2);

  struct Case {
    std::vector<std::string> Rules;
    std::set<std::string> Lines;
  };
  const std::vector<Case> cases = {
      {{"first"}, {"one/g1 <- two/g1-long-name", "one/sub/g2 <- two/g2"}},
      {{"oldest"}, {"one/g1 <- two/g1-long-name", "one/sub/g2 <- two/g2"}}, // tie: first path
      {{"newest"}, {"two/g1-long-name <- one/g1", "one/sub/g2 <- two/g2"}},
      {{"shortest"}, {"two/g1-long-name <- one/g1", "one/sub/g2 <- two/g2"}},
      {{"longest"}, {"one/g1 <- two/g1-long-name", "two/g2 <- one/sub/g2"}},
      {{"inside:" + P("one")}, {"two/g1-long-name <- one/g1", "two/g2 <- one/sub/g2"}},
      {{"outside:" + P("two"), "longest"}, {"two/g1-long-name <- one/g1", "two/g2 <- one/sub/g2"}},
      {{"inside:" + P("none"), "newest"},
       {"two/g1-long-name <- one/g1", "one/sub/g2 <- two/g2"}}, // no member inside: no change
  };
  for (const Case& c : cases) {
    const TReclaimPlan plan = PlanReclaim(Engine, Rules(c.Rules));
    const std::vector<std::string> lines = Lines(plan);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), c.Lines) << c.Rules[0];
    EXPECT_EQ(plan.Groups, 2);
    EXPECT_EQ(plan.KeptFiles, 2);
    // Only copies count: 9 bytes for one "group one" file and 10 for one "group two!" file. The
    // kept files and the unmatched two/single add nothing.
    EXPECT_EQ(plan.Bytes, 9 + 10);
  }
}

TEST_F(ReclaimTest, SelectedRowsAndDeletedMembersShapeThePlanButNeverTheKeptFile) {
  for (int i = 0; i < 4; ++i)
    Tree.WriteFile("g/copy" + std::to_string(i), "the same content");
  Scan({P("g")});
  ASSERT_EQ(Engine.SameRows.Count(), 4);
  // A selection takes its kept file from the rows not marked: one marked row is the one copy
  // acted on, whichever the rule would have kept.
  const TKeepRules first = Rules({"shortest"});
  // All four paths are equally long, so shortest ties and the tie-break settles the row; it is
  // read from the plan instead of assumed.
  const std::int32_t kept = PlanReclaim(Engine, first).Steps.at(0).KeptRow;
  const TReclaimPlan one =
      PlanReclaim(Engine, first, [&](std::int32_t Row) { return Row == kept; });
  ASSERT_EQ(one.Steps.size(), 1u);
  EXPECT_EQ(one.Steps[0].Row, kept);
  EXPECT_NE(one.Steps[0].KeptRow, kept);
  // Every row marked: the rule keeps one all the same.
  EXPECT_EQ(PlanReclaim(Engine, first, [](std::int32_t) { return true; }).Steps.size(), 3u);
  // Acting on every copy leaves exactly the kept file, and a second plan is empty.
  const TReclaimPlan plan = PlanReclaim(Engine, first);
  ASSERT_EQ(plan.Steps.size(), 3u);
  // Later steps still use the row numbers of the plan, so a finished step marks its row and must
  // not take it out of the list.
  for (const TReclaimStep& step : plan.Steps)
    EXPECT_TRUE(ReclaimStep(Engine, step, TReclaimAction::Delete).Ok);
  EXPECT_TRUE(Exists(Engine.SameRows[kept].FileName));
  EXPECT_EQ(Engine.GroupSizes[0], 1u);
  EXPECT_EQ(Engine.SameFileTotal, 0);
  EXPECT_EQ(Engine.SameFilesDeleted, 3u);
  EXPECT_TRUE(PlanReclaim(Engine, first).Steps.empty());
  EXPECT_FALSE(ReclaimStep(Engine, plan.Steps[0], TReclaimAction::Delete).Ok)
      << "a step already done is not done again";
}

// Each action refuses when the copy or the kept file is no longer what the scan saw; the
// files stay as they were.
TEST_F(ReclaimTest, EveryActionRefusesAChangedCopyOrKeptFile) {
  for (const TReclaimAction action : {TReclaimAction::Trash, TReclaimAction::Delete,
                                      TReclaimAction::HardLink, TReclaimAction::Reflink}) {
    for (const bool keptChanges : {false, true}) {
      SCOPED_TRACE(std::string(ReclaimActionName(action)) + (keptChanges ? ", kept" : ", copy"));
      const std::string folder = std::string(ReclaimActionName(action)) + (keptChanges ? "k" : "c");
      Tree.WriteFile(folder + "/a", "same bytes");
      Tree.WriteFile(folder + "/b", "same bytes");
      Scan({P(folder)});
      const TReclaimPlan plan = PlanReclaim(Engine, Rules({"first"}));
      ASSERT_EQ(plan.Steps.size(), 1u);
      const TReclaimStep step = plan.Steps[0];
      const std::string changed = Engine.SameRows[keptChanges ? step.KeptRow : step.Row].FileName;
      // Cut from 10 to 4 bytes after planning, so the step meets a file that no longer matches the
      // scan.
      ASSERT_EQ(::truncate(changed.c_str(), 4), 0);
      const TReclaimResult result = ReclaimStep(Engine, step, action);
      EXPECT_FALSE(result.Ok);
      EXPECT_FALSE(result.Reason.isEmpty());
      EXPECT_TRUE(Exists(P(folder + "/a")) && Exists(P(folder + "/b")));
      EXPECT_NE(Inode(P(folder + "/a")), Inode(P(folder + "/b")));
      EXPECT_FALSE(Engine.SameRows[step.Row].Deleted);
      // A pair counts as 1 in this total, the file beyond the kept one, and a refusal leaves it
      // there.
      EXPECT_EQ(Engine.SameFileTotal, 1);
    }
  }
}

TEST_F(ReclaimTest, TrashAndHardLinkDoWhatTheySayAndCountTheCopyGone) {
  Tree.WriteFile("t/keep", "trash me");
  Tree.WriteFile("t/copy", "trash me");
  Tree.WriteFile("h/keep", "link me");
  Tree.WriteFile("h/copy", "link me");
  Scan({P("t")});
  TReclaimPlan plan = PlanReclaim(Engine, Rules({"newest", "longest"}));
  ASSERT_EQ(plan.Steps.size(), 1u);
  // The two paths are equally long and were written in quick succession, so which one goes is read
  // from the plan.
  const std::string copy = Engine.SameRows[plan.Steps[0].Row].FileName;
  const TReclaimResult trashed = ReclaimStep(Engine, plan.Steps[0], TReclaimAction::Trash);
  ASSERT_TRUE(trashed.Ok) << trashed.Reason.toStdString();
  EXPECT_FALSE(Exists(copy));
  EXPECT_TRUE(Exists(trashed.TrashedAs));
  EXPECT_EQ(trashed.TrashedAs.rfind(P("data/Trash/files/"), 0), 0u) << trashed.TrashedAs;
  EXPECT_EQ(Engine.SameFilesDeleted, 1u);

  Scan({P("h")});
  plan = PlanReclaim(Engine, Rules({"first"}));
  ASSERT_EQ(plan.Steps.size(), 1u);
  const TReclaimResult linked = ReclaimStep(Engine, plan.Steps[0], TReclaimAction::HardLink);
  ASSERT_TRUE(linked.Ok) << linked.Reason.toStdString();
  EXPECT_EQ(Inode(P("h/keep")), Inode(P("h/copy")));
  // The row is marked Deleted though h/copy still exists: the flag means the row is no longer a
  // copy to act on, not that the name is gone.
  EXPECT_TRUE(Engine.SameRows[plan.Steps[0].Row].Deleted);
  EXPECT_EQ(Engine.SameFileTotal, 0);
  // The 1 is left from the trashed file of the first scan; neither the second scan nor the link
  // changes it.
  EXPECT_EQ(Engine.SameFilesDeleted, 1u) << "a link keeps the name: not counted as deleted";
}

TEST(ReclaimActionNames, ReadBackAndRefuseOthers) {
  for (const TReclaimAction action : {TReclaimAction::Trash, TReclaimAction::Delete,
                                      TReclaimAction::HardLink, TReclaimAction::Reflink}) {
    TReclaimAction read = TReclaimAction::Trash;
    EXPECT_TRUE(ParseReclaimAction(ReclaimActionName(action), read));
    EXPECT_EQ(read, action);
  }
  TReclaimAction read = TReclaimAction::Delete;
  // Names are matched exactly, with capitals and trailing blanks refused, unlike the keep rules,
  // which take Oldest for oldest.
  for (const char* text : {"", "Trash", "move", "hard-link", "trash "})
    EXPECT_FALSE(ParseReclaimAction(text, read)) << text;
}

// A home folder whose trash already holds a copy of a live file: whatever the rule, and
// even with the trash given as the first search path, the live file is kept.
TEST_F(ReclaimTest, ACopyInTheTrashIsNeverKeptWhileTheLiveFileIsThere) {
  const std::string trashed = Tree.WriteFile("data/Trash/files/thesis.txt", "my thesis");
  Tree.WriteFile("data/Trash/info/thesis.txt.trashinfo", "[Trash Info]\nPath=/x\n");
  const std::string live = Tree.WriteFile("Documents/thesis.txt", "my thesis");
  // By search order, age and length the trashed copy would win first, oldest and longest, so those
  // three show the trash coming last; newest and shortest favour the live file anyway.
  SetTime(trashed, 1'000'000'000);
  SetTime(live, 1'500'000'000);
  Scan({P("data/Trash/files"), P("Documents")});
  ASSERT_EQ(Engine.SameRows.Count(), 2);
  for (const char* rule : {"first", "oldest", "newest", "shortest", "longest"}) {
    SCOPED_TRACE(rule);
    const TReclaimPlan plan = PlanReclaim(Engine, Rules({rule}));
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(Engine.SameRows[plan.Steps[0].KeptRow].FileName, live);
  }
  const TReclaimPlan inside = PlanReclaim(Engine, Rules({"inside:" + P("data/Trash")}));
  ASSERT_EQ(inside.Steps.size(), 1u);
  EXPECT_EQ(Engine.SameRows[inside.Steps[0].KeptRow].FileName, live);
}

// Keep rules and the order of the search paths go by canonical paths: a folder named
// through a link or relative to the current folder, and a search path given through a link
// into another one, keep what the user meant.
TEST_F(ReclaimTest, KeepRulesAndSearchPathOrderFollowLinksAndOverlaps) {
  Tree.WriteFile("data/master/song", "one song");
  Tree.WriteFile("data/other/song", "one song");
  Tree.MakeSymlink("masterlink", P("data/master"));
  // The link to the master folder first: its files come first, though the second path
  // holds them too and is the one walked.
  Scan({P("masterlink"), P("data")});
  // Two rows and not three: the song in master is reached by both search paths but listed once,
  // under its canonical path.
  ASSERT_EQ(Engine.SameRows.Count(), 2);
  TReclaimPlan plan = PlanReclaim(Engine, Rules({"first"}));
  ASSERT_EQ(plan.Steps.size(), 1u);
  EXPECT_EQ(Engine.SameRows[plan.Steps[0].KeptRow].FileName, P("data/master/song"));
  // inside: through the link and relative to the current folder.
  char cwd[4096] = {};
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(Tree.Root().c_str()), 0);
  for (const std::string& folder :
       {P("masterlink"), std::string("masterlink"), std::string("./data/master/")}) {
    SCOPED_TRACE(folder);
    TKeepRules rules = Rules({"inside:" + folder});
    std::string missing;
    // Turns the folders into canonical paths, which is how the rows name their files; relative
    // ones are taken from the current folder, so this runs after chdir.
    ASSERT_TRUE(ResolveKeepRules(rules, missing)) << missing;
    plan = PlanReclaim(Engine, rules);
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(Engine.SameRows[plan.Steps[0].KeptRow].FileName, P("data/master/song"));
    EXPECT_TRUE(plan.UnmatchedRules.empty());
  }
  TKeepRules typo = Rules({"inside:data/mastr"});
  std::string missing;
  EXPECT_FALSE(ResolveKeepRules(typo, missing));
  EXPECT_EQ(missing, "data/mastr");
  ASSERT_EQ(::chdir(cwd), 0);
  // A folder that exists but holds no member is named.
  Tree.MakeFolder("elsewhere");
  TKeepRules empty = Rules({"first", "inside:" + P("elsewhere")});
  ASSERT_TRUE(ResolveKeepRules(empty, missing));
  // The entry is the rule's position in the list: 1 is the inside rule, as first at 0 matched.
  EXPECT_EQ(PlanReclaim(Engine, empty).UnmatchedRules, std::vector<std::int32_t>{1});
}

TEST(SearchPathIndex, TheFirstPathThatHoldsTheFileComponentByComponent) {
  // /data/bc/x is not below /data/b/ although the text begins alike, so it falls to /data at index
  // 1.
  const std::vector<std::string> paths = {"/data/b/", "/data", "/"};
  EXPECT_EQ(SearchPathIndex("/data/b/x", paths), 0);
  EXPECT_EQ(SearchPathIndex("/data/bc/x", paths), 1);
  EXPECT_EQ(SearchPathIndex("/etc/x", paths), 2);
  // One past the last index, so callers must not use it to look up a path unchecked.
  EXPECT_EQ(SearchPathIndex("/etc/x", {"/data"}), 1) << "none: the number of paths";
}

} // namespace
} // namespace tallyra
