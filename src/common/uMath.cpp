/*
 * Stateless integer helpers that round up to powers of two, round quotients and subtract wrapping
 * ticks.
 */
#include "common/uMath.h"

#include <bit>

namespace tallyra {

std::int32_t CeilLog2(std::uint32_t n) {
  if (n == 0)
    return -1;
  // Subtracting 1 first keeps exact powers in place: 4096 gives bit_width(4095) = 12.
  return static_cast<std::int32_t>(std::bit_width(n - 1));
}

std::int64_t NearestDiv(std::int64_t a, std::int64_t b) {
  return a < 0 ? (a - b / 2) / b : (a + b / 2) / b;
}

std::uint32_t TickDifference(std::uint32_t Now, std::uint32_t Start) {
  return Now - Start;
}

} // namespace tallyra
