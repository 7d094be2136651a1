/*
 * Wraps the angle functions of cmath for the expression language and enters them in a function
 * registry under the names users write. Each wrapper works on the number First takes from its
 * argument and gives back a one-element vector.
 */
#include "text/uGoniometricFunctions.h"

#include <cmath>

namespace tallyra {

namespace {

TVector ConstantPi() {
  // The L suffix matters: without it the literal would be a double and lose its last digits.
  return {3.1415926535897932385L};
}

TVector Sin(const TVector& A) {
  return {std::sin(First(A))};
}
TVector Cos(const TVector& A) {
  return {std::cos(First(A))};
}
TVector Tan(const TVector& A) {
  return {std::tan(First(A))};
}
TVector ArcSin(const TVector& A) {
  return {std::asin(First(A))};
}
// The result lies between 0 and pi, whereas ArcSin answers between -pi/2 and pi/2.
TVector ArcCos(const TVector& A) {
  return {std::acos(First(A))};
}
TVector Sinh(const TVector& A) {
  return {std::sinh(First(A))};
}
TVector Cosh(const TVector& A) {
  return {std::cosh(First(A))};
}
TVector Tanh(const TVector& A) {
  return {std::tanh(First(A))};
}
TVector ArcSinh(const TVector& A) {
  return {std::asinh(First(A))};
}
TVector ArcCosh(const TVector& A) {
  return {std::acosh(First(A))};
}
// The ends of the domain, 1 and -1, give plus and minus infinity rather than NaN.
TVector ArcTanh(const TVector& A) {
  return {std::atanh(First(A))};
}

} // namespace

void RegisterGoniometricFunctions(TFunctionRegistry& Registry) {
  // The group name is shown to users as it has always been spelt.
  const QString group = QStringLiteral("Goniometic");
  const QString none;
  Registry.AddFunction(group, QStringLiteral("PI"), ConstantPi, none);
  Registry.AddFunction(group, QStringLiteral("Sin"), Sin, none);
  Registry.AddFunction(group, QStringLiteral("Cos"), Cos, none);
  Registry.AddFunction(group, QStringLiteral("Tan"), Tan, none);
  Registry.AddFunction(group, QStringLiteral("ArcSin"), ArcSin, none);
  Registry.AddFunction(group, QStringLiteral("ArcCos"), ArcCos, none);
  Registry.AddFunction(group, QStringLiteral("Sinh"), Sinh, none);
  Registry.AddFunction(group, QStringLiteral("Cosh"), Cosh, none);
  Registry.AddFunction(group, QStringLiteral("Tanh"), Tanh, none);
  Registry.AddFunction(group, QStringLiteral("ArcSinh"), ArcSinh, none);
  Registry.AddFunction(group, QStringLiteral("ArcCosh"), ArcCosh, none);
  Registry.AddFunction(group, QStringLiteral("ArcTanh"), ArcTanh, none);
}

} // namespace tallyra
