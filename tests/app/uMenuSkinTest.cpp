/*
 * Checks how menu items get their shortcut text and their pictures. Key codes go through a table
 * of expected texts, while icon names are searched for among picture files in a temporary folder
 * that GraphicsFolder points to. SkinMenu then runs on a real menu, so that name trimming, file
 * search and scaling are tried together.
 */
#include "app/uMenuSkin.h"

#include "storage/uFiles.h"
#include "support/TempTree.h"

#include <QAction>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(ShortCutToText, NamesKeysAndPutsModifiersInFront) {
  // Modifiers are bits above the key: 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt. Key 200 has no name,
  // so the whole code is printed with its Ctrl bit: 16384 + 200 = 16584.
  const std::pair<std::uint16_t, const char*> cases[] = {
      {0, ""},
      {113, "F2"},
      {0x4000 | 0x2000 | 113, "Shift+Ctrl+F2"},
      {0x4000 | 200, "Ctrl+SC: 16584"},
      {0x8000 | 65, "Alt+A"},
      {0x2000 | 0x4000 | 0x8000 | 46, "Shift+Ctrl+Alt+Del"},
      {101, "Num 5"},
      {135, "F24"},
      {220, "\\"},
      {27, "ESC"},
      {48, "0"},
      {254, "OEM Clear"},
  };
  for (const auto& [key, text] : cases)
    EXPECT_EQ(ShortCutToText(key), QString::fromLatin1(text)) << key;
}

TEST(MenuIcon, NamesLoseTheirNumberAndTheSearchShortensAtCapitals) {
  EXPECT_EQ(MenuIconName(QStringLiteral("Sounds1")), QStringLiteral("Sounds"));
  EXPECT_EQ(MenuIconName(QStringLiteral("N512B1")), QStringLiteral("N512B"));
  EXPECT_EQ(MenuIconName(QStringLiteral("View_12")), QStringLiteral("View"));
  EXPECT_EQ(MenuIconName(QStringLiteral("123")), QString());

  test::TempTree tree;
  // GraphicsFolder is shared by the whole process, so its old value is put back at the end for
  // later tests.
  const std::string saved = GraphicsFolder;
  GraphicsFolder = tree.Path("Graphics/");
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  tree.MakeFolder("Graphics/Images");
  ASSERT_TRUE(picture.save(QString::fromStdString(tree.Path("Graphics/Images/View.png"))));
  // ViewLogFile, then ViewLog, then View.
  EXPECT_EQ(MenuIconFile(QStringLiteral("ViewLogFile")),
            QString::fromStdString(tree.Path("Graphics/Images/View.png")));
  EXPECT_TRUE(MenuIconFile(QStringLiteral("Open")).isEmpty());
  EXPECT_TRUE(MenuIconFile(QStringLiteral("lower")).isEmpty());
  // The skin gives a named item its picture at 16 x 16, and leaves one without.
  QMenu menu;
  QAction* view = menu.addAction(QStringLiteral("View log"));
  // The object name, not the caption, chooses the picture: ViewLogFile1 loses its 1 and is then
  // shortened to View.
  view->setObjectName(QStringLiteral("ViewLogFile1"));
  QAction* other = menu.addAction(QStringLiteral("Other"));
  other->setObjectName(QStringLiteral("Other"));
  SkinMenu(&menu);
  EXPECT_FALSE(view->icon().isNull());
  EXPECT_TRUE(view->icon().availableSizes().contains(QSize(16, 16)));
  EXPECT_TRUE(other->icon().isNull());
  GraphicsFolder = saved;
}

} // namespace
} // namespace tallyra
