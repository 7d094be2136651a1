/*
 * Registers the single function Gravity, which chooses its result by the number of arguments and
 * returns an empty vector for no value.
 */
#include "text/uPhysicsFunctions.h"

namespace tallyra {

namespace {

constexpr long double StandardGravity = 9.80665L; // m/s² at the Earth's surface
constexpr long double EarthRadius = 6378000.0L;   // m

TVector Gravity(const TArguments& Args) {
  if (Args.empty())
    return {StandardGravity};
  const long double distance = First(Args.front());
  // The negated comparison also catches NaN, which would pass a plain "distance <= 0" test.
  if (Args.size() > 1 || !(distance > 0.0L))
    return {};
  const long double ratio = EarthRadius / distance;
  return {StandardGravity * ratio * ratio};
}

} // namespace

void RegisterPhysicsFunctions(TFunctionRegistry& Registry) {
  Registry.AddFunction(QStringLiteral("Physics"), QStringLiteral("Gravity"), Gravity, QString());
}

} // namespace tallyra
