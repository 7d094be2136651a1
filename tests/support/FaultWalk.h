#pragma once

// Walks an injected failure over every system call of the file layer that one operation
// makes: the operation runs once with the calls only counted, then once per counted call
// with that call failing. Prepare puts the old state on disk before every run; the
// operation acts and judges what it left (sysio::Fired() tells whether the failure was
// reached: a run may end before the call that would fail).

#include "storage/uSysIO.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

namespace tallyra::test {

// Disarms the seam when a test leaves its scope, failing or not.
class ArmedFaults {
public:
  ArmedFaults(std::int64_t FailAt, int Error) { sysio::Arm(FailAt, Error); }
  ~ArmedFaults() { sysio::Disarm(); }
  ArmedFaults(const ArmedFaults&) = delete;
  ArmedFaults& operator=(const ArmedFaults&) = delete;
};

// Makes every call of one kind fail while a test case runs, as a full or read-only disk does.
class ArmedEvery {
public:
  ArmedEvery(sysio::TCall Call, int Error) { sysio::ArmEvery(Call, Error); }
  ~ArmedEvery() { sysio::Disarm(); }
  ArmedEvery(const ArmedEvery&) = delete;
  ArmedEvery& operator=(const ArmedEvery&) = delete;
};

// One case of a disk that refuses: which call fails and with which error.
struct DiskFault {
  sysio::TCall Call;
  int Error;
  const char* Name;
};

// A full disk (ENOSPC), a read-only one (EROFS) and a failing one (EIO), each at writing,
// syncing and renaming the new file into place.
inline const DiskFault DiskFaults[] = {
    {sysio::scWrite, ENOSPC, "ENOSPC at write"},   {sysio::scFsync, ENOSPC, "ENOSPC at fsync"},
    {sysio::scRename, ENOSPC, "ENOSPC at rename"}, {sysio::scOpen, EROFS, "EROFS at open"},
    {sysio::scWrite, EROFS, "EROFS at write"},     {sysio::scFsync, EROFS, "EROFS at fsync"},
    {sysio::scRename, EROFS, "EROFS at rename"},   {sysio::scWrite, EIO, "EIO at write"},
    {sysio::scFsync, EIO, "EIO at fsync"},         {sysio::scRename, EIO, "EIO at rename"},
};

// Returns the number of calls the undisturbed run made (0 means the walk did nothing).
template <class Prepare, class Act>
std::int64_t WalkFaults(Prepare PrepareRun, Act Operation, int Error = EIO) {
  PrepareRun();
  std::int64_t calls = 0;
  {
    const ArmedFaults counting(0, Error);
    Operation();
    calls = sysio::Calls();
  }
  for (std::int64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(::testing::Message() << "system call " << n << " of " << calls << " fails");
    PrepareRun();
    const ArmedFaults armed(n, Error);
    Operation();
  }
  return calls;
}

} // namespace tallyra::test
