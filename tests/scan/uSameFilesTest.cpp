/*
 * Checks the parts that find files with the same content, from single sums up to reading real
 * files. The checksum and the fingerprint are fed short texts; the row store, the size index, the
 * hash table and the file list are filled with made-up entries, enough to make them grow, and
 * compared with a plain calculation done beside them. The tests of opening and reading work in a
 * temporary tree and look at error codes, log lines and the absence of questions. The last test
 * counts on handle numbers staying closed until it has looked at them.
 */
#include "scan/uSameFiles.h"

#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallyra {
namespace {

using test::RecordingLog;
using test::ScriptedResponder;
using test::TempTree;

// The text goes in by its stored length, so zero bytes inside it count like others.
std::uint32_t ChecksumOf(const std::string& bytes) {
  return BlockChecksum(reinterpret_cast<const std::byte*>(bytes.data()),
                       static_cast<std::uint32_t>(bytes.size()));
}

// Bytes is a std::string so that a case can hold zero bytes; such a case must give its length, as
// a plain literal would end at its first zero.
struct ChecksumCase {
  std::string Bytes;
  std::uint32_t Sum;
};

TEST(BlockChecksum, SumsLittleEndianWordsAndLeavesOutTheLastOneToThreeBytes) {
  // The first byte of a word is the lowest: 01 02 03 04 gives 0x04030201. In the seven-byte case
  // only the first word counts, so the three FF bytes change nothing and the sum stays 1. Texts
  // under four bytes have no whole word and give 0, the same as an empty text.
  const std::vector<ChecksumCase> cases = {
      {"", 0},
      {"a", 0},
      {"abc", 0},
      {std::string("\x01\x00\x00\x00", 4), 1},
      {std::string("\x01\x02\x03\x04", 4), 0x04030201u},
      {std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8), 3},
      {std::string("\x01\x00\x00\x00\xFF\xFF\xFF", 7), 1},
      // The sum wraps around modulo 2^32.
      {std::string("\xFF\xFF\xFF\xFF\x02\x00\x00\x00", 8), 1},
  };
  for (const ChecksumCase& c : cases)
    EXPECT_EQ(ChecksumOf(c.Bytes), c.Sum) << c.Bytes.size() << " bytes";
}

// Addition does not care about order, so equal checksums cannot prove equal content. In the second
// pair the last byte goes from B to C, which is the top byte of its word and raises the sum by
// 0x01000000.
TEST(BlockChecksum, IgnoresTheOrderOfWords) {
  EXPECT_EQ(ChecksumOf("AAAABBBB"), ChecksumOf("BBBBAAAA"));
  EXPECT_NE(ChecksumOf("AAAABBBB"), ChecksumOf("AAAABBBC"));
}

// The tests tell rows apart by name and group alone; the other values are fillers.
TSame Row(int group, const std::string& name) {
  return TSame{-1, group, false, name, TFileId{}};
}

TEST(FoldFingerprint, TellsApartWhatTheChecksumCannot) {
  // A fingerprint takes three steps: start from the seed, fold the bytes in, then finish. Here the
  // whole text is folded in one call.
  const auto digest = [](std::string_view bytes) {
    return FinishFingerprint(FoldFingerprint(FingerprintSeed,
                                             reinterpret_cast<const std::byte*>(bytes.data()),
                                             static_cast<std::uint32_t>(bytes.size())));
  };
  // Chosen around the gaps of the checksum: swapped words, texts that differ only in a ninth byte
  // outside the last whole word, and runs of zero bytes that differ only in length. The zero texts
  // need an explicit length, or the view would be empty.
  const std::vector<std::string_view> distinct = {"",
                                                  "a",
                                                  "b",
                                                  "ab",
                                                  "abc",
                                                  "abd",
                                                  "AAAABBBB",
                                                  "BBBBAAAA",
                                                  "AAAABBBBx",
                                                  "AAAABBBBy",
                                                  std::string_view("\0", 1),
                                                  std::string_view("\0\0", 2)};
  std::set<std::uint64_t> seen;
  for (std::string_view bytes : distinct) {
    const std::uint64_t d = digest(bytes);
    // FingerprintUnknown marks a candidate whose fingerprint has not been worked out, so a real
    // digest equal to it would be taken for a missing one.
    EXPECT_NE(d, FingerprintUnknown);
    EXPECT_TRUE(seen.insert(d).second) << "collision for a text of " << bytes.size() << " bytes";
    EXPECT_EQ(digest(bytes), d) << "a digest is a function of the bytes";
  }
}

