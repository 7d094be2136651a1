// tallyra_main_screens <folder>: scans a small fixture tree in the main window and writes a
// picture of each of its eight pages into the folder (Page0.png ... Page7.png), then of the
// find dialog (Find.png), of the about box (About.png, AboutStatistics.png), of the system
// information window (SysInfo.png), of the File Extensions dialog (FileExt.png,
// FileExtRegistered.png) and of two messages (Message1.png, Message2.png). The windows
// speak the system language (LANG) as the program's do when the source tree's data folder has a
// language file for it. Runs on any Qt platform; with none given it uses the offscreen one.
// Not part of the test suite: it is for looking at the windows.

#include "app/fAbout.h"
#include "app/fOptions.h"
#include "app/fSysInfo.h"
#include "app/uCommonMenu.h"
#include "app/uFileExt.h"
#include "app/uGlobalOptions.h"
#include "controls/fFind.h"
#include "controls/uDButton.h"
#include "controls/uDImage.h"
#include "controls/uDMemo.h"
#include "controls/uDTimer.h"
#include "controls/uMenuSkin.h"
#include "i18n/uDictionary.h"
#include "i18n/uFormTranslation.h"
#include "log/uMsg.h"
#include "log/uMsgDlg.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "main/uReclaimOptions.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

void Save(QWidget& Widget, const QString& File) {
  if (!Widget.grab().save(File))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(File));
}

