// tallyra_window_scan_bench PATH [ROUNDS]: scans PATH in the main window (shown, with the
// program's default checks) and prints the wall time of each scan in milliseconds, with
// the files counted and copies found, for comparison with tallyra-scan on the same PATH.
// Uses the offscreen platform unless a display is set.

#include "controls/uDButton.h"
#include "controls/uDMemo.h"
#include "log/uMsgDlg.h"
#include "main/uMain.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  using namespace tallyra;
  if (argc < 2) {
    std::fputs("usage: tallyra_window_scan_bench PATH [ROUNDS]\n", stderr);
    return 2;
  }
  if (std::getenv("DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  QTemporaryDir settings;
  InitializeMainIni(settings.filePath(QStringLiteral("Tallyra.ini")).toStdString());
  InstallMessageDialog();
  TfMain window;
  window.MemoAD->setPlainText(PathToText(argv[1]));
  window.show();
  QApplication::processEvents();
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    window.ButtonStart->Click();
    std::printf("window %lld ms, %lld files, %lld copies\n",
                static_cast<long long>(timer.elapsed()),
                static_cast<long long>(window.Engine().FileCount),
                static_cast<long long>(window.Engine().SameFileTotal));
  }
  return 0;
}
