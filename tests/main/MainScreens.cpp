// tallyra_main_screens <folder>: scans a small fixture tree in the main window and writes a
// picture of each of its eight pages into the folder (Page0.png ... Page7.png). Runs on any
// Qt platform; with none given it uses the offscreen one. Not part of the test suite: it is
// for looking at the window.

#include "controls/uDButton.h"
#include "controls/uDMemo.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  using namespace tallyra;
  if (argc < 2) {
    std::fputs("usage: tallyra_main_screens <folder>\n", stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);

  test::TempTree tree;
  tree.WriteFile("Photos/2019/beach.jpg", std::string(70000, 'b'));
  tree.WriteFile("Photos/2020/beach copy.jpg", std::string(70000, 'b'));
  tree.WriteFile("Photos/2020/party.jpg", std::string(150000, 'p'));
  tree.WriteFile("Music/song.mp3", std::string(300000, 'm'));
  tree.WriteFile("Music/Backup/song.mp3", std::string(300000, 'm'));
  tree.WriteFile("Music/Backup/song (2).mp3", std::string(300000, 'm'));
  tree.WriteFile("Documents/R\xC3\xA9sum\xC3\xA9.txt", "curriculum");
  tree.WriteFile("Documents/README.TXT", "read me");
  tree.WriteFile("Documents/notes.txt", "");
  tree.WriteFile("Documents/draft.txt", "");
  tree.MakeFolder("Documents/Old/Empty");
  tree.MakeFolder("Projects/Tallyra/build");
  tree.WriteFile("Projects/Tallyra/main.cpp", "int main() {}\n");
  tree.WriteFile("Projects/Locked/secret.txt", "secret");
  tree.SetMode("Projects/Locked", 0);

  InitializeMainIni(tree.Path("settings/Tallyra.ini"));
  {
    TfMain window;
    window.MemoAD->setPlainText(PathToText(tree.Root()));
    window.ButtonDOSNames->SetDown(true);
    window.ButtonIllegal->SetDown(true);
    window.show();
    window.ButtonStart->Click();
    window.DViewS->SelectRow(2);
    // How a deleted copy looks: its row stays, struck through.
    if (window.Engine().SameRows.Count() > 3)
      window.Engine().SameRows[3].Deleted = true;
    for (int page = 0; page < window.PageControl1->count(); ++page) {
      window.PageControl1->setCurrentIndex(page);
      QApplication::processEvents();
      const QString file = out + QStringLiteral("/Page%1.png").arg(page);
      if (!window.grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
    window.close();
  }
  FinalizeMainIni();
  tree.SetMode("Projects/Locked", 0700);
  return 0;
}
