// The main window driven offscreen: scans of fixture trees, run control, settings across
// two starts, the path list and the Sort Folders report.

#include "main/uMain.h"

#include "app/fAbout.h"
#include "app/fOptions.h"
#include "app/uShellOpen.h"
#include "cmdline/uParams.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "fileops/uReclaim.h"
#include "i18n/uDictionary.h"
#include "i18n/uFormTranslation.h"
#include "main/uFolderReport.h"
#include "main/uMainViews.h"
#include "main/uReclaimOptions.h"
#include "storage/uDIniFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"
#include "support/EnvScope.h"
#include "support/KeepRulePick.h"
#include "support/LocaleScope.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"
#include "treemap/uTreeMap.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tallyra {
namespace {

using test::TempTree;

// A fresh options file per test, a window over it, and the parameter table cleared after.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    IniName = Settings.Path("Tallyra.ini");
    InitializeMainIni(IniName);
  }
  void TearDown() override {
    Window.reset();
    FinalizeMainIni();
    ClearParams();
    SetFileDialogHook({});
  }

  TfMain& Start() {
    Window = std::make_unique<TfMain>();
    Window->show();
    return *Window;
  }
  // The window closes as the program does at its end: close, then the options file saved.
  void Restart() {
    Window->close();
    Window.reset();
    FinalizeMainIni();
    ClearParams();
    InitializeMainIni(IniName);
    Start();
  }
  // Every shown row of a view, cells tab-separated.
  static QStringList Rows(TResultView& View) {
    View.SelectAll();
    QStringList rows = View.SelectionText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    View.DeselectAll();
    return rows;
  }
  static QString Caption(TfMain& W, TScanLabel Label) {
    return W.ScanLabels[static_cast<std::size_t>(Label)]->Caption();
  }
  static QString Text(const std::string& Path) { return PathToText(Path); }
  void Scan(TfMain& W, const std::string& Folder) {
    W.MemoAD->setPlainText(Text(Folder));
    // The static cluster of 4096 bytes keeps the figures apart from the disk the test runs on.
    W.ButtonSC->SetDown(true);
    W.ComboBoxC->setCurrentText(QStringLiteral("4096"));
    W.ButtonStart->Click();
  }

  test::LocaleScope Locale{TLocaleFormats{}};
  TempTree Settings;
  std::string IniName;
  std::unique_ptr<TfMain> Window;
};

QString Count(std::int64_t N) {
  return NumToText(N, 0, ofDisplay);
}

QString CountAndSize(std::int64_t N) {
  return Count(N) + QStringLiteral(" (") + SizeToText(N, ofDisplay) + QLatin1Char(')');
}

TEST_F(MainWindowTest, ScanFillsEveryPageAndTheStatCaptions) {
  TempTree tree;
  tree.WriteFile("a/x.txt", "hello");
  tree.WriteFile("a/y.txt", "hello");
  tree.WriteFile("b/empty.txt", "");
  tree.MakeFolder("b/sub");
  tree.WriteFile("R\xC3\xA9sum\xC3\xA9.txt", "abc");
  TfMain& w = Start();
  w.ButtonIllegal->SetDown(true);
  Scan(w, tree.Root());
  const QString root = Text(tree.Root());

  // Same Files: one group of two; the group number and size on its first row only.
  const QStringList same = Rows(*w.DViewS);
  ASSERT_EQ(same.size(), 2);
  // (After the tick column, a blank for a row not ticked.)
  EXPECT_TRUE(same[0].startsWith(QStringLiteral(" \t1\t") + SizeToText(5, ofDisplay) + u'\t'));
  EXPECT_TRUE(same[1].startsWith(QStringLiteral(" \t\t\t")));
  const std::set<QString> paths{same[0].section(u'\t', 3), same[1].section(u'\t', 3)};
  EXPECT_EQ(paths, (std::set<QString>{root + "/a/x.txt", root + "/a/y.txt"}));

  EXPECT_EQ(Rows(*w.ListBoxEF), QStringList{root + "/b/empty.txt"});
  EXPECT_EQ(Rows(*w.ListBoxED), QStringList{root + "/b/sub/"});

  // Sort Folders: the two direct subfolders; a holds 2 clusters, b one empty folder.
  QStringList folders = Rows(*w.DViewSortFolders);
  folders.sort();
  EXPECT_EQ(folders,
            (QStringList{
                root + "/a/\t" + SizeToText(8192, ofDisplay) + u'\t' + SizeToText(10, ofDisplay),
                root + "/b/\t" + SizeToText(4096, ofDisplay) + u'\t' + SizeToText(0, ofDisplay)}));
  EXPECT_EQ(Caption(w, TScanLabel::PanelSort), Count(2));

  // Names: the illegal characters with their proposal.
  EXPECT_EQ(Rows(*w.DViewBadNames),
            QStringList{root + "/R\u00e9sum\u00e9.txt\t" + root + "/Resume.txt"});
  EXPECT_TRUE(w.ButtonStartRename->Enabled());

  // Logs: numbered from 1, as many as the engine holds.
  const QStringList logs = Rows(*w.DViewLogs);
  ASSERT_EQ(logs.size(), w.Engine().LogCount);
  ASSERT_FALSE(logs.isEmpty());
  EXPECT_TRUE(logs[0].startsWith(QStringLiteral("1\t")));

  // Stat: 4 files, 4 folders (the search path and a, b, sub), 3 clusters of files.
  EXPECT_EQ(Caption(w, TScanLabel::PanelF1), Count(4));
  EXPECT_EQ(Caption(w, TScanLabel::PanelD1), Count(4));
  EXPECT_EQ(Caption(w, TScanLabel::PanelA1), Count(8));
  EXPECT_EQ(Caption(w, TScanLabel::PanelF2), Count(3));
  EXPECT_EQ(Caption(w, TScanLabel::PanelA2), Count(7));
  EXPECT_EQ(Caption(w, TScanLabel::PanelS0), CountAndSize(13));
  EXPECT_EQ(Caption(w, TScanLabel::PanelF3), CountAndSize(12288));
  EXPECT_EQ(Caption(w, TScanLabel::PanelA3), CountAndSize(28672));
  EXPECT_EQ(Caption(w, TScanLabel::PanelNEF), Count(1));
  EXPECT_EQ(Caption(w, TScanLabel::PanelNED), Count(1));
  EXPECT_EQ(Caption(w, TScanLabel::PanelNSam), Count(1));
  EXPECT_EQ(Caption(w, TScanLabel::PanelPD), QStringLiteral("1.00"));
  EXPECT_EQ(Caption(w, TScanLabel::PanelProcessCount), Count(1));
  EXPECT_EQ(w.PanelProcessCount->Caption(), Count(1));

  // Colours: a count above 0 on red; 0.11 % of the occupied space holds data (red); 1.00
  // files per folder is HueColor(25).
  const auto colour = [&w](TScanLabel Label) {
    return w.ScanLabels[static_cast<std::size_t>(Label)]->Color();
  };
  EXPECT_EQ(colour(TScanLabel::PanelNEF), QColor(255, 0, 0));
  EXPECT_EQ(colour(TScanLabel::PanelPF), QColor(255, 0, 0));
  EXPECT_EQ(colour(TScanLabel::PanelPD), QColor(255, 25, 0));

  // After the run the buttons are those of rsIdle.
  EXPECT_TRUE(w.ButtonStart->Enabled());
  EXPECT_FALSE(w.ButtonPause->Enabled());
  EXPECT_FALSE(w.ButtonStop->Enabled());

  // Clear empties every view and puts the counts back on the button face.
  w.ButtonClear->Click();
  for (TResultView* view : {w.DViewS, w.DViewSortFolders, w.DViewBadNames, w.DViewLogs})
    EXPECT_EQ(view->RowCount(), 0) << view->objectName().toStdString();
  EXPECT_TRUE(w.ListBoxEF->RowCount() == 0 && w.ListBoxED->RowCount() == 0);
  EXPECT_EQ(colour(TScanLabel::PanelNEF), w.palette().color(QPalette::Button));
  EXPECT_TRUE(Caption(w, TScanLabel::PanelPF).isEmpty());
}

