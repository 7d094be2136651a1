/*
 * Default bodies for two TScanView methods: a pause that outlasts signals, and path decoding
 * through PathToText.
 */
#include "model/uScanView.h"

#include "storage/uFiles.h"

#include <cerrno>
#include <ctime>

namespace tallyra {

void TScanView::Sleep(std::uint32_t Ms) {
  timespec wait{static_cast<time_t>(Ms / 1000), static_cast<long>(Ms % 1000) * 1'000'000L};
  // When interrupted, nanosleep leaves the remaining time in wait.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

QString TScanView::PathText(const std::string& Path) const {
  return PathToText(Path);
}

} // namespace tallyra
