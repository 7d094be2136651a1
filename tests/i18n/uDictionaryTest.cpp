/*
 * Pins how a phrase dictionary finds its language files, picks one, and replaces English phrases
 * in a text. Each fixture points the global ResourceFolder at a folder of CSV files; constructing
 * a TDictionary lists them and sets LanguageIndex, and the first Translate reads the chosen file.
 * Where an options file takes part, it has to be opened before the dictionary and closed after it,
 * because the dictionary takes its choice from there and writes it back when freed. The first
 * tests write small files of their own, while those at the end run the same path over the shipped
 * files.
 */
#include "i18n/uDictionary.h"

#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <unistd.h>

namespace tallyra {
namespace {

using test::ScriptedResponder;
using test::TempTree;

// A resource folder of the test's own; language files are written into its "Languages"
// folder.
class DictionaryTest : public ::testing::Test {
protected:
  // ResourceFolder is global, so the old value is kept for TearDown. The new one ends in a slash:
  // LanguagesFolder() is expected to be this value followed by "Languages/".
  void SetUp() override {
    FSavedResourceFolder = ResourceFolder;
    ResourceFolder = Tree.MakeFolder("prog") + "/";
  }
  // The dictionary goes before the options file, since freeing it stores the language choice in
  // MainIni. It also runs after tests that freed the dictionary themselves or never made either
  // object, so both calls must cope with nothing to free. googletest calls it after a failed
  // ASSERT too, which keeps the globals from leaking into the next test.
  void TearDown() override {
    FinalizeDictionary();
    FinalizeMainIni();
    ResourceFolder = FSavedResourceFolder;
  }

  // Takes the file name with its extension, optionally below a subfolder, and returns the full
  // path. Call it before constructing the dictionary, which lists the files at that moment. SetUp
  // makes only "prog", so without a call here there is no "Languages" folder.
  std::string Language(const std::string& name, const std::string& content) {
    return Tree.WriteFile("prog/Languages/" + name, content);
  }

