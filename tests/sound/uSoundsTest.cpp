/*
 * Exercises the sounds of program events from registration to playback, together with the dialog
 * that edits them. AddSounds fills the global Sounds list, the first event or RegisterSoundOptions
 * reads the stored options, PlayEventSound plays a panned stereo copy kept in PlayedWave, and
 * FreeSounds writes the options back and empties the list. The dialog edits copies, reached
 * through DSound, and Apply or OK carries them into Sounds. The list, the switches, MainIni and
 * the paths are global, so the fixture sets them up and resets them in a fixed order. Output
 * records what would have been played.
 */
#include "sound/uSounds.h"

#include "controls/uDButton.h"
#include "controls/uDView.h"
#include "storage/uDIniFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"
#include "support/EnvScope.h"
#include "support/RecordingOutput.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "support/WaveBytes.h"
#include "text/uOutputFormat.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tallyra {
namespace {

using test::EnvScope;
using test::RecordingLog;
using test::RecordingOutput;
using test::ScriptedResponder;
using test::TempTree;

// A program folder of the test's own with the two button sounds (100 ms of a 16-bit level of
// 1000, and 50 ms of 2000), an options file, no desktop sound theme, and "BDown" and "BUp"
// registered as the program registers them.
class EventSounds : public ::testing::Test {
protected:
  EventSounds() {
    FinalizePaths();
    InitPaths(Tree.WriteFile("prog/tallyra", ""));
    Tree.WriteFile("prog/Sounds/BDown.wav", test::WaveBytes(1, 8000, 16, test::Mono16(800, 1000)));
    Tree.WriteFile("prog/Sounds/BUp.wav", test::WaveBytes(1, 8000, 16, test::Mono16(400, 2000)));
    // The three files differ in frames and level, 800 of 1000, 400 of 2000 and 80 of 300, so a
    // recorded call or a sample count tells which of them was played.
    Tree.WriteFile("prog/Sounds/Default.wav", test::WaveBytes(1, 8000, 16, test::Mono16(80, 300)));
    InitializeMainIni(IniFile());
    AddSounds({QStringLiteral("BDown"), QStringLiteral("BUp")}, true);
  }
  // FreeSounds comes before FinalizeMainIni because it writes registered options into MainIni. The
  // file dialog hook is cleared because a test's hook may refer to locals that are gone by now,
  // and the switches go back to their starting values for the next test.
  ~EventSounds() override {
    SetFileDialogHook({});
    FreeSounds();
    FinalizeMainIni();
    FinalizePaths();
    SoundsEnabled = true;
    Music = true;
    SoundsChanged = false;
  }

  [[nodiscard]] std::string IniFile() const { return Tree.Path("prog/Tallyra.ini"); }
  // The marker tells a missing key from one that is stored with an empty value.
  [[nodiscard]] QString Value(const QString& Key) const {
    return MainIni->ReadString(QStringLiteral("Sounds"), Key, QStringLiteral("<none>"));
  }
  // Shuts the sounds down as the program does and starts them again on the saved file.
  void Restart() {
    // The order matters: options are written while MainIni still exists, then the file is closed.
    // The switches are reset in between, so values seen afterwards can only have come from the
    // file.
    FreeSounds();
    FinalizeMainIni();
    SoundsEnabled = true;
    Music = true;
    SoundsChanged = false;
    InitializeMainIni(IniFile());
    AddSounds({QStringLiteral("BDown"), QStringLiteral("BUp")}, true);
  }

