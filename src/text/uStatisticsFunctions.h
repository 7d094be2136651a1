#pragma once

// The statistics functions of the expression language. Each takes any number of argument
// vectors (n of them): Count, Sum, Avg, AvgG, AvgH, Min, Max, the spreads dx, Variance0,
// ex and VarianceCoef, Skew, and Random.
//
// Sums and averages work element by element (Sum is plus over all arguments, Avg divides
// it by n); Min and Max return the whole argument with the smallest or largest sum, the
// first one on ties. Without arguments only Count (0) and Random have a value; the spreads
// and Skew need at least two arguments. Divisions by zero follow DivideNumber.

#include "text/uNamespace.h"

namespace tallyra {

// Adds Avg, AvgG, AvgH, Count, Min, Max, Skew, Sum, dx, Variance0, ex, VarianceCoef and
// Random to Registry, in that order.
void RegisterStatisticsFunctions(TFunctionRegistry& Registry);

} // namespace tallyra