// After the two groups the rows read a, c, b, d. Adding e to group 0 puts it behind c, which moves
// the first row of group 1 from 2 to 3. A caller must therefore not keep row numbers across
// AddToGroup.
TEST(TSameRows, KeepsEveryGroupContiguousWhenCopiesArriveInterleaved) {
  TSameRows rows;
  EXPECT_EQ(rows.AddGroup(Row(0, "a"), Row(0, "c")), 0);
  EXPECT_EQ(rows.AddGroup(Row(1, "b"), Row(1, "d")), 1);
  rows.AddToGroup(0, Row(0, "e"));
  ASSERT_EQ(rows.Count(), 5);
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < rows.Count(); ++i)
    names.push_back(rows[i].FileName);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "e", "b", "d"}));
  EXPECT_EQ(rows.GroupFirstRow(1), 3);
  EXPECT_EQ(rows.GroupRowCount(0), 3);
  rows[3].Deleted = true;
  EXPECT_TRUE(rows[3].Deleted);
  // With five rows the last valid number is 4; one past it throws instead of reading beyond the
  // rows.
  EXPECT_THROW((void)rows[5], std::out_of_range);
  rows.Clear();
  EXPECT_EQ(rows.Count(), 0);
  EXPECT_EQ(rows.GroupCount(), 0);
}

// The row store must give exactly the rows of the plain algorithm, which inserts a copy
// after the last row of its group and moves the rows behind it.
TEST(TSameRows, MatchesTheFlatListOfThePlainAlgorithm) {
  // A fixed seed gives the same sequence of steps in each run, so a failing row number can be
  // reproduced.
  std::mt19937 random(20261215);
  TSameRows rows;
  std::vector<std::string> flat;
  std::vector<std::size_t> lastRow; // per group, index in flat
  for (int step = 0; step < 3000; ++step) {
    const std::string name = std::to_string(step);
    // The first step has to make a group, since there is none to add to and the remainder by zero
    // below would be undefined. Later about one step in three starts a new group.
    if (lastRow.empty() || random() % 3 == 0) {
      const auto group = static_cast<std::int32_t>(lastRow.size());
      rows.AddGroup(Row(group, name + "a"), Row(group, name + "b"));
      flat.push_back(name + "a");
      flat.push_back(name + "b");
      lastRow.push_back(flat.size() - 1);
    } else {
      const std::size_t group = random() % lastRow.size();
      rows.AddToGroup(static_cast<std::int32_t>(group), Row(static_cast<int>(group), name));
      // With rows a, c, b, d the last rows are 1 and 3. A copy for group 0 goes in at 2, so the 3
      // of group 1 becomes 4. The group's own entry is still 1 in the loop, below the insertion
      // point, and is set to 2 afterwards.
      const std::size_t at = lastRow[group] + 1;
      flat.insert(flat.begin() + static_cast<std::ptrdiff_t>(at), name);
      for (std::size_t& last : lastRow)
        if (last >= at)
          ++last;
      lastRow[group] = at;
    }
  }
  ASSERT_EQ(rows.Count(), static_cast<std::int32_t>(flat.size()));
  for (std::int32_t i = 0; i < rows.Count(); ++i)
    ASSERT_EQ(rows[i].FileName, flat[static_cast<std::size_t>(i)]) << "row " << i;
}

TEST(TSizeIndex, GivesTheEntriesOfOneSizeInListOrder) {
  TSizeIndex index;
  // Asking an index that holds nothing gives an empty result, not a failure.
  EXPECT_TRUE(index.Candidates(10).empty());
  // Enough sizes to make the table grow several times.
  for (std::int32_t i = 0; i < 1000; ++i)
    index.Add(1 + i % 300,
              TCandidate{i, static_cast<std::uint32_t>(i), 0, false, FingerprintUnknown});
  // Sizes run from 1 to 300 and repeat. Size 17 belongs to entries 16, 316, 616 and 916; size 300
  // has only three, 299, 599 and 899, because the last round stops at size 100. Size 301 was never
  // added.
  for (std::int64_t size : {1, 17, 300}) {
    std::vector<std::int32_t> found;
    for (const TCandidate& candidate : index.Candidates(size))
      found.push_back(candidate.Index);
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 0; i < 1000; ++i)
      if (1 + i % 300 == size)
        expected.push_back(i);
    EXPECT_EQ(found, expected) << "size " << size;
  }
  EXPECT_TRUE(index.Candidates(301).empty());
  // Candidates gives access to the stored entries, not to copies: a checksum worked out once is
  // there at the next lookup.
  index.Candidates(17)[0].Checksum = 99;
  EXPECT_EQ(index.Candidates(17)[0].Checksum, 99u);
  index.Clear();
  EXPECT_TRUE(index.Candidates(1).empty());
}

