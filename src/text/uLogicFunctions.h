#pragma once

// The logic functions of the expression language: the constants false and true and the
// bitwise folds shl, shr, and, or, nor, xor and xnor over 64-bit integers.
//
// A fold starts from its first argument and combines every element of the running value,
// taken to the nearest 64-bit integer, with the nearest integer to the first element of
// each further argument in turn. Shift counts are taken modulo 256; a count of 64 or more
// shifts every bit out. A fold of no arguments has no value; one of a single argument
// gives that argument unchanged.

#include "text/uNamespace.h"

namespace tallyra {

// Adds false, true, shl, shr, and, or, nor, xor and xnor to Registry, in that order.
void RegisterLogicFunctions(TFunctionRegistry& Registry);

} // namespace tallyra