  TempTree Tree;
  // Its Requests list lets a test check that no dialog was asked for, for example when the folder
  // is missing.
  ScriptedResponder Dialog;

private:
  std::string FSavedResourceFolder;
};

// ---- Languages and the choice ----

TEST_F(DictionaryTest, TheLanguagesAreTheCsvFilesOfTheLanguagesFolderSorted) {
  // The two CSV files are written in reverse order to show the sorting, and one has a capital
  // extension to show that its case is ignored. The text file and the CSV file in a subfolder must
  // not be counted. Names are listed without their extension.
  Language("Deutsch.csv", "");
  Language("Cesky.CSV", "");
  Language("readme.txt", "");
  Language("Sub/Inside.csv", "");
  TDictionary dictionary(QStringLiteral("English"));
  ASSERT_EQ(dictionary.AvailableLanguageCount, 2);
  EXPECT_EQ(dictionary.AvailableLanguages[0], QStringLiteral("Cesky"));
  EXPECT_EQ(dictionary.AvailableLanguages[1], QStringLiteral("Deutsch"));
}

TEST_F(DictionaryTest, TheLanguagesFolderIsAmongTheProgramsResources) {
  EXPECT_EQ(LanguagesFolder(), Tree.Path("prog/Languages/"));
}

// The special indexes: -1 stands for English, which has no file, and -2 for a system language that
// is neither English nor the name of a file. Here "Deutsch" has no file, so the default is -2 and
// the language in use falls back to -1, without any message.
TEST_F(DictionaryTest, WithoutALanguagesFolderOnlyEnglishIsOffered) {
  TDictionary dictionary(QStringLiteral("Deutsch"));
  EXPECT_EQ(dictionary.AvailableLanguageCount, 0);
  EXPECT_EQ(dictionary.LanguageIndex, -1);
  EXPECT_EQ(dictionary.DefaultLanguageIndex, -2);
  EXPECT_TRUE(Dialog.Requests.empty());
}

struct TSystemLanguageCase {
  // Becomes part of the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P, so it
  // must be unique within its suite and made of letters, digits or underscores. The same holds for
  // Name in the other case structs.
  const char* Name;
  const char* SystemLanguage;
  // A position in the sorted list of files, -1 for English or -2 for no match.
  int DefaultLanguageIndex;
  // The language really used. It equals the default except that -2 becomes -1.
  int LanguageIndex;
};

// Names the case in test listings.
void PrintTo(const TSystemLanguageCase& c, std::ostream* out) {
  *out << c.Name;
}

class SystemLanguage : public DictionaryTest,
                       public ::testing::WithParamInterface<TSystemLanguageCase> {};

// Without a stored choice the system language is taken when a file of its name exists.
TEST_P(SystemLanguage, TheSystemLanguageChoosesAFileOfItsName) {
  // Sorted, Deutsch is 0 and Francais is 1. No options file is opened, so the name passed to the
  // constructor decides alone.
  const TSystemLanguageCase& c = GetParam();
  Language("Deutsch.csv", "");
  Language("Francais.csv", "");
  TDictionary dictionary(QString::fromUtf8(c.SystemLanguage));
  EXPECT_EQ(dictionary.DefaultLanguageIndex, c.DefaultLanguageIndex);
  EXPECT_EQ(dictionary.LanguageIndex, c.LanguageIndex);
}

// "English (United States)" is not taken for "English": it matches no file either and gives -2,
// yet the run ends up in English all the same.
INSTANTIATE_TEST_SUITE_P(
    Names, SystemLanguage,
    ::testing::Values(TSystemLanguageCase{"English", "English", -1, -1},
                      TSystemLanguageCase{"EnglishUnitedStates", "English (United States)", -2, -1},
                      TSystemLanguageCase{"ExactFile", "Francais", 1, 1},
                      TSystemLanguageCase{"CaseIgnored", "dEUTSCH", 0, 0},
                      TSystemLanguageCase{"OnlyAsciiCaseIgnored", "FRANÇAIS", -2, -1}),
    [](const ::testing::TestParamInfo<TSystemLanguageCase>& caseInfo) {
      return caseInfo.param.Name;
    });

// The choice stored in the options file, and what is written back at the end.
struct TStoredChoiceCase {
  const char* Name;
  const char* SystemLanguage;
  const char* Stored; // null: no key
  // The index right after construction, with the stored name already applied; -1 is English.
  int LanguageIndex;
  // The name as the file spells it, not as it was stored: "dEUTSCH" comes back as "Deutsch".
  const char* Written;
};

// Names the case in test listings.
void PrintTo(const TStoredChoiceCase& c, std::ostream* out) {
  *out << c.Name;
}

class StoredChoice : public DictionaryTest,
                     public ::testing::WithParamInterface<TStoredChoiceCase> {};

TEST_P(StoredChoice, TheOptionsFileHoldsTheChoice) {
  const TStoredChoiceCase& c = GetParam();
  Language("Deutsch.csv", "");
  Language("Francais.csv", "");
  // For a null Stored the file is not created and just its path is passed on, so the options start
  // without the key.
  const std::string ini =
      c.Stored ? Tree.WriteFile("Tallyra.ini",
                                std::string("\r\n[Options]\r\nLanguage=") + c.Stored + "\r\n")
               : Tree.Path("Tallyra.ini");
  // Has to come before the constructor, as LanguageIndex is checked directly after it and must
  // already reflect the stored choice.
  InitializeMainIni(ini);
  // Made with new and put into the global because FinalizeDictionary frees the object found there.
  Dictionary = new TDictionary(QString::fromUtf8(c.SystemLanguage));
  EXPECT_EQ(Dictionary->LanguageIndex, c.LanguageIndex);
  // Freeing the dictionary is what stores the choice. MainIni stays open, so the next line can
  // read it back.
  FinalizeDictionary();
  EXPECT_EQ(MainIni->ReadString(QStringLiteral("Options"), QStringLiteral("Language"), {}),
            QString::fromUtf8(c.Written));
}

// A stored name beats the system language even when it fits no file: "Klingon" on a system with
// "Deutsch" gives index -1, not 0, and is replaced by "English" in the options. Without a key the
// system language is used and then stored, so the key exists from then on.
INSTANTIATE_TEST_SUITE_P(
    Choices, StoredChoice,
    ::testing::Values(
        TStoredChoiceCase{"StoredLanguage", "English (United States)", "Francais", 1, "Francais"},
        TStoredChoiceCase{"StoredCaseIgnored", "English", "dEUTSCH", 0, "Deutsch"},
        TStoredChoiceCase{"StoredEnglishOverSystem", "Deutsch", "English", -1, "English"},
        TStoredChoiceCase{"StoredWithoutAFileIsEnglish", "Deutsch", "Klingon", -1, "English"},
        TStoredChoiceCase{"NoKeyTakesTheSystemLanguage", "Deutsch", nullptr, 0, "Deutsch"},
        TStoredChoiceCase{"NoKeyAndEnglishUnitedStates", "English (United States)", nullptr, -1,
                          "English"}),
    [](const ::testing::TestParamInfo<TStoredChoiceCase>& caseInfo) {
      return caseInfo.param.Name;
    });

// The system language is Deutsch both times, so the change from 0 to -1 can only come from the
// rewritten key. The dictionary is a local object and not the global one, which shows that the
// object itself follows a reload of MainIni.
TEST_F(DictionaryTest, AReloadOfTheOptionsFileReadsTheChoiceAgain) {
  Language("Deutsch.csv", "");
  const std::string ini = Tree.WriteFile("Tallyra.ini", "\r\n[Options]\r\nLanguage=Deutsch\r\n");
  InitializeMainIni(ini);
  TDictionary dictionary(QStringLiteral("Deutsch"));
  EXPECT_EQ(dictionary.LanguageIndex, 0);
  (void)Tree.WriteFile("Tallyra.ini", "\r\n[Options]\r\nLanguage=English\r\n");
  MainIni->Reload();
  EXPECT_EQ(dictionary.LanguageIndex, -1);
}

TEST_F(DictionaryTest, TheOptionsFileCollectsTheChoiceUntilTheDictionaryIsFreed) {
  const QString options = QStringLiteral("Options");
  const QString language = QStringLiteral("Language");
  Language("Deutsch.csv", "");
  InitializeMainIni(Tree.WriteFile("Tallyra.ini", "\r\n[Options]\r\nLanguage=Deutsch\r\n"));
  {
    // The constructor is given English, so "Deutsch" read back below must come from the stored
    // key.
    TDictionary dictionary(QStringLiteral("English"));
    MainIni->WriteString(options, language, QStringLiteral("Other"));
    // RW(true) makes the living dictionary store its choice again, which overwrites the "Other"
    // written just before.
    MainIni->RW(true);
    EXPECT_EQ(MainIni->ReadString(options, language, {}), QStringLiteral("Deutsch"));
  }
  // The dictionary is gone by now, so the same two calls leave "Other" in place. Its destructor
  // must end the link to MainIni, otherwise RW would still reach the dead object.
  MainIni->WriteString(options, language, QStringLiteral("Other"));
  MainIni->RW(true);
  EXPECT_EQ(MainIni->ReadString(options, language, {}), QStringLiteral("Other"));
}

TEST_F(DictionaryTest, ALanguageChosenForTheNextStartIsStoredAndTheRunKeepsItsOwn) {
  // Phrases are separated by a comma and quoted here, while many other tests use a semicolon and
  // no quotes; both forms are read.
  Language("Deutsch.csv", "\"Open\",\"Öffnen\"\n");
  Language("Cestina.csv", "");
  InitializeMainIni(Tree.WriteFile("Tallyra.ini", "\r\n[Options]\r\nLanguage=Deutsch\r\n"));
  // The stored "Deutsch" overrides the language of the machine, so the result does not depend on
  // where the test runs.
  InitializeDictionary();
  // English leads the list although it has no file; the files follow in sorted order.
  EXPECT_EQ(LanguageChoices(), QStringList({QStringLiteral("English"), QStringLiteral("Cestina"),
                                            QStringLiteral("Deutsch")}));
  EXPECT_EQ(NextLanguageName(), QStringLiteral("Deutsch"));
  // Changes what will be stored and what NextLanguageName returns, but not the language that
  // Translate uses now.
  ChooseNextLanguage(QStringLiteral("English"));
  EXPECT_EQ(NextLanguageName(), QStringLiteral("English"));
  EXPECT_EQ(Translate(QStringLiteral("Open")), QStringLiteral("Öffnen")); // this run: German
  FinalizeDictionary();
  // One more round of writing after the dictionary was freed must not bring "Deutsch" back.
  MainIni->RW(true);
  EXPECT_EQ(MainIni->ReadString(QStringLiteral("Options"), QStringLiteral("Language"), {}),
            QStringLiteral("English"));
  EXPECT_TRUE(LanguageChoices().isEmpty()); // no dictionary, nothing to choose
}

TEST_F(DictionaryTest, TheLanguageNameIsEnglishForNoneAndUnknownBeyondTheList) {
  Language("Deutsch.csv", "");
  TDictionary dictionary(QStringLiteral("Deutsch"));
  EXPECT_EQ(dictionary.LanguageName(), QStringLiteral("Deutsch"));
  // The index is set by hand to reach the edges. With one file the valid positions end at 0, so 1
  // lies just beyond the list and gives "Unknown", while -1 gives "English".
  dictionary.LanguageIndex = -1;
  EXPECT_EQ(dictionary.LanguageName(), QStringLiteral("English"));
  dictionary.LanguageIndex = 1;
  EXPECT_EQ(dictionary.LanguageName(), QStringLiteral("Unknown"));
}

// The shipped files are named in this form, and the system language is compared with file names as
// a whole. A different format here would leave "German (Germany)" without its match and the
// program in English.
TEST(LanguageDisplayName, NamesTheLanguageAndItsTerritoryInEnglish) {
  EXPECT_EQ(LanguageDisplayName(QLocale(QLocale::English, QLocale::UnitedStates)),
            QStringLiteral("English (United States)"));
  EXPECT_EQ(LanguageDisplayName(QLocale(QLocale::German, QLocale::Germany)),
            QStringLiteral("German (Germany)"));
}

// ---- Translation ----

struct TTranslateCase {
  const char* Name;
  const char* File; // the language file
  const char* Text;
  const char* Expected;
};

// Names the case in test listings.
void PrintTo(const TTranslateCase& c, std::ostream* out) {
  *out << c.Name;
}

// A phrase matches regardless of case, but only between delimiters. The ends of the text, spaces,
// digits and punctuation such as commas delimit; letters, non-ASCII ones included, as well as an
// underscore or a slash do not. So "File1" becomes "Datei1", while "Profile", "File_1" and "/File"
// stay. Single ampersands are dropped from the text before phrases are looked for, and a doubled
// one ends up as one: "File && Edit" gives "Datei & Edit".
class Translation : public DictionaryTest, public ::testing::WithParamInterface<TTranslateCase> {};

TEST_P(Translation, TranslatesTheTextThus) {
  const TTranslateCase& c = GetParam();
  Language("Deutsch.csv", c.File);
  TDictionary dictionary(QStringLiteral("Deutsch"));
  // Without this check a file that was not chosen would go unnoticed in the cases that expect an
  // unchanged text, because English changes nothing.
  ASSERT_EQ(dictionary.LanguageIndex, 0);
  EXPECT_EQ(dictionary.Translate(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected));
}

// Of several matches the one that begins first wins, and at the same place the longest phrase. In
// "Save File Name" the phrase "Save File" begins at 0 and "File Name" at 5, so the first is
// replaced and " Name" is left over: "Sichern Name". The first letter of a translation is raised
// just at the start of a text that begins with a capital, hence "Copy" to "Kopieren" but "Do Copy"
// to "Do kopieren". A text of one character comes back as it is, even with a matching entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, Translation,
    ::testing::Values(
        TTranslateCase{"WholeWord", "File;Datei\n", "File", "Datei"},
        TTranslateCase{"AccessKeyRemoved", "File;Datei\n", "&File", "Datei"},
        TTranslateCase{"DigitDelimits", "File;Datei\n", "File1", "Datei1"},
        TTranslateCase{"AfterASpace", "File;Datei\n", "Save File", "Save Datei"},
        TTranslateCase{"InsideAWord", "File;Datei\n", "Profile", "Profile"},
        TTranslateCase{"BeforeAnUnderscore", "File;Datei\n", "File_1", "File_1"},
        TTranslateCase{"AfterASlash", "File;Datei\n", "/File", "/File"},
        TTranslateCase{"NextToANonAsciiLetter", "File;Datei\n", "Fileé", "Fileé"},
        TTranslateCase{"CaseOfTheTextIgnored", "File;Datei\n", "Open FILE", "Open Datei"},
        TTranslateCase{"EveryOccurrence", "File;Datei\n", "File, File.", "Datei, Datei."},
        TTranslateCase{"SingleCharacterNeverChanges", "A;B\n", "A", "A"},
        TTranslateCase{"CapitalAtTheStart", "copy;kopieren\n", "Copy", "Kopieren"},
        TTranslateCase{"SmallLetterAtTheStartStays", "copy;kopieren\n", "copy all", "kopieren all"},
        TTranslateCase{"OnlyAtTheStart", "copy;kopieren\n", "Do Copy", "Do kopieren"},
        TTranslateCase{"EmptyEnglishPhraseNeverMatches", ";leer\n", "Some text", "Some text"},
        TTranslateCase{"EmptyTranslationKeepsThePhrase", "Save;\n", "Save all", "Save all"},
        TTranslateCase{"DoubledAmpersandStays", "File;Datei\n", "File && Edit", "Datei & Edit"},
        TTranslateCase{"QuotedPhrases", "\"Save, all\";\"Alles speichern\"\n", "Save, all",
                       "Alles speichern"},
        TTranslateCase{"LongestPhraseFirst", "File;Datei\nOpen;Öffnen\nOpen File;Datei öffnen\n",
                       "Open File", "Datei öffnen"},
        TTranslateCase{"LongestPhraseBeforeLongestTranslation",
                       "Open;Eine Datei öffnen\nOpen File;Öffnen\n", "Open File", "Öffnen"},
        TTranslateCase{"ThePhraseThatBeginsFirstWins", "Save File;Sichern\nFile Name;Dateiname\n",
                       "Save File Name", "Sichern Name"},
        TTranslateCase{"ATranslationIsNeverTranslatedAgain", "Quit;Beenden\nExit;Quit program\n",
                       "Exit", "Quit program"},
        TTranslateCase{"ATranslationMayHoldItsOwnPhrase", "Open;Open Open\n", "Open, open",
                       "Open Open, Open Open"},
        TTranslateCase{"ASingleCharacterAtTheEnd", "B;Be\n", "a b", "a Be"},
        TTranslateCase{"PhrasesSideBySide", "Size:;Größe:\nName;Titel\n",
                       "Name:Size:", "Titel:Größe:"},
        TTranslateCase{"PlaceholdersStay", "Delete %1.;%1 löschen?\n", "Delete %1.", "%1 löschen?"},
        TTranslateCase{"EachLineOfAMessage", "Reload it?;Neu laden?\nFile;Datei\n",
                       "%1\nFile\nReload it?", "%1\nDatei\nNeu laden?"},
        // Of one phrase given twice the longer translation is used, and of equally long
        // translations the later line.
        TTranslateCase{"TheSamePhraseTwiceTheLongerTranslation", "Save;Sichern\nsave;Speichern\n",
                       "Save", "Speichern"},
        TTranslateCase{"TheSamePhraseTwiceEquallyLongTheLaterLine", "Cat;Hund\nCAT;Katz\n", "Cat",
                       "Katz"},
        TTranslateCase{"CommentsAndEmptyLinesIgnored", "# File;Kommentar\n\nFile;Datei\n", "File",
                       "Datei"}),
    [](const ::testing::TestParamInfo<TTranslateCase>& caseInfo) { return caseInfo.param.Name; });

// Seven lines whose translation holds their own phrase eight times once turned "Open" into
// 8^7 copies of it; a translated span is never searched again.
TEST_F(DictionaryTest, ATranslationHoldingItsOwnPhraseIsNotTranslatedAgain) {
  std::string file;
  for (int i = 0; i < 7; ++i)
    file += "Open,\"Open Open Open Open Open Open Open Open\"\n";
  Language("Deutsch.csv", file);
  TDictionary dictionary(QStringLiteral("Deutsch"));
  // Eight words of four letters and seven spaces make 39 characters. The 500 copies joined below
  // come to 500 * 39 + 499 = 19999.
  const QString eight = QStringList(8, QStringLiteral("Open")).join(u' ');
  const QString many = QStringList(500, eight).join(u',');
  const QString one = dictionary.Translate(QStringLiteral("Open"));
  // The size is asserted first, so a result that has grown out of hand ends the test before
  // EXPECT_EQ would print it.
  ASSERT_EQ(one.size(), eight.size());
  EXPECT_EQ(one, eight);
  // Each of the 500 phrases carries an access key and is delimited by commas, so all the
  // ampersands must vanish and every phrase must be replaced exactly once.
  const QString all = dictionary.Translate(QStringList(500, QStringLiteral("&Open")).join(u','));
  ASSERT_EQ(all.size(), many.size());
  EXPECT_EQ(all, many);
}

// Bytes that are no UTF-8 arrive as replacement characters, which only the ends of a text and
// ASCII characters delimit. Twelve lines translate such a character to three of them, and
// stray quotes, NULs, lone CRs, truncated and overlong sequences and encoded surrogates
// follow.
TEST_F(DictionaryTest, ALanguageFileOfInvalidBytesGivesABoundedResult) {
  std::string file = "\xc0\xaf\"\x80,\xff\"\"\r\n";
  for (int i = 0; i < 12; ++i)
    file += "\xff,\xff \xff \xff\n";
  file += "\xed\xa0\x80;\xed\xa0\x80\t\xed\xa0\x80 \xc3(\n";
  // The explicit length of 11 is needed because the literal holds NUL bytes; without it the string
  // would end at the first one and be empty.
  file += std::string("\0\xfe,\0\xfe \0\xfe\r\xfe\n", 11);
  // The quote that opens this last line is never closed, and no line end follows, so the reader
  // has to stop at the end of the file.
  file += "\"\xff\xfe\r\xff,\xff\r\xff\r\xff";
  Language("Deutsch.csv", file);
  TDictionary dictionary(QStringLiteral("Deutsch"));
  const QString bad = QString(QChar::ReplacementCharacter);
  // Both characters turn into three with two spaces between them, so the length is 5 + 1 + 5 = 11:
  // six characters and five spaces.
  const QString two = dictionary.Translate(bad + u' ' + bad);
  ASSERT_EQ(two.size(), 11);
  EXPECT_EQ(two, QStringList(6, bad).join(u' '));
  // The same character alone is a text of length one, which is never translated.
  EXPECT_EQ(dictionary.Translate(bad), bad);

  // Starts at 1 because a character that is not replaced still yields one. A replaced span covers
  // at least one character and yields at most this many, so a result cannot exceed the text's size
  // times this value.
  qsizetype longest = 1;
  for (std::int32_t i = 0; i < dictionary.EntryCount; ++i)
    longest = std::max(longest, dictionary.Entries[static_cast<std::size_t>(i)].Other.size());
  // The texts are the file's own content, converted with its size because of the NULs, then 300
  // delimited characters, then 300 that stand side by side without a delimiter.
  for (const QString& text :
       {QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())),
        QStringList(300, bad).join(u' '), QStringList(300, bad).join(QString())}) {
    EXPECT_LE(dictionary.Translate(text).size(), text.size() * longest);
  }
}

