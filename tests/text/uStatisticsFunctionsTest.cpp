/*
 * Exercises the statistics functions through a registry that the fixture fills before each test.
 * ExpectCalls takes a function name, its argument vectors and the whole expected vector, where an
 * empty one means no value. Call instead reduces a one-element result to a number for the
 * tolerance and range checks.
 */
#include "text/uStatisticsFunctions.h"

#include "support/FunctionCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tallyra {
namespace {

using test::ExpectCalls;

constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

class StatisticsFunctions : public ::testing::Test {
protected:
  void SetUp() override { RegisterStatisticsFunctions(Registry); }
  // A result without exactly one element becomes NaN, which fails the ordered comparisons in the
  // Random test, so a wrong shape cannot pass there.
  [[nodiscard]] long double Call(const char* Name, const TArguments& Args) const {
    const TVector result = Registry.CallFunction(QString::fromLatin1(Name), Args);
    return result.size() == 1 ? result.front() : NaN;
  }
  TFunctionRegistry Registry;
};

TEST_F(StatisticsFunctions, CountSumAndAvgWorkElementByElement) {
  // Count counts arguments, even empty ones. Avg takes a missing element as zero: (4 + 0) / 2 = 2.
  ExpectCalls(Registry, {{"Count", {}, {0}},
                         {"Count", {{1}, {}, {3, 4}}, {3}},
                         {"Sum", {{1, 2}, {10}}, {11, 2}},
                         {"Sum", {}, {}},
                         {"Avg", {{1}, {2}, {3}, {4}}, {2.5L}},
                         {"Avg", {{2, 4}, {4}}, {3, 2}},
                         {"Avg", {}, {}}});
}

TEST_F(StatisticsFunctions, GeometricAndHarmonicMeans) {
  // AvgH works on the sum of an argument: {1, 1} counts as 2, so the mean is 2 / (1/2 + 1/2) = 2.
  ExpectCalls(Registry, {{"AvgG", {{2}, {8}}, {4}},
                         {"AvgG", {{2, 3}, {8}}, {4}},
                         {"AvgG", {{-2}, {8}}, {NaN}},
                         {"AvgG", {}, {}},
                         {"AvgH", {{1}, {2}, {4}}, {3.0L / 1.75L}},
                         {"AvgH", {{1, 1}, {2}}, {2}},
                         {"AvgH", {{0}, {1}}, {0}},
                         {"AvgH", {}, {}}});
  EXPECT_TRUE(test::Near(Call("AvgG", {{1}, {2}, {4}}), 2.0L, 1e-18L));
}

TEST_F(StatisticsFunctions, MinAndMaxReturnTheFirstArgumentWithTheExtremeSum) {
  // {2, -1} and {1} tie at sum 1, and the earlier one wins.
  ExpectCalls(Registry, {{"Min", {{3}, {2, -1}, {1}}, {2, -1}},
                         {"Max", {{1}, {5}, {2, 3}}, {5}},
                         {"Max", {{1}, {2, 3}, {5}}, {2, 3}},
                         {"Min", {{4}}, {4}},
                         {"Min", {}, {}},
                         {"Max", {}, {}}});
}

TEST_F(StatisticsFunctions, SpreadsNeedTwoArguments) {
  // The eight values have mean 5 and variance 32 / 8 = 4. VarianceCoef is the root of variance
  // over mean, sqrt(4 / 5), not deviation over mean.
  ExpectCalls(Registry,
              {{"dx", {{1}, {2}, {3}, {4}}, {1}},
               {"Variance0", {{1}, {2}, {3}, {4}}, {1.25L}},
               {"Variance0", {{2}, {4}, {4}, {4}, {5}, {5}, {7}, {9}}, {4}},
               {"ex", {{2}, {4}, {4}, {4}, {5}, {5}, {7}, {9}}, {2}},
               {"VarianceCoef", {{2}, {4}, {4}, {4}, {5}, {5}, {7}, {9}}, {std::sqrt(0.8L)}},
               {"Variance0", {{1, 10}, {3, 20}}, {1, 25}},
               {"ex", {{1, 10}, {3, 20}}, {1, 5}}});
  for (const char* name : {"dx", "Variance0", "ex", "VarianceCoef", "Skew"}) {
    ExpectCalls(Registry, {{name, {{5}}, {}}, {name, {}, {}}});
  }
}

TEST_F(StatisticsFunctions, SkewIsTheStandardisedThirdMoment) {
  ExpectCalls(Registry, {{"Skew", {{1}, {2}, {3}}, {0}}, {"Skew", {{5}, {5}}, {0}}});
  // Deviations -1, -1, -1, 3 from mean 2 give third moment 24 / 4 = 6 and variance 3, so 6 / 3^1.5
  // = 2 / sqrt(3).
  EXPECT_TRUE(test::Near(Call("Skew", {{1}, {1}, {1}, {5}}), 2.0L / std::sqrt(3.0L), 1e-18L));
  EXPECT_TRUE(test::Near(Call("Skew", {{5}, {1}, {1}, {1}}), 2.0L / std::sqrt(3.0L), 1e-18L));
  EXPECT_TRUE(test::Near(Call("Skew", {{-1}, {-1}, {-1}, {-5}}), -2.0L / std::sqrt(3.0L), 1e-18L));
}

TEST_F(StatisticsFunctions, RandomStaysInItsRange) {
  for (int i = 0; i < 1000; ++i) {
    const long double fraction = Call("Random", {});
    EXPECT_GE(fraction, 0.0L);
    EXPECT_LT(fraction, 1.0L);
    const long double whole = Call("Random", {{10}});
    EXPECT_GE(whole, 0.0L);
    EXPECT_LT(whole, 10.0L);
    EXPECT_EQ(whole, std::trunc(whole));
    // 2.5 rounds to the even 2, so 2 itself must not appear.
    const long double roundedRange = Call("Random", {{2.5L}});
    EXPECT_TRUE(roundedRange == 0.0L || roundedRange == 1.0L);
  }
  ExpectCalls(Registry, {{"Random", {{1}}, {0}}, {"Random", {{0}}, {0}}, {"Random", {{-5}}, {0}}});
}

} // namespace
} // namespace tallyra