// A tree of many folders, so that a scan serves the event queue many times.
void MakeWideTree(TempTree& Tree, int Folders) {
  for (int i = 0; i < Folders; ++i)
    Tree.WriteFile("d" + std::to_string(i) + "/f.txt", std::to_string(i));
}

// Runs Steps one after the other, each at a later serving of the event queue.
// Calls Step at later servings of the event queue, every Ms milliseconds, until it returns
// true. Only the pending timer holds the chain, so it frees itself when done; it ends with
// Context (the window the steps act on), so a step never outlives the test.
void RepeatUntilDone(QObject& Context, int Ms, std::function<bool()> Step) {
  QTimer::singleShot(Ms, &Context, [&Context, Ms, Step = std::move(Step)]() mutable {
    if (!Step())
      RepeatUntilDone(Context, Ms, std::move(Step));
  });
}

void AtServings(QObject& Context, std::vector<std::function<void()>> Steps) {
  auto queue = std::make_shared<std::vector<std::function<void()>>>(std::move(Steps));
  RepeatUntilDone(Context, 0, [queue] {
    if (queue->empty())
      return true;
    const auto step = queue->front();
    queue->erase(queue->begin());
    step();
    return false;
  });
}

TEST_F(MainWindowTest, PauseContinueAndStopDuringAScan) {
  TempTree tree;
  MakeWideTree(tree, 40);
  TfMain& w = Start();
  QStringList seen;
  const auto note = [&] {
    seen << w.ButtonPause->text() + u'|' + w.ButtonPause->toolTip() + u'|' +
                QString::number(w.Engine().RunState);
  };
  std::int64_t foldersWhenPaused = 0;
  AtServings(w, {[&] {
                   w.ButtonPause->Click();
                   note();
                 },
                 [&] {
                   note();
                   foldersWhenPaused = w.Engine().FolderCount;
                 },
                 // The walk waits while paused: no folder is listed meanwhile.
                 [&] { EXPECT_EQ(w.Engine().FolderCount, foldersWhenPaused); },
                 [&] {
                   w.ButtonPause->Click();
                   note();
                 },
                 [&] {
                   w.ButtonPause->Click();
                   note();
                 },
                 [&] {
                   EXPECT_TRUE(w.ButtonStop->Enabled());
                   w.ButtonStop->Click();
                 }});
  Scan(w, tree.Root());
  ASSERT_EQ(seen.size(), 4);
  EXPECT_EQ(seen[0], QString("&Continue|Continue operation|%1").arg(rsPaused));
  EXPECT_EQ(seen[1], QString("&Continue|Continue operation|%1").arg(rsPaused));
  EXPECT_EQ(seen[2], QString("&Pause|Pause operation|%1").arg(rsRunning));
  EXPECT_EQ(seen[3], QString("&Continue|Continue operation|%1").arg(rsPaused));
  EXPECT_LT(w.Engine().FolderCount, 41);
  EXPECT_EQ(w.Engine().RunState, rsIdle);
  EXPECT_EQ(w.ButtonPause->text(), QStringLiteral("&Pause"));
  EXPECT_TRUE(w.ButtonStart->Enabled());
  EXPECT_TRUE(w.isVisible());
}

// The pause button's texts change after the window was translated, so they are translated
// as they change; the ones the window shows at its translation are translated only then.
TEST_F(MainWindowTest, ThePauseButtonSpeaksTheChosenLanguage) {
  const std::string savedResourceFolder = ResourceFolder;
  ResourceFolder = Settings.MakeFolder("prog") + "/";
  (void)Settings.WriteFile("prog/Languages/Deutsch.csv", "Pause;&Anhalten\nContinue;&Weiter\n"
                                                         "Pause operation;Pause des Vorgangs\n"
                                                         "Continue operation;Vorgang fortsetzen\n");
  Dictionary = new TDictionary(QStringLiteral("Deutsch"));
  TfMain& w = Start();
  TranslateForm(&w);
  const auto shown = [&w] { return w.ButtonPause->text() + u'|' + w.ButtonPause->toolTip(); };
  EXPECT_EQ(shown(), QStringLiteral("&Anhalten|Pause des Vorgangs"));
  w.ButtonPauseClick();
  EXPECT_EQ(shown(), QStringLiteral("&Weiter|Vorgang fortsetzen"));
  w.ButtonPauseClick();
  EXPECT_EQ(shown(), QStringLiteral("&Anhalten|Pause des Vorgangs"));
  w.Engine().RunState = rsIdle;
  FinalizeDictionary();
  ResourceFolder = savedResourceFolder;
}

// A window whose scan cannot get memory when it lists its Nth empty file: the engine's call
// into its view fails there as an allocation in the walk would.
class ShortOfMemoryWindow : public TfMain {
public:
  explicit ShortOfMemoryWindow(int EmptyFiles) : FLeft(EmptyFiles) {}
  void AppendLine(TScanMemo Memo, const std::string& Path) override {
    if (Memo == TScanMemo::ListBoxEF && FLeft-- == 0)
      throw std::bad_alloc();
    TfMain::AppendLine(Memo, Path);
  }

private:
  int FLeft;
};

TEST_F(MainWindowTest, AScanOutOfMemoryKeepsTheWindowWithItsResultsMarkedPartial) {
  TempTree tree;
  for (int i = 0; i < 30; ++i) {
    (void)tree.WriteFile("d" + std::to_string(i) + "/copy.txt", "same bytes");
    (void)tree.WriteFile("d" + std::to_string(i) + "/empty.txt", "");
  }
  test::ScriptedResponder responder;
  ShortOfMemoryWindow w(10);
  w.show();
  Scan(w, tree.Root());

  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Engine().RunState, rsIdle);
  EXPECT_TRUE(w.ButtonStart->Enabled());
  EXPECT_FALSE(w.ButtonStop->Enabled());
  // What was found before stays: the first empty files. Copies are compared only after the
  // walk, which the failure cut short, so there are none.
  EXPECT_GE(w.Engine().EmptyFileCount, 10);
  EXPECT_LT(w.Engine().EmptyFileCount, 30);
  EXPECT_EQ(w.ListBoxEF->RowCount(), w.Engine().EmptyFileCount);
  // And every page says the results are partial.
  EXPECT_TRUE(w.LabelPartial->isVisible());
  EXPECT_EQ(w.Engine().SameFileTotal, 0);
  const QStringList logs = Rows(*w.DViewLogs);
  ASSERT_FALSE(logs.isEmpty());
  EXPECT_TRUE(logs.last().endsWith(
      QStringLiteral("Out of memory - the scan stopped; its results are partial")))
      << logs.last().toStdString();
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text,
            QStringLiteral("The scan ran out of memory and stopped. The pages show what it found "
                           "until then: the results are partial."));
  // TALLYRA_TEST_PICTURE names a file for a picture of the window on its Logs page.
  if (const char* picture = std::getenv("TALLYRA_TEST_PICTURE")) {
    w.PageControl1->setCurrentWidget(w.TabSheetER);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(picture)));
  }

  // With memory again, the same window scans the whole tree.
  Scan(w, tree.Root());
  EXPECT_EQ(w.Engine().EmptyFileCount, 30);
  EXPECT_EQ(responder.Requests.size(), 1u);
}

