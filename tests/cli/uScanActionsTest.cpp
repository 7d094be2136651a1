#include "cli/uScanActions.h"

#include "cli/uTerminalView.h"
#include "support/EnvScope.h"
#include "support/FaultWalk.h"
#include "support/FolderEntries.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tallyra {
namespace {

[[nodiscard]] bool Exists(const std::string& Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0;
}

// The lines written to a temporary stream.
[[nodiscard]] std::vector<std::string> LinesOf(std::FILE* File) {
  std::vector<std::string> lines;
  std::rewind(File);
  std::string line;
  for (int c; (c = std::fgetc(File)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  return lines;
}

class ScanActionsTest : public ::testing::Test {
protected:
  ScanActionsTest() : FTrashHome("XDG_DATA_HOME", Tree.Path("data")) {}

  // Scans the tree with Arguments and runs the action; the user's lines and the log's lines.
  TReclaimSummary Run(const std::vector<std::string>& Arguments) {
    TScanOptions options;
    QString error;
    EXPECT_TRUE(ParseScanOptions(Arguments, options, error)) << error.toStdString();
    TTerminalView view(options, false);
    TEngine engine(view);
    engine.Filter = options.Filter;
    engine.StartScan();
    std::string missing;
    EXPECT_TRUE(ResolveKeepRules(options.Keep, missing)) << missing;
    std::FILE* messages = std::tmpfile();
    std::FILE* log = std::tmpfile();
    const TReclaimSummary summary = RunReclaim(engine, options, messages, ::fileno(log));
    EXPECT_FALSE(summary.LogFailed);
    Messages = LinesOf(messages);
    Log.clear();
    Started.clear();
    for (const std::string& line : LinesOf(log)) {
      if (line.find("\"result\":\"started\"") == std::string::npos)
        Log.push_back(line);
      else
        Started.push_back(line);
    }
    std::fclose(messages);
    std::fclose(log);
    return summary;
  }

  test::TempTree Tree;
  std::vector<std::string> Messages;
  std::vector<std::string> Log;     // the lines of finished steps (and of a dry run)
  std::vector<std::string> Started; // the lines written before each step

private:
  test::EnvScope FTrashHome;
};

// The dry run shows exactly what the following run does: the same copies, kept files and
// bytes in the same order; only the result differs.
TEST_F(ScanActionsTest, ADryRunListsExactlyWhatTheRealRunThenDoes) {
  for (const char* action : {"trash", "delete", "hardlink"}) {
    SCOPED_TRACE(action);
    const std::string root = Tree.MakeFolder(action);
    for (int i = 0; i < 3; ++i) {
      Tree.WriteFile(std::string(action) + "/a/f" + std::to_string(i),
                     "content " + std::to_string(i));
      Tree.WriteFile(std::string(action) + "/b/f" + std::to_string(i),
                     "content " + std::to_string(i));
      Tree.WriteFile(std::string(action) + "/b/.f" + std::to_string(i),
                     "content " + std::to_string(i));
    }
    Tree.WriteFile(std::string(action) + "/b/tiny1", "t");
    Tree.WriteFile(std::string(action) + "/b/tiny2", "t");
    const std::vector<std::string> common = {
        "--no-progress", "--action",   action, "--keep", "inside:" + root + "/a",
        "--no-hidden",   "--min-size", "2",    root};
    std::vector<std::string> dry = common;
    dry.insert(dry.begin(), "--yes");
    dry.insert(dry.begin(), "--dry-run");
    const TReclaimSummary planned = Run(dry);
    const std::vector<std::string> plannedLog = Log;
    EXPECT_FALSE(planned.Acted);
    EXPECT_EQ(planned.Copies, 3);
    EXPECT_EQ(planned.Reclaimed, 0);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Exists(root + "/b/f" + std::to_string(i)) &&
                  Exists(root + "/b/.f" + std::to_string(i)));

    std::vector<std::string> real = common;
    real.insert(real.begin(), "--yes");
    const TReclaimSummary done = Run(real);
    EXPECT_TRUE(done.Acted);
    EXPECT_EQ(done.Copies, 3);
    // The trash frees nothing until it is emptied; a deleted or linked copy that had no
    // other name is freed.
    const bool trash = std::string(action) == "trash";
    EXPECT_EQ(done.Reclaimed, trash ? 0 : done.Reclaimable);
    EXPECT_EQ(done.Trashed, trash ? done.Reclaimable : 0);
    EXPECT_EQ(done.LeftAlone, 0);
    EXPECT_EQ(Started.size(), plannedLog.size()) << "one started line before each step";
    ASSERT_EQ(Log.size(), plannedLog.size());
    for (std::size_t i = 0; i < Log.size(); ++i) {
      QJsonObject before =
          QJsonDocument::fromJson(QByteArray::fromStdString(plannedLog[i])).object();
      QJsonObject after = QJsonDocument::fromJson(QByteArray::fromStdString(Log[i])).object();
      EXPECT_EQ(before.take(QStringLiteral("result")).toString(), QStringLiteral("planned"));
      EXPECT_EQ(after.take(QStringLiteral("result")).toString(), QStringLiteral("done"));
      after.remove(QStringLiteral("trashed_as"));
      EXPECT_EQ(after.take(QStringLiteral("freed")).toBool(), !trash) << Log[i];
      EXPECT_EQ(before, after) << Log[i];
      EXPECT_TRUE(after.value(QStringLiteral("kept")).toString().contains(QStringLiteral("/a/f")));
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(Exists(root + "/a/f" + std::to_string(i)));
      EXPECT_EQ(Exists(root + "/b/f" + std::to_string(i)), std::string(action) == "hardlink");
      EXPECT_TRUE(Exists(root + "/b/.f" + std::to_string(i))) << "hidden files were left out";
    }
    EXPECT_TRUE(Exists(root + "/b/tiny1") && Exists(root + "/b/tiny2")) << "below --min-size";
    EXPECT_TRUE(ReclaimSummaryLine(done).startsWith(QStringLiteral("3 groups, 3 copies")));
  }
}

TEST_F(ScanActionsTest, ARefusedCopyIsLoggedWithItsReasonAndCounted) {
  Tree.WriteFile("x/a", "equal");
  Tree.WriteFile("x/b", "equal");
  // A reflink between files of a file system that cannot clone is refused, and said so.
  const TReclaimSummary summary =
      Run({"--no-progress", "--action=reflink", "--yes", Tree.Path("x")});
  if (summary.LeftAlone == 0)
    GTEST_SKIP() << "this file system clones files";
  ASSERT_EQ(Log.size(), 1u);
  const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(Log[0])).object();
  EXPECT_EQ(entry.value(QStringLiteral("result")).toString(), QStringLiteral("refused"));
  EXPECT_FALSE(entry.value(QStringLiteral("reason")).toString().isEmpty());
  EXPECT_EQ(summary.Reclaimed, 0);
  EXPECT_TRUE(ReclaimSummaryLine(summary).contains(QStringLiteral("1 copies left alone")));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("left alone"), std::string::npos);
}

