/*
 * Checks that stored colour numbers convert to the right QColor, and that the installed window
 * background hooks read GlobalParams at each call, not once.
 */
#include "app/uWindowSkin.h"

#include "app/ShellState.h"
#include "controls/uDWinControl.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(WindowSkin, StoredColoursAreBlueGreenRed) {
  // The low byte is red: 0x00FF8000 splits into blue FF, green 80 and red 00.
  EXPECT_EQ(StoredColorToQColor(0x00FF8000), QColor(0, 0x80, 0xFF));
  EXPECT_EQ(StoredColorToQColor(SysColorBtnFace),
            QGuiApplication::palette().color(QPalette::Window));
}

TEST(WindowSkin, TheFormSkinReadsTheGlobalOptions) {
  test::ShellState state;
  InstallWindowBackgroundHooks();
  GlobalParams[goWindowBackgroundColor].Num = 0x0000FF;
  GlobalParams[goWindowBackgroundTexture].Bool = 0;
  EXPECT_EQ(WindowBackgroundColor(), QColor(Qt::red));
  EXPECT_FALSE(WindowBackgroundTexture());
  GlobalParams[goWindowBackgroundTexture].Bool = -1;
  EXPECT_TRUE(WindowBackgroundTexture());
  // The hooks are global, so empty ones replace them before the next test.
  SetWindowBackgroundHooks({}, {});
}

} // namespace
} // namespace tallyra
