#pragma once

// A file descriptor owned by one object: closed when the object ends, never copied; a move
// hands it on.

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
  TFd(TFd&& Other) noexcept : FFd(Other.FFd) { Other.FFd = -1; }
  TFd& operator=(TFd&& Other) noexcept {
    if (this != &Other) {
      if (FFd >= 0)
        ::close(FFd);
      FFd = Other.FFd;
      Other.FFd = -1;
    }
    return *this;
  }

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
