// The main window as a newcomer meets it: where it opens, adding folders by the dialog and
// by dropping them, the keys that start a scan, finding in a list, the questions and
// dialogs, the row menu of the result lists and the tool tips.

#include "app/fOptions.h"
#include "app/uShellOpen.h"
#include "cmdline/uParams.h"
#include "controls/fFind.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "log/uMsg.h"
#include "main/uDesktopActions.h"
#include "main/uFilterBar.h"
#include "main/uFolderReport.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "main/uPreviewPane.h"
#include "main/uReclaimOptions.h"
#include "model/uFolderTree.h"
#include "storage/uDIniFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "support/EnvScope.h"
#include "support/KeepRulePick.h"
#include "support/LocaleScope.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {
namespace {

using test::TempTree;

// Each test gets its own ini file in a temporary folder and builds the window itself through
// Start, so files and environment can be prepared first. The folder picker, the openers and the
// file dialog are reached through replaceable functions that a test swaps for lambdas, which keeps
// real dialogs and programs out of the run.
class MainWindowUse : public ::testing::Test {
protected:
  void SetUp() override { InitializeMainIni(Settings.Path("Tallyra.ini")); }
  void TearDown() override {
    // The window goes before the ini file is finalized, so whatever its destructor does still runs
    // with the settings in place.
    Window.reset();
    FinalizeMainIni();
    ClearParams();
    // The tests' lambdas capture locals of the test body by reference. Those locals are gone by
    // now, so the hooks are emptied here; one left in place would write through dangling
    // references in the next test.
    SetFolderPicker({});
    SetFolderShower({});
    SetDocumentOpener({});
    SetFileDialogHook({});
  }
  // The returned reference holds until TearDown resets the pointer. Objects a test puts on its
  // stack with the window as parent are destroyed before that.
  TfMain& Start() {
    Window = std::make_unique<TfMain>();
    Window->show();
    return *Window;
  }
  // Replaces the whole path list with one folder, written in the list's own escaped form, and
  // presses Start. Callers read the results on the next line, so they depend on Click returning
  // only after the scan has ended.
  static void Scan(TfMain& W, const std::string& Folder) {
    W.MemoAD->setPlainText(PathToEditText(Folder));
    W.ButtonStart->Click();
  }
  // Blank lines are skipped, so a trailing line break in the path list does not count as a path.
  static QStringList Lines(const TDMemo& Memo) {
    return Memo.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // The event goes straight to Target and is handled before sendEvent returns, so the effect can
  // be checked at once and Target needs no keyboard focus. No key release follows.
  static void PressKey(QWidget& Target, int Key, Qt::KeyboardModifiers Shift = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, Key, Shift);
    QCoreApplication::sendEvent(&Target, &press);
  }
  // The file name shown in the current row of the Same Files list.
  static QString CurrentName(TfMain& W) {
    // ActualRow is an index into SameRows, not a place on the screen, and is negative when there
    // is no current row. The sort order therefore needs no conversion here.
    const int row = W.DViewS->ActualRow();
    return row < 0 ? QString() : PathToText(W.Engine().SameRows[row].FileName);
  }
  // Waits (by count, not by time) for the opener threads to finish.
  static void WaitForOpeners() {
    // At most 500 rounds of 10 ms, about five seconds. When the threads take longer the loop just
    // ends, and the caller's next check fails instead of the test hanging.
    for (int i = 0; i < 500 && ShellOpenRunning() > 0; ++i)
      QThread::msleep(10);
  }
  // Compares the exact caption and looks at the menu's own actions, not into submenus. The result
  // is null when nothing fits, so callers assert it before they trigger.
  static QAction* Item(QMenu& Menu, const QString& Caption) {
    for (QAction* action : Menu.actions())
      if (action->text() == Caption)
        return action;
    return nullptr;
  }

  // Declared first, so it is set up before the other members and undone after them. The expected
  // texts with sizes and counts then do not hang on the locale of the machine.
  test::LocaleScope Locale{TLocaleFormats{}};
  TempTree Settings;
  std::unique_ptr<TfMain> Window;
};

// --- Starting point ---

TEST_F(MainWindowUse, FirstStartOpensOnSameFilesWithAHintInTheEmptyList) {
  TfMain& w = Start();
  EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheetSF);
  EXPECT_EQ(w.DViewS->RowCount(), 0);
  EXPECT_EQ(w.DViewS->EmptyText(), QStringLiteral("Add a folder and press Process..."));

  TempTree tree;
  // Both files are three bytes long and differ in content alone, so equal size must not be enough
  // to list them.
  tree.WriteFile("a.txt", "one");
  tree.WriteFile("b.txt", "two");
  Scan(w, tree.Root());
  EXPECT_EQ(w.DViewS->EmptyText(),
            QStringLiteral("No two files with the same content were found."));
  // The list is empty before and after this click, yet the text changes back. The hint thus
  // depends on whether a scan's result is held, not on the row count.
  w.ButtonClear->Click();
  EXPECT_EQ(w.DViewS->EmptyText(), QStringLiteral("Add a folder and press Process..."));
}

TEST_F(MainWindowUse, AddFolderAppendsThePickedFolderAndCancelAddsNothing) {
  TempTree tree;
  tree.MakeFolder("photos");
  TfMain& w = Start();
  w.MemoAD->setPlainText(PathToEditText(tree.Root()));
  QString startedIn;
  // Stands in for the dialog: it notes the folder it was told to start in and returns a fixed
  // choice. The start is expected to be the folder already in the list.
  SetFolderPicker([&](QWidget*, const QString& Start) {
    startedIn = Start;
    return QString::fromStdString(tree.Path("photos"));
  });
  w.ButtonAddFolder->Click();
  EXPECT_EQ(startedIn, QString::fromStdString(tree.Root()));
  EXPECT_EQ(Lines(*w.MemoAD),
            (QStringList{PathToEditText(tree.Root()), PathToEditText(tree.Path("photos"))}));
  EXPECT_EQ(w.PanelSP->Caption(), QStringLiteral("2"));

  // An empty string is how the picker reports a cancelled dialog; the list must keep its two lines
  // and gain no blank one.
  SetFolderPicker([](QWidget*, const QString&) { return QString(); });
  w.ButtonAddFolder->Click();
  EXPECT_EQ(Lines(*w.MemoAD).size(), 2);
}

TEST_F(MainWindowUse, DroppingTwoFoldersAddsBothAndLeavesOutEverythingElse) {
  TempTree tree;
  tree.MakeFolder("music");
  tree.MakeFolder("caf\xE9");
  tree.WriteFile("notes.txt", "x");
  TfMain& w = Start();
  w.MemoAD->clear();
  QMimeData data;
  // Four addresses, of which two may be added: a plain folder, a folder whose name is not UTF-8, a
  // file and a web address. The second goes through FileUri because QString::fromStdString reads
  // UTF-8 and would lose the lone byte E9.
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tree.Path("music"))),
                QUrl(FileUri(tree.Path("caf\xE9"))),
                QUrl::fromLocalFile(QString::fromStdString(tree.Path("notes.txt"))),
                QUrl(QStringLiteral("https://example.org/folder/"))});
  // A real drop is delivered only where the drag was accepted on entering, so the acceptance is
  // checked on its own before the drop event is sent by hand.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &drop);
  // The name that is not UTF-8 arrives as the path list writes such a name, and scans as it.
  EXPECT_EQ(Lines(*w.MemoAD), (QStringList{PathToEditText(tree.Path("music")),
                                           PathToEditText(tree.Path("caf\xE9"))}));
  // Spells the escaped form out. The comparison before it uses PathToEditText on both sides and
  // would hold even if that function lost the byte.
  EXPECT_TRUE(PathToEditText(tree.Path("caf\xE9")).endsWith(QStringLiteral("caf\\xE9")));
  // The path list itself leaves drops to the window, so nothing lands there as text.
  EXPECT_FALSE(w.MemoAD->acceptDrops());
}