TEST_F(MainWindowTest, CloseDuringAScanWaitsForItsEndThenWritesTheSettings) {
  TempTree tree;
  MakeWideTree(tree, 40);
  TfMain& w = Start();
  w.PageControl1->setCurrentIndex(3);
  test::ScriptedResponder responder{"&Yes"}; // "Close and discard the results?", asked once
  bool visibleAfterClose = false;
  bool writtenAfterClose = true;
  TRunState stateAfterClose = rsIdle;
  AtServings(w, {[&] {
               w.close();
               visibleAfterClose = w.isVisible();
               stateAfterClose = w.Engine().RunState;
               writtenAfterClose =
                   MainIni->ValueExists(QStringLiteral("Options"), QStringLiteral("PageIndex"));
               // A second close while the scan ends is refused too.
               w.close();
             }});
  Scan(w, tree.Root());
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_EQ(stateAfterClose, rsClose);
  EXPECT_FALSE(writtenAfterClose);
  EXPECT_LT(w.Engine().FolderCount, 41);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Engine().RunState, rsIdle);
  EXPECT_EQ(MainIni->ReadNum(QStringLiteral("Options"), QStringLiteral("PageIndex"), -1), 3);
  EXPECT_EQ(MainIni->ReadNum(QStringLiteral("Statistics"), QStringLiteral("ProcessCount"), -1), 1);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text, QStringLiteral("Close and discard the results?"));
}

TEST_F(MainWindowTest, ResultsAreNeverDroppedByAStrayKeyOrWithoutAQuestion) {
  TempTree tree;
  MakeWideTree(tree, 40);
  TfMain& w = Start();
  test::ScriptedResponder responder{"&No", "&Yes"};
  const auto escape = [&w] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &key);
  };
  // Esc during a scan does nothing: the scan goes on to its end.
  AtServings(w, {escape});
  Scan(w, tree.Root());
  EXPECT_EQ(w.Engine().FolderCount, 41);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(responder.Requests.empty());
  // With results, Esc asks: No keeps the window and its results, Yes closes.
  escape();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Engine().FolderCount, 41);
  escape();
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(responder.Requests.size(), 2u);
  EXPECT_EQ(responder.Requests[1].Text, QStringLiteral("Close and discard the results?"));
}

TEST_F(MainWindowTest, ProcessTellsAboutAnEmptyListAndMissingPaths) {
  TempTree tree;
  tree.WriteFile("a/f.txt", "f");
  TfMain& w = Start();
  test::ScriptedResponder responder{"&OK", "&OK", "&OK"};
  // Nothing to scan: told at once, no scan.
  w.MemoAD->setPlainText(QStringLiteral("; only a comment\n\n"));
  w.ButtonStart->Click();
  EXPECT_EQ(w.Engine().ProcessCount, 0u);
  // No path that exists: told at once, no scan.
  const QString gone = Text(tree.Path("gone"));
  w.MemoAD->setPlainText(gone);
  w.ButtonStart->Click();
  EXPECT_EQ(w.Engine().ProcessCount, 0u);
  // One missing among others: the scan runs, then the missing one is named.
  w.MemoAD->setPlainText(Text(tree.Path("a")) + QLatin1Char('\n') + gone);
  w.ButtonStart->Click();
  EXPECT_EQ(w.Engine().ProcessCount, 1u);
  EXPECT_EQ(w.Engine().FileCount, 1);
  ASSERT_EQ(responder.Requests.size(), 3u);
  EXPECT_EQ(responder.Requests[0].Text,
            QStringLiteral("The search path list is empty. Add a folder to scan."));
  EXPECT_EQ(responder.Requests[1].Params, QStringList{gone});
  EXPECT_EQ(responder.Requests[2].Text,
            QStringLiteral("These search paths are not folders that can be reached and were not "
                           "scanned:\n%1"));
  EXPECT_EQ(responder.Requests[2].Params, QStringList{gone});
  for (const TDialogRequest& request : responder.Requests)
    EXPECT_EQ(request.MessageLevel, mlWarning);
}

TEST(FolderReportLine, AFolderCutShortByStopIsMarked) {
  TFolder whole{8192, 100, "/data/a/", false};
  TFolder partial{8192, 100, "/data/b/", true};
  EXPECT_EQ(FolderReportLine(whole),
            QStringLiteral("/data/a/ (") + SizeToText(8192, ofDisplay) + QLatin1Char(')'));
  EXPECT_EQ(FolderReportLine(partial),
            QStringLiteral("/data/b/ (\u2265 ") + SizeToText(8192, ofDisplay) + QLatin1Char(')'));
}

TEST_F(MainWindowTest, DefaultColumnsFitACountOfSevenDigitsAndALongSize) {
  TfMain& w = Start();
  const QFontMetrics metrics(w.DViewS->font());
  const int count = metrics.horizontalAdvance(NumToText(std::int64_t{1234567}, 0, ofDisplay));
  const int size = metrics.horizontalAdvance(SizeToText(std::int64_t{1073731461}, ofDisplay));
  EXPECT_GT(w.DViewS->Columns()[0].Width, count);
  EXPECT_GT(w.DViewS->Columns()[1].Width, size);
  EXPECT_GT(w.DViewLogs->Columns()[0].Width, count);
  EXPECT_GT(w.DViewSortFolders->Columns()[2].Width, size);
}

TEST_F(MainWindowTest, AboutOpensTheAboutBoxWithoutWaitingAndReusesIt) {
  TfMain& w = Start();
  w.ButtonAbout->Click();
  ASSERT_NE(fAbout, nullptr);
  TfAbout* box = fAbout;
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(box->parent(), &w);
  box->close();
  w.ButtonAbout->Click();
  EXPECT_EQ(fAbout, box);
  EXPECT_TRUE(box->isVisible());
  delete box;
  EXPECT_EQ(fAbout, nullptr);
}

TEST_F(MainWindowTest, FirstStartDefaultsAndSettingsReadAtTheNextStart) {
  TfMain& w = Start();
  const std::pair<TDButton*, bool> defaults[] = {
      {w.ButtonSubfolders, true}, {w.ButtonSC, false},     {w.ButtonESF, true},
      {w.ButtonDT, true},         {w.ButtonEEF, true},     {w.ButtonEED, true},
      {w.ButtonSort, true},       {w.ButtonAccess, true},  {w.ButtonRead, true},
      {w.ButtonDOSNames, false},  {w.ButtonIllegal, false}};
  for (const auto& [button, down] : defaults)
    EXPECT_EQ(button->Down(), down) << button->objectName().toStdString();
  EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheetSF);
  EXPECT_EQ(w.ComboBoxC->currentText(), NumToText(std::int64_t{4096}, 0, ofDisplay));
  // The report goes to the documents folder, else home: never the program's own folder.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  EXPECT_THAT(w.SaveFileName(),
              ::testing::AnyOf((documents + QStringLiteral("/Dirs.txt")).toStdString(),
                               (QDir::homePath() + QStringLiteral("/Dirs.txt")).toStdString()));
  EXPECT_TRUE(w.ButtonStart->Enabled());
  EXPECT_FALSE(w.ButtonPause->Enabled());
  EXPECT_FALSE(w.ButtonStop->Enabled());
  EXPECT_FALSE(w.ButtonStartRename->Enabled());
  EXPECT_FALSE(w.ButtonRename->Enabled());
  EXPECT_EQ(w.PanelNSFD->Caption(), QStringLiteral("0"));
  EXPECT_TRUE(w.ButtonAbout->Enabled());
  EXPECT_TRUE(w.ButtonFileExt->Enabled());
  EXPECT_FALSE(w.CheckBoxTrace->isChecked());
  EXPECT_FALSE(w.CheckBoxOneFileSystem->isChecked());

  for (const auto& [button, down] : defaults)
    button->SetDown(!down);
  w.CheckBoxTrace->setChecked(true);
  w.CheckBoxOneFileSystem->setChecked(true);
  w.PageControl1->setCurrentIndex(2);
  w.ComboBoxC->setCurrentText(QStringLiteral("8192"));
  w.Engine().SameFilesDeleted = 7;
  w.Engine().ProcessTime = 1500;
  Restart();

  TfMain& again = *Window;
  const std::pair<TDButton*, bool> flipped[] = {
      {again.ButtonSubfolders, false}, {again.ButtonSC, true},      {again.ButtonESF, false},
      {again.ButtonDT, false},         {again.ButtonEEF, false},    {again.ButtonEED, false},
      {again.ButtonSort, false},       {again.ButtonAccess, false}, {again.ButtonRead, false},
      {again.ButtonDOSNames, true},    {again.ButtonIllegal, true}};
  for (const auto& [button, down] : flipped)
    EXPECT_EQ(button->Down(), down) << button->objectName().toStdString();
  EXPECT_EQ(again.PageControl1->currentIndex(), 2);
  EXPECT_TRUE(again.CheckBoxTrace->isChecked());
  EXPECT_TRUE(again.CheckBoxOneFileSystem->isChecked());
  EXPECT_EQ(again.ComboBoxC->currentText(), QStringLiteral("8192"));
  EXPECT_EQ(again.Engine().SameFilesDeleted, 7u);
  EXPECT_EQ(again.PanelNSFD->Caption(), QStringLiteral("7"));
  EXPECT_EQ(again.Engine().ProcessTime, 1500);
  EXPECT_EQ(again.PanelProcessTime->Caption(), MsToText(1500, tdLong, 3, ofDisplay));
}

