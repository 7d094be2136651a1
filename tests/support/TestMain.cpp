// Entry point of every test executable.
//
// Test discovery runs the binaries at build time with no display and no session, so the
// environment is fixed here before any Qt object exists: the offscreen platform, and a
// private runtime, configuration, data and cache folder so that no test reads or writes
// the real user's settings. The private folder is removed when the run ends. Built with
// TALLYRA_TEST_WIDGETS, the entry point of the widget tests creates a QApplication instead
// of a QCoreApplication.

#include "support/TempTree.h"

#ifdef TALLYRA_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string home = tallyra::test::MakePrivateTempFolder("tallyra-test-env-");
  // TMPDIR too: the program's temporary folder (TMPDIR + "/_Tallyra-<uid>/") would otherwise be
  // shared by test processes that ctest runs side by side, and files the program keeps there
  // under fixed names (the downloaded version.txt) would race. HOME too: the desktop items
  // (~/Desktop, ~/.local/bin) of a test never reach the user's own desktop.
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "TMPDIR", "HOME"}) {
    const std::string dir = home + "/" + name;
    std::filesystem::create_directory(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv(name, dir.c_str(), 1);
  }

#ifdef TALLYRA_TEST_WIDGETS
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();

  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
