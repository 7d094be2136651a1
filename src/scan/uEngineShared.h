#pragma once

// Small helpers that the engine's units share (the run, the walk, the staged and the traced
// search, the Stat page). Not for use outside scan/.

#include "common/uTypes.h"
#include "scan/uWalk.h"
#include "text/uOutputFormat.h"

#include <QString>

#include <cstdint>
#include <ctime>

namespace tallyra::engine {

// A count as the user reads it.
inline QString Count(std::int64_t Value) {
  return NumToText(Value, 0, ofDisplay);
}

// The packed last-write time of a time in nanoseconds since 1970.
inline std::int32_t DosTimeOf(std::int64_t ScanTime) {
  constexpr std::int64_t second = 1'000'000'000;
  return PackDosTime(ScanTime / second - (ScanTime % second < 0 ? 1 : 0));
}

// A time as nanoseconds since 1970.
inline std::int64_t Nanoseconds(const struct timespec& Time) {
  return std::int64_t{Time.tv_sec} * 1'000'000'000 + Time.tv_nsec;
}

} // namespace tallyra::engine
