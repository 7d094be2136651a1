// The Sort Folders report under failures of the file layer: whatever system call fails, the
// failure is reported, the call answers false, and the report file on disk is the old one or
// the whole new one; and on a disk that keeps refusing (full, read-only, failing) at writing,
// syncing or renaming, the old report stays byte for byte and no temporary is left.

#include "main/uFolderReport.h"

#include "support/FaultWalk.h"
#include "support/FolderEntries.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tallyra {
namespace {

TEST(FolderReport, AFailingCallLeavesTheOldOrTheWholeNewReportAndIsReported) {
  test::TempTree tree;
  // More than one buffer of lines, so that the content takes several writes.
  std::vector<TFolder> rows(3000);
  std::vector<std::int32_t> order;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(rows.size()); ++i) {
    rows[static_cast<std::size_t>(i)].Folder =
        "/srv/a rather long folder name to fill the buffer sooner/" + std::to_string(i) + "/";
    rows[static_cast<std::size_t>(i)].Sectors = std::int64_t{4096} * i;
    order.push_back(i);
  }
  const std::string name = tree.Path("report.txt");
  const std::string oldText = "the report of last week\r\n";
  std::string newText;
  const std::int64_t calls =
      test::WalkFaults([&] { tree.WriteFile("report.txt", oldText); },
                       [&] {
                         test::ScriptedResponder dialog;
                         const bool written = WriteFolderReport(
                             name, rows, order, static_cast<std::int32_t>(rows.size()));
                         const std::string text = tree.ReadFile("report.txt");
                         if (!sysio::Fired()) {
                           ASSERT_TRUE(written);
                           ASSERT_GT(text.size(), std::size_t{131072});
                           newText = text;
                           return;
                         }
                         EXPECT_TRUE(text == oldText || text == newText) << text.size() << " bytes";
                         EXPECT_EQ(written, text == newText);
                         bool reported = false;
                         for (const TDialogRequest& request : dialog.Requests)
                           reported = reported || request.MessageLevel >= mlWarning;
                         EXPECT_TRUE(reported);
                       });
  EXPECT_GE(calls, 8);
}

TEST(FolderReport, OnAFullOrReadOnlyDiskTheOldReportStaysAndTheSaveFails) {
  test::TempTree tree;
  std::vector<TFolder> rows(100);
  std::vector<std::int32_t> order;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(rows.size()); ++i) {
    rows[static_cast<std::size_t>(i)].Folder = "/srv/" + std::to_string(i) + "/";
    order.push_back(i);
  }
  const std::string folder = tree.MakeFolder("reports");
  const std::string oldText = "the report of last week\r\n";
  for (const test::DiskFault& fault : test::DiskFaults) {
    SCOPED_TRACE(fault.Name);
    tree.WriteFile("reports/report.txt", oldText);
    test::ScriptedResponder dialog;
    bool written = true;
    {
      const test::ArmedEvery armed(fault.Call, fault.Error);
      written = WriteFolderReport(folder + "/report.txt", rows, order,
                                  static_cast<std::int32_t>(rows.size()));
      EXPECT_TRUE(sysio::Fired());
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(tree.ReadFile("reports/report.txt"), oldText);
    EXPECT_EQ(test::EntriesOf(folder), std::set<std::string>{"report.txt"});
    bool reported = false;
    for (const TDialogRequest& request : dialog.Requests)
      reported = reported || request.MessageLevel >= mlWarning;
    EXPECT_TRUE(reported);
  }
}

} // namespace
} // namespace tallyra
