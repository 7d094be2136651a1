/*
 * Checks the arithmetic functions that RegisterMathFunctions adds to a registry, which the fixture
 * fills anew before each test. Exact results go through ExpectCalls as rows of name, arguments and
 * expected vector. Results that may differ in the last bits are fetched as one number by Call and
 * compared with a small tolerance. The rows also fix which functions work on whole vectors and
 * which read just the first element.
 */
#include "text/uMathFunctions.h"

#include "support/FunctionCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tallyra {
namespace {

using test::ExpectCalls;

constexpr long double Inf = std::numeric_limits<long double>::infinity();
// Rows that expect NaN can pass only because ExpectCalls accepts NaN as a match for NaN, which a
// plain == would not.
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

class MathFunctions : public ::testing::Test {
protected:
  void SetUp() override { RegisterMathFunctions(Registry); }
  // Reduces a result to one number. A result with no element or several becomes NaN, so the
  // EXPECT_EQ and isfinite checks on it fail instead of reading a missing element.
  [[nodiscard]] long double Call(const char* Name, const TArguments& Args) const {
    const TVector result = Registry.CallFunction(QString::fromLatin1(Name), Args);
    return result.size() == 1 ? result.front() : NaN;
  }
  TFunctionRegistry Registry;
};

TEST_F(MathFunctions, VariableXHasNoValue) {
  ExpectCalls(Registry, {{"x", {}, {}}});
}

TEST_F(MathFunctions, IfElsePicksByTheFirstElementOfTheCondition) {
  // An empty condition counts as 0 and picks the last argument. {0, 1} does the same since its 1
  // is not looked at, and the chosen vector comes back whole.
  ExpectCalls(Registry, {{"IfElse", {{0}, {5}, {7}}, {7}},
                         {"IfElse", {{2}, {5}, {7}}, {5}},
                         {"IfElse", {{}, {5}, {7}}, {7}},
                         {"IfElse", {{0, 1}, {5}, {7}}, {7}},
                         {"IfElse", {{-1}, {5, 6}, {7}}, {5, 6}}});
}

TEST_F(MathFunctions, ComparisonsLookAtFirstElementsOnly) {
  // An empty vector compares as 0, so it equals {0}.
  ExpectCalls(Registry, {{"Equal", {{2}, {2}}, {1}},
                         {"Equal", {{2}, {3}}, {0}},
                         {"Equal", {{}, {0}}, {1}},
                         {"Equal", {{1, 5}, {1, 6}}, {1}},
                         {"Greater", {{3}, {2}}, {1}},
                         {"Greater", {{2}, {2}}, {0}},
                         {"Less", {{2}, {3}}, {1}},
                         {"Less", {{3}, {3}}, {0}},
                         {"GreaterOrEqual", {{2}, {2}}, {1}},
                         {"GreaterOrEqual", {{1}, {2}}, {0}},
                         {"LessOrEqual", {{2}, {2}}, {1}},
                         {"LessOrEqual", {{3}, {2}}, {0}},
                         {"Equal", {{NaN}, {NaN}}, {0}}});
}

TEST_F(MathFunctions, ConstantsHaveExtendedPrecision) {
  ExpectCalls(Registry, {{"E", {}, {2.7182818284590452354L}}, {"C", {}, {299792458}}});
  EXPECT_EQ(Call("E", {}), std::exp(1.0L));
}

TEST_F(MathFunctions, OperatorFunctionsUseVectorArithmetic) {
  // The second operand of mul is summed first: {3, 4} gives 7, and {1, 2} times 7 is {7, 14}. inv
  // sums as well, so {1, 1} gives 1/2 and an empty vector gives infinity. mod takes the sign of
  // the divisor: -7 mod 4 is 1 and 7 mod -4 is -1. Zero divided by zero is defined as 0, not NaN.
  ExpectCalls(Registry, {{"neg", {{1, -2}}, {-1, 2}},
                         {"plus", {{1, 2}, {10}}, {11, 2}},
                         {"minus", {{5}, {7}}, {-2}},
                         {"minus", {{}, {5}}, {-5}},
                         {"mul", {{1, 2}, {3, 4}}, {7, 14}},
                         {"div", {{7}, {2}}, {3.5L}},
                         {"div", {{1}, {0}}, {Inf}},
                         {"div", {{-1}, {0}}, {-Inf}},
                         {"div", {{0}, {0}}, {0}},
                         {"mod", {{7}, {4}}, {3}},
                         {"mod", {{-7}, {4}}, {1}},
                         {"mod", {{7}, {-4}}, {-1}},
                         {"mod", {{5}, {0}}, {Inf}},
                         {"inv", {{4}}, {0.25L}},
                         {"inv", {{1, 1}}, {0.5L}},
                         {"inv", {{0}}, {Inf}},
                         {"inv", {{}}, {Inf}},
                         {"sqr", {{3, -4}}, {9, 16}},
                         {"sqrt", {{9, 16}}, {3, 4}},
                         {"sqrt", {{-1}}, {NaN}}});
}

TEST_F(MathFunctions, PowerAndLogarithms) {
  // Base 1 has the logarithm 0, hence the infinity for log of 8. The extra elements 5 and 7 in the
  // second power row have no effect.
  ExpectCalls(Registry, {{"power", {{2}, {10}}, {1024}},
                         {"power", {{2, 5}, {-1, 7}}, {0.5L}},
                         {"power", {{0}, {-1}}, {Inf}},
                         {"power", {{-8}, {1.0L / 3}}, {NaN}},
                         {"log", {{1}, {8}}, {Inf}},
                         {"ln", {{1, 5}}, {0}},
                         {"ln", {{0}}, {-Inf}},
                         {"ln", {{-1}}, {NaN}},
                         {"exp", {{0}}, {1}}});
  EXPECT_TRUE(test::Near(Call("log", {{2}, {8}}), 3.0L, 1e-18L));
  EXPECT_TRUE(test::Near(Call("log", {{10}, {1000}}), 3.0L, 1e-18L));
  EXPECT_TRUE(test::Near(Call("ln", {{2.7182818284590452354L}}), 1.0L, 1e-18L));
}

TEST_F(MathFunctions, RoundingFamilyTakesTheFirstElement) {
  // Halves go to the even neighbour: 2.5 to 2 and 3.5 to 4. not rounds the same way before it
  // inverts the bits, so 2.5 becomes 2 and then -3.
  ExpectCalls(Registry, {{"trunc", {{-2.7L, 9}}, {-2}},
                         {"trunc", {{2.7L}}, {2}},
                         {"floor", {{-2.7L}}, {-3}},
                         {"ceil", {{-2.7L}}, {-2}},
                         {"ceil", {{2.1L}}, {3}},
                         {"round", {{2.5L}}, {2}},
                         {"round", {{3.5L}}, {4}},
                         {"round", {{-2.5L}}, {-2}},
                         {"round", {{2.6L}}, {3}},
                         {"frac", {{2.75L}}, {0.75L}},
                         {"frac", {{-2.75L}}, {-0.75L}},
                         {"abs", {{-3, -4}}, {3}},
                         {"not", {{0}}, {-1}},
                         {"not", {{5}}, {-6}},
                         {"not", {{2.5L}}, {-3}},
                         {"not", {{-1}}, {0}}});
}

TEST_F(MathFunctions, IncAndDecChangeOnlyTheFirstElement) {
  // An empty vector is taken as 0 and gains an element.
  ExpectCalls(Registry, {{"inc", {{5, 5}}, {6, 5}},
                         {"dec", {{5, 5}}, {4, 5}},
                         {"inc", {{}}, {1}},
                         {"dec", {{}}, {-1}}});
}

TEST_F(MathFunctions, FactorialMultipliesWholeNumbersAndUsesGammaOtherwise) {
  // Whole numbers below 1 give the empty product 1. Other values use gamma(x + 1), so -0.5 gives
  // gamma(0.5). 1e30 is whole too, and a loop over all its factors would not end in practice, so
  // that row also guards the early way out.
  ExpectCalls(Registry, {{"fact", {{5}}, {120}},
                         {"fact", {{0}}, {1}},
                         {"fact", {{1}}, {1}},
                         {"fact", {{-3}}, {1}},
                         {"fact", {{20}}, {2432902008176640000.0L}},
                         {"fact", {{1755}}, {Inf}},
                         {"fact", {{1e30L}}, {Inf}},
                         {"fact", {{Inf}}, {Inf}},
                         {"fact", {{0.5L}}, {std::tgamma(1.5L)}},
                         {"fact", {{-0.5L}}, {std::tgamma(0.5L)}},
                         {"fact", {{NaN}}, {NaN}}});
  // 1754 is the last whole number with a finite factorial here, as the row for 1755 shows. The
  // bound 1e4930 lies far above the range of double, so the test needs a long double with a wider
  // exponent.
  const long double largest = Call("fact", {{1754}});
  EXPECT_TRUE(std::isfinite(largest));
  EXPECT_GT(largest, 1e4930L);
  EXPECT_TRUE(test::Near(Call("fact", {{0.5L}}), 0.886226925452758013649L, 1e-18L));
}

TEST_F(MathFunctions, GammaHasPolesAtZeroAndTheNegativeWholeNumbers) {
  // gamma(5) is 4!, that is 24, and gamma(0.5) is the square root of pi.
  ExpectCalls(Registry,
              {{"gamma", {{5}}, {24}}, {"gamma", {{0}}, {Inf}}, {"gamma", {{-1}}, {NaN}}});
  EXPECT_TRUE(test::Near(Call("gamma", {{0.5L}}), 1.772453850905516027298L, 1e-18L));
}

} // namespace
} // namespace tallyra
