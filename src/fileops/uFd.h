#pragma once

// A file descriptor owned by one scope: closed when the object goes out of scope, never
// copied.

#include <cerrno>
#include <unistd.h>

namespace tallyra {

class TFd {
public:
  explicit TFd(int Fd = -1) : FFd(Fd) {}
  ~TFd() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  // The descriptor, or -1.
  [[nodiscard]] int Get() const { return FFd; }
  // Closes now, for callers that must know whether the close succeeded (a write may report
  // its failure only there): 0, or the errno of the failed close.
  [[nodiscard]] int Close() {
    const int result = FFd < 0 || ::close(FFd) == 0 ? 0 : errno;
    FFd = -1;
    return result;
  }

private:
  int FFd;
};

} // namespace tallyra
