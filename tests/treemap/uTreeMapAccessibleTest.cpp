// The map from the keyboard and for a screen reader: moving the selection through the tree,
// the zoom that follows it, and the items a tool reads.

#include "treemap/uTreeMapAccessible.h"

#include "support/AccessibleEvents.h"
#include "text/uOutputFormat.h"
#include "treemap/uTreeMap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace tallyra {
namespace {

using test::AccessibleEvents;

// /m/            notes.txt 40,000
//   pics/        photo.jpg 600,000
//     old/       scan.png 200,000
//       deep/    a.txt 10
//   music/       song.mp3 100,001
//   nothing/
//   tiny/        ten code files of 100 bytes
//   speck/       one byte (on a drive of 1-byte clusters): too small to be laid out inside
//     dust/      one byte
// Occupied with 4 KiB clusters: pics 806,912 (old 204,800, deep 4,096), music 102,400,
// tiny 40,960, speck 2, /m 991,234.
class TreeMapKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallTreeMapAccessibility();
    Root = Tree.AddFolder(NoFolder, "/m");
    Pics = Tree.AddFolder(Root, "pics");
    Old = Tree.AddFolder(Pics, "old");
    Deep = Tree.AddFolder(Old, "deep");
    Music = Tree.AddFolder(Root, "music");
    Nothing = Tree.AddFolder(Root, "nothing");
    Tiny = Tree.AddFolder(Root, "tiny");
    Speck = Tree.AddFolder(Root, "speck");
    Dust = Tree.AddFolder(Speck, "dust");
    Tree.AddFile(Speck, "s", 1, 1);
    Tree.AddFile(Dust, "d", 1, 1);
    for (int i = 0; i < 10; ++i)
      Tree.AddFile(Tiny, "a.c", 100, 4096);
    Tree.AddFile(Root, "notes.txt", 40000, 4096);
    Tree.AddFile(Pics, "photo.jpg", 600000, 4096);
    Tree.AddFile(Old, "scan.png", 200000, 4096);
    Tree.AddFile(Deep, "a.txt", 10, 4096);
    Tree.AddFile(Music, "song.mp3", 100001, 4096);
    Tree.Finish();
    Map.resize(400, 300);
    Map.SetTree(&Tree);
  }
  void Key(int Code, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, Code, Modifiers);
    QApplication::sendEvent(&Map, &event);
  }

  TFolderTree Tree;
  TTreeMap Map;
  std::uint32_t Root = 0, Pics = 0, Old = 0, Deep = 0, Music = 0, Nothing = 0, Tiny = 0, Speck = 0,
                Dust = 0;
};

TEST_F(TreeMapKeysTest, ALevelHoldsTheDrawnFoldersLargestFirst) {
  EXPECT_EQ(Map.Level(NoFolder), (std::vector<std::uint32_t>{Pics, Music, Tiny, Speck}));
  EXPECT_EQ(Map.Level(Music), (std::vector<std::uint32_t>{Pics, Music, Tiny, Speck}));
  EXPECT_EQ(Map.Level(Old), std::vector<std::uint32_t>{Old});
  EXPECT_EQ(Map.Level(Root), std::vector<std::uint32_t>{Root});
}

TEST_F(TreeMapKeysTest, ArrowsMoveTheSelectionThroughTheTree) {
  struct TCase {
    const char* Keys;
    std::vector<int> Presses;
    std::uint32_t Selected;
    std::uint32_t Shown;
  };
  const std::vector<TCase> cases = {
      {"Right from nothing", {Qt::Key_Right}, Pics, Root},
      {"Left from nothing", {Qt::Key_Left}, Pics, Root},
      {"Right twice", {Qt::Key_Right, Qt::Key_Right}, Music, Root},
      {"to the last", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, Speck, Root},
      {"past the last", {Qt::Key_Right, Qt::Key_End, Qt::Key_Right}, Speck, Root},
      {"Left from the first", {Qt::Key_Right, Qt::Key_Left}, Pics, Root},
      {"End, then Home", {Qt::Key_Right, Qt::Key_End, Qt::Key_Home}, Pics, Root},
      {"Down into pics", {Qt::Key_Right, Qt::Key_Down}, Old, Root},
      {"Down where nothing is inside", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down}, Music, Root},
      {"Up to the folder shown", {Qt::Key_Right, Qt::Key_Up}, Root, Root},
      {"Up at the top", {Qt::Key_Right, Qt::Key_Up, Qt::Key_Up}, Root, Root},
      {"Down and Up again", {Qt::Key_Right, Qt::Key_Down, Qt::Key_Up}, Pics, Root},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    Map.SetTree(&Tree);
    for (const int key : c.Presses)
      Key(key);
    EXPECT_EQ(Map.Selected(), c.Selected);
    EXPECT_EQ(Map.RootFolder(), c.Shown);
  }
}

