/*
 * Checks the conversion of numbers, sizes, durations, dates and masks to text, and the reading of
 * locale formats. The tests run through tables of inputs and exact texts in three forms: ofIO
 * without digit grouping, ofPlain with fixed separators, and ofDisplay, which follows the formats
 * put in place by a LocaleScope. UseThousandSeparator, NumericBase and the output translation are
 * global, so a test that changes one must set it back before it ends, or later tests get other
 * texts.
 */
#include "text/uOutputFormat.h"

#include "support/LocaleScope.h"
#include "support/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace tallyra {
namespace {

// NumToText and FormatMasked treat both ends of the range as marks for an overflow, not as
// numbers. SizeToText does accept them.
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

using test::LocaleScope;

// "," decimal, a space between groups of three (the Czech and French style).
TLocaleFormats SpaceAndComma() {
  TLocaleFormats f;
  f.DecimalSep = QStringLiteral(",");
  f.ThousandSep = QStringLiteral(" ");
  f.ThousandGroup = 3;
  // Zero leaves the fraction in one piece: 123456789 with six decimals is 123,456789.
  f.FractionGroup = 0;
  f.LeadingZero = 1;
  f.TimeSep = QStringLiteral(":");
  f.ListSep = QStringLiteral(";");
  return f;
}

// Grouping "3;2": groups of three in the integer part and of two in the fraction.
TLocaleFormats GroupingThreeTwo() {
  TLocaleFormats f;
  f.DecimalSep = QStringLiteral(".");
  f.ThousandSep = QStringLiteral("'");
  f.ThousandGroup = 3;
  f.FractionGroup = 2;
  // Drops the zero before the decimal separator, so 5 with two decimals is .05.
  f.LeadingZero = 0;
  f.NegativeSign = QStringLiteral("~");
  // Puts the sign directly behind the number, as in 12'345.67~.
  f.NegativeFormat = 3;
  f.TimeSep = QStringLiteral(".");
  f.ListSep = QStringLiteral(",");
  return f;
}

// Value is a whole number scaled by a power of ten, and Decimals says how many of its digits form
// the fraction. A negative Decimals uses the same scale but drops trailing zeros: 1234500 with -2
// is 12345.00 and is written as 12,345.
struct NumCase {
  std::int64_t Value;
  int Decimals;
  TOutputFormat Format;
  const char* Text;
};

TEST(NumToText, GivesTheExactTextsOfTheFixedForms) {
  // ofPlain also groups the fraction, counted from the decimal point: 123456789 with 6 decimals is
  // 123.456,789. Int64Min + 1 is the lowest value that is still written as a number.
  const NumCase cases[] = {
      {0, 0, ofIO, "0"},
      {1234567, 0, ofIO, "1234567"},
      {1234567, 0, ofPlain, "1,234,567"},
      {-1234567, 2, ofIO, "-12345.67"},
      {-1234567, 2, ofPlain, "-12,345.67"},
      {1234567, -3, ofPlain, "1,234.567"},
      {1234500, -2, ofPlain, "12,345"},
      {100, -2, ofPlain, "1"},
      {5, 3, ofPlain, "0.005"},
      {0, 2, ofPlain, "0.00"},
      {0, -2, ofPlain, "0"},
      {123456789, 6, ofPlain, "123.456,789"},
      {123, 0, ofPlain, "123"},
      {1234, 0, ofPlain, "1,234"},
      {-5, 0, ofPlain, "-5"},
      {45, 2, ofIO, "0.45"},
      {1234567, 2, ofIO, "12345.67"},
      {1200, -3, ofIO, "1.2"},
      {Int64Max, 0, ofIO, "Out of 64-bit range"},
      {Int64Min, 0, ofPlain, "Out of 64-bit range"},
      {Int64Max, 2, ofDisplay, "Out of 64-bit range"},
      {Int64Min + 1, 0, ofIO, "-9223372036854775807"},
  };
  for (const NumCase& c : cases)
    EXPECT_EQ(NumToText(c.Value, c.Decimals, c.Format), QString::fromUtf8(c.Text))
        << c.Value << " " << c.Decimals << " " << int(c.Format);
}

TEST(NumToText, ThirtyTwoBitOverloadsGiveTheSameText) {
  // Without a count of decimals the format moves up to the second place.
  EXPECT_EQ(NumToText(std::int32_t{-1234567}, ofPlain), QStringLiteral("-1,234,567"));
  EXPECT_EQ(NumToText(std::int32_t{1234567}, 2, ofPlain), QStringLiteral("12,345.67"));
}

TEST(NumToText, DisplayFormFollowsTheInjectedLocale) {
  {
    // The braces end this scope before the next one starts, so the two sets of formats never
    // overlap.
    LocaleScope scope(SpaceAndComma());
    const NumCase cases[] = {
        {1234567, 2, ofDisplay, "12 345,67"},
        {1234567, 0, ofDisplay, "1 234 567"},
        {5, 2, ofDisplay, "0,05"},
        {-1234567, 2, ofDisplay, "-12 345,67"},
        {123456789, 6, ofDisplay, "123,456789"},
    };
    for (const NumCase& c : cases)
      EXPECT_EQ(NumToText(c.Value, c.Decimals, c.Format), QString::fromUtf8(c.Text)) << c.Value;
  }
  {
    LocaleScope scope(GroupingThreeTwo());
    // Fraction groups start at the decimal point, so six digits split as 45'67'89, while groups in
    // the integer part are counted from its right end.
    const NumCase cases[] = {
        {1234567, 0, ofDisplay, "1'234'567"},
        {123456789, 6, ofDisplay, "123.45'67'89"},
        {5, 2, ofDisplay, ".05"}, // no leading zero in this locale
        {0, 2, ofDisplay, ".00"}, // fraction digits written: still none
        {0, -2, ofDisplay, "0"},  // no fraction digit: the zero stays
        {-1234567, 2, ofDisplay, "12'345.67~"},
    };
    for (const NumCase& c : cases)
      EXPECT_EQ(NumToText(c.Value, c.Decimals, c.Format), QString::fromUtf8(c.Text)) << c.Value;
  }
}

TEST(NumToText, ThousandSeparatorSwitchAndBaseApplyToEveryForm) {
  // Switches grouping off even for ofPlain, which otherwise has it. The checks do not stop the
  // test when they fail, so the lines that restore the globals are still reached.
  UseThousandSeparator = false;
  EXPECT_EQ(NumToText(std::int64_t{1234567}, 2, ofPlain), QStringLiteral("12345.67"));
  UseThousandSeparator = true;
  NumericBase = 16;
  EXPECT_EQ(NumToText(std::int64_t{255}, 0, ofIO), QStringLiteral("FF"));
  // Hexadecimal digits are grouped in threes as well: -0x12345 becomes -12,345.
  EXPECT_EQ(NumToText(std::int64_t{-0x12345}, 0, ofPlain), QStringLiteral("-12,345"));
  NumericBase = 10;
}

TEST(AddNegativeSign, PlacesTheSignByTheLocaleMode) {
  TLocaleFormats f;
  f.NegativeSign = QStringLiteral("-");
  // Mode 0 uses parentheses in place of the sign, 1 and 2 put it in front, 3 and 4 behind, and the
  // even ones of these four add a space. The unknown mode 9 behaves like 1.
  const std::pair<int, const char*> cases[] = {{0, "(5)"}, {1, "-5"},  {2, "- 5"},
                                               {3, "5-"},  {4, "5 -"}, {9, "-5"}};
  for (const auto& [mode, text] : cases) {
    f.NegativeFormat = mode;
    LocaleScope scope(f);
    EXPECT_EQ(AddNegativeSign(QStringLiteral("5"), ofDisplay), QString::fromUtf8(text)) << mode;
    // The other two forms keep a leading minus in every mode, so written data does not depend on
    // the locale.
    EXPECT_EQ(AddNegativeSign(QStringLiteral("5"), ofIO), QStringLiteral("-5"));
    EXPECT_EQ(AddNegativeSign(QStringLiteral("5"), ofPlain), QStringLiteral("-5"));
  }
}

TEST(FloatToText, WritesAsManyDigitsAsTheValueNeeds) {
  // A double widened to long double keeps its error. For 0.3 that is about 1.1e-17 and shows in
  // the text, for 0.1 it is about 5.6e-18 and the text is still 0.1. Infinity and NaN give the
  // same message as a value that is too large.
  const std::tuple<long double, TOutputFormat, const char*> cases[] = {
      {1.5L, ofIO, "1.5"},
      {2.0L, ofIO, "2"},
      {0.25L, ofIO, "0.25"},
      {0.3L, ofIO, "0.3"},
      {static_cast<long double>(0.3), ofIO, "0.299999999999999989"},
      {static_cast<long double>(0.1), ofIO, "0.1"},
      {1000.0L, ofPlain, "1,000"},
      {1000.0L, ofIO, "1000"},
      {-2.5L, ofIO, "-2.5"},
      {0.0L, ofIO, "0"},
      {1234.5L, ofPlain, "1,234.5"},
      {1e30L, ofIO, "Out of 64-bit range"},
      {std::numeric_limits<long double>::infinity(), ofIO, "Out of 64-bit range"},
      {std::numeric_limits<long double>::quiet_NaN(), ofIO, "Out of 64-bit range"},
  };
  for (const auto& [value, format, text] : cases)
    EXPECT_EQ(FloatToText(value, format), QString::fromUtf8(text)) << static_cast<double>(value);

  LocaleScope scope(SpaceAndComma());
  EXPECT_EQ(FloatToText(1234.5L, ofDisplay), QStringLiteral("1 234,5"));
  EXPECT_EQ(FloatToText(1000.0L, ofDisplay), QStringLiteral("1 000"));
}

TEST(SizeToText, ChoosesTheUnitBeforeDividing) {
  // The unit comes from the unrounded size: 1048064 bytes are 1023.5 KiB, which rounds to 1024 KiB
  // and does not move on to 1 MiB. The decimals shrink as the number grows: 10234 bytes are 9.99
  // KiB, but 102911 are 100 KiB. Halves round up, so 102912 bytes, exactly 100.5 KiB, give 101.
  // Int64Min has no positive counterpart in 64 bits, yet must still give -8 EiB.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1023 bytes"},
      {1024, "1 KiB"},
      {1536, "1.5 KiB"},
      {10234, "9.99 KiB"},
      {10235, "10 KiB"},
      {10752, "10.5 KiB"},
      {102911, "100 KiB"},
      {102912, "101 KiB"},
      {1048064, "1024 KiB"},
      {1048576, "1 MiB"},
      {5366336, "5.12 MiB"},
      {1610612736, "1.5 GiB"},
      {std::int64_t{1} << 40, "1 TiB"},
      {std::int64_t{1} << 50, "1 PiB"},
      {std::int64_t{1} << 60, "1 EiB"},
      {Int64Max, "8 EiB"},
      {-1536, "-1.5 KiB"},
      {-1, "-1 byte"},
      {Int64Min, "-8 EiB"},
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(SizeToText(bytes, ofIO), QString::fromUtf8(text)) << bytes;
  EXPECT_EQ(SizeToText(1023, ofPlain), QStringLiteral("1,023 bytes"));
  EXPECT_EQ(SizeToText(1048064, ofPlain), QStringLiteral("1,024 KiB"));

  LocaleScope scope(SpaceAndComma());
  EXPECT_EQ(SizeToText(1536, ofDisplay), QStringLiteral("1,5 KiB"));
  EXPECT_EQ(SizeToText(-1536, ofDisplay), QStringLiteral("-1,5 KiB"));
}

TEST(SplitMs, SplitsAndCapsLongDurations) {
  std::uint32_t h = 0, m = 0, s = 0, ms = 0;
  SplitMs(3723004, h, m, s, ms);
  EXPECT_EQ((std::tuple{h, m, s, ms}), (std::tuple{1u, 2u, 3u, 4u}));
  // 4294967294 whole seconds are 1193046 hours, 28 minutes and 14 seconds. One millisecond later
  // the seconds reach the largest 32-bit value and the result falls back to the cap of
  // 999:59:59.999, so a longer duration can give a smaller result.
  SplitMs(4294967294999ULL, h, m, s, ms);
  EXPECT_EQ((std::tuple{h, m, s, ms}), (std::tuple{1193046u, 28u, 14u, 999u}));
  SplitMs(4294967295000ULL, h, m, s, ms);
  EXPECT_EQ((std::tuple{h, m, s, ms}), (std::tuple{999u, 59u, 59u, 999u}));
}

TEST(MsToText, GivesTheExactTextsOfEveryLayout) {
  // tdAuto writes bare seconds below one minute, tdShort keeps the minutes, tdLong adds the hours
  // and tdFixed pads them to two digits. A negative count of decimals drops trailing zeros: 5040
  // ms with -1 leaves a single 0 and so no fraction. tdDays skips parts that are zero and counts
  // 365 days to a year: 34560000000 ms are 400 days, that is 1 year and 5 weeks. Four decimals,
  // more than milliseconds offer, write no fraction.
  const std::tuple<std::int64_t, TTimeDisplay, int, const char*> cases[] = {
      {0, tdAuto, 0, "0"},
      {0, tdAuto, 3, "0.000"},
      {5123, tdAuto, 3, "5.123"},
      {5120, tdAuto, -3, "5.12"},
      {5000, tdAuto, -3, "5"},
      {59999, tdAuto, 3, "59.999"},
      {60000, tdAuto, 3, "1:00.000"},
      {65432, tdAuto, 0, "1:05"},
      {5500, tdShort, -1, "0:05.5"},
      {5040, tdShort, -1, "0:05"},
      {5040, tdShort, 1, "0:05.0"},
      {3723004, tdShort, 3, "1:02:03.004"},
      {3723000, tdLong, -3, "1:02:03"},
      {5050, tdLong, -2, "0:00:05.05"},
      {5, tdLong, -2, "0:00:00"},
      {3723004, tdFixed, 3, "01:02:03.004"},
      {45296789, tdFixed, -3, "12:34:56.789"},
      {90061001, tdDays, 3, "1 day; 1:01:01.001"},
      {694800000, tdDays, 0, "1 week; 1 day; 1:00:00"},
      {172800000, tdDays, -3, "2 days; 0:00:00"},
      {34560000000, tdDays, 0, "1 year; 5 weeks; 0:00:00"},
      {86400001, tdDays, 0, "1 day; 0:00:00"},
      {-65432, tdShort, 0, "-1:05"},
      {4294967295000, tdLong, 3, "999:59:59.999"},
      {360000000, tdShort, 0, "100:00:00"},
      {360000000, tdFixed, 0, "100:00:00"},
      {3723050, tdLong, 2, "1:02:03.05"},
      {3723050, tdLong, 0, "1:02:03"},
      {3723000, tdLong, 4, "1:02:03"},
  };
  for (const auto& [ms, display, decimals, text] : cases)
    EXPECT_EQ(MsToText(ms, display, decimals, ofIO), QString::fromUtf8(text))
        << ms << " " << int(display) << " " << decimals;
}

TEST(MsToText, DisplayFormUsesLocaleSeparatorsAndTranslatedWords) {
  LocaleScope scope(GroupingThreeTwo());
  EXPECT_EQ(MsToText(3723004, tdLong, 3, ofDisplay), QStringLiteral("1.02.03.004"));
  // The list separator of the locale joins the days to the time without a space, unlike the fixed
  // "; " of ofIO.
  EXPECT_EQ(MsToText(90061001, tdDays, 0, ofDisplay), QStringLiteral("1 day,1.01.01"));

  // The translation gets one word at a time and returns the others unchanged. Words for days are
  // translated even in ofIO, unlike the byte unit.
  SetOutputTranslation([](const QString& word) {
    return word == QStringLiteral("days") ? QStringLiteral("dny") : word;
  });
  EXPECT_EQ(MsToText(172800000, tdDays, 0, ofIO), QStringLiteral("2 dny; 0:00:00"));
  // A null function brings back the English words and keeps the translation from leaking into
  // later tests.
  SetOutputTranslation(nullptr);
  EXPECT_EQ(MsToText(172800000, tdDays, 0, ofIO), QStringLiteral("2 days; 0:00:00"));
}

TEST(SizeToText, TheByteUnitIsTranslatedForTheUserOnly) {
  SetOutputTranslation([](const QString& word) {
    return word == QStringLiteral("bytes")  ? QStringLiteral("Bytes")
           : word == QStringLiteral("byte") ? QStringLiteral("Byte")
                                            : word;
  });
  EXPECT_EQ(SizeToText(5, ofDisplay), QStringLiteral("5 Bytes"));
  // Singular and plural are looked up as separate words, so a translation has to supply both.
  EXPECT_EQ(SizeToText(1, ofDisplay), QStringLiteral("1 Byte"));
  // Files and scripts keep the English word.
  EXPECT_EQ(SizeToText(5, ofIO), QStringLiteral("5 bytes"));
  EXPECT_EQ(SizeToText(5, ofPlain), QStringLiteral("5 bytes"));
  SetOutputTranslation(nullptr);
  EXPECT_EQ(SizeToText(5, ofDisplay), QStringLiteral("5 bytes"));
}

TEST(FormatMasked, FillsTheMaskFromTheRight) {
  // Digits fill the mask from its right end and those that do not fit are lost: 123 in 00 gives
  // 23. A # writes a space for a zero that is not needed, and a separator beside it goes blank
  // too, so 12 in #,##0 has three spaces in front. In a fraction this affects trailing zeros: 150
  // in #.## gives 1.5 and a space. A + shows either sign, while - leaves a space for positive
  // values.
  const std::tuple<const char*, std::int64_t, const char*> cases[] = {
      {"00", 5, "05"},
      {"000", 7, "007"},
      {"0000", 2010, "2010"},
      {"00", 123, "23"},
      {"##0", 5, "  5"},
      {"#,##0", 1234, "1,234"},
      {"#,##0", 12, "   12"},
      {"+000", 12, "+012"},
      {"+000", -12, "-012"},
      {"-00", 7, " 07"},
      {"0.00", 5, "0.05"},
      {"#.##", 150, "1.5 "},
      {"#.##", 0, "    "},
      {"0x00", 7, "007"}, // unknown mask characters write nothing
      {"00", Int64Max, "Out of 64-bit range"},
      {"00", Int64Min, "Out of 64-bit range"},
  };
  for (const auto& [mask, value, text] : cases)
    EXPECT_EQ(FormatMasked(QString::fromUtf8(mask), value), QString::fromUtf8(text))
        << mask << " " << value;
}

TEST(FormatMasked, HexadecimalColoursWithoutSeparators) {
  // The mask takes its digits in the current base, so 255 fills two places with FF and the rest
  // with zeros.
  NumericBase = 16;
  UseThousandSeparator = false;
  EXPECT_EQ(FormatMasked(QStringLiteral("00000000"), 255), QStringLiteral("000000FF"));
  EXPECT_EQ(FormatMasked(QStringLiteral("00000000"), 16777215), QStringLiteral("00FFFFFF"));
  NumericBase = 10;
  UseThousandSeparator = true;
}

TEST(NumToBase, WritesDigitsMostSignificantFirst) {
  // Zero has to give one digit, not an empty text.
  EXPECT_EQ(NumToBase(0, 2), QStringLiteral("0"));
  EXPECT_EQ(NumToBase(5, 2), QStringLiteral("101"));
  EXPECT_EQ(NumToBase(255, 16), QStringLiteral("FF"));
  EXPECT_EQ(NumToBase(35, 36), QStringLiteral("Z"));
  // The argument is unsigned, so all 64 bits count as magnitude and no sign appears.
  EXPECT_EQ(NumToBase(~0ULL, 16), QStringLiteral("FFFFFFFFFFFFFFFF"));
  EXPECT_EQ(NumToBase(~0ULL, 10), QStringLiteral("18446744073709551615"));
}

TEST(DateAndTimeTexts, MachineFormsAreStable) {
  // A date counts whole days and a time is a fraction of a day, so the two can be added, and 0.5
  // is noon.
  const TDateTime day = EncodeDate(2010, 5, 7);
  const TDateTime time = EncodeTime(12, 30, 5, 500);
  EXPECT_EQ(DateToText(day, ofIO), QStringLiteral("2010-05-07"));
  // A date of 0 means no date and gives an empty text. As a time, 0 is midnight and is written
  // out.
  EXPECT_EQ(DateToText(0, ofIO), QString());
  EXPECT_EQ(DateToText(0, ofDisplay), QString());
  EXPECT_EQ(DateTimeToText(0, 0, ofIO), QString());
  EXPECT_EQ(TimeToText(0.5, 0, ofIO), QStringLiteral("12:00:00"));
  EXPECT_EQ(TimeToText(0, 0, ofIO), QStringLiteral("00:00:00"));
  EXPECT_EQ(TimeToText(time, -3, ofIO), QStringLiteral("12:30:05.5"));
  EXPECT_EQ(TimeToText(time, 3, ofIO), QStringLiteral("12:30:05.500"));
  EXPECT_EQ(DateTimeToText(day + time, -3, ofIO), QStringLiteral("2010-05-07 12:30:05.5"));
  // Without decimals the milliseconds are cut, not rounded.
  EXPECT_EQ(DateTimeToText(day + time, 0, ofIO), QStringLiteral("2010-05-07 12:30:05"));
}

TEST(DateAndTimeTexts, DisplayFormsUseTheLocaleFormats) {
  TLocaleFormats f = SpaceAndComma();
  f.Locale = QLocale(QLocale::Czech, QLocale::CzechRepublic);
  f.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  // A single H leaves the hour unpadded, so half past nine starts with 9, where the ofIO form has
  // two digits.
  f.LongTimeFormat = QStringLiteral("H:mm:ss");
  LocaleScope scope(f);
  const TDateTime value = EncodeDate(2010, 5, 7) + EncodeTime(9, 30, 5, 0);
  EXPECT_EQ(DateToText(value, ofDisplay), QStringLiteral("07.05.2010"));
  EXPECT_EQ(TimeToText(value, 0, ofDisplay), QStringLiteral("9:30:05"));
  EXPECT_EQ(DateTimeToText(value, 0, ofDisplay), QStringLiteral("07.05.2010 9:30:05"));
  // A date the calendar cannot hold is "unknown", not a crash.
  EXPECT_EQ(DateToText(1e12, ofDisplay), QStringLiteral("unknown"));
}

TEST(LocaleFormats, GroupingOfTheCLibraryBecomesIntegerAndFractionGroups) {
  // In the grouping of the C library each byte is a group size, the end of the string repeats the
  // last size, and CHAR_MAX stops grouping. The text form marks repetition with a closing 0, so
  // this array gives "3" and not "3;0".
  const char noMore[] = {3, CHAR_MAX, 0};
  const std::tuple<const char*, const char*, int, int> cases[] = {
      {nullptr, "0", 0, 0},    {"", "0", 0, 0},     {"\3\3", "3;0", 3, 0}, {"\3", "3;0", 3, 0},
      {"\3\2", "3;2;0", 3, 2}, {noMore, "3", 3, 0}, {"\4", "4;0", 4, 0},
  };
  for (const auto& [c, text, integer, fraction] : cases) {
    EXPECT_EQ(GroupingText(c), QString::fromUtf8(text));
    // Starting at -1, which is no valid result, shows up a value that SplitGrouping fails to
    // write.
    int g1 = -1, g2 = -1;
    SplitGrouping(GroupingText(c), g1, g2);
    EXPECT_EQ(g1, integer) << text;
    EXPECT_EQ(g2, fraction) << text;
  }
  // Parts that are not numbers fall back separately: an unreadable integer group becomes 3, an
  // unreadable fraction group becomes 0.
  const std::tuple<const char*, int, int> splits[] = {
      {"3;0", 3, 0}, {"3;2;0", 3, 2}, {"3", 3, 0}, {"0", 0, 0}, {"x;y", 3, 0}, {"3;x", 3, 0}};
  for (const auto& [text, integer, fraction] : splits) {
    int g1 = -1, g2 = -1;
    SplitGrouping(QString::fromUtf8(text), g1, g2);
    EXPECT_EQ(std::pair(g1, g2), std::pair(integer, fraction)) << text;
  }
}

TEST(LocaleFormats, ItemsAreReadFromAQLocale) {
  // The group sizes come from the second argument, in the byte form of the C library, and the
  // other items from the QLocale.
  const TLocaleFormats german =
      LocaleFormatsFrom(QLocale(QLocale::German, QLocale::Germany), "\3\3");
  EXPECT_EQ(german.DecimalSep, QStringLiteral(","));
  EXPECT_EQ(german.ThousandSep, QStringLiteral("."));
  EXPECT_EQ(german.ThousandGroup, 3);
  EXPECT_EQ(german.FractionGroup, 0);
  EXPECT_EQ(german.NegativeFormat, 1);
  EXPECT_EQ(german.LeadingZero, 1);
  EXPECT_EQ(german.TimeSep, QStringLiteral(":"));
  // In Qt formats t stands for the time zone, which must be gone from the stored format.
  EXPECT_FALSE(german.LongTimeFormat.contains(QLatin1Char('t')));

  // An empty grouping string means no groups, whatever separator the locale has.
  const TLocaleFormats c = LocaleFormatsFrom(QLocale::c(), "");
  EXPECT_EQ(c.DecimalSep, QStringLiteral("."));
  EXPECT_EQ(c.ThousandGroup, 0);
  EXPECT_EQ(c.NegativeSign, QStringLiteral("-"));
  EXPECT_EQ(c.ListSep, QStringLiteral(";"));
}

// The separator and the long time format are read by hand; every locale Qt knows must give
// what the plain regular expressions give.
TEST(LocaleFormats, TimeItemsOfEveryLocaleMatchTheirPatterns) {
  // Captures what stands between the hours and the next format letter, quote or space: for HH:mm
  // that is the colon.
  const QRegularExpression hoursThenSeparator(QStringLiteral("[hH]+([^hHmMsSaApPt' ]+)"));
  // The word boundaries limit this to a run of t standing alone, together with the blanks before
  // it: HH:mm:ss t becomes HH:mm:ss.
  const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
  const QList<QLocale> locales =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  // Without this check an empty or very short list would let the loop pass while testing next to
  // nothing.
  ASSERT_GT(locales.size(), 100);
  for (const QLocale& locale : locales) {
    const TLocaleFormats f = LocaleFormatsFrom(locale, "\3");
    const QRegularExpressionMatch separator =
        hoursThenSeparator.match(locale.timeFormat(QLocale::ShortFormat));
    // Where the pattern finds nothing, the separator must keep the value of a default
    // TLocaleFormats.
    EXPECT_EQ(f.TimeSep, separator.hasMatch() && !separator.captured(1).isEmpty()
                             ? separator.captured(1)
                             : TLocaleFormats().TimeSep)
        << qPrintable(locale.name());
    // Trimming is needed for formats that begin with the zone, where the blank behind it is left
    // over.
    const QString longTime = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    EXPECT_EQ(f.LongTimeFormat, longTime.isEmpty() ? TLocaleFormats().LongTimeFormat : longTime)
        << qPrintable(locale.name());
  }
}

} // namespace
} // namespace tallyra
