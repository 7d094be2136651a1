/*
 * Pins down the behaviour of the string helpers, mostly with tables of inputs and expected
 * results. Positions are 1-based, 0 means not found, and the readers take an index by reference
 * and move it past what they consumed, so repeated calls walk through a text until the index
 * exceeds its size. Several helpers come in pairs, one changing its argument and one returning a
 * new string, and both are held to the same table. The edge cases fix what happens on empty text,
 * out-of-range positions and numeric overflow.
 */
#include "text/uStrings.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tallyra {
namespace {

TEST(PosFrom, FindsTheFirstOccurrenceAtOrAfterFrom) {
  struct Case {
    const char* Sub;
    const char* S;
    int From;
    int Expected;
  };
  // "b" stands at 2 and 5 in "abcabc", so a search from 3 gives 5 and one from 6 gives 0. A start
  // below 1 acts as 1, a start past the end finds nothing, and an empty search text is never
  // found.
  const std::vector<Case> cases = {
      {"b", "abcabc", 1, 2},  {"b", "abcabc", 2, 2},  {"b", "abcabc", 3, 5},
      {"b", "abcabc", 6, 0},  {"b", "abcabc", 0, 2},  {"b", "abcabc", -5, 2},
      {"bc", "abcabc", 3, 5}, {"x", "abcabc", 1, 0},  {"", "abcabc", 1, 0},
      {"a", "", 1, 0},        {"c", "abcabc", 99, 0}, {"abcabc", "abcabc", 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PosFrom(QString::fromLatin1(c.Sub), QString::fromLatin1(c.S), c.From), c.Expected)
        << c.Sub << " in " << c.S << " from " << c.From;
}

TEST(CharAt, GivesNulOutsideTheText) {
  const QString s = QStringLiteral("xyz");
  EXPECT_EQ(CharAt(s, 1), QLatin1Char('x'));
  EXPECT_EQ(CharAt(s, 3), QLatin1Char('z'));
  // Position 0 and size + 1 must give NUL rather than fail, which lets FirstChar and LastChar take
  // an empty string without a check by the caller.
  EXPECT_EQ(CharAt(s, 0), QChar(u'\0'));
  EXPECT_EQ(CharAt(s, 4), QChar(u'\0'));
  EXPECT_EQ(FirstChar(s), QLatin1Char('x'));
  EXPECT_EQ(LastChar(s), QLatin1Char('z'));
  EXPECT_EQ(FirstChar(QString()), QChar(u'\0'));
  EXPECT_EQ(LastChar(QString()), QChar(u'\0'));
}

TEST(ReadToChar, ReadsEveryPieceIncludingAnEmptyOneAndEndsPastTheText) {
  const QString s = QStringLiteral("a;b;;c");
  int index = 1;
  QStringList pieces;
  std::vector<int> indexes;
  // Every call must advance the index, or this loop would not end. The separator is consumed but
  // not returned: reading "a" moves the index from 1 to 3, and the empty piece between the two
  // semicolons moves it from 5 to 6.
  while (index <= s.size()) {
    pieces.append(ReadToChar(s, index, QLatin1Char(';')));
    indexes.push_back(index);
  }
  EXPECT_EQ(pieces, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(),
                                 QStringLiteral("c")}));
  EXPECT_EQ(indexes, (std::vector<int>{3, 5, 6, 7}));
  // A read at the end gives an empty string and leaves the index at size + 1, so one call too many
  // does no harm.
  EXPECT_EQ(ReadToChar(s, index, QLatin1Char(';')), QString());
  EXPECT_EQ(index, 7);
}

TEST(ReadToNewLine, TreatsCrLfLoneCrAndLfEachAsOneLineEnd) {
  // Only CR followed by LF is a pair. In "\n\r" the LF ends "four" and the CR ends another, empty
  // line, which is why the expected list has an empty entry before "five".
  const QString s = QStringLiteral("one\r\ntwo\rthree\nfour\n\rfive");
  int index = 1;
  QStringList lines;
  while (index <= s.size())
    lines.append(ReadToNewLine(s, index));
  EXPECT_EQ(lines,
            (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                         QStringLiteral("four"), QString(), QStringLiteral("five")}));
  EXPECT_EQ(index, s.size() + 1);
}

