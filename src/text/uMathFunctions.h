#pragma once

// The first function unit of the expression language: the variable x, the conditional
// IfElse, the comparisons, the arithmetic behind the operators (plus, minus, mul, div, mod,
// power, neg, not, fact ...), the one-argument number functions and the constants E and C.
//
// One-argument functions take the first element of their argument and give one element,
// except neg, sqr and sqrt, which work element by element, and inc and dec, which change
// only the first element. Domain faults give what the arithmetic gives (infinity or NaN);
// divisions by a zero sum follow DivideNumber.

#include "text/uNamespace.h"

namespace tallyra {

// Adds the unit's functions to Registry in their fixed order, starting with x.
void RegisterMathFunctions(TFunctionRegistry& Registry);

} // namespace tallyra
