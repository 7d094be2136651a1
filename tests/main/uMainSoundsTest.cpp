// The main window's sounds: the "&Sounds..." button opens the sounds dialog, and a scan that
// ends normally plays the completion sound.

#include "controls/uDButton.h"
#include "controls/uDMemo.h"
#include "controls/uDView.h"
#include "main/uMain.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "support/EnvScope.h"
#include "support/RecordingOutput.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "support/WaveBytes.h"

#include <QAction>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tallyra {
namespace {

using test::TempTree;

// A program folder with its own completion sound, no desktop sound theme, an options file
// and the main window over it.
class MainWindowSounds : public ::testing::Test {
protected:
  MainWindowSounds() {
    FinalizePaths();
    InitPaths(Tree.WriteFile("prog/tallyra", ""));
    Tree.WriteFile("prog/Sounds/SystemAsterisk.wav",
                   test::WaveBytes(1, 8000, 16, test::Mono16(80, 100)));
    InitializeMainIni(Tree.Path("prog/Tallyra.ini"));
    AddSounds({QStringLiteral("BDown"), QStringLiteral("BUp")}, true);
    Window = std::make_unique<TfMain>();
    Window->show();
  }
  ~MainWindowSounds() override {
    Window.reset();
    FreeSounds();
    FinalizeMainIni();
    FinalizePaths();
    SoundsChanged = false;
  }

  TempTree Tree;
  test::EnvScope ThemeHome{"XDG_DATA_HOME", Tree.Path("no-theme")};
  test::EnvScope ThemeDirs{"XDG_DATA_DIRS", Tree.Path("no-theme")};
  test::RecordingLog Log;
  test::ScriptedResponder Dialog;
  test::RecordingOutput Output;
  std::unique_ptr<TfMain> Window;
};

TEST_F(MainWindowSounds, TheSoundsButtonOpensTheSoundsDialog) {
  ASSERT_TRUE(Window->ButtonSounds->Enabled());
  int rows = -1;
  QTimer steps;
  steps.setSingleShot(true);
  QObject::connect(&steps, &QTimer::timeout, [&rows] {
    if (fSounds == nullptr)
      return;
    rows = fSounds->DViewSounds->RowCount();
    fSounds->ButtonCancel->Click();
  });
  steps.start(0);
  Window->ButtonSounds->Click();
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(fSounds, nullptr);
}

// The row menu shows a sound's state once: Enable or Disable marked, never both, and no
// picture beside either that could read as a second mark.
TEST_F(MainWindowSounds, TheSoundMenuShowsOneStateForASound) {
  std::vector<std::pair<bool, bool>> marks; // (Enable checked, Disable checked) per step
  std::vector<bool> states;
  bool pictures = false;
  QTimer steps;
  steps.setSingleShot(true);
  QObject::connect(&steps, &QTimer::timeout, [&] {
    if (fSounds == nullptr)
      return;
    TfSounds& dialog = *fSounds;
    pictures = !dialog.Enable1->icon().isNull() || !dialog.Disable1->icon().isNull();
    dialog.DViewSounds->ClickCell(-1, 0, Qt::NoModifier);
    const int row = dialog.DViewSounds->ActualRow();
    for (int step = 0; step < 2; ++step) {
      dialog.PopupMenuSoundsPopup();
      marks.emplace_back(dialog.Enable1->isChecked(), dialog.Disable1->isChecked());
      states.push_back(dialog.DSound(row).Enabled);
      // The other state, as the user picks it from the menu.
      (dialog.DSound(row).Enabled ? dialog.Disable1 : dialog.Enable1)->trigger();
    }
    dialog.ButtonCancel->Click();
  });
  steps.start(0);
  Window->ButtonSounds->Click();
  EXPECT_FALSE(pictures);
  ASSERT_EQ(marks.size(), 2U);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_NE(marks[i].first, marks[i].second) << i;
    EXPECT_EQ(marks[i].first, states[i]) << i;
  }
  EXPECT_NE(states[0], states[1]);
}

TEST_F(MainWindowSounds, AScanThatEndsNormallyPlaysTheCompletionSound) {
  TempTree scanned;
  scanned.WriteFile("a.txt", "a");
  Window->MemoAD->setPlainText(PathToText(scanned.Root()));
  Window->ButtonStart->Click();
  EXPECT_EQ(Output.Calls,
            std::vector<std::string>{"file " + Tree.Path("prog/Sounds/SystemAsterisk.wav")});
  EXPECT_TRUE(Log.At(mlDebug).contains(QStringLiteral("Play windows sound SystemAsterisk.")));
}

} // namespace
} // namespace tallyra