TEST(SkipBlanks, MovesPastTabsAndSpacesOnly) {
  // The blanks fill positions 1 to 3, so the index stops at 4 on the line feed. Starting on "x" at
  // 5 must leave the index alone.
  const QString s = QStringLiteral(" \t \nx");
  int index = 1;
  SkipBlanks(s, index);
  EXPECT_EQ(index, 4);
  index = 5;
  SkipBlanks(s, index);
  EXPECT_EQ(index, 5);
}

TEST(ReadInteger, ReadsLooselyWithSignRunsAndStopsAtTheFirstNonDigit) {
  struct Case {
    const char* S;
    std::int32_t Value;
    int IndexAfter;
  };
  // Leading blanks are skipped, then a run of signs in which each minus flips the result: "+-+7"
  // has one minus and gives -7, "--7" has two and gives 7. Blanks after a sign end the number, so
  // "- 7" gives 0 with the index at 2. Overflow wraps modulo 2^32 instead of stopping: 2147483648
  // becomes the minimum and 4294967297 becomes 1, with all digits still consumed.
  const std::vector<Case> cases = {
      {"", 0, 1},
      {"   ", 0, 4},
      {"\t 42x", 42, 5},
      {"-7", -7, 3},
      {"--7", 7, 4},
      {"+-+7", -7, 5},
      {"---7;", -7, 5},
      {"- 7", 0, 2},
      {"abc", 0, 1},
      {"007", 7, 4},
      {"12 34", 12, 3},
      {"2147483647", 2147483647, 11},
      {"2147483648", std::numeric_limits<std::int32_t>::min(), 11},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), 12},
      {"4294967296", 0, 11},
      {"4294967297", 1, 11},
  };
  for (const Case& c : cases) {
    int index = 1;
    EXPECT_EQ(ReadInteger(QString::fromLatin1(c.S), index), c.Value) << c.S;
    EXPECT_EQ(index, c.IndexAfter) << c.S;
    // The loose conversion must agree with the reader from position 1, which means that trailing
    // text is ignored and text without a number gives 0.
    EXPECT_EQ(StrToIntLoose(QString::fromLatin1(c.S)), c.Value) << c.S;
  }
}

TEST(ReadInt64, UsesSixtyFourBitArithmeticAndWraps) {
  struct Case {
    const char* S;
    std::int64_t Value;
  };
  // 4294967296 shows that the value is not cut to 32 bits. Wrapping is modulo 2^64, so
  // 18446744073709551617, which is 2^64 + 1, gives 1.
  const std::vector<Case> cases = {
      {"4294967296", 4294967296LL},
      {" -9223372036854775807", -9223372036854775807LL},
      {"9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"18446744073709551617", 1},
      {"", 0},
  };
  for (const Case& c : cases) {
    int index = 1;
    EXPECT_EQ(ReadInt64(QString::fromLatin1(c.S), index), c.Value) << c.S;
    EXPECT_EQ(StrToInt64Loose(QString::fromLatin1(c.S)), c.Value) << c.S;
  }
  // Reading may begin inside a text: from 3 the digits "12" are taken and the index rests on the
  // semicolon at 5, ready for the caller to handle.
  int index = 3;
  EXPECT_EQ(ReadInt64(QStringLiteral("x;12;"), index), 12);
  EXPECT_EQ(index, 5);
}

TEST(StartsWith, ComparesExactlyWithThePrefixFirst) {
  // The prefix is the first argument and the text the second; swapping them turns the first case
  // into the third, which is false. Case matters, and an empty prefix matches.
  EXPECT_TRUE(StartsWith(QStringLiteral("Log"), QStringLiteral("Logfile")));
  EXPECT_FALSE(StartsWith(QStringLiteral("log"), QStringLiteral("Logfile")));
  EXPECT_FALSE(StartsWith(QStringLiteral("Logfile"), QStringLiteral("Log")));
  EXPECT_TRUE(StartsWith(QString(), QStringLiteral("x")));
}

TEST(CutAtSemicolon, CutsBeforeTheFirstSemicolon) {
  // The blank before the semicolon survives, so a caller that wants a clean path has to trim it
  // separately.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("/home/a ; comment; more"), QStringLiteral("/home/a ")},
      {QStringLiteral(";all comment"), QString()},
      {QStringLiteral("no comment"), QStringLiteral("no comment")},
      {QString(), QString()},
  };
  // The binding copies each pair, which allows the in-place helper to change s while the table
  // stays const.
  for (auto [s, expected] : cases) {
    CutAtSemicolon(s);
    EXPECT_EQ(s, expected);
  }
}

