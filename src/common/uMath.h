#pragma once

// Small integer helpers shared by the engine, the views and the formatters.

#include <cstdint>

namespace tallyra {

// The smallest b >= 0 with 2^b >= n; -1 for n = 0 (4096 and 3000 both give 12).
[[nodiscard]] std::int32_t CeilLog2(std::uint32_t n);

// a / b rounded to the nearest whole number, halves away from zero; b must be above 0.
[[nodiscard]] std::int64_t NearestDiv(std::int64_t a, std::int64_t b);

// Milliseconds from Start to Now on a 32-bit tick counter, taken modulo 2^32 so that one
// wrap-around of the counter still gives the right difference.
[[nodiscard]] std::uint32_t TickDifference(std::uint32_t Now, std::uint32_t Start);

} // namespace tallyra
