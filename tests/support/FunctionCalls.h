#pragma once

// Test helpers for the expression function library: comparing vectors of long doubles
// (NaN equals NaN, and +0 equals -0), comparing numbers in extended precision, and checking a table
// of calls against a registry.

#include "text/uNamespace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace tallyra::test {

inline std::string VectorText(const TVector& V) {
  std::ostringstream text;
  text.precision(21);
  text << "(";
  for (std::size_t i = 0; i < V.size(); ++i)
    text << (i == 0 ? "" : "; ") << V[i];
  text << ")";
  return text.str();
}

inline ::testing::AssertionResult SameVector(const TVector& Actual, const TVector& Expected) {
  bool same = Actual.size() == Expected.size();
  for (std::size_t i = 0; same && i < Actual.size(); ++i)
    same = Actual[i] == Expected[i] || (std::isnan(Actual[i]) && std::isnan(Expected[i]));
  if (same)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << VectorText(Actual) << ", expected " << VectorText(Expected);
}

// |Actual - Expected| <= Tolerance in extended precision (EXPECT_NEAR works in double).
inline ::testing::AssertionResult Near(long double Actual, long double Expected,
                                       long double Tolerance) {
  if (std::fabs(Actual - Expected) <= Tolerance)
    return ::testing::AssertionSuccess();
  std::ostringstream text;
  text.precision(21);
  text << "got " << Actual << ", expected " << Expected << " within " << Tolerance;
  return ::testing::AssertionFailure() << text.str();
}

// One call of a registered function by name with its argument vectors.
struct TCallCase {
  const char* Name;
  TArguments Args;
  TVector Expected;
};

inline void ExpectCalls(const TFunctionRegistry& Registry, const std::vector<TCallCase>& Cases) {
  for (const TCallCase& call : Cases) {
    std::string label = call.Name;
    for (const TVector& arg : call.Args) {
      label += ' ';
      label += VectorText(arg);
    }
    EXPECT_TRUE(
        SameVector(Registry.CallFunction(QString::fromLatin1(call.Name), call.Args), call.Expected))
        << label;
  }
}

} // namespace tallyra::test