TEST_F(MainWindowUse, CtrlEnterStartsTheScanAndEnterInThePathListAddsALine) {
  TempTree tree;
  tree.WriteFile("a.txt", "a");
  TfMain& w = Start();
  w.MemoAD->setPlainText(PathToEditText(tree.Root()));
  // With the cursor at the end, Return opens a new line after the path instead of splitting the
  // path or pushing it down.
  w.MemoAD->moveCursor(QTextCursor::End);
  PressKey(*w.MemoAD, Qt::Key_Return);
  EXPECT_EQ(w.Engine().ProcessCount, 0U);
  // Two blocks: the path and the new blank line. The blank line stays for the scan that follows,
  // which still has to find just the one file.
  EXPECT_EQ(w.MemoAD->document()->blockCount(), 2);
  PressKey(*w.MemoAD, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(w.Engine().ProcessCount, 1U);
  EXPECT_EQ(w.Engine().FileCount, 1);
  // From a result list too, where Enter alone opens the row.
  PressKey(*w.DViewS, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(w.Engine().ProcessCount, 2U);
}

// --- Find ---

class MainWindowFind : public MainWindowUse {
protected:
  // Three groups of copies; two of them named "match".
  TfMain& ScanGroups() {
    // The three contents are 4, 5 and 6 bytes long, so the groups differ in size as well as in
    // content. Six rows result, and "match" fits four of them, "other" two.
    Tree.WriteFile("g/match-a1", "aaaa");
    Tree.WriteFile("g/match-a2", "aaaa");
    Tree.WriteFile("g/other-b1", "bbbbb");
    Tree.WriteFile("g/other-b2", "bbbbb");
    Tree.WriteFile("g/match-c1", "cccccc");
    Tree.WriteFile("g/match-c2", "cccccc");
    TfMain& w = Start();
    Scan(w, Tree.Path("g"));
    return w;
  }
  // A member of the derived class is destroyed before those of the base, but the window is already
  // gone by then, since TearDown runs ahead of the destructors.
  TempTree Tree;
};

TEST_F(MainWindowFind, CtrlFOpensWithTheFocusInTheTextAndOkGoesToTheNextMatch) {
  TfMain& w = ScanGroups();
  TResultView& view = *w.DViewS;
  ASSERT_EQ(view.RowCount(), 6);
  // ClickCell wants the place of the row in the list as sorted, while the engine counts rows in
  // found order; RowPosition converts from the second to the first. The click gives the search a
  // known current row to start from.
  view.ClickCell(2, view.RowPosition(0), Qt::NoModifier);
  PressKey(view, Qt::Key_F, Qt::ControlModifier);
  TfFindDialog* find = view.FindDialog();
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(find->isVisible());
  // An editable combo box may report either itself or its inner line edit as the focus widget;
  // both let the user type at once.
  QWidget* focus = find->focusWidget();
  EXPECT_TRUE(focus == find->cbPattern || focus == find->cbPattern->lineEdit());

  // Typing alone filters the list, before any button is pressed: two of the six rows remain.
  find->cbPattern->setEditText(QStringLiteral("other"));
  EXPECT_EQ(view.FilteredRowCount(), 2);
  find->ButtonOk->Click();
  // The filter is gone; the match is the one selected row, the current one.
  EXPECT_FALSE(find->isVisible());
  EXPECT_EQ(view.FilteredRowCount(), 6);
  EXPECT_EQ(view.SelCount(), 1);
  // Which of the two "other" files comes first is not fixed by the test, so the name is remembered
  // and the F3 steps are compared with it.
  const QString first = CurrentName(w);
  EXPECT_TRUE(first.contains(QStringLiteral("other-b"))) << first.toStdString();

  // F3: the other one; F3 again wraps round to the first; Shift+F3 goes back.
  PressKey(view, Qt::Key_F3);
  const QString second = CurrentName(w);
  EXPECT_TRUE(second.contains(QStringLiteral("other-b")));
  EXPECT_NE(second, first);
  PressKey(view, Qt::Key_F3);
  EXPECT_EQ(CurrentName(w), first);
  PressKey(view, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(CurrentName(w), second);
  EXPECT_EQ(view.SelCount(), 1);
}

TEST_F(MainWindowFind, EscapeClosesTheFindDialogOnlyAndAsksNothing) {
  TfMain& w = ScanGroups();
  // No answer is scripted. The responder is here for its record of questions, which has to stay
  // empty to the end of the test.
  test::ScriptedResponder responder;
  PressKey(*w.DViewS, Qt::Key_F, Qt::ControlModifier);
  TfFindDialog* find = w.DViewS->FindDialog();
  ASSERT_NE(find, nullptr);
  find->cbPattern->setEditText(QStringLiteral("match"));
  // Sent to the inner line edit, where the key arrives when a user is typing, so it has to get
  // from there to the dialog.
  PressKey(*find->cbPattern->lineEdit(), Qt::Key_Escape);
  EXPECT_FALSE(find->isVisible());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(responder.Requests.empty());
  // Closing by Esc drops the filter as well: the text "match" had narrowed the list, and all six
  // rows are back.
  EXPECT_EQ(w.DViewS->FilteredRowCount(), 6);

  // A dialog without a cancel button closes on Esc too, and only itself.
  TDForm other(&w);
  // The form is a child of the main window. Esc must stop at the form, because passing it on to
  // the parent could close the whole window.
  other.show();
  PressKey(other, Qt::Key_Escape);
  EXPECT_FALSE(other.isVisible());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(responder.Requests.empty());
}

// --- Questions and dialogs ---

TEST_F(MainWindowUse, QuestionsAboutDeletingNeverCloseByThemselves) {
  TempTree tree;
  tree.WriteFile("d/a", "same");
  tree.WriteFile("d/b", "same");
  TfMain& w = Start();
  Scan(w, tree.Path("d"));
  ASSERT_EQ(w.Engine().SameRows.Count(), 2);
  // Marks both rows by writing the selection flags directly, so the test does not depend on how
  // clicks extend a selection.
  std::fill(w.DViewS->SelectedRows().begin(), w.DViewS->SelectedRows().end(), 1);
  test::ScriptedResponder responder;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(w.DViewS, &press);
  ASSERT_EQ(responder.Requests.size(), 1U);
  // A time of 0 means the question has no countdown and waits for the user. The warning sent next
  // must carry a time above 0, which shows that the field is really filled in.
  EXPECT_EQ(responder.Requests[0].TimeLeft, 0);
  // A plain message still closes by itself.
  Warning(QStringLiteral("A warning"));
  ASSERT_EQ(responder.Requests.size(), 2U);
  EXPECT_GT(responder.Requests[1].TimeLeft, 0);
}

TEST_F(MainWindowUse, DialogsOpenOverTheMainWindowWhicheverWindowWasActive) {
  TfMain& w = Start();
  w.setGeometry(100, 80, 900, 600);
  // A decoy that is active while the place is worked out. Centred over it, a dialog of 300 by 100
  // would open near (100, 100), far from the expected place.
  TDForm earlier;
  earlier.setGeometry(0, 0, 500, 300);
  earlier.show();
  QApplication::setActiveWindow(&earlier);
  TDForm next;
  next.resize(300, 100);
  // Worked out over the main window: with a frame of exactly 900 by 600 at (100, 80), x is 100 +
  // (900 - 300) / 2 = 400 and y is 80 + (600 - 100) / 2 = 330. The expected value is taken from
  // frameGeometry because a window manager may add a border.
  const QPoint place = FormCenterPoint(next, next.size());
  const QRect main = w.frameGeometry();
  EXPECT_EQ(place,
            QPoint(main.left() + (main.width() - 300) / 2, main.top() + (main.height() - 100) / 2));
  QApplication::setActiveWindow(&w);
  EXPECT_EQ(FormCenterPoint(next, next.size()), place);
}

TEST_F(MainWindowUse, SavePictureProposesThePicturesFolder) {
  TempTree tree;
  tree.WriteFile("p/a", "x");
  TfMain& w = Start();
  Scan(w, tree.Path("p"));
  std::string folder;
  std::string name;
  // Records what the dialog would have been opened with and returns an empty path, as a cancelled
  // dialog does. The test looks at the proposal and needs no picture written.
  SetFileDialogHook([&](const TFileDialog&, const std::string& Folder, const std::string& Name) {
    folder = Folder;
    name = Name;
    return std::string();
  });
  w.MapMenu(0, QPoint(10, 10));
  QAction* save = Item(*w.PopupMenuMap, QStringLiteral("Save Picture..."));
  ASSERT_NE(save, nullptr);
  save->trigger();
  w.PopupMenuMap->close();
  // A bare account may have no pictures folder, or one that is named but was not created. The
  // proposal then falls back to the home folder, and the expected value follows the same two
  // conditions.
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty() || !QDir(pictures).exists())
    pictures = QDir::homePath();
  // Both sides pass through QDir::absolutePath, so a trailing slash or a doubled separator makes
  // no difference.
  EXPECT_EQ(QDir(QString::fromStdString(folder)).absolutePath(), QDir(pictures).absolutePath());
  EXPECT_EQ(name, "Map.png");
}

// --- The rows of the result lists ---

TEST_F(MainWindowUse, RowMenuOpensShowsInTheFolderAndCopiesThePath) {
  TempTree tree;
  tree.WriteFile("r/one.txt", "same bytes");
  tree.WriteFile("r/two.txt", "same bytes");
  TfMain& w = Start();
  Scan(w, tree.Path("r"));
  ASSERT_EQ(w.Engine().SameRows.Count(), 2);
  // Copied out of the engine before the menu is used, so the later checks do not read the row
  // again.
  const std::string path = w.Engine().SameRows[0].FileName;
  QStringList opened;
  // The opener is called from a thread of its own, which is why each check of the opened list
  // comes after WaitForOpeners.
  SetDocumentOpener([&opened](const QString& FileName, const QString&, QString&) {
    opened << FileName;
    return true;
  });
  std::string shown;
  SetFolderShower([&shown](const std::string& Path) { shown = Path; });

  w.RowMenu(*w.DViewS, 0, QPoint(10, 10));
  ASSERT_TRUE(w.PopupMenuRow->isVisible());
  QAction* open = Item(*w.PopupMenuRow, QStringLiteral("Open"));
  QAction* folder = Item(*w.PopupMenuRow, QStringLiteral("Open Containing Folder"));
  QAction* copy = Item(*w.PopupMenuRow, QStringLiteral("Copy Path"));
  ASSERT_TRUE(open && folder && copy);
  open->trigger();
  WaitForOpeners();
  EXPECT_EQ(opened, QStringList{QString::fromStdString(path)});
  folder->trigger();
  EXPECT_EQ(shown, path);
  copy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(path));
  w.PopupMenuRow->close();

  // Enter on the current row opens it, as a double-click does.
  opened.clear();
  // Row 1 this time, so that a leftover of the menu, which was opened on row 0, cannot pass for
  // the right answer.
  w.DViewS->ClickCell(2, w.DViewS->RowPosition(1), Qt::NoModifier);
  PressKey(*w.DViewS, Qt::Key_Return);
  WaitForOpeners();
  EXPECT_EQ(opened, QStringList{QString::fromStdString(w.Engine().SameRows[1].FileName)});
}

TEST_F(MainWindowUse, EveryListThatNamesFilesKnowsThePathOfItsRows) {
  TempTree tree;
  tree.WriteFile("e/empty.txt", "");
  tree.MakeFolder("e/hollow");
  tree.WriteFile("e/R\xC3\xA9sum\xC3\xA9.txt", "abc");
  TfMain& w = Start();
  // Set before the scan, because the names are collected while it runs; without it the list of
  // names would have no row 0 to ask for.
  w.ButtonIllegal->SetDown(true);
  Scan(w, tree.Path("e"));
  EXPECT_EQ(w.RowPath(*w.ListBoxEF, 0), tree.Path("e/empty.txt"));
  // Folder paths carry a slash at the end, file paths do not. Code that compares with these rows
  // has to add it.
  EXPECT_EQ(w.RowPath(*w.ListBoxED, 0), tree.Path("e/hollow/"));
  EXPECT_EQ(w.RowPath(*w.DViewBadNames, 0), tree.Path("e/R\xC3\xA9sum\xC3\xA9.txt"));
  // A row past the end of the list gives an empty path instead of reading outside the data; the
  // list holds a single file.
  EXPECT_EQ(w.RowPath(*w.ListBoxEF, 5), std::string());

  // A Logs line names the file after its error text; a summary line names none.
  w.Engine().AddLogError(tree.Path("e/gone.txt"), 2);
  w.Engine().AddLog(QStringLiteral("Same files: 3 files read"));
  // Two lines were just added, so the error line is the last but one and the summary line follows
  // it.
  const int errorLine = w.Engine().LogCount - 2;
  EXPECT_EQ(w.RowPath(*w.DViewLogs, errorLine), tree.Path("e/gone.txt"));
  EXPECT_EQ(w.RowPath(*w.DViewLogs, errorLine + 1), std::string());

  // Enter on the empty-files list opens the line of the cursor.
  QStringList opened;
  SetDocumentOpener([&opened](const QString& FileName, const QString&, QString&) {
    opened << FileName;
    return true;
  });
  // The click puts the cursor on the first line, and Enter then acts on that line.
  w.ListBoxEF->ClickCell(0, 0, Qt::NoModifier);
  PressKey(*w.ListBoxEF, Qt::Key_Return);
  WaitForOpeners();
  EXPECT_EQ(opened, QStringList{QString::fromStdString(tree.Path("e/empty.txt"))});
}

TEST(CopyPathTest, ANameThatIsNotUtf8IsCopiedAsThePathListWritesIt) {
  // CopyPath is static, so it is tested without a window or an ini file.
  TfMain::CopyPath("/tmp/caf\xE9/a.txt");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/caf\\xE9/a.txt"));
  // This name is valid UTF-8 and is copied unchanged, its backslash still single. Escapes appear
  // where a byte could not be shown otherwise.
  TfMain::CopyPath("/tmp/R\xC3\xA9sum\xC3\xA9 \\ x.txt");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/R\u00e9sum\u00e9 \\ x.txt"));
}

TEST(FileUriTest, EveryByteOutsideThePlainSetIsEncoded) {
  // The slashes stay, the blank becomes %20, and the byte E9 becomes %E9 as it stands, not the two
  // bytes that the letter would have in UTF-8. The address thus leads back to the same name on
  // disk.
  EXPECT_EQ(FileUri("/tmp/a b/caf\xE9.txt"), QStringLiteral("file:///tmp/a%20b/caf%E9.txt"));
  // Left plain, these three would change the meaning of the address: % starts an escape, # a
  // fragment and ? a query.
  EXPECT_EQ(FileUri("/x/%#?"), QStringLiteral("file:///x/%25%23%3F"));
}

// Without a session bus (no file manager can answer) the folder opens in the desktop's
// opener, and nothing waits.
TEST(ShowInFolderTest, WithoutAFileManagerTheFolderIsOpened) {
  // The address names a socket that does not exist, so the attempt to reach a file manager fails
  // whatever desktop the test runs on.
  test::EnvScope bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tallyra-test-bus");
  QStringList opened;
  SetDocumentOpener([&opened](const QString& FileName, const QString&, QString&) {
    opened << FileName;
    return true;
  });
  ShowInFolder("/tmp/some folder/file.txt");
  // Events have to be processed here, because the failed call may be reported through the event
  // loop. The second wait, without events, lets the opener thread finish before its hook is
  // removed.
  for (int i = 0; i < 500 && opened.isEmpty(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  for (int i = 0; i < 500 && ShellOpenRunning() > 0; ++i)
    QThread::msleep(10);
  // A plain TEST has no TearDown, so the hook is emptied by hand before the list it refers to goes
  // out of scope.
  SetDocumentOpener({});
  EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/some folder/")});
}

// --- Views after actions ---

// The Same Files rows shown, as their file names.
std::vector<std::string> ShownSameFiles(TfMain& W) {
  // Goes by position, and RowOrder gives the SameRows index behind each one. The names come out in
  // the order on the screen, without the rows a filter hides.
  std::vector<std::string> names;
  for (int p = 0; p < W.DViewS->FilteredRowCount(); ++p)
    names.push_back(
        W.Engine().SameRows[W.DViewS->RowOrder()[static_cast<std::size_t>(p)]].FileName);
  return names;
}

// The occupied size (Column 1) or content size (Column 2) the Sort Folders list shows for
// Folder, as its cell reads; "(none)" when no shown row names it.
QString FolderCell(TfMain& W, const std::string& Folder, int Column) {
  for (int p = 0; p < W.DViewSortFolders->FilteredRowCount(); ++p) {
    const int row = W.DViewSortFolders->RowOrder()[static_cast<std::size_t>(p)];
    // The engine's rows end at FolderRowCount; an index at or past that names no folder and must
    // not be looked up.
    if (row >= W.Engine().FolderRowCount)
      continue;
    const TFolder& folder = W.Engine().FolderRows[static_cast<std::size_t>(row)];
    if (folder.Folder == Folder)
      return SizeToText(Column == 1 ? folder.Sectors : folder.Size, ofDisplay);
  }
  return QStringLiteral("(none)");
}

bool Exists(const std::string& Path) {
  // lstat looks at the entry itself, so a link counts as existing even when its target is gone. A
  // failed call of whatever cause counts as not there.
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0;
}

TEST_F(MainWindowUse, DeleteThenEveryFigureAndListShowsWhatIsLeft) {
  TempTree tree;
  // 5000 bytes need two clusters of 4096, so each copy has a content size of 5000 and an occupied
  // size of 8192. The two figures stay distinguishable in every check below.
  const std::string body(5000, 'x');
  const std::string a = tree.WriteFile("t/one/a.bin", body);
  const std::string b = tree.WriteFile("t/two/b.bin", body);
  const std::string c = tree.WriteFile("t/two/c.bin", body);
  tree.WriteFile("t/one/u.txt", "unique");
  const std::string hollow = tree.MakeFolder("t/three") + "/";
  TfMain& w = Start();
  ReclaimParams[roReclaimBy].Num = 1; // deleted for good: one question per file
  // Sizes on disk are to be counted in clusters of the size set in the next line, so the expected
  // figures do not depend on the file system that holds the temporary folder.
  w.ButtonSC->SetDown(true);
  w.ComboBoxC->setCurrentText(QStringLiteral("4096"));
  Scan(w, tree.Path("t"));
  TEngine& e = w.Engine();
  ASSERT_EQ(e.SameRows.Count(), 3);
  ASSERT_EQ(e.SameFileTotal, 2);
  const auto caption = [&w](TScanLabel Label) {
    return w.ScanLabels[static_cast<std::size_t>(Label)]->Caption();
  };
  const QString elapsed = caption(TScanLabel::PanelNET);
  const std::int64_t files = e.FileCount;
  const std::int64_t size = e.TotalSize;
  const std::string two = tree.Path("t/two") + "/";
  // The folder holds b.bin and c.bin: 2 * 5000 = 10000 bytes of content, and 2 files * 2 clusters
  // * 4096 = 16384 bytes occupied.
  EXPECT_EQ(FolderCell(w, two, 2), SizeToText(10000, ofDisplay));
  EXPECT_EQ(FolderCell(w, two, 1), SizeToText(4 * 4096, ofDisplay));
  // The index is kept and used again after the delete, so a delete has to correct the folder's
  // figures in place and must not renumber the tree.
  const std::uint32_t mapTwo = e.FolderTree.FindFolder(two);
  ASSERT_NE(mapTwo, NoFolder);
  EXPECT_EQ(e.FolderTree.Node(mapTwo).TotalBytes, 10000);
  const std::uint32_t mapFiles = e.FolderTree.Top().TotalFiles;
  // Two minutes later by the scan's clock: the run's own time must stay.
  e.StartTick -= 120000;

  // Finds the row that holds c. The order of the three copies is not assumed, and -1 makes the
  // assertion after it stop the test before a wrong file could be deleted.
  const int rowOfC = [&] {
    for (int r = 0; r < e.SameRows.Count(); ++r)
      if (e.SameRows[r].FileName == c)
        return r;
    return -1;
  }();
  ASSERT_GE(rowOfC, 0);
  w.DViewS->ClickCell(2, w.DViewS->RowPosition(rowOfC), Qt::NoModifier);
  // One scripted answer for the one question expected. Each later delete pushes its own.
  test::ScriptedResponder responder{"&Yes"};
  PressKey(*w.DViewS, Qt::Key_Delete);
  ASSERT_FALSE(Exists(c));

  // The row is gone, the group shows its number on its first row still.
  EXPECT_EQ(ShownSameFiles(w), (std::vector<std::string>{a, b}));
  // The count is of surplus copies, not of files: three alike gave 2, the two that are left give
  // 1.
  EXPECT_EQ(caption(TScanLabel::PanelNSam), NumToText(std::int64_t{1}, 0, ofDisplay));
  // One surplus copy of two clusters, 2 * 4096 = 8192. The size is the occupied one, not the 5000
  // bytes of content.
  EXPECT_EQ(caption(TScanLabel::PanelSSam), SizeToText(8192, ofDisplay));
  EXPECT_EQ(caption(TScanLabel::PanelF1), NumToText(files - 1, 0, ofDisplay));
  EXPECT_EQ(e.TotalSize, size - 5000);
  EXPECT_EQ(FolderCell(w, two, 2), SizeToText(5000, ofDisplay));
  EXPECT_EQ(FolderCell(w, two, 1), SizeToText(2 * 4096, ofDisplay));
  // The map's figures, which it draws from.
  EXPECT_EQ(e.FolderTree.Node(mapTwo).TotalBytes, 5000);
  EXPECT_EQ(e.FolderTree.Node(mapTwo).TotalAllocated, 8192);
  EXPECT_EQ(e.FolderTree.Top().TotalFiles, mapFiles - 1);
  EXPECT_EQ(caption(TScanLabel::PanelNET), elapsed);
  EXPECT_EQ(w.PanelNSFD->Caption(), NumToText(std::int64_t{1}, 0, ofDisplay));

  // The next copy leaves a group of one: the whole group leaves the list.
  w.DViewS->ClickCell(2, 1, Qt::NoModifier);
  responder.Push(QStringLiteral("&Yes"));
  PressKey(*w.DViewS, Qt::Key_Delete);
  EXPECT_TRUE(ShownSameFiles(w).empty());
  EXPECT_EQ(caption(TScanLabel::PanelNSam), NumToText(std::int64_t{0}, 0, ofDisplay));
  EXPECT_EQ(caption(TScanLabel::PanelSSam), SizeToText(0, ofDisplay));
  // Exactly one of the two is left on disk although the list is empty: a file without a twin is no
  // longer a duplicate.
  EXPECT_TRUE(Exists(a) != Exists(b));

  // An empty folder deleted leaves Empty Dirs and its own Sort Folders row.
  ASSERT_EQ(e.EmptyDirCount, 1);
  ASSERT_EQ(FolderCell(w, hollow, 2), SizeToText(0, ofDisplay));
  w.ListBoxED->SelectAll();
  responder.Push(QStringLiteral("&Yes"));
  PressKey(*w.ListBoxED, Qt::Key_Delete);
  EXPECT_EQ(e.EmptyDirCount, 0);
  EXPECT_EQ(FolderCell(w, hollow, 2), QStringLiteral("(none)"));
  // The row of the deleted folder is gone from the count as well as from the search by name, so
  // two rows remain.
  EXPECT_EQ(w.DViewSortFolders->RowCount(), 2);
  EXPECT_EQ(caption(TScanLabel::PanelSort), NumToText(std::int64_t{2}, 0, ofDisplay));
  EXPECT_EQ(caption(TScanLabel::PanelNED), NumToText(std::int64_t{0}, 0, ofDisplay));
}

TEST_F(MainWindowUse, RenameThenTheListsNameTheFileAnewAndASecondRunFindsNothingMissing) {
  TempTree tree;
  const std::string accented = tree.WriteFile("n/R\xC3\xA9sum\xC3\xA9.txt", "same text");
  const std::string twin = tree.WriteFile("n/twin.txt", "same text");
  // The literal is split on purpose. A hex escape takes in every hex digit that follows, and the b
  // and e of "ber" are such digits; joined, they would become part of the byte 9C.
  const std::string other = tree.WriteFile("n/\xC3\x9C"
                                           "ber.txt",
                                           "other");
  TfMain& w = Start();
  w.ButtonIllegal->SetDown(true);
  Scan(w, tree.Path("n"));
  TEngine& e = w.Engine();
  ASSERT_EQ(e.BadNameCount, 2);
  // The list has two names in an order the test does not fix, so the row of the accented one is
  // looked up.
  const int row = e.BadNames[0] == accented ? 0 : 1;
  // Asked of the engine before the rename, so the test checks that the file gets the proposed name
  // without spelling out the rules behind the proposal.
  const std::string proposal = e.ProposeName(accented);
  w.DViewBadNames->ClickCell(0, w.DViewBadNames->RowPosition(row), Qt::NoModifier);
  // Rename All as soon as the dialog waits.
  QTimer answer;
  // The click on Start Rename does not return while the dialog waits for a choice, so the answer
  // has to come from inside its event loop. The timer fires whenever events are processed and
  // presses the button once the engine says it is waiting.
  QObject::connect(&answer, &QTimer::timeout, &w, [&w] {
    if (w.Engine().RunState == rsRenameWait)
      w.ButtonRenameAll->Click();
  });
  answer.start(0);
  test::ScriptedResponder responder;
  w.ButtonStartRename->Click();
  // Stopped right after the run, so it cannot answer during the checks that follow.
  answer.stop();
  ASSERT_TRUE(Exists(proposal));
  ASSERT_FALSE(Exists(accented));

  // The list holds only the other name, and nothing is left marked.
  ASSERT_EQ(e.BadNameCount, 1);
  EXPECT_EQ(e.BadNames[0], other);
  EXPECT_EQ(w.DViewBadNames->RowCount(), 1);
  EXPECT_EQ(w.DViewBadNames->SelCount(), 0);
  EXPECT_EQ(w.RowPath(*w.DViewBadNames, 0), other);
  // The copy is listed under its new name.
  std::vector<std::string> shown = ShownSameFiles(w);
  // Both lists are sorted because the check is about the names, not about where a renamed row ends
  // up.
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> expected{proposal, twin};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);

  // Every row once more: the renamed file is not asked about again, nothing fails.
  w.DViewBadNames->SelectAll();
  answer.start(0);
  w.ButtonStartRename->Click();
  answer.stop();
  EXPECT_TRUE(responder.Requests.empty());
  // The second run took the one name that was left, so the list is now empty.
  EXPECT_EQ(e.BadNameCount, 0);
  EXPECT_TRUE(Exists(proposal));
}

// --- Ticks ---

// The row index of the Same Files row that names Path, -1 when none does.
int SameRowOf(TfMain& W, const std::string& Path) {
  // An index stays right only as long as the rows do. Deleting takes rows out and moves the later
  // ones, so callers look the path up again instead of keeping the number.
  for (int r = 0; r < W.Engine().SameRows.Count(); ++r)
    if (W.Engine().SameRows[r].FileName == Path)
      return r;
  return -1;
}

TEST_F(MainWindowUse, TicksStayThroughClicksAndDeleteTickedTakesOnlyThem) {
  TempTree tree;
  // The trash of a desktop lies under this folder. Pointing it into the temporary tree keeps the
  // deleted files out of the user's own trash, and lets them go with the tree.
  const test::EnvScope trash("XDG_DATA_HOME", tree.Path("data"));
  const std::string a1 = tree.WriteFile("k/a1", "three alike");
  const std::string a2 = tree.WriteFile("k/a2", "three alike");
  const std::string a3 = tree.WriteFile("k/a3", "three alike");
  const std::string b1 = tree.WriteFile("k/b1", "two alike");
  const std::string b2 = tree.WriteFile("k/b2", "two alike");
  TfMain& w = Start();
  Scan(w, tree.Path("k"));
  ASSERT_EQ(w.Engine().SameRows.Count(), 5);
  TResultView& view = *w.DViewS;

  // Keep This Copy from the row menu: the rest of its group is ticked.
  w.RowMenu(view, SameRowOf(w, a2), QPoint(10, 10));
  QAction* keep = Item(*w.PopupMenuRow, QStringLiteral("Keep This Copy"));
  ASSERT_NE(keep, nullptr);
  keep->trigger();
  w.PopupMenuRow->close();
  EXPECT_TRUE(w.SameTicked(SameRowOf(w, a1)) && w.SameTicked(SameRowOf(w, a3)));
  EXPECT_FALSE(w.SameTicked(SameRowOf(w, a2)));
  // The two ticked files hold "three alike", 11 bytes each, which makes the 22 in the caption.
  EXPECT_EQ(w.PanelTicked->Caption(),
            QStringLiteral("2 ticked (%1)").arg(SizeToText(22, ofDisplay)));

  // Clicks elsewhere move the selection and leave the ticks alone; Space ticks the selection.
  view.ClickCell(2, view.RowPosition(SameRowOf(w, b1)), Qt::NoModifier);
  // The click replaced the selection with one row, so the space bar is about to tick b1 and
  // nothing else.
  EXPECT_EQ(view.SelCount(), 1);
  PressKey(view, Qt::Key_Space);
  EXPECT_TRUE(w.SameTicked(SameRowOf(w, b1)));
  EXPECT_TRUE(w.SameTicked(SameRowOf(w, a1)) && w.SameTicked(SameRowOf(w, a3)));
  // A left click in the tick column flips that row's tick.
  const int b1Top = (view.RowPosition(SameRowOf(w, b1)) + 1) * view.RowHeight();
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(4, b1Top + view.RowHeight() / 2),
                    view.mapToGlobal(QPointF(4, b1Top + view.RowHeight() / 2)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &click);
  EXPECT_FALSE(w.SameTicked(SameRowOf(w, b1)));

  // Select This Copy shows the tick and sets it.
  w.RowMenu(view, SameRowOf(w, b2), QPoint(10, 10));
  QAction* select = Item(*w.PopupMenuRow, QStringLiteral("Select This Copy"));
  ASSERT_NE(select, nullptr);
  // The menu item mirrors the tick: b2 has none yet, so the item is unchecked, and triggering it
  // sets the tick.
  EXPECT_FALSE(select->isChecked());
  select->trigger();
  w.PopupMenuRow->close();
  EXPECT_TRUE(w.SameTicked(SameRowOf(w, b2)));

  // Delete Ticked: one confirmation, the ticked copies and nothing else.
  test::ScriptedResponder responder{"&Yes"};
  w.ButtonDeleteTicked->Click();
  ASSERT_EQ(responder.Requests.size(), 1U);
  // Three ticks are left: a1 and a3 from Keep This Copy, and b2. The tick of b1 was taken back by
  // the click.
  EXPECT_EQ(responder.Requests[0].Params.value(0), QStringLiteral("3"));
  EXPECT_FALSE(Exists(a1) || Exists(a3) || Exists(b2));
  EXPECT_TRUE(Exists(a2) && Exists(b1));
  // The ticks went with their rows, so there is nothing to sum up and nothing for the button to
  // delete.
  EXPECT_TRUE(w.PanelTicked->Caption().isEmpty());
  EXPECT_FALSE(w.ButtonDeleteTicked->Enabled());
}

TEST_F(MainWindowUse, SelectByRuleTicksForReviewAndNothingIsDoneUntilDeleteTicked) {
  TempTree tree;
  const test::EnvScope trash("XDG_DATA_HOME", tree.Path("data"));
  const std::string older = tree.WriteFile("r/older", "rule content");
  const std::string newer = tree.WriteFile("r/newer", "rule content");
  const std::string third = tree.WriteFile("r/third", "rule content");
  // The first entry is the access time, the second the modification time. A date far in the past
  // makes this file the oldest beyond doubt, while the other two keep the moment they were
  // written.
  const struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, older.c_str(), times, 0), 0);
  TfMain& w = Start();
  Scan(w, tree.Path("r"));
  ASSERT_EQ(w.Engine().SameRows.Count(), 3);
  test::PickKeepRule(1); // Oldest
  test::ScriptedResponder responder{"&Yes"};
  w.ButtonSelectByRule->Click();
  // TearDown does not empty this hook, so it is done here, as soon as the dialog has had its turn.
  SetOptionsDialogRunner({});
  // Ticked for review: no question yet, nothing gone, the selection untouched.
  EXPECT_TRUE(responder.Requests.empty());
  EXPECT_TRUE(w.SameTicked(SameRowOf(w, newer)) && w.SameTicked(SameRowOf(w, third)));
  EXPECT_FALSE(w.SameTicked(SameRowOf(w, older)));
  EXPECT_TRUE(Exists(newer) && Exists(third));
  // The user changes their mind about one copy, then acts.
  w.SetSameTicked(SameRowOf(w, third), false);
  w.SameTicksChanged();
  w.ButtonDeleteTicked->Click();
  ASSERT_EQ(responder.Requests.size(), 1U);
  // The request keeps the text with its placeholder and the values apart in Params, so the bare
  // pattern is compared.
  EXPECT_EQ(responder.Requests[0].Text, QStringLiteral("Move %1 to the trash."));
  EXPECT_FALSE(Exists(newer));
  EXPECT_TRUE(Exists(older) && Exists(third));
}

