#pragma once

// A folder as a scan's search path, for tests that act on files without scanning first.

#include "model/uScanModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace tallyra::test {

// Folder as the walk would have taken it: its path with a trailing "/", its canonical path
// and its identity.
[[nodiscard]] inline TScanRoot ScanRootOf(const std::string& Folder) {
  struct stat info {};
  EXPECT_EQ(::stat(Folder.c_str(), &info), 0) << Folder;
  char real[PATH_MAX] = {};
  EXPECT_NE(::realpath(Folder.c_str(), real), nullptr) << Folder;
  return {Folder.back() == '/' ? Folder : Folder + "/", real, {info.st_dev, info.st_ino}};
}

} // namespace tallyra::test
