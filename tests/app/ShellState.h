/*
 * Works as a scope guard: the constructor copies the globals and the destructor writes the copies
 * back, so an object has to be made before the test changes any of them.
 */
#pragma once

// Keeps the shell's process-wide state (global options, run statistics, I/O counters,
// LastUpdate, MainIni, the tick source) for one test and puts it back afterwards.

#include "app/uCommon.h"
#include "app/uCommonMenu.h"
#include "storage/uDIniFile.h"
#include "storage/uFile.h"

namespace tallyra::test {

class ShellState {
public:
  ShellState()
      : FOptions(GlobalOptions), FParams(GlobalParams), FLastUpdate(LastUpdate),
        FRunCount(RunCount), FRunTime(RunTime), FRunTimeAtStart(RunTimeAtStart),
        FStartTickCount(StartTickCount), FReadCount(ReadCount), FReadBytes(ReadBytes),
        FWriteCount(WriteCount), FWriteBytes(WriteBytes), FMainIni(MainIni) {}
  ~ShellState() {
    GlobalOptions = FOptions;
    GlobalParams = FParams;
    LastUpdate = FLastUpdate;
    RunCount = FRunCount;
    RunTime = FRunTime;
    RunTimeAtStart = FRunTimeAtStart;
    StartTickCount = FStartTickCount;
    ReadCount = FReadCount;
    ReadBytes = FReadBytes;
    WriteCount = FWriteCount;
    WriteBytes = FWriteBytes;
    MainIni = FMainIni;
    // The tick source has no saved copy. It is emptied, so one set before this object was made
    // does not come back.
    SetTickCountSource({});
  }
  // A copy would write the same globals back a second time.
  ShellState(const ShellState&) = delete;
  ShellState& operator=(const ShellState&) = delete;

private:
  std::array<TOption, GlobalOptionCount> FOptions;
  std::array<TParam, GlobalOptionCount> FParams;
  TDateTime FLastUpdate;
  std::uint32_t FRunCount;
  std::uint64_t FRunTime;
  std::uint64_t FRunTimeAtStart;
  std::uint32_t FStartTickCount;
  std::uint32_t FReadCount;
  std::int64_t FReadBytes;
  std::uint32_t FWriteCount;
  std::int64_t FWriteBytes;
  // Only the pointer is kept: changes inside the ini file stay, and one the test puts in its place
  // remains the test's to delete.
  TDIniFile* FMainIni;
};

} // namespace tallyra::test
