/*
 * Supplies the number functions of the expression language as small stateless routines that take
 * vectors and return a new vector. Most of the work is done on single numbers: a routine reduces
 * its arguments, computes in long double and wraps the result again. RegisterMathFunctions then
 * enters these routines in a registry together with the shared vector routines such as Plus and
 * Mul, which it only binds to a name. Truth values are plain numbers, so a comparison can feed
 * IfElse directly.
 */
#include "text/uMathFunctions.h"

#include <cmath>
#include <limits>

namespace tallyra {

namespace {

// Above this the factorial leaves the extended range (1754! is about 2e4930).
constexpr long double LargestFactorial = 1754.0L;

TVector Truth(bool Value) {
  return {Value ? 1.0L : 0.0L};
}

// The variable X: nothing in the program assigns it, so it has no value.
TVector VariableX() {
  return {};
}

// Both branches arrive as finished vectors, so this only selects one and does not spare the
// evaluation of the other. The chosen vector is returned whole, with all its elements. A NaN
// condition differs from 0 and therefore selects Then.
TVector IfElse(const TVector& Condition, const TVector& Then, const TVector& Otherwise) {
  return First(Condition) != 0.0L ? Then : Otherwise;
}

// The comparison is exact, without a tolerance, so two results that differ only by rounding count
// as unequal. NaN is not equal even to itself and gives 0.
TVector Equal(const TVector& A, const TVector& B) {
  return Truth(First(A) == First(B));
}
TVector Greater(const TVector& A, const TVector& B) {
  return Truth(First(A) > First(B));
}
TVector Less(const TVector& A, const TVector& B) {
  return Truth(First(A) < First(B));
}
TVector GreaterOrEqual(const TVector& A, const TVector& B) {
  return Truth(First(A) >= First(B));
}
// This is not the negation of Greater: when either side is NaN, both give 0.
TVector LessOrEqual(const TVector& A, const TVector& B) {
  return Truth(First(A) <= First(B));
}

TVector ConstantE() {
  return {2.7182818284590452354L};
}
TVector ConstantC() {
  return {299792458.0L};
}

// Takes the sum of the whole argument rather than its first element: (1, 3) gives 1 / 4 = 0.25.
TVector Inv(const TVector& A) {
  return {DivideNumber(1.0L, Sum(A))};
}

// A negative base with a fractional exponent gives NaN; with a whole exponent it works, so -2 to
// the power 3 is -8.
TVector Power(const TVector& Base, const TVector& Exponent) {
  return {std::pow(First(Base), First(Exponent))};
}

// Changes the base through natural logarithms, with the base as the first argument: log(2;8) is ln
// 8 / ln 2 = 3, up to rounding. Base 1 makes the divisor 0, so the result is then infinite or NaN.
TVector Log(const TVector& Base, const TVector& X) {
  return {std::log(First(X)) / std::log(First(Base))};
}

TVector Ln(const TVector& A) {
  return {std::log(First(A))};
}
// Cuts towards zero, which differs from Floor below zero: -2.5 gives -2 here and -3 there.
TVector Trunc(const TVector& A) {
  return {std::trunc(First(A))};
}
TVector Floor(const TVector& A) {
  return {std::floor(First(A))};
}
TVector Round(const TVector& A) {
  return {RoundHalfEven(First(A))};
}
TVector Ceil(const TVector& A) {
  return {std::ceil(First(A))};
}
// The fraction keeps the sign of the number: -2.5 gives -0.5. An infinite argument gives NaN,
// because infinity is subtracted from infinity.
TVector Frac(const TVector& A) {
  return {First(A) - std::trunc(First(A))};
}
TVector Abs(const TVector& A) {
  return {std::fabs(First(A))};
}
TVector Exp(const TVector& A) {
  return {std::exp(First(A))};
}
TVector Gamma(const TVector& A) {
  return {std::tgamma(First(A))};
}

// Flips all 64 bits instead of swapping true and false: 0 gives -1 and 1 gives -2, so IfElse takes
// its Then branch for both.
TVector Not(const TVector& A) {
  return {static_cast<long double>(~NearestInt64(First(A)))};
}

// Adds Step to the first element; the others stay. The empty vector counts as (0).
TVector AddToFirst(const TVector& A, long double Step) {
  TVector result = A.empty() ? TVector{0.0L} : A;
  result.front() += Step;
  return result;
}
TVector Inc(const TVector& A) {
  return AddToFirst(A, 1.0L);
}
TVector Dec(const TVector& A) {
  return AddToFirst(A, -1.0L);
}

// n! by multiplication for whole n, Gamma(n + 1) otherwise. Every whole n up to 1 (also
// the negative ones) gives 1, and beyond the extended range the loop is not started.
long double Factorial(long double N) {
  // NaN also takes this branch, since it is unequal to itself, and so never reaches the conversion
  // to int below.
  if (N != std::trunc(N))
    return std::tgamma(N + 1.0L);
  if (N <= 1.0L)
    return 1.0L;
  // Must stay ahead of the conversion to int, which is undefined for a value that int cannot hold;
  // positive infinity is caught here too.
  if (N > LargestFactorial)
    return std::numeric_limits<long double>::infinity();
  long double result = 1.0L;
  // N is now a whole number in 2..1754, so the conversion is exact. For N = 5 the loop gives 2, 6,
  // 24 and 120.
  const int last = static_cast<int>(N);
  for (int factor = 2; factor <= last; ++factor)
    result *= factor;
  return result;
}
TVector Fact(const TVector& A) {
  return {Factorial(First(A))};
}

} // namespace

// The type of each routine selects the AddFunction overload and with it the argument count, so
// changing a routine's parameters also changes which calls find it. Names differing only in case
// share one entry: a second "e" would replace "E".
void RegisterMathFunctions(TFunctionRegistry& Registry) {
  const QString arithmetic = QStringLiteral("Arithmetic");
  const QString dividendDivisor = QStringLiteral("(Dividend;Divisor)");
  const QString baseExponent = QStringLiteral("(Base;Exponent)");
  const QString none;

  Registry.AddFunction(QStringLiteral("Variable"), QStringLiteral("x"), VariableX,
                       QStringLiteral("Variable X."));
  Registry.AddFunction(QStringLiteral("Conditional Tests"), QStringLiteral("IfElse"), IfElse, none);
  Registry.AddFunction(arithmetic, QStringLiteral("Equal"), Equal, none);
  Registry.AddFunction(arithmetic, QStringLiteral("Greater"), Greater, none);
  Registry.AddFunction(arithmetic, QStringLiteral("Less"), Less, none);
  Registry.AddFunction(arithmetic, QStringLiteral("GreaterOrEqual"), GreaterOrEqual, none);
  Registry.AddFunction(arithmetic, QStringLiteral("LessOrEqual"), LessOrEqual, none);
  Registry.AddFunction(arithmetic, QStringLiteral("E"), ConstantE, none);
  Registry.AddFunction(QStringLiteral("Physics"), QStringLiteral("C"), ConstantC, none);
  Registry.AddFunction(arithmetic, QStringLiteral("neg"), Neg, none);
  Registry.AddFunction(arithmetic, QStringLiteral("inv"), Inv, none);
  Registry.AddFunction(arithmetic, QStringLiteral("plus"), Plus, none);
  Registry.AddFunction(arithmetic, QStringLiteral("minus"), Minus, none);
  Registry.AddFunction(arithmetic, QStringLiteral("mul"), Mul, none);
  Registry.AddFunction(arithmetic, QStringLiteral("div"), Div, dividendDivisor);
  Registry.AddFunction(arithmetic, QStringLiteral("mod"), Mod, dividendDivisor);
  Registry.AddFunction(arithmetic, QStringLiteral("power"), Power, baseExponent);
  Registry.AddFunction(arithmetic, QStringLiteral("log"), Log, baseExponent);
  Registry.AddFunction(arithmetic, QStringLiteral("ln"), Ln, none);
  Registry.AddFunction(arithmetic, QStringLiteral("sqr"), Sqr, none);
  Registry.AddFunction(arithmetic, QStringLiteral("sqrt"), Sqrt, none);
  Registry.AddFunction(arithmetic, QStringLiteral("trunc"), Trunc, none);
  Registry.AddFunction(arithmetic, QStringLiteral("floor"), Floor, none);
  Registry.AddFunction(arithmetic, QStringLiteral("round"), Round, none);
  Registry.AddFunction(arithmetic, QStringLiteral("ceil"), Ceil, none);
  Registry.AddFunction(arithmetic, QStringLiteral("frac"), Frac, none);
  Registry.AddFunction(arithmetic, QStringLiteral("abs"), Abs, none);
  Registry.AddFunction(arithmetic, QStringLiteral("not"), Not, none);
  Registry.AddFunction(arithmetic, QStringLiteral("inc"), Inc, none);
  Registry.AddFunction(arithmetic, QStringLiteral("dec"), Dec, none);
  Registry.AddFunction(arithmetic, QStringLiteral("exp"), Exp, none);
  Registry.AddFunction(arithmetic, QStringLiteral("fact"), Fact, none);
  Registry.AddFunction(arithmetic, QStringLiteral("gamma"), Gamma, none);
}

} // namespace tallyra
