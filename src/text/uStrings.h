#pragma once

// Small text helpers shared by the whole program. Positions are 1-based.

#include <QString>

#include <cstdint>

namespace tallyra {

// "s" unless N is 1 or -1.
[[nodiscard]] QString PluralSuffix(std::int64_t N);

} // namespace tallyra
