/*
 * Checks the trigonometric and hyperbolic functions by calling them by name through a registry
 * that is filled anew for each test. Known points and identities supply the expected values in
 * long double precision. Arguments outside a function's domain must give NaN or infinity as an
 * ordinary result.
 */
#include "text/uGoniometricFunctions.h"

#include "support/FunctionCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tallyra {
namespace {

using test::ExpectCalls;

constexpr long double Inf = std::numeric_limits<long double>::infinity();
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double Pi = 3.1415926535897932385L;

class GoniometricFunctions : public ::testing::Test {
protected:
  void SetUp() override { RegisterGoniometricFunctions(Registry); }
  [[nodiscard]] long double Call(const char* Name, long double X) const {
    // The extra element 99 must not influence the result, since the functions read the first
    // element of their argument.
    const TVector result = Registry.CallFunction(QString::fromLatin1(Name), {{X, 99}});
    return result.size() == 1 ? result.front() : NaN;
  }
  TFunctionRegistry Registry;
};

TEST_F(GoniometricFunctions, PiHasExtendedPrecision) {
  ExpectCalls(Registry, {{"PI", {}, {Pi}}});
  EXPECT_EQ(Pi, std::acos(-1.0L));
}

TEST_F(GoniometricFunctions, TakeTheFirstElementInRadians) {
  // ArcCosh is missing here because its domain starts at 1; it is checked at 2 further down.
  const std::pair<const char*, long double> atZero[] = {
      {"Sin", 0},  {"Cos", 1},  {"Tan", 0},  {"ArcSin", 0},  {"ArcCos", Pi / 2},
      {"Sinh", 0}, {"Cosh", 1}, {"Tanh", 0}, {"ArcSinh", 0}, {"ArcTanh", 0}};
  for (const auto& [name, expected] : atZero)
    EXPECT_TRUE(test::Near(Call(name, 0), expected, 1e-18L)) << name;

  // The tolerance is finer than double precision, about 2.2e-16 near 1, so a function that
  // computed in double would fail. Exact equality is too strict, as Pi / 6 and its like are
  // already rounded.
  const long double tolerance = 1e-17L;
  EXPECT_TRUE(test::Near(Call("Sin", Pi / 6), 0.5L, tolerance));
  EXPECT_TRUE(test::Near(Call("Cos", Pi / 3), 0.5L, tolerance));
  EXPECT_TRUE(test::Near(Call("Tan", Pi / 4), 1.0L, tolerance));
  EXPECT_TRUE(test::Near(Call("ArcSin", 0.5L), Pi / 6, tolerance));
  EXPECT_TRUE(test::Near(Call("ArcCos", 0.5L), Pi / 3, tolerance));
  EXPECT_TRUE(test::Near(Call("Sinh", 1), (std::exp(1.0L) - std::exp(-1.0L)) / 2, tolerance));
  EXPECT_TRUE(test::Near(Call("Cosh", 1), (std::exp(1.0L) + std::exp(-1.0L)) / 2, tolerance));
  EXPECT_TRUE(test::Near(Call("Tanh", 1), 0.761594155955764888119L, tolerance));
  EXPECT_TRUE(test::Near(Call("ArcSinh", 1), std::log(1.0L + std::sqrt(2.0L)), tolerance));
  EXPECT_TRUE(test::Near(Call("ArcCosh", 2), std::log(2.0L + std::sqrt(3.0L)), tolerance));
  // The inverse is ln((1 + x) / (1 - x)) / 2, and for 0.5 the quotient is 1.5 / 0.5 = 3.
  EXPECT_TRUE(test::Near(Call("ArcTanh", 0.5L), std::log(3.0L) / 2, tolerance));
}

TEST_F(GoniometricFunctions, ArgumentsOutsideTheDomainGiveNaNOrInfinity) {
  // ArcTanh has a pole at 1 and gives infinity there, but has no real value beyond it and gives
  // NaN.
  ExpectCalls(Registry, {{"ArcSin", {{2}}, {NaN}},
                         {"ArcCos", {{-2}}, {NaN}},
                         {"ArcCosh", {{0.5L}}, {NaN}},
                         {"ArcTanh", {{1}}, {Inf}},
                         {"ArcTanh", {{2}}, {NaN}},
                         {"Sin", {{Inf}}, {NaN}}});
}

} // namespace
} // namespace tallyra
