/*
 * Checks the bitwise folds and shifts that RegisterLogicFunctions adds to a registry. The fixture
 * fills a new registry before each test, and the tests hand ExpectCalls rows of a function name,
 * its argument vectors and the result vector. An empty result vector stands for no value.
 */
#include "text/uLogicFunctions.h"

#include "support/FunctionCalls.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

using test::ExpectCalls;

class LogicFunctions : public ::testing::Test {
protected:
  void SetUp() override { RegisterLogicFunctions(Registry); }
  TFunctionRegistry Registry;
};

TEST_F(LogicFunctions, FalseAndTrueAreZeroAndOne) {
  ExpectCalls(Registry, {{"false", {}, {0}}, {"true", {}, {1}}});
}

TEST_F(LogicFunctions, BitwiseFoldsCombineFromLeftToRight) {
  // Elements pair up by position and a missing one counts as 0, so {12, 5} and {10} give {8, 0},
  // while the first argument sets the length. Elements are rounded, not cut: 0.6 becomes 1, and 2
  // or 1 is 3.
  ExpectCalls(Registry, {{"and", {{12}, {10}}, {8}},
                         {"or", {{12}, {10}}, {14}},
                         {"xor", {{12}, {10}}, {6}},
                         {"nor", {{12}, {10}}, {-15}},
                         {"xnor", {{12}, {10}}, {-7}},
                         {"and", {{7}, {6}, {3}}, {2}},
                         {"or", {{1}, {2}, {4}, {8}}, {15}},
                         {"and", {{12, 5}, {10}}, {8, 0}},
                         {"and", {{12}, {10, 1}}, {8}},
                         {"or", {{2.5L}, {0.6L}}, {3}}});
}

TEST_F(LogicFunctions, ShiftsTakeTheCountModulo256AndShiftRightLogically) {
  // A count of -1 becomes 255, which shifts every bit out.
  ExpectCalls(Registry, {{"shl", {{1}, {3}}, {8}},
                         {"shl", {{1}, {3}, {2}}, {32}},
                         {"shl", {{1, 2}, {3}}, {8, 16}},
                         {"shl", {{-1}, {1}}, {-2}},
                         {"shl", {{1}, {63}}, {-9223372036854775808.0L}},
                         {"shl", {{1}, {64}}, {0}},
                         {"shl", {{1}, {256}}, {1}},
                         {"shl", {{1}, {257}}, {2}},
                         {"shl", {{1}, {-1}}, {0}},
                         {"shr", {{16}, {2}}, {4}},
                         {"shr", {{-1}, {60}}, {15}},
                         {"shr", {{-1}, {1}}, {9223372036854775807.0L}},
                         {"shr", {{16}, {258}}, {4}}});
}

TEST_F(LogicFunctions, FoldsNeedAnArgumentAndLeaveASingleOneAlone) {
  // A lone argument skips the conversion to integers, so 5.4 survives.
  ExpectCalls(Registry, {{"and", {}, {}}, {"shl", {}, {}}, {"xor", {{5.4L, 2}}, {5.4L, 2}}});
}

TEST_F(LogicFunctions, ValuesBeyondTheIntegerRangeAreLimited) {
  ExpectCalls(Registry, {{"or", {{1e30L}, {0}}, {9223372036854775807.0L}},
                         {"and", {{-1e30L}, {-1}}, {-9223372036854775808.0L}}});
}

} // namespace
} // namespace tallyra