TEST(DropChars, DropsWithinBoundsAndEmptiesBeyondTheLength) {
  const QString s = QStringLiteral("abcd");
  struct Case {
    int N;
    const char* First;
    const char* Last;
  };
  // A negative count acts as 0, and a count at or beyond the length 4 gives an empty string
  // instead of reaching outside the text.
  const std::vector<Case> cases = {
      {-1, "abcd", "abcd"}, {0, "abcd", "abcd"}, {1, "bcd", "abc"},
      {3, "d", "a"},        {4, "", ""},         {5, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DropFirstChars(s, c.N), QLatin1String(c.First)) << c.N;
    EXPECT_EQ(DropLastChars(s, c.N), QLatin1String(c.Last)) << c.N;
  }
}

TEST(RemoveChar, RemovesEveryOccurrence) {
  QString s = QStringLiteral("a-b--c-");
  RemoveChar(s, QLatin1Char('-'));
  EXPECT_EQ(s, QStringLiteral("abc"));
  EXPECT_EQ(RemoveCharF(QStringLiteral("1 000 000"), QLatin1Char(' ')), QStringLiteral("1000000"));
}

TEST(Trim, RemovesOnlyMembersOfTheSetAtTheChosenEnd) {
  // Trimming stops at the first character outside the set: the digits on the far side of "x" stay,
  // and a text made only of set members becomes empty.
  const TCharSet digits{u'0', u'1', u'2'};
  QString start = QStringLiteral("012x210");
  TrimStart(start, digits);
  EXPECT_EQ(start, QStringLiteral("x210"));
  QString end = QStringLiteral("012x210");
  TrimEnd(end, digits);
  EXPECT_EQ(end, QStringLiteral("012x"));
  QString all = QStringLiteral("0120");
  TrimEnd(all, digits);
  EXPECT_EQ(all, QString());
  QString slashes = QStringLiteral("/a//");
  TrimEndChar(slashes, QLatin1Char('/'));
  EXPECT_EQ(slashes, QStringLiteral("/a"));
}

TEST(TrimBlanks, RemovesNulTabLfVtCrAndSpaceAtBothEnds) {
  // The explicit lengths 15 and 2 are needed because the texts contain NUL, where a length search
  // would stop. Form feed and the no-break space are not in the trimmed set; the form feed
  // therefore also shields the space behind it.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringView(u"\0\t\n\v\r x y \0\v\r\n\t", 15).toString(), QStringLiteral("x y")},
      {QStringLiteral("\f x"), QStringLiteral("\f x")},
      {QStringLiteral(" \u00A0 "), QStringLiteral("\u00A0")},
      {QStringView(u"\0\0", 2).toString(), QString()},
      {QString(), QString()},
  };
  for (auto [s, expected] : cases) {
    EXPECT_EQ(TrimBlanksF(s), expected);
    TrimBlanks(s);
    EXPECT_EQ(s, expected);
  }
}

