// The main window as a newcomer meets it: where it opens, adding folders by the dialog and
// by dropping them, the keys that start a scan, finding in a list, the questions and
// dialogs, the row menu of the result lists and the tool tips.

#include "app/uShellOpen.h"
#include "cmdline/uParams.h"
#include "controls/fFind.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "log/uMsg.h"
#include "main/uDesktopActions.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "storage/uDIniFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "support/EnvScope.h"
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
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tallyra {
namespace {

using test::TempTree;

class MainWindowUse : public ::testing::Test {
protected:
  void SetUp() override { InitializeMainIni(Settings.Path("Tallyra.ini")); }
  void TearDown() override {
    Window.reset();
    FinalizeMainIni();
    ClearParams();
    SetFolderPicker({});
    SetFolderShower({});
    SetDocumentOpener({});
    SetFileDialogHook({});
  }
  TfMain& Start() {
    Window = std::make_unique<TfMain>();
    Window->show();
    return *Window;
  }
  static void Scan(TfMain& W, const std::string& Folder) {
    W.MemoAD->setPlainText(PathToEditText(Folder));
    W.ButtonStart->Click();
  }
  static QStringList Lines(const TDMemo& Memo) {
    return Memo.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  static void PressKey(QWidget& Target, int Key, Qt::KeyboardModifiers Shift = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, Key, Shift);
    QCoreApplication::sendEvent(&Target, &press);
  }
  // The file name shown in the current row of the Same Files list.
  static QString CurrentName(TfMain& W) {
    const int row = W.DViewS->ActualRow();
    return row < 0 ? QString() : PathToText(W.Engine().SameRows[row].FileName);
  }
  // Waits (by count, not by time) for the opener threads to finish.
  static void WaitForOpeners() {
    for (int i = 0; i < 500 && ShellOpenRunning() > 0; ++i)
      QThread::msleep(10);
  }
  static QAction* Item(QMenu& Menu, const QString& Caption) {
    for (QAction* action : Menu.actions())
      if (action->text() == Caption)
        return action;
    return nullptr;
  }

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
  tree.WriteFile("a.txt", "one");
  tree.WriteFile("b.txt", "two");
  Scan(w, tree.Root());
  EXPECT_EQ(w.DViewS->EmptyText(),
            QStringLiteral("No two files with the same content were found."));
  w.ButtonClear->Click();
  EXPECT_EQ(w.DViewS->EmptyText(), QStringLiteral("Add a folder and press Process..."));
}

TEST_F(MainWindowUse, AddFolderAppendsThePickedFolderAndCancelAddsNothing) {
  TempTree tree;
  tree.MakeFolder("photos");
  TfMain& w = Start();
  w.MemoAD->setPlainText(PathToEditText(tree.Root()));
  QString startedIn;
  SetFolderPicker([&](QWidget*, const QString& Start) {
    startedIn = Start;
    return QString::fromStdString(tree.Path("photos"));
  });
  w.ButtonAddFolder->Click();
  EXPECT_EQ(startedIn, QString::fromStdString(tree.Root()));
  EXPECT_EQ(Lines(*w.MemoAD),
            (QStringList{PathToEditText(tree.Root()), PathToEditText(tree.Path("photos"))}));
  EXPECT_EQ(w.PanelSP->Caption(), QStringLiteral("2"));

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
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tree.Path("music"))),
                QUrl(FileUri(tree.Path("caf\xE9"))),
                QUrl::fromLocalFile(QString::fromStdString(tree.Path("notes.txt"))),
                QUrl(QStringLiteral("https://example.org/folder/"))});
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &drop);
  // The name that is not UTF-8 arrives as the path list writes such a name, and scans as it.
  EXPECT_EQ(Lines(*w.MemoAD), (QStringList{PathToEditText(tree.Path("music")),
                                           PathToEditText(tree.Path("caf\xE9"))}));
  EXPECT_TRUE(PathToEditText(tree.Path("caf\xE9")).endsWith(QStringLiteral("caf\\xE9")));
  // The path list itself leaves drops to the window, so nothing lands there as text.
  EXPECT_FALSE(w.MemoAD->acceptDrops());
}

TEST_F(MainWindowUse, CtrlEnterStartsTheScanAndEnterInThePathListAddsALine) {
  TempTree tree;
  tree.WriteFile("a.txt", "a");
  TfMain& w = Start();
  w.MemoAD->setPlainText(PathToEditText(tree.Root()));
  w.MemoAD->moveCursor(QTextCursor::End);
  PressKey(*w.MemoAD, Qt::Key_Return);
  EXPECT_EQ(w.Engine().ProcessCount, 0U);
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
  TempTree Tree;
};

