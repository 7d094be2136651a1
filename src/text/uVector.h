#pragma once

// The values of the expression language: vectors of extended-precision numbers, and the
// arithmetic on them that the operators and several library functions share.
//
// A number is a vector of one element; the empty vector means "no value". The first of a
// vector is its first element and its sum the sum of its elements, both 0 for the empty
// vector. No operation here raises or traps: domain faults give infinities or NaN, and a
// division by a zero sum follows DivideNumber.

#include <cstdint>
#include <vector>

namespace tallyra {

using TVector = std::vector<long double>;

// The first element, or 0 for the empty vector.
[[nodiscard]] long double First(const TVector& V);
// The sum of the elements, 0 for the empty vector.
[[nodiscard]] long double Sum(const TVector& V);

// X / D, except that a zero D gives +infinity for a positive X, -infinity for a negative
// X and 0 for a zero X (a NaN X stays NaN), whatever the sign of the zero.
[[nodiscard]] long double DivideNumber(long double X, long double D);

// Element-wise sum over the longer length; a missing element counts as 0.
[[nodiscard]] TVector Plus(const TVector& A, const TVector& B);
// Plus(A, Neg(B)); Minus of the empty vector and B is the negation of B.
[[nodiscard]] TVector Minus(const TVector& A, const TVector& B);
// Every element of A multiplied by the sum of B.
[[nodiscard]] TVector Mul(const TVector& A, const TVector& B);
// Every element of A divided by the sum of B (DivideNumber).
[[nodiscard]] TVector Div(const TVector& A, const TVector& B);
// Every element x of A taken modulo d = the sum of B as x - d * floor(x / d), so the result
// has the sign of d; a zero d gives DivideNumber(x, 0).
[[nodiscard]] TVector Mod(const TVector& A, const TVector& B);
// Element-wise negation, square and square root (the root of a negative element is NaN).
[[nodiscard]] TVector Neg(const TVector& A);
[[nodiscard]] TVector Sqr(const TVector& A);
[[nodiscard]] TVector Sqrt(const TVector& A);

// X rounded to the nearest whole number, halves to the even neighbour (2.5 -> 2).
[[nodiscard]] long double RoundHalfEven(long double X);
// RoundHalfEven(X) as a 64-bit integer, limited to the 64-bit range; NaN gives 0.
[[nodiscard]] std::int64_t NearestInt64(long double X);

} // namespace tallyra
