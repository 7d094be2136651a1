// tallyra_window_churn TREE FOLDER: the main window as bench/churn.py drives it, offscreen
// unless a display is set. For every line "scan N" on standard input it scans TREE in the
// window with the program's default checks, writes the result pages as tallyra-scan's JSON
// report to FOLDER/window-N.json and answers on standard output
//
//   done N unreadable=K messages=M
//
// K: the entries the scan could not read; M: the messages the window put to the user during
// that scan (each also echoed on standard error), which a scan of a changing tree should
// never need. Ends with exit code 0 at the end of its input.

#include "controls/uDButton.h"
#include "controls/uDMemo.h"
#include "log/uMsg.h"
#include "main/uMain.h"
#include "scan/uScanReport.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  using namespace tallyra;
  if (argc != 3) {
    std::fputs("usage: tallyra_window_churn TREE FOLDER\n", stderr);
    return 2;
  }
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir settings;
  InitializeMainIni(settings.filePath(QStringLiteral("Tallyra.ini")).toStdString());
  int messages = 0;
  SetDialogResponder([&messages](const TDialogRequest& Request) {
    ++messages;
    std::fprintf(stderr, "message: %s [%s]\n", qUtf8Printable(Request.Text),
                 qUtf8Printable(Request.Params.join(QStringLiteral("; "))));
    return -1;
  });
  const std::string folder = argv[2];
  {
    TfMain window;
    window.MemoAD->setPlainText(PathToText(argv[1]));
    window.show();
    QApplication::processEvents();
    std::string command;
    int run = 0;
    while (std::cin >> command >> run && command == "scan") {
      messages = 0;
      window.ButtonStart->Click();
      QApplication::processEvents();
      const std::string name = folder + "/window-" + std::to_string(run) + ".json";
      std::ofstream(name, std::ios::binary) << ScanReport(window.Engine(), TOutputKind::Json);
      std::printf("done %d unreadable=%lld messages=%d\n", run,
                  static_cast<long long>(UnreadableCount(window.Engine())), messages);
      std::fflush(stdout);
    }
  }
  SetDialogResponder({});
  FinalizeMainIni();
  return 0;
}