TEST_F(DictionaryTest, EntriesAreTriedByTranslationLengthLongestFirst) {
  Language("Deutsch.csv", "a;xx\nb;yyyy\nc;zz\nd;w\n# end\n\n");
  TDictionary dictionary(QStringLiteral("Deutsch"));
  // Construction only chooses the file. It is read by the first Translate, whatever the text is.
  EXPECT_EQ(dictionary.Loaded, loNo);
  (void)dictionary.Translate(QStringLiteral("text"));
  EXPECT_EQ(dictionary.Loaded, loYes);
  // The comment line and the empty line make no entries. This is asserted before Entries is
  // indexed.
  ASSERT_EQ(dictionary.EntryCount, 4);
  EXPECT_EQ(dictionary.Entries[1].En, QStringLiteral("b"));
  EXPECT_EQ(dictionary.Entries[1].Other, QStringLiteral("yyyy"));
  // Entries keep the order of the file, AValue holds the translation lengths in that order, and
  // AIndex sorts the entries by them. The lengths 2, 4, 2, 1 put entry 1 first and entry 3 last;
  // of the equal entries 0 and 2 the later line comes first.
  EXPECT_EQ(dictionary.AIndex, (TArrayOfSG{1, 2, 0, 3}));
  EXPECT_EQ(dictionary.AValue, (std::vector<std::uint32_t>{2, 4, 2, 1}));
}

