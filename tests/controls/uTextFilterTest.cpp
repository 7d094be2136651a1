/*
 * Checks which texts a filter accepts for a given pattern, and when its setters report a change.
 * The table runs each row on a fresh filter with only the intelligent mode and the pattern set, so
 * the other options stay at their defaults. The plain tests after it switch those options, try an
 * empty pattern and count the calls of the update callback.
 */
#include "controls/uTextFilter.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

struct TFilterCase {
  const char* Pattern;
  bool Intelligent;
  const char* Text;
  bool Accepted;
};

class TextFilterAccept : public ::testing::TestWithParam<TFilterCase> {};

TEST_P(TextFilterAccept, MatchesNormalisedTexts) {
  const TFilterCase& c = GetParam();
  TTextFilter filter;
  filter.SetIntelligentMode(c.Intelligent);
  filter.SetPattern(QString::fromUtf8(c.Pattern));
  EXPECT_EQ(filter.Accept(QString::fromUtf8(c.Text)), c.Accepted) << c.Pattern << " / " << c.Text;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, TextFilterAccept,
    ::testing::Values(
        // Accents and case are ignored by default; intelligent mode finds any substring.
        TFilterCase{"zlu", true, "Žluťoučký kůň", true},
        TFilterCase{"kun", true, "Žluťoučký kůň", true},
        TFilterCase{"KŮŇ", true, "zluTOUCKY kun", true},
        // Without intelligent mode only the beginning counts.
        TFilterCase{"kun", false, "Žluťoučký kůň", false},
        TFilterCase{"zlu", false, "Žluťoučký kůň", true},
        // One character: only the first character of the text.
        TFilterCase{"k", true, "Žluťoučký kůň", false},
        TFilterCase{"ž", true, "Žluťoučký kůň", true}, TFilterCase{"x", true, "", false},
        // Word initials, word by word in order.
        TFilterCase{"t i m p", true, "this is my pen", true},
        TFilterCase{"is my", true, "this is my pen", true},
        TFilterCase{"th is my", true, "this is my pen", true},
        TFilterCase{"t m", true, "this is my pen", false},
        TFilterCase{"t i m p x", true, "this is my pen", false},
        TFilterCase{"t i m", true, "this is", false}, TFilterCase{"ŽL K", true, "zluty kun", true},
        TFilterCase{"z k", true, "Žluťoučký  kůň", false},
        TFilterCase{"t i", false, "this is my pen", false}));

TEST(TextFilter, OptionsOffCompareTheTextAsItIs) {
  TTextFilter filter;
  filter.SetIgnoreCaseSensitive(false);
  filter.SetPattern(QStringLiteral("zlu"));
  EXPECT_FALSE(filter.Accept(QStringLiteral("Zlutoucky")));
  filter.SetIgnoreCaseSensitive(true);
  filter.SetIgnoreDiacriticMarks(false);
  // Case is ignored again here, so only the kept mark refuses the text: Ž no longer counts as Z,
  // while the plain Z on the next line still matches z.
  EXPECT_FALSE(filter.Accept(QString::fromUtf8("Žluťoučký")));
  EXPECT_TRUE(filter.Accept(QStringLiteral("Zlutoucky")));
  EXPECT_EQ(filter.Normalize(QString::fromUtf8("ťa")), QString::fromUtf8("ŤA"));
}

TEST(TextFilter, EmptyPatternAcceptsNothingAndIsEmpty) {
  TTextFilter filter;
  EXPECT_TRUE(filter.IsEmpty());
  // An empty pattern refuses even an empty text, so a caller that wants an unset filter to show
  // everything has to ask IsEmpty first.
  EXPECT_FALSE(filter.Accept(QStringLiteral("anything")));
  EXPECT_FALSE(filter.Accept(QString()));
}

TEST(TextFilter, SettersNotifyOnlyOnRealChangesAndClearRestoresDefaults) {
  TTextFilter filter;
  int updates = 0;
  filter.SetOnUpdate([&] { ++updates; });
  filter.SetPattern(QStringLiteral("a"));
  filter.SetPattern(QStringLiteral("a"));
  filter.SetIgnoreCaseSensitive(true);
  filter.SetIgnoreDiacriticMarks(false);
  filter.SetWholeWords(true);
  filter.SetWholeWords(true);
  filter.SetIntelligentMode(false);
  // The four updates are the first pattern, the diacritic marks, whole words and intelligent mode;
  // the repeats and the case option, already true by default, add none.
  EXPECT_EQ(updates, 4);
  filter.Clear();
  // Clear resets the pattern and three changed options but reports them as one update.
  EXPECT_EQ(updates, 5);
  EXPECT_TRUE(filter.IsEmpty());
  EXPECT_TRUE(filter.IgnoreCaseSensitive());
  EXPECT_TRUE(filter.IgnoreDiacriticMarks());
  EXPECT_FALSE(filter.WholeWords());
  EXPECT_TRUE(filter.IntelligentMode());
}

} // namespace
} // namespace tallyra