TEST_F(MainWindowTest, EveryPageFollowsTheWindowAndKeepsEveryControlInside) {
  TfMain& w = Start();
  w.show();
  for (const QSize size : {QSize(1280, 800), w.minimumSize()}) {
    w.resize(size);
    for (int index = 0; index < w.PageControl1->count(); ++index) {
      w.PageControl1->setCurrentIndex(index);
      QApplication::processEvents();
      QWidget* page = w.PageControl1->currentWidget();
      const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                " page " + std::to_string(index);
      // Grids and lists span their page, and the last grid column reaches its right edge.
      for (QWidget* list :
           {static_cast<QWidget*>(w.DViewS), static_cast<QWidget*>(w.ListBoxEF),
            static_cast<QWidget*>(w.ListBoxED), static_cast<QWidget*>(w.DViewSortFolders),
            static_cast<QWidget*>(w.DViewBadNames), static_cast<QWidget*>(w.DViewLogs)})
        if (list->parentWidget() == page) {
          EXPECT_EQ(list->x() + list->width(), page->width())
              << where << " " << list->objectName().toStdString();
        }
      for (TDView* grid : {static_cast<TDView*>(w.DViewS), static_cast<TDView*>(w.DViewLogs)})
        if (grid->parentWidget() == page) {
          int drawn = 0;
          for (const TColumn& column : grid->Columns())
            drawn += column.Visible ? column.RealWidth : 0;
          EXPECT_GE(drawn, grid->width() - 40) << where << " " << grid->objectName().toStdString();
        }
      // Every control shown on the page lies inside it, or inside the part a page that
      // scrolls can bring into view.
      QWidget* surface = page;
      if (auto* area = qobject_cast<QScrollArea*>(page))
        surface = area->widget();
      const QRect inside = surface->rect();
      for (QWidget* control : surface->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(surface) || control->width() == 0)
          continue;
        const QRect bounds(control->mapTo(surface, QPoint(0, 0)), control->size());
        EXPECT_TRUE(inside.contains(bounds))
            << where << " " << control->objectName().toStdString() << " at " << bounds.x() << ","
            << bounds.y() << " " << bounds.width() << "x" << bounds.height() << " outside "
            << inside.width() << "x" << inside.height();
      }
    }
  }
}

TEST_F(MainWindowTest, RefusedStaticClusterIsReportedAndTheButtonsComeBack) {
  TempTree tree;
  tree.WriteFile("a.txt", "a");
  TfMain& w = Start();
  test::ScriptedResponder responder;
  w.MemoAD->setPlainText(Text(tree.Root()));
  w.ButtonSC->SetDown(true);
  w.ComboBoxC->setCurrentText(QStringLiteral("0"));
  w.ButtonStart->Click();
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].MessageLevel, mlError);
  EXPECT_EQ(w.Engine().RunState, rsIdle);
  EXPECT_TRUE(w.ButtonStart->Enabled());
  EXPECT_FALSE(w.ButtonStop->Enabled());
  EXPECT_EQ(w.Engine().FileCount, 0);
}

TEST_F(MainWindowTest, ClusterMenuChangesTheSelectedRows) {
  TfMain& w = Start();
  TDriveInfo fixed;
  fixed.DriveLetter = "/";
  fixed.DriveType = dtFixed;
  fixed.ClusterSize = 4096;
  TDriveInfo stick = fixed;
  stick.DriveLetter = "/media/stick";
  stick.DriveType = dtRemovable;
  stick.ClusterSize = 512;
  w.Engine().DriveTable = {fixed, stick};
  w.SetRowCount(TScanList::DViewCluster, 0);
  w.SetRowCount(TScanList::DViewCluster, 2);

  // Without a selection nothing changes.
  w.NXClick(128);
  EXPECT_EQ(w.Engine().DriveTable[0].ClusterSize, 4096u);
  EXPECT_EQ(w.Engine().DriveTable[1].ClusterSize, 512u);

  w.DViewCluster->SelectAll();
  w.NXClick(128);
  EXPECT_EQ(w.Engine().DriveTable[0].ClusterSize, 65536u);
  EXPECT_EQ(w.Engine().DriveTable[1].ClusterSize, 65536u);

  // The first selected row takes the label of the chosen drive.
  w.DViewCluster->DeselectAll();
  w.DViewCluster->SelectedRows()[1] = 1;
  w.DLClick(0);
  EXPECT_EQ(w.Engine().DriveTable[1].DriveLetter, "/");
  EXPECT_EQ(w.Engine().DriveTable[0].DriveLetter, "/");

  // Sorting by type puts the removable drive (code 2) before the fixed one (3).
  w.Engine().DriveTable[1].DriveLetter = "/media/stick";
  w.DViewCluster->SetSortBy(4);
  w.DViewCluster->DeselectAll();
  QStringList labels;
  for (const QString& row : Rows(*w.DViewCluster))
    labels << row.section(u'\t', 0, 0);
  EXPECT_EQ(labels, (QStringList{QStringLiteral("/media/stick"), QStringLiteral("/")}));
}

TEST_F(MainWindowTest, PathCountShowsTheNonEmptyLines) {
  TfMain& w = Start();
  w.MemoAD->setPlainText(QStringLiteral("/a\n\n/b\n\n/c"));
  EXPECT_EQ(w.PanelSP->Caption(), QStringLiteral("3"));
  w.MemoAD->clear();
  EXPECT_EQ(w.PanelSP->Caption(), QStringLiteral("0"));
}

TEST_F(MainWindowTest, FileParameterTwiceGivesTwoLinesAndNoStartFolder) {
  TempTree tree;
  const std::string one = tree.MakeFolder("one");
  const std::string two = tree.MakeFolder("two");
  TfMain& w = Start();
  ReadCommandArguments({QStringLiteral("tallyra"), Text(one), Text(two)});
  w.AddStartFolder();
  EXPECT_EQ(w.MemoAD->toPlainText(), Text(one) + u'\n' + Text(two));
  EXPECT_EQ(w.PanelSP->Caption(), QStringLiteral("2"));
}

TEST_F(MainWindowTest, AFolderNameThatIsNotUtf8BecomesTheSearchPathItNames) {
  TempTree tree;
  const std::string odd = tree.MakeFolder("Fotos \xff\xfe 'alt' \\ \"x\"");
  TfMain& w = Start();
  // The command line arrives in the edit form (as the program entry builds it from argv).
  ReadCommandArguments({QStringLiteral("tallyra"), PathToEditText(odd)});
  w.AddStartFolder();
  ASSERT_EQ(w.SearchPathLines().size(), 1u);
  std::string line = w.SearchPathLines()[0];
  if (!line.empty() && line.back() != '/')
    line += '/';
  EXPECT_EQ(line, odd.back() == '/' ? odd : odd + "/");
  EXPECT_TRUE(w.MemoAD->toPlainText().contains(QStringLiteral("\\xFF\\xFE")));
}

TEST_F(MainWindowTest, AnEmptyPathListReceivesTheStartFolder) {
  InitPaths();
  TfMain& w = Start();
  w.AddStartFolder();
  EXPECT_EQ(w.MemoAD->toPlainText(), Text(StartFolder));
}