// The text of each shown row of the Same Files list, as copying gives it.
QStringList ShownSameLines(TfMain& W) {
  // Selects everything to read the text and then clears the selection, so a selection made before
  // the call is lost. The lines end in CR LF, and the empty piece after the last one is skipped.
  W.DViewS->SelectAll();
  QStringList lines = W.DViewS->SelectionText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  W.DViewS->DeselectAll();
  return lines;
}

TEST_F(MainWindowUse, EverySortShowsTheGroupNumberAndSizeOnTheGroupsFirstRow) {
  TempTree tree;
  tree.WriteFile("s/a1", "aa");
  tree.WriteFile("s/a2", "aa");
  tree.WriteFile("s/a3", "aa");
  tree.WriteFile("s/b1", "bbbbbb");
  tree.WriteFile("s/b2", "bbbbbb");
  TfMain& w = Start();
  Scan(w, tree.Path("s"));
  ASSERT_EQ(w.Engine().SameRows.Count(), 5);
  // Three columns in both directions make six sorts, each set on the same list after the one
  // before.
  for (const int column : {0, 1, 2})
    for (const bool descending : {false, true}) {
      w.DViewS->SetSortKeys({column}, {static_cast<std::uint8_t>(descending)});
      const QStringList lines = ShownSameLines(w);
      ASSERT_EQ(lines.size(), 5);
      QString group;
      int lastRow = -1;
      for (int p = 0; p < 5; ++p) {
        const int row = w.DViewS->RowOrder()[static_cast<std::size_t>(p)];
        const QStringList cells = lines[p].split(QLatin1Char('\t'));
        // Groups are counted from 0 in the engine and shown from 1.
        const QString number = QString::number(w.Engine().SameRows[row].Group + 1);
        // A row is the first of its group when its number differs from that of the line above. The
        // empty start value makes the top line a first row in every sort.
        const bool first = number != group;
        // The number and size on the group's first row, nothing on the others; the rows of
        // a group in their found order.
        EXPECT_EQ(cells.value(1), first ? number : QString()) << column << descending << p;
        EXPECT_EQ(cells.value(2).isEmpty(), !first) << column << descending << p;
        if (!first) {
          // Rows of a group keep rising indices even when the sort runs downward; the direction
          // turns the groups round, not the copies within one.
          EXPECT_GT(row, lastRow);
        }
        group = number;
        lastRow = row;
      }
    }
}

