#pragma once

// The angle functions of the expression language (angles in radians): the constant PI and
// the trigonometric, inverse trigonometric and hyperbolic functions. Each takes the first
// element of its argument; arguments outside a function's domain give NaN.

#include "text/uNamespace.h"

namespace tallyra {

// Adds PI, Sin, Cos, Tan, ArcSin, ArcCos, Sinh, Cosh, Tanh, ArcSinh, ArcCosh and ArcTanh to
// Registry, in that order, under the group "Goniometic".
void RegisterGoniometricFunctions(TFunctionRegistry& Registry);

} // namespace tallyra
