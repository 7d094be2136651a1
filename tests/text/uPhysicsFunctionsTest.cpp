/*
 * Checks Gravity through a function registry: its default result, the inverse-square fall with
 * distance, and the calls answered with an empty vector.
 */
#include "text/uPhysicsFunctions.h"

#include "support/FunctionCalls.h"

#include <gtest/gtest.h>

#include <limits>

namespace tallyra {
namespace {

using test::ExpectCalls;

TEST(PhysicsFunctions, GravityIsStandardGravityAtTheEarthRadius) {
  TFunctionRegistry registry;
  RegisterPhysicsFunctions(registry);
  // Doubling the distance 6378000 divides 9.80665 by 4. Zero, negative and NaN distances, or a
  // second argument, give no value.
  ExpectCalls(registry, {{"Gravity", {}, {9.80665L}},
                         {"Gravity", {{6378000}}, {9.80665L}},
                         {"Gravity", {{6378000, 5}}, {9.80665L}},
                         {"Gravity", {{2 * 6378000}}, {9.80665L / 4}},
                         {"Gravity", {{0}}, {}},
                         {"Gravity", {{-6378000}}, {}},
                         {"Gravity", {{std::numeric_limits<long double>::quiet_NaN()}}, {}},
                         {"Gravity", {{6378000}, {1}}, {}}});
}

} // namespace
} // namespace tallyra
