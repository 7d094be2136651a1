/*
 * Checks the Elo conversions first by direct calls and then by name through a function registry,
 * where arguments and results are lists of numbers. The fixture registers the functions anew
 * before each of its tests, so no state passes between them. Many of the rating cases build on one
 * pair: a score of 75 % is worth 193 points.
 */
#include "text/uEloFunctions.h"

#include "support/FunctionCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tallyra {
namespace {

using test::ExpectCalls;

constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

TEST(EloDifference, FollowsTheTableOfWholePercentages) {
  // Scores are held within 0..1 and rounded to a whole percent: 0.754 counts as 75 % and gives
  // 193, while 0.996 counts as 100 % and gives 765, as 1.5 does.
  const long double cases[][2] = {{0.75L, 193},  {0.5L, 0},    {0.99L, 677}, {0.98L, 589},
                                  {0.51L, 7},    {0.70L, 149}, {1, 765},     {1.5L, 765},
                                  {0.996L, 765}, {0, -765},    {-1, -765},   {0.25L, -193},
                                  {0.01L, -677}, {0.3L, -149}, {0.504L, 0},  {0.754L, 193}};
  for (const auto& [score, difference] : cases)
    EXPECT_EQ(EloDifference(score), difference) << score;
  // 0.499 rounds to 50 %. A negative zero would still compare equal to 0, so the sign bit is
  // checked on its own.
  EXPECT_FALSE(std::signbit(EloDifference(0.499L)));
  EXPECT_TRUE(std::isnan(EloDifference(NaN)));
}

TEST(EloScore, InvertsEveryPercentageAndTakesTheLowestOnTies) {
  for (int percent = 0; percent <= 100; ++percent) {
    const long double score = percent / 100.0L;
    EXPECT_EQ(EloScore(EloDifference(score)), score) << percent;
  }
  EXPECT_EQ(EloScore(190), 0.75L);
  // 188.5 lies 4.5 from both 184 and 193, so the lower score of 74 % wins.
  EXPECT_EQ(EloScore(188.5L), 0.74L);
  EXPECT_EQ(EloScore(5000), 1.0L);
  EXPECT_EQ(EloScore(-5000), 0.0L);
  EXPECT_TRUE(std::isnan(EloScore(NaN)));
}

class EloFunctions : public ::testing::Test {
protected:
  void SetUp() override { RegisterEloFunctions(Registry); }
  [[nodiscard]] long double Call(const char* Name, const TArguments& Args) const {
    const TVector result = Registry.CallFunction(QString::fromLatin1(Name), Args);
    return result.size() == 1 ? result.front() : NaN;
  }
  TFunctionRegistry Registry;
};

TEST_F(EloFunctions, EloAndArcEloConvertBetweenScoreAndDifference) {
  // With two ratings, Elo gives (1600 + 1400 + 193) / 2 = 1596.5. ArcElo adds the first elements,
  // 100 + 93 = 193, and the 7 has no effect.
  ExpectCalls(Registry, {{"Elo", {{0.75L}}, {193}},
                         {"Elo", {}, {}},
                         {"Elo", {{1600}, {1400}, {0.75L}}, {(193 + 3000) / 2.0L}},
                         {"ArcElo", {{193}}, {0.75L}},
                         {"ArcElo", {{100, 7}, {93}}, {0.75L}},
                         {"ArcElo", {}, {0.5L}},
                         {"ArcElo", {{-1000}}, {0}}});
}

TEST_F(EloFunctions, OddArgumentCountsGiveThePerformanceRating) {
  for (const char* name : {"EloPerfo", "EloC", "EloDif"}) {
    // After the player's own rating come pairs of opponent and result. Opponents of 1600 and 1400
    // average 1500, and 1.5 points from two games are 75 %, hence 1500 + 193. A pair with rating 0
    // is left out; if no pair remains, the result is empty.
    ExpectCalls(Registry, {{name, {{1500}, {1600}, {1}, {1400}, {0.5L}}, {1693}},
                           {name, {{1500}, {1601}, {1}, {1400}, {0.5L}}, {1693}},
                           {name, {{1500}, {1600}, {1}, {0}, {0}, {1400}, {0.5L}}, {1693}},
                           {name, {{1500}, {1000}, {0}}, {1000 - 765}},
                           {name, {{1500}, {0}, {1}}, {}},
                           {name, {{1500}, {1600}}, {}},
                           {name, {}, {}}});
  }
}

TEST_F(EloFunctions, EvenArgumentCountsGiveTheRatingChangeForTheCoefficient) {
  for (const char* name : {"EloPerfo", "EloC", "EloDif"}) {
    // The coefficient now comes first. The expected scores against 1600 and 1400 add up to 1, so
    // 1.5 points gain 0.5 * 20 = 10. A coefficient of 20.4 counts as 20, or the change would be
    // 10.2.
    ExpectCalls(Registry, {{name, {{20}, {1500}, {1600}, {1}, {1400}, {0.5L}}, {10}},
                           {name, {{20.4L}, {1500}, {1600}, {1}, {1400}, {0.5L}}, {10}},
                           {name, {{20}, {1500}, {0}, {1}}, {}}});
    // The opponent of 1500 counts as 1700 against 2000: expected 85 %.
    EXPECT_TRUE(test::Near(Call(name, {{10}, {2000}, {1500}, {1}}), 1.5L, 1e-15L)) << name;
  }
}

} // namespace
} // namespace tallyra