// Presses Delete on a widget as the user does.
void PressDelete(QWidget& Target) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(&Target, &press);
}

bool Exists(const std::string& Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0;
}

TEST_F(MainWindowTest, DeleteKeyDeletesOnlyCopiesThatAreAsScannedAndNeverTheLast) {
  TempTree tree;
  const std::string a = tree.WriteFile("a.bin", "same bytes");
  const std::string b = tree.WriteFile("b.bin", "same bytes");
  const std::string c = tree.WriteFile("c.bin", "same bytes");
  const std::string p = tree.WriteFile("p.txt", "other pair");
  const std::string q = tree.WriteFile("q.txt", "other pair");
  TfMain& w = Start();
  ReclaimParams[roReclaimBy].Num = 1; // deleted for good: one question per file
  Scan(w, tree.Root());
  ASSERT_EQ(w.Engine().SameRows.Count(), 5);

  // The second group's first file changes after the scan: it must be refused.
  const std::int32_t firstOfPair = w.Engine().SameRows.GroupFirstRow(1);
  const std::string changed = w.Engine().SameRows[firstOfPair].FileName;
  std::ofstream(changed, std::ios::binary | std::ios::trunc) << "other pair, longer now";

  // Every row selected; Yes to every question that comes.
  std::fill(w.DViewS->SelectedRows().begin(), w.DViewS->SelectedRows().end(), 1);
  test::ScriptedResponder responder{"&Yes", "&Yes", "&Yes", "&Yes", "&Yes"};
  PressDelete(*w.DViewS);

  // The group of three lost its first two rows; its last file is never offered.
  const TSameRows& rows = w.Engine().SameRows;
  std::vector<std::string> survivors;
  for (const std::string& path : {a, b, c, p, q})
    if (Exists(path))
      survivors.push_back(path);
  EXPECT_EQ(survivors.size(), 3U);
  EXPECT_TRUE(Exists(rows[2].FileName));
  EXPECT_TRUE(rows[0].Deleted && rows[1].Deleted && !rows[2].Deleted);
  // The changed file stays, and so does its partner, the last one of its group then.
  EXPECT_TRUE(Exists(changed));
  EXPECT_FALSE(rows[3].Deleted || rows[4].Deleted);
  EXPECT_EQ(w.Engine().SameFilesDeleted, 2U);
  EXPECT_EQ(w.PanelNSFD->Caption(), Count(2));
  // Two Delete questions for the first group, one for the changed file's partner, and a
  // warning naming the changed file.
  bool warned = false;
  for (const TDialogRequest& request : responder.Requests)
    warned = warned ||
             (request.MessageLevel == mlWarning && request.Params.contains(PathToText(changed)));
  EXPECT_TRUE(warned);
}

TEST_F(MainWindowTest, DeleteKeyOnTheEmptyFilesListDeletesTheSelectedLine) {
  TempTree tree;
  const std::string e1 = tree.WriteFile("e1", "");
  const std::string e2 = tree.WriteFile("e2", "");
  TfMain& w = Start();
  Scan(w, tree.Root());
  ASSERT_EQ(w.Engine().EmptyFileCount, 2);
  // Select the first row only.
  const QString first = Rows(*w.ListBoxEF).value(0);
  w.ListBoxEF->ClickCell(0, 0, Qt::NoModifier);
  test::ScriptedResponder responder{"&Yes"};
  PressDelete(*w.ListBoxEF);
  const std::string gone = first == PathToText(e1) ? e1 : e2;
  const std::string kept = gone == e1 ? e2 : e1;
  EXPECT_FALSE(Exists(gone));
  EXPECT_TRUE(Exists(kept));
  EXPECT_EQ(Rows(*w.ListBoxEF), QStringList{PathToText(kept)});
  EXPECT_EQ(w.Engine().EmptyFilesDeleted, 1U);
  EXPECT_EQ(w.PanelNEFD->Caption(), Count(1));
}

// Sends a key press to a widget as the keyboard does.
void PressKey(QWidget& Target, int Key, Qt::KeyboardModifiers Shift = Qt::NoModifier,
              const QString& Text = {}) {
  QKeyEvent press(QEvent::KeyPress, Key, Shift, Text);
  QCoreApplication::sendEvent(&Target, &press);
}

// Ctrl+A under a text filter marks only the rows the user sees, and Yes to All deletes
// nothing the filter hides.
TEST_F(MainWindowTest, SelectAllAndYesToAllUnderAFilterTouchOnlyTheShownRows) {
  TempTree tree;
  const std::string a1 = tree.WriteFile("a1.bin", "pair of bins");
  const std::string a2 = tree.WriteFile("a2.bin", "pair of bins");
  const std::string b1 = tree.WriteFile("b1.txt", "three texts");
  const std::string b2 = tree.WriteFile("b2.txt", "three texts");
  const std::string b3 = tree.WriteFile("b3.txt", "three texts");
  TfMain& w = Start();
  ReclaimParams[roReclaimBy].Num = 1; // deleted for good: one question per file
  Scan(w, tree.Root());
  ASSERT_EQ(w.Engine().SameRows.Count(), 5);
  w.PageControl1->setCurrentIndex(0);
  TResultView& view = *w.DViewS;
  view.TextFilter().SetPattern(QStringLiteral("txt"));
  view.Invalidate();
  QApplication::processEvents();
  ASSERT_EQ(view.FilteredRowCount(), 3);
  PressKey(view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view.SelCount(), 3);
  test::ScriptedResponder responder{"Yes to &All"};
  PressDelete(view);
  EXPECT_TRUE(Exists(a1) && Exists(a2));
  int kept = 0;
  for (const std::string& path : {b1, b2, b3})
    kept += Exists(path) ? 1 : 0;
  EXPECT_EQ(kept, 1); // the last of the group is never offered
  EXPECT_EQ(w.Engine().SameFilesDeleted, 2U);
}

// Delete acts on the Same Files list only when it can delete; every other key, and a
// Delete that does nothing, keeps the grid's own behaviour.
TEST_F(MainWindowTest, SameFilesKeysReachTheGridUnlessDeleteActs) {
  TempTree tree;
  for (const char* name : {"a.bin", "b.bin", "c.bin"})
    tree.WriteFile(name, "same bytes");
  TfMain& w = Start();
  Scan(w, tree.Root());
  ASSERT_EQ(w.Engine().SameRows.Count(), 3);
  TResultView& view = *w.DViewS;
  test::ScriptedResponder responder; // any question would be recorded, and answered by none

  // Delete with nothing selected: no question, the grid gets the key and nothing changes.
  PressDelete(view);
  EXPECT_TRUE(responder.Requests.empty());

  PressKey(view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view.SelCount(), 3);

  // During a scan Delete asks nothing and deletes nothing.
  w.Engine().RunState = rsRunning;
  PressDelete(view);
  w.Engine().RunState = rsIdle;
  EXPECT_TRUE(responder.Requests.empty());
  EXPECT_EQ(w.Engine().SameFilesDeleted, 0U);

  view.DeselectAll();
  const int before = view.ActualRow();
  PressKey(view, Qt::Key_Down);
  EXPECT_NE(view.ActualRow(), before);

  // Type-ahead searches the current column (set by a click).
  view.ClickCell(2, 0, Qt::NoModifier);
  PressKey(view, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
  EXPECT_EQ(view.SearchText(), QStringLiteral("/"));

  PressKey(view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_NE(view.FindDialog(), nullptr);
  EXPECT_TRUE(responder.Requests.empty());

  // With a selection and in rsIdle the key is the window's: one question per offered row.
  view.SelectAll();
  PressDelete(view);
  EXPECT_EQ(responder.Requests.size(), 1U); // no answer cancels after the first
  EXPECT_EQ(w.Engine().SameFilesDeleted, 0U);
}

// Enter presses the button that has the focus; only elsewhere is it the default button.
TEST_F(MainWindowTest, EnterPressesTheFocusedButtonElseStart) {
  TempTree tree;
  tree.WriteFile("a.txt", "a");
  TfMain& w = Start();
  Scan(w, tree.Root());
  ASSERT_EQ(w.Engine().FileCount, 1);
  w.ButtonClear->setFocus();
  PressKey(*w.ButtonClear, Qt::Key_Return);
  EXPECT_EQ(w.Engine().FileCount, 0);
  EXPECT_EQ(w.Engine().ProcessCount, 1U);

  w.PageControl1->setCurrentIndex(3);
  w.PageControl1->setFocus();
  PressKey(*w.PageControl1, Qt::Key_Return);
  EXPECT_EQ(w.Engine().ProcessCount, 2U);
  EXPECT_EQ(w.Engine().FileCount, 1);
}

// A copy that is gone leaves the list; the rest of its group keeps the group's number on its
// first row shown, and a group left with one file leaves too.
TEST_F(MainWindowTest, DeletedCopyLeavesTheListAndAGroupOfOneLeavesWithIt) {
  TempTree tree;
  tree.WriteFile("a.bin", "same bytes");
  tree.WriteFile("b.bin", "same bytes");
  tree.WriteFile("c.bin", "same bytes");
  TfMain& w = Start();
  Scan(w, tree.Root());
  w.PageControl1->setCurrentIndex(0);
  TResultView& view = *w.DViewS;
  ASSERT_EQ(view.FilteredRowCount(), 3);
  TEngine& e = w.Engine();
  CountCopyGone(e, e.SameRows[0], true);
  w.ResultsChanged();
  EXPECT_EQ(view.RowCount(), 3);
  ASSERT_EQ(view.FilteredRowCount(), 2);
  QStringList rows = Rows(view);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral(" \t1\t") + SizeToText(10, ofDisplay)));
  EXPECT_TRUE(rows[1].startsWith(QStringLiteral(" \t\t\t")));
  EXPECT_EQ(rows[0].section(u'\t', 3), Text(e.SameRows[1].FileName));
  CountCopyGone(e, e.SameRows[2], true);
  w.ResultsChanged();
  EXPECT_EQ(view.FilteredRowCount(), 0);
  EXPECT_TRUE(Rows(view).isEmpty());
}

