/*
 * Checks that paths become display text with invalid UTF-8 bytes replaced, and that Rgb colours
 * stay distinct from clBtnFace even when black.
 */
#include "model/uScanView.h"

#include "storage/uFiles.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(PathToText, ShowsUtf8PathsAsTheyAre) {
  EXPECT_EQ(PathToText("/data/\xC5\xBDlut\xC3\xBD k\xC5\xAF\xC5\x88.txt"),
            QStringLiteral("/data/Žlutý kůň.txt"));
  EXPECT_EQ(PathToText(""), QString());
}

TEST(PathToText, ShowsBytesThatAreNotUtf8AsReplacementCharacters) {
  // The literal is split because b is a hex digit and would extend the escape.
  const QString text = PathToText("/data/a\xFF"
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
