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

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
