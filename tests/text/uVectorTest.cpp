/*
 * Checks the arithmetic on vectors of long double and the rounding helpers beside it. Addition and
 * subtraction go element by element, while multiplication, division and modulo reduce the second
 * vector to its sum and apply that one number to each element. Infinities and NaN are ordinary
 * expected values here.
 */
#include "text/uVector.h"

#include "support/FunctionCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tallyra {
namespace {

using test::SameVector;

constexpr long double Inf = std::numeric_limits<long double>::infinity();
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

TEST(VectorFirstAndSum, AreZeroForTheEmptyVector) {
  EXPECT_EQ(First({}), 0.0L);
  EXPECT_EQ(Sum({}), 0.0L);
  EXPECT_EQ(First({4, 5, 6}), 4.0L);
  EXPECT_EQ(Sum({4, 5, 6}), 15.0L);
}

TEST(VectorPlus, AddsElementWiseOverTheLongerLength) {
  // The shorter vector is filled up with zeros, so the order of the operands does not affect the
  // length.
  EXPECT_TRUE(SameVector(Plus({1, 2}, {10}), {11, 2}));
  EXPECT_TRUE(SameVector(Plus({10}, {1, 2}), {11, 2}));
  EXPECT_TRUE(SameVector(Plus({}, {}), {}));
}

TEST(VectorMinus, OfTheEmptyVectorIsNegation) {
  EXPECT_TRUE(SameVector(Minus({}, {5}), {-5}));
  EXPECT_TRUE(SameVector(Minus({1, 2}, {10}), {-9, 2}));
  EXPECT_TRUE(SameVector(Neg({1, -2}), {-1, 2}));
}

TEST(VectorMulAndDiv, ScaleByTheSumOfTheSecondVector) {
  EXPECT_TRUE(SameVector(Mul({1, 2}, {3, 4}), {7, 14}));
  // An empty factor has sum 0, so the result is zeros in the length of the first vector, not an
  // empty vector.
  EXPECT_TRUE(SameVector(Mul({1, 2}, {}), {0, 0}));
  EXPECT_TRUE(SameVector(Div({7, 14}, {3, 4}), {1, 2}));
}

TEST(VectorDiv, ByAZeroSumGivesSignedInfinityOrZero) {
  // The dividend alone decides the sign, so a divisor of -0.0 gives the same as 0. Zero over zero
  // is 0, not NaN.
  EXPECT_TRUE(SameVector(Div({1, -1, 0}, {0}), {Inf, -Inf, 0}));
  EXPECT_TRUE(SameVector(Div({1, -1, 0}, {-0.0L}), {Inf, -Inf, 0}));
  EXPECT_TRUE(SameVector(Div({1}, {2, -2}), {Inf}));
  EXPECT_TRUE(SameVector(Div({NaN}, {0}), {NaN}));
  // The sign bit is read directly because -0.0 and 0.0 compare equal.
  EXPECT_FALSE(std::signbit(DivideNumber(-0.0L, 0.0L)));
}

TEST(VectorMod, TakesTheSignOfTheDivisor) {
  // The quotient is rounded down: -7 mod 4 is -7 - 4 * (-2) = 1. A zero divisor behaves as in
  // division.
  const long double cases[][3] = {{7, 4, 3},    {-7, 4, 1},    {7, -4, -1},
                                  {-7, -4, -3}, {8, 4, 0},     {7.5L, 2, 1.5L},
                                  {5, 0, Inf},  {-5, 0, -Inf}, {0, 0, 0}};
  for (const auto& [x, d, expected] : cases)
    EXPECT_TRUE(SameVector(Mod({x}, {d}), {expected})) << x << " mod " << d;
  EXPECT_TRUE(SameVector(Mod({7, -7}, {1, 3}), {3, 1}));
}

TEST(VectorSqrAndSqrt, WorkElementByElement) {
  EXPECT_TRUE(SameVector(Sqr({3, -4}), {9, 16}));
  EXPECT_TRUE(SameVector(Sqrt({9, 2}), {3, std::sqrt(2.0L)}));
  EXPECT_TRUE(SameVector(Sqrt({-1}), {NaN}));
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
  const long double cases[][2] = {{0.5L, 0},      {1.5L, 2},  {2.5L, 2},   {-2.5L, -2},
                                  {-3.5L, -4},    {2.4L, 2},  {2.6L, 3},   {-2.6L, -3},
                                  {1e30L, 1e30L}, {Inf, Inf}, {-Inf, -Inf}};
  for (const auto& [x, expected] : cases)
    EXPECT_EQ(RoundHalfEven(x), expected) << x;
}

TEST(NearestInt64, IsLimitedToTheRangeAndTakesNaNAsZero) {
  // Halves go to the even neighbour here too. Values outside the 64-bit range are held at its
  // ends, since converting them directly would be undefined.
  EXPECT_EQ(NearestInt64(2.5L), 2);
  EXPECT_EQ(NearestInt64(-7.6L), -8);
  EXPECT_EQ(NearestInt64(1e30L), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(NearestInt64(-1e30L), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(NearestInt64(-9223372036854775808.0L), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(NearestInt64(Inf), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(NearestInt64(NaN), 0);
}

} // namespace
} // namespace tallyra
