/*
 * Drives a real TTreeMap widget, resized to 400 x 300 but not shown, over a small folder tree
 * built in memory. The fixture fills the tree, finishes it and hands the map its address; the
 * tests then send mouse and key events or call the map directly, and read back the root,
 * selection, signals, tool tips and pixels. Points to click or probe come from the tiles the map
 * has laid out, so they follow the layout instead of fixed coordinates. The export tests write
 * into a temporary folder, one of them with disk faults armed around the call.
 */
#include "treemap/uTreeMap.h"

#include "support/FaultWalk.h"
#include "support/FolderEntries.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

// /m/            notes.txt 40,000
//   pics/        photo.jpg 600,000 and copies of it worth 300,000
//     old/       scan.png 200,000, empty.png 0
//   music/       song.mp3 100,001
//   nothing/
//   tiny/        ten code files of 100 bytes: nearly all of their clusters are waste
class TreeMapFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Root = Tree.AddFolder(NoFolder, "/m");
    Pics = Tree.AddFolder(Root, "pics");
    Old = Tree.AddFolder(Pics, "old");
    Music = Tree.AddFolder(Root, "music");
    Nothing = Tree.AddFolder(Root, "nothing");
    Tiny = Tree.AddFolder(Root, "tiny");
    // Ten files of 100 bytes hold 1,000 bytes but occupy ten clusters, 40,960 bytes, so 39,960
    // bytes, about 98 %, are waste. The test of the pale waste overlay relies on this.
    for (int i = 0; i < 10; ++i)
      Tree.AddFile(Tiny, "a.c", 100, 4096);
    // In clusters of 4,096 bytes notes.txt takes 10, photo.jpg 147, scan.png 49 and song.mp3 25.
    // The tool tip tests count on this rounding: song.mp3 has 100,001 bytes but occupies 102,400.
    Tree.AddFile(Root, "notes.txt", 40000, 4096);
    Tree.AddFile(Pics, "photo.jpg", 600000, 4096);
    Tree.AddFile(Old, "scan.png", 200000, 4096);
    Tree.AddFile(Old, "empty.png", 0, 4096);
    Tree.AddFile(Music, "song.mp3", 100001, 4096);
    Tree.Finish();
    Map.resize(400, 300);
    Map.SetTree(&Tree);
  }

  // The centre of the first folder tile of Folder, in widget pixels.
  QPoint CentreOf(std::uint32_t Folder) {
    for (const TMapTile& tile : Map.Tiles())
      if (tile.Kind == tkFolder && tile.Folder == Folder)
        return QPoint(static_cast<int>((tile.Rect.Left + tile.Rect.Right) / 2),
                      static_cast<int>((tile.Rect.Top + tile.Rect.Bottom) / 2));
    // ADD_FAILURE is used because a fatal assertion cannot stand in a function that returns a
    // value. The test goes on with the point (0, 0), so later failures may just follow from this
    // one.
    ADD_FAILURE() << "no tile for folder " << Folder;
    return {};
  }
  // The centre of the block of Folder's own files.
  QPoint CentreOfFiles(std::uint32_t Folder) {
    for (const TMapTile& tile : Map.Tiles())
      if (tile.Kind == tkFiles && tile.Folder == Folder)
        return QPoint(static_cast<int>((tile.Rect.Left + tile.Rect.Right) / 2),
                      static_cast<int>((tile.Rect.Top + tile.Rect.Bottom) / 2));
    ADD_FAILURE() << "no files block for folder " << Folder;
    return {};
  }

  // Declared before Map, which is given its address: members are destroyed in reverse order, so
  // the tree outlives the map.
  TFolderTree Tree;
  TTreeMap Map;
  std::uint32_t Root = 0, Pics = 0, Old = 0, Music = 0, Nothing = 0, Tiny = 0;
};

TEST_F(TreeMapFixture, TheMapStartsAtTheOnlyRootAndFillsItsRectangle) {
  EXPECT_EQ(Map.RootFolder(), Root);
  const QRect rect = Map.MapRect();
  EXPECT_EQ(rect.width(), 400);
  EXPECT_GT(rect.height(), 200);
  ASSERT_FALSE(Map.Tiles().empty());
  EXPECT_EQ(Map.Tiles()[0].Folder, Root);
  EXPECT_EQ(Map.MapImage().size(), QSize(400, 300));
}

