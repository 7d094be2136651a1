#include "scan/uEngine.h"

#include "support/FakeScanView.h"
#include "support/LocaleScope.h"
#include "support/MountNamespace.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace tallyra {
namespace {

using test::FakeScanView;
using test::InPrivateMountNamespace;
using test::RecordingLog;
using test::ScriptedResponder;
using test::TempTree;
using test::Unsupported;

// Fixture trees are walked in the order of their search paths; within one folder the file
// system decides the order, so tests that depend on the order of meeting files give each
// file its own search path.
class EngineTest : public ::testing::Test {
protected:
  void Scan(std::vector<std::string> Paths) {
    View.Paths = std::move(Paths);
    Engine.StartScan();
  }

  [[nodiscard]] std::string P(std::string_view relative) const { return Tree.Path(relative); }

  // Writes each content as NAME/f and gives the search paths NAME, in order: one file per
  // search path, so that they are met in that order.
  std::vector<std::string>
  WriteOnePerPath(const std::vector<std::pair<const char*, const char*>>& Files) {
    std::vector<std::string> paths;
    for (const auto& [name, content] : Files) {
      Tree.WriteFile(std::string(name) + "/f", content);
      paths.push_back(P(name));
    }
    return paths;
  }

  [[nodiscard]] std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < Engine.SameRows.Count(); ++i)
      names.push_back(Engine.SameRows[i].FileName);
    return names;
  }

  [[nodiscard]] QStringList Logs() const {
    QStringList lines;
    for (std::int32_t i = 0; i < Engine.LogCount; ++i)
      lines << Engine.Logs[static_cast<std::size_t>(i)];
    return lines;
  }

  // The Logs lines with the time of each "Same" line cut out: "Same true a; b".
  [[nodiscard]] QStringList LogsWithoutTimes() const {
    QStringList lines = Logs();
    for (QString& line : lines) {
      if (!line.startsWith(QStringLiteral("Same ")))
        continue;
      const qsizetype afterAnswer = line.indexOf(QLatin1Char(' '), 5);
      const qsizetype afterTime = line.indexOf(QLatin1Char(' '), afterAnswer + 1);
      line.remove(afterAnswer, afterTime - afterAnswer);
    }
    return lines;
  }

  [[nodiscard]] static QString T(const std::string& path) { return QString::fromStdString(path); }

  [[nodiscard]] static std::vector<std::string> Lines(const TFileNames& array, std::int32_t count) {
    return {array.begin(), array.begin() + count};
  }

  // The event queue is served at the walk's fixed points only, unless a test asks for
  // servings inside the work: counts of servings do not depend on the machine's speed.
  EngineTest() { Engine.ServeIntervalMs = std::numeric_limits<std::uint32_t>::max(); }

  TempTree Tree;
  FakeScanView View;
  TEngine Engine{View};
  ScriptedResponder Dialog; // answers no question: nothing may block
};

// --- run driver ---

TEST_F(EngineTest, AnEmptyPathListWalksNothingButIsCounted) {
  Scan({"", ";only a comment"});
  EXPECT_EQ(Engine.FolderCount, 0);
  EXPECT_EQ(Engine.ProcessCount, 1u);
  EXPECT_EQ(Engine.RunState, rsIdle);
  EXPECT_EQ(View.EndSounds, 1);
  EXPECT_EQ(View.Captions[TScanLabel::PanelProcessCount], QStringLiteral("1"));
  ASSERT_FALSE(View.Cursors.empty());
  EXPECT_EQ(View.Cursors.front(), TScanCursor::crAppStart);
  EXPECT_EQ(View.Cursors.back(), TScanCursor::crDefault);
}

TEST_F(EngineTest, ACommentIsCutOffAndATrailingSlashMakesNoDifference) {
  Tree.WriteFile("data/a.txt", "abc");
  Scan({P("data") + ";old files"});
  EXPECT_EQ(Engine.FolderCount, 1);
  EXPECT_EQ(Engine.FileCount, 1);
  EXPECT_EQ(Engine.LogCount, 0);
  // The same folder with and without its slash is walked once.
  Scan({P("data"), P("data") + "/"});
  EXPECT_EQ(Engine.FolderCount, 1);
  EXPECT_EQ(Engine.FileCount, 1);
  EXPECT_EQ(Engine.ProcessCount, 2u);
}

TEST_F(EngineTest, ASearchPathThatDoesNotExistGivesOneLogsLineAndIsCounted) {
  const std::string missing = P("missing");
  Scan({missing});
  ASSERT_EQ(Engine.LogCount, 1);
  EXPECT_TRUE(Logs()[0].startsWith(QStringLiteral("Error Code 2 - "))) << Logs()[0].toStdString();
  EXPECT_TRUE(Logs()[0].endsWith(QStringLiteral(" - ") + T(missing + "/")));
  EXPECT_EQ(Engine.FolderCount, 1);
  EXPECT_EQ(Engine.FileCount, 0);
  EXPECT_EQ(Engine.EmptyDirCount, 0);
  EXPECT_EQ(View.RowCounts[TScanList::DViewLogs], 1);
}

TEST_F(EngineTest, ASearchPathThatIsAFileCannotBeListed) {
  const std::string file = Tree.WriteFile("plain.txt", "x");
  Scan({file});
  ASSERT_EQ(Engine.LogCount, 1);
  EXPECT_TRUE(Logs()[0].startsWith(QStringLiteral("Error Code 20 - ")));
  EXPECT_EQ(Engine.FileCount, 0);
}

TEST_F(EngineTest, ClearResultsEmptiesTheModelButKeepsRunStatistics) {
  Tree.WriteFile("d/a", "same");
  Tree.WriteFile("d/b", "same");
  Tree.WriteFile("d/e", "");
  Scan({P("missing"), P("d")});
  ASSERT_GT(Engine.LogCount, 0);
  ASSERT_EQ(Engine.SameRows.Count(), 2);
  const std::size_t logLength = Engine.Logs.size();
  Engine.ClearResults();
  EXPECT_EQ(Engine.LogCount, 0);
  EXPECT_EQ(Engine.Logs.size(), logLength);
  EXPECT_EQ(Engine.SameRows.Count(), 0);
  EXPECT_EQ(Engine.GroupCount, 0);
  EXPECT_EQ(Engine.EmptyFileCount, 0);
  EXPECT_TRUE(View.EmptyFileLines.empty());
  EXPECT_EQ(Engine.FolderCount, 0);
  EXPECT_EQ(Engine.SmallestSize, NoSmallestSize);
  EXPECT_EQ(Engine.ProcessCount, 1u);
  EXPECT_EQ(View.RowCounts[TScanList::DViewS], 0);
  EXPECT_EQ(View.Captions[TScanLabel::PanelSmallestFileSize], QString());
  EXPECT_EQ(View.Edits[TScanEdit::EditSD], QString());
}

// --- clusters ---

struct ClusterCase {
  std::size_t Size;
  std::int64_t Clusters;
};

TEST_F(EngineTest, AFileTakesTheWholeClustersItNeeds) {
  const std::vector<ClusterCase> cases = {{1, 1}, {4096, 1}, {4097, 2}, {3 * 4096 + 1, 4}};
  for (const ClusterCase& c : cases) {
    const std::string folder = "c" + std::to_string(c.Size);
    Tree.WriteFile(folder + "/f", std::string(c.Size, 'x'));
    Scan({P(folder)});
    EXPECT_EQ(Engine.ScanClusterSize, 4096u);
    EXPECT_EQ(Engine.TotalClusters, c.Clusters) << c.Size;
  }
}