// A hard link to another file system is refused by the run; the dry run says so before.
TEST_F(ScanActionsTest, ADryRunForeseesTheRefusalsThatCanBeKnownBeforeActing) {
  char pattern[] = "/dev/shm/tallyra-actions-XXXXXX";
  struct stat shm {};
  struct stat tree {};
  if (::access("/dev/shm", W_OK) != 0 || ::mkdtemp(pattern) == nullptr)
    GTEST_SKIP() << "/dev/shm is not writable";
  const std::string other = pattern;
  ::stat(other.c_str(), &shm);
  ::stat(Tree.Root().c_str(), &tree);
  if (shm.st_dev == tree.st_dev) {
    ::rmdir(other.c_str());
    GTEST_SKIP() << "/dev/shm is on the test tree's device";
  }
  Tree.WriteFile("x/a", "equal bytes");
  std::FILE* file = std::fopen((other + "/b").c_str(), "wb");
  std::fputs("equal bytes", file);
  std::fclose(file);
  const std::vector<std::string> arguments = {"--no-progress", "--action=hardlink", Tree.Path("x"),
                                              other};
  const TReclaimSummary dry = Run(arguments);
  const std::vector<std::string> dryLog = Log;
  std::vector<std::string> real = arguments;
  real.insert(real.begin(), "--yes");
  const TReclaimSummary done = Run(real);
  ::unlink((other + "/b").c_str());
  ::rmdir(other.c_str());
  EXPECT_EQ(dry.LeftAlone, 1);
  EXPECT_EQ(done.LeftAlone, 1);
  ASSERT_EQ(dryLog.size(), 1u);
  EXPECT_EQ(dryLog, Log) << "the dry run gives the run's line";
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("left alone"), std::string::npos);
}