// Reports a message and saves a picture of the message dialog that shows it.
void MessagePicture(const QString& File, const std::function<void()>& Report) {
  using namespace tallyra;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (fMsgDlg == nullptr || !fMsgDlg->isVisible())
      return;
    Save(*fMsgDlg, File);
    fMsgDlg->close();
  });
  timer.start();
  Report();
}

} // namespace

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

  // The language files and pictures the program ships.
  ResourceFolder = TALLYRA_DATA_DIR;
  GraphicsFolder = ResourceFolder + "Graphics/";
  ProgramFolder = ResourceFolder;
  ProgramFileName = ProgramFolder + "tallyra";
  InitializeMainIni(tree.Path("settings/Tallyra.ini"));
  InitializeDictionary();
  InstallMessageDialog();
  {
    TfMain window;
    TranslateForm(&window);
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
      Save(window, out + QStringLiteral("/Page%1.png").arg(page));
    }
    // Logs with more and longer lines than the grid shows: both scroll bars.
    for (int line = 0; line < 60; ++line)
      window.Engine().AddLog(QStringLiteral("Error Code 13 - Permission denied - ") +
                             QString(160, QLatin1Char('x')) + QString::number(line));
    window.ButtonStart->setFocus();
    window.PageControl1->setCurrentWidget(window.DViewLogs->parentWidget());
    QApplication::processEvents();
    Save(window, out + QStringLiteral("/LogsScrolled.png"));
    {
      // The global options dialog as the program opens it (with the language row), one value
      // in error.
      SetOptionsDialogRunner([&out](TfOptions& Options) {
        Options.show();
        if (auto* days = Options.findChild<QLineEdit*>(QStringLiteral("CheckForUpdateDaysPeriod")))
          days->setText(QStringLiteral("1O"));
        Options.UpdateApply();
        QApplication::processEvents();
        Save(Options, out + QStringLiteral("/GlobalOptions.png"));
        return false;
      });
      (void)ShowGlobalOptions();
      SetOptionsDialogRunner({});
      // The value dialog of a whole number, with a typed expression.
      TfValueDialog value(GlobalOptions[goCheckForUpdateDaysPeriod],
                          GlobalParams[goCheckForUpdateDaysPeriod]);
      TranslateForm(&value);
      value.show();
      if (auto* edit = qobject_cast<QLineEdit*>(value.Editor))
        edit->setText(QStringLiteral("7*2"));
      QApplication::processEvents();
      Save(value, out + QStringLiteral("/ValueDialog.png"));
    }
    // The drive table's popup menu in the menu skin.
    SkinMenu(window.PopupMenuCluster);
    window.PopupMenuCluster->popup(window.mapToGlobal(QPoint(100, 100)));
    QApplication::processEvents();
    Save(*window.PopupMenuCluster, out + QStringLiteral("/Menu.png"));
    window.PopupMenuCluster->close();
    {
      // Every kind of item the skin draws: picture (checked: framed), default (bold),
      // check mark, radio marks, disabled, shortcut, separator, submenu.
      QMenu kinds;
      QAction* enable = kinds.addAction(QStringLiteral("Enable"));
      enable->setObjectName(QStringLiteral("Enable1"));
      enable->setCheckable(true);
      enable->setChecked(true);
      kinds.setDefaultAction(kinds.addAction(QStringLiteral("Preview")));
      QAction* tick = kinds.addAction(QStringLiteral("Static Cluster"));
      tick->setCheckable(true);
      tick->setChecked(true);
      kinds.addSeparator();
      auto* group = new QActionGroup(&kinds);
      for (const char* size : {"512 B", "4 kB", "64 kB"}) {
        QAction* item = kinds.addAction(QString::fromLatin1(size));
        item->setCheckable(true);
        item->setActionGroup(group);
      }
      group->actions().at(1)->setChecked(true);
      kinds.addSeparator();
      kinds.addAction(QStringLiteral("Disabled"))->setEnabled(false);
      kinds.addAction(QStringLiteral("&Find..."))
          ->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
      kinds.addMenu(QStringLiteral("Drive"))->addAction(QStringLiteral("/"));
      SkinMenu(&kinds);
      kinds.popup(window.mapToGlobal(QPoint(100, 100)));
      QApplication::processEvents();
      kinds.setActiveAction(tick);
      QApplication::processEvents();
      Save(kinds, out + QStringLiteral("/MenuKinds.png"));
    }
    window.PageControl1->setCurrentIndex(0);
    window.DViewS->OpenFindDialog();
    QApplication::processEvents();
    Save(*window.DViewS->FindDialog(), out + QStringLiteral("/Find.png"));
    window.DViewS->FindDialog()->close();

    {
      // The about box 1.6 seconds into its animation (the picture fully shown, the title still
      // on), with sparks behind a mouse that moved across the picture.
      std::int64_t clock = 0;
      SetTimerClock([&clock] { return clock; }, 1000);
      ShowAbout(&window, false);
      TfAbout& about = *fAbout;
      for (int step = 0; step < 40; ++step) {
        const QPointF at(120 + step * 3, 40 + (step % 10) * 3);
        QMouseEvent move(QEvent::MouseMove, at, about.ImageAbout->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(about.ImageAbout, &move);
        clock += 40;
        about.Timer1Timer();
      }
      QApplication::processEvents();
      Save(about, out + QStringLiteral("/About.png"));
      about.ButtonStatistics->Click();
      QApplication::processEvents();
      Save(about, out + QStringLiteral("/AboutStatistics.png"));
      about.ButtonSysInfo->Click();
      QApplication::processEvents();
      if (fSysInfo != nullptr)
        Save(*fSysInfo, out + QStringLiteral("/SysInfo.png"));
      delete fAbout;
      SetTimerClock({}, 0);
    }
    {
      // The File Extensions dialog, in a home of its own: the folder command not registered
      // (struck out), then registered.
      setenv("HOME", tree.Path("home").c_str(), 1);
      unsetenv("XDG_DATA_HOME");
      unsetenv("XDG_CONFIG_HOME");
      TfFileExt dialog;
      dialog.DViewFileExtensions->SetRowCount(static_cast<int>(FileTypes.size()));
      dialog.DViewFileExtensions->DataChanged();
      dialog.RefreshState();
      dialog.show();
      QApplication::processEvents();
      Save(dialog, out + QStringLiteral("/FileExt.png"));
      dialog.MenuClick(2);
      QApplication::processEvents();
      Save(dialog, out + QStringLiteral("/FileExtRegistered.png"));
    }

    const QString options = PathToText(tree.Path("settings/Tallyra.ini"));
    MessagePicture(out + QStringLiteral("/Message1.png"), [&] {
      (void)Confirmation(
          QStringLiteral("%1\nhas been modified %2 outside of the application\nReload it?"),
          DlgButtons({mbYes, mbYesToAll, mbNo, mbNoToAll}),
          {options, DateTimeToText(Now(), 0, ofDisplay)});
    });
    MessagePicture(out + QStringLiteral("/Message2.png"), [&] {
      Warning(QStringLiteral("Reading only %1/%2 from %3"),
              {SizeToText(1536, ofIO), SizeToText(4096, ofIO), options});
    });
    // More Options, then Select by Rule: the rule dialog, the marked copies and the one
    // confirmation for all of them (closed unanswered: nothing is moved).
    SetOptionsDialogRunner([&out](TfOptions& Options) {
      Options.show();
      QApplication::processEvents();
      Save(Options, out + QStringLiteral("/MoreOptions.png"));
      return false;
    });
    (void)ShowReclaimOptions();
    SetOptionsDialogRunner([&out](TfOptions& Options) {
      Options.show();
      if (auto* rule = qobject_cast<QComboBox*>(Options.Row(0).Editor)) {
        rule->setCurrentIndex(1);
        emit rule->activated(1);
      }
      QApplication::processEvents();
      Save(Options, out + QStringLiteral("/SelectByRule.png"));
      Options.ButtonOk->Click();
      return true;
    });
    window.PageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    MessagePicture(out + QStringLiteral("/ReclaimConfirm.png"),
                   [&] { window.ButtonSelectByRule->Click(); });
    SetOptionsDialogRunner({});
    QApplication::processEvents();
    Save(window, out + QStringLiteral("/SelectedByRule.png"));
    window.close();
  }
  FinalizeMessageDialog();
  FinalizeDictionary();
  FinalizeMainIni();
  tree.SetMode("Projects/Locked", 0700);
  return 0;
}