// In English the text returns before anything is done to it: the access key stays, which a loaded
// language would remove, and the file is not read.
TEST_F(DictionaryTest, EnglishLeavesTextsAsTheyAre) {
  Language("Deutsch.csv", "File;Datei\n");
  TDictionary dictionary(QStringLiteral("English"));
  EXPECT_EQ(dictionary.Translate(QStringLiteral("&File")), QStringLiteral("&File"));
  EXPECT_EQ(dictionary.Loaded, loNo);
}

TEST_F(DictionaryTest, TheFileIsLoadedOncePerRun) {
  const std::string file = Language("Deutsch.csv", "File;Datei\n");
  TDictionary dictionary(QStringLiteral("Deutsch"));
  EXPECT_EQ(dictionary.Translate(QStringLiteral("File")), QStringLiteral("Datei"));
  (void)Tree.WriteFile("prog/Languages/Deutsch.csv", "File;Fichier\n");
  EXPECT_EQ(dictionary.Translate(QStringLiteral("File")), QStringLiteral("Datei"));
}

TEST_F(DictionaryTest, AnUnreadableFileOnlyLosesTheAccessKeys) {
  const std::string file = Language("Deutsch.csv", "File;Datei\n");
  TDictionary dictionary(QStringLiteral("Deutsch"));
  // Deleted after construction, so that Deutsch is still the chosen language and just the later
  // load fails.
  ASSERT_EQ(::unlink(file.c_str()), 0);
  EXPECT_EQ(dictionary.Translate(QStringLiteral("&File")), QStringLiteral("File"));
  EXPECT_EQ(dictionary.EntryCount, 0);
  // A failed load counts as done, so the file is not tried again with each text.
  EXPECT_EQ(dictionary.Loaded, loYes);
}

