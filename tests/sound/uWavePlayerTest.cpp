/*
 * Checks the sound output that plays through Qt's audio devices, above all what it does when it
 * cannot play. The player gets its device from a function, and NoDevice passes one that returns a
 * null device, so those results do not depend on the machine. A missing device is logged once and
 * silences the player, an unsuitable format is logged and skipped, and a missing file comes back
 * as an error code. The last test uses the machine's own default device.
 */
#include "sound/uWavePlayer.h"

#include "support/Reporting.h"
#include "support/TempTree.h"
#include "support/WaveBytes.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace tallyra {
namespace {

using test::RecordingLog;
using test::ScriptedResponder;
using test::TempTree;

// A player on a machine without audio: every device asked for is the null device.
class NoDevice : public ::testing::Test {
protected:
  NoDevice() {
    File = Tree.WriteFile("tone.wav", test::WaveBytes(1, 8000, 16, test::Mono16(800, 1000)));
    Wave.ReadFromFile(File);
  }

  TempTree Tree;
  RecordingLog Log;
  ScriptedResponder Dialog;
  std::string File;
  TWave Wave;
  // A default-constructed QAudioDevice is the null device.
  TWavePlayer Player{[] { return QAudioDevice(); }};
};

TEST_F(NoDevice, TheFirstPlayLogsWhyOnceAndEveryLaterCallStaysSilent) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Player.PlayWave(Wave), 0u);
  EXPECT_EQ(Player.PlayWave(Wave), 0u);
  EXPECT_EQ(Player.PlayFile(File), 0u);
  EXPECT_EQ(Player.Stop(), 0u);
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(Log.At(mlWarning),
            QStringList{QStringLiteral("No sound is played: no audio output device was found.")});
  EXPECT_TRUE(Player.Silent());
  EXPECT_FALSE(Player.Playing());
  EXPECT_TRUE(Dialog.Requests.empty());
}

TEST_F(NoDevice, ThePlayersOfTheProgramReportNothingThroughIt) {
  // SetSoundOutput returns the output it replaces. That one is put back before the fixture
  // destroys Player, so the program keeps no pointer to it.
  TSoundOutput* previous = SetSoundOutput(&Player);
  Wave.Play();
  PlaySoundFile(File);
  StopSound();
  SetSoundOutput(previous);
  EXPECT_EQ(Log.At(mlWarning).size(), 1);
  EXPECT_TRUE(Dialog.Requests.empty());
}

TEST_F(NoDevice, AMissingSoundFileIsAnErrorCode) {
  EXPECT_EQ(Player.PlayFile(Tree.Path("none.wav")), static_cast<std::uint32_t>(ENOENT));
  // A folder is treated like a missing file.
  EXPECT_EQ(Player.PlayFile(Tree.Root()), static_cast<std::uint32_t>(ENOENT));
  // The file is checked before a device is asked for, so this failure does not silence the player.
  EXPECT_FALSE(Player.Silent());
}

TEST_F(NoDevice, AFormatTheDeviceCannotTakeIsLoggedAndSkippedWithoutSilencingThePlayer) {
  TWave wide(1, 8000, 24);
  // The samples are needed: an empty wave returns before its format is looked at.
  wide.SetSampleCount(10);
  EXPECT_EQ(Player.PlayWave(wide), 0u);
  EXPECT_EQ(Log.At(mlWarning),
            QStringList{QStringLiteral("A sound of format tag 1, 8000 Hz, 1 channels, 24 bits is "
                                       "not played.")});
  // The format is refused before the device is asked for, so a later wave in a usable format still
  // gets its chance.
  EXPECT_FALSE(Player.Silent());
}

TEST_F(NoDevice, AWaveWithoutSamplesPlaysNothing) {
  TWave empty(2, 44100, 16);
  EXPECT_EQ(Player.PlayWave(empty), 0u);
  // An empty wave returns without asking for a device, so not even the missing device is logged.
  EXPECT_TRUE(Log.At(mlWarning).isEmpty());
  EXPECT_FALSE(Player.Playing());
}

// Whatever this machine has: on one without audio (CI) the default output is the null device
// and the player goes silent after one log line; with a device the sound starts. Neither
// waits for the sound.
TEST(WavePlayer, TheDefaultOutputPlaysOrFailsOnceWithoutBlocking) {
  const RecordingLog log;
  const ScriptedResponder dialog;
  TempTree tree;
  TWave wave;
  wave.ReadFromFile(
      tree.WriteFile("tone.wav", test::WaveBytes(1, 8000, 16, test::Mono16(8000, 500))));
  TWavePlayer player;
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(player.PlayWave(wave), 0u);
  EXPECT_EQ(player.PlayWave(wave), 0u);
  // The one-second sound is not waited for.
  EXPECT_LT(clock.elapsed(), 900);
  QCoreApplication::processEvents();
  if (QMediaDevices::defaultAudioOutput().isNull()) {
    EXPECT_EQ(log.At(mlWarning).size(), 1);
    EXPECT_TRUE(player.Silent());
  } else {
    EXPECT_LE(log.At(mlWarning).size(), 1);
  }
  EXPECT_EQ(player.Stop(), 0u);
  EXPECT_FALSE(player.Playing());
  EXPECT_TRUE(dialog.Requests.empty());
}

} // namespace
} // namespace tallyra
