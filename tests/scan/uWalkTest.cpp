/*
 * Checks the pieces a folder walk is built from: the rules for proposing file names, the filter by
 * extension, the packing of times, the listing of a folder, and the recognition of trash folders
 * and mount points. The name, filter and time rules are tables of input and expected result. The
 * listing tests open real folders and hand the handle to the listing, which owns it from then on,
 * can give it up halfway and can be given another. Local times are built through the C library, so
 * the time tests do not depend on the time zone.
 */
#include "scan/uWalk.h"

#include "scan/uSameFiles.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tallyra {
namespace {

using test::TempTree;

struct TextCase {
  const char* In;
  const char* Out;
};

TEST(NiceCase, TurnsAllUppercaseNamesIntoProperCase) {
  // One lowercase letter anywhere leaves the name as it is. Otherwise a letter stays a capital at
  // the start and after a space, an underscore or a digit, and becomes small after another ASCII
  // letter or a dot. Letters beyond ASCII are neither changed nor counted as letters: in ŽLUŤ the
  // L stays large because it follows Ž, and only U becomes small.
  const std::vector<TextCase> cases = {
      {"README.TXT", "Readme.txt"},
      {"MY_FILE.DOC", "My_File.doc"},
      {"A1B2", "A1B2"},
      {"123.45", "123.45"},
      {"Readme.TXT", "Readme.TXT"},
      {"readme.txt", "readme.txt"},
      {"", ""},
      {"ABC DEF", "Abc Def"},
      {".PROFILE", ".profile"},
      {"X.Y.Z", "X.y.z"},
      {"ŽLUŤ.TXT", "ŽLuŤ.txt"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(NiceCase(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
    EXPECT_EQ(NiceCaseBytes(c.In), c.Out) << c.In;
  }
}

TEST(NiceCaseBytes, PassesBytesThatAreNotUtf8) {
  // The stray byte is kept and separates words, so C after it stays a capital. The literals are
  // split because C and D are hex digits and would otherwise be read as part of the escape.
  EXPECT_EQ(NiceCaseBytes("AB\xFF"
                          "CD.TXT"),
            "Ab\xFF"
            "Cd.txt");
}

TEST(IsAllowedNameChar, AllowsTheListedCharactersOnly) {
  // Digits and letters are represented by the ends of their ranges. Zero is checked on its own
  // below, since a string built from a literal stops at the first zero.
  for (const char16_t c : std::u16string(u" !#$%&'()+,-.09;=@AZaz[]^_`{}~\u00A0\u00B4"))
    EXPECT_TRUE(IsAllowedNameChar(c)) << static_cast<int>(c);
  for (const char16_t c : std::u16string(u"\"*/:<>?\\|\u007F\u00E9\u00AB\uFFFD\u0001\u001F"))
    EXPECT_FALSE(IsAllowedNameChar(c)) << static_cast<int>(c);
  EXPECT_FALSE(IsAllowedNameChar(0));
}

struct ProposalCase {
  const char* Path;
  bool DOSNames;
  bool IlleagalNames;
  const char* Proposal;
};

// The two flags work independently. An accented letter becomes its base letter, while another
// illegal character becomes one underscore even if it takes two bytes in UTF-8. With both flags,
// A*B.TXT gives A_B.txt: the B follows a separator and stays large.
TEST(ProposeName, ChangesOnlyTheFileNameByTheFlags) {
  const std::vector<ProposalCase> cases = {
      {"/d/README.TXT", true, false, "/d/Readme.txt"},
      {"/d/Readme.TXT", true, false, "/d/Readme.TXT"},
      {"/d/README.TXT", false, false, "/d/README.TXT"},
      {"/d/README.TXT", false, true, "/d/README.TXT"},
      {"/d/\xC5\xBDlut\xC3\xBD k\xC5\xAF\xC5\x88.txt", false, true, "/d/Zluty kun.txt"},
      {"/d/a\xC2\xAB"
       "b\xC2\xBB.txt",
       false, true, "/d/a_b_.txt"},
      {"/d/what?.txt", false, true, "/d/what_.txt"},
      {"/d/a:b|c.txt", true, true, "/d/a_b_c.txt"},
      {"/d/A*B.TXT", true, true, "/d/A_B.txt"},
      // The folder part is never changed, whatever it holds.
      {"/ÜBER?/README.TXT", true, true, "/ÜBER?/Readme.txt"},
      {"NOFOLDER.TXT", true, false, "Nofolder.txt"},
      // Bytes that are not UTF-8 survive the DOS rule and are illegal characters.
      {"/d/AB\xFF.TXT", true, false, "/d/Ab\xFF.txt"},
      {"/d/a\xFF"
       "b.txt",
       false, true, "/d/a_b.txt"},
  };
  for (const ProposalCase& c : cases)
    EXPECT_EQ(ProposeName(c.Path, c.DOSNames, c.IlleagalNames), c.Proposal) << c.Path;
}

struct MaskCase {
  const char* Name;
  bool Taken;
};

TEST(TTypeMask, TakesExtensionsInAnyAsciiCase) {
  // Case is ignored on both sides, so the line DOC takes b.doc. Only the text after the last dot
  // counts: e.tar.txt is taken and f.txt.gz is not, and a name that is nothing but .txt still has
  // that extension.
  const TTypeMask mask(QStringList{QStringLiteral("txt"), QStringLiteral("DOC")});
  const std::vector<MaskCase> cases = {
      {"a.TXT", true},     {"b.doc", true},     {"c.text", false}, {"d", false},
      {"e.tar.txt", true}, {"f.txt.gz", false}, {".txt", true},    {"g.", false},
  };
  for (const MaskCase& c : cases)
    EXPECT_EQ(mask.Takes(c.Name), c.Taken) << c.Name;
}

TEST(TTypeMask, AnEmptyLineTakesNamesEndingWithADotAndNoLinesTakeAll) {
  // An empty line means an empty extension, which needs the dot to be there: "a." has one and "a"
  // has none. A list holding one empty line is thus a real filter, unlike no list.
  const TTypeMask dotted(QStringList{QString()});
  EXPECT_TRUE(dotted.Takes("a."));
  EXPECT_FALSE(dotted.Takes("a"));
  EXPECT_FALSE(dotted.Takes("a.b"));
  const TTypeMask all;
  EXPECT_TRUE(all.TakesAll());
  EXPECT_TRUE(all.Takes("anything"));
  EXPECT_FALSE(dotted.TakesAll());
}

// The C library counts years from 1900 and months from 0. The -1 lets mktime find out whether
// daylight saving time applies on that day, so the result matches the local clock.
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(mktime(&t));
}

// Builds the expected value independently of PackDosTime: the date in the upper 16 bits, the time
// in the lower. For 7 May 2024 the date is (44 << 9) | (5 << 5) | 7 = 22695. The last argument
// counts steps of two seconds. From 2044 on the top bit is set and the result is negative.
std::int32_t Dos(int year, int month, int day, int hour, int minute, int halfSeconds) {
  const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                             (static_cast<std::uint32_t>(month) << 5) |
                             static_cast<std::uint32_t>(day);
  const std::uint32_t time = (static_cast<std::uint32_t>(hour) << 11) |
                             (static_cast<std::uint32_t>(minute) << 5) |
                             static_cast<std::uint32_t>(halfSeconds);
  return static_cast<std::int32_t>((date << 16) | time);
}

TEST(PackDosTime, PacksLocalTimeInTwoSecondSteps) {
  // Odd seconds are rounded down: 31 and 30 both give step 15, and 59 gives 29.
  EXPECT_EQ(PackDosTime(LocalSeconds(2024, 5, 7, 13, 45, 31)), Dos(2024, 5, 7, 13, 45, 15));
  EXPECT_EQ(PackDosTime(LocalSeconds(2024, 5, 7, 13, 45, 30)), Dos(2024, 5, 7, 13, 45, 15));
  EXPECT_EQ(PackDosTime(LocalSeconds(1980, 1, 1, 0, 0, 0)), Dos(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(PackDosTime(LocalSeconds(2100, 12, 31, 23, 59, 59)), Dos(2100, 12, 31, 23, 59, 29));
}

TEST(PackDosTime, ClampsTimesOutside1980To2107) {
  // Second 0 is at the turn of 1969 to 1970 in every time zone, so it clamps to the start of 1980.
  // Seven bits for the year reach 1980 + 127 = 2107; 2108 would need an eighth and is held at the
  // last step of 2107.
  EXPECT_EQ(PackDosTime(0), Dos(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(PackDosTime(LocalSeconds(1979, 12, 31, 23, 59, 59)), Dos(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(PackDosTime(LocalSeconds(2108, 1, 1, 0, 0, 0)), Dos(2107, 12, 31, 23, 59, 29));
}

// Reads a folder to its end into a map, so the order the system gives entries in does not matter.
// A failed open is passed on as an error number for the listing to report. The handle is not
// closed here, as it belongs to the listing.
std::map<std::string, TEntryKind> ListAll(const std::string& folder, int* error = nullptr) {
  const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  TFolderListing listing(handle, handle < 0 ? errno : 0);
  std::map<std::string, TEntryKind> entries;
  const char* name = nullptr;
  TEntryKind kind = ekUnknown;
  while (listing.Next(name, kind))
    entries[name] = kind;
  if (error)
    *error = listing.Error();
  return entries;
}

TEST(TFolderListing, TellsFoldersFilesAndOtherEntriesApartWithoutDots) {
  TempTree tree;
  tree.WriteFile("file.txt", "x");
  tree.MakeFolder("sub");
  tree.MakeSymlink("link", "sub");
  tree.MakeFifo("pipe");
  int error = -1;
  const auto entries = ListAll(tree.Root(), &error);
  EXPECT_EQ(error, 0);
  // Four entries were made, so a fifth would mean that one of the dot entries came through.
  ASSERT_EQ(entries.size(), 4u);
  // A file system that does not fill in the type gives ekUnknown; the walk asks then.
  auto is = [&](const char* name, TEntryKind kind) {
    const TEntryKind got = entries.at(name);
    return got == kind || got == ekUnknown;
  };
  EXPECT_TRUE(is("file.txt", ekFile));
  EXPECT_TRUE(is("sub", ekFolder));
  // The link leads to a folder but is reported as itself, so a walk does not descend through it.
  EXPECT_TRUE(is("link", ekOther));
  EXPECT_TRUE(is("pipe", ekOther));
}

TEST(TFolderListing, ReportsTheErrorOfAFolderThatCouldNotBeOpened) {
  TFolderListing listing(-1, ENOENT);
  const char* name = nullptr;
  TEntryKind kind = ekUnknown;
  EXPECT_FALSE(listing.Next(name, kind));
  EXPECT_EQ(listing.Error(), ENOENT);
  EXPECT_EQ(listing.Handle(), -1);
}

// A listing that gives its handle up halfway goes on from memory and ends where it would
// have ended; a handle attached afterwards serves the calls relative to the folder.
TEST(TFolderListing, GoesOnFromMemoryAfterGivingItsHandleUp) {
  TempTree tree;
  for (int i = 0; i < 40; ++i)
    tree.WriteFile("f" + std::to_string(i), "x");
  tree.MakeFolder("sub");
  const std::map<std::string, TEntryKind> all = ListAll(tree.Root());
  // Gives the handle up before the first entry, in the middle, and after the last of the 41
  // entries.
  for (const std::size_t givenBefore : {std::size_t{0}, std::size_t{17}, all.size()}) {
    SCOPED_TRACE(givenBefore);
    const int handle = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    TFolderListing listing(handle, 0);
    std::map<std::string, TEntryKind> seen;
    const char* name = nullptr;
    TEntryKind kind = ekUnknown;
    // The count is tested before Next is called. The other way round, Next would hand out one
    // entry more than is kept, and the comparison at the end would miss it.
    while (seen.size() < givenBefore && listing.Next(name, kind))
      seen[name] = kind;
    listing.Release();
    EXPECT_TRUE(listing.Released());
    EXPECT_EQ(listing.Handle(), -1);
    // Has to come before Attach: the open there can get the same number again, and the old handle
    // would then seem to be still open.
    EXPECT_EQ(fcntl(handle, F_GETFD), -1); // closed
    listing.Attach(open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(listing.Handle(), 0);
    while (listing.Next(name, kind)) {
      // A name already seen would mean that the listing started over instead of going on.
      EXPECT_TRUE(seen.emplace(name, kind).second) << name;
      struct stat info {};
      EXPECT_EQ(fstatat(listing.Handle(), name, &info, AT_SYMLINK_NOFOLLOW), 0) << name;
    }
    EXPECT_EQ(listing.Error(), 0);
    EXPECT_EQ(seen, all);
  }
}

TEST(TFolderListing, AbandonedLeavesTheRestOutAndEndsWithTheError) {
  TempTree tree;
  tree.WriteFile("a", "x");
  tree.WriteFile("b", "x");
  const int handle = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  TFolderListing listing(handle, 0);
  const char* name = nullptr;
  TEntryKind kind = ekUnknown;
  ASSERT_TRUE(listing.Next(name, kind));
  // One of the two files has not been given out yet. Abandon drops it, so Next ends at once and
  // Error tells the caller that the listing is incomplete.
  listing.Release();
  listing.Abandon(FolderChangedWhileWalked);
  EXPECT_FALSE(listing.Next(name, kind));
  EXPECT_EQ(listing.Error(), FolderChangedWhileWalked);
  EXPECT_EQ(listing.Handle(), -1);
}

TEST(IsTrashFolder, KnowsTheHomeTrashByIdentityAndTrashNamesOnlyAtAMountTop) {
  const TFileId home{7, 42};
  const TFileId other{7, 43};
  struct Case {
    const char* Name;
    bool InMountTop;
    TFileId Folder;
    bool Trash;
  };
  // The home trash is known by identity under whatever name. Elsewhere the name must be .Trash, or
  // .Trash- followed by one or more digits and nothing else, in exactly this case, and the folder
  // must lie directly in a mount top.
  const std::vector<Case> cases = {
      {"Trash", false, home, true},         {"anything", false, home, true},
      {"Trash", false, other, false},       {".Trash", true, other, true},
      {".Trash", false, other, false},      {".Trash-1000", true, other, true},
      {".Trash-0", true, other, true},      {".Trash-1000", false, other, false},
      {".Trash-", true, other, false},      {".Trash-10x", true, other, false},
      {".Trash-x", true, other, false},     {".trash-1000", true, other, false},
      {"Trash-1000", true, other, false},   {".Trash1000", true, other, false},
      {".Trash-1000 ", true, other, false}, {".Trashcan", true, other, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsTrashFolder(c.Name, c.InMountTop, c.Folder, home), c.Trash)
        << c.Name << (c.InMountTop ? " at a mount top" : "");
  // Without a home trash, a folder of unknown identity is not taken for it.
  EXPECT_FALSE(IsTrashFolder("Trash", false, TFileId{}, TFileId{}));
}

TEST(IsMountTop, KnowsTheRootAndAnOrdinaryFolder) {
  TempTree tree;
  for (const auto& [path, top] :
       std::vector<std::pair<std::string, bool>>{{"/", true}, {tree.Root(), false}}) {
    const int handle = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(IsMountTop(handle), top) << path;
    // IsMountTop only looks at the handle; closing it stays with the caller.
    close(handle);
  }
}

// Only the file type bits decide; the permission bits vary here and have no effect.
TEST(EntryKindOfMode, MapsFileTypes) {
  EXPECT_EQ(EntryKindOfMode(S_IFDIR | 0755), ekFolder);
  EXPECT_EQ(EntryKindOfMode(S_IFREG | 0644), ekFile);
  EXPECT_EQ(EntryKindOfMode(S_IFLNK | 0777), ekOther);
  EXPECT_EQ(EntryKindOfMode(S_IFIFO | 0600), ekOther);
  EXPECT_EQ(EntryKindOfMode(S_IFCHR | 0600), ekOther);
}

} // namespace
} // namespace tallyra