// A name may hold a line break; the list still shows one line per entry, so the line the
// user selects is the entry the question names.
TEST_F(MainWindowTest, EmptyListKeepsOneLinePerEntryWhateverTheNames) {
  TempTree tree;
  tree.WriteFile("two\nlines", "");
  tree.WriteFile("plain", "");
  TfMain& w = Start();
  Scan(w, tree.Root());
  ASSERT_EQ(w.Engine().EmptyFileCount, 2);
  ASSERT_EQ(w.ListBoxEF->RowCount(), 2);
  ASSERT_EQ(Rows(*w.ListBoxEF).size(), 2);
  for (int line = 0; line < 2; ++line) {
    w.ListBoxEF->ClickCell(0, w.ListBoxEF->RowPosition(line), Qt::NoModifier);
    test::ScriptedResponder responder{"&No"};
    PressDelete(*w.ListBoxEF);
    ASSERT_EQ(responder.Requests.size(), 1U);
    EXPECT_TRUE(responder.Requests[0].Params.contains(
        PathToEditText(w.Engine().EmptyFiles[static_cast<std::size_t>(line)])))
        << line;
  }
  EXPECT_EQ(w.Engine().EmptyFilesDeleted, 0U);
}

// Several marked rows of an empty list are asked about once; No leaves them all, Yes takes
// them all and no other row.
TEST_F(MainWindowTest, EmptyListAsksOnceForTheMarkedRows) {
  TempTree tree;
  for (const char* name : {"e1", "e2", "e3"})
    tree.WriteFile(name, "");
  TfMain& w = Start();
  ReclaimParams[roReclaimBy].Num = 1; // deleted for good
  Scan(w, tree.Root());
  ASSERT_EQ(w.ListBoxEF->RowCount(), 3);
  const std::string last = w.Engine().EmptyFiles[2];
  for (const QString& answer : {QStringLiteral("&No"), QStringLiteral("&Yes")}) {
    w.ListBoxEF->ClickCell(0, w.ListBoxEF->RowPosition(0), Qt::NoModifier);
    w.ListBoxEF->ClickCell(0, w.ListBoxEF->RowPosition(1), Qt::ControlModifier);
    test::ScriptedResponder responder{answer};
    PressDelete(*w.ListBoxEF);
    ASSERT_EQ(responder.Requests.size(), 1U);
    EXPECT_EQ(responder.Requests[0].Text, QStringLiteral("Delete these %1 empty files."));
    EXPECT_EQ(responder.Requests[0].Params, QStringList{QStringLiteral("2")});
  }
  EXPECT_EQ(w.Engine().EmptyFilesDeleted, 2U);
  EXPECT_EQ(Rows(*w.ListBoxEF), QStringList{PathToText(last)});
  EXPECT_TRUE(Exists(last));
  EXPECT_EQ(w.ListBoxEF->SelCount(), 0);
}

// Acts once the rename loop waits with Old shown in its old-name edit; re-checks at every
// serving of the event queue until then.
void WhenWaitingFor(TfMain& W, const QString& Old, std::function<void()> Act,
                    std::function<void()> Then = {}) {
  RepeatUntilDone(W, 1, [&W, Old, Act, Then] {
    if (W.Engine().RunState != rsRenameWait || W.EditOldName->text() != Old)
      return false;
    Act();
    if (Then)
      QTimer::singleShot(1, &W, Then);
    return true;
  });
}

TEST_F(MainWindowTest, GuidedRenameSkipEditedRenameSkipAll) {
  TempTree tree;
  tree.WriteFile("A\xC3\xA4.txt", "1"); // Aä.txt
  tree.WriteFile("B\xC3\xB6.txt", "2"); // Bö.txt
  tree.WriteFile("C\xC3\xBC.txt", "3"); // Cü.txt
  TfMain& w = Start();
  w.ButtonIllegal->SetDown(true);
  Scan(w, tree.Root());
  ASSERT_EQ(w.Engine().BadNameCount, 3);
  ASSERT_TRUE(w.ButtonStartRename->Enabled());
  std::fill(w.DViewBadNames->SelectedRows().begin(), w.DViewBadNames->SelectedRows().end(), 1);

  // The order of the bad names follows the walk; answer by the name shown. (A renamed file
  // leaves the list, so the names are kept here.)
  const TFileNames names = w.Engine().BadNames;
  std::vector<QString> shown;
  for (std::int32_t i = 0; i < 3; ++i)
    shown.push_back(PathToText(names[static_cast<std::size_t>(i)]).section(QLatin1Char('/'), -1));
  bool answerButtonsEnabled = false;
  std::vector<int> marked; // the list's current row while each name is asked about
  WhenWaitingFor(w, shown[0], [&] {
    answerButtonsEnabled =
        w.ButtonRename->Enabled() && w.ButtonSkipAll->Enabled() && !w.ButtonStart->Enabled();
    marked.push_back(w.DViewBadNames->ActualRow());
    w.ButtonSkip->Click();
    WhenWaitingFor(w, shown[1], [&] {
      marked.push_back(w.DViewBadNames->ActualRow());
      w.EditNewName->setText(QStringLiteral("Edited.txt"));
      w.ButtonRename->Click();
      WhenWaitingFor(w, shown[2], [&] { w.ButtonSkipAll->Click(); });
    });
  });
  w.ButtonStartRename->Click();

  EXPECT_TRUE(answerButtonsEnabled);
  EXPECT_EQ(marked, (std::vector<int>{0, 1}));
  EXPECT_EQ(w.Engine().RunState, rsIdle);
  EXPECT_TRUE(w.EditOldName->text().isEmpty() && w.EditNewName->text().isEmpty());
  EXPECT_FALSE(w.ButtonRename->Enabled());
  EXPECT_TRUE(Exists(names[0]));
  EXPECT_FALSE(Exists(names[1]));
  EXPECT_TRUE(Exists(tree.Path("Edited.txt")));
  EXPECT_TRUE(Exists(names[2]));
}