// --- Filter bars ---

TEST_F(MainWindowUse, ShowItsCopiesAndFindShowABarThatSaysSoAndShowAllEndsThem) {
  TempTree tree;
  // Two pairs that share the backup folder: a.jpg lies in photos and backup, x.txt in backup and
  // other. The copies of photos are thus the a.jpg pair, two of the four rows, one of them outside
  // the folder itself.
  tree.WriteFile("f/photos/a.jpg", "picture bytes");
  tree.WriteFile("f/backup/a.jpg", "picture bytes");
  tree.WriteFile("f/backup/x.txt", "text bytes");
  tree.WriteFile("f/other/x.txt", "text bytes");
  TfMain& w = Start();
  Scan(w, tree.Path("f"));
  TResultView& view = *w.DViewS;
  ASSERT_EQ(view.FilteredRowCount(), 4);
  TFilterBar* bar = w.FilterBarOf(view);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisible());
  // The place of the list without a bar. The bar takes its height from the top of the list and has
  // to give it back when it closes.
  const int top = view.y();

  const TFolderTree& folders = w.Engine().FolderTree;
  // MapMenu takes a node index, so the tree is searched for the folder's name; NoFolder stays when
  // nothing matches and stops the test below.
  std::uint32_t photos = NoFolder;
  for (std::uint32_t i = 0; i < folders.Count(); ++i)
    if (folders.Name(i) == "photos")
      photos = i;
  ASSERT_NE(photos, NoFolder);
  w.MapMenu(photos, QPoint(10, 10));
  QAction* show = Item(*w.PopupMenuMap, QStringLiteral("Show Its Copies"));
  ASSERT_NE(show, nullptr);
  show->trigger();
  w.PopupMenuMap->close();
  EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheetSF);
  EXPECT_EQ(view.FilteredRowCount(), 2);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->Text(), QStringLiteral("Showing 2 of 4 rows: the groups with a file in %1.")
                             .arg(PathToText(tree.Path("f/photos/"))));
  EXPECT_EQ(view.y(), top + TFilterBar::BarHeight);
  bar->ClearButton()->Click();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(view.FilteredRowCount(), 4);
  EXPECT_EQ(view.y(), top);
  // Show All has to forget the folder too, or the next refresh of the list could bring the filter
  // back.
  EXPECT_TRUE(w.CopiesFolder().empty());

  // Find shows a bar while its text filters the list; closing it ends both.
  PressKey(view, Qt::Key_F, Qt::ControlModifier);
  TfFindDialog* find = view.FindDialog();
  ASSERT_NE(find, nullptr);
  find->cbPattern->setEditText(QStringLiteral("x.txt"));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->Text(), QStringLiteral("Showing 2 of 4 rows: the rows with \"x.txt\"."));
  // The button of the bar also closes the dialog whose text made the filter; an open dialog with
  // that text over a full list would contradict itself.
  bar->ClearButton()->Click();
  EXPECT_FALSE(find->isVisible());
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(view.FilteredRowCount(), 4);

  // The Logs list has its bar too.
  TFilterBar* logsBar = w.FilterBarOf(*w.DViewLogs);
  ASSERT_NE(logsBar, nullptr);
  // Sets the pattern without the dialog, so the bar has to follow the filter itself and not the
  // dialog.
  w.DViewLogs->TextFilter().SetPattern(QStringLiteral("no line says this"));
  // The Logs page is not the current tab, so isVisible would be false either way. isVisibleTo asks
  // whether the bar would show if its page did.
  EXPECT_TRUE(logsBar->isVisibleTo(w.TabSheetER));
  logsBar->ClearButton()->Click();
  EXPECT_FALSE(logsBar->isVisibleTo(w.TabSheetER));
}

