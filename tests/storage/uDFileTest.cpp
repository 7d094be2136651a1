/*
 * Checks how TDFile saves on its timer and takes its file on and off a watch list. TCountingFile
 * replaces the real reading and writing with a record of the Save flags, so a test sees just what
 * the base class triggers. WatchRecorder installs its own hooks with SetFileWatch, so it has to be
 * created before the file and outlive it, or steps would go unrecorded.
 */
#include "storage/uDFile.h"

#include "support/Reporting.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tallyra {
namespace {

using test::RecordingLog;

class TCountingFile final : public TDFile {
public:
  using TDFile::TDFile;
  void RW(bool Save) override {
    // Recorded before the throw, so a failing save still shows as a call.
    Calls.push_back(Save);
    if (Save && FailSave)
      throw std::runtime_error("disk full");
  }
  std::vector<bool> Calls;
  bool FailSave = false;
};

// Records what TDFile asks of the watch list, and keeps the change callback it was given.
class WatchRecorder {
public:
  WatchRecorder() {
    SetFileWatch(
        {[this](const std::string& FileName, std::function<void(const std::string&)> OnChange) {
           Steps.push_back("add " + FileName);
           Change = std::move(OnChange);
         },
         [this](const std::string& FileName) { Steps.push_back("remove " + FileName); }});
  }
  // The hooks capture this, so they must be gone before the recorder is.
  ~WatchRecorder() { SetFileWatch({}); }
  WatchRecorder(const WatchRecorder&) = delete;
  WatchRecorder& operator=(const WatchRecorder&) = delete;

  std::vector<std::string> Steps;
  std::function<void(const std::string&)> Change;
};

TEST(DFile, TheSaveTimerRepeatsEveryMinuteFromConstruction) {
  const TCountingFile file("o.ini");
  EXPECT_EQ(file.SaveInterval(), 60000U);
  EXPECT_EQ(file.Timer().interval(), 60000);
  EXPECT_TRUE(file.Timer().isActive());
  EXPECT_FALSE(file.Timer().isSingleShot());
}

TEST(DFile, TimedSaveSavesWhileTheFileIsOffTheWatchListAndWatchesItWithReload) {
  WatchRecorder watch;
  TCountingFile file("o.ini");
  file.TimedSave();
  // The list holds exactly these two steps, so construction alone adds nothing.
  EXPECT_EQ(watch.Steps, (std::vector<std::string>{"remove o.ini", "add o.ini"}));
  EXPECT_EQ(file.Calls, std::vector<bool>{true});

  ASSERT_TRUE(watch.Change);
  // Plays a change on disk; the false that follows in Calls is the reload.
  watch.Change("o.ini");
  EXPECT_EQ(file.Calls, (std::vector<bool>{true, false}));
}

TEST(DFile, AFailingTimedSaveIsReportedAndTheFileIsWatchedAgain) {
  WatchRecorder watch;
  RecordingLog log;
  TCountingFile file("o.ini");
  file.FailSave = true;
  file.TimedSave();
  EXPECT_EQ(watch.Steps, (std::vector<std::string>{"remove o.ini", "add o.ini"}));
  ASSERT_EQ(log.At(mlFatalError).size(), 1);
  EXPECT_TRUE(log.At(mlFatalError).front().contains(QStringLiteral("disk full")));
}

TEST(DFile, DestroyingTakesTheFileOffTheWatchList) {
  WatchRecorder watch;
  { const TCountingFile file("o.ini"); }
  // The removal is sent although this file was not added before.
  EXPECT_EQ(watch.Steps, std::vector<std::string>{"remove o.ini"});
}

TEST(DFile, WithoutAWatchListTimedSaveStillSaves) {
  TCountingFile file("o.ini");
  file.TimedSave();
  EXPECT_EQ(file.Calls, std::vector<bool>{true});
}

} // namespace
} // namespace tallyra