TEST_F(EngineTest, TheDriveTableGivesTheClusterSizeOfTheLongestMountPoint) {
  Tree.WriteFile("d/f", std::string(9000, 'x'));
  TDriveInfo root;
  root.DriveLetter = "/";
  root.ClusterSize = 1024;
  TDriveInfo here = root;
  char* real = realpath(Tree.Root().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  here.DriveLetter = real;
  free(real);
  here.ClusterSize = 8192;
  Engine.DriveTable = {here, root};
  Scan({P("d")});
  EXPECT_EQ(Engine.ScanClusterSize, 8192u);
  EXPECT_EQ(Engine.ScanClusterBits, 13);
  EXPECT_EQ(Engine.TotalClusters, 2);
  Engine.DriveTable[0].ClusterSize = 0; // a row without a size falls back to 4096
  Scan({P("d")});
  EXPECT_EQ(Engine.ScanClusterSize, 4096u);
}

TEST_F(EngineTest, AStaticClusterSizeCountsInWholePowersOfTwo) {
  Tree.WriteFile("d/f", std::string(3001, 'x'));
  View.Toggles[stStaticCluster] = true;
  View.StaticText = QStringLiteral("3000");
  Scan({P("d")});
  EXPECT_EQ(Engine.ScanClusterSize, 3000u);
  EXPECT_EQ(Engine.ScanClusterBits, 12);
  EXPECT_EQ(Engine.TotalClusters, 1);
  EXPECT_EQ(Engine.StatFigures().FilesUsed, 3000);
}

TEST_F(EngineTest, ARefusedStaticClusterEndsTheRunAfterItsFinalSteps) {
  Tree.WriteFile("d/f", "x");
  View.Toggles[stStaticCluster] = true;
  View.StaticText = QStringLiteral("0");
  View.Paths = {P("d")};
  EXPECT_THROW(Engine.StartScan(), EStaticClusterError);
  EXPECT_EQ(Engine.FolderCount, 1);
  EXPECT_EQ(Engine.FileCount, 0);
  EXPECT_EQ(Engine.ProcessCount, 1u);
  EXPECT_EQ(Engine.RunState, rsIdle);
  EXPECT_EQ(View.EndSounds, 0);
  EXPECT_EQ(View.Cursors.back(), TScanCursor::crDefault);
}

struct StaticTextCase {
  const char* Text;
  std::uint32_t Size; // 0: refused
};

TEST(ReadStaticClusterSize, EvaluatesExpressionsAndRefusesZeroAndOutOfRange) {
  TLocaleFormats formats;
  formats.ThousandSep = QStringLiteral(",");
  const test::LocaleScope locale(formats);
  const std::vector<StaticTextCase> cases = {
      {"4096", 4096},
      {"4,096", 4096},
      {" 512 ", 512},
      {"", 2048},
      {"MAX", 65536},
      {"65536", 65536},
      {"1", 1},
      {"0", 0},
      {"MIN", 1},
      {"65537", 0},
      {"-4", 0},
      {"abc", 0},
      {"2*2048", 4096},
      {"3000", 3000},
      {"1/0", 0},
      // Text after the number, a unit, a space inside it, and a name without a value were
      // all taken before, as the number in front or as the default.
      {"4096 junk", 0},
      {"10MB", 0},
      {"4 096", 0},
      {"x", 0},
  };
  for (const StaticTextCase& c : cases) {
    if (c.Size == 0) {
      EXPECT_THROW((void)ReadStaticClusterSize(QString::fromUtf8(c.Text), 2048),
                   EStaticClusterError)
          << c.Text;
    } else {
      EXPECT_EQ(ReadStaticClusterSize(QString::fromUtf8(c.Text), 2048), c.Size) << c.Text;
    }
  }
}

// --- walk ---

TEST_F(EngineTest, AFolderHoldingOnlyAnEmptySubfolderListsOnlyTheSubfolder) {
  Tree.MakeFolder("root/sub");
  Scan({P("root")});
  EXPECT_EQ(Engine.FolderCount, 2);
  EXPECT_EQ(Lines(Engine.EmptyDirs, Engine.EmptyDirCount),
            std::vector<std::string>{P("root/sub/")});
  EXPECT_EQ(View.EmptyDirLines, std::vector<std::string>{P("root/sub/")});
  EXPECT_EQ(Engine.MaxFolderLevel, 2u);
  EXPECT_EQ(Engine.FolderLevel, 0u);
  EXPECT_EQ(View.Captions[TScanLabel::PanelNSD], QStringLiteral("1"));
  EXPECT_EQ(View.Captions[TScanLabel::PanelFolderLevel], QStringLiteral("2"));
  EXPECT_EQ(View.Edits[TScanEdit::EditFolderLevelName], T(P("root/sub/")));
}

TEST_F(EngineTest, WithoutSubfoldersTheyAreCountedButNotEntered) {
  Tree.WriteFile("root/a/x.txt", "x");
  Tree.MakeFolder("root/b");
  Tree.WriteFile("root/f.txt", "f");
  View.Toggles[stSubDirs] = false;
  Scan({P("root")});
  EXPECT_EQ(Engine.FolderCount, 3);
  EXPECT_EQ(Engine.FileCount, 1);
  EXPECT_EQ(Engine.FolderRowCount, 0);
  EXPECT_EQ(Engine.EmptyDirCount, 0);
  EXPECT_EQ(Engine.MaxFolderLevel, 1u);
}

TEST_F(EngineTest, EmptyFilesAreListedOnlyWhenAskedAndTakeNoClusters) {
  Tree.WriteFile("d/empty", "");
  View.Toggles[stEmptyFiles] = false;
  Scan({P("d")});
  EXPECT_EQ(Engine.FileCount, 1);
  EXPECT_EQ(Engine.EmptyFileCount, 0);
  EXPECT_EQ(Engine.TotalClusters, 0);
  EXPECT_EQ(Engine.SmallestSize, NoSmallestSize);
  EXPECT_EQ(Engine.EmptyDirCount, 0);
  View.Toggles[stEmptyFiles] = true;
  Scan({P("d")});
  EXPECT_EQ(Lines(Engine.EmptyFiles, Engine.EmptyFileCount),
            std::vector<std::string>{P("d/empty")});
  EXPECT_EQ(View.EmptyFileLines, std::vector<std::string>{P("d/empty")});
  EXPECT_EQ(View.Captions[TScanLabel::PanelNEF], QStringLiteral("1"));
  EXPECT_EQ(View.Colors[TScanLabel::PanelNEF], clRed);
}

TEST_F(EngineTest, TheTypeMaskDecidesWhichFilesCount) {
  Tree.WriteFile("d/a.TXT", "a");
  Tree.WriteFile("d/b.doc", "b");
  Tree.WriteFile("d/c.text", "c");
  Tree.WriteFile("d/d", "d");
  Tree.WriteFile("d/other/e.jpg", "e");
  View.Masks = {QStringLiteral("txt"), QStringLiteral("DOC")};
  Scan({P("d")});
  EXPECT_EQ(Engine.FileCount, 2);
  EXPECT_EQ(Engine.TotalSize, 2);
  // A folder holding only files the mask leaves out counts as empty.
  EXPECT_EQ(Lines(Engine.EmptyDirs, Engine.EmptyDirCount), std::vector<std::string>{P("d/other/")});
}

TEST_F(EngineTest, DosNamesAreReportedWithTheirProposalBeforeTheMask) {
  Tree.WriteFile("d/README.TXT", "r");
  Tree.WriteFile("d/Readme2.TXT", "r");
  Tree.WriteFile("d/123.45", "n");
  View.Toggles[stDOSNames] = true;
  View.Masks = {QStringLiteral("doc")};
  Scan({P("d")});
  EXPECT_EQ(Engine.FileCount, 0);
  ASSERT_EQ(Engine.BadNameCount, 1);
  EXPECT_EQ(Engine.BadNames[0], P("d/README.TXT"));
  EXPECT_EQ(Engine.ProposeName(Engine.BadNames[0]), P("d/Readme.txt"));
  EXPECT_EQ(View.RowCounts[TScanList::DViewBadNames], 1);
}

TEST_F(EngineTest, IllegalNamesAreReportedWithAsciiProposals) {
  Tree.WriteFile("d/\xC5\xBDlut\xC3\xBD k\xC5\xAF\xC5\x88.txt", "1");
  Tree.WriteFile("d/a\xC2\xAB"
                 "b\xC2\xBB.txt",
                 "2");
  Tree.WriteFile("d/bad\xFF.bin", "3");
  Tree.WriteFile("d/fine name (1).txt", "4");
  View.Toggles[stIlleagalNames] = true;
  Scan({P("d")});
  ASSERT_EQ(Engine.BadNameCount, 3);
  std::set<std::string> proposals;
  for (std::int32_t i = 0; i < Engine.BadNameCount; ++i)
    proposals.insert(Engine.ProposeName(Engine.BadNames[static_cast<std::size_t>(i)]));
  EXPECT_EQ(proposals,
            (std::set<std::string>{P("d/Zluty kun.txt"), P("d/a_b_.txt"), P("d/bad_.bin")}));
}

TEST_F(EngineTest, TheFirstOfTheSmallestFilesAndTheLargestFileAreShown) {
  Tree.WriteFile("p1/small", std::string(10, 's'));
  Tree.WriteFile("p1/empty", "");
  Tree.WriteFile("p2/small", std::string(10, 't'));
  Tree.WriteFile("p2/large", std::string(5000, 'l'));
  Scan({P("p1"), P("p2")});
  EXPECT_EQ(Engine.SmallestSize, 10);
  EXPECT_EQ(View.Edits[TScanEdit::EditSmallestFileName], T(P("p1/small")));
  EXPECT_EQ(View.Captions[TScanLabel::PanelSmallestFileSize], SizeToText(10, ofDisplay));
  EXPECT_EQ(Engine.LargestSize, 5000);
  EXPECT_EQ(View.Edits[TScanEdit::EditLargestFileName], T(P("p2/large")));
  EXPECT_EQ(View.Captions[TScanLabel::PanelLargestFileSize], SizeToText(5000, ofDisplay));
}

TEST_F(EngineTest, EveryDirectSubfolderOfASearchPathGetsAFolderRow) {
  Tree.WriteFile("root/top.txt", std::string(7, 't'));
  Tree.WriteFile("root/x/f", std::string(100, 'f'));
  Tree.WriteFile("root/x/y/g", std::string(5000, 'g'));
  Tree.MakeFolder("root/z");
  Scan({P("root")});
  ASSERT_EQ(Engine.FolderRowCount, 2);
  EXPECT_EQ(View.RowCounts[TScanList::DViewSortFolders], 2);
  EXPECT_EQ(View.Captions[TScanLabel::PanelSort], QStringLiteral("2"));
  for (std::int32_t i = 0; i < 2; ++i) {
    const TFolder& row = Engine.FolderRows[static_cast<std::size_t>(i)];
    if (row.Folder == P("root/x/")) {
      // Clusters of f (1) and g (2) plus one for the subfolder y.
      EXPECT_EQ(row.Sectors, 4 * 4096);
      EXPECT_EQ(row.Size, 5100);
    } else {
      EXPECT_EQ(row.Folder, P("root/z/"));
      EXPECT_EQ(row.Sectors, 0);
      EXPECT_EQ(row.Size, 0);
    }
  }
}

TEST_F(EngineTest, SymbolicLinksAreNeverFollowedAndMakeTheirFolderNotEmpty) {
  Tree.MakeSymlink("root/sub/up", "..");
  Tree.MakeSymlink("root/self", ".");
  Tree.MakeSymlink("root/deep/abs", Tree.Path("root"));
  Tree.MakeSymlink("root/dangling", "nowhere");
  Tree.WriteFile("target.txt", "outside");
  Tree.MakeSymlink("root/file-link", "../target.txt");
  Scan({P("root")});
  EXPECT_EQ(Engine.FolderCount, 3);
  EXPECT_EQ(Engine.FileCount, 0);
  EXPECT_EQ(Engine.EmptyDirCount, 0);
  EXPECT_EQ(Engine.LogCount, 0);
}

TEST_F(EngineTest, AFifoMakesItsFolderNotEmptyAndIsNeverOpened) {
  Tree.MakeFifo("root/pipe");
  Tree.MakeFifo("root/sub/pipe");
  Scan({P("root")});
  EXPECT_EQ(Engine.FolderCount, 2);
  EXPECT_EQ(Engine.FileCount, 0);
  EXPECT_EQ(Engine.EmptyDirCount, 0);
  EXPECT_EQ(Engine.LogCount, 0);
}

TEST_F(EngineTest, AnUnreadableFileIsLoggedAndStaysCounted) {
  Tree.WriteFile("d/secret", "abc");
  Tree.SetMode("d/secret", 0);
  Scan({P("d")});
  EXPECT_EQ(Engine.FileCount, 1);
  EXPECT_EQ(Engine.TotalClusters, 1);
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads files whatever their mode";
  ASSERT_EQ(Engine.LogCount, 1);
  EXPECT_TRUE(Logs()[0].startsWith(QStringLiteral("Error Code 13 - ")));
  EXPECT_TRUE(Logs()[0].endsWith(QStringLiteral(" - ") + T(P("d/secret"))));
  View.Toggles[stAccess] = false;
  Scan({P("d")});
  EXPECT_EQ(Engine.LogCount, 0);
}

TEST_F(EngineTest, AnUnlistableFolderIsLoggedAndNotListedAsEmpty) {
  Tree.MakeFolder("root/closed");
  Tree.SetMode("root/closed", 0);
  Scan({P("root")});
  EXPECT_EQ(Engine.FolderCount, 2);
  if (geteuid() == 0)
    GTEST_SKIP() << "root lists folders whatever their mode";
  ASSERT_EQ(Engine.LogCount, 1);
  EXPECT_TRUE(Logs()[0].startsWith(QStringLiteral("Error Code 13 - ")));
  EXPECT_TRUE(Logs()[0].endsWith(T(P("root/closed/"))));
  EXPECT_EQ(Engine.EmptyDirCount, 0);
}

TEST_F(EngineTest, NamesThatAreNotUtf8KeepTheirBytes) {
  Engine.TraceKnownMismatches = true; // the lines of every comparison
  Tree.WriteFile("d/e\xFF\xFE", "");
  Tree.MakeFolder("d/f\xFF");
  Tree.WriteFile("p1/x\xFF"
                 "1",
                 "copy");
  Tree.WriteFile("p2/x\xFF"
                 "2",
                 "copy");
  Scan({P("d"), P("p1"), P("p2")});
  EXPECT_EQ(Lines(Engine.EmptyFiles, Engine.EmptyFileCount),
            std::vector<std::string>{P("d/e\xFF\xFE")});
  EXPECT_EQ(Lines(Engine.EmptyDirs, Engine.EmptyDirCount), std::vector<std::string>{P("d/f\xFF/")});
  EXPECT_EQ(RowNames(), (std::vector<std::string>{P("p1/x\xFF"
                                                    "1"),
                                                  P("p2/x\xFF"
                                                    "2")}));
  EXPECT_TRUE(Logs().last().endsWith(QStringLiteral("x\uFFFD2; ") + T(P("p1/")) +
                                     QStringLiteral("x\uFFFD1")));
}

// --- pause, stop, close ---

class RunControlTest : public EngineTest {
protected:
  void SetUp() override {
    for (const char* name : {"s1", "s2", "s3"})
      Tree.WriteFile(std::string("root/") + name + "/f", name);
    Tree.WriteFile("other/largest", std::string(9999, 'o'));
    View.Paths = {P("root"), P("other")};
  }
};

TEST_F(RunControlTest, StopEndsTheScanAndKeepsWhatWasFound) {
  View.OnServe = [this](int serving) {
    if (serving == 1)
      Engine.RunState = rsStop;
  };
  Engine.StartScan();
  EXPECT_EQ(Engine.FileCount, 1);
  EXPECT_NE(Engine.LargestSize, 9999); // the second search path was not walked
  EXPECT_EQ(Engine.RunState, rsIdle);
  EXPECT_EQ(Engine.ProcessCount, 1u);
  EXPECT_EQ(View.EndSounds, 0);
  EXPECT_EQ(View.Closes, 0);
  EXPECT_EQ(Engine.FolderLevel, 0u);
  // The folder the stop cut short says so; a run to its end has no such row.
  ASSERT_EQ(Engine.FolderRowCount, 1);
  EXPECT_TRUE(Engine.FolderRows[0].Partial);
  View.OnServe = {};
  Engine.StartScan();
  ASSERT_EQ(Engine.FolderRowCount, 3);
  for (std::int32_t i = 0; i < Engine.FolderRowCount; ++i)
    EXPECT_FALSE(Engine.FolderRows[static_cast<std::size_t>(i)].Partial) << i;
}

TEST_F(RunControlTest, PauseWaitsInFortyMillisecondStepsUntilContinued) {
  View.OnServe = [this](int serving) {
    if (serving == 1)
      Engine.RunState = rsPaused;
    if (serving == 4)
      Engine.RunState = rsRunning;
  };
  Engine.StartScan();
  EXPECT_EQ(View.Sleeps, (std::vector<std::uint32_t>{40, 40, 40}));
  EXPECT_EQ(Engine.FileCount, 4);
  EXPECT_EQ(Engine.LargestSize, 9999);
  EXPECT_EQ(View.EndSounds, 1);
}

TEST_F(RunControlTest, CloseEndsTheScanAndThenClosesTheWindow) {
  View.OnServe = [this](int serving) {
    if (serving == 2)
      Engine.RunState = rsClose;
  };
  Engine.StartScan();
  EXPECT_EQ(Engine.FileCount, 2);
  EXPECT_EQ(View.Closes, 1);
  EXPECT_EQ(Engine.RunState, rsIdle);
  EXPECT_EQ(View.EndSounds, 0);
  EXPECT_GE(View.ButtonRefreshes, 2);
}

// --- same files ---

TEST_F(EngineTest, ThreeCopiesFormOneGroupInTheOrderMet) {
  for (const char* name : {"a", "b", "c"})
    Tree.WriteFile(std::string(name) + "/f", std::string(5000, 'x'));
  Scan({P("a"), P("b"), P("c")});
  ASSERT_EQ(RowNames(), (std::vector<std::string>{P("a/f"), P("b/f"), P("c/f")}));
  EXPECT_EQ(Engine.SameRows[0].FileSize, 5000);
  EXPECT_EQ(Engine.SameRows[1].FileSize, -1);
  EXPECT_EQ(Engine.SameRows[2].FileSize, -1);
  EXPECT_EQ(Engine.GroupCount, 1);
  EXPECT_EQ(Engine.GroupSizes[0], 3u);
  EXPECT_EQ(Engine.SameFileTotal, 2);
  EXPECT_EQ(Engine.SameClusters, 4);
  EXPECT_EQ(View.RowCounts[TScanList::DViewS], 3);
  EXPECT_EQ(View.Captions[TScanLabel::PanelNSam], QStringLiteral("2"));
  EXPECT_EQ(View.Captions[TScanLabel::PanelSSam], SizeToText(4 * 4096, ofDisplay));
  EXPECT_EQ(Engine.SameFileCount, 0); // the candidate list lives only during the run
}

TEST_F(EngineTest, TheLogsTraceEveryComparison) {
  Engine.TraceKnownMismatches = true; // the lines of every comparison
  for (const char* name : {"a", "b", "c"})
    Tree.WriteFile(std::string(name) + "/f", "content");
  Scan({P("a"), P("b"), P("c")});
  const QString a = T(P("a/f"));
  const QString b = T(P("b/f"));
  const QString c = T(P("c/f"));
  EXPECT_EQ(
      LogsWithoutTimes(),
      (QStringList{QStringLiteral("Creating checksum ") + b,
                   QStringLiteral("Creating checksum ") + a, QStringLiteral("Real comparation"),
                   QStringLiteral("Same true ") + b + QStringLiteral("; ") + a,
                   QStringLiteral("Creating checksum ") + c, QStringLiteral("Real comparation"),
                   QStringLiteral("Same true ") + c + QStringLiteral("; ") + a}));
}

TEST_F(EngineTest, InterleavedGroupsStayContiguous) {
  const std::vector<std::string> paths =
      WriteOnePerPath({{"a", "XXXX"}, {"b", "YYYY"}, {"c", "XXXX"}, {"d", "YYYY"}, {"e", "XXXX"}});
  Scan(paths);
  EXPECT_EQ(RowNames(),
            (std::vector<std::string>{P("a/f"), P("c/f"), P("e/f"), P("b/f"), P("d/f")}));
  std::vector<std::int32_t> groups;
  for (std::int32_t i = 0; i < Engine.SameRows.Count(); ++i)
    groups.push_back(Engine.SameRows[i].Group);
  EXPECT_EQ(groups, (std::vector<std::int32_t>{0, 0, 0, 1, 1}));
  EXPECT_EQ(Engine.SameRows[3].FileSize, 4);
  EXPECT_EQ(Engine.GroupSizes, (std::vector<std::uint32_t>{3, 2, 0, 0, 0, 0, 0, 0}));
}

TEST_F(EngineTest, EqualChecksumsWithDifferentBytesAreNotGrouped) {
  Engine.TraceKnownMismatches = true; // the lines of every comparison
  Tree.WriteFile("a/f", "AAAABBBB");
  Tree.WriteFile("b/f", "BBBBAAAA");
  Scan({P("a"), P("b")});
  EXPECT_EQ(Engine.SameRows.Count(), 0);
  const QStringList logs = LogsWithoutTimes();
  ASSERT_EQ(logs.size(), 4);
  EXPECT_EQ(logs[2], QStringLiteral("Real comparation"));
  EXPECT_EQ(logs[3],
            QStringLiteral("Same false ") + T(P("b/f")) + QStringLiteral("; ") + T(P("a/f")));
}

TEST_F(EngineTest, FilesOfOneToThreeBytesAlwaysGoToTheByteComparison) {
  Engine.TraceKnownMismatches = true; // the lines of every comparison
  for (const std::string& content : {std::string("a"), std::string("ab"), std::string("abc")}) {
    Tree.WriteFile("one/f", content);
    Tree.WriteFile("two/f", content == "a" ? "b" : content.substr(0, content.size() - 1) + "z");
    Scan({P("one"), P("two")});
    EXPECT_TRUE(Logs().contains(QStringLiteral("Real comparation"))) << content;
    EXPECT_EQ(Engine.SameRows.Count(), 0) << content;
  }
}

TEST_F(EngineTest, DigestsSettleTinyFilesWithoutAnotherReadingAndKeepTheLines) {
  // Every file below 4 bytes has the checksum 0; the digest made in the same pass tells
  // their bytes apart. The traced Logs lines stay those of the plain algorithm.
  const std::vector<std::string> paths =
      WriteOnePerPath({{"a", "abc"}, {"b", "abd"}, {"c", "abe"}, {"d", "abc"}});
  Engine.TraceKnownMismatches = true;
  Scan(paths);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{P("a/f"), P("d/f")}));
  // b-a: two checksums, "Real comparation", "Same"; c-a: one checksum, "Real comparation",
  // "Same"; c-b: "Real comparation", "Same"; d-a: one checksum, "Real comparation", "Same".
  EXPECT_EQ(Engine.LogCount, 4 + 3 + 2 + 3);
  EXPECT_EQ(Logs().count(QStringLiteral("Real comparation")), 4);
  Engine.TraceKnownMismatches = false;
  Scan(paths);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{P("a/f"), P("d/f")}));
  ASSERT_EQ(Engine.LogCount, 1);
  EXPECT_TRUE(Logs()[0].startsWith(QStringLiteral("Same files: 4 files read, ")));
}