  TempTree Tree;
  // The folder is not created, so no theme can supply a sound. Tree must be declared before this
  // member, whose initializer uses it.
  EnvScope ThemeHome{"XDG_DATA_HOME", Tree.Path("no-theme")};
  EnvScope ThemeDirs{"XDG_DATA_DIRS", Tree.Path("no-theme")};
  RecordingLog Log;
  ScriptedResponder Dialog;
  // Members are destroyed after the destructor's body, so the stop that FreeSounds sends there
  // still reaches this recorder.
  RecordingOutput Output;
};

TEST_F(EventSounds, AreRegisteredDisabledWithTheirDefaultFiles) {
  ASSERT_EQ(Sounds.size(), 2u);
  EXPECT_EQ(Sounds[0].Name, QStringLiteral("BDown"));
  // The default file name is formed from the sound's name and is relative to the program folder.
  EXPECT_EQ(Sounds[1].DefaultFileName, "Sounds/BUp.wav");
  EXPECT_EQ(Sounds[1].FileName, "Sounds/BUp.wav");
  EXPECT_FALSE(Sounds[0].Enabled);
  EXPECT_FALSE(Sounds[1].Enabled);
}

TEST_F(EventSounds, WithDefaultOptionsAPressPlaysNothingAndOnlyThenTheSectionAppears) {
  // No event has happened yet, so the options are not registered and FreeSounds has nothing to
  // write.
  FreeSounds();
  EXPECT_FALSE(MainIni->SectionExists(QStringLiteral("Sounds")));
  AddSounds({QStringLiteral("BDown"), QStringLiteral("BUp")}, true);
  Output.Calls.clear();
  // Even for a disabled sound, the first event registers the options; that is what makes the next
  // FreeSounds write the section.
  PlayEventSound(1, 10, 100);
  EXPECT_TRUE(Output.Calls.empty());
  FreeSounds();
  EXPECT_EQ(Value(QStringLiteral("Enabled")), QStringLiteral("1"));
  EXPECT_EQ(Value(QStringLiteral("Music")), QStringLiteral("1"));
  // Without a change in the dialog the per-sound keys are not written.
  EXPECT_FALSE(MainIni->ValueExists(QStringLiteral("Sounds"), QStringLiteral("BDown")));
  EXPECT_FALSE(MainIni->ValueExists(QStringLiteral("Sounds"), QStringLiteral("BUp Enabled")));
}

TEST_F(EventSounds, OptionsRoundTripThroughTheOptionsFile) {
  // Registration has to come first, since FreeSounds writes options only once they are registered.
  RegisterSoundOptions();
  SoundsEnabled = false;
  Music = false;
  Sounds[0].Enabled = true;
  Sounds[0].FileName = "Sounds/Other.wav";
  Sounds[1].FileName.clear();
  // This flag decides whether the per-sound keys are written; without it only Enabled and Music
  // would reach the file.
  SoundsChanged = true;
  Restart();
  // AddSounds alone does not read the stored switches; they arrive with the registration that
  // follows.
  EXPECT_TRUE(SoundsEnabled);
  RegisterSoundOptions();
  EXPECT_FALSE(SoundsEnabled);
  EXPECT_FALSE(Music);
  EXPECT_TRUE(Sounds[0].Enabled);
  EXPECT_EQ(Sounds[0].FileName, "Sounds/Other.wav");
  EXPECT_FALSE(Sounds[1].Enabled);
  // An empty name is a real value, stored as "BUp=", and must not turn back into the default file
  // on reading.
  EXPECT_EQ(Sounds[1].FileName, "");
  const std::string text = Tree.ReadFile("prog/Tallyra.ini");
  for (const char* line :
       {"[Sounds]\r\n", "Enabled=0\r\n", "Music=0\r\n", "BDown=Sounds/Other.wav\r\n",
        "BDown Enabled=1\r\n", "BUp=\r\n", "BUp Enabled=0\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(EventSounds, ReadingANewFileNameDropsTheWaveOfTheOldOne) {
  Sounds[0].Enabled = true;
  // Playing loads the wave and keeps it with the sound, so there is something to drop when the
  // name changes.
  PlayEventSound(0, 0, 100);
  ASSERT_TRUE(Sounds[0].Wave);
  MainIni->WriteString(QStringLiteral("Sounds"), QStringLiteral("BDown"),
                       QStringLiteral("Sounds/BUp.wav"));
  // The argument false means reading. A wave kept past this point would go on playing the old file
  // under the new name.
  TOb().RWOptions(false);
  EXPECT_EQ(Sounds[0].FileName, "Sounds/BUp.wav");
  EXPECT_FALSE(Sounds[0].Wave);
}

TEST_F(EventSounds, AStoredOffSwitchSilencesTheFirstEventToo) {
  // SoundsEnabled is still true in memory, so the event can be silenced only if the options are
  // read before it is played.
  MainIni->WriteBool(QStringLiteral("Sounds"), QStringLiteral("Enabled"), false);
  Sounds[1].Enabled = true;
  PlayEventSound(1, 10, 100);
  EXPECT_TRUE(Output.Calls.empty());
  EXPECT_FALSE(SoundsEnabled);
}

TEST(PanVolumes, FollowWhereTheEventHappenedAcrossTheWorkArea) {
  std::int32_t left = 0;
  std::int32_t right = 0;
  PanVolumes(0, 1919, left, right);
  EXPECT_EQ(left, 65536);
  EXPECT_EQ(right, 0);
  PanVolumes(1919, 1919, left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 65536);
  // The left volume is 65536 * (range - position) / range and the right one 65536 * position /
  // range, so halfway across both are 32768.
  PanVolumes(1000, 2000, left, right);
  EXPECT_EQ(left, 32768);
  EXPECT_EQ(right, 32768);
  // 65536 * 2 / 3 is 43690.67 and 65536 / 3 is 21845.33. With both fractions dropped the volumes
  // add up to 65535, not 65536.
  PanVolumes(1, 3, left, right); // truncated toward zero
  EXPECT_EQ(left, 43690);
  EXPECT_EQ(right, 21845);
  PanVolumes(-50, 100, left, right); // a button left of the work area
  EXPECT_EQ(left, 65536);
  EXPECT_EQ(right, 0);
  // 65536 * 40000 is 2621440000, more than a signed 32-bit integer holds.
  PanVolumes(40000, 40000, left, right); // wider than 32-bit products allow
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 65536);
  // A range of zero cannot be divided by; both sides then get half the volume.
  PanVolumes(5, 0, left, right);
  EXPECT_EQ(left, 32768);
  EXPECT_EQ(right, 32768);
}

TEST_F(EventSounds, AnEnabledSoundPlaysItsStereoCopyPannedAfterStoppingThePreviousOne) {
  // The wave has level 2000. At 1919 of 1919 the volumes are 0 and 65536, giving 0 and 2000; at 50
  // of 100 both are 32768, giving 1000 and 1000.
  Sounds[1].Enabled = true;
  PlayEventSound(1, 1919, 1919); // the far right
  PlayEventSound(1, 50, 100);    // the middle
  EXPECT_EQ(Output.Calls, (std::vector<std::string>{"stop", "wave 2 channels, 0 2000", "stop",
                                                    "wave 2 channels, 1000 1000"}));
  ASSERT_TRUE(PlayedWave);
  EXPECT_EQ(PlayedWave->Format().Channels, 2);
  EXPECT_EQ(PlayedWave->SampleCount(), 400);
}

TEST_F(EventSounds, TheRegistrationOrderDecidesWhichSoundPlays) {
  Sounds[0].Enabled = true;
  Sounds[1].Enabled = true;
  PlayEventSound(0, 0, 100);
  // Indexes outside the list return before the previous sound is stopped, so neither this call nor
  // the next leaves a trace.
  PlayEventSound(2, 0, 100);
  PlayEventSound(-1, 0, 100);
  EXPECT_EQ(Output.Calls, (std::vector<std::string>{"stop", "wave 2 channels, 1000 0"}));
}

TEST_F(EventSounds, AMissingSoundFileIsLoggedOnceAndPlaysSilence) {
  Sounds[0].Enabled = true;
  Sounds[0].FileName = "Sounds/None.wav";
  PlayEventSound(0, 0, 100);
  PlayEventSound(0, 0, 100);
  // Two plays give one warning and no message box: a missing file must not interrupt the user at
  // every click.
  EXPECT_EQ(Log.At(mlWarning), QStringList{QStringLiteral("Sound file ") +
                                           PathToText(Tree.Path("prog/Sounds/None.wav")) +
                                           QStringLiteral(" of BDown not found.")});
  EXPECT_TRUE(Dialog.Requests.empty());
  ASSERT_TRUE(PlayedWave);
  EXPECT_EQ(PlayedWave->SampleCount(), 0);
}

TEST_F(EventSounds, AnEmptyFileNamePlaysTheDefaultBeep) {
  Sounds[0].Enabled = true;
  Sounds[0].FileName.clear();
  PlayEventSound(0, 0, 100);
  ASSERT_TRUE(PlayedWave);
  EXPECT_EQ(PlayedWave->SampleCount(), 80);
  // The beep is panned like other sounds: at position 0 the whole level of 300 goes to the left
  // channel.
  EXPECT_EQ(Output.Calls.back(), "wave 2 channels, 300 0");
}

TEST_F(EventSounds, ThePlayedCopyIsGoneAfterFreeSounds) {
  Sounds[0].Enabled = true;
  PlayEventSound(0, 0, 100);
  FreeSounds();
  EXPECT_FALSE(PlayedWave);
  EXPECT_TRUE(Sounds.empty());
  EXPECT_FALSE(SoundOptionsRegistered);
  // Playback can outlast the call that started it, so the output is told to stop when the played
  // copy goes.
  EXPECT_EQ(Output.Calls.back(), "stop");
}

// ---- The dialog ----

// A dialog as ShowSounds fills it, without its modal loop.
class SoundsDialog : public EventSounds {
protected:
  SoundsDialog() {
    RegisterSoundOptions();
    Form.FormShow();
  }

  // Reads the grid through its selection, as tab-separated rows ending in CRLF. The selection is
  // cleared afterwards because the menu actions work on selected rows and would otherwise reach
  // them all.
  [[nodiscard]] QString Rows() {
    Form.DViewSounds->SelectAll();
    const QString text = Form.DViewSounds->SelectionText();
    Form.DViewSounds->DeselectAll();
    return text;
  }
  [[nodiscard]] static QString Length(std::int64_t Ms) {
    return MsToText(Ms, tdAuto, 3, ofDisplay);
  }

  TfSounds Form;
};

TEST_F(SoundsDialog, ShowsEachSoundWithItsStateFileAndLength) {
  EXPECT_EQ(Form.DViewSounds->RowCount(), 2);
  EXPECT_EQ(Rows(), QStringLiteral("BDown\tNo\tSounds/BDown.wav\t") + Length(100) +
                        QStringLiteral("\r\nBUp\tNo\tSounds/BUp.wav\t") + Length(50) +
                        QStringLiteral("\r\n"));
  QStringList captions;
  for (const TColumn& column : Form.DViewSounds->Columns())
    captions << column.Caption;
  EXPECT_EQ(captions, (QStringList{"Event", "Enabled", "File Name", "Length"}));
  // The File Name column takes what the grid's width leaves after 234 pixels.
  EXPECT_EQ(Form.DViewSounds->Columns()[2].Width, Form.DViewSounds->width() - 234);
}

TEST_F(SoundsDialog, AMissingFileIsShownWithLengthZero) {
  Sounds[1].FileName = "Sounds/None.wav";
  // Showing the form again makes fresh copies from Sounds, which picks up the changed name.
  Form.FormShow();
  EXPECT_FALSE(Form.DSound(1).Exists);
  EXPECT_EQ(Form.DSound(1).Length, 0u);
  EXPECT_TRUE(Form.DSound(0).Exists);
  EXPECT_EQ(Form.DSound(0).Length, 100u);
}

TEST_F(SoundsDialog, EnableAndDisableChangeTheCopiesAndApplyTheSounds) {
  Form.DViewSounds->SelectRow(0);
  Form.Enable1->trigger();
  EXPECT_TRUE(Form.DSound(0).Enabled);
  // The menu has changed the dialog's copy; the program's list waits for Apply.
  EXPECT_FALSE(Sounds[0].Enabled);
  EXPECT_TRUE(SoundsChanged);
  Form.ButtonApply->Click();
  EXPECT_TRUE(Sounds[0].Enabled);
  EXPECT_FALSE(Sounds[1].Enabled);
  Form.Disable1->trigger();
  EXPECT_FALSE(Form.DSound(0).Enabled);
  // Without another Apply the second change stays in the dialog.
  EXPECT_TRUE(Sounds[0].Enabled);
}

TEST_F(SoundsDialog, TheMenuOffersEnableAndDisableForAFocusedRowCheckedByItsState) {
  Form.PopupMenuSoundsPopup();
  EXPECT_FALSE(Form.Enable1->isEnabled());
  EXPECT_FALSE(Form.Disable1->isEnabled());
  Form.DViewSounds->SelectRow(1);
  // The popup handler works out the state of the menu items, so it has to run again after each
  // change of row or setting.
  Form.PopupMenuSoundsPopup();
  EXPECT_TRUE(Form.Enable1->isEnabled());
  EXPECT_FALSE(Form.Enable1->isChecked());
  EXPECT_TRUE(Form.Disable1->isChecked());
  Form.Enable1->trigger();
  Form.PopupMenuSoundsPopup();
  EXPECT_TRUE(Form.Enable1->isChecked());
  EXPECT_FALSE(Form.Disable1->isChecked());
}

TEST_F(SoundsDialog, SelectTakesTheChosenFileWithItsLengthAndApplyItsWave) {
  Tree.WriteFile("prog/Sounds/Chosen.wav", test::WaveBytes(1, 8000, 16, test::Mono16(2000, 7)));
  std::string folder;
  // The hook stands in for the system's file dialog and receives the folder it would open in, here
  // the folder of the sound's present file.
  SetFileDialogHook([&](const TFileDialog& Request, const std::string& Folder, const std::string&) {
    EXPECT_EQ(Request.Kind, fdOpen);
    EXPECT_TRUE(Request.Filter.startsWith(QStringLiteral("Sound Wave (*.wav)|*.wav|")));
    folder = Folder;
    return Tree.Path("prog/Sounds/Chosen.wav");
  });
  Form.DViewSounds->SelectRow(1);
  Form.Select1->trigger();
  EXPECT_EQ(folder, Tree.Path("prog/Sounds/"));
  // A file below the program folder is stored relative to it.
  EXPECT_EQ(Form.DSound(1).FileName, "Sounds/Chosen.wav");
  // 2000 frames at 8000 Hz last 250 ms.
  EXPECT_EQ(Form.DSound(1).Length, 250u);
  EXPECT_TRUE(Form.DSound(1).Exists);
  EXPECT_TRUE(SoundsChanged);
  Form.ButtonApply->Click();
  EXPECT_EQ(Sounds[1].FileName, "Sounds/Chosen.wav");
  ASSERT_TRUE(Sounds[1].Wave);
  EXPECT_EQ(Sounds[1].Wave->SampleCount(), 2000);
}

TEST_F(SoundsDialog, ACancelledChoiceChangesNothing) {
  // An empty path from the hook means that the user cancelled.
  SetFileDialogHook(
      [](const TFileDialog&, const std::string&, const std::string&) { return std::string(); });
  Form.DViewSounds->SelectRow(0);
  Form.Select1->trigger();
  EXPECT_EQ(Form.DSound(0).FileName, "Sounds/BDown.wav");
  EXPECT_FALSE(SoundsChanged);
}

TEST_F(SoundsDialog, SetBeepEmptiesTheFileNameAndSetDefaultRevertsIt) {
  // With both rows selected, one menu action changes both copies.
  Form.DViewSounds->SelectAll();
  Form.SetBeep1->trigger();
  EXPECT_EQ(Form.DSound(0).FileName, "");
  EXPECT_EQ(Form.DSound(1).FileName, "");
  EXPECT_EQ(Form.DSound(1).Length, 0u);
  Form.ButtonApply->Click();
  EXPECT_EQ(Sounds[0].FileName, "");
  EXPECT_FALSE(Sounds[0].Wave);
  // Clearing the selection first limits SetDefault to row 1, so row 0 must keep its beep.
  Form.DViewSounds->DeselectAll();
  Form.DViewSounds->SelectRow(1);
  Form.SetDefault1->trigger();
  EXPECT_EQ(Form.DSound(1).FileName, "Sounds/BUp.wav");
  EXPECT_EQ(Form.DSound(1).Length, 50u);
  EXPECT_EQ(Form.DSound(0).FileName, "");
  Form.ButtonApply->Click();
  EXPECT_EQ(Sounds[1].FileName, "Sounds/BUp.wav");
  EXPECT_EQ(Sounds[0].FileName, "");
}

TEST_F(SoundsDialog, PreviewPlaysTheFileOrForAnEmptyNameTheDefaultBeep) {
  Form.DViewSounds->SelectRow(0);
  Form.Preview1->trigger();
  // Nothing is applied in this test, so the second preview shows that the dialog's copy is played
  // and not the entry in Sounds.
  Form.SetBeep1->trigger();
  Form.Preview1->trigger();
  EXPECT_EQ(Output.Calls,
            (std::vector<std::string>{"file " + Tree.Path("prog/Sounds/BDown.wav"),
                                      "file " + Tree.Path("prog/Sounds/Default.wav")}));
}

TEST_F(SoundsDialog, ApplyWritesTheHiddenSwitchesBackUnchanged) {
  SoundsEnabled = false;
  Music = false;
  // The switches are taken over when the form is shown and written back by Apply, so they have to
  // be set before this call.
  Form.FormShow();
  Form.ButtonApply->Click();
  EXPECT_FALSE(SoundsEnabled);
  EXPECT_FALSE(Music);
  EXPECT_TRUE(Form.ButtonSounds->isHidden());
  EXPECT_TRUE(Form.ButtonMusic->isHidden());
}

TEST_F(SoundsDialog, ReadingTheOptionsRefillsTheOpenDialog) {
  // fSounds is the dialog while ShowSounds shows it.
  fSounds = &Form;
  // The value is changed behind the dialog's back; RW(false) then lets the registered options read
  // themselves again and refresh the form through fSounds.
  MainIni->WriteBool(QStringLiteral("Sounds"), QStringLiteral("BUp Enabled"), true);
  MainIni->SaveToFile(IniFile());
  MainIni->RW(false);
  EXPECT_TRUE(Form.DSound(1).Enabled);
  // Form dies with the test, so the global pointer must not keep its address.
  fSounds = nullptr;
}

// ---- ShowSounds, modal ----

// Runs Steps on the open dialog once its modal loop runs; closes it after 5 s in any case.
class WhenShown {
public:
  // A timer of 0 ms fires once an event loop runs, which is the loop inside ShowSounds; the driver
  // must therefore be created before that call. Steps is copied into the handler, and fSounds is
  // looked up when the timer fires because the dialog does not exist yet.
  explicit WhenShown(const std::function<void(TfSounds&)>& Steps) {
    FSteps.setSingleShot(true);
    QObject::connect(&FSteps, &QTimer::timeout, [Steps] {
      if (fSounds != nullptr)
        Steps(*fSounds);
    });
    FSteps.start(0);
    FGuard.setSingleShot(true);
    QObject::connect(&FGuard, &QTimer::timeout, [] {
      if (fSounds != nullptr)
        fSounds->close();
    });
    FGuard.start(5000);
  }

private:
  // The timers belong to the driver and go with it, so the 5 s guard cannot close the dialog of a
  // later test.
  QTimer FSteps;
  QTimer FGuard;
};

TEST_F(EventSounds, OkAppliesTheChangesAndEnablingWritesThePerSoundKeysAtShutdown) {
  bool shown = false;
  const WhenShown driver([&](TfSounds& Form) {
    shown = Form.isVisible() && Form.isModal();
    Form.DViewSounds->SelectRow(0);
    Form.Enable1->trigger();
    Form.ButtonOK->Click();
  });
  ShowSounds();
  EXPECT_TRUE(shown);
  EXPECT_EQ(fSounds, nullptr);
  EXPECT_TRUE(Sounds[0].Enabled);
  FreeSounds();
  EXPECT_EQ(Value(QStringLiteral("BDown Enabled")), QStringLiteral("1"));
  // Only the enabled state of one sound was changed, but the file name and the other sound's state
  // are written as well.
  EXPECT_EQ(Value(QStringLiteral("BDown")), QStringLiteral("Sounds/BDown.wav"));
  EXPECT_EQ(Value(QStringLiteral("BUp Enabled")), QStringLiteral("0"));
  // The dialog's place and grid layout are kept too.
  EXPECT_TRUE(MainIni->SectionExists(QStringLiteral("fSounds")));
  EXPECT_TRUE(MainIni->SectionExists(QStringLiteral("fSounds.DViewSounds")));
}

TEST_F(EventSounds, CancelLeavesTheSounds) {
  const WhenShown driver([](TfSounds& Form) {
    // Both edits touch only the dialog's copies, which Cancel drops.
    Form.DViewSounds->SelectRow(1);
    Form.Enable1->trigger();
    Form.SetBeep1->trigger();
    Form.ButtonCancel->Click();
  });
  ShowSounds();
  EXPECT_FALSE(Sounds[1].Enabled);
  EXPECT_EQ(Sounds[1].FileName, "Sounds/BUp.wav");
}

// ---- The program's wiring ----

TEST_F(EventSounds, InstalledTheButtonsPlayTheirSoundsOnceThePaintIsOver) {
  // The fixture has already registered the sounds; they are removed so that the two found below
  // come from InstallSounds.
  FreeSounds();
  InstallSounds();
  ASSERT_EQ(Sounds.size(), 2u);
  Sounds[1].Enabled = true;
  TDButton button;
  // This first paint gives the button a known state; the second one then sees the change to
  // pressed.
  button.Render();
  button.setDown(true);
  button.Render();
  // Painting only queues the sound, and the event loop plays it afterwards.
  EXPECT_FALSE(PlayedWave);
  QCoreApplication::processEvents();
  ASSERT_TRUE(PlayedWave);
  EXPECT_EQ(PlayedWave->SampleCount(), 400); // BUp, the sound of the change to pressed
  FreeSounds();
  button.setDown(false);
  button.Render();
  QCoreApplication::processEvents();
  EXPECT_FALSE(PlayedWave);
}

} // namespace
} // namespace tallyra