// --- Export ---

// What tallyra-scan prints for Folder in the given form.
QByteArray ScannerOutput(const std::string& Folder, const QString& Format) {
  QProcess scanner;
  scanner.start(QStringLiteral(TALLYRA_SCAN_PROGRAM),
                {QStringLiteral("--format"), Format, QStringLiteral("--no-progress"),
                 QFile::decodeName(QByteArray::fromStdString(Folder))});
  // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that
  // returns one. If the program does not start or takes over a minute, the output is short or
  // empty and the caller's comparison fails too.
  EXPECT_TRUE(scanner.waitForFinished(60000));
  return scanner.readAllStandardOutput();
}

TEST_F(MainWindowUse, ExportWritesTheGroupsExactlyAsTheScannerDoes) {
  TempTree tree;
  // Comma, quotes and a blank in one name, and a byte that is not UTF-8 in the next: what the
  // formats have to quote or escape differently.
  tree.WriteFile("x/one, \"quoted\".txt", "alike");
  tree.WriteFile("x/caf\xE9.txt", "alike");
  tree.WriteFile("x/sub/a.bin", "other alike");
  tree.WriteFile("x/sub/b.bin", "other alike");
  tree.WriteFile("x/single.txt", "alone");
  TfMain& w = Start();
  Scan(w, tree.Path("x"));
  ASSERT_EQ(w.Engine().SameRows.GroupCount(), 2);
  std::string asked;
  SetFileDialogHook([&](const TFileDialog&, const std::string&, const std::string& Name) {
    asked = Name;
    return tree.Path("out/" + Name);
  });
  // The target lies beside the scanned folder, not in it; otherwise the scanner, which runs after
  // each export, would count the exported files.
  tree.MakeFolder("out");
  // The hook fills in the proposed name while ExportSameFiles runs, so the path is put together
  // only after that call. The file is read back as bytes to make the comparison exact.
  const auto exported = [&](TOutputKind Kind) {
    EXPECT_TRUE(w.ExportSameFiles(Kind));
    QFile file(QFile::decodeName(QByteArray::fromStdString(tree.Path("out/" + asked))));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  };

  const QByteArray fdupes = exported(TOutputKind::Fdupes);
  EXPECT_EQ(asked, "Same Files.txt");
  EXPECT_EQ(fdupes, ScannerOutput(tree.Path("x"), QStringLiteral("fdupes")));
  // The list of plain names carries the raw byte E9, so another program can open the file by the
  // name it reads.
  EXPECT_TRUE(fdupes.contains("caf\xE9.txt"));

  // The scanner's CSV goes on with the other pages after the groups.
  const QByteArray csv = exported(TOutputKind::Csv);
  EXPECT_EQ(asked, "Same Files.csv");
  const QByteArray scannerCsv = ScannerOutput(tree.Path("x"), QStringLiteral("csv"));
  EXPECT_TRUE(scannerCsv.startsWith(csv));
  // What follows the common part must not be another row of groups, or the export would have
  // stopped short.
  EXPECT_FALSE(scannerCsv.mid(csv.size()).startsWith("same,"));
  // Two groups of two files give four rows; single.txt has no twin and is left out. Counting the
  // line break in front works because a line stands before the first row.
  EXPECT_EQ(csv.count("\r\nsame,"), 4);

  const QByteArray json = exported(TOutputKind::Json);
  const QJsonObject mine = QJsonDocument::fromJson(json).object();
  const QJsonObject scanner =
      QJsonDocument::fromJson(ScannerOutput(tree.Path("x"), QStringLiteral("json"))).object();
  EXPECT_EQ(mine.keys(), QStringList{QStringLiteral("sameFiles")});
  EXPECT_EQ(mine.value(QStringLiteral("sameFiles")), scanner.value(QStringLiteral("sameFiles")));
  EXPECT_EQ(mine.value(QStringLiteral("sameFiles")).toArray().size(), 2);
}

