#pragma once

// The names in a folder, for tests that check what a folder holds after an operation.

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>

namespace tallyra::test {

// The names in a folder, hidden ones too (without "." and ".."); a folder that cannot be
// listed fails the test.
[[nodiscard]] inline std::set<std::string> EntriesOf(const std::string& Folder) {
  std::set<std::string> names;
  DIR* dir = ::opendir(Folder.c_str());
  EXPECT_NE(dir, nullptr) << Folder;
  if (dir == nullptr)
    return names;
  while (const dirent* entry = ::readdir(dir))
    names.insert(entry->d_name);
  ::closedir(dir);
  names.erase(".");
  names.erase("..");
  return names;
}

} // namespace tallyra::test
