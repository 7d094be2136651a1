// Failures injected into the file layer's system calls, one at a time, over every call that
// saving the options file and writing and rolling the log make: whatever call fails, the
// failure is reported and the files on disk hold their old content or the new one, never a
// cut or mixed one. Then a disk that keeps refusing (full, read-only, failing) at writing,
// syncing or renaming: the old file stays byte for byte and no temporary is left.

#include "storage/uSysIO.h"

#include "log/uLog.h"
#include "storage/uDIniFile.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "support/FaultWalk.h"
#include "support/FolderEntries.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>

namespace tallyra {
namespace {

using test::ArmedEvery;
using test::DiskFault;
using test::DiskFaults;
using test::EntriesOf;
using test::ScriptedResponder;
using test::TempTree;
using test::WalkFaults;

const QString RetryAnswer = QStringLiteral("&Retry");

[[nodiscard]] bool Reported(const ScriptedResponder& Dialog) {
  for (const TDialogRequest& request : Dialog.Requests)
    if (request.MessageLevel >= mlWarning)
      return true;
  return false;
}

TEST(SysIO, CountsOnlyWhileArmedAndFailsTheChosenCallOnce) {
  TempTree tree;
  const std::string file = tree.WriteFile("f", "x");
  EXPECT_EQ(sysio::Unlink(tree.Path("missing").c_str()), -1);
  EXPECT_EQ(sysio::Calls(), 0);
  {
    const test::ArmedFaults armed(2, ENOSPC);
    const int first = sysio::Open(file.c_str(), O_RDONLY);
    EXPECT_GE(first, 0);
    errno = 0;
    EXPECT_EQ(sysio::Open(file.c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(sysio::Fired());
    const int third = sysio::Open(file.c_str(), O_RDONLY);
    EXPECT_GE(third, 0);
    EXPECT_EQ(sysio::Calls(), 3);
    EXPECT_EQ(sysio::Close(first), 0);
    EXPECT_EQ(sysio::Close(third), 0);
  }
  EXPECT_EQ(sysio::Link(file.c_str(), tree.Path("g").c_str()), 0);
  EXPECT_EQ(sysio::Calls(), 5) << "nothing is counted once disarmed";
}

class FaultWalk : public ::testing::Test {
protected:
  TempTree Tree;
};

// The options file: its keys are rewritten through a protected rewrite ("~" copy, fsync,
// rename over the file).
TEST_F(FaultWalk, SavingTheOptionsFileLeavesTheOldOrTheNewFileAndReportsTheFailure) {
  const std::string name = Tree.Path("options/Tallyra.ini");
  const std::string oldText = "[Window]\r\nWidth=640\r\nTitle=old\r\n";
  std::string newText;
  {
    Tree.WriteFile("options/Tallyra.ini", oldText);
    TDIniFile ini(name);
    ini.WriteNum(QStringLiteral("Window"), QStringLiteral("Width"), std::int32_t{1024});
    ini.WriteString(QStringLiteral("Window"), QStringLiteral("Title"), QString(300, u'n'));
    ini.SaveToFile(name);
    ASSERT_TRUE(ini.FileSaved());
    newText = Tree.ReadFile("options/Tallyra.ini");
    ASSERT_NE(newText, oldText);
  }
  for (const bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "the user answers Retry" : "the user answers nothing");
    const std::int64_t calls = WalkFaults(
        [&] { Tree.WriteFile("options/Tallyra.ini", oldText); },
        [&] {
          ScriptedResponder dialog;
          if (retry)
            for (int i = 0; i < 4; ++i)
              dialog.Push(RetryAnswer);
          TDIniFile ini(name);
          ini.WriteNum(QStringLiteral("Window"), QStringLiteral("Width"), std::int32_t{1024});
          ini.WriteString(QStringLiteral("Window"), QStringLiteral("Title"), QString(300, u'n'));
          ini.SaveToFile(name);
          const std::string text = Tree.ReadFile("options/Tallyra.ini");
          EXPECT_TRUE(text == oldText || text == newText) << text.size() << " bytes";
          EXPECT_EQ(ini.FileSaved(), text == newText);
          if (sysio::Fired()) {
            EXPECT_TRUE(Reported(dialog));
          }
          // A close is never repeated (the descriptor is gone): the old file stays.
          if (retry && !(sysio::Fired() && sysio::FiredCall() == sysio::scClose)) {
            EXPECT_TRUE(text == newText) << "a retried call completes the save";
          }
        });
    EXPECT_GE(calls, 5) << "open, write, fsync, close and rename at least";
  }
}

// The log: an oversized log is moved aside at opening, then a line is appended.
TEST_F(FaultWalk, RollingAndWritingTheLogNeverLosesOrCutsTheOldLog) {
  const std::string folder = Tree.MakeFolder("log");
  const std::string name = folder + "/Tallyra.log";
  std::string oldText;
  for (std::int64_t i = 0; static_cast<std::int64_t>(oldText.size()) <= LogSizeLimit; ++i)
    oldText += "2026-01-01 10:00:00.000\tI\tline " + std::to_string(i) + "\r\n";
  const std::string archiveName = "Tallyra_" + DateToText(Now(), ofIO).toStdString() + ".log";
  const auto prepare = [&] {
    for (const std::string& entry : EntriesOf(folder))
      ASSERT_TRUE(DeleteFileLogged(folder + "/" + entry));
    Tree.WriteFile("log/Tallyra.log", oldText);
  };
  const auto act = [&] {
    ScriptedResponder dialog;
    {
      TLog log(name, mlInformation, true);
      log.Add(QStringLiteral("the new line"), mlInformation);
    }
    const std::string current = Tree.ReadFile("log/Tallyra.log");
    // The old log is whole, in the archive or still at the start of the log.
    if (EntriesOf(folder).count(archiveName) != 0)
      EXPECT_EQ(Tree.ReadFile("log/" + archiveName), oldText);
    else
      EXPECT_EQ(current.substr(0, oldText.size()), oldText);
    // Every line the log holds is whole.
    EXPECT_TRUE(current.empty() || current.ends_with("\r\n")) << current.substr(0, 80);
    if (sysio::Fired()) {
      EXPECT_TRUE(Reported(dialog));
    }
  };
  const std::int64_t calls = WalkFaults(prepare, act);
  EXPECT_GE(calls, 4);
}

// The options file on a disk that refuses: nothing is saved, the old file stays as it was,
// the "~" copy is gone and the user is told.
TEST_F(FaultWalk, OnAFullOrReadOnlyDiskTheOptionsFileStaysAsItWas) {
  const std::string folder = Tree.MakeFolder("options");
  const std::string name = folder + "/Tallyra.ini";
  const std::string oldText = "[Window]\r\nWidth=640\r\nTitle=old\r\n";
  for (const DiskFault& fault : DiskFaults) {
    SCOPED_TRACE(fault.Name);
    Tree.WriteFile("options/Tallyra.ini", oldText);
    ScriptedResponder dialog;
    bool saved = true;
    {
      const ArmedEvery armed(fault.Call, fault.Error);
      TDIniFile ini(name);
      ini.WriteNum(QStringLiteral("Window"), QStringLiteral("Width"), std::int32_t{1024});
      ini.WriteString(QStringLiteral("Window"), QStringLiteral("Title"), QString(300, u'n'));
      ini.SaveToFile(name);
      saved = ini.FileSaved();
      EXPECT_TRUE(sysio::Fired());
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Tree.ReadFile("options/Tallyra.ini"), oldText);
    EXPECT_EQ(EntriesOf(folder), std::set<std::string>{"Tallyra.ini"});
    EXPECT_TRUE(Reported(dialog));
  }
}

// The log on a disk that refuses, while it rolls an oversized log aside and appends a line:
// the old lines stay whole (in the log or its archive), no line is cut, nothing else is left
// in the folder, and the user is told.
TEST_F(FaultWalk, OnAFullOrReadOnlyDiskTheLogKeepsItsOldLinesWhole) {
  const std::string folder = Tree.MakeFolder("log");
  const std::string name = folder + "/Tallyra.log";
  std::string oldText;
  for (std::int64_t i = 0; static_cast<std::int64_t>(oldText.size()) <= LogSizeLimit; ++i)
    oldText += "2026-01-01 10:00:00.000\tI\tline " + std::to_string(i) + "\r\n";
  const std::string archiveName = "Tallyra_" + DateToText(Now(), ofIO).toStdString() + ".log";
  for (const DiskFault& fault : DiskFaults) {
    SCOPED_TRACE(fault.Name);
    for (const std::string& entry : EntriesOf(folder))
      ASSERT_TRUE(DeleteFileLogged(folder + "/" + entry));
    Tree.WriteFile("log/Tallyra.log", oldText);
    ScriptedResponder dialog;
    bool fired = false;
    {
      const ArmedEvery armed(fault.Call, fault.Error);
      TLog log(name, mlInformation, true);
      log.Add(QStringLiteral("the new line"), mlInformation);
      fired = sysio::Fired();
    }
    const std::set<std::string> entries = EntriesOf(folder);
    const std::string current =
        entries.count("Tallyra.log") != 0 ? Tree.ReadFile("log/Tallyra.log") : std::string();
    if (entries.count(archiveName) != 0)
      EXPECT_EQ(Tree.ReadFile("log/" + archiveName), oldText);
    else
      EXPECT_EQ(current.substr(0, oldText.size()), oldText);
    EXPECT_TRUE(current.empty() || current.ends_with("\r\n")) << current.substr(0, 80);
    for (const std::string& entry : entries)
      EXPECT_TRUE(entry == "Tallyra.log" || entry == archiveName) << entry;
    // A call the log does not make (it appends without syncing) cannot fail.
    if (fired) {
      EXPECT_TRUE(Reported(dialog));
    }
  }
}

} // namespace
} // namespace tallyra