TEST(TRowTable, FindsEveryRowOfAHashAcrossGrowthAndCollisions) {
  // Rows keyed by key[row]; few distinct keys and a hash that collides on purpose (key / 4),
  // so chains cross each other and the table grows several times.
  std::vector<std::uint64_t> key;
  TRowTable table;
  // Takes key by reference, so it also answers for rows pushed later. The table is given this
  // function with each Add because it can then ask for the hash of rows it already holds.
  const auto hashOf = [&key](std::uint32_t Row) { return key[Row] / 4; };
  for (std::uint32_t row = 0; row < 3000; ++row) {
    // The key goes in before the row is added, so that hashOf can answer for the new row too. As
    // 7919 and 500 share no factor, the 3000 rows spread evenly: six for each of the 500 keys, and
    // 24 for each of the 125 hashes.
    key.push_back((row * 7919u) % 500u);
    table.Add(key.back() / 4, row, hashOf);
  }
  // Keys 0 and 3 share hash 0 while 4 is the first key of hash 1. Each hands over the rows of a
  // hash, so the caller has to compare the real key, as the test does here.
  for (const std::uint64_t wanted : {0ull, 3ull, 4ull, 499ull}) {
    std::vector<std::uint32_t> found;
    table.Each(wanted / 4, [&](std::uint32_t Row) {
      if (key[Row] == wanted)
        found.push_back(Row);
    });
    // The order in which Each visits rows is not part of what is checked, so the found rows are
    // sorted first.
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> expected;
    for (std::uint32_t row = 0; row < key.size(); ++row)
      if (key[row] == wanted)
        expected.push_back(row);
    EXPECT_EQ(found, expected) << "key " << wanted;
  }
  // Keys end at 499, so neither key 600 nor its hash 150 is in the table. For key 499 below,
  // whichever of its six rows comes back will do.
  EXPECT_EQ(table.Find(600 / 4, [&](std::uint32_t Row) { return key[Row] == 600; }),
            TRowTable::NoRow);
  const std::uint32_t any = table.Find(499 / 4, [&](std::uint32_t Row) { return key[Row] == 499; });
  ASSERT_NE(any, TRowTable::NoRow);
  EXPECT_EQ(key[any], 499u);
  table.Clear();
  EXPECT_EQ(table.Find(0, [](std::uint32_t) { return true; }), TRowTable::NoRow);
}