TEST_F(DictionaryTest, ATranslationWhileLoadingReturnsTheTextUnchanged) {
  Language("Deutsch.csv", "File;Datei\n");
  TDictionary dictionary(QStringLiteral("Deutsch"));
  // Sets by hand the state that holds while the file is being read. A call in that state must
  // neither start a second load nor touch the text, so even the access key stays.
  dictionary.Loaded = loProcess;
  EXPECT_EQ(dictionary.Translate(QStringLiteral("&File")), QStringLiteral("&File"));
}

// ---- The program's dictionary ----

TEST_F(DictionaryTest, TheGlobalTranslateUsesTheProgramsDictionaryWhileItExists) {
  Language("Deutsch.csv", "File;Datei\nday;Tag\nweek;Woche\n");
  // No dictionary exists yet, so the global function hands the text back with its access key.
  EXPECT_EQ(Translate(QStringLiteral("&File")), QStringLiteral("&File"));
  Dictionary = new TDictionary(QStringLiteral("Deutsch"));
  EXPECT_EQ(Translate(QStringLiteral("&File")), QStringLiteral("Datei"));
  // Eight days are one week and one day. The unit words come out translated because MsToText
  // depends on the program's dictionary too.
  const QString german = MsToText(8 * MsPerDay, tdDays);
  EXPECT_TRUE(german.startsWith(QStringLiteral("1 Woche"))) << german.toStdString();
  EXPECT_TRUE(german.contains(QStringLiteral("1 Tag"))) << german.toStdString();
  FinalizeDictionary();
  // The pointer must be cleared as well as freed, since the global Translate is called again right
  // after this.
  EXPECT_EQ(Dictionary, nullptr);
  EXPECT_EQ(Translate(QStringLiteral("&File")), QStringLiteral("&File"));
  const QString english = MsToText(8 * MsPerDay, tdDays);
  EXPECT_TRUE(english.startsWith(QStringLiteral("1 week"))) << english.toStdString();
}

