/*
 * Computes with number vectors in two ways. Plus and Minus pair elements by position, while Mul,
 * Div and Mod first reduce B to its sum and apply that one number to each element of A, so their
 * results have A's length. Operands are copied and stay unchanged.
 */
#include "text/uVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tallyra {

long double First(const TVector& V) {
  return V.empty() ? 0.0L : V.front();
}

long double Sum(const TVector& V) {
  long double sum = 0.0L;
  for (const long double x : V)
    sum += x;
  return sum;
}

long double DivideNumber(long double X, long double D) {
  if (D != 0.0L)
    return X / D;
  if (X > 0.0L)
    return std::numeric_limits<long double>::infinity();
  if (X < 0.0L)
    return -std::numeric_limits<long double>::infinity();
  // Only a zero or a NaN gets here; the NaN is passed on.
  return X == 0.0L ? 0.0L : X;
}

TVector Plus(const TVector& A, const TVector& B) {
  TVector result(std::max(A.size(), B.size()), 0.0L);
  for (std::size_t i = 0; i < A.size(); ++i)
    result[i] = A[i];
  for (std::size_t i = 0; i < B.size(); ++i)
    result[i] += B[i];
  return result;
}

TVector Minus(const TVector& A, const TVector& B) {
  // The shorter side is filled with zeros: {1} minus {2, 3} gives {-1, -3}.
  return Plus(A, Neg(B));
}

TVector Mul(const TVector& A, const TVector& B) {
  const long double factor = Sum(B);
  TVector result(A);
  for (long double& x : result)
    x *= factor;
  return result;
}

TVector Div(const TVector& A, const TVector& B) {
  const long double divisor = Sum(B);
  TVector result(A);
  for (long double& x : result)
    x = DivideNumber(x, divisor);
  return result;
}

TVector Mod(const TVector& A, const TVector& B) {
  const long double divisor = Sum(B);
  TVector result(A);
  for (long double& x : result)
    x = divisor == 0.0L ? DivideNumber(x, divisor) : x - divisor * std::floor(x / divisor);
  return result;
}

TVector Neg(const TVector& A) {
  TVector result(A);
  for (long double& x : result)
    x = -x;
  return result;
}

TVector Sqr(const TVector& A) {
  TVector result(A);
  for (long double& x : result)
    x *= x;
  return result;
}

TVector Sqrt(const TVector& A) {
  TVector result(A);
  for (long double& x : result)
    x = std::sqrt(x);
  return result;
}

long double RoundHalfEven(long double X) {
  // std::round takes halves away from zero, so exact halves are rounded at half scale: 3.5 / 2 =
  // 1.75 rounds to 2 and gives 4.
  if (std::fabs(X - std::trunc(X)) == 0.5L)
    return 2.0L * std::round(X / 2.0L);
  return std::round(X);
}

std::int64_t NearestInt64(long double X) {
  // A NaN would pass both range tests below and reach the cast, which is undefined for it.
  if (std::isnan(X))
    return 0;
  const long double rounded = RoundHalfEven(X);
  // 2^63 is exact in long double; everything from there on is out of range.
  constexpr long double limit = 9223372036854775808.0L;
  if (rounded >= limit)
    return std::numeric_limits<std::int64_t>::max();
  // Strict, unlike the upper test, because -2^63 itself fits.
  if (rounded < -limit)
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

} // namespace tallyra