TEST_F(MainWindowTest, GuidedRenameOntoAnExistingNameIsRefused) {
  TempTree tree;
  const std::string bad = tree.WriteFile("Taken\xC3\xA9.txt", "mine");
  tree.WriteFile("Other.txt", "keep me");
  TfMain& w = Start();
  w.ButtonIllegal->SetDown(true);
  Scan(w, tree.Root());
  ASSERT_EQ(w.Engine().BadNameCount, 1);
  w.DViewBadNames->SelectedRows()[0] = 1;
  test::ScriptedResponder responder; // the refusal's warning gets no answer
  WhenWaitingFor(w, PathToText(bad).section(QLatin1Char('/'), -1), [&] {
    w.EditNewName->setText(QStringLiteral("Other.txt"));
    w.ButtonRename->Click();
  });
  w.ButtonStartRename->Click();
  EXPECT_EQ(tree.ReadFile("Other.txt"), "keep me");
  EXPECT_TRUE(Exists(bad));
  EXPECT_FALSE(responder.Requests.empty());
  EXPECT_EQ(w.Engine().RunState, rsIdle);
}

TEST_F(MainWindowTest, ReportFollowsTheSizeOrderWithItsExactBytes) {
  TempTree tree;
  tree.WriteFile("a/big.bin", std::string(10000, 'a'));
  tree.WriteFile("b/one.bin", "b");
  tree.WriteFile("c/mid.bin", std::string(5000, 'c'));
  TfMain& w = Start();
  Scan(w, tree.Root());
  ASSERT_EQ(w.Engine().FolderRowCount, 3);

  w.DViewSortFolders->SetSortBy(2);
  const std::string report = tree.Path("out/report.txt");
  tree.MakeFolder("out");
  std::string proposed;
  SetFileDialogHook([&](const TFileDialog& Dialog, const std::string&, const std::string& Name) {
    proposed = Name;
    EXPECT_EQ(Dialog.Kind, fdSave);
    EXPECT_EQ(DialogNameFilters(Dialog.Filter),
              (QStringList{QStringLiteral("Text file (*.txt)"), QStringLiteral("All Files (*)")}));
    return report;
  });
  w.SaveToFile1Click();
  EXPECT_EQ(proposed, "Dirs.txt");
  EXPECT_EQ(ExpandPath(w.SaveFileName()), report);

  const std::string root = tree.Root();
  const std::string expected =
      "\xEF\xBB\xBF" + root + "/b/ (" + SizeToText(4096, ofDisplay).toStdString() + ")\r\n" + root +
      "/c/ (" + SizeToText(8192, ofDisplay).toStdString() + ")\r\n" + root + "/a/ (" +
      SizeToText(12288, ofDisplay).toStdString() + ")\r\n";
  EXPECT_EQ(tree.ReadFile("out/report.txt"), expected);

  // Sorting by name brings back the found order of a, b, c.
  w.DViewSortFolders->SetSortBy(0);
  QStringList names;
  for (const QString& row : Rows(*w.DViewSortFolders))
    names << row.section(u'\t', 0, 0);
  EXPECT_EQ(names, (QStringList{Text(root) + "/a/", Text(root) + "/b/", Text(root) + "/c/"}));
}

// The views start sorted by their first column (the grid's default); the Same Files groups
// and the numbered Logs lines must still show in their own order.
TEST_F(MainWindowTest, DefaultSortKeepsGroupsTogetherAndLogsInNumberOrder) {
  TempTree tree;
  for (int i = 0; i < 12; ++i)
    tree.WriteFile("f" + std::to_string(i) + ".txt", "content " + std::to_string(i % 10));
  TfMain& w = Start();
  w.CheckBoxTrace->setChecked(true); // a Logs line for every comparison
  Scan(w, tree.Root());

  QStringList numbers;
  for (const QString& row : Rows(*w.DViewLogs))
    numbers << row.section(u'\t', 0, 0);
  ASSERT_GE(numbers.size(), 11);
  for (int i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(numbers[i], Count(i + 1));

  // Two groups of two: each group's number row is followed by its copy (after the tick
  // column, which copies as a blank for a row not ticked).
  const QStringList same = Rows(*w.DViewS);
  ASSERT_EQ(same.size(), 4);
  EXPECT_TRUE(same[0].startsWith(QStringLiteral(" \t1\t")));
  EXPECT_TRUE(same[1].startsWith(QStringLiteral(" \t\t\t")));
  EXPECT_TRUE(same[2].startsWith(QStringLiteral(" \t2\t")));
  EXPECT_TRUE(same[3].startsWith(QStringLiteral(" \t\t\t")));
}

// A report chosen inside the program's folder is stored in its short form and written
// where that form expands to, not beside the current folder.
TEST_F(MainWindowTest, ReportInsideTheProgramFolderIsWrittenThere) {
  TempTree tree;
  tree.WriteFile("a/x.bin", "x");
  const std::string savedProgramFolder = ProgramFolder;
  TempTree program;
  ProgramFolder = program.Root() + "/";
  TfMain& w = Start();
  Scan(w, tree.Root());
  SetFileDialogHook([](const TFileDialog&, const std::string&, const std::string&) {
    return ProgramFolder + "report.txt";
  });
  w.SaveToFile1Click();
  EXPECT_EQ(w.SaveFileName(), "report.txt");
  EXPECT_EQ(program.ReadFile("report.txt"), "\xEF\xBB\xBF" + tree.Root() + "/a/ (" +
                                                SizeToText(4096, ofDisplay).toStdString() +
                                                ")\r\n");
  ProgramFolder = savedProgramFolder;
}

TEST_F(MainWindowTest, CancelledReportDialogWritesNothing) {
  TfMain& w = Start();
  SetFileDialogHook(
      [](const TFileDialog&, const std::string&, const std::string&) { return std::string(); });
  const std::string before = w.SaveFileName();
  w.SaveToFile1Click();
  EXPECT_EQ(w.SaveFileName(), before);
}

TSame SameRow(std::int32_t Group, std::int64_t Size, const std::string& Name) {
  TSame row{};
  row.Group = Group;
  row.FileSize = Size;
  row.FileName = Name;
  return row;
}

// Groups: 0 = rows 0, 1 (100 bytes, first "/z/a"); 1 = rows 2, 3, 4 (50 bytes, first
// "/m/x"); 2 = rows 5, 6 (200 bytes, first "/b/q"). Later rows have names that would pull
// them away from their group if rows were sorted one by one.
TEST(SortSameRowsTest, EveryColumnMovesWholeGroupsInTheirFoundOrder) {
  TSameRows rows;
  rows.AddGroup(SameRow(0, 100, "/z/a"), SameRow(0, -1, "/a/b"));
  rows.AddGroup(SameRow(1, 50, "/m/x"), SameRow(1, -1, "/b/y"));
  rows.AddToGroup(1, SameRow(1, -1, "/c/z"));
  rows.AddGroup(SameRow(2, 200, "/b/q"), SameRow(2, -1, "/y/r"));
  const struct {
    int Column;
    std::vector<std::int32_t> Expected;
  } cases[] = {{0, {0, 1, 2, 3, 4, 5, 6}}, {1, {2, 3, 4, 0, 1, 5, 6}}, {2, {5, 6, 2, 3, 4, 0, 1}}};
  for (const auto& c : cases) {
    std::vector<std::int32_t> order{6, 5, 4, 3, 2, 1, 0, 7};
    SortSameRows(order, 7, rows, c.Column);
    order.resize(7);
    EXPECT_EQ(order, c.Expected) << "column " << c.Column;
  }
}

TEST(DialogNameFiltersTest, PairsBecomeQtFilters) {
  EXPECT_EQ(DialogNameFilters(QStringLiteral("Any (wav, mp3)|*.wav;*.mp3|Sound (*.wav)|*.wav")),
            (QStringList{QStringLiteral("Any (*.wav *.mp3)"), QStringLiteral("Sound (*.wav)")}));
  EXPECT_EQ(DialogNameFilters(QString()), QStringList());
}

// With Delete to the trash (the default) the marked copies go in one confirmation, and the
// kept file of each group stays even when it is marked too.
TEST_F(MainWindowTest, DeleteToTheTrashAsksOnceForAllMarkedCopiesAndKeepsOnePerGroup) {
  TempTree tree;
  const test::EnvScope trash("XDG_DATA_HOME", tree.Path("data"));
  for (const char* name : {"a.bin", "b.bin", "c.bin"})
    tree.WriteFile(std::string("files/") + name, "same bytes");
  tree.WriteFile("files/p.txt", "other pair");
  tree.WriteFile("files/q.txt", "other pair");
  TfMain& w = Start();
  ASSERT_EQ(ReclaimBy(), TReclaimAction::Trash);
  Scan(w, tree.Path("files"));
  ASSERT_EQ(w.Engine().SameRows.Count(), 5);
  std::fill(w.DViewS->SelectedRows().begin(), w.DViewS->SelectedRows().end(), 1);
  test::ScriptedResponder responder{"&Yes"};
  PressDelete(*w.DViewS);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text,
            QStringLiteral("Move %1 copies (%2) to the trash; keep %3 files."));
  EXPECT_EQ(responder.Requests[0].Params.value(0), Count(3));
  EXPECT_EQ(responder.Requests[0].Params.value(2), Count(2));
  int left = 0;
  for (const char* name : {"a.bin", "b.bin", "c.bin", "p.txt", "q.txt"})
    left += Exists(tree.Path(std::string("files/") + name)) ? 1 : 0;
  EXPECT_EQ(left, 2);
  EXPECT_EQ(
      QDir(QString::fromStdString(tree.Path("data/Trash/files"))).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(
      QDir(QString::fromStdString(tree.Path("data/Trash/info"))).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(w.Engine().SameFileTotal, 0);
}

// Select by Rule ticks every copy the rule lets go and asks nothing; the Delete key then
// takes the ticks, whatever the selection, after one question.
TEST_F(MainWindowTest, SelectByRuleTicksTheCopiesAndDeleteReclaimsThemAfterOneConfirmation) {
  TempTree tree;
  const test::EnvScope trash("XDG_DATA_HOME", tree.Path("data"));
  const std::string older = tree.WriteFile("r/older", "rule content");
  const std::string newer = tree.WriteFile("r/newer", "rule content");
  const struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, older.c_str(), times, 0), 0);
  TfMain& w = Start();
  Scan(w, tree.Path("r"));
  ASSERT_EQ(w.Engine().SameRows.Count(), 2);
  test::PickKeepRule(1); // Oldest
  for (const QString& answer : {QStringLiteral("&No"), QStringLiteral("&Yes")}) {
    test::ScriptedResponder responder{answer};
    w.ButtonSelectByRule->Click();
    EXPECT_TRUE(responder.Requests.empty());
    for (std::int32_t row = 0; row < 2; ++row)
      EXPECT_EQ(w.SameTicked(row), w.Engine().SameRows[row].FileName == newer);
    // The selection is the older file's row: the ticks decide.
    std::fill(w.DViewS->SelectedRows().begin(), w.DViewS->SelectedRows().end(), 0);
    w.DViewS->SelectedRows()[w.Engine().SameRows[0].FileName == older ? 0 : 1] = 1;
    PressDelete(*w.DViewS);
    ASSERT_EQ(responder.Requests.size(), 1u);
    EXPECT_EQ(responder.Requests[0].Text, QStringLiteral("Move %1 to the trash."));
    EXPECT_EQ(responder.Requests[0].Params, QStringList{PathToText(newer)});
    EXPECT_EQ(Exists(newer), answer == QStringLiteral("&No"));
    EXPECT_TRUE(Exists(older));
  }
  SetOptionsDialogRunner({});
}

