/*
 * Pins down TDIniFile: the exact bytes it writes, how odd or damaged text is read, when it touches
 * the disk, and how registered owners take part in loading and saving. Tests on IniTest put text
 * into a file, call the object and compare values or the saved bytes. The RW methods for values
 * work in both directions: with Save true they store the variable in memory, with false they fill
 * it from there, and SaveToFile brings memory to disk. Owners register a routine with the same
 * flag, which the object calls for loading and saving. The last test kills real child processes
 * that are busy saving.
 */
#include "storage/uDIniFile.h"

#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tallyra {
namespace {

using test::RecordingLog;
using test::ScriptedResponder;
using test::TempTree;

// The UTF-8 byte order mark. A saved file starts with it and an empty line, which is why the
// expected texts begin with Bom and a line break.
const std::string Bom = "\xEF\xBB\xBF";

// The literals hold UTF-8, so names such as Ä arrive as one character and not as two bytes.
QString Q(const char* Text) {
  return QString::fromUtf8(Text);
}

// A temporary folder with one options file, a log that keeps every line and a responder
// that answers every question with "no answer".
class IniTest : public ::testing::Test {
protected:
  std::string Path() const { return Tree.Path("Tallyra.ini"); }
  // The file has to be on disk before the object is made for its path. Tests that need a missing
  // or unreadable file construct TDIniFile themselves.
  std::unique_ptr<TDIniFile> Load(const std::string& Content) {
    Tree.WriteFile("Tallyra.ini", Content);
    return std::make_unique<TDIniFile>(Path());
  }
  std::unique_ptr<TDIniFile> Open() const { return std::make_unique<TDIniFile>(Path()); }
  std::string Saved() const { return Tree.ReadFile("Tallyra.ini"); }
  // Saves the object to the test's file and returns the file's bytes.
  std::string SaveAndRead(TDIniFile& Ini) const {
    // SaveToFile also sets the object's file name, so passing Path() brings an object back to the
    // test's file.
    Ini.SaveToFile(Path());
    return Saved();
  }
  // Sets the file's time stamps far into the past, so that any write shows.
  void MakeOld() const {
    // The two entries are the access time and the modification time, in that order;
    // ModifiedSeconds looks at the second.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // A failed ASSERT leaves just this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_EQ(::utimensat(AT_FDCWD, Path().c_str(), old, 0), 0);
  }
  std::int64_t ModifiedSeconds() const {
    // Zeroed first, so a failing stat returns 0 after its reported failure and not an
    // indeterminate value.
    struct stat st {};
    EXPECT_EQ(::stat(Path().c_str(), &st), 0);
    return st.st_mtim.tv_sec;
  }

  // Objects made in a test body are destroyed before these members. A destructor that saves
  // therefore still finds the folder, the log and the responder in place.
  TempTree Tree;
  RecordingLog Log;
  ScriptedResponder Dialog;
};

// ---- File format ----

TEST_F(IniTest, ASavedFileHasExactlyTheseBytes) {
  // No file exists yet, so the text below comes entirely from the three writes. The empty line
  // stands before each section; none follows the last one.
  TDIniFile ini(Path());
  ini.WriteNum(Q("Statistics"), Q("RunCount"), 12);
  ini.WriteNum(Q("Statistics"), Q("ReadBytes"), std::int64_t{1048576});
  ini.WriteString(Q("fMain"), Q("WindowState"), Q("wsMaximized"));
  EXPECT_EQ(SaveAndRead(ini), Bom + "\r\n"
                                    "[Statistics]\r\n"
                                    "RunCount=12\r\n"
                                    "ReadBytes=1048576\r\n"
                                    "\r\n"
                                    "[fMain]\r\n"
                                    "WindowState=wsMaximized\r\n");
  EXPECT_TRUE(ini.FileSaved());
}

// One row of the format table: the text put on disk and the text expected after one load and one
// save.
struct TFormatCase {
  const char* Name;
  // May start with Bom or not; both forms must load alike.
  std::string File;
  std::string Saved; // after the prefix and the empty first line
};

// Takes the folder and helpers from IniTest and adds GetParam() for the table row.
class IniFormatTest : public IniTest, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(IniFormatTest, LoadingAndSavingGivesTheExpectedText) {
  const auto ini = Load(GetParam().File);
  // The prefix and the empty first line are added here for every row, even for the empty file, so
  // the table leaves them out.
  EXPECT_EQ(SaveAndRead(*ini), Bom + "\r\n" + GetParam().Saved);
}

// A line splits at its first equal sign, so "Key=a=b" holds the value "a=b", and a line without
// one is saved with an equal sign added. Spaces, semicolons and hash signs are ordinary
// characters. CR, LF and CR LF each end a line on reading, but CR LF is written. The last argument
// turns Name into the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniFormatTest,
    ::testing::Values(
        TFormatCase{"ValueHoldsEqualSigns", "[S]\r\nKey=a=b\r\n", "[S]\r\nKey=a=b\r\n"},
        TFormatCase{"KeyWithoutEqualSignGetsAnEmptyValue", "[S]\r\nKey\r\n", "[S]\r\nKey=\r\n"},
        TFormatCase{"LinesBeforeTheFirstSectionDisappear", "A=1\r\nloose\r\n[S]\r\nB=2\r\n",
                    "[S]\r\nB=2\r\n"},
        TFormatCase{"SectionWithoutClosingBracket", "[Main\r\nA=1\r\n", "[Main]\r\nA=1\r\n"},
        TFormatCase{"NoCommentSyntax", "[S]\r\n;note\r\n#x=1\r\n", "[S]\r\n;note=\r\n#x=1\r\n"},
        TFormatCase{"NothingIsTrimmed", "[ S ]\r\n  A = 1 \r\n", "[ S ]\r\n  A = 1 \r\n"},
        TFormatCase{"EmptyLinesAreSkipped", "\r\n\r\n[S]\r\n\r\nA=1\r\n\r\n\r\n[T]\r\n",
                    "[S]\r\nA=1\r\n\r\n[T]\r\n"},
        TFormatCase{"LineFeedsAndLoneCarriageReturns", "[S]\nA=1\rB=2\n[T]\rC=3",
                    "[S]\r\nA=1\r\nB=2\r\n\r\n[T]\r\nC=3\r\n"},
        TFormatCase{"DuplicatesStayInPlace", "[X]\r\nA=1\r\nA=2\r\n[Y]\r\n[X]\r\nA=3\r\n",
                    "[X]\r\nA=1\r\nA=2\r\n\r\n[Y]\r\n\r\n[X]\r\nA=3\r\n"},
        TFormatCase{"EmptyNamesSurvive", "[]\r\n=v\r\n[S]\r\n", "[]\r\n=v\r\n\r\n[S]\r\n"},
        TFormatCase{"Utf8WithPrefix", Bom + "[Ä]\r\nÖ=ü€\r\n", "[Ä]\r\nÖ=ü€\r\n"},
        TFormatCase{"Utf8WithoutPrefix", "[Ä]\r\nÖ=ü€\r\n", "[Ä]\r\nÖ=ü€\r\n"},
        TFormatCase{"EmptyFile", "", ""}),
    [](const ::testing::TestParamInfo<TFormatCase>& Case) { return std::string(Case.param.Name); });

TEST_F(IniTest, ReadingAndWritingUseTheFirstOfTwoEqualSections) {
  const auto ini = Load("[X]\r\nA=1\r\n[X]\r\nA=2\r\nB=3\r\n");
  EXPECT_EQ(ini->ReadString(Q("X"), Q("A"), {}), Q("1"));
  // B stands in the second [X] alone. The search does not go on to that section, so the default
  // comes back.
  EXPECT_EQ(ini->ReadString(Q("X"), Q("B"), Q("none")), Q("none"));
  ini->WriteString(Q("X"), Q("A"), Q("9"));
  // Adds a new B to the first [X]; the B=3 of the second one stays untouched in the saved text.
  ini->WriteString(Q("X"), Q("B"), Q("8"));
  EXPECT_EQ(SaveAndRead(*ini), Bom + "\r\n[X]\r\nA=9\r\nB=8\r\n\r\n[X]\r\nA=2\r\nB=3\r\n");
}