TEST(Quotes, AddAndRemoveOneQuoteAtEachEnd) {
  EXPECT_EQ(AddQuotes(QStringLiteral("a b")), QStringLiteral("\"a b\""));
  EXPECT_EQ(AddQuotes(QString()), QStringLiteral("\"\""));
  // Each end loses at most one quote, and the ends are independent, so an unpaired quote goes too.
  // A lone quote must be removed just once, leaving an empty string, though it is both first and
  // last character.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("\"a b\""), QStringLiteral("a b")},
      {QStringLiteral("\"\"x\"\""), QStringLiteral("\"x\"")},
      {QStringLiteral("\"open"), QStringLiteral("open")},
      {QStringLiteral("close\""), QStringLiteral("close")},
      {QStringLiteral("\""), QString()},
      {QStringLiteral("\"\""), QString()},
      {QStringLiteral("plain"), QStringLiteral("plain")},
  };
  for (auto [s, expected] : cases) {
    EXPECT_EQ(RemoveQuotesF(s), expected) << s.toStdString();
    RemoveQuotes(s);
    EXPECT_EQ(s, expected);
  }
}

TEST(RemoveAccelerators, DropsSingleAmpersandsAndKeepsOneOfADoubledPair) {
  // Pairs are taken from the left: in "&&&x" the first two ampersands give one, and the third is a
  // single one that is dropped. An ampersand at the very end has nothing after it and is dropped
  // as well.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("&File"), QStringLiteral("File")},
      {QStringLiteral("Save &As"), QStringLiteral("Save As")},
      {QStringLiteral("Tom && Jerry"), QStringLiteral("Tom & Jerry")},
      {QStringLiteral("&&&x"), QStringLiteral("&x")},
      {QStringLiteral("end&"), QStringLiteral("end")},
  };
  for (const auto& [s, expected] : cases)
    EXPECT_EQ(RemoveAccelerators(s), expected);
}

TEST(FirstUpper, UpperCasesTheFirstAsciiLetterAndLowersTheRest) {
  // Raising applies to ASCII letters only, so a leading "č" stays small, while the lowering of the
  // remaining letters follows their case in general. "É" is already a capital and is left as it
  // is.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("hELLO wORLD"), QStringLiteral("Hello world")},
      {QStringLiteral("ÉCOLE"), QStringLiteral("École")},
      {QStringLiteral("čAS"), QStringLiteral("čas")},
      {QStringLiteral("1ST"), QStringLiteral("1st")},
      {QStringLiteral("a"), QStringLiteral("A")},
      {QString(), QString()},
  };
  for (const auto& [s, expected] : cases)
    EXPECT_EQ(FirstUpper(s), expected) << s.toStdString();
}

TEST(SpaceBeforeCapitals, SeparatesWordsAtLowerToUpperSteps) {
  // A space goes in only where a lower-case letter is directly followed by a capital. Runs of
  // capitals such as "HTTPServer" stay whole, and the digit in "a1B" does not count as lower case.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("ReadAndWrite"), QStringLiteral("Read And Write")},
      {QStringLiteral("ReadOnly"), QStringLiteral("Read Only")},
      {QStringLiteral("HTTPServer"), QStringLiteral("HTTPServer")},
      {QStringLiteral("fileOK"), QStringLiteral("file OK")},
      {QStringLiteral("a1B"), QStringLiteral("a1B")},
      {QString(), QString()},
  };
  for (const auto& [s, expected] : cases)
    EXPECT_EQ(SpaceBeforeCapitals(s), expected);
}

TEST(PluralSuffix, IsEmptyOnlyForOneAndMinusOne) {
  EXPECT_EQ(PluralSuffix(1), QString());
  EXPECT_EQ(PluralSuffix(-1), QString());
  EXPECT_EQ(PluralSuffix(0), QStringLiteral("s"));
  EXPECT_EQ(PluralSuffix(2), QStringLiteral("s"));
}

TEST(AddPathSeparator, AppendsOneSlashToANonEmptyPath) {
  // An empty path must stay empty, since adding a slash would turn it into the root directory.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("/home/a"), QStringLiteral("/home/a/")},
      {QStringLiteral("/home/a/"), QStringLiteral("/home/a/")},
      {QStringLiteral("/"), QStringLiteral("/")},
      {QString(), QString()},
  };
  for (auto [path, expected] : cases) {
    EXPECT_EQ(AddPathSeparatorF(path), expected);
    AddPathSeparator(path);
    EXPECT_EQ(path, expected);
  }
}