TEST_F(MainWindowFind, CtrlFOpensWithTheFocusInTheTextAndOkGoesToTheNextMatch) {
  TfMain& w = ScanGroups();
  TResultView& view = *w.DViewS;
  ASSERT_EQ(view.RowCount(), 6);
  view.ClickCell(2, view.RowPosition(0), Qt::NoModifier);
  PressKey(view, Qt::Key_F, Qt::ControlModifier);
  TfFindDialog* find = view.FindDialog();
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(find->isVisible());
  QWidget* focus = find->focusWidget();
  EXPECT_TRUE(focus == find->cbPattern || focus == find->cbPattern->lineEdit());

  find->cbPattern->setEditText(QStringLiteral("other"));
  EXPECT_EQ(view.FilteredRowCount(), 2);
  find->ButtonOk->Click();
  // The filter is gone; the match is the one selected row, the current one.
  EXPECT_FALSE(find->isVisible());
  EXPECT_EQ(view.FilteredRowCount(), 6);
  EXPECT_EQ(view.SelCount(), 1);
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
  test::ScriptedResponder responder;
  PressKey(*w.DViewS, Qt::Key_F, Qt::ControlModifier);
  TfFindDialog* find = w.DViewS->FindDialog();
  ASSERT_NE(find, nullptr);
  find->cbPattern->setEditText(QStringLiteral("match"));
  PressKey(*find->cbPattern->lineEdit(), Qt::Key_Escape);
  EXPECT_FALSE(find->isVisible());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(responder.Requests.empty());
  EXPECT_EQ(w.DViewS->FilteredRowCount(), 6);

  // A dialog without a cancel button closes on Esc too, and only itself.
  TDForm other(&w);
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
  std::fill(w.DViewS->SelectedRows().begin(), w.DViewS->SelectedRows().end(), 1);
  test::ScriptedResponder responder;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(w.DViewS, &press);
  ASSERT_EQ(responder.Requests.size(), 1U);
  EXPECT_EQ(responder.Requests[0].TimeLeft, 0);
  // A plain message still closes by itself.
  Warning(QStringLiteral("A warning"));
  ASSERT_EQ(responder.Requests.size(), 2U);
  EXPECT_GT(responder.Requests[1].TimeLeft, 0);
}

TEST_F(MainWindowUse, DialogsOpenOverTheMainWindowWhicheverWindowWasActive) {
  TfMain& w = Start();
  w.setGeometry(100, 80, 900, 600);
  TDForm earlier;
  earlier.setGeometry(0, 0, 500, 300);
  earlier.show();
  QApplication::setActiveWindow(&earlier);
  TDForm next;
  next.resize(300, 100);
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
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty() || !QDir(pictures).exists())
    pictures = QDir::homePath();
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
  const std::string path = w.Engine().SameRows[0].FileName;
  QStringList opened;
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
  w.ButtonIllegal->SetDown(true);
  Scan(w, tree.Path("e"));
  EXPECT_EQ(w.RowPath(*w.ListBoxEF, 0), tree.Path("e/empty.txt"));
  EXPECT_EQ(w.RowPath(*w.ListBoxED, 0), tree.Path("e/hollow/"));
  EXPECT_EQ(w.RowPath(*w.DViewBadNames, 0), tree.Path("e/R\xC3\xA9sum\xC3\xA9.txt"));
  EXPECT_EQ(w.RowPath(*w.ListBoxEF, 5), std::string());

  // A Logs line names the file after its error text; a summary line names none.
  w.Engine().AddLogError(tree.Path("e/gone.txt"), 2);
  w.Engine().AddLog(QStringLiteral("Same files: 3 files read"));
  const int errorLine = w.Engine().LogCount - 2;
  EXPECT_EQ(w.RowPath(*w.DViewLogs, errorLine), tree.Path("e/gone.txt"));
  EXPECT_EQ(w.RowPath(*w.DViewLogs, errorLine + 1), std::string());

  // Enter on the empty-files list opens the line of the cursor.
  QStringList opened;
  SetDocumentOpener([&opened](const QString& FileName, const QString&, QString&) {
    opened << FileName;
    return true;
  });
  w.ListBoxEF->moveCursor(QTextCursor::Start);
  PressKey(*w.ListBoxEF, Qt::Key_Return);
  WaitForOpeners();
  EXPECT_EQ(opened, QStringList{QString::fromStdString(tree.Path("e/empty.txt"))});
}

TEST(CopyPathTest, ANameThatIsNotUtf8IsCopiedAsThePathListWritesIt) {
  TfMain::CopyPath("/tmp/caf\xE9/a.txt");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/caf\\xE9/a.txt"));
  TfMain::CopyPath("/tmp/R\xC3\xA9sum\xC3\xA9 \\ x.txt");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/R\u00e9sum\u00e9 \\ x.txt"));
}

TEST(FileUriTest, EveryByteOutsideThePlainSetIsEncoded) {
  EXPECT_EQ(FileUri("/tmp/a b/caf\xE9.txt"), QStringLiteral("file:///tmp/a%20b/caf%E9.txt"));
  EXPECT_EQ(FileUri("/x/%#?"), QStringLiteral("file:///x/%25%23%3F"));
}

// Without a session bus (no file manager can answer) the folder opens in the desktop's
// opener, and nothing waits.
TEST(ShowInFolderTest, WithoutAFileManagerTheFolderIsOpened) {
  test::EnvScope bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tallyra-test-bus");
  QStringList opened;
  SetDocumentOpener([&opened](const QString& FileName, const QString&, QString&) {
    opened << FileName;
    return true;
  });
  ShowInFolder("/tmp/some folder/file.txt");
  for (int i = 0; i < 500 && opened.isEmpty(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  for (int i = 0; i < 500 && ShellOpenRunning() > 0; ++i)
    QThread::msleep(10);
  SetDocumentOpener({});
  EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/some folder/")});
}

// --- Tool tips ---

TEST_F(MainWindowUse, EveryControlOfTheWindowHasAToolTip) {
  TfMain& w = Start();
  int checked = 0;
  for (QWidget* control : w.findChildren<QWidget*>()) {
    const bool tipped = qobject_cast<TDButton*>(control) || qobject_cast<QCheckBox*>(control) ||
                        qobject_cast<QComboBox*>(control) || qobject_cast<TDEdit*>(control) ||
                        qobject_cast<TDMemo*>(control);
    if (auto* view = qobject_cast<TDView*>(control)) {
      EXPECT_FALSE(view->Hint().isEmpty()) << view->objectName().toStdString();
      EXPECT_EQ(view->toolTip(), view->Hint()) << view->objectName().toStdString();
      ++checked;
    } else if (tipped) {
      EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
}

} // namespace
} // namespace tallyra
