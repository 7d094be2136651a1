/*
 * Compares the character lookups with expectations built here by hand for every code below 256,
 * then probes a few codes above that range. Codes the expectation map lacks must count as illegal,
 * so a wrongly added table entry fails as surely as a missing one.
 */
#include "text/uCharTable.h"

#include <gtest/gtest.h>

#include <map>

namespace tallyra {
namespace {

TEST(CharType, ClassifiesEveryCodeBelow256AsTheTableSays) {
  std::map<char16_t, TCharType> expected = {
      {u'\t', ctBlank},       {u' ', ctBlank},        {u'\n', ctReturn}, {u'\r', ctReturn},
      {u'#', ctNumberPrefix}, {u'$', ctNumberPrefix}, {u'%', ctPercent}, {u'(', ctOpen},
      {u')', ctClose},        {u'*', ctMul},          {u'/', ctDiv},     {u'+', ctPlus},
      {u'-', ctMinus},        {u',', ctComma},        {u'.', ctPoint},   {u';', ctSemicolon},
      {u'^', ctExp},          {u'_', ctLetter},
  };
  for (char16_t c = u'0'; c <= u'9'; ++c)
    expected[c] = ctNumber;
  for (char16_t c = u'A'; c <= u'Z'; ++c) {
    expected[c] = ctLetter;
    expected[static_cast<char16_t>(c - u'A' + u'a')] = ctLetter;
  }
  // The counter is a char16_t, so it can reach 256 and end the loop; an 8-bit counter would wrap
  // to 0.
  for (char16_t c = 0; c < 256; ++c) {
    const auto found = expected.find(c);
    EXPECT_EQ(CharType(QChar(c)), found == expected.end() ? ctIllegal : found->second)
        << "code " << int{c};
  }
}

TEST(CharType, IsIllegalAboveCode255AndNeverGivesLastLetterOrDollar) {
  // 0xD83D is half of a surrogate pair and has no character escape, hence the number.
  for (const char16_t c : {u'\u0100', u'\u010D', u'\u20AC', char16_t{0xD83D}, u'\uFFFF'})
    EXPECT_EQ(CharType(QChar(c)), ctIllegal);
  for (const TCharType type : DefaultCharTable) {
    EXPECT_NE(type, ctLastLetter);
    EXPECT_NE(type, ctDollar);
  }
  static_assert(CharType(QChar(u'x')) == ctLetter, "usable at compile time");
}

TEST(DigitValue, GivesZeroToThirtyFiveForDigitsAndLettersElseZero) {
  for (char16_t c = 0; c < 256; ++c) {
    int expected = 0;
    if (c >= u'0' && c <= u'9')
      expected = c - u'0';
    else if (c >= u'A' && c <= u'Z')
      expected = c - u'A' + 10;
    else if (c >= u'a' && c <= u'z')
      expected = c - u'a' + 10;
    EXPECT_EQ(DigitValue(QChar(c)), expected) << "code " << int{c};
  }
  EXPECT_EQ(DigitValue(QChar(u'\uFF11')), 0) << "a full-width digit is no digit here";
}

TEST(TCharSet, HoldsOnlyCodesBelow256) {
  // Cut to eight bits, U+0100 would become 0 and U+0161 would become 0x61, the letter a. Both are
  // in the set, so truncating in the constructor or in Contains would show up below.
  constexpr TCharSet set{u'a', u'\0', u'\u00FF', u'\u0100', u'\u0161'};
  EXPECT_TRUE(set.Contains(QChar(u'a')));
  EXPECT_TRUE(set.Contains(QChar(u'\0')));
  EXPECT_TRUE(set.Contains(QChar(u'\u00FF')));
  EXPECT_FALSE(set.Contains(QChar(u'b')));
  EXPECT_FALSE(set.Contains(QChar(u'\u0100')));
  EXPECT_FALSE(set.Contains(QChar(u'\u0161')));
}

} // namespace
} // namespace tallyra