// --- Names, progress, preview ---

TEST_F(MainWindowUse, ANameThatIsNotUtf8ReadsTheSameReversibleWayOnEveryPage) {
  TempTree tree;
  // One name with both difficulties: a byte that is not UTF-8 and a real backslash, which must not
  // be mistaken for the start of an escape.
  const std::string odd = tree.WriteFile("u/caf\xE9 \\ x.bin", std::string(300, 'q'));
  tree.WriteFile("u/twin.bin", std::string(300, 'q'));
  tree.WriteFile("u/d\xE9j\xE0/empty", "");
  TfMain& w = Start();
  w.ButtonIllegal->SetDown(true);
  Scan(w, tree.Path("u"));
  const QString shown = PathToEditText(odd);
  // The byte E9 reads as \xE9 and the real backslash is doubled. That doubling is what makes the
  // way back in the next line unambiguous.
  ASSERT_TRUE(shown.endsWith(QStringLiteral("caf\\xE9 \\\\ x.bin"))) << shown.toStdString();
  EXPECT_EQ(EditTextToPath(shown), odd);
  // Same Files, Names, Empty Files, the Stat page's largest file, Sort Folders and Logs.
  const auto rows = [](TResultView& View) {
    View.SelectAll();
    const QString text = View.SelectionText();
    View.DeselectAll();
    return text;
  };
  EXPECT_TRUE(rows(*w.DViewS).contains(shown));
  EXPECT_TRUE(rows(*w.DViewBadNames).contains(shown));
  EXPECT_TRUE(rows(*w.ListBoxEF).contains(QStringLiteral("d\\xE9j\\xE0/empty")));
  EXPECT_TRUE(rows(*w.DViewSortFolders).contains(QStringLiteral("d\\xE9j\\xE0/")));
  EXPECT_EQ(w.EditLargestFileName->text().contains(QStringLiteral("\\xE9")), true);
  // The replacement character would mean that a byte had been decoded and lost on the way to the
  // list.
  EXPECT_FALSE(rows(*w.DViewS).contains(QChar::ReplacementCharacter));
  // The folder report writes the same form.
  EXPECT_TRUE(FolderReportLine(w.Engine().FolderRows[0]).contains(QStringLiteral("\\x")) ||
              FolderReportLine(w.Engine().FolderRows[1]).contains(QStringLiteral("\\x")));
  // A Logs line names its path in that form, and the row still knows the real bytes.
  w.Engine().AddLogError(odd, 2);
  const int line = w.Engine().LogCount - 1;
  EXPECT_TRUE(w.Engine().Logs[static_cast<std::size_t>(line)].contains(shown));
  EXPECT_EQ(w.RowPath(*w.DViewLogs, line), odd);
}