TEST_F(TreeMapFixture, TheToolTipTellsPathSizeAndOccupiedBytes) {
  const QString tip = Map.ToolTipText(CentreOf(Music));
  EXPECT_TRUE(tip.startsWith(QStringLiteral("/m/music/\n"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("Size: ") + SizeToText(100001, ofDisplay)));
  EXPECT_TRUE(tip.contains(QStringLiteral("Occupied: ") + SizeToText(102400, ofDisplay)));
  EXPECT_TRUE(tip.contains(QStringLiteral("Files: 1")));
  EXPECT_TRUE(Map.ToolTipText(QPoint(5, 2)).isEmpty()); // the breadcrumb strip
}

TEST_F(TreeMapFixture, OverlaysAddTheirLinesToTheToolTip) {
  Map.SetCopies({{Pics, 300000}});
  Map.SetOverlays(moCopies | moWaste | moEmpty);
  const QString tip = Map.ToolTipText(CentreOf(Old));
  EXPECT_TRUE(tip.contains(QStringLiteral("Cluster Waste: ") +
                           SizeToText(AllocatedBytes(200000, 4096) - 200000, ofDisplay)))
      << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("Empty Files: 1")));
  // The copies were given for pics alone, and its subfolder old must not show them as its own.
  EXPECT_FALSE(tip.contains(QStringLiteral("Copies")));
  const QString rootFiles = Map.ToolTipText(CentreOfFiles(Root));
  EXPECT_TRUE(rootFiles.contains(QStringLiteral("Empty Dirs: 1"))) << rootFiles.toStdString();
  EXPECT_TRUE(rootFiles.contains(QStringLiteral("Files in This Folder: Documents")));
  // The centre of pics lies in the block of its own files, not in old: photo.jpg has 600,000 of
  // the 800,000 bytes, three quarters of the tile.
  EXPECT_TRUE(Map.ToolTipText(CentreOf(Pics))
                  .contains(QStringLiteral("Copies: ") + SizeToText(300000, ofDisplay)));
}

TEST_F(TreeMapFixture, AClickSelectsTheFolderUnderTheMouse) {
  QSignalSpy selected(&Map, &TTreeMap::FolderSelected);
  QTest::mouseClick(&Map, Qt::LeftButton, {}, CentreOf(Music));
  EXPECT_EQ(Map.Selected(), Music);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected[0][0].value<std::uint32_t>(), Music);
}

TEST_F(TreeMapFixture, DoubleClickZoomsInAndBackspaceAndTheRightButtonZoomOut) {
  QSignalSpy roots(&Map, &TTreeMap::RootChanged);
  QTest::mouseDClick(&Map, Qt::LeftButton, {}, CentreOf(Old));
  EXPECT_EQ(Map.RootFolder(), Old);
  EXPECT_EQ(Map.Breadcrumb(), QStringLiteral("/m \u203A pics \u203A old"));
  QTest::keyClick(&Map, Qt::Key_Backspace);
  EXPECT_EQ(Map.RootFolder(), Pics);
  QTest::mouseClick(&Map, Qt::RightButton, {}, QPoint(200, 150));
  EXPECT_EQ(Map.RootFolder(), Root);
  EXPECT_FALSE(Map.ZoomOut());
  // Old, pics and the top make three changes; the refused ZoomOut at the top must not send a
  // fourth.
  EXPECT_EQ(roots.count(), 3);
}