// ---- The shipped language files ----

// The source tree's data folder stands for the program's resource folder: its Languages
// folder holds the language files the program ships.
class ShippedLanguages : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedResourceFolder = ResourceFolder;
    // The tests below only read this folder; their options files go into Tree.
    ResourceFolder = TALLYRA_DATA_DIR;
  }
  void TearDown() override {
    FinalizeDictionary();
    FinalizeMainIni();
    ResourceFolder = FSavedResourceFolder;
  }

  TempTree Tree;
  ScriptedResponder Dialog;

private:
  std::string FSavedResourceFolder;
};

TEST_F(ShippedLanguages, FourLanguagesAreShipped) {
  TDictionary dictionary(QStringLiteral("English"));
  ASSERT_EQ(dictionary.AvailableLanguageCount, 4);
  // Cuts the array to the counted names, so that spare elements behind them cannot spoil the
  // comparison as a whole.
  dictionary.AvailableLanguages.resize(4);
  EXPECT_EQ(
      dictionary.AvailableLanguages,
      (TArrayOfString{QStringLiteral("Czech (Czechia)"), QStringLiteral("French (France)"),
                      QStringLiteral("German (Germany)"), QStringLiteral("Spanish (Spain)")}));
}

struct TShippedChoiceCase {
  const char* Name;
  const char* SystemLocale; // the locale whose name the system language is
  const char* Stored;       // the "Language" key of the options file; null: no key
  const char* Language;     // the language chosen, also the one written back
};