TEST_F(MainWindowUse, TheStatusCountsWhatTheScanSawAndAStopMarksEveryPagePartial) {
  TempTree tree;
  tree.WriteFile("p/a/one", "12345");
  tree.WriteFile("p/b/two", "123");
  TfMain& w = Start();
  Scan(w, tree.Path("p"));
  // The two files hold 5 and 3 bytes, which gives the 8 in the text.
  EXPECT_EQ(w.PanelProgress->Caption(),
            QStringLiteral("2 files, %1 folders, %2")
                .arg(NumToText(w.Engine().FolderCount, 0, ofDisplay), SizeToText(8, ofDisplay)));
  EXPECT_FALSE(w.LabelPartial->isVisible());
  // Stop pressed while the scan serves the window.
  QTimer stop;
  // The timer gets its turn only when the scan processes events. The check of the state keeps it
  // from pressing Stop before the scan has begun.
  QObject::connect(&stop, &QTimer::timeout, &w, [&w] {
    if (w.Engine().RunState == rsRunning)
      w.ButtonStop->Click();
  });
  stop.start(0);
  for (int i = 0; i < 200; ++i)
    tree.WriteFile("p/many/f" + std::to_string(i), std::to_string(i));
  // With no pause between two servings the scan turns to the window at every chance. At a longer
  // interval this small tree might be finished before the timer could fire.
  w.Engine().ServeIntervalMs = 0;
  Scan(w, tree.Path("p"));
  stop.stop();
  EXPECT_TRUE(w.Engine().Partial);
  EXPECT_TRUE(w.LabelPartial->isVisible());
  // The note sits directly on top of the bottom panel, without a gap or an overlap.
  EXPECT_EQ(w.LabelPartial->y() + w.LabelPartial->height(), w.BottomPanel->y());
  w.ButtonClear->Click();
  EXPECT_FALSE(w.LabelPartial->isVisible());
}

