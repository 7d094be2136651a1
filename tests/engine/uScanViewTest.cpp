/*
 * Checks how raw path bytes become display text and how the button-face colour differs from plain
 * ones.
 */
#include "engine/uScanView.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(PathText, ShowsUtf8PathsAsTheyAre) {
  EXPECT_EQ(PathText("/data/\xC5\xBDlut\xC3\xBD k\xC5\xAF\xC5\x88.txt"),
            QStringLiteral("/data/Žlutý kůň.txt"));
  EXPECT_EQ(PathText(""), QString());
}

TEST(PathText, ShowsBytesThatAreNotUtf8AsReplacementCharacters) {
  // The literal is split because a hex escape takes in each hex digit that follows, and b is one.
  const QString text = PathText("/data/a\xFF"
                                "b");
  EXPECT_EQ(text, QStringLiteral("/data/a\uFFFDb"));
}

TEST(Rgb, IsNotTheButtonFace) {
  EXPECT_FALSE(Rgb(1, 2, 3).ButtonFace);
  EXPECT_TRUE(clBtnFace.ButtonFace);
  EXPECT_NE(Rgb(0, 0, 0), clBtnFace);
  EXPECT_EQ(clRed, Rgb(255, 0, 0));
}

} // namespace
} // namespace tallyra