// Names the case in test listings.
void PrintTo(const TShippedChoiceCase& c, std::ostream* out) {
  *out << c.Name;
}

class ShippedChoice : public ShippedLanguages,
                      public ::testing::WithParamInterface<TShippedChoiceCase> {};

TEST_P(ShippedChoice, TheSystemLanguageOrTheOptionsFileChoosesAShippedFile) {
  const TShippedChoiceCase& c = GetParam();
  const std::string ini =
      c.Stored ? Tree.WriteFile("Tallyra.ini",
                                std::string("\r\n[Options]\r\nLanguage=") + c.Stored + "\r\n")
               : Tree.Path("Tallyra.ini");
  InitializeMainIni(ini);
  // The locale is first turned into a display name, which must equal a file's name: "de_DE" gives
  // "German (Germany)" and finds its file, whereas "de_AT" names another territory and ends in
  // English.
  Dictionary = new TDictionary(LanguageDisplayName(QLocale(QString::fromLatin1(c.SystemLocale))));
  EXPECT_EQ(Dictionary->LanguageName(), QString::fromUtf8(c.Language));
  FinalizeDictionary();
  EXPECT_EQ(MainIni->ReadString(QStringLiteral("Options"), QStringLiteral("Language"), {}),
            QString::fromUtf8(c.Language));
}

// The last case shows that a stored name without a file does not fall back to the system language:
// "fr_FR" has a shipped file, yet "Deutsch" leads to English.
INSTANTIATE_TEST_SUITE_P(
    Choices, ShippedChoice,
    ::testing::Values(
        TShippedChoiceCase{"SystemGerman", "de_DE", nullptr, "German (Germany)"},
        TShippedChoiceCase{"SystemCzech", "cs_CZ", nullptr, "Czech (Czechia)"},
        TShippedChoiceCase{"SystemFrench", "fr_FR", nullptr, "French (France)"},
        TShippedChoiceCase{"SystemSpanish", "es_ES", nullptr, "Spanish (Spain)"},
        TShippedChoiceCase{"SystemGermanOfAustriaHasNoFile", "de_AT", nullptr, "English"},
        TShippedChoiceCase{"SystemEnglish", "en_US", nullptr, "English"},
        TShippedChoiceCase{"StoredCzechOverTheSystem", "de_DE", "Czech (Czechia)",
                           "Czech (Czechia)"},
        TShippedChoiceCase{"StoredEnglishOverTheSystem", "de_DE", "English", "English"},
        TShippedChoiceCase{"StoredCaseIgnored", "en_US", "spanish (SPAIN)", "Spanish (Spain)"},
        TShippedChoiceCase{"StoredWithoutAFileIsEnglish", "fr_FR", "Deutsch", "English"}),
    [](const ::testing::TestParamInfo<TShippedChoiceCase>& caseInfo) {
      return caseInfo.param.Name;
    });

