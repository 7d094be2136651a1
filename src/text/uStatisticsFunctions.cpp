#include "text/uStatisticsFunctions.h"

#include <cmath>
#include <random>

namespace tallyra {

namespace {

// The largest random integer is one below this; Random() divides by it.
constexpr std::int32_t RandomRange = 2147483647;

long double CountOf(const TArguments& Args) {
  return static_cast<long double>(Args.size());
}

TVector ArgsCount(const TArguments& Args) {
  return {CountOf(Args)};
}

TVector ArgsSum(const TArguments& Args) {
  TVector result;
  for (const TVector& arg : Args)
    result = Plus(result, arg);
  return result;
}

TVector ArgsAvg(const TArguments& Args) {
  return Div(ArgsSum(Args), {CountOf(Args)});
}

// The geometric mean: the first argument times the sum of every further one, taken to the
// power 1/n.
TVector ArgsAvgG(const TArguments& Args) {
  if (Args.empty())
    return {};
  TVector product = Args.front();
  for (std::size_t i = 1; i < Args.size(); ++i)
    product = Mul(product, Args[i]);
  return {std::pow(First(product), 1.0L / CountOf(Args))};
}

// The harmonic mean of the arguments' sums.
TVector ArgsAvgH(const TArguments& Args) {
  if (Args.empty())
    return {};
  long double reciprocals = 0.0L;
  for (const TVector& arg : Args)
    reciprocals += DivideNumber(1.0L, Sum(arg));
  return {DivideNumber(CountOf(Args), reciprocals)};
}

// The argument whose sum is the least by Before; the first one on ties.
template <class Compare>
TVector Extreme(const TArguments& Args, Compare Before) {
  if (Args.empty())
    return {};
  std::size_t best = 0;
  long double bestSum = Sum(Args.front());
  for (std::size_t i = 1; i < Args.size(); ++i) {
    const long double sum = Sum(Args[i]);
    if (Before(sum, bestSum)) {
      best = i;
      bestSum = sum;
    }
  }
  return Args[best];
}

TVector ArgsMin(const TArguments& Args) {
  return Extreme(Args, [](long double A, long double B) { return A < B; });
}

TVector ArgsMax(const TArguments& Args) {
  return Extreme(Args, [](long double A, long double B) { return A > B; });
}

// The mean absolute deviation of the first elements from their mean.
TVector ArgsDx(const TArguments& Args) {
  if (Args.size() < 2)
    return {};
  const long double mean = First(ArgsAvg(Args));
  long double deviations = 0.0L;
  for (const TVector& arg : Args)
    deviations += std::fabs(First(arg) - mean);
  return {deviations / CountOf(Args)};
}

// The population variance, element by element.
TVector ArgsVariance0(const TArguments& Args) {
  if (Args.size() < 2)
    return {};
  const TVector mean = ArgsAvg(Args);
  TVector squares;
  for (const TVector& arg : Args)
    squares = Plus(squares, Sqr(Minus(arg, mean)));
  return Div(squares, {CountOf(Args)});
}

TVector ArgsEx(const TArguments& Args) {
  return Sqrt(ArgsVariance0(Args));
}

TVector ArgsVarianceCoef(const TArguments& Args) {
  return Sqrt(Div(ArgsVariance0(Args), ArgsAvg(Args)));
}

// The population skewness of the first elements: the mean cubed deviation from the mean
// divided by the cube of the standard deviation ex. Equal values give 0.
TVector ArgsSkew(const TArguments& Args) {
  if (Args.size() < 2)
    return {};
  const long double mean = First(ArgsAvg(Args));
  long double cubes = 0.0L;
  for (const TVector& arg : Args) {
    const long double deviation = First(arg) - mean;
    cubes += deviation * deviation * deviation;
  }
  const long double deviation = First(ArgsEx(Args));
  return {DivideNumber(cubes / CountOf(Args), deviation * deviation * deviation)};
}

std::mt19937_64& RandomEngine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

// Without arguments a number in [0, 1); with arguments a whole number from 0 up to, not
// including, the nearest integer to the first element (0 when that is not above 0).
TVector ArgsRandom(const TArguments& Args) {
  if (Args.empty()) {
    std::uniform_int_distribution<std::int32_t> draw(0, RandomRange - 1);
    return {static_cast<long double>(draw(RandomEngine())) / RandomRange};
  }
  const std::int64_t range = NearestInt64(First(Args.front()));
  if (range <= 0)
    return {0.0L};
  std::uniform_int_distribution<std::int64_t> draw(0, range - 1);
  return {static_cast<long double>(draw(RandomEngine()))};
}

} // namespace

void RegisterStatisticsFunctions(TFunctionRegistry& Registry) {
  const QString group = QStringLiteral("Statistics");
  const QString none;
  Registry.AddFunction(group, QStringLiteral("Avg"), ArgsAvg, none);
  Registry.AddFunction(group, QStringLiteral("AvgG"), ArgsAvgG, none);
  Registry.AddFunction(group, QStringLiteral("AvgH"), ArgsAvgH, none);
  Registry.AddFunction(group, QStringLiteral("Count"), ArgsCount, none);
  Registry.AddFunction(group, QStringLiteral("Min"), ArgsMin, none);
  Registry.AddFunction(group, QStringLiteral("Max"), ArgsMax, none);
  Registry.AddFunction(group, QStringLiteral("Skew"), ArgsSkew, none);
  Registry.AddFunction(group, QStringLiteral("Sum"), ArgsSum, none);
  Registry.AddFunction(group, QStringLiteral("dx"), ArgsDx, none);
  Registry.AddFunction(group, QStringLiteral("Variance0"), ArgsVariance0, none);
  Registry.AddFunction(group, QStringLiteral("ex"), ArgsEx, none);
  Registry.AddFunction(group, QStringLiteral("VarianceCoef"), ArgsVarianceCoef, none);
  Registry.AddFunction(group, QStringLiteral("Random"), ArgsRandom, none);
}

} // namespace tallyra