TEST(TSameFileList, KeepsPathsIdentitiesAndRowsWhereTheyWere) {
  TSameFileList list;
  const std::uint32_t top = list.AddFolder("/data/", 0);
  // A folder path longer than one chunk of the name store gets a chunk of its own.
  const std::string deep = "/data/" + std::string(1100000, 'x') + "/";
  const std::uint32_t sub = list.AddFolder(deep, 1);
  std::vector<std::uint32_t> rows;
  // Even rows go to the short folder and odd ones to the long one. The scan times start far below
  // zero, as for files dated before 1970, and the device number switches between a small and a
  // large one, so that a field too narrow for either would show.
  for (std::uint32_t i = 0; i < 70000; ++i) // more than one chunk of records
    rows.push_back(list.Add(i % 2 == 0 ? top : sub, "f" + std::to_string(i), i + 1,
                            -1'500'000'000 + std::int64_t{i},
                            TFileId{i % 3 == 0 ? 7u : 1u << 20, i}, std::int64_t{i} * 3));
  const TSameFile* early = &list[5];
  list[5].Set(TSameFile::Copy);
  ASSERT_EQ(list.Count(), 70000u);
  std::string path;
  // Looks at both ends and at the two sides of 2^16. Row 65535 is odd and divisible by 3, so it
  // must give the long path, root 1, size 65536 and device 7. PathOf replaces what the string
  // held: a short path follows a very long one in the same variable.
  for (const std::uint32_t i : {0u, 1u, 65535u, 65536u, 69999u}) {
    const TSameFile& file = list[rows[i]];
    list.PathOf(rows[i], path);
    EXPECT_EQ(path, (i % 2 == 0 ? "/data/" : deep) + "f" + std::to_string(i));
    EXPECT_EQ(list.Root(rows[i]), i % 2 == 0 ? 0 : 1);
    EXPECT_EQ(file.Size, i + 1);
    EXPECT_EQ(file.ScanTime, -1'500'000'000 + std::int64_t{i});
    EXPECT_EQ(file.Ctime, std::int64_t{i} * 3);
    EXPECT_EQ(list.Id(file), (TFileId{i % 3 == 0 ? 7u : 1u << 20, i}));
    // A file just added belongs to no group, which is -1 because 0 is a valid group number.
    EXPECT_EQ(file.Group, -1);
  }
  EXPECT_EQ(&list[5], early);
  EXPECT_TRUE(list[5].Has(TSameFile::Copy));
  EXPECT_FALSE(list[5].Has(TSameFile::Unreadable));
  // There is one record per listed file, so its size decides the memory a large scan needs: 70000
  // records take 3,360,000 bytes. A field added to the record shows up here.
  EXPECT_EQ(sizeof(TSameFile), 48u);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

class TScanFileTest : public ::testing::Test {
protected:
  // A folder handle on the tree's root for opens relative to it.
  void SetUp() override {
    // Opened in SetUp because a fatal assertion cannot stand in a constructor. If it fails, the
    // test body is skipped but TearDown still runs, and its close of -1 only returns an error.
    Root = open(Tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(Root, 0);
  }
  void TearDown() override { close(Root); }

  // Gives the device and inode number by which a file is recognised whatever its name. It returns
  // a value, so it can only use EXPECT; when stat fails the identity comes back as zeros.
  [[nodiscard]] TFileId IdOf(const std::string& path) const {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return {info.st_dev, info.st_ino};
  }

  TempTree Tree;
  RecordingLog Log;
  ScriptedResponder Dialog; // answers nothing: a question would be a fault
  int Root = -1;
};

TEST_F(TScanFileTest, ReadsBlocksRewindsAndLogsAtDebugLevel) {
  const std::string path = Tree.WriteFile("a.bin", "0123456789");
  TScanFile file(path);
  std::byte buffer[16];
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(file.ReadBlock(buffer, 4));
  EXPECT_EQ(std::memcmp(buffer, "0123", 4), 0);
  ASSERT_TRUE(file.ReadBlock(buffer, 6));
  EXPECT_EQ(std::memcmp(buffer, "456789", 6), 0);
  ASSERT_TRUE(file.OpenAtStart());
  ASSERT_TRUE(file.ReadBlock(buffer, 2));
  EXPECT_EQ(std::memcmp(buffer, "01", 2), 0);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  const QStringList debug = Log.At(mlDebug);
  // One opening, three reads and one closing make five lines. OpenAtStart on an open file
  // therefore goes back to the start without logging another opening.
  ASSERT_EQ(debug.size(), 5);
  EXPECT_EQ(debug[0], QStringLiteral("Opening for Read Only ") + QString::fromStdString(path));
  EXPECT_EQ(debug[1], QStringLiteral("Reading 4 bytes from ") + QString::fromStdString(path));
  EXPECT_EQ(debug[4], QStringLiteral("Closing ") + QString::fromStdString(path));
}

// No length was given to the constructor, so the open succeeds and the missing bytes come out only
// at the read: 8 wanted, 3 there.
TEST_F(TScanFileTest, AShortReadIsAChangeSinceListingAndNoQuestion) {
  const std::string path = Tree.WriteFile("short.bin", "abc");
  TScanFile file(path);
  std::byte buffer[16];
  ASSERT_TRUE(file.Open());
  EXPECT_FALSE(file.ReadBlock(buffer, 8));
  EXPECT_EQ(file.Error(), ChangedSinceListed);
  EXPECT_TRUE(Dialog.Requests.empty());
  EXPECT_TRUE(Log.At(mlWarning).empty());
}

TEST_F(TScanFileTest, AFailedOpenGivesItsErrorCodeWithoutAQuestion) {
  const std::string path = Tree.Path("missing.bin");
  TScanFile file(path);
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(file.Error(), ENOENT);
  EXPECT_TRUE(Dialog.Requests.empty());
}

TEST_F(TScanFileTest, NeverOpensASymbolicLinkOrAFifoAndNeverBlocks) {
  Tree.WriteFile("target.bin", "data");
  const std::string link = Tree.MakeSymlink("link.bin", "target.bin");
  const std::string fifo = Tree.MakeFifo("pipe");
  TScanFile linked(link);
  EXPECT_FALSE(linked.Open());
  EXPECT_EQ(linked.Error(), ELOOP);
  TScanFile piped(fifo); // a blocking open of a FIFO without a writer would hang here
  // The pipe fails with a different code from the link: it is reported as no longer the file that
  // was listed, and no handle is left open.
  EXPECT_FALSE(piped.Open());
  EXPECT_EQ(piped.Error(), ChangedSinceListed);
  EXPECT_FALSE(piped.IsOpen());
}

TEST_F(TScanFileTest, AnotherFileOrLengthThanListedIsAChange) {
  const std::string path = Tree.WriteFile("f", "12345678");
  const TFileId id = IdOf(path);
  {
    TScanFile same(path, Root, "f", id, 8);
    EXPECT_TRUE(same.Open());
  }
  // The identity is right and only the length differs, 8 bytes on disk against 7 listed. Further
  // down it is the other way round: name and length agree and the inode alone gives the
  // replacement away.
  TScanFile longer(path, Root, "f", id, 7);
  EXPECT_FALSE(longer.Open());
  EXPECT_EQ(longer.Error(), ChangedSinceListed);
  // Replaced by a new file of the same name and length; the old one lives on under another
  // name, so its inode number cannot be given to the new file.
  ASSERT_EQ(rename(path.c_str(), Tree.Path("old").c_str()), 0);
  Tree.WriteFile("f", "12345678");
  TScanFile replaced(path, Root, "f", id, 8);
  EXPECT_FALSE(replaced.Open());
  EXPECT_EQ(replaced.Error(), ChangedSinceListed);
}

TEST_F(TScanFileTest, OpensBelowAFolderWithoutFollowingALinkAtAnyLevel) {
  Tree.WriteFile("real/sub/f", "bytes");
  Tree.MakeSymlink("alias", "real");
  int error = 0;
  const int handle = OpenBeneath(Root, "real/sub/f", error);
  EXPECT_GE(handle, 0);
  // The handle belongs to the caller of OpenBeneath, who has to close it.
  close(handle);
  // The link is in the middle of the path and leads to the very file opened above. Refusing to
  // follow a link in the last name alone would let it through, so each level has to be checked.
  EXPECT_EQ(OpenBeneath(Root, "alias/sub/f", error), -1);
  EXPECT_EQ(error, ELOOP);
}

TEST_F(TScanFileTest, OpensAPathLongerThanPathMaxComponentByComponent) {
  // 40 levels of 200-byte names: about 8 KiB of path, twice PATH_MAX.
  const std::string deepest = Tree.MakeDeepFolders("top", 40, std::string(200, 'd'));
  const int folder = Tree.OpenDeepest(deepest);
  ASSERT_GE(folder, 0);
  // Created relative to the folder handle, because the system refuses a path longer than PATH_MAX
  // in a single call.
  const int file = openat(folder, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, "deep", 4), 4);
  close(file);
  close(folder);
  const std::string full = deepest + "/f";
  ASSERT_GT(full.size(), static_cast<std::size_t>(PATH_MAX));
  // The relative name points into full, just behind the root and its slash, so full has to outlive
  // the use of deep. The empty identity is accepted although the real file has one: only the
  // length is compared here.
  TScanFile deep(full, Root, full.c_str() + Tree.Root().size() + 1, {}, 4);
  ASSERT_TRUE(deep.Open()) << deep.Error();
  std::byte buffer[4];
  ASSERT_TRUE(deep.ReadBlock(buffer, 4));
  EXPECT_EQ(std::memcmp(buffer, "deep", 4), 0);
}

TEST(CloseHandles, ClosesExactlyTheHandlesGivenAndNoNeighbourBetweenThem) {
  // Twelve handles in a row; every third is the caller's to keep, so the handles to close
  // come in pairs with a kept one between each pair and the next.
  std::vector<int> open;
  for (int i = 0; i < 12; ++i) {
    open.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_GE(open.back(), 0);
  }
  std::vector<int> given;
  std::vector<int> kept;
  // Positions 2, 5, 8 and 11 are kept; the other eight are given away to be closed.
  for (int i = 0; i < 12; ++i)
    (i % 3 == 2 ? kept : given).push_back(open[static_cast<std::size_t>(i)]);
  std::reverse(given.begin(), given.end()); // any order
  given.push_back(-1);                      // not a handle: left alone
  CloseHandles(given);
  for (const int handle : open) {
    const bool isKept = std::find(kept.begin(), kept.end(), handle) != kept.end();
    // F_GETFD fails on a closed handle. Nothing may open a file between CloseHandles and this
    // check, since the system hands out free numbers again.
    EXPECT_EQ(fcntl(handle, F_GETFD) >= 0, isKept) << "handle " << handle;
  }
  for (const int handle : kept)
    close(handle);
}

} // namespace
} // namespace tallyra
