/*
 * Checks how size texts are read, which entries a filter leaves out by name, path or leading dot,
 * and what a whole scan does with them. The first two tests call ParseSizeText and ExcludesEntry
 * directly. The last one writes files into a temporary tree, sets the filter on the engine before
 * StartScan, and reads rows and counters back from the engine afterwards.
 */
#include "model/uScanFilter.h"

#include "scan/uEngine.h"
#include "support/FakeScanView.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tallyra {
namespace {

TEST(ParseSizeText, UnitsOfTwoAndOfTenAndRefusals) {
  struct Case {
    const char* Text;
    std::int64_t Size; // -1: refused
  };
  // A lone letter counts in powers of 1024, as KiB does, and a letter with B in powers of 1000:
  // 10k is 10 * 1024 = 10240, 10KB is 10 * 1000. 8388607T is 2^63 - 2^40 and still fits
  // std::int64_t.
  const std::vector<Case> cases = {
      {"0", 0},
      {"4096", 4096},
      {"10k", 10240},
      {"10 KiB", 10240},
      {"10KB", 10000},
      {"1M", 1 << 20},
      {"1mb", 1'000'000},
      {"2G", std::int64_t{2} << 30},
      {"3TB", 3'000'000'000'000},
      {"7B", 7},
      {"8388607T", std::int64_t{8388607} << 40},
      {"8388608T", -1}, // 2^63: past the largest size
      {"99999999999999999999", -1},
      {"", -1},
      {"k", -1},
      {"-5", -1},
      {"1.5M", -1},
      {"5 X", -1},
      {"5MBB", -1},
  };
  for (const Case& c : cases) {
    // No case expects -7, so a success that leaves size unset fails the comparison.
    std::int64_t size = -7;
    QString message;
    const bool ok = ParseSizeText(c.Text, size, message);
    EXPECT_EQ(ok, c.Size >= 0) << c.Text;
    if (ok)
      EXPECT_EQ(size, c.Size) << c.Text;
    else
      EXPECT_TRUE(message.contains(QString::fromUtf8(c.Text))) << c.Text;
  }
}

TEST(ScanFilter, PatternsWithoutSlashMatchTheNameAndWithSlashThePath) {
  TScanFilter filter;
  filter.Exclude = {"*.tmp", "node_modules", "*/cache/*", "/srv/exact"};
  struct Case {
    const char* Folder;
    const char* Name;
    bool Excluded;
  };
  for (const Case& c : std::vector<Case>{{"/home/u/", "a.tmp", true},
                                         {"/home/u/", "a.tmp.txt", false},
                                         {"/p/", "node_modules", true},
                                         {"/p/node_modules/x/", "y", false},
                                         {"/home/u/cache/", "f", true},
                                         {"/home/u/cache/deep/", "f", true},
                                         {"/home/u/", "cache", false},
                                         {"/srv/", "exact", true},
                                         {"/srv/", "exactly", false},
                                         {"/home/u/", ".hidden", false}}) {
    EXPECT_EQ(filter.ExcludesEntry(c.Folder, c.Name), c.Excluded) << c.Folder << c.Name;
  }
  filter.SkipHidden = true;
  EXPECT_TRUE(filter.ExcludesEntry("/home/u/", ".hidden"));
  EXPECT_FALSE(filter.ExcludesEntry("/home/.u/", "visible")) << "only the entry's own name";
}

class FilteredScan : public ::testing::Test {
protected:
  void Scan() {
    View.Paths = {Tree.Root()};
    Engine.StartScan();
  }
  [[nodiscard]] std::vector<std::string> SameNames() const {
    std::vector<std::string> names;
    // Cuts off the root and the slash after it: with the root /tmp/t, /tmp/t/mid/a gives mid/a.
    for (std::int32_t row = 0; row < Engine.SameRows.Count(); ++row)
      names.push_back(Engine.SameRows[row].FileName.substr(Tree.Root().size() + 1));
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempTree Tree;
  test::FakeScanView View;
  // Declared after View, since members are built in this order and the engine takes View.
  TEngine Engine{View};
};

TEST_F(FilteredScan, LeftOutEntriesAreCountedNotListedAndKeepTheirFolderFromBeingEmpty) {
  Tree.WriteFile("small/a", "tiny");
  Tree.WriteFile("small/b", "tiny");
  Tree.WriteFile("mid/a", std::string(100, 'm'));
  Tree.WriteFile("mid/b", std::string(100, 'm'));
  Tree.WriteFile("big/a", std::string(5000, 'b'));
  Tree.WriteFile("big/b", std::string(5000, 'b'));
  Tree.WriteFile(".hidden/a", std::string(100, 'm'));
  Tree.WriteFile("mid/.dot", std::string(100, 'm'));
  Tree.WriteFile("skip/inner/a", std::string(100, 'm'));
  Tree.WriteFile("mid/c.tmp", std::string(100, 'm'));
  Tree.WriteFile("zero/e", "");
  Engine.Flags.EmptyDirs = true;
  Engine.Flags.EmptyFiles = true;
  // The contents have 4, 100 and 5000 bytes, so the range 10 to 1000 keeps just the middle ones.
  Engine.Filter.MinSize = 10;
  Engine.Filter.MaxSize = 1000;
  Engine.Filter.SkipHidden = true;
  Engine.Filter.Exclude = {"skip", "*.tmp"};
  Scan();
  EXPECT_EQ(SameNames(), (std::vector<std::string>{"mid/a", "mid/b"}));
  EXPECT_EQ(Engine.FileCount, 2);
  EXPECT_EQ(Engine.TotalSize, 200);
  // small/a, small/b, big/a, big/b, mid/.dot, mid/c.tmp and the empty zero/e
  EXPECT_EQ(Engine.FilteredFiles, 7);
  EXPECT_EQ(Engine.FilteredFolders, 2); // .hidden and skip, neither entered
  EXPECT_EQ(Engine.EmptyFileCount, 0) << "an empty file shorter than the minimum is left out";
  EXPECT_EQ(Engine.EmptyDirCount, 0) << "folders holding only left-out entries are not empty";

  // The counters start again with the next run.
  Engine.Filter = {};
  Scan();
  EXPECT_EQ(Engine.FilteredFiles, 0);
  EXPECT_EQ(Engine.FilteredFolders, 0);
  // Unfiltered, each repeated content forms one group: 4, 100 and 5000 bytes. The hidden and .tmp
  // copies join the middle one.
  EXPECT_EQ(Engine.SameRows.GroupCount(), 3);
}

} // namespace
} // namespace tallyra