TEST(RemoveTrailingNumber, DropsDigitsAndOneUnderscoreBeforeThem) {
  // The underscore goes only together with digits, and only one of them: "A__3" keeps an
  // underscore and "Show_" is unchanged. Digits inside the name stay, as in "N512B1".
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("Sort_2"), QStringLiteral("Sort")},
      {QStringLiteral("Item12"), QStringLiteral("Item")},
      {QStringLiteral("12"), QString()},
      {QStringLiteral("A__3"), QStringLiteral("A_")},
      {QStringLiteral("Exit"), QStringLiteral("Exit")},
      {QStringLiteral("Show_"), QStringLiteral("Show_")},
      {QStringLiteral("_5"), QString()},
      {QStringLiteral("N512B1"), QStringLiteral("N512B")},
  };
  for (const auto& [s, expected] : cases)
    EXPECT_EQ(RemoveTrailingNumber(s), expected) << s.toStdString();
}

TEST(ComponentKeyName, RemovesAControlPrefixOrElseTheTrailingNumber) {
  // The two rules are alternatives, with the prefix tried first and matched regardless of case, as
  // "MEMOPaths" shows. "CheckBox" is not a removed prefix, so "CheckBoxHidden2" falls through to
  // the number rule and keeps its front.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("ComboBoxSort"), QStringLiteral("Sort")},
      {QStringLiteral("DButtonStart"), QStringLiteral("Start")},
      {QStringLiteral("ButtonStop"), QStringLiteral("Stop")},
      {QStringLiteral("EditClusterSize"), QStringLiteral("ClusterSize")},
      {QStringLiteral("MEMOPaths"), QStringLiteral("Paths")},
      {QStringLiteral("CheckBoxHidden2"), QStringLiteral("CheckBoxHidden")},
      {QStringLiteral("Sort_2"), QStringLiteral("Sort")},
  };
  for (const auto& [s, expected] : cases)
    EXPECT_EQ(ComponentKeyName(s), expected) << s.toStdString();
}

TEST(MakeIdentifier, KeepsLettersDigitsAndUnderscoresAndStartsWithALetter) {
  // Only ASCII letters, digits and underscores survive. "N" is put in front when the result would
  // be empty or start with a digit, whereas a leading underscore is accepted.
  const std::vector<std::pair<QString, QString>> cases = {
      {QString(), QStringLiteral("N")},
      {QStringLiteral("1st value"), QStringLiteral("N1stvalue")},
      {QStringLiteral("Read Only"), QStringLiteral("ReadOnly")},
      {QStringLiteral("_x"), QStringLiteral("_x")},
      {QStringLiteral("Žluť-1"), QStringLiteral("lu1")},
      {QStringLiteral("?!"), QStringLiteral("N")},
  };
  for (const auto& [s, expected] : cases)
    EXPECT_EQ(MakeIdentifier(s), expected) << s.toStdString();
}

