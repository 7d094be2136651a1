// Placeholder definitions of the result actions so that the main window links before their
// implementation is merged. Every entry refuses to run.

#include "engine/uResultActions.h"

#include <stdexcept>

namespace tallyra {

TDeleteOutcome DeleteSameFiles(TEngine&, const TSelected&) {
  throw std::logic_error("not merged yet");
}

TDeleteOutcome DeleteEmptyFiles(TEngine&, const TSelected&) {
  throw std::logic_error("not merged yet");
}

TDeleteOutcome DeleteEmptyDirs(TEngine&, const TSelected&) {
  throw std::logic_error("not merged yet");
}

bool RenameBadName(const std::string&, const QString&) {
  throw std::logic_error("not merged yet");
}

std::int32_t RunRename(TEngine&, TRenameUi&) {
  throw std::logic_error("not merged yet");
}

} // namespace tallyra