TEST_F(EngineTest, WithDateTimeOffOnlyFilesWithTheSameTimeStampAreCompared) {
  Tree.WriteFile("a/f", "copy");
  Tree.WriteFile("b/f", "copy");
  Tree.SetModificationTime("a/f", 1'600'000'000);
  Tree.SetModificationTime("b/f", 1'600'000'100);
  View.Toggles[stDateTime] = false;
  Scan({P("a"), P("b")});
  EXPECT_EQ(Engine.SameRows.Count(), 0);
  EXPECT_EQ(Engine.LogCount, 0);
  Tree.SetModificationTime("b/f", 1'600'000'001); // the same 2-second step
  Scan({P("a"), P("b")});
  EXPECT_EQ(Engine.SameRows.Count(), 2);
  Tree.SetModificationTime("b/f", 1'600'000'100);
  View.Toggles[stDateTime] = true;
  Scan({P("a"), P("b")});
  EXPECT_EQ(Engine.SameRows.Count(), 2);
}

TEST_F(EngineTest, WithoutTheTraceTheSameGroupsComeWithOneSummaryLine) {
  const std::vector<std::string> paths =
      WriteOnePerPath({{"a", "XXXX"}, {"b", "YYYY"}, {"c", "ZZZZ"}, {"d", "YYYY"}});
  Engine.TraceKnownMismatches = true;
  Scan(paths);
  const std::vector<std::string> traced = RowNames();
  // b-a: two checksums and "Same"; c-a: one checksum and "Same"; c-b: "Same"; d-a: one
  // checksum and "Same"; d-b: "Real comparation" and "Same".
  EXPECT_EQ(Engine.LogCount, 3 + 2 + 1 + 2 + 2);
  Engine.TraceKnownMismatches = false;
  Scan(paths);
  EXPECT_EQ(RowNames(), traced);
  EXPECT_EQ(Engine.SameRows.Count(), 2);
  // Every file of the size read once, all four compared in one pass.
  EXPECT_EQ(Logs(), QStringList{QStringLiteral("Same files: 4 files read, ") +
                                SizeToText(4 * 4, ofDisplay) +
                                QStringLiteral(" in all, 1 byte comparisons, ") +
                                Logs().value(0).section(QStringLiteral(", "), -1)});
}

// The staged search must find what the traced linear pass finds: the same groups with the
// same numbers, rows in the same order, the same counts. Random trees mix equal sizes, equal
// first blocks, equal checksums with different bytes, interleaved groups, and time stamps
// that matter when DateTime is off.
TEST_F(EngineTest, TheStagedSearchFindsExactlyWhatTheTracedPassFinds) {
  struct TRun {
    std::vector<std::tuple<std::string, std::int64_t, std::int32_t>> Rows;
    std::vector<std::uint32_t> GroupSizes;
    std::int64_t Copies = 0;
    std::int64_t Clusters = 0;
    bool operator==(const TRun&) const = default;
  };
  const auto run = [this](const std::vector<std::string>& Paths, bool Trace) {
    Engine.TraceKnownMismatches = Trace;
    Scan(Paths);
    TRun result;
    for (std::int32_t i = 0; i < Engine.SameRows.Count(); ++i)
      result.Rows.emplace_back(Engine.SameRows[i].FileName, Engine.SameRows[i].FileSize,
                               Engine.SameRows[i].Group);
    result.GroupSizes.assign(Engine.GroupSizes.begin(),
                             Engine.GroupSizes.begin() + Engine.GroupCount);
    result.Copies = Engine.SameFileTotal;
    result.Clusters = Engine.SameClusters;
    return result;
  };
  // Up to the length read whole, past it (read side by side), and past one block of that.
  const std::int64_t sizes[] = {1,    3,    4,     7,     4096,      4097,
                                6000, 8192, 65536, 65537, 2'100'003, 2 * ScanBufferSize + 3};
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    TempTree tree;
    std::vector<std::string> paths;
    // A few contents per size: a base, a copy of it, one with the same first block and a
    // difference at the end, one with the same first and last blocks and a difference in
    // the middle, one whose words are swapped (same checksum, other bytes).
    for (int folder = 0; folder < 6; ++folder) {
      const std::string name = "p" + std::to_string(folder);
      paths.push_back(tree.Path(name));
      for (int file = 0; file < 8; ++file) {
        const std::int64_t size = sizes[random() % std::size(sizes)];
        std::mt19937 content(static_cast<std::uint32_t>(size));
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (char& c : bytes)
          c = static_cast<char>(content() % 4); // few distinct bytes: more equal blocks
        switch (random() % 5) {
        case 0: // the base
          break;
        case 4: // a byte in the middle differs: same first and last blocks on long files
          bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] + 1 + random() % 2);
          break;
        case 1: // the last byte differs: same first block on long files
          bytes.back() = static_cast<char>(bytes.back() + 1 + random() % 3);
          break;
        case 2: // two words swapped: the same word sum
          if (size >= 8)
            std::swap_ranges(bytes.begin(), bytes.begin() + 4, bytes.begin() + 4);
          break;
        default: // a copy of the base again
          break;
        }
        const std::string relative = name + "/f" + std::to_string(file);
        tree.WriteFile(relative, bytes);
        tree.SetModificationTime(relative,
                                 1'600'000'000 + 10 * static_cast<long long>(random() % 2));
      }
    }
    for (const bool dateTime : {true, false}) {
      View.Toggles[stDateTime] = dateTime;
      const TRun traced = run(paths, true);
      EXPECT_FALSE(traced.Rows.empty());
      // Sequential and with reads in flight; classes held open, and classes larger than the
      // files that may be held open (hashed first, then compared in parts).
      for (const auto& [budget, threads] :
           {std::pair<std::uint64_t, std::uint32_t>{0, 1}, {0, 4}, {2, 1}, {3, 3}}) {
        Engine.SameHandleBudget = budget;
        Engine.ReadThreads = threads;
        EXPECT_EQ(run(paths, false), traced) << (dateTime ? "DateTime on" : "DateTime off") << ", "
                                             << budget << " files open, " << threads << " readers";
      }
    }
    Engine.SameHandleBudget = 0;
    Engine.ReadThreads = 0;
  }
}

TEST_F(EngineTest, WithoutSameFilesNothingIsCompared) {
  Tree.WriteFile("a/f", "copy");
  Tree.WriteFile("b/f", "copy");
  View.Toggles[stSameFiles] = false;
  Scan({P("a"), P("b")});
  EXPECT_EQ(Engine.SameRows.Count(), 0);
  EXPECT_EQ(Engine.LogCount, 0);
}

TEST_F(EngineTest, HardLinksAreNeverGroupedWithEachOther) {
  Tree.WriteFile("a/f", "content");
  Tree.MakeHardLink("a/f", "a2/f");
  Tree.WriteFile("c/f", "content");
  Scan({P("a"), P("a2"), P("c")});
  EXPECT_EQ(RowNames(), (std::vector<std::string>{P("a/f"), P("c/f")}));
  for (const QString& line : Logs())
    EXPECT_FALSE(line.contains(T(P("a2/f")))) << line.toStdString();
  // Met after the group was made, the second name is not added to it either.
  Scan({P("c"), P("a"), P("a2")});
  EXPECT_EQ(RowNames(), (std::vector<std::string>{P("c/f"), P("a/f")}));
  EXPECT_EQ(Engine.SameFileTotal, 1);
  EXPECT_EQ(Engine.FileCount, 3);
}

// A search path inside another one, the same one again, or the same folder through a
// symbolic link is walked once: nothing is counted or listed twice.
TEST_F(EngineTest, OverlappingAndRepeatedSearchPathsAreWalkedOnce) {
  Tree.WriteFile("root/sub/f", "content");
  Tree.WriteFile("root/g", "content");
  Tree.WriteFile("root/sub/empty", "");
  Tree.MakeFolder("root/sub/hollow");
  Tree.MakeSymlink("alias", "root");
  struct Case {
    std::vector<std::string> Paths;
    QStringList Skipped; // Logs lines
  };
  const QString inside = QStringLiteral("Not walked again, inside the search path ");
  const QString same = QStringLiteral("Not walked again, the same folder as the search path ");
  const std::vector<Case> cases = {
      {{P("root"), P("root/sub")}, {inside + T(P("root")) + " - " + T(P("root/sub/"))}},
      {{P("root/sub"), P("root")}, {inside + T(P("root")) + " - " + T(P("root/sub/"))}},
      {{P("root"), P("root")}, {same + T(P("root")) + " - " + T(P("root/"))}},
      {{P("root"), P("alias")}, {same + T(P("root")) + " - " + T(P("alias/"))}},
      {{P("alias/sub"), P("root")}, {inside + T(P("root")) + " - " + T(P("alias/sub/"))}},
  };
  for (const Case& c : cases) {
    Scan(c.Paths);
    EXPECT_EQ(Logs().filter(QStringLiteral("Not walked")), c.Skipped);
    EXPECT_EQ(Engine.FileCount, 3);
    EXPECT_EQ(Engine.FolderCount, 3);
    EXPECT_EQ(Engine.EmptyFileCount, 1);
    EXPECT_EQ(Engine.EmptyDirCount, 1);
    EXPECT_EQ(Engine.SameRows.Count(), 2);
    EXPECT_EQ(Engine.SameFileTotal, 1);
  }
}

// A bind mount shows the same files under a second path. Mounting needs a private mount
// namespace, so the scan runs in a child process; where namespaces are not allowed, the
// test is skipped.
TEST_F(EngineTest, ABindMountDoesNotGroupAFileWithItself) {
  Tree.WriteFile("src/a", "pair");
  Tree.WriteFile("src/b", "pair");
  Tree.MakeFolder("view");
  const int status = InPrivateMountNamespace([this] {
    if (mount(P("src").c_str(), P("view").c_str(), nullptr, MS_BIND, nullptr) != 0)
      return Unsupported;
    FakeScanView view;
    TEngine engine(view);
    view.Paths = {P("src"), P("view")};
    engine.StartScan();
    return engine.FileCount == 4 && engine.SameRows.Count() == 2 && engine.SameFileTotal == 1 ? 0
                                                                                              : 1;
  });
  if (status == Unsupported)
    GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(status, 0);
}

// --- files that change during a scan, special file systems, deep trees ---

// The first of two same-size files is changed after its folder was listed and before the
// second is compared with it. Every change is an error line for that file, counted as
// unreadable, never a "Same" line or a question; the file is not tried again, and a third
// file still finds the second.
TEST_F(EngineTest, AListedFileThatChangedBeforeItsComparisonIsAnErrorLine) {
  struct Case {
    const char* Name;
    std::function<void(TempTree&)> Change;
    QString Line; // before the path
  };
  const QString changed = QStringLiteral("Error - The file changed since it was listed - ");
  const std::vector<Case> cases = {
      {"deleted", [](TempTree& t) { ASSERT_EQ(unlink(t.Path("p1/sub/a").c_str()), 0); },
       QStringLiteral("Error Code 2 - No such file or directory - ")},
      {"replaced by a FIFO",
       [](TempTree& t) {
         ASSERT_EQ(unlink(t.Path("p1/sub/a").c_str()), 0);
         t.MakeFifo("p1/sub/a");
       },
       changed},
      {"grown", [](TempTree& t) { t.WriteFile("p1/sub/a", "12345678 and more"); }, changed},
      {"replaced by another file",
       [](TempTree& t) {
         ASSERT_EQ(rename(t.Path("p1/sub/a").c_str(), t.Path("p1/keep").c_str()), 0);
         t.WriteFile("p1/sub/a", "12345678");
       },
       changed},
      {"its folder swapped for a link",
       [](TempTree& t) {
         ASSERT_EQ(rename(t.Path("p1/sub").c_str(), t.Path("p1/old").c_str()), 0);
         t.MakeSymlink("p1/sub", "old");
       },
       QStringLiteral("Error Code 40 - Too many levels of symbolic links - ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempTree tree;
    tree.WriteFile("p1/sub/a", "12345678");
    tree.WriteFile("p2/b", "12345678");
    tree.WriteFile("p3/c", "12345678");
    View.Toggles[stAccess] = false;
    View.ServeCount = 0;
    View.OnServe = [&](int serving) {
      if (serving == 2) // p1/sub and p1 are listed
        c.Change(tree);
    };
    Scan({tree.Path("p1"), tree.Path("p2"), tree.Path("p3")});
    View.OnServe = {};
    EXPECT_TRUE(Logs().contains(c.Line + T(tree.Path("p1/sub/a"))));
    EXPECT_EQ(Engine.UnreadableCount, 1);
    for (const QString& line : Logs())
      EXPECT_FALSE(line.startsWith(QStringLiteral("Same")) && line.contains(QStringLiteral("/a")))
          << line.toStdString();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{tree.Path("p2/b"), tree.Path("p3/c")}));
  }
  EXPECT_TRUE(Dialog.Requests.empty());
}

TEST_F(EngineTest, TheReadCheckReadsNoFurtherThanTheListedLength) {
  // The file grows by a block at every serving, that is before every block read: read to
  // its end, it would never end.
  const std::string log = Tree.WriteFile("d/log", std::string(2 * ScanBufferSize, 'l'));
  View.Toggles[stSameFiles] = false;
  Engine.ServeIntervalMs = 0;
  View.OnServe = [&](int) {
    std::ofstream(log, std::ios::app) << std::string(ScanBufferSize, 'm');
  };
  Scan({P("d")});
  EXPECT_EQ(Engine.FileCount, 1);
  EXPECT_EQ(Engine.TotalSize, 2 * static_cast<std::int64_t>(ScanBufferSize));
  EXPECT_EQ(Engine.LogCount, 0);
  EXPECT_LT(View.ServeCount, 10);
}

// With servings inside the work, Stop and Pause take effect in the middle of a long
// comparison: a stopped comparison leaves no answer behind.
TEST_F(EngineTest, StopAndPauseActInsideALongComparison) {
  Engine.TraceKnownMismatches = true; // the lines of every comparison
  const std::string content(6 * ScanBufferSize, 'c');
  Tree.WriteFile("a/f", content);
  Tree.WriteFile("b/f", content);
  View.Toggles[stAccess] = false;
  Engine.ServeIntervalMs = 0;
  View.OnServe = [&](int) {
    if (Engine.LogCount > 0) // "Creating checksum": the comparison has begun
      Engine.RunState = rsStop;
  };
  Scan({P("a"), P("b")});
  EXPECT_EQ(Engine.LogCount, 1);
  EXPECT_EQ(Engine.SameRows.Count(), 0);
  EXPECT_EQ(Engine.UnreadableCount, 0);
  EXPECT_EQ(Engine.RunState, rsIdle);

  int pausedAt = 0;
  View.OnServe = [&](int serving) {
    if (Engine.LogCount > 0 && pausedAt == 0) {
      pausedAt = serving;
      Engine.RunState = rsPaused;
    } else if (pausedAt != 0 && serving == pausedAt + 3) {
      Engine.RunState = rsRunning;
    }
  };
  Scan({P("a"), P("b")});
  EXPECT_EQ(View.Sleeps.size(), 3u);
  EXPECT_EQ(Engine.SameRows.Count(), 2);
}

TEST_F(EngineTest, AKernelFileSystemGivenAsSearchPathIsNotEntered) {
  Scan({"/proc/self"});
  EXPECT_EQ(Logs(),
            QStringList{QStringLiteral("Not entered, kernel file system proc - /proc/self/")});
  EXPECT_EQ(Engine.FileCount, 0);
  EXPECT_EQ(Engine.UnreadableCount, 0);
}

// Kernel file systems mounted below a search path are never entered; with OneFileSystem
// no other mount is either. Mounting needs a private mount namespace, so the scans run in
// a child process; where namespaces are not allowed, the test is skipped.
TEST_F(EngineTest, MountedKernelAndOtherFileSystemsAreLeftAsAsked) {
  Tree.WriteFile("top/file", "x");
  Tree.MakeFolder("top/proc");
  Tree.MakeFolder("top/ram");
  const int status = InPrivateMountNamespace([this] {
    if (mount("proc", P("top/proc").c_str(), "proc", 0, nullptr) != 0 ||
        mount("tmpfs", P("top/ram").c_str(), "tmpfs", 0, nullptr) != 0)
      return Unsupported;
    std::ofstream(P("top/ram/inside")) << "another size";
    FakeScanView view;
    TEngine engine(view);
    view.Paths = {P("top")};
    engine.StartScan();
    const QString proc =
        QStringLiteral("Not entered, kernel file system proc - ") + T(P("top/proc/"));
    bool ok = engine.FileCount == 2 && engine.LogCount == 1 && engine.Logs[0] == proc;
    engine.OneFileSystem = true;
    engine.StartScan();
    ok = ok && engine.FileCount == 1 && engine.LogCount == 2 &&
         engine.Logs[1] == QStringLiteral("Not entered, another file system - ") + T(P("top/ram/"));
    return ok ? 0 : 1;
  });
  if (status == Unsupported)
    GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(status, 0);
}

// 5,000 levels need more handles than a soft limit of 256 allows: the walk gives up those
// of the upper levels and still reaches the bottom.
TEST_F(EngineTest, AFiveThousandLevelTreeIsWalkedToItsBottom) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max < 6000)
    GTEST_SKIP() << "the hard limit of open files is below 6000 here";
  const std::string deepest = Tree.MakeDeepFolders("deep", 5000, "d");
  const int folder = Tree.OpenDeepest(deepest);
  ASSERT_GE(folder, 0);
  close(openat(folder, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  close(folder);
  rlimit low = saved;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  Scan({P("deep")});
  EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(Engine.MaxFolderLevel, 5001u);
  EXPECT_EQ(Engine.FileCount, 1);
  EXPECT_EQ(Engine.EmptyFileCount, 1);
  EXPECT_EQ(Engine.LogCount, 0);
  EXPECT_EQ(Engine.DeepestFolder, deepest + "/");
}

TEST_F(EngineTest, LogsKeepsAtMostItsLimitAndCountsTheRest) {
  for (const char* name : {"a", "b", "c", "d", "e"})
    Tree.WriteFile(std::string(name) + "/f", std::string("file ") + name);
  const std::vector<std::string> paths = {P("a"), P("b"), P("c"), P("d"), P("e"), P("missing")};
  Engine.TraceKnownMismatches = true;
  Scan(paths);
  const QStringList all = Logs();
  ASSERT_GT(all.size(), 8);
  Engine.MaxLogCount = 3;
  Scan(paths);
  const QString error = all.last(); // the missing path is not a comparison line: it is kept
  ASSERT_TRUE(error.startsWith(QStringLiteral("Error Code 2 ")));
  const QStringList expected =
      all.mid(0, 3) << NumToText(static_cast<std::int64_t>(all.size() - 4), 0, ofDisplay) +
                           QStringLiteral(" more lines not kept (Logs keeps at most 3 "
                                          "comparison lines)")
                    << error;
  EXPECT_EQ(Logs(), expected);
  EXPECT_EQ(Engine.DroppedLogCount, all.size() - 4);
  EXPECT_EQ(Engine.UnreadableCount, 1);
}

TEST_F(EngineTest, TheModelKeepsTheSmallestLargestAndDeepestPaths) {
  Tree.WriteFile("d/small", "1");
  Tree.WriteFile("d/x/y/large", "12345");
  Scan({P("d")});
  EXPECT_EQ(Engine.SmallestFileName, P("d/small"));
  EXPECT_EQ(Engine.LargestFileName, P("d/x/y/large"));
  EXPECT_EQ(Engine.DeepestFolder, P("d/x/y/"));
}

// --- CompareFiles ---

// The reading economy of the traced comparisons.
class CompareFilesTest : public EngineTest {
protected:
  void SetUp() override {
    Engine.TraceKnownMismatches = true;
    Engine.ClearResults();
  }

  [[nodiscard]] int Reads() const {
    int reads = 0;
    for (const QString& line : Log.At(mlDebug))
      reads += line.startsWith(QStringLiteral("Reading ")) ? 1 : 0;
    return reads;
  }

  RecordingLog Log;
};

TEST_F(CompareFilesTest, APairOfCopiesIsReadOnce) {
  const std::string content(3 * ScanBufferSize, 'q');
  for (const char* name : {"a", "b", "c"})
    Tree.WriteFile(std::string(name) + "/f", content);
  Scan({P("a"), P("b"), P("c")});
  ASSERT_EQ(Engine.SameRows.Count(), 3);
  // b and a for their checksums, compared in the same pass; then c with a alongside.
  EXPECT_EQ(Reads(), 12);
}

TEST_F(CompareFilesTest, AFileThatDiffersEarlyCostsOneBlockOfTheOther) {
  std::string content(3 * ScanBufferSize, 'q');
  Tree.WriteFile("x/f", content);
  content[0] = 'y';
  Tree.WriteFile("y/f", content);
  content[0] = 'z';
  Tree.WriteFile("z/f", content);
  Scan({P("x"), P("y"), P("z")});
  EXPECT_EQ(Engine.SameRows.Count(), 0);
  // y and x in full for both checksums; z in full with one block of x; z against y needs
  // no read, both checksums being known.
  EXPECT_EQ(Reads(), 6 + 3 + 1);
  EXPECT_EQ(Engine.LogCount, 3 + 2 + 1);
}

TEST_F(CompareFilesTest, ASmallFileIsNotReadAlongsideAKnownChecksum) {
  Tree.WriteFile("x/f", "one content");
  Tree.WriteFile("y/f", "two content");
  Tree.WriteFile("z/f", "one content");
  Scan({P("x"), P("y"), P("z")});
  ASSERT_EQ(RowNames(), (std::vector<std::string>{P("x/f"), P("z/f")}));
  // y and x together; z alone for its checksum, then only x for the comparison: z is still
  // whole in its buffer.
  EXPECT_EQ(Reads(), 2 + 1 + 1);
}

TEST_F(CompareFilesTest, DifferentSizesAnswerFalseWithoutAnyLine) {
  std::uint32_t sum1 = ChecksumUnknown;
  std::uint32_t sum2 = ChecksumUnknown;
  EXPECT_FALSE(Engine.CompareFiles("/x", "/y", sum1, 2, 3, sum2));
  EXPECT_EQ(Engine.LogCount, 0);
}

TEST_F(CompareFilesTest, KnownChecksumsThatDifferNeedNoRead) {
  std::uint32_t sum1 = 1;
  std::uint32_t sum2 = 2;
  EXPECT_FALSE(Engine.CompareFiles(P("missing1"), P("missing2"), sum1, 9, 9, sum2));
  ASSERT_EQ(Engine.LogCount, 1);
  EXPECT_TRUE(Logs()[0].startsWith(QStringLiteral("Same false ")));
  EXPECT_TRUE(Dialog.Requests.empty());
}

TEST_F(CompareFilesTest, KnownEqualChecksumsGoStraightToTheByteComparison) {
  const std::string a = Tree.WriteFile("a", "same bytes");
  const std::string b = Tree.WriteFile("b", "same bytes");
  std::uint32_t sum1 = 7;
  std::uint32_t sum2 = 7;
  EXPECT_TRUE(Engine.CompareFiles(a, b, sum1, 10, 10, sum2));
  EXPECT_EQ(LogsWithoutTimes(),
            (QStringList{QStringLiteral("Real comparation"),
                         QStringLiteral("Same true ") + T(a) + QStringLiteral("; ") + T(b)}));
  EXPECT_EQ(sum1, 7u);
  EXPECT_EQ(Reads(), 2);
}

// A file that cannot be opened or read is an error line in Logs, never "Same false", never
// a question; the checksum reached before a failed read stays.
TEST_F(CompareFilesTest, AFileThatCannotBeReadIsAnErrorLineAndNoAnswer) {
  const std::string a = Tree.WriteFile("a", "abcdefgh");
  const std::string b = Tree.WriteFile("b", "abcdefgh");
  const std::string shorter = Tree.WriteFile("short", "abcd");
  const std::string gone = P("gone");
  const QString missing = QStringLiteral("Error Code 2 - No such file or directory - ");
  const QString changed = QStringLiteral("Error - The file changed since it was listed - ");
  struct Case {
    std::string Name1;
    std::string Name2;
    QStringList Lines;
    std::uint32_t Sum1;
    std::uint32_t Sum2;
  };
  const std::uint32_t sum = 0x64636261u + 0x68676665u;
  const std::vector<Case> cases = {
      {a,
       gone,
       {QStringLiteral("Creating checksum ") + T(a), QStringLiteral("Creating checksum ") + T(gone),
        missing + T(gone)},
       sum,
       ChecksumUnknown},
      {gone,
       b,
       {QStringLiteral("Creating checksum ") + T(gone), missing + T(gone)},
       ChecksumUnknown,
       ChecksumUnknown},
      {a,
       shorter,
       {QStringLiteral("Creating checksum ") + T(a),
        QStringLiteral("Creating checksum ") + T(shorter), changed + T(shorter)},
       sum,
       ChecksumUnknown},
  };
  for (const Case& c : cases) {
    Engine.ClearResults();
    std::uint32_t sum1 = ChecksumUnknown;
    std::uint32_t sum2 = ChecksumUnknown;
    EXPECT_FALSE(Engine.CompareFiles(c.Name1, c.Name2, sum1, 8, 8, sum2));
    EXPECT_EQ(LogsWithoutTimes(), c.Lines);
    EXPECT_EQ(sum1, c.Sum1);
    EXPECT_EQ(sum2, c.Sum2);
    EXPECT_EQ(Engine.UnreadableCount, 1);
  }
  EXPECT_TRUE(Dialog.Requests.empty());
  EXPECT_TRUE(Log.At(mlWarning).empty());
}

// --- Stat page ---

TEST_F(EngineTest, StatFiguresOfThreeOneByteFilesInOneFolder) {
  for (const char* name : {"a", "b", "c"})
    Tree.WriteFile(std::string("d/") + name, name);
  Scan({P("d")});
  const TStatFigures f = Engine.StatFigures();
  EXPECT_EQ(f.FilesUsed, 12288);
  EXPECT_EQ(f.FoldersUsed, 4096);
  EXPECT_EQ(f.AllCount, 4);
  EXPECT_EQ(f.AllClusters, 4);
  EXPECT_EQ(f.AllUsed, 16384);
  EXPECT_EQ(f.FilesRatio, 2);
  EXPECT_EQ(f.AllRatio, 2);
  EXPECT_EQ(f.FilesPerFolder, 300);
  EXPECT_EQ(f.Average, 1);

  auto caption = [this](TScanLabel label) { return View.Captions[label]; };
  auto countAndSize = [](std::int64_t value) {
    return NumToText(value, 0, ofDisplay) + QStringLiteral(" (") + SizeToText(value, ofDisplay) +
           QStringLiteral(")");
  };
  EXPECT_EQ(caption(TScanLabel::PanelF1), QStringLiteral("3"));
  EXPECT_EQ(caption(TScanLabel::PanelF2), QStringLiteral("3"));
  EXPECT_EQ(caption(TScanLabel::PanelF3), countAndSize(12288));
  EXPECT_EQ(caption(TScanLabel::PanelD1), QStringLiteral("1"));
  EXPECT_EQ(caption(TScanLabel::PanelD2), QStringLiteral("1"));
  EXPECT_EQ(caption(TScanLabel::PanelD3), countAndSize(4096));
  EXPECT_EQ(caption(TScanLabel::PanelA1), QStringLiteral("4"));
  EXPECT_EQ(caption(TScanLabel::PanelA2), QStringLiteral("4"));
  EXPECT_EQ(caption(TScanLabel::PanelA3), countAndSize(16384));
  EXPECT_EQ(caption(TScanLabel::PanelS0), countAndSize(3));
  EXPECT_EQ(caption(TScanLabel::PanelPF), QStringLiteral("0.02%"));
  EXPECT_EQ(View.Colors[TScanLabel::PanelPF], clRed);
  EXPECT_EQ(caption(TScanLabel::PanelNFD), QStringLiteral("0.02%"));
  EXPECT_EQ(caption(TScanLabel::PanelPD), QStringLiteral("3.00"));
  EXPECT_EQ(View.Colors[TScanLabel::PanelPD], Rgb(255, 76, 0));
  EXPECT_EQ(caption(TScanLabel::PanelAverageFileSize), SizeToText(1, ofDisplay));
  EXPECT_EQ(caption(TScanLabel::PanelNED), QStringLiteral("0"));
  EXPECT_EQ(View.Colors[TScanLabel::PanelNED], clBtnFace);
}

TEST_F(EngineTest, WithoutFilesOrFoldersTheRatiosAreEmpty) {
  Engine.ClearResults();
  const TStatFigures f = Engine.StatFigures();
  EXPECT_FALSE(f.FilesRatio.has_value());
  EXPECT_FALSE(f.AllRatio.has_value());
  EXPECT_FALSE(f.FilesPerFolder.has_value());
  EXPECT_EQ(f.Average, 0);
  EXPECT_EQ(View.Captions[TScanLabel::PanelPF], QString());
  EXPECT_EQ(View.Colors[TScanLabel::PanelPF], clBtnFace);
  EXPECT_EQ(View.Captions[TScanLabel::PanelPD], QString());
  EXPECT_EQ(View.Colors[TScanLabel::PanelPD], clBtnFace);
}

TEST_F(EngineTest, RatioColoursRunFromRedAtHalfToGreenAtFull) {
  // A file of 3072 bytes in one 4096-byte cluster: 75.00 %, yellow.
  Tree.WriteFile("d/f", std::string(3072, 'x'));
  Scan({P("d")});
  EXPECT_EQ(View.Captions[TScanLabel::PanelPF], QStringLiteral("75.00%"));
  EXPECT_EQ(View.Colors[TScanLabel::PanelPF], Rgb(255, 255, 0));
  Tree.WriteFile("d/f", std::string(4096, 'x'));
  Scan({P("d")});
  EXPECT_EQ(View.Captions[TScanLabel::PanelPF], QStringLiteral("100.00%"));
  EXPECT_EQ(View.Colors[TScanLabel::PanelPF], Rgb(0, 255, 0));
}

} // namespace
} // namespace tallyra