// The phrase's own entry replaces it whole; at the start of a text the first letter of the
// translation follows the English one.
TEST_F(ShippedLanguages, EveryPhraseOfAShippedFileBecomesItsTranslation) {
  for (const char* language :
       {"Czech (Czechia)", "French (France)", "German (Germany)", "Spanish (Spain)"}) {
    // No options file is open, so the name given here chooses the file directly.
    TDictionary dictionary(QString::fromUtf8(language));
    ASSERT_EQ(dictionary.LanguageName(), QString::fromUtf8(language));
    (void)dictionary.Translate(QStringLiteral("load"));
    // The entries are there only after a first Translate, hence the call above with its result
    // thrown away. The lower bound keeps the loop below from passing over an empty or nearly empty
    // list.
    ASSERT_GT(dictionary.EntryCount, 100) << language;
    for (std::int32_t i = 0; i < dictionary.EntryCount; ++i) {
      const TDictEntry& entry = dictionary.Entries[static_cast<std::size_t>(i)];
      QString expected = entry.Other;
      // The first letter is expected in upper case unless the English phrase starts with a to z or
      // both start with the same character. For "copy" and "kopieren" the small k stays; for
      // "Copy" a capital K is expected. Both at(0) calls need a non-empty phrase and a non-empty
      // translation.
      if (expected.at(0) != entry.En.at(0) && !(entry.En.at(0) >= u'a' && entry.En.at(0) <= u'z'))
        expected[0] = expected.at(0).toUpper();
      EXPECT_EQ(dictionary.Translate(entry.En), expected) << language;
    }
  }
}

struct TShippedPhraseCase {
  const char* Name;
  const char* Language;
  const char* Text;
  const char* Expected;
};

// Names the case in test listings.
void PrintTo(const TShippedPhraseCase& c, std::ostream* out) {
  *out << c.Name;
}

class ShippedPhrase : public ShippedLanguages,
                      public ::testing::WithParamInterface<TShippedPhraseCase> {};

// No check of the chosen language is needed, as each case expects a text that differs from the
// English one.
TEST_P(ShippedPhrase, TheProgramsTextsAreTranslatedThus) {
  const TShippedPhraseCase& c = GetParam();
  TDictionary dictionary(QString::fromUtf8(c.Language));
  EXPECT_EQ(dictionary.Translate(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected));
}

// The expected texts repeat the wording of the shipped files, so a translation changed there has
// to be changed here too. The comparison is exact: the French message has a no-break space before
// its exclamation mark. In "N&o to All" the ampersand is removed first, so that the whole phrase
// "No to All" can match.
INSTANTIATE_TEST_SUITE_P(
    Phrases, ShippedPhrase,
    ::testing::Values(
        // The English access key goes, the translation brings its own.
        TShippedPhraseCase{"GermanAccessKey", "German (Germany)", "&Yes", "&Ja"},
        TShippedPhraseCase{"CzechAccessKey", "Czech (Czechia)", "&Pause", "P&auza"},
        // The longest phrase wins over the words it is made of.
        TShippedPhraseCase{"GermanLongestPhrase", "German (Germany)", "N&o to All",
                           "N&ein für alle"},
        TShippedPhraseCase{"SpanishLongestPhrase", "Spanish (Spain)", "Close Program",
                           "Cerrar pro&grama"},
        TShippedPhraseCase{"CzechLongestPhrase", "Czech (Czechia)", "Empty Files Deleted",
                           "Smaz. prázdné soubory"},
        // Placeholders keep their places in the translated word order.
        TShippedPhraseCase{"GermanPlaceholders", "German (Germany)", "Reading only %1/%2 from %3",
                           "Nur %1/%2 aus %3 gelesen"},
        TShippedPhraseCase{"FrenchPlaceholders", "French (France)",
                           "Unknown chunk id %1 in file %2!",
                           "Identifiant de bloc inconnu %1 dans le fichier %2\u00a0!"},
        // A message of several lines is translated line by line.
        TShippedPhraseCase{"GermanQuestion", "German (Germany)",
                           "%1\nhas been modified %2 outside of the application\nReload it?",
                           "%1\nwurde am %2 außerhalb des Programms geändert\nNeu laden?"},
        // The translation's "No" is no English phrase any more.
        TShippedPhraseCase{"SpanishNoStays", "Spanish (Spain)", "Cannot again close file %1.",
                           "No se puede volver a cerrar el archivo %1."},
        TShippedPhraseCase{"CzechDurationWords", "Czech (Czechia)", "2 weeks 1 day",
                           "2 týd. 1 d."},
        // A parser message inside the lines of a list, as the message dialog shows it.
        TShippedPhraseCase{"FrenchNestingMessage", "French (France)",
                           "[Error] (1, 257..258): Expression nested too deeply",
                           "[Erreur] (1, 257..258): Expression imbriquée trop profondément"},
        TShippedPhraseCase{"GermanNestingMessage", "German (Germany)",
                           "Expression nested too deeply", "Ausdruck zu tief verschachtelt"}),
    [](const ::testing::TestParamInfo<TShippedPhraseCase>& caseInfo) {
      return caseInfo.param.Name;
    });

} // namespace
} // namespace tallyra
