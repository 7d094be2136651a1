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
