// tallyra_sounds_screen <file.png>: draws the sounds dialog with the program's two button
// sounds (one enabled, one disabled with a missing file) into a picture. Runs on any Qt platform;
// with none given it uses the offscreen one. Not part of the test suite: it is for looking
// at the dialog.

#include "controls/uDView.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "support/TempTree.h"
#include "support/WaveBytes.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  using namespace tallyra;
  if (argc < 2) {
    std::fputs("usage: tallyra_sounds_screen <file.png>\n", stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);

  test::TempTree tree;
  InitPaths(tree.WriteFile("prog/tallyra", ""));
  tree.WriteFile("prog/Sounds/BDown.wav", test::WaveBytes(1, 44100, 16, test::Mono16(2646, 900)));
  InitializeMainIni(tree.Path("prog/Tallyra.ini"));
  AddSounds({QStringLiteral("BDown"), QStringLiteral("BUp")}, true);
  Sounds[0].Enabled = true;
  int result = 0;
  {
    TfSounds dialog;
    dialog.FormShow();
    dialog.show();
    dialog.DViewSounds->SelectRow(0);
    QApplication::processEvents();
    if (!dialog.grab().save(out)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
      result = 1;
    }
    dialog.close();
  }
  FreeSounds();
  FinalizeMainIni();
  return result;
}