// The Map page shows the last scan's folder tree; its menu opens a folder through the
// desktop's opener (the path as one argument, never a command line) and filters the Same
// Files page to it.
TEST_F(MainWindowTest, TheMapShowsTheScanAndItsMenuOpensAndFiltersAFolder) {
  TempTree tree;
  tree.WriteFile("m/photos/a.jpg", std::string(3000, 'a'));
  tree.WriteFile("m/photos/b.jpg", std::string(3000, 'a'));
  tree.WriteFile("m/odd $(name); %HOME% x/c.txt", "text");
  TfMain& w = Start();
  Scan(w, tree.Path("m"));
  ASSERT_NE(w.TreeMap->Tree(), nullptr);
  const TFolderTree& folders = *w.TreeMap->Tree();
  EXPECT_EQ(folders.Top().TotalBytes, w.Engine().TotalSize);
  std::uint32_t odd = NoFolder;
  for (std::uint32_t i = 0; i < folders.Count(); ++i)
    if (folders.Name(i) == "odd $(name); %HOME% x")
      odd = i;
  ASSERT_NE(odd, NoFolder);

  QStringList opened;
  SetDocumentOpener([&opened](const QString& FileName, const QString& Params, QString&) {
    opened << FileName << Params;
    return true;
  });
  const auto trigger = [&w](const QString& Caption) {
    for (QAction* action : w.PopupMenuMap->actions())
      if (action->text() == Caption) {
        action->trigger();
        return true;
      }
    return false;
  };
  w.MapMenu(odd, QPoint(10, 10));
  ASSERT_TRUE(trigger(QStringLiteral("Open Folder")));
  for (int i = 0; i < 200 && ShellOpenRunning() > 0; ++i)
    QThread::msleep(10);
  SetDocumentOpener({});
  EXPECT_EQ(opened, (QStringList{QString::fromStdString(tree.Path("m/odd $(name); %HOME% x/")),
                                 QString()}));
  w.PopupMenuMap->close();

  w.MapMenu(odd, QPoint(10, 10));
  ASSERT_TRUE(trigger(QStringLiteral("Show Its Copies")));
  EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheetSF);
  w.PopupMenuMap->close();

  // The overlay switches reach the map.
  w.CheckBoxMapCopies->setChecked(true);
  w.CheckBoxMapEmpty->setChecked(true);
  EXPECT_EQ(w.TreeMap->Overlays(), unsigned{moCopies | moEmpty});
  // Clear leaves the map without a tree.
  w.ButtonClear->Click();
  EXPECT_EQ(w.TreeMap->Tree(), nullptr);
}

// Reclaim By Hard Link: the marked copies become links to the kept file after one
// confirmation; the names stay.
TEST_F(MainWindowTest, DeleteWithHardLinksReplacesTheMarkedCopiesAfterOneConfirmation) {
  TempTree tree;
  for (const char* name : {"a", "b", "c"})
    tree.WriteFile(std::string("h/") + name, "linked bytes");
  TfMain& w = Start();
  ReclaimParams[roReclaimBy].Num = 2; // Hard Link
  Scan(w, tree.Path("h"));
  ASSERT_EQ(w.Engine().SameRows.Count(), 3);
  std::fill(w.DViewS->SelectedRows().begin(), w.DViewS->SelectedRows().end(), 1);
  test::ScriptedResponder responder{"&Yes"};
  PressDelete(*w.DViewS);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Text,
            QStringLiteral("Replace %1 copies (%2) by hard links; keep %3 files."));
  struct stat a {};
  struct stat b {};
  struct stat c {};
  ASSERT_EQ(::lstat(tree.Path("h/a").c_str(), &a), 0);
  ASSERT_EQ(::lstat(tree.Path("h/b").c_str(), &b), 0);
  ASSERT_EQ(::lstat(tree.Path("h/c").c_str(), &c), 0);
  EXPECT_TRUE(a.st_ino == b.st_ino && b.st_ino == c.st_ino);
  EXPECT_EQ(w.Engine().SameFileTotal, 0);
  EXPECT_EQ(w.Engine().SameFilesDeleted, 0u) << "no name was removed";
  ReclaimParams[roReclaimBy].Num = 0;
}

} // namespace
} // namespace tallyra