// Upper and lower case and a trailing space all count, so each of these lookups misses and returns
// the default "d".
TEST_F(IniTest, NamesAreComparedExactly) {
  const auto ini = Load("[S]\r\nKey=1\r\n");
  EXPECT_EQ(ini->ReadString(Q("s"), Q("Key"), Q("d")), Q("d"));
  EXPECT_EQ(ini->ReadString(Q("S"), Q("key"), Q("d")), Q("d"));
  EXPECT_EQ(ini->ReadString(Q("S"), Q("Key "), Q("d")), Q("d"));
}

TEST_F(IniTest, NewKeysGoToTheEndOfTheirSectionAndUnknownOnesStayInPlace) {
  // "Hand typed" stands for a line the program does not know; it must survive the save in its
  // place, with an equal sign added.
  const auto ini = Load("[Old]\r\nKept=1\r\n[S]\r\nA=1\r\nHand typed\r\nB=2\r\n[Z]\r\nz=0\r\n");
  ini->WriteString(Q("S"), Q("B"), Q("20"));
  // C goes behind B inside [S], not to the end of the file, while the unknown section New is
  // appended after [Z].
  ini->WriteString(Q("S"), Q("C"), Q("3"));
  ini->WriteString(Q("New"), Q("D"), Q("4"));
  EXPECT_EQ(SaveAndRead(*ini),
            Bom + "\r\n[Old]\r\nKept=1\r\n\r\n[S]\r\nA=1\r\nHand typed=\r\nB=20\r\n"
                  "C=3\r\n\r\n[Z]\r\nz=0\r\n\r\n[New]\r\nD=4\r\n");
}

TEST_F(IniTest, LineBreaksInAValueAreWrittenAsSpaces) {
  TDIniFile ini(Path());
  // Written as it stands, this value would break into three lines, and the middle one would open a
  // section when the file is loaded again. Each CR and each LF becomes one space, so "\r\n" gives
  // two spaces and "\n" gives one.
  ini.WriteString(Q("S"), Q("A"), Q("one\r\n[Evil]\ntwo"));
  EXPECT_EQ(SaveAndRead(ini), Bom + "\r\n[S]\r\nA=one  [Evil] two\r\n");
  // A second object reads the saved file, which shows that the text stayed part of the value.
  EXPECT_FALSE(Open()->SectionExists(Q("Evil")));
}

// ---- Saving ----

TEST_F(IniTest, SavingTwiceWithoutChangesWritesTheFileOnce) {
  TDIniFile ini(Path());
  ini.WriteString(Q("S"), Q("A"), Q("1"));
  ini.SaveToFile(Path());
  MakeOld();
  // Writing an equal value still clears FileSaved. The save that follows finds nothing new for the
  // disk: it leaves the old time stamp alone and sets FileSaved again.
  ini.WriteString(Q("S"), Q("A"), Q("1"));
  EXPECT_FALSE(ini.FileSaved());
  ini.SaveToFile(Path());
  EXPECT_TRUE(ini.FileSaved());
  EXPECT_EQ(ModifiedSeconds(), 1000000000);

  ini.WriteString(Q("S"), Q("A"), Q("2"));
  ini.SaveToFile(Path());
  // Now the value differs, so the file must be written and its time stamp moves away from the old
  // one.
  EXPECT_NE(ModifiedSeconds(), 1000000000);
  EXPECT_EQ(Saved(), Bom + "\r\n[S]\r\nA=2\r\n");
}

TEST_F(IniTest, AMissingFileIsAnEmptyObjectAndTheFirstSaveCreatesIt) {
  TDIniFile ini(Path());
  // The default 5 comes back, and the object counts as loaded and saved: a missing file is treated
  // as an empty one, not as an error.
  EXPECT_EQ(ini.ReadNum(Q("S"), Q("A"), 5), 5);
  EXPECT_TRUE(ini.InMemory());
  EXPECT_TRUE(ini.FileSaved());
  EXPECT_EQ(ini.SectionCount(), 0);
  ini.WriteNum(Q("S"), Q("A"), 6);
  // An empty name means the name the object already has.
  ini.SaveToFile({});
  EXPECT_EQ(Saved(), Bom + "\r\n[S]\r\nA=6\r\n");
}

TEST_F(IniTest, DestroyingSavesOnlyWhenTheMemoryIsNotOnDisk) {
  // Plain line feeds and no prefix: if the object wrote this file at all, the bytes would change
  // to its own form.
  Tree.WriteFile("Tallyra.ini", "[S]\nA=1\n");
  {
    const auto ini = Open();
    // Reading alone leaves nothing to save, so the destructor keeps the bytes as they were.
    EXPECT_EQ(ini->ReadString(Q("S"), Q("A"), {}), Q("1"));
  }
  EXPECT_EQ(Saved(), "[S]\nA=1\n");
  {
    const auto ini = Open();
    // This change is not on disk when the object dies, so the destructor writes the file in its
    // own form, prefix included.
    ini->WriteString(Q("S"), Q("B"), Q("2"));
  }
  EXPECT_EQ(Saved(), Bom + "\r\n[S]\r\nA=1\r\nB=2\r\n");
}

TEST_F(IniTest, SaveToFileTakesTheNewName) {
  const auto ini = Load("[S]\r\nA=1\r\n");
  const std::string other = Tree.Path("Other.ini");
  ini->SaveToFile(other);
  // The name given for the save stays with the object, so a later save with an empty name goes to
  // Other.ini.
  EXPECT_EQ(ini->FileName(), other);
  EXPECT_EQ(Tree.ReadFile("Other.ini"), Bom + "\r\n[S]\r\nA=1\r\n");
}

