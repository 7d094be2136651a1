/*
 * Checks the menu skin in stages: shortcut captions, the lookup of an item's picture, item sizes,
 * and finally the pixels of a menu that was really shown. Two pieces of state outlive a single
 * test, the GraphicsFolder global and the window background hooks, so the tests that change them
 * put them back or clear them at the end. The drawing test sets the hooks before each call of
 * ShownMenu, because the painting depends on them.
 */
#include "controls/uMenuSkin.h"

#include "controls/uDWinControl.h"
#include "storage/uFiles.h"
#include "support/TempTree.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(ShortCutToText, NamesKeysAndPutsModifiersInFront) {
  // The low byte is the key and the high bits are modifiers, written in the order Shift, Ctrl,
  // Alt. A key without a name falls back to the whole value in decimal, modifier bit included:
  // 0x4000 + 200 = 16584.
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
  // Only digits at the end go, along with an underscore before them; the 512 inside "N512B1"
  // stays. A name made of digits alone ends up empty.
  EXPECT_EQ(MenuIconName(QStringLiteral("Sounds1")), QStringLiteral("Sounds"));
  EXPECT_EQ(MenuIconName(QStringLiteral("N512B1")), QStringLiteral("N512B"));
  EXPECT_EQ(MenuIconName(QStringLiteral("View_12")), QStringLiteral("View"));
  EXPECT_EQ(MenuIconName(QStringLiteral("123")), QString());

  test::TempTree tree;
  const std::string saved = GraphicsFolder;
  GraphicsFolder = tree.Path("Graphics/");
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  tree.MakeFolder("Graphics/Images");
  ASSERT_TRUE(picture.save(QString::fromStdString(tree.Path("Graphics/Images/View.png"))));
  // ViewLogFile, then ViewLog, then View.
  EXPECT_EQ(MenuIconFile(QStringLiteral("ViewLogFile")),
            QString::fromStdString(tree.Path("Graphics/Images/View.png")));
  // "Open" has no picture in the folder, and "lower" has no capital to shorten at; both searches
  // end with an empty path.
  EXPECT_TRUE(MenuIconFile(QStringLiteral("Open")).isEmpty());
  EXPECT_TRUE(MenuIconFile(QStringLiteral("lower")).isEmpty());
  // The skin gives a named item its picture at 16 x 16, and leaves one without.
  QMenu menu;
  QAction* view = menu.addAction(QStringLiteral("View log"));
  // The picture is found through the object name, not the caption: "ViewLogFile1" loses its number
  // and is then shortened to "View".
  view->setObjectName(QStringLiteral("ViewLogFile1"));
  QAction* other = menu.addAction(QStringLiteral("Other"));
  other->setObjectName(QStringLiteral("Other"));
  SkinMenu(&menu);
  EXPECT_FALSE(view->icon().isNull());
  EXPECT_TRUE(view->icon().availableSizes().contains(QSize(16, 16)));
  EXPECT_TRUE(other->icon().isNull());
  GraphicsFolder = saved;
}

TEST(MenuSkin, MeasuresItemsByCaptionShortcutAndSubmenu) {
  QFont font;
  font.setPixelSize(13);
  const QFontMetrics metrics(font);
  // An item is 22 pixels, the caption, then 15 more. A shortcut after the tab adds a flat 8
  // whatever its length, as does a submenu, while "&" adds nothing. Separators are a fixed 22 by
  // 11, independent of the font.
  const int open = metrics.horizontalAdvance(QStringLiteral("Open"));
  const int height = 5 + metrics.height();
  const struct {
    const char* Text;
    bool Separator;
    bool SubMenu;
    QSize Size;
  } cases[] = {
      {"-", true, false, {22, 11}},
      {"&Open", false, false, {22 + open + 15, height}},
      {"Open", false, false, {22 + open + 15, height}},
      {"&Open\tCtrl+O", false, false, {22 + open + 15 + 8, height}},
      {"Open", false, true, {22 + open + 15 + 8, height}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MenuItemSize(font, QString::fromLatin1(c.Text), c.Separator, c.SubMenu), c.Size)
        << c.Text;
}

// A skinned menu as the screen shows it, with item Selected (or none) highlighted.
QImage ShownMenu(QMenu& Menu, QAction* Selected) {
  Menu.popup(QPoint(10, 10));
  // Lets the popup appear before an item is made active; the second call handles the events caused
  // by the highlight before the picture is taken.
  QApplication::processEvents();
  Menu.setActiveAction(Selected);
  QApplication::processEvents();
  QImage shown = Menu.grab().toImage();
  Menu.close();
  return shown;
}

TEST(MenuSkin, DrawsPicturesInTheGutterAndBackgroundsByTheTextureOption) {
  QMenu menu;
  // A palette built from one colour also uses it for the window, which gives the plain background
  // an exact value to compare with.
  menu.setPalette(QPalette(QColor(200, 200, 200)));
  QPixmap red(16, 16);
  red.fill(Qt::red);
  QAction* first = menu.addAction(QIcon(red), QStringLiteral("First"));
  menu.addSeparator();
  QAction* second = menu.addAction(QStringLiteral("Second"));
  QAction* third = menu.addAction(QStringLiteral("Third"));
  SkinMenu(&menu);

  // Plain: one colour behind every item; the selected item in the highlight colour.
  SetWindowBackgroundHooks({}, [] { return false; });
  QImage shown = ShownMenu(menu, second);
  // Captures shown by reference, so after the later reassignment the same lambda reads the
  // textured picture.
  const auto backgroundAt = [&](QAction* Item) {
    const QRect r = menu.actionGeometry(Item);
    // A spot near the top right corner, clear of both the gutter picture and the caption.
    return shown.pixelColor(r.right() - 2, r.top() + 1);
  };
  EXPECT_EQ(backgroundAt(first), QColor(200, 200, 200));
  EXPECT_EQ(backgroundAt(third), QColor(200, 200, 200));
  EXPECT_EQ(backgroundAt(second), menu.palette().color(QPalette::Highlight));
  // The picture sits 3 pixels into the gutter, vertically centred.
  const QRect item = menu.actionGeometry(first);
  // In an item 24 pixels high, for example, the 16 pixel picture starts 4 below the top. It covers
  // columns 3 to 18, so columns 2 and 19 must not be red.
  const int pictureTop = item.top() + (item.height() - 16) / 2;
  EXPECT_EQ(shown.pixelColor(item.left() + 3, pictureTop), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(item.left() + 18, pictureTop + 15), QColor(Qt::red));
  EXPECT_NE(shown.pixelColor(item.left() + 2, pictureTop), QColor(Qt::red));
  EXPECT_NE(shown.pixelColor(item.left() + 19, pictureTop), QColor(Qt::red));

  // Textured: one gradient down the whole menu, so each item is darker than the one above.
  SetWindowBackgroundHooks({}, [] { return true; });
  // Nothing is selected this time, as a highlight would hide the gradient behind that item.
  shown = ShownMenu(menu, nullptr);
  EXPECT_GT(backgroundAt(first).lightness(), backgroundAt(second).lightness());
  EXPECT_GT(backgroundAt(second).lightness(), backgroundAt(third).lightness());
  // Empty hooks replace the lambda, so the texture setting does not carry over into tests that run
  // later.
  SetWindowBackgroundHooks({}, {});
}

} // namespace
} // namespace tallyra
