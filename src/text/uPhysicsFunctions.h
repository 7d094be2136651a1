#pragma once

// The physics function Gravity of the expression language (the speed of light C is
// registered with the first function unit). Gravity() is standard gravity, 9.80665 m/s²;
// Gravity(r) is the gravitational acceleration at r metres from the Earth's centre, by the
// inverse-square law from standard gravity at the radius 6378000 m; it has no value for
// r <= 0 or for more than one argument.

#include "text/uNamespace.h"

namespace tallyra {

// Adds Gravity to Registry.
void RegisterPhysicsFunctions(TFunctionRegistry& Registry);

} // namespace tallyra
