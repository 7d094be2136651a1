#pragma once

// Run statistics: how often and how long the program ran, and the totals of the buffered
// file's transfer counters (ReadCount, ReadBytes, WriteCount, WriteBytes of storage/uFile),
// kept in section "Statistics" of the options file.
//
// Callers may rely on:
// - The duration of the current run is the tick difference now - StartTickCount in unsigned
//   32-bit arithmetic, so one wrap of the tick counter is harmless.
// - RunTime in memory keeps the value read at start until the save at shutdown adds the
//   current run to RunTimeAtStart.

#include <cstdint>
#include <functional>

namespace tallyra {

class TDIniFile;

extern std::uint32_t RunCount;       // runs, the current one included
extern std::uint64_t RunTime;        // ms of all runs up to the last save
extern std::uint64_t RunTimeAtStart; // RunTime as read at start
// The tick count when this unit was initialised, before the program entry runs.
extern std::uint32_t StartTickCount;

// Milliseconds since the system started, wrapping at 2^32.
[[nodiscard]] std::uint32_t GetTickCount();
// Replaces the tick source (tests); an empty function restores the system clock.
void SetTickCountSource(std::function<std::uint32_t()> Source);
// Milliseconds since StartTickCount.
[[nodiscard]] std::uint64_t CurrentRunTime();

// Reads (Save false) or writes (Save true) section "Statistics": Version, RunCount, RunTime,
// ReadCount, ReadBytes, WriteCount, WriteBytes. Saving first sets RunTime := RunTimeAtStart
// + CurrentRunTime(); reading counts this run and keeps RunTimeAtStart := RunTime. Without an
// options file only the arithmetic is done.
void RWStatistics(TDIniFile* IniFile, bool Save);

} // namespace tallyra
