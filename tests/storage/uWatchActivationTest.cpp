/*
 * Emits the application's state signal by hand, after a real change of a file's time stamp, to
 * show that becoming active runs the check of watched files while becoming inactive does not.
 */
#include "storage/uWatchActivation.h"

#include "storage/uWatch.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace tallyra {
namespace {

TEST(InstallWatchActivation, BecomingActiveChecksTheWatchedFiles) {
  test::TempTree tree;
  test::ScriptedResponder dialog({QStringLiteral("&Yes")});
  const std::string file = tree.WriteFile("watched.ini", "a");
  int reloads = 0;
  InstallWatchActivation();
  WatchAddFile(file, [&](const std::string&) { ++reloads; });

  // Another program changes the file: its time stamp moves.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  emit app->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_EQ(reloads, 0);
  emit app->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(dialog.Requests.size(), 1u);

  // The watch list and the hook outlive this test, and the callback refers to the local counter,
  // so both are undone here.
  WatchRemoveFile(file);
  SetWatchActivationHook({});
}

} // namespace
} // namespace tallyra