TEST_F(TreeMapFixture, ThePictureIsRenderedAgainOnlyWhenSizeZoomOverlaysOrDataChange) {
  (void)Map.MapImage();
  // Counts are compared with this one, taken after a first picture exists. Each change below is
  // followed by MapImage before the count is read, so a render put off until the picture is asked
  // for is counted too.
  const int first = Map.RenderCount();
  (void)Map.MapImage();
  Map.Select(Music);
  Map.FillIfNeeded();
  (void)Map.ToolTipText(QPoint(100, 100));
  EXPECT_EQ(Map.RenderCount(), first);
  Map.SetOverlays(moWaste);
  (void)Map.MapImage();
  EXPECT_EQ(Map.RenderCount(), first + 1);
  Map.ZoomInto(Pics);
  (void)Map.MapImage();
  EXPECT_EQ(Map.RenderCount(), first + 2);
  Map.resize(300, 300);
  (void)Map.MapImage();
  EXPECT_EQ(Map.RenderCount(), first + 3);
  // The overlay in force is still moWaste, yet new copies data costs one render even though copies
  // are not being shown.
  Map.SetCopies({{Old, 1}});
  (void)Map.MapImage();
  EXPECT_EQ(Map.RenderCount(), first + 4);
}

TEST_F(TreeMapFixture, WasteTurnsTheTopOfATilePale) {
  const QPoint probe = CentreOf(Tiny);
  const std::uint32_t tile = Map.TileAt(probe);
  ASSERT_NE(tile, NoTile);
  const TRectD r = Map.Tiles()[tile].Rect;
  // One pixel below the top edge of the tile found under the probe. Both colours are read at this
  // same point, so the overlay is the one thing that differs.
  const QPoint top(static_cast<int>((r.Left + r.Right) / 2), static_cast<int>(r.Top) + 1);
  const QColor plain = Map.MapImage().pixelColor(top);
  Map.SetOverlays(moWaste);
  const QColor pale = Map.MapImage().pixelColor(top);
  EXPECT_LT(pale.saturationF(), plain.saturationF());
}

TEST_F(TreeMapFixture, ExportWritesThePictureAsPng) {
  test::TempTree folder;
  const QString file = QString::fromStdString(folder.Path("map.png"));
  ASSERT_TRUE(Map.ExportPng(file));
  const QImage read(file);
  EXPECT_EQ(read.size(), QSize(400, 300));
  EXPECT_EQ(read.pixel(200, 150), Map.MapImage().pixel(200, 150));
}

// A disk that keeps refusing (full, read-only, failing) at writing, syncing or renaming:
// the previous picture stays byte for byte, no temporary is left, the user is told and the
// export answers false.
TEST_F(TreeMapFixture, OnAFullOrReadOnlyDiskTheExportKeepsThePreviousPicture) {
  test::TempTree folder;
  const std::string dir = folder.MakeFolder("pictures");
  const std::string oldBytes = "\x89PNG the previous picture";
  for (const test::DiskFault& fault : test::DiskFaults) {
    SCOPED_TRACE(fault.Name);
    // Written anew for each fault, so every pass starts from the same previous picture.
    folder.WriteFile("pictures/map.png", oldBytes);
    test::ScriptedResponder dialog;
    bool exported = true;
    {
      // The fault is armed for this inner block alone; reading the picture back and listing the
      // folder happen after it. Fired shows that the export really met the fault, without which
      // the checks below would prove nothing.
      const test::ArmedEvery armed(fault.Call, fault.Error);
      exported = Map.ExportPng(QString::fromStdString(dir + "/map.png"));
      EXPECT_TRUE(sysio::Fired());
    }
    EXPECT_FALSE(exported);
    EXPECT_EQ(folder.ReadFile("pictures/map.png"), oldBytes);
    EXPECT_EQ(test::EntriesOf(dir), std::set<std::string>{"map.png"});
    bool reported = false;
    // The responder is new in each pass, so a message from an earlier fault cannot count for this
    // one.
    for (const TDialogRequest& request : dialog.Requests)
      reported = reported || request.MessageLevel >= mlWarning;
    EXPECT_TRUE(reported);
  }
}

TEST_F(TreeMapFixture, ANullTreeShowsNothingAndAnswersNothing) {
  // The fixture had already set a tree, so this also checks that the old tiles are dropped.
  Map.SetTree(nullptr);
  EXPECT_TRUE(Map.Tiles().empty());
  EXPECT_EQ(Map.FolderAt(QPoint(10, 100)), NoFolder);
  EXPECT_TRUE(Map.ToolTipText(QPoint(10, 100)).isEmpty());
  EXPECT_FALSE(Map.ZoomOut());
}

} // namespace
} // namespace tallyra
