#pragma once

// The chess functions of the expression language: Elo, ArcElo, EloC, EloDif and EloPerfo,
// built on one table that turns a score fraction (0..1) into an Elo rating difference.

#include "text/uNamespace.h"

namespace tallyra {

// The rating difference for a score fraction: 765 from 1 on, -765 from 0 down, the table
// value of the nearest whole percentage in between (50 % gives 0, 75 % gives 193); a score
// below one half gives the negative of the value for 1 - Score. NaN stays NaN.
[[nodiscard]] long double EloDifference(long double Score);

// The score 0.00, 0.01 ... 1.00 whose rating difference is nearest to Difference, the
// lowest on ties. NaN stays NaN.
[[nodiscard]] long double EloScore(long double Difference);

// Adds Elo, ArcElo, EloC, EloDif and EloPerfo to Registry, in that order.
void RegisterEloFunctions(TFunctionRegistry& Registry);

} // namespace tallyra