TEST_F(MainWindowUse, PreviewShowsAPictureScaledATextsFirstLinesOrTheFacts) {
  TempTree tree;
  QImage big(1600, 1200, QImage::Format_RGB32);
  big.fill(Qt::darkCyan);
  const std::string picture = tree.Path("v/photo.png");
  // Made before the pictures are saved, since QImage::save does not create missing folders.
  tree.MakeFolder("v");
  ASSERT_TRUE(big.save(QString::fromStdString(picture)));
  ASSERT_TRUE(big.save(QString::fromStdString(tree.Path("v/photo copy.png"))));
  tree.WriteFile("v/notes.txt", "first line\nsecond line\n");
  tree.WriteFile("v/notes copy.txt", "first line\nsecond line\n");
  // The length is given because the first byte is zero, which would end a plain C string at once.
  // Seven bytes and the six of "binary" make the 13 that the facts show.
  tree.WriteFile("v/data.bin", std::string("\x00\x01\x02\x03\x04\x05\x06", 7) + "binary");
  tree.WriteFile("v/data copy.bin", std::string("\x00\x01\x02\x03\x04\x05\x06", 7) + "binary");
  TfMain& w = Start();
  w.resize(1000, 700);
  Scan(w, tree.Path("v"));
  // The preview is driven from the Same Files list, so each kind of file needs a copy to be listed
  // at all: three pairs, three groups.
  ASSERT_EQ(w.Engine().SameRows.GroupCount(), 3);
  w.ButtonPreview->Click();
  ASSERT_TRUE(w.PreviewPane->isVisible());
  EXPECT_LE(w.DViewS->x() + w.DViewS->width(), w.PreviewPane->x());
  // Clicks the row whose bare file name fits. The names are unique here, so one row is clicked and
  // the preview follows it.
  const auto show = [&w](const std::string& Name) {
    for (int r = 0; r < w.Engine().SameRows.Count(); ++r)
      if (ExtractFileName(w.Engine().SameRows[r].FileName) == Name)
        w.DViewS->ClickCell(3, w.DViewS->RowPosition(r), Qt::NoModifier);
  };
  show("photo.png");
  EXPECT_EQ(w.PreviewPane->Kind(), TPreviewPane::TKind::Picture);
  const QPixmap thumbnail = w.PreviewPane->Picture();
  EXPECT_LE(thumbnail.width(), w.PreviewPane->width());
  EXPECT_LT(thumbnail.width(), 1600);
  // 1600 by 1200 is 4 to 3. The tolerance of 0.02 allows for sides rounded to whole pixels.
  EXPECT_NEAR(static_cast<double>(thumbnail.width()) / thumbnail.height(), 4.0 / 3.0, 0.02);
  show("notes.txt");
  EXPECT_EQ(w.PreviewPane->Kind(), TPreviewPane::TKind::Text);
  EXPECT_EQ(w.PreviewPane->Text(), QStringLiteral("first line\nsecond line\n"));
  show("data.bin");
  EXPECT_EQ(w.PreviewPane->Kind(), TPreviewPane::TKind::Facts);
  EXPECT_TRUE(w.PreviewPane->Facts().contains(SizeToText(13, ofDisplay)));
  // Hidden again, the list takes the page's width.
  w.ButtonPreview->Click();
  EXPECT_FALSE(w.PreviewPane->isVisible());
  EXPECT_EQ(w.DViewS->width(), w.TabSheetSF->width() - w.DViewS->x());
}

// A FIFO, a device or a link in the place of the file is never opened by the preview.
TEST(PreviewPaneTest, OnlyARegularFileIsOpenedNeverThroughALink) {
  TempTree tree;
  const std::string text = tree.WriteFile("t.txt", "hello");
  const std::string link = tree.Path("link.txt");
  ASSERT_EQ(::symlink(text.c_str(), link.c_str()), 0);
  const std::string fifo = tree.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TPreviewPane pane;
  pane.resize(300, 300);
  // The regular file comes first, so the pane holds a text when the link follows, and the result
  // for the link shows that the old content was dropped.
  pane.ShowFile(text);
  EXPECT_EQ(pane.Kind(), TPreviewPane::TKind::Text);
  // Opening a FIFO for reading can block until someone writes to it, and /dev/zero has no end, so
  // with either a careless preview would hang the window. The link leads to the readable text
  // file, which shows that links are refused for being links.
  for (const std::string& path : {link, fifo, std::string("/dev/zero")}) {
    pane.ShowFile(path);
    EXPECT_EQ(pane.Kind(), TPreviewPane::TKind::Nothing) << path;
    EXPECT_EQ(pane.Facts(), QStringLiteral("The file cannot be opened."));
  }
}

// --- Tool tips ---

TEST_F(MainWindowUse, EveryControlOfTheWindowHasAToolTip) {
  TfMain& w = Start();
  int checked = 0;
  // findChildren goes through all levels, so controls inside pages and panels are covered, and a
  // control added later is checked without a change here.
  for (QWidget* control : w.findChildren<QWidget*>()) {
    const bool tipped = qobject_cast<TDButton*>(control) || qobject_cast<QCheckBox*>(control) ||
                        qobject_cast<QComboBox*>(control) || qobject_cast<TDEdit*>(control) ||
                        qobject_cast<TDMemo*>(control);
    // Lists are held to more than the other controls: the hint has to be there and the tool tip
    // has to repeat it. The object name in the message tells which control failed.
    if (auto* view = qobject_cast<TDView*>(control)) {
      EXPECT_FALSE(view->Hint().isEmpty()) << view->objectName().toStdString();
      EXPECT_EQ(view->toolTip(), view->Hint()) << view->objectName().toStdString();
      ++checked;
    } else if (tipped) {
      EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
      ++checked;
    }
  }
  // Guards against an empty pass: if the search found few controls or none, the loop would have
  // nothing to object to.
  EXPECT_GT(checked, 40);
}

} // namespace
} // namespace tallyra
