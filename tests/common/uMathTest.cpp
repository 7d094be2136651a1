/*
 * Checks three integer helpers against tables of exact results: a base-2 logarithm rounded up, a
 * rounded division and a difference of wrapping counters. The tables concentrate on the edges,
 * where an error of one would show.
 */
#include "common/uMath.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(CeilLog2, GivesTheSmallestPowerNotBelow) {
  // Zero has no logarithm and gives -1. 3000 gives 12 because 2048 is too small and 4096 is the
  // next power.
  const std::pair<std::uint32_t, std::int32_t> cases[] = {{0, -1},
                                                          {1, 0},
                                                          {2, 1},
                                                          {3, 2},
                                                          {4, 2},
                                                          {512, 9},
                                                          {3000, 12},
                                                          {4096, 12},
                                                          {4097, 13},
                                                          {65536, 16},
                                                          {0x80000000u, 31},
                                                          {0x80000001u, 32},
                                                          {0xFFFFFFFFu, 32}};
  for (const auto& [n, bits] : cases)
    EXPECT_EQ(CeilLog2(n), bits) << n;
}

TEST(NearestDiv, RoundsHalvesAwayFromZero) {
  // -5/2 is -2.5 and goes to -3, while -4/3 is nearer to -1.
  const std::tuple<std::int64_t, std::int64_t, std::int64_t> cases[] = {
      {30000, 12288, 2}, {5, 2, 3}, {4, 2, 2},     {7, 2, 4},     {-5, 2, -3},  {-4, 3, -1},
      {-7, 2, -4},       {0, 9, 0}, {300, 100, 3}, {250, 100, 3}, {249, 100, 2}};
  for (const auto& [a, b, q] : cases)
    EXPECT_EQ(NearestDiv(a, b), q) << a << "/" << b;
}

TEST(TickDifference, SurvivesOneWrapOfTheCounter) {
  EXPECT_EQ(TickDifference(1500, 1000), 500u);
  // The older reading lies 256 ticks before the wrap and the newer one 100 after it.
  EXPECT_EQ(TickDifference(100, 0xFFFFFF00u), 356u);
}

} // namespace
} // namespace tallyra