TEST(HashText, MultipliesBy31PerCodeUnitWithWrapAround) {
  EXPECT_EQ(HashText(QString()), 0U);
  EXPECT_EQ(HashText(QStringLiteral("a")), 97U);
  EXPECT_EQ(HashText(QStringLiteral("ab")), 97U * 31U + 98U);
  // Java's String.hashCode uses the same rule: "polygenelubricants" hashes to
  // Integer.MIN_VALUE there.
  EXPECT_EQ(HashText(QStringLiteral("polygenelubricants")), 0x80000000U);
  std::uint32_t expected = 0;
  // The range loop over a literal also visits its terminating NUL, which the test skips because a
  // further step would multiply the hash by 31 once more. The emoji counts as two UTF-16 units,
  // and unsigned arithmetic wraps modulo 2^32.
  for (const char16_t c : u"\u010D\U0001F600 long enough to wrap around several times")
    if (c != 0)
      expected = expected * 31U + c;
  EXPECT_EQ(HashText(QStringLiteral("\u010D\U0001F600 long enough to wrap around several times")),
            expected);
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanningInsertedText) {
  struct Case {
    const char* S;
    const char* Find;
    const char* Replace;
    const char* Expected;
  };
  // Matches are taken from the left without overlap, so "aaa" gives "ba". The case that replaces
  // "ab" with "abab" would never finish if inserted text were searched again. An empty search text
  // changes nothing.
  const std::vector<Case> cases = {
      {"a.b.c", ".", "..", "a..b..c"},    {"aaa", "aa", "b", "ba"}, {"xyz", "y", "", "xz"},
      {"abab", "ab", "abab", "abababab"}, {"abc", "", "-", "abc"},  {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    QString s = QString::fromLatin1(c.S);
    EXPECT_EQ(ReplaceF(s, QLatin1String(c.Find), QLatin1String(c.Replace)),
              QLatin1String(c.Expected));
    ReplaceAll(s, QLatin1String(c.Find), QLatin1String(c.Replace));
    EXPECT_EQ(s, QLatin1String(c.Expected)) << c.S;
  }
}

TEST(ReplaceMulti, ReplacesInOnePassWithTheFirstListedWinningAndTheResetRule) {
  struct Case {
    const char* S;
    QStringList Finds;
    QStringList Replaces;
    const char* Expected;
  };
  // In "aab" the second "a" clears the progress made by the first, and the "b" then meets a search
  // text waiting for "a". In "aabab" the third "a" starts a fresh match that completes. An empty
  // search text is passed over, and a search text without a replacement partner is deleted.
  const std::vector<Case> cases = {
      {"%1 and %2", {"%1", "%2"}, {"one", "two"}, "one and two"},
      // Inserted text is not scanned again.
      {"ab", {"a", "b"}, {"b", "c"}, "bc"},
      // Both complete at the "c": the first listed wins.
      {"abc", {"bc", "abc"}, {"1", "2"}, "a1"},
      {"abc", {"abc", "bc"}, {"2", "1"}, "2"},
      // Reset rule: the second "a" breaks "ab" and is not tried as its start again.
      {"aab", {"ab"}, {"X"}, "aab"},
      {"aabab", {"ab"}, {"X"}, "aabX"},
      // After a replacement every search text starts afresh.
      {"abcd", {"ab", "bcd"}, {"X", "Y"}, "Xcd"},
      {"x", {"", "x"}, {"E", "y"}, "y"},
      {"ab", {"b"}, {}, "a"},
  };
  for (const Case& c : cases) {
    QString s = QString::fromLatin1(c.S);
    ReplaceMulti(s, c.Finds, c.Replaces);
    EXPECT_EQ(s, QLatin1String(c.Expected)) << c.S;
  }
}

constexpr const char* FileModeValueNames[] = {"fmReadOnly", "fmWriteOnly", "fmReadAndWrite",
                                              "fmAppend"};

TEST(EnumNames, DropTheTwoLetterPrefixAndOptionallySpaceTheWords) {
  // The prefix is cut by length, not by content, so value names need exactly two leading
  // characters that may be lost.
  EXPECT_EQ(EnumNames(FileModeValueNames),
            (QStringList{QStringLiteral("ReadOnly"), QStringLiteral("WriteOnly"),
                         QStringLiteral("ReadAndWrite"), QStringLiteral("Append")}));
  EXPECT_EQ(EnumNamesSpaced(FileModeValueNames),
            (QStringList{QStringLiteral("Read Only"), QStringLiteral("Write Only"),
                         QStringLiteral("Read And Write"), QStringLiteral("Append")}));
  EXPECT_EQ(EnumNamesSpaced({"mlFatalError", "mlNone"}),
            (QStringList{QStringLiteral("Fatal Error"), QStringLiteral("None")}));
  // A name shorter than the prefix gives an empty entry, which keeps the list aligned with the
  // values.
  EXPECT_EQ(EnumNames({"x"}), QStringList{QString()});
}

} // namespace
} // namespace tallyra
