// The Sort Folders report under failures of the file layer: whatever system call fails, the
// failure is reported, the call answers false, and the report file on disk is the old one or
// the whole new one.

#include "main/uFolderReport.h"

#include "support/FaultWalk.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tallyra
