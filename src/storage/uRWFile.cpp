/*
 * Switches an object to another file, storing the name before RW(false) runs.
 */
#include "storage/uRWFile.h"

namespace tallyra {

void TRWFile::SetFileName(const std::string& Value) {
  if (Value == FFileName)
    return;
  FFileName = Value;
  Reload();
}

} // namespace tallyra