TEST_F(TreeMapKeysTest, AMoveToAFolderTheMapDoesNotDrawZoomsToItsParent) {
  const auto drawn = [this](std::uint32_t Folder) {
    for (const TMapTile& tile : Map.Tiles())
      if (tile.Kind == tkFolder && tile.Folder == Folder)
        return true;
    return false;
  };
  // Zoomed into music, a move out of it shows the folder holding it again.
  Map.ZoomInto(Music);
  Map.Select(Music);
  Key(Qt::Key_Left);
  EXPECT_EQ(Map.Selected(), Pics);
  EXPECT_EQ(Map.RootFolder(), Root);
  // Dust lies in a folder too small to be laid out inside: the map shows speck.
  ASSERT_FALSE(drawn(Dust));
  Map.Select(Speck);
  Key(Qt::Key_Down);
  EXPECT_EQ(Map.Selected(), Dust);
  EXPECT_EQ(Map.RootFolder(), Speck);
  EXPECT_TRUE(drawn(Dust));
  // And back up past the folder shown: the map shows the top again.
  Key(Qt::Key_Up);
  Key(Qt::Key_Right);
  EXPECT_EQ(Map.Selected(), Speck);
  Key(Qt::Key_Left);
  EXPECT_EQ(Map.Selected(), Tiny);
  EXPECT_EQ(Map.RootFolder(), Root);
}

TEST_F(TreeMapKeysTest, EnterZoomsIntoTheSelectionAndIsNeverPassedOn) {
  Key(Qt::Key_Right);
  Key(Qt::Key_Return);
  EXPECT_EQ(Map.RootFolder(), Pics);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Map.RootFolder(), Root);
  // Without a selection Enter does nothing, but it is taken (the window around must not
  // start a scan).
  Map.Select(NoFolder);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&Map, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(Map.RootFolder(), Root);
}

TEST_F(TreeMapKeysTest, ShiftF10AsksForTheMenuOfTheSelectedFolderOverIt) {
  QSignalSpy asked(&Map, &TTreeMap::MenuRequested);
  Key(Qt::Key_F10, Qt::ShiftModifier); // nothing selected: no menu
  EXPECT_EQ(asked.size(), 0);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0][0].value<std::uint32_t>(), Music);
  EXPECT_EQ(Map.FolderAt(Map.mapFromGlobal(asked[0][1].toPoint())), Music);
}

TEST_F(TreeMapKeysTest, ScreenReadersReadTheFoldersOfTheSelectionsLevel) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&Map);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_EQ(list->childCount(), 4);
  const QString pics =
      QStringLiteral("pics, ") + SizeToText(806912, ofDisplay) + QStringLiteral(", 81 %");
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), pics);
  EXPECT_EQ(list->child(1)->text(QAccessible::Name),
            QStringLiteral("music, ") + SizeToText(102400, ofDisplay) + QStringLiteral(", 10 %"));
  EXPECT_EQ(list->child(2)->role(), QAccessible::ListItem);
  EXPECT_TRUE(list->child(0)
                  ->text(QAccessible::Description)
                  .startsWith(QStringLiteral("/m/pics/, Size: ")));
  EXPECT_TRUE(list->child(0)->state().expandable);
  EXPECT_FALSE(list->child(1)->state().expandable);
  EXPECT_EQ(list->indexOfChild(list->child(3)), 3);
  // One level down the items are the subfolders of pics, and the share is of pics.
  Map.Select(Old);
  ASSERT_EQ(list->childCount(), 1);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name),
            QStringLiteral("old, ") + SizeToText(204800, ofDisplay) + QStringLiteral(", 25 %"));
  EXPECT_TRUE(list->child(0)->state().selected);
  EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("/m"));
}

TEST_F(TreeMapKeysTest, TheFolderTheKeysMoveToIsTheFocusedItem) {
  AccessibleEvents events;
  Map.show();
  Map.activateWindow();
  Map.setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(Map.hasFocus());
  events.Clear();
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_Down); // music holds no folder: nothing moves, nothing is said
  const auto focus = events.Of(&Map, QAccessible::Focus);
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0].Child, 0);
  EXPECT_TRUE(focus[0].Name.startsWith(QStringLiteral("pics, ")));
  EXPECT_EQ(focus[1].Child, 1);
  EXPECT_TRUE(focus[1].Name.startsWith(QStringLiteral("music, ")));
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&Map);
  EXPECT_TRUE(list->focusChild()->state().focused);
  EXPECT_EQ(list->focusChild()->text(QAccessible::Name), focus[1].Name);
}

TEST_F(TreeMapKeysTest, ANewTreeDropsTheItemsOfTheOldOne) {
  AccessibleEvents events;
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&Map);
  const QAccessible::Id id = QAccessible::uniqueId(list->child(0));
  TFolderTree other;
  other.AddFolder(NoFolder, "/x");
  other.Finish();
  Map.SetTree(&other);
  EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
  EXPECT_EQ(list->childCount(), 0);
}

TEST_F(TreeMapKeysTest, ANameThatIsNoTextIsReadByItsBytes) {
  TFolderTree odd;
  const std::uint32_t top = odd.AddFolder(NoFolder, "/o");
  const std::uint32_t folder = odd.AddFolder(top, std::string("caf\xE9\x01", 5));
  odd.AddFile(folder, "a", 5000, 4096);
  odd.Finish();
  Map.SetTree(&odd);
  EXPECT_EQ(Map.FolderSummary(folder), QStringLiteral("caf\\xE9\\x01, ") +
                                           SizeToText(8192, ofDisplay) + QStringLiteral(", 100 %"));
}

} // namespace
} // namespace tallyra