// The action log on a disk that keeps refusing (full, read-only, failing) at writing, syncing
// or renaming. A dry run, and a run stopped before its first step, leave the previous log
// byte for byte and no new file; a run that deleted copies keeps its record of them in whole
// lines, in place of the previous log or, when even that fails, beside it under the name it
// reports. Either way the run fails.
TEST_F(ScanActionsTest, OnAFullOrReadOnlyDiskTheActionLogNeverCutsThePreviousLog) {
  const std::string oldLog = "{\"action\":\"delete\",\"result\":\"done\"}\n";
  int round = 0;
  for (const bool act : {false, true}) {
    for (const test::DiskFault& fault : test::DiskFaults) {
      SCOPED_TRACE(std::string(act ? "deleting: " : "dry run: ") + fault.Name);
      const std::string root = Tree.MakeFolder("round" + std::to_string(++round));
      const std::string sub = "round" + std::to_string(round);
      Tree.WriteFile(sub + "/tree/a/f", "same content");
      Tree.WriteFile(sub + "/tree/b/f", "same content");
      const std::string logs = Tree.MakeFolder(sub + "/logs");
      Tree.WriteFile(sub + "/logs/log.jsonl", oldLog);
      std::vector<std::string> arguments = {
          "--action=delete",   "--keep",         "first",         "--action-log",
          logs + "/log.jsonl", root + "/tree/a", root + "/tree/b"};
      if (act)
        arguments.insert(arguments.begin(), "--yes");
      TScanOptions options;
      QString error;
      ASSERT_TRUE(ParseScanOptions(arguments, options, error)) << error.toStdString();
      TTerminalView view(options, false);
      TEngine engine(view);
      engine.StartScan();
      std::FILE* messages = std::tmpfile();
      TActionLog log;
      TReclaimSummary summary;
      bool opened = false;
      bool finished = false;
      {
        const test::ArmedEvery armed(fault.Call, fault.Error);
        opened = log.Open(options.ActionLog);
        if (opened) {
          summary = RunReclaim(engine, options, messages, log.Handle());
          finished = FinishActionLog(log, summary, options.ActionLog, messages);
        }
        EXPECT_TRUE(sysio::Fired());
      }
      const std::vector<std::string> said = LinesOf(messages);
      std::fclose(messages);
      EXPECT_FALSE(opened && finished && !summary.LogFailed) << "the run fails";
      // A disk that refuses only at the end lets the run delete its copy first.
      if (act && (fault.Call == sysio::scFsync || fault.Call == sysio::scRename)) {
        EXPECT_GT(summary.Started, 0);
      }
      const std::set<std::string> entries = test::EntriesOf(logs);
      const std::string current = Tree.ReadFile(sub + "/logs/log.jsonl");
      if (summary.Started == 0) {
        EXPECT_EQ(current, oldLog);
        EXPECT_EQ(entries, std::set<std::string>{"log.jsonl"});
        continue;
      }
      // The record of what was deleted: whole lines, in place or beside it as reported.
      std::string record = current;
      if (current == oldLog) {
        ASSERT_EQ(entries.size(), 2u);
        ASSERT_FALSE(log.Temporary().empty());
        record = Tree.ReadFile(sub + "/logs/" + log.Temporary().substr(logs.size() + 1));
        bool named = false;
        for (const std::string& line : said)
          named = named || line.find(log.Temporary()) != std::string::npos;
        EXPECT_TRUE(named) << "the message names where the lines are";
      } else {
        EXPECT_EQ(entries, std::set<std::string>{"log.jsonl"});
      }
      EXPECT_TRUE(record.ends_with("\n"));
      EXPECT_NE(record.find("\"result\":\"started\""), std::string::npos) << record;
    }
  }
}

} // namespace
} // namespace tallyra