TEST_F(IniTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  // A FIFO exists under the name but is no regular file, so it stands for a file that is there and
  // cannot be loaded.
  ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
  {
    TDIniFile ini(Path());
    ini.WriteString(Q("S"), Q("A"), Q("1"));
    // The written value is held, yet InMemory stays false because the content of the file was not
    // taken in. In that state SaveToFile does not write, and FileSaved stays false.
    EXPECT_FALSE(ini.InMemory());
    ini.SaveToFile({});
    // The block ends here so that the destructor's save is tested too, before the check that the
    // FIFO is still in place.
    EXPECT_FALSE(ini.FileSaved());
  }
  struct stat st {};
  ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(IniTest, ValuesWrittenBeforeTheFileCouldBeReadStayOnTopOfItsContent) {
  ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
  TDIniFile ini(Path());
  ini.WriteString(Q("S"), Q("A"), Q("new"));
  // Replaces the FIFO with a regular file, so the next read can load what could not be loaded
  // before.
  ASSERT_EQ(::unlink(Path().c_str()), 0);
  Tree.WriteFile("Tallyra.ini", "[S]\r\nA=old\r\nB=kept\r\n");
  // The load merges: A was written earlier and keeps "new" over the file's "old", while B is taken
  // from the file. The result differs from the disk, so FileSaved is false.
  EXPECT_EQ(ini.ReadString(Q("S"), Q("A"), {}), Q("new"));
  EXPECT_EQ(ini.ReadString(Q("S"), Q("B"), {}), Q("kept"));
  EXPECT_FALSE(ini.FileSaved());
}

TEST_F(IniTest, FreeDataEmptiesTheObjectAndMarksItUnsaved) {
  const auto ini = Load("[S]\r\nA=1\r\n");
  EXPECT_TRUE(ini->SectionExists(Q("S")));
  ini->FreeData();
  // InMemory stays true, so the emptied object does not load the file again. Saving it therefore
  // leaves just the prefix and the empty line, and A=1 is gone.
  EXPECT_TRUE(ini->InMemory());
  EXPECT_FALSE(ini->FileSaved());
  EXPECT_EQ(ini->SectionCount(), 0);
  EXPECT_EQ(SaveAndRead(*ini), Bom + "\r\n");
}

// ---- Basic access ----

TEST_F(IniTest, IndexesAndRecordsOfSectionsAndKeys) {
  const auto ini = Load("[A]\r\nx=1\r\ny=2\r\n[B]\r\n");
  EXPECT_EQ(ini->GetSectionIndex(Q("B")), 1);
  EXPECT_EQ(ini->GetSectionIndex(Q("C")), -1);
  EXPECT_EQ(ini->GetValueIndex(0, Q("y")), 1);
  EXPECT_EQ(ini->GetValueIndex(0, Q("z")), -1);
  // A section index out of range gives -1 like an unknown key, and the name and value getters
  // below return an empty string for a bad index. Callers can pass the result of a failed search
  // straight on.
  EXPECT_EQ(ini->GetValueIndex(7, Q("y")), -1);
  EXPECT_EQ(ini->GetSectionName(1), Q("B"));
  EXPECT_EQ(ini->GetSectionName(-1), QString());
  EXPECT_EQ(ini->GetKeyValue(0, 1), Q("2"));
  EXPECT_EQ(ini->GetKeyValue(0, 2), QString());
  EXPECT_EQ(ini->GetKeyValue(-1, 0), QString());
  // The pointer leads to the object's section record; an unknown name gives nullptr, so check it
  // before use.
  const TIniSection* section = ini->GetSection(Q("A"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->KeyCount, 2);
  EXPECT_EQ(section->Keys[0].Name, Q("x"));
  EXPECT_EQ(ini->GetSection(Q("C")), nullptr);
  EXPECT_TRUE(ini->ValueExists(Q("A"), Q("x")));
  EXPECT_FALSE(ini->ValueExists(Q("B"), Q("x")));
  // Starts with an old line to show that ReadSection clears the list first. It does so for an
  // unknown section too, where the list ends up empty.
  QStringList lines{Q("old")};
  ini->ReadSection(Q("A"), lines);
  EXPECT_EQ(lines, (QStringList{Q("x=1"), Q("y=2")}));
  ini->ReadSection(Q("C"), lines);
  EXPECT_TRUE(lines.isEmpty());
}

// Both methods append without looking for an equal name and return the index of the new entry. The
// second section S gets index 1, and both k keys go into it.
TEST_F(IniTest, AddSectionAndAddValueAppendDuplicates) {
  TDIniFile ini(Path());
  EXPECT_EQ(ini.AddSection(Q("S")), 0);
  EXPECT_EQ(ini.AddSection(Q("S")), 1);
  EXPECT_EQ(ini.AddValue(1, Q("k")), 0);
  EXPECT_EQ(ini.AddValue(1, Q("k")), 1);
  // Two sections exist, with indexes 0 and 1, so 2 is out of range: the call returns -1 and adds
  // no key.
  EXPECT_EQ(ini.AddValue(2, Q("k")), -1);
  EXPECT_EQ(SaveAndRead(ini), Bom + "\r\n[S]\r\n\r\n[S]\r\nk=\r\nk=\r\n");
}

TEST_F(IniTest, RemovingLeavesFileSavedAsItIs) {
  const auto ini = Load("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\n");
  // This read brings the file into memory, so the state checked next is that of a loaded object.
  EXPECT_EQ(ini->ReadString(Q("A"), Q("x"), {}), Q("1"));
  ASSERT_TRUE(ini->FileSaved());
  ini->DeleteValue(Q("A"), Q("x"));
  ini->EmptySection(Q("B"));
  ini->DeleteSection(Q("C"));
  // Removing a section or a key that does not exist changes nothing.
  ini->DeleteSection(Q("none"));
  ini->DeleteValue(Q("A"), Q("none"));
  // Unlike WriteString, the removing calls do not clear FileSaved, so this flag does not tell that
  // keys have gone. The explicit SaveToFile below still writes the shorter text.
  EXPECT_TRUE(ini->FileSaved());
  // EmptySection keeps the header of [B] and drops its keys; DeleteSection takes the header of [C]
  // away as well.
  EXPECT_EQ(SaveAndRead(*ini), Bom + "\r\n[A]\r\ny=2\r\n\r\n[B]\r\n");
}

// ---- Value readings ----

struct TIntegerCase {
  const char* Stored; // nullptr: no key
  std::int32_t Expected;
};

class IniIntegerTest : public IniTest, public ::testing::WithParamInterface<TIntegerCase> {};

TEST_P(IniIntegerTest, ReadNumReadsLoosely) {
  TDIniFile ini(Path());
  // With nullptr the key is not created, which is a different case from a key with an empty value.
  if (GetParam().Stored)
    ini.WriteString(Q("S"), Q("N"), Q(GetParam().Stored));
  EXPECT_EQ(ini.ReadNum(Q("S"), Q("N"), 7), GetParam().Expected);
  // The 64-bit overload, chosen by the type of the default, must read the same text in the same
  // way.
  EXPECT_EQ(ini.ReadNum(Q("S"), Q("N"), std::int64_t{7}), GetParam().Expected);
}

// The default 7 stands in for a missing or empty value alone; text without digits gives 0. Commas
// inside a number are skipped, so "1,024" is 1024, and reading stops at the first other character,
// so "12abc" is 12. Signs may repeat: "-+5" gives -5 and "--3" gives 3.
INSTANTIATE_TEST_SUITE_P(Readings, IniIntegerTest,
                         ::testing::Values(TIntegerCase{"  -+5", -5}, TIntegerCase{"", 7},
                                           TIntegerCase{nullptr, 7}, TIntegerCase{"x", 0},
                                           TIntegerCase{"abc", 0}, TIntegerCase{"1,024", 1024},
                                           TIntegerCase{"12abc", 12}, TIntegerCase{"--3", 3},
                                           TIntegerCase{"\t+8", 8}, TIntegerCase{",", 0}));

TEST_F(IniTest, IntegersAreTruncatedToTheVariablesWidth) {
  TDIniFile ini(Path());
  ini.WriteString(Q("S"), Q("Big"), Q("70000"));
  ini.WriteString(Q("S"), Q("Huge"), Q("9,000,000,000"));
  ini.WriteString(Q("S"), Q("Minus"), Q("-1"));
  std::int8_t i8 = 0;
  std::uint8_t u8 = 0;
  std::int16_t i16 = 0;
  std::uint16_t u16 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::int64_t i64 = 0;
  ini.RWNum(Q("S"), Q("Big"), i8, false);
  ini.RWNum(Q("S"), Q("Big"), u8, false);
  ini.RWNum(Q("S"), Q("Big"), i16, false);
  ini.RWNum(Q("S"), Q("Big"), u16, false);
  ini.RWNum(Q("S"), Q("Big"), i32, false);
  ini.RWNum(Q("S"), Q("Minus"), u32, false);
  ini.RWNum(Q("S"), Q("Huge"), i64, false);
  // 70000 is 0x11170. Its low byte is 0x70, or 112, for both 8-bit variables, and its low 16 bits
  // are 0x1170, or 4464, for both 16-bit ones. The high bits are dropped without clamping to the
  // type's range.
  EXPECT_EQ(i8, static_cast<std::int8_t>(70000 & 0xFF));
  EXPECT_EQ(u8, 70000 & 0xFF);
  EXPECT_EQ(i16, static_cast<std::int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(u16, 70000 & 0xFFFF);
  EXPECT_EQ(i32, 70000);
  // -1 has all bits set, which an unsigned 32-bit variable shows as 4294967295.
  EXPECT_EQ(u32, 4294967295U);
  EXPECT_EQ(i64, 9000000000);
}

TEST_F(IniTest, TheExtreme64BitValuesAreWrittenAsNumbers) {
  TDIniFile ini(Path());
  ini.WriteNum(Q("S"), Q("Max"), std::numeric_limits<std::int64_t>::max());
  // The smallest value has no positive counterpart in 64 bits, so a writer that negates first and
  // prints a minus sign would overflow here.
  ini.WriteNum(Q("S"), Q("Min"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(ini.ReadString(Q("S"), Q("Max"), {}), Q("9223372036854775807"));
  EXPECT_EQ(ini.ReadString(Q("S"), Q("Min"), {}), Q("-9223372036854775808"));
}

// A stored text, the value of the variable before reading and the value after it.
struct TBoolCase {
  const char* Stored; // nullptr: no key
  bool Default;
  bool Expected;
};

class IniBoolTest : public IniTest, public ::testing::WithParamInterface<TBoolCase> {};

// The text goes through the loose integer reading, and everything but 0 is true. So "x" reads as 0
// and turns a true variable to false, while an empty or missing value leaves the variable alone.
TEST_P(IniBoolTest, RWBoolReadsTheIntegerReadingAsNotZero) {
  TDIniFile ini(Path());
  if (GetParam().Stored)
    ini.WriteString(Q("S"), Q("B"), Q(GetParam().Stored));
  bool value = GetParam().Default;
  ini.RWBool(Q("S"), Q("B"), value, false);
  EXPECT_EQ(value, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Readings, IniBoolTest,
                         ::testing::Values(TBoolCase{"1", false, true}, TBoolCase{"2", false, true},
                                           TBoolCase{"-1", false, true},
                                           TBoolCase{"0", true, false}, TBoolCase{"x", true, false},
                                           TBoolCase{"", true, true}, TBoolCase{"", false, false},
                                           TBoolCase{nullptr, true, true}));

TEST_F(IniTest, BooleansAreWrittenAsOneAndZeroAndAByteBooleanReadsAllBitsSet) {
  TDIniFile ini(Path());
  bool yes = true;
  bool no = false;
  // This overload takes a byte as a boolean: 1 is stored as "1" but comes back as 0xFF, so test
  // such a byte for not zero and do not compare it with 1.
  std::uint8_t byteYes = 1;
  ini.RWBool(Q("S"), Q("Yes"), yes, true);
  ini.RWBool(Q("S"), Q("No"), no, true);
  ini.RWBool(Q("S"), Q("Byte"), byteYes, true);
  EXPECT_EQ(ini.ReadString(Q("S"), Q("Yes"), {}), Q("1"));
  EXPECT_EQ(ini.ReadString(Q("S"), Q("No"), {}), Q("0"));
  EXPECT_EQ(ini.ReadString(Q("S"), Q("Byte"), {}), Q("1"));
  std::uint8_t read = 0;
  ini.RWBool(Q("S"), Q("Byte"), read, false);
  EXPECT_EQ(read, 0xFF);
  // A missing key leaves the byte exactly as it was; 1 is not turned into 0xFF.
  std::uint8_t kept = 1;
  ini.RWBool(Q("S"), Q("Missing"), kept, false);
  EXPECT_EQ(kept, 1);
}

// RWDateTime differs from RWDate and RWTime here: a missing key sets the variable to 0 and does
// not keep it. An empty value keeps it, and a text that is no date, such as "~", gives 0.
TEST_F(IniTest, DateTimeOfAMissingKeyIsZeroAndOfAnEmptyValueKeepsTheVariable) {
  TDIniFile ini(Path());
  ini.WriteString(Q("S"), Q("Empty"), {});
  ini.WriteString(Q("S"), Q("Tilde"), Q("~"));
  // The whole part counts days and the fraction is the part of a day, so .5 is noon.
  TDateTime missing = 40000.5;
  TDateTime empty = 40000.5;
  TDateTime tilde = 40000.5;
  ini.RWDateTime(Q("S"), Q("Missing"), missing, false);
  ini.RWDateTime(Q("S"), Q("Empty"), empty, false);
  ini.RWDateTime(Q("S"), Q("Tilde"), tilde, false);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(empty, 40000.5);
  EXPECT_EQ(tilde, 0);
}

TEST_F(IniTest, DatesAndTimesKeepTheirDefaultWhenMissingOrEmpty) {
  TDIniFile ini(Path());
  ini.WriteString(Q("S"), Q("Empty"), {});
  // Both keys must behave the same for RWDate and RWTime: the variable keeps its value.
  for (const QString& key : {Q("Empty"), Q("Missing")}) {
    TDateTime date = 40000;
    TDateTime time = 0.25;
    ini.RWDate(Q("S"), key, date, false);
    ini.RWTime(Q("S"), key, time, false);
    EXPECT_EQ(date, 40000) << key.toStdString();
    EXPECT_EQ(time, 0.25) << key.toStdString();
  }
}

TEST_F(IniTest, DatesAndTimesAreWrittenInTheMachineForm) {
  TDIniFile ini(Path());
  TDateTime date = EncodeDate(2010, 5, 7);
  TDateTime time = EncodeTime(12, 30, 5, 500);
  // A date and a time of day can simply be added, as one fills the whole part and the other the
  // fraction.
  TDateTime both = date + time;
  TDateTime none = 0;
  ini.RWDate(Q("S"), Q("Date"), date, true);
  ini.RWTime(Q("S"), Q("Time"), time, true);
  ini.RWDateTime(Q("S"), Q("Both"), both, true);
  ini.RWDate(Q("S"), Q("NoDate"), none, true);
  ini.RWDateTime(Q("S"), Q("NoDateTime"), none, true);
  QStringList lines;
  ini.ReadSection(Q("S"), lines);
  // The 500 milliseconds are written as ".5", without trailing zeros. A zero date is written as an
  // empty value, which the readers above take as a reason to keep the variable.
  EXPECT_EQ(lines, (QStringList{Q("Date=2010-05-07"), Q("Time=12:30:05.5"),
                                Q("Both=2010-05-07 12:30:05.5"), Q("NoDate="), Q("NoDateTime=")}));
}

// The values run from 0 without gaps, so each can serve as an index into SortKindNames; the two
// lists must stay in the same order.
enum TSortKind : std::uint8_t { skName, skSize, skDate };
constexpr const char* SortKindNames[] = {"skName", "skSize", "skDate"};
// Ties the type name to the value names. The key in the file is the type name without its leading
// T, here "SortKind".
constexpr TEnumInfo SortKindInfo{"TSortKind", SortKindNames};

struct TEnumCase {
  const char* Stored; // nullptr: no key
  TSortKind Expected; // read into a variable holding skSize
};

class IniEnumTest : public IniTest, public ::testing::WithParamInterface<TEnumCase> {};

TEST_P(IniEnumTest, RWEnumReadsNamesWithoutCaseAndNumbersWithinTheType) {
  TDIniFile ini(Path());
  if (GetParam().Stored)
    ini.WriteString(Q("S"), Q("SortKind"), Q(GetParam().Stored));
  // Starts with the middle value, so a kept variable can be told from one set to the first or the
  // last value.
  TSortKind value = skSize;
  ini.RWEnum(Q("S"), SortKindInfo, value, false);
  EXPECT_EQ(value, GetParam().Expected);
}

// Names match without regard to case but must be whole, so "Date" is not skDate. A text that
// starts with a digit is read as a number: "2" is skDate and "0x" reads as 0, skName. Numbers
// outside 0 to 2, the very large one included, keep the variable and are not cut down to a valid
// value.
INSTANTIATE_TEST_SUITE_P(Readings, IniEnumTest,
                         ::testing::Values(TEnumCase{"skDate", skDate}, TEnumCase{"SKNAME", skName},
                                           TEnumCase{"2", skDate}, TEnumCase{"0x", skName},
                                           TEnumCase{"3", skSize}, TEnumCase{"99999999999", skSize},
                                           TEnumCase{"-1", skSize}, TEnumCase{"Date", skSize},
                                           TEnumCase{"", skSize}, TEnumCase{nullptr, skSize}));

TEST_F(IniTest, RWEnumWritesTheValueNameUnderTheTypeName) {
  TDIniFile ini(Path());
  TSortKind value = skDate;
  ini.RWEnum(Q("S"), SortKindInfo, value, true);
  // The caller gives no key for an enum; EnumKey derives it from the type name, so renaming the
  // type in SortKindInfo would lose stored values.
  EXPECT_EQ(TDIniFile::EnumKey(SortKindInfo), Q("SortKind"));
  EXPECT_EQ(ini.ReadString(Q("S"), Q("SortKind"), {}), Q("skDate"));
}

TEST_F(IniTest, RWPointReadsTwoIntegersSplitAtASemicolon) {
  const auto ini = Load("[S]\r\nA=120;-5\r\nB=7\r\nC=;3\r\nD=\r\nE=1,000;x\r\n");
  const struct {
    // Each half is handled by itself: an empty or absent half keeps that coordinate, and other
    // text is read like an integer. From (1, 2), "7" gives (7, 2), ";3" gives (1, 3), and
    // "1,000;x" gives (1000, 0).
    const char* Key;
    QPoint Expected;
  } cases[] = {{"A", {120, -5}}, {"B", {7, 2}},    {"C", {1, 3}},
               {"D", {1, 2}},    {"E", {1000, 0}}, {"Missing", {1, 2}}};
  for (const auto& c : cases) {
    // Made anew for each case, so a kept coordinate shows the start value and not the result of
    // the case before.
    QPoint point(1, 2);
    ini->RWPoint(Q("S"), Q(c.Key), point, false);
    EXPECT_EQ(point, c.Expected) << c.Key;
  }
  QPoint point(120, -5);
  ini->RWPoint(Q("S"), Q("W"), point, true);
  EXPECT_EQ(ini->ReadString(Q("S"), Q("W"), {}), Q("120;-5"));
}

TEST_F(IniTest, FloatsAreReadAsExpressions) {
  const auto ini = Load("[S]\r\nA=2*3\r\nB=1.5\r\nC=\r\n");
  double a = 0;
  double b = 0;
  double c = 9;
  ini->RWNum(Q("S"), Q("A"), a, false);
  ini->RWNum(Q("S"), Q("B"), b, false);
  ini->RWNum(Q("S"), Q("C"), c, false);
  // The text "2*3" is evaluated on reading, so a user can type a calculation into the file. The
  // empty C leaves the variable at 9.
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 1.5);
  EXPECT_EQ(c, 9);
  // RWFGF returns its result and has a separate default: on reading, the passed value 0 is ignored
  // and the missing key gives 2.5.
  EXPECT_EQ(ini->RWFGF(Q("S"), Q("Missing"), 0, 2.5L, false), 2.5L);
}

TEST_F(IniTest, AFloatThatCannotBeReadWarnsAndKeepsTheVariable) {
  const auto ini = Load("[S]\r\nA=abc(\r\nB=1e300\r\n");
  double a = 4;
  // 1e300 is a good double but lies far beyond the largest float, about 3.4e38, so it counts as
  // unreadable for this variable.
  float b = 5;
  ini->RWNum(Q("S"), Q("A"), a, false);
  ini->RWNum(Q("S"), Q("B"), b, false);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);
  // One warning for each of the two failures.
  EXPECT_EQ(Log.At(mlWarning).size(), 2);
}

// ---- Lists ----

TEST_F(IniTest, StringListsShrinkToExactlyTheirKeys) {
  TDIniFile ini(Path());
  QStringList four{Q("a"), Q("b"), Q("c"), Q("d")};
  ini.RWStrings(Q("L"), four, true);
  QStringList two{Q("x"), Q("y")};
  // The second write must also remove Line2 and Line3 left over from the four lines, or the
  // section would hold keys that LineCount no longer covers.
  ini.RWStrings(Q("L"), two, true);
  QStringList lines;
  ini.ReadSection(Q("L"), lines);
  EXPECT_EQ(lines, (QStringList{Q("LineCount=2"), Q("Line0=x"), Q("Line1=y")}));
}

TEST_F(IniTest, ReadingAStringListReplacesItsLines) {
  const auto ini = Load("[L]\r\nLineCount=2\r\nLine0=x\r\nLine1=y\r\n");
  QStringList list{Q("old")};
  ini->RWStrings(Q("L"), list, false);
  EXPECT_EQ(list, (QStringList{Q("x"), Q("y")}));
  // Reading again into the filled list must not append, so the result stays at two lines.
  ini->RWStrings(Q("L"), list, false);
  EXPECT_EQ(list, (QStringList{Q("x"), Q("y")}));
  QStringList untouched{Q("keep")};
  // Without the section the list keeps its lines; RWFileNames behaves differently and empties its
  // list when its keys are missing.
  ini->RWStrings(Q("Missing"), untouched, false);
  EXPECT_EQ(untouched, QStringList{Q("keep")});
}

TEST_F(IniTest, FileNameListsUseTheirIdentAsPrefixAndShrink) {
  TDIniFile ini(Path());
  TFileNames three{"/a", "/b", "/c"};
  ini.RWFileNames(Q("F"), Q("Path"), three, true);
  TFileNames one{"/z"};
  // Shrinks from three names to one: PathCount becomes 1, and Path1 and Path2 have to go.
  ini.RWFileNames(Q("F"), Q("Path"), one, true);
  QStringList lines;
  ini.ReadSection(Q("F"), lines);
  EXPECT_EQ(lines, (QStringList{Q("PathCount=1"), Q("Path0=/z")}));
  TFileNames read{"/old", "/older"};
  ini.RWFileNames(Q("F"), Q("Path"), read, false);
  EXPECT_EQ(read, TFileNames{"/z"});
  ini.RWFileNames(Q("F"), Q("None"), read, false);
  // A missing count reads as no names, so the earlier content of the list is dropped.
  EXPECT_TRUE(read.empty());
}

// ---- Damaged files ----

TEST_F(IniTest, ADamagedFileGivesDefaultsAndKeepsEveryKeyItHolds) {
  std::string damaged = "garbage before\r\n[S]\r\n";
  // The explicit length keeps the zero byte and the text behind it: 4 bytes for "Bin=", 5 raw
  // ones, 4 for "tail" and 2 for the line end make 15. The bytes FF and FE do not occur in valid
  // UTF-8.
  damaged += std::string("Bin=\x01\x02\xFF\xFE\x00tail\r\n", 15);
  // The count promises two billion lines and one exists, so a reader that trusted it would run out
  // of memory or time.
  damaged += "LineCount=2000000000\r\nLine0=only\r\n";
  // The lone "[" opens a section with an empty name, so "]", "=" and the long key after it belong
  // there and no longer to [S].
  damaged += "PathCount=-4\r\nSortKind=99\r\nF=1/(\r\nD=32.13.2020\r\nP=;;;\r\n[\r\n]\r\n=\r\n";
  // Ends inside a header without bracket or line end, which opens a second, empty section S.
  damaged += std::string(100000, 'k') + "\r\n[S";
  const auto ini = Load(damaged);

  QStringList lines{Q("x")};
  ini->RWStrings(Q("S"), lines, false);
  // The bound shows that the list follows the lines found and not the stored count.
  EXPECT_LE(lines.size(), 16);
  EXPECT_EQ(lines.value(0), Q("only"));
  TFileNames paths{"/x"};
  ini->RWFileNames(Q("S"), Q("Path"), paths, false);
  // A negative count is treated as an empty list.
  EXPECT_TRUE(paths.empty());
  TSortKind kind = skSize;
  ini->RWEnum(Q("S"), SortKindInfo, kind, false);
  EXPECT_EQ(kind, skSize);
  double f = 3;
  ini->RWNum(Q("S"), Q("F"), f, false);
  EXPECT_EQ(f, 3);
  TDateTime date = 5;
  ini->RWDate(Q("S"), Q("D"), date, false);
  QPoint point(1, 2);
  ini->RWPoint(Q("S"), Q("P"), point, false);
  // ";;;" splits at the first semicolon: the empty left half keeps X at 1, and the right half ";;"
  // is text without digits, so Y becomes 0.
  EXPECT_EQ(point, QPoint(1, 0));

  const std::string saved = SaveAndRead(*ini);
  EXPECT_EQ(saved.find("garbage"), std::string::npos);
  // Values that could not be used above must still be in the saved file exactly as they were,
  // because reading does not repair or drop them. Just the text before the first section is gone.
  for (const char* kept : {"LineCount=2000000000\r\n", "PathCount=-4\r\n", "SortKind=99\r\n",
                           "F=1/(\r\n", "D=32.13.2020\r\n", "\r\n[]\r\n]=\r\n=\r\n", "tail\r\n"})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept;
  EXPECT_NE(saved.find(std::string(100000, 'k') + "=\r\n"), std::string::npos);
  EXPECT_TRUE(saved.ends_with("\r\n\r\n[S]\r\n"));
}

// ---- Round trip ----

// One variable of every value form, read and written by one routine.
struct TAllValues {
  std::int8_t I8 = -100;
  // Values here sit in the upper part of their ranges, so a reading through a signed type of the
  // same width would show: 200 does not fit a signed byte, nor 60000 a signed 16-bit variable.
  std::uint8_t U8 = 200;
  std::int16_t I16 = -30000;
  std::uint16_t U16 = 60000;
  std::int32_t I32 = -2000000000;
  std::uint32_t U32 = 4000000000U;
  std::int64_t I64 = -9000000000000000000;
  bool Bool = true;
  // Must be 0xFF: that is what a true byte boolean reads back as, so a 1 here would fail the
  // comparison.
  std::uint8_t ByteBool = 0xFF;
  float Single = -1.25F;
  double Double = 0.1;
  long double Extended = 1234567.875L;
  // Has no exact binary form, so a text with too few digits would come back as a different double.
  double Awkward = 0.3;
  double Tiny = 1e-20;
  double Huge = -1e30;
  // Needs the full precision of long double in the text, as the comparison is exact.
  long double Third = 1.0L / 3;
  TDateTime Date = EncodeDate(2010, 5, 7);
  TDateTime Time = EncodeTime(12, 30, 5, 500);
  TDateTime DateTime = EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999);
  TSortKind Kind = skDate;
  QPoint Point{120, -5};
  // Outer spaces, an equal sign and a backslash must survive in a plain string. Line breaks are
  // left out, since RWString would turn them into spaces.
  QString String = Q("  a=b; ü€ \\ ~ ");
  std::string FileName = "/home/user/Übung/a b.txt";
  // Line breaks and tabs need RWMultilineString, which stores them as escapes.
  QString Multiline = Q("line 1\r\nline 2\n\ttab \\n ü€");
  // The empty middle entry checks that an empty line in a list is not dropped.
  QStringList Strings{Q("one"), Q(""), Q("three = 3")};
  TFileNames FileNames{"/a", "/b c/d", "relative/ä"};
  // This and the next three differ from the defaults passed in RW, so a result that came from the
  // default would be noticed.
  QString StringF = Q("text");
  std::int32_t SGF = -42;
  long double FGF = -0.5L;
  bool BGF = true;

  // One list of calls serves both directions, so writing and reading cannot drift apart in
  // section, key or type. A new field needs a line here, one in ExpectSameValues and a reset in
  // the round-trip test.
  void RW(TDIniFile& Ini, bool Save) {
    const QString s = Q("Values");
    Ini.RWNum(s, Q("I8"), I8, Save);
    Ini.RWNum(s, Q("U8"), U8, Save);
    Ini.RWNum(s, Q("I16"), I16, Save);
    Ini.RWNum(s, Q("U16"), U16, Save);
    Ini.RWNum(s, Q("I32"), I32, Save);
    Ini.RWNum(s, Q("U32"), U32, Save);
    Ini.RWNum(s, Q("I64"), I64, Save);
    Ini.RWBool(s, Q("Bool"), Bool, Save);
    Ini.RWBool(s, Q("ByteBool"), ByteBool, Save);
    Ini.RWNum(s, Q("Single"), Single, Save);
    Ini.RWNum(s, Q("Double"), Double, Save);
    Ini.RWNum(s, Q("Extended"), Extended, Save);
    Ini.RWNum(s, Q("Awkward"), Awkward, Save);
    Ini.RWNum(s, Q("Tiny"), Tiny, Save);
    Ini.RWNum(s, Q("Huge"), Huge, Save);
    Ini.RWNum(s, Q("Third"), Third, Save);
    Ini.RWDate(s, Q("Date"), Date, Save);
    Ini.RWTime(s, Q("Time"), Time, Save);
    Ini.RWDateTime(s, Q("DateTime"), DateTime, Save);
    Ini.RWEnum(s, SortKindInfo, Kind, Save);
    Ini.RWPoint(s, Q("Point"), Point, Save);
    Ini.RWString(s, Q("String"), String, Save);
    Ini.RWFileName(s, Q("FileName"), FileName, Save);
    Ini.RWMultilineString(s, Q("Multiline"), Multiline, Save);
    // The two lists get sections of their own, which keeps their count keys and numbered keys away
    // from the single values.
    Ini.RWStrings(Q("Strings"), Strings, Save);
    Ini.RWFileNames(Q("Files"), Q("File"), FileNames, Save);
    // The F methods return the value and do not change their argument, so the result has to be
    // assigned in both directions.
    StringF = Ini.RWStringF(s, Q("StringF"), StringF, Q("default"), Save);
    SGF = Ini.RWSGF(s, Q("SGF"), SGF, 1, Save);
    FGF = Ini.RWFGF(s, Q("FGF"), FGF, 1, Save);
    BGF = Ini.RWBGF(s, Q("BGF"), BGF, false, Save);
  }
};

void ExpectSameValues(const TAllValues& A, const TAllValues& B) {
  EXPECT_EQ(A.I8, B.I8);
  EXPECT_EQ(A.U8, B.U8);
  EXPECT_EQ(A.I16, B.I16);
  EXPECT_EQ(A.U16, B.U16);
  EXPECT_EQ(A.I32, B.I32);
  EXPECT_EQ(A.U32, B.U32);
  EXPECT_EQ(A.I64, B.I64);
  EXPECT_EQ(A.Bool, B.Bool);
  EXPECT_EQ(A.ByteBool, B.ByteBool);
  // Floating-point values are compared exactly: the text in the file must lead back to the same
  // bits.
  EXPECT_EQ(A.Single, B.Single);
  EXPECT_EQ(A.Double, B.Double);
  EXPECT_EQ(A.Extended, B.Extended);
  EXPECT_EQ(A.Awkward, B.Awkward);
  EXPECT_EQ(A.Tiny, B.Tiny);
  EXPECT_EQ(A.Huge, B.Huge);
  EXPECT_EQ(A.Third, B.Third);
  // Dates are converted through calendar fields and may differ in the last bits. 1e-9 of a day is
  // about 86 microseconds, finer than the milliseconds in the test values.
  EXPECT_NEAR(A.Date, B.Date, 1e-9);
  EXPECT_NEAR(A.Time, B.Time, 1e-9);
  EXPECT_NEAR(A.DateTime, B.DateTime, 1e-9);
  EXPECT_EQ(A.Kind, B.Kind);
  EXPECT_EQ(A.Point, B.Point);
  EXPECT_EQ(A.String, B.String);
  EXPECT_EQ(A.FileName, B.FileName);
  EXPECT_EQ(A.Multiline, B.Multiline);
  EXPECT_EQ(A.Strings, B.Strings);
  EXPECT_EQ(A.FileNames, B.FileNames);
  EXPECT_EQ(A.StringF, B.StringF);
  EXPECT_EQ(A.SGF, B.SGF);
  EXPECT_EQ(A.FGF, B.FGF);
  EXPECT_EQ(A.BGF, B.BGF);
}

TEST_F(IniTest, EveryValueFormComesBackThroughASavedAndReloadedFile) {
  TAllValues written;
  {
    TDIniFile ini(Path());
    written.RW(ini, true);
    ini.SaveToFile({});
  }
  TDIniFile ini(Path());
  // Starts with the same initial values as written, so each field is reset below. Without the
  // reset, a value that was not read at all would still compare equal.
  TAllValues read;
  read.I8 = 0;
  read.U8 = 0;
  read.I16 = 0;
  read.U16 = 0;
  read.I32 = 0;
  read.U32 = 0;
  read.I64 = 0;
  read.Bool = false;
  read.ByteBool = 0;
  read.Single = 0;
  read.Double = 0;
  read.Extended = read.Third = 0;
  read.Awkward = read.Tiny = read.Huge = 0;
  read.Date = read.Time = read.DateTime = 0;
  read.Kind = skName;
  read.Point = {};
  read.String.clear();
  read.FileName.clear();
  read.Multiline.clear();
  read.Strings.clear();
  read.FileNames.clear();
  read.StringF.clear();
  read.SGF = 0;
  read.FGF = 0;
  read.BGF = false;
  read.RW(ini, false);
  ExpectSameValues(written, read);

  // Writing what was read changes nothing in the file.
  read.RW(ini, true);
  // Taken before SaveToFile. The RW call above changed the object's memory alone, so this is still
  // the file from the first save.
  const std::string before = Saved();
  ini.SaveToFile({});
  EXPECT_EQ(Saved(), before);
  // The round trip must raise no warning and ask no question, or a value was read by falling back.
  EXPECT_TRUE(Log.At(mlWarning).isEmpty());
  EXPECT_TRUE(Dialog.Requests.empty());
}

TEST_F(IniTest, FloatsAreWrittenByFloatToTextUnlessItCannotHoldTheValue) {
  TDIniFile ini(Path());
  const struct {
    long double Value;
    const char* Text;
  } cases[] = {{1.5L, "1.5"}, {-2.25L, "-2.25"}, {1000.0L, "1000"},
               {0.1L, "0.1"}, {1e-20L, "1e-20"}, {-1e30L, "-1e+30"}};
  for (const auto& c : cases) {
    ini.WriteNum(Q("S"), Q("F"), c.Value);
    EXPECT_EQ(ini.ReadString(Q("S"), Q("F"), {}), Q(c.Text));
  }
  // As a double, 0.3 is really 0.29999999999999998889..., which is not the long double nearest to
  // 0.3. The text "0.3" would change it, so 18 digits are written.
  double awkward = 0.3;
  ini.RWNum(Q("S"), Q("D"), awkward, true);
  EXPECT_EQ(ini.ReadString(Q("S"), Q("D"), {}), Q("0.299999999999999989"));
}

TEST_F(IniTest, MultilineStringsAreStoredOnOneLineWithEscapes) {
  TDIniFile ini(Path());
  QString text = Q("a\r\nb\tc\\d ü");
  ini.RWMultilineString(Q("S"), Q("M"), text, true);
  // CR, LF, tab and backslash become two characters each. Doubling the backslash keeps the "\d" of
  // the text from being taken for an escape on reading, and ü stays as it is.
  EXPECT_EQ(ini.ReadString(Q("S"), Q("M"), {}), Q("a\\r\\nb\\tc\\\\d ü"));
}

// ---- Settings owners ----

class TOwner {
public:
  TOwner(TDIniFile& Ini, QString Section) : FIni(Ini), FSection(std::move(Section)) {}
  void RWOptions(bool Save) {
    Calls.push_back(Save);
    // The current Value also serves as the default on reading, so a missing key leaves it
    // unchanged.
    FIni.RWNum(FSection, Q("Value"), Value, Save);
  }
  std::int32_t Value = 0;
  std::vector<bool> Calls;

private:
  TDIniFile& FIni;
  QString FSection;
};

// A plain function has no object to keep its record in, so the record is shared by the whole
// program; a test has to clear it first.
std::vector<bool>& FunctionCalls() {
  static std::vector<bool> calls;
  return calls;
}

void RecordCall(bool Save) {
  FunctionCalls().push_back(Save);
}

TEST_F(IniTest, ARegisteredOwnerReadsAtOnceAndTheUnregisteredOneWritesAtOnce) {
  const auto ini = Load("[A]\r\nValue=5\r\n");
  TOwner owner(*ini, Q("A"));
  ini->RegisterRW(TRWOptions::Of<&TOwner::RWOptions>(&owner));
  EXPECT_EQ(owner.Value, 5);
  // Registering calls the routine once with false, so the owner has its stored value without a
  // separate load.
  EXPECT_EQ(owner.Calls, std::vector<bool>{false});
  // The filter is case-sensitive, so "RegisterRW " does not match the lines with "UnregisterRW ",
  // which have a small r.
  ASSERT_EQ(Log.At(mlDebug).filter(Q("RegisterRW ")).size(), 1);

  owner.Value = 6;
  // The routine passed here is built anew, so it is matched by method and object and not by
  // identity. The owner is called with true before it is dropped, which puts the 6 into memory.
  ini->UnregisterRW(TRWOptions::Of<&TOwner::RWOptions>(&owner));
  EXPECT_EQ(owner.Calls, (std::vector<bool>{false, true}));
  EXPECT_EQ(ini->ReadNum(Q("A"), Q("Value"), 0), 6);
  ASSERT_EQ(Log.At(mlDebug).filter(Q("UnregisterRW ")).size(), 1);

  // The owner is no longer registered, so its count stays at two calls.
  ini->RW(true);
  EXPECT_EQ(owner.Calls.size(), 2U);
}

TEST_F(IniTest, RWCallsEveryOwnerInRegistrationOrderAndSavesOrRereads) {
  const auto ini = Load("[A]\r\nValue=1\r\n[B]\r\nValue=2\r\n");
  TOwner a(*ini, Q("A"));
  TOwner b(*ini, Q("B"));
  ini->RegisterRW(TRWOptions::Of<&TOwner::RWOptions>(&a));
  ini->RegisterRW(TRWOptions::Of<&TOwner::RWOptions>(&b));
  a.Value = 10;
  b.Value = 20;
  // Drops the calls from registering, so the records below show the two RW calls alone.
  a.Calls.clear();
  b.Calls.clear();
  // RW(true) collects the owners' values and also writes the file, so no SaveToFile is needed
  // here.
  ini->RW(true);
  EXPECT_EQ(Saved(), Bom + "\r\n[A]\r\nValue=10\r\n\r\n[B]\r\nValue=20\r\n");

  Tree.WriteFile("Tallyra.ini", "[A]\r\nValue=100\r\n");
  // RW(false) loads the file again before the owners read. The new text has no [B], so b keeps its
  // 20.
  ini->RW(false);
  EXPECT_EQ(a.Value, 100);
  EXPECT_EQ(b.Value, 20);
  EXPECT_EQ(a.Calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(b.Calls, (std::vector<bool>{true, false}));
}

TEST_F(IniTest, UnregisteringOneOwnerLeavesAnotherOfTheSameClass) {
  TDIniFile ini(Path());
  TOwner a(ini, Q("A"));
  TOwner b(ini, Q("B"));
  ini.RegisterRW(TRWOptions::Of<&TOwner::RWOptions>(&a));
  ini.RegisterRW(TRWOptions::Of<&TOwner::RWOptions>(&b));
  // Both owners use the same method, so the object has to be compared as well; otherwise a could
  // be removed in place of b.
  ini.UnregisterRW(TRWOptions::Of<&TOwner::RWOptions>(&b));
  a.Calls.clear();
  b.Calls.clear();
  ini.RW(true);
  EXPECT_EQ(a.Calls, std::vector<bool>{true});
  EXPECT_TRUE(b.Calls.empty());
}

TEST_F(IniTest, PlainFunctionsRegisterAndEmptyRoutinesAreIgnored) {
  TDIniFile ini(Path());
  FunctionCalls().clear();
  // An empty routine is not registered or logged, so just one registration appears in the log.
  ini.RegisterRW(TRWOptions());
  ini.RegisterRW(TRWOptions::Of<&RecordCall>());
  ini.RW(true);
  ini.UnregisterRW(TRWOptions::Of<&RecordCall>());
  ini.RW(true);
  // The flags come from registering (false), the first RW and the unregistering (both true). The
  // second RW finds no routine left.
  EXPECT_EQ(FunctionCalls(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(Log.At(mlDebug).filter(Q("RegisterRW ")).size(), 1);
  EXPECT_EQ(Log.At(mlDebug).filter(Q("UnregisterRW ")).size(), 1);
}

TEST_F(IniTest, TheTimedSaveCollectsEveryOwnerAndWritesTheFile) {
  std::vector<std::string> steps;
  std::function<void(const std::string&)> change;
  // The hooks capture local variables by reference, so they are taken out again before the test
  // ends.
  SetFileWatch({[&](const std::string& FileName, std::function<void(const std::string&)> OnChange) {
                  steps.push_back("add " + FileName);
                  change = std::move(OnChange);
                },
                [&](const std::string& FileName) { steps.push_back("remove " + FileName); }});
  {
    // The inner block destroys the object while the hooks and the variables they use are still
    // alive.
    TDIniFile ini(Path());
    TOwner owner(ini, Q("A"));
    ini.RegisterRW(TRWOptions::Of<&TOwner::RWOptions>(&owner));
    // Changed just in the owner, so the 3 can reach the file only if TimedSave asks the owner
    // first.
    owner.Value = 3;
    ini.TimedSave();
    EXPECT_EQ(Saved(), Bom + "\r\n[A]\r\nValue=3\r\n");
    EXPECT_TRUE(ini.FileSaved());
    EXPECT_EQ(steps, (std::vector<std::string>{"remove " + Path(), "add " + Path()}));

    Tree.WriteFile("Tallyra.ini", "[A]\r\nValue=4\r\n");
    ASSERT_TRUE(change);
    // Stands for another program changing the file: the callback loads it again and passes the 4
    // on to the owner.
    change(Path());
    EXPECT_EQ(owner.Value, 4);
    // Writes the 4 into memory, which clears FileSaved even though the value is equal. The
    // destructor therefore saves, and the file ends up with the prefix it lacked before.
    ini.UnregisterRW(TRWOptions::Of<&TOwner::RWOptions>(&owner));
  }
  SetFileWatch({});
  EXPECT_EQ(Saved(), Bom + "\r\n[A]\r\nValue=4\r\n");
}

TEST_F(IniTest, ANewFileNameRereadsEveryOwner) {
  Tree.WriteFile("Other.ini", "[A]\r\nValue=8\r\n");
  TDIniFile ini(Path());
  TOwner owner(ini, Q("A"));
  ini.RegisterRW(TRWOptions::Of<&TOwner::RWOptions>(&owner));
  // Registering found no file and left Value at 0. The new name alone brings in the 8, without a
  // call to RW.
  ini.SetFileName(Tree.Path("Other.ini"));
  EXPECT_EQ(owner.Value, 8);
}

// ---- MainIni ----

TEST_F(IniTest, MainIniExistsOnlyBetweenStartAndEnd) {
  EXPECT_EQ(MainIni, nullptr);
  InitializeMainIni(Path());
  ASSERT_NE(MainIni, nullptr);
  TDIniFile* first = MainIni;
  // While MainIni exists, a second call is ignored: the object and its file name stay the same.
  InitializeMainIni(Tree.Path("Other.ini"));
  EXPECT_EQ(MainIni, first);
  EXPECT_EQ(MainIni->FileName(), Path());
  MainIni->WriteNum(Q("S"), Q("A"), 1);
  // Saves what is still in memory, deletes the access to the object and sets MainIni back to
  // nullptr.
  FinalizeMainIni();
  EXPECT_EQ(MainIni, nullptr);
  EXPECT_EQ(Saved(), Bom + "\r\n[S]\r\nA=1\r\n");
}

// A process killed at any moment while it saves the options file leaves a file that reads
// as one whole version: every key holds the same version number. Each round a child saves
// version after version, telling after each save; the parent lets it finish a random number
// of saves and kills it a random while later, mostly inside the next save (the seed is
// printed, so a failing round can be repeated).
TEST(OptionsFileCrash, AKillAtAnyMomentOfASaveLeavesOneWholeVersion) {
  TempTree tree;
  const std::string path = tree.Path("Tallyra.ini");
  // Spread over seven sections by k % 7, so a file cut off or mixed from two versions would show
  // in keys throughout the text.
  constexpr int Keys = 150;
  // Uses a new object for each version, writes the same number into every key and reports whether
  // the save went through.
  const auto save = [&](std::int32_t Version) {
    TDIniFile ini(path);
    for (int k = 0; k < Keys; ++k)
      ini.WriteNum(QStringLiteral("Section%1").arg(k % 7), QStringLiteral("Key%1").arg(k), Version);
    ini.SaveToFile(path);
    return ini.FileSaved();
  };
  // Gives the first round a complete file, so even its first save replaces an existing one.
  ASSERT_TRUE(save(0));
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> saves(1, 3);
  std::uniform_int_distribution<int> delay(0, 3000); // microseconds
  for (int round = 0; round < 25; ++round) {
    // Each round counts from its own base, 100000 for the first and 2500000 for the last, so a
    // version at or above it comes from a save in this round.
    const std::int32_t first = (round + 1) * 100'000;
    // The child sends one byte through this pipe after each finished save.
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(saved[0]);
      ScriptedResponder quiet; // a failure must not wait for an answer
      // Has no end condition: the child runs until it is killed or leaves through _exit after a
      // failure.
      for (std::int32_t version = first;; ++version) {
        // _exit leaves without running destructors or exit handlers, so the child does not clean
        // up its copies of the parent's objects, such as tree.
        if (!save(version))
          ::_exit(3);
        const char done = 1;
        if (::write(saved[1], &done, 1) != 1)
          ::_exit(4);
      }
    }
    ::close(saved[1]);
    // The parent has closed its own write end first. If the child exits by itself, read therefore
    // returns 0 and the test fails, where it would otherwise wait without end.
    for (int n = saves(random); n > 0; --n) {
      char done = 0;
      ASSERT_EQ(::read(saved[0], &done, 1), 1) << "the child stopped saving by itself";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    // SIGKILL cannot be caught, so no handler or destructor in the child can finish or tidy up the
    // save.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ::close(saved[0]);
    int status = 0;
    // Waits until the child is really gone, so nothing writes to the file while it is checked, and
    // no zombie process is left.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if the child left through _exit with code 3 or 4, which means a save or a write to the
    // pipe failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped saving by itself";

    TDIniFile ini(path);
    const std::int32_t version =
        ini.ReadNum(QStringLiteral("Section0"), QStringLiteral("Key0"), std::int32_t{-1});
    // At least one save of this round was reported as finished, so an older version means it was
    // lost. The default -1 makes a missing key or file fail here too.
    ASSERT_GE(version, first) << "round " << round << ": a finished save was lost";
    // Compares all 150 keys with the first one; a key that is missing reads as -1 and fails as
    // well.
    for (int k = 0; k < Keys; ++k)
      ASSERT_EQ(ini.ReadNum(QStringLiteral("Section%1").arg(k % 7), QStringLiteral("Key%1").arg(k),
                            std::int32_t{-1}),
                version)
          << "round " << round << ", key " << k;
  }
}

} // namespace
} // namespace tallyra
