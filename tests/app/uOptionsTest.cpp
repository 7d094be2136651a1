/*
 * Checks option tables, in which a row's type, default and range decide how a value is read from
 * an ini file or written to it. MakeOption builds the rows, and ReadStored sends one stored text
 * through RWOptionsTable, whose bool argument is true for writing and false for reading. Rows and
 * TParam values belong together by position. The key in the file is the option's Name, so names
 * must be set, directly or by InitOptionNames, before a table meets a file.
 */
#include "app/uOptions.h"

#include "storage/uDIniFile.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <array>

namespace tallyra {
namespace {

// Rows made here share the name Key, which is enough for a single row. Several rows need
// InitOptionNames before they go to a file, or they would all use the same entry.
TOption MakeOption(TVisualStyle Typ, std::int32_t Default, std::int32_t Minimum = 0,
                   std::int32_t Maximum = 0, const QString& DefaultStr = {}) {
  TOption option = OptionRow(Typ, Default, Minimum, Maximum, DefaultStr);
  option.Name = QStringLiteral("Key");
  return option;
}

// One option read from a file that holds Key=Stored (or no key at all).
TParam ReadStored(const TOption& Option, const char* Stored) {
  test::TempTree tree;
  std::string content = "\r\n[S]\r\n";
  if (Stored != nullptr)
    content += std::string("Key=") + Stored + "\r\n";
  TDIniFile ini(tree.WriteFile("o.ini", content));
  std::array<TParam, 1> params;
  // The parameter starts with a non-zero filling rather than cleared, so that an expected 0 has to
  // come from the read.
  params[0].ExNum = 0x7777777777;
  RWOptionsTable(std::span(&Option, 1), params, false, QStringLiteral("S"), ini);
  return params[0];
}

struct NumberCase {
  const char* Name;
  TVisualStyle Typ;
  const char* Stored;
  std::int32_t Expected;
};

class OptionsTableReadsNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(OptionsTableReadsNumbers, IntoTheOptionsRange) {
  const NumberCase& c = GetParam();
  // Number rows have default 14 and range 0 to 365, so 999 becomes 365 and -5 becomes 0; only a
  // missing key gives 14. For a check, 1 and -1 both read as 1, while 2 reads as 0.
  const TOption option = c.Typ == vsCheck ? MakeOption(vsCheck, 1) : MakeOption(c.Typ, 14, 0, 365);
  EXPECT_EQ(ReadStored(option, c.Stored).Num, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionsTableReadsNumbers,
                         ::testing::Values(NumberCase{"CheckOne", vsCheck, "1", 1},
                                           NumberCase{"CheckMinusOne", vsCheck, "-1", 1},
                                           NumberCase{"CheckZero", vsCheck, "0", 0},
                                           NumberCase{"CheckTwoIsOff", vsCheck, "2", 0},
                                           NumberCase{"CheckMissingIsDefault", vsCheck, nullptr, 1},
                                           NumberCase{"SpinAboveMaximum", vsSpin, "999", 365},
                                           NumberCase{"SpinBelowMinimum", vsSpin, "-5", 0},
                                           NumberCase{"SpinInside", vsSpin, "30", 30},
                                           NumberCase{"SpinMissingIsDefault", vsSpin, nullptr, 14},
                                           NumberCase{"TimeAboveMaximum", vsTime, "100000", 365}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(OptionsTable, ColourKeepsNegativeSystemColours) {
  std::array<TOption, 1> options = {MakeOption(vsColor, 0)};
  const char* const names[] = {"goWindowBackgroundColor"};
  // Called for its effect on the range: the colour row starts with 0 to 0 and gets the full 32-bit
  // range, which has room for -16777201 (0xFF00000F read as signed).
  InitOptionNames(names, options);
  // The name goes back to Key because ReadStored writes that key; under WindowBackgroundColor the
  // stored number would not be found.
  options[0].Name = QStringLiteral("Key");
  EXPECT_EQ(ReadStored(options[0], "-16777201").Num, -16777201);
}

TEST(OptionsTable, InitOptionNamesDropsThePrefixAndOpensColourRanges) {
  std::array<TOption, 2> options = {MakeOption(vsSpin, 1, 0, 9), MakeOption(vsColor, 0)};
  // Names are matched to rows by position and lose their first two letters, "go" here and "xx" in
  // the next test. The spin row must keep its own maximum of 9.
  const char* const names[] = {"goCheckForUpdateDaysPeriod", "goWindowBackgroundColor"};
  InitOptionNames(names, options);
  EXPECT_EQ(options[0].Name, QStringLiteral("CheckForUpdateDaysPeriod"));
  EXPECT_EQ(options[0].Maximum, 9);
  EXPECT_EQ(options[1].Name, QStringLiteral("WindowBackgroundColor"));
  EXPECT_EQ(options[1].Minimum, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(options[1].Maximum, std::numeric_limits<std::int32_t>::max());
}

TEST(OptionsTable, WritesAndReadsEveryKindBack) {
  std::array<TOption, 6> options = {
      MakeOption(vsCheck, 0),
      MakeOption(vsSpin, 5, 0, 100),
      MakeOption(vsFloat, 2),
      MakeOption(vsCombo, 0, 0, 2, QStringLiteral("Red\tGreen\tBlue")),
      MakeOption(vsString, 0, 0, 0, QStringLiteral("abc")),
      MakeOption(vsStrings, 0, 0, 0, QStringLiteral("x"))};
  const char* const names[] = {"xxCheck", "xxSpin", "xxFloat", "xxCombo", "xxText", "xxLines"};
  InitOptionNames(names, options);
  std::array<TParam, 6> written;
  // A true value is written as -1 but read back as 1, so the round trip keeps its truth and not
  // its number.
  written[0].Bool = -1;
  written[1].Num = 42;
  written[2].Float = 0.25;
  written[3].Num = 2;
  written[4].Str = QStringLiteral("a=b c");
  // A raw line break would end the ini entry, so this text returns whole only if it is encoded
  // when written. The tab and the final backslash check that the encoding is undone exactly.
  written[5].Str = QStringLiteral("one\r\ntwo\tthree\\");

  test::TempTree tree;
  TDIniFile ini(tree.Path("o.ini"));
  RWOptionsTable(options, written, true, QStringLiteral("T"), ini);
  // A combo is stored by the text of its item, counted from 0: value 2 of Red, Green, Blue is
  // Blue.
  EXPECT_EQ(ini.ReadString(QStringLiteral("T"), QStringLiteral("Combo"), {}),
            QStringLiteral("Blue"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("T"), QStringLiteral("Check"), {}), QStringLiteral("-1"));

  std::array<TParam, 6> read;
  RWOptionsTable(options, read, false, QStringLiteral("T"), ini);
  EXPECT_EQ(read[0].Num, 1);
  EXPECT_EQ(read[1].Num, 42);
  EXPECT_EQ(read[2].Float, 0.25);
  EXPECT_EQ(read[3].Num, 2);
  EXPECT_EQ(read[4].Str, written[4].Str);
  EXPECT_EQ(read[5].Str, written[5].Str);
}

TEST(OptionsTable, ComboReadsItemTextNumberOrDefault) {
  // The maximum of 5 lies beyond the three items, so a stored 4 is kept as a number although no
  // item belongs to it.
  const TOption combo = MakeOption(vsCombo, 1, 0, 5, QStringLiteral("Red\tGreen\tBlue"));
  EXPECT_EQ(ReadStored(combo, "Green").Num, 1);
  EXPECT_EQ(ReadStored(combo, "green").Num, 1); // no item matches, no number: the default
  EXPECT_EQ(ReadStored(combo, "4").Num, 4);
  EXPECT_EQ(ReadStored(combo, "1,0,0,0").Num, 5); // a group separator; beyond the maximum
  EXPECT_EQ(ReadStored(combo, nullptr).Num, 1);
  TParam param;
  // There is no item 7, so the text falls back to the number itself.
  param.Num = 7;
  EXPECT_EQ(ParamToText(combo, param), QStringLiteral("7"));

  // Without items the value is stored as its number, never as an empty item.
  const TOption bare = MakeOption(vsCombo, 2, 0, 5);
  param.Num = 0;
  EXPECT_EQ(ParamToText(bare, param), QStringLiteral("0"));
  EXPECT_EQ(ReadStored(bare, nullptr).Num, 2);
  EXPECT_EQ(ReadStored(bare, "0").Num, 0);
}

TEST(OptionsTable, DefaultsByKind) {
  const std::array<TOption, 5> options = {
      MakeOption(vsCheck, 1), MakeOption(vsSpin, 14, 0, 365), MakeOption(vsFloat, 3),
      MakeOption(vsString, 0, 0, 0, QStringLiteral("Abc")), MakeOption(vsButton, 0)};
  std::array<TParam, 5> params;
  SetDefaults(options, params);
  // The default 1 of a check becomes -1 in Bool, while IsDefault compares only whether both are
  // true, as the steps below show.
  EXPECT_EQ(params[0].Bool, -1);
  EXPECT_EQ(params[1].Num, 14);
  EXPECT_EQ(params[2].Float, 3.0);
  EXPECT_EQ(params[3].Str, QStringLiteral("Abc"));
  // This also covers the button row, for which no value is checked above: it must count as being
  // at its default.
  for (std::size_t i = 0; i < options.size(); ++i)
    EXPECT_TRUE(IsDefault(options[i], params[i])) << i;

  params[0].Bool = 1; // any non-zero value is true
  EXPECT_TRUE(IsDefault(options[0], params[0]));
  params[0].Bool = 0;
  EXPECT_FALSE(IsDefault(options[0], params[0]));
  params[3].Str = QStringLiteral("abc"); // texts compare with case
  EXPECT_FALSE(IsDefault(options[3], params[3]));
}

TEST(OptionsTable, TypesBeyondColourAreRefused) {
  const TOption bad = MakeOption(vsUnknown, 0);
  TParam param;
  EXPECT_THROW(SetDefault(bad, param), EOptionError);
  EXPECT_THROW(static_cast<void>(IsDefault(bad, param)), EOptionError);
  test::TempTree tree;
  // No file is created at this path, so the exception comes from the row's type and not from a
  // stored text.
  TDIniFile ini(tree.Path("o.ini"));
  // A try block is used because the message is checked as well as the type; FAIL() catches a call
  // that returns quietly.
  try {
    RWOptionsTable(std::span(&bad, 1), std::span(&param, 1), false, QStringLiteral("S"), ini);
    FAIL() << "no exception";
  } catch (const EOptionError& e) {
    EXPECT_STREQ(e.what(), "Invalid option visual style.");
  }
}

} // namespace
} // namespace tallyra
