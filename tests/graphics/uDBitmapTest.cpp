/*
 * Paints small bitmaps, works out colours or reads small picture files, then compares single
 * pixels, sizes and colours with values worked out by hand. The drawing calls change the bitmap
 * passed to them, while the loading, scaling and pattern calls return a new one, which is null
 * when there is no picture to give. Each test builds its own bitmaps, so none depends on another
 * having run. The tests that need files make a private temporary folder, write into it, load the
 * pictures back and remove the folder as their last step.
 */
#include "graphics/uDBitmap.h"

#include "support/TempTree.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace tallyra {
namespace {

TEST(DBitmap, BarsFillInclusiveRectanglesAndAreClippedToTheBitmap) {
  TDBitmap b = NewBitmap(10, 10, Qt::white);
  // A QRect made from two points includes both corners, so this bar covers columns 2 to 4 and rows
  // 3 to 5. The white pixels checked below, (5, 5) and (1, 3), lie one column outside it.
  Bar(b, QRect(QPoint(2, 3), QPoint(4, 5)), Qt::black);
  Bar(b, QRect(8, 8, 50, 50), Qt::red); // partly outside
  EXPECT_EQ(b.pixel(2, 3), qRgb(0, 0, 0));
  EXPECT_EQ(b.pixel(4, 5), qRgb(0, 0, 0));
  EXPECT_EQ(b.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(b.pixel(1, 3), qRgb(255, 255, 255));
  EXPECT_EQ(b.pixel(9, 9), qRgb(255, 0, 0));
}

TEST(DBitmap, LinesDrawBothEnds) {
  TDBitmap b = NewBitmap(10, 10, Qt::white);
  Line(b, QPoint(0, 9), QPoint(9, 0), Qt::blue);
  // The blue diagonal holds the pixels where x + y is 9, so both lines cross at (8, 1). The black
  // line is drawn second and must win there; (9, 1) lies one past its end and stays white.
  Line(b, QPoint(1, 1), QPoint(8, 1), Qt::black);
  EXPECT_EQ(b.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(b.pixel(8, 1), qRgb(0, 0, 0));
  EXPECT_EQ(b.pixel(9, 1), qRgb(255, 255, 255));
  EXPECT_EQ(b.pixel(0, 9), qRgb(0, 0, 255));
  EXPECT_EQ(b.pixel(5, 4), qRgb(0, 0, 255));
}

TEST(DBitmap, AVerticalGradientRunsFromTheTopColourToTheBottomColour) {
  TDBitmap b = NewBitmap(3, 5, Qt::white);
  GradientV(b, b.rect(), QColor(0, 0, 0), QColor(200, 100, 40));
  EXPECT_EQ(b.pixel(1, 0), qRgb(0, 0, 0));
  // Five rows make four steps, so row 2 is exactly half way: 200 * 2 / 4 = 100. Dividing by the
  // height instead would give 80 here and never reach the bottom colour.
  EXPECT_EQ(b.pixel(1, 2), qRgb(100, 50, 20));
  EXPECT_EQ(b.pixel(1, 4), qRgb(200, 100, 40));
}

TEST(DBitmap, ShadesMoveHslLightnessBy64WithinRange) {
  struct Case {
    QColor Color;
    int Delta;
    int ExpectedLightness;
  };
  // Lightness runs from 0 to 255. 128 moves freely to 192 or 64, but 250 + 64 = 314 stops at 255
  // and 10 - 64 = -54 stops at 0 instead of wrapping.
  const Case cases[] = {{QColor(128, 128, 128), 64, 192},
                        {QColor(128, 128, 128), -64, 64},
                        {QColor(250, 250, 250), 64, 255},
                        {QColor(10, 10, 10), -64, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ShadeColor(c.Color, c.Delta).lightness(), c.ExpectedLightness);
  const QColor blue(40, 80, 200);
  EXPECT_EQ(LighterColor(blue).toHsl().hslHue(), blue.toHsl().hslHue());
  EXPECT_GT(LighterColor(blue).lightness(), blue.lightness());
  EXPECT_LT(DarkerColor(blue).lightness(), blue.lightness());
}

// The factor is fixed point with 65536 as one. 81920 is 1.25, which takes 240 to 300, capped at
// 255; 49152 is 0.75 and takes 240 to 180. Mixing takes the mean of each channel rounded down: (0
// + 255) / 2 gives 127.
TEST(DBitmap, ScaleColorMultipliesChannelsAndCapsThem) {
  EXPECT_EQ(ScaleColor(QColor(100, 200, 240), 81920), QColor(125, 250, 255));
  EXPECT_EQ(ScaleColor(QColor(100, 200, 240), 49152), QColor(75, 150, 180));
  EXPECT_EQ(MixColors(QColor(0, 100, 255), QColor(255, 0, 1)), QColor(127, 50, 128));
}

TEST(DBitmap, BlendingUsesAnOpacityOfSixteenths) {
  struct Case {
    int Effect;
    int Expected;
  };
  // White over black leaves 255 * Effect / 16: 4 gives 63.75 and 8 gives 127.5. The tolerance of 1
  // accepts either rounding.
  for (const Case c : {Case{0, 0}, Case{4, 64}, Case{8, 128}, Case{16, 255}}) {
    TDBitmap b = NewBitmap(4, 4, Qt::black);
    BlendBar(b, b.rect(), Qt::white, c.Effect);
    EXPECT_NEAR(qRed(b.pixel(1, 1)), c.Expected, 1) << c.Effect;
    TDBitmap over = NewBitmap(4, 4, Qt::black);
    Blend(over, QPoint(0, 0), NewBitmap(2, 2, Qt::white), c.Effect);
    EXPECT_NEAR(qRed(over.pixel(1, 1)), c.Expected, 1) << c.Effect;
    // The 2 × 2 picture ends at (1, 1), so the rest of the target must keep its black.
    EXPECT_EQ(over.pixel(3, 3), qRgb(0, 0, 0));
  }
}

TEST(DBitmap, ShadedBordersPaintTopLeftAndBottomRightEdges) {
  TDBitmap b = NewBitmap(6, 6, Qt::gray);
  // With a width of 2 the edges take columns 0 and 1 on the left, 4 and 5 on the right. Row 3
  // keeps clear of the corners, where two edges meet.
  ShadedBorder(b, b.rect(), Qt::white, Qt::black, 2);
  EXPECT_EQ(b.pixel(0, 3), qRgb(255, 255, 255));
  EXPECT_EQ(b.pixel(1, 3), qRgb(255, 255, 255));
  EXPECT_EQ(b.pixel(5, 3), qRgb(0, 0, 0));
  EXPECT_EQ(b.pixel(4, 3), qRgb(0, 0, 0));
  // Qt::gray is not equal in its three channels, so the expected value is taken from QColor rather
  // than written as a number.
  EXPECT_EQ(b.pixel(2, 2), QColor(Qt::gray).rgb());
  TDBitmap e = NewBitmap(6, 6, Qt::gray);
  EtchedBorder(e, e.rect(), Qt::black, Qt::white);
  // Both sides read black then white from left to right (columns 0 and 1, then 4 and 5), so the
  // right side is not a mirror image of the left.
  EXPECT_EQ(e.pixel(0, 2), qRgb(0, 0, 0));
  EXPECT_EQ(e.pixel(1, 2), qRgb(255, 255, 255));
  EXPECT_EQ(e.pixel(5, 2), qRgb(255, 255, 255));
  EXPECT_EQ(e.pixel(4, 2), qRgb(0, 0, 0));
}

TEST(DBitmap, AddColorCanFadeToNothingOnTheLastRow) {
  TDBitmap b = NewBitmap(2, 3, QColor(100, 100, 100));
  // 32768 is one half, so the first row gains 64 / 2 = 32. The fade spans the two steps between
  // three rows: the middle row gains 16 and the last nothing.
  AddColor(b, b.rect(), QColor(64, 64, 64), 32768, true);
  EXPECT_EQ(qRed(b.pixel(0, 0)), 132);
  EXPECT_EQ(qRed(b.pixel(0, 1)), 116);
  EXPECT_EQ(qRed(b.pixel(0, 2)), 100);
}

TEST(DBitmap, PicturesAreReadByTheirFormatAndMissingOnesGiveANullImage) {
  const std::string dir = test::MakePrivateTempFolder("tallyra-bitmap-");
  TDBitmap source = NewBitmap(8, 4, QColor(10, 200, 30));
  // These formats keep colours without loss, so the pixel can be compared exactly.
  for (const char* format : {"png", "bmp", "ppm", "tif"}) {
    const std::string name = dir + "/pic." + format;
    ASSERT_TRUE(source.save(QString::fromStdString(name), format)) << format;
    const TDBitmap read = LoadPicture(name);
    // The size check ends the test on failure, because pixel() needs a coordinate inside the
    // image.
    ASSERT_EQ(read.size(), QSize(8, 4)) << format;
    EXPECT_EQ(read.pixel(3, 2), qRgb(10, 200, 30)) << format;
  }
  EXPECT_TRUE(LoadPicture(dir + "/missing.png").isNull());
  std::string found;
  // The name is given without its extension. All four files written above exist, so finding
  // pic.png also fixes that png is preferred to the other three.
  EXPECT_FALSE(LoadPictureAny(dir + "/pic", &found).isNull());
  EXPECT_EQ(found, dir + "/pic.png");
  EXPECT_TRUE(LoadPictureAny(dir + "/none").isNull());
  std::filesystem::remove_all(dir);
}

TEST(DBitmap, GifTgaJpgAndIcoPicturesAreReadThroughTheImagePlugins) {
  const std::string dir = test::MakePrivateTempFolder("tallyra-formats-");
  // The stream closes when the lambda returns, so the file is complete before it is loaded.
  const auto write = [&](const char* Name, std::initializer_list<unsigned char> Bytes) {
    std::ofstream out(dir + "/" + Name, std::ios::binary);
    for (const unsigned char b : Bytes)
      out.put(static_cast<char>(b));
  };
  // One red pixel; Qt writes no gif.
  write("red.gif", {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                    0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                    0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
  // Two pixels, uncompressed true colour from the top left, with the version 2 footer; nor
  // tga.
  write("two.tga",
        {0,    0,   2,   0,   0,   0,   0,   0,   0,   0,   0,   0,   2,   0,   1,   0,   24,
         0x20, 30,  200, 10,  255, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   'T', 'R',
         'U',  'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0});
  const TDBitmap gif = LoadPicture(dir + "/red.gif");
  ASSERT_EQ(gif.size(), QSize(1, 1));
  EXPECT_EQ(gif.pixel(0, 0), qRgb(255, 0, 0));
  const TDBitmap tga = LoadPicture(dir + "/two.tga");
  ASSERT_EQ(tga.size(), QSize(2, 1));
  // Targa stores blue first: the bytes 30, 200, 10 are red 10, green 200, blue 30.
  EXPECT_EQ(tga.pixel(0, 0), qRgb(10, 200, 30));
  EXPECT_EQ(tga.pixel(1, 0), qRgb(0, 0, 255));

  const TDBitmap source = NewBitmap(16, 16, QColor(10, 200, 30));
  for (const char* format : {"jpg", "ico"}) {
    const std::string name = dir + "/pic." + format;
    ASSERT_TRUE(source.save(QString::fromStdString(name), format)) << format;
    const TDBitmap read = LoadPicture(name);
    ASSERT_EQ(read.size(), QSize(16, 16)) << format;
    const QColor pixel(read.pixel(8, 8));
    // JPEG is lossy, hence the margin of 6 around each channel.
    EXPECT_NEAR(pixel.red(), 10, 6) << format;
    EXPECT_NEAR(pixel.green(), 200, 6) << format;
    EXPECT_NEAR(pixel.blue(), 30, 6) << format;
  }
  std::filesystem::remove_all(dir);
}

TEST(DBitmap, TargaPicturesWithoutTheFooterAreReadToo) {
  const std::string dir = test::MakePrivateTempFolder("tallyra-targa-");
  const auto load = [&](const char* Name, std::initializer_list<unsigned char> Bytes) {
    const std::string name = dir + "/" + Name;
    std::ofstream out(name, std::ios::binary);
    for (const unsigned char b : Bytes)
      out.put(static_cast<char>(b));
    // The stream is still in scope when the picture is loaded, so it must be closed first or
    // buffered bytes could be missing from the file.
    out.close();
    return LoadPicture(name);
  };
  // 2 × 2 true colour from the bottom left: the first row read is the lowest.
  const TDBitmap plain =
      load("plain.tga", {0, 0,  2, 0, 0, 0,   0, 0,   0, 0,   0, 0, 2,   0,   2,
                         0, 24, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255});
  ASSERT_EQ(plain.size(), QSize(2, 2));
  EXPECT_EQ(plain.pixel(0, 1), qRgb(255, 0, 0));
  EXPECT_EQ(plain.pixel(1, 1), qRgb(0, 255, 0));
  EXPECT_EQ(plain.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(plain.pixel(1, 0), qRgb(255, 255, 255));
  // 3 × 1 grey, run-length coded from the top left: a run of two, then one raw pixel.
  const TDBitmap packed = load(
      "packed.tga", {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20, 0x81, 40, 0, 200});
  // In a packet's first byte the high bit marks a run and the low seven bits hold the count less
  // one: 0x81 repeats 40 twice, 0 introduces the single raw pixel 200.
  ASSERT_EQ(packed.size(), QSize(3, 1));
  EXPECT_EQ(packed.pixel(0, 0), qRgb(40, 40, 40));
  EXPECT_EQ(packed.pixel(1, 0), qRgb(40, 40, 40));
  EXPECT_EQ(packed.pixel(2, 0), qRgb(200, 200, 200));
  // Cut short, a run longer than the picture's data, a colour map: nothing.
  EXPECT_TRUE(
      load("cut.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0, 1, 2, 3}).isNull());
  // The packet byte 0x03 announces four pixels of three bytes each, but only three of those twelve
  // bytes follow.
  EXPECT_TRUE(
      load("run.tga", {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0, 0x03, 1, 2, 3})
          .isNull());
  // Nothing is cut short here: the one map entry and the one index are both present, so the null
  // image comes from the colour map itself.
  EXPECT_TRUE(
      load("mapped.tga", {0, 1, 1, 0, 0, 1, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 1, 2, 3, 0})
          .isNull());
  std::filesystem::remove_all(dir);
}

TEST(DBitmap, FitToHeightScalesTallPicturesDownKeepingProportions) {
  const TDBitmap tall = NewBitmap(40, 20, Qt::red);
  // 40 × 20 at height 10 is halved to 20 × 10. A limit of 30 is above the picture's height and
  // leaves it as it is, since fitting never enlarges.
  EXPECT_EQ(FitToHeight(tall, 10).size(), QSize(20, 10));
  EXPECT_EQ(FitToHeight(tall, 30).size(), QSize(40, 20));
  EXPECT_TRUE(ScalePicture(tall, 0, 5).isNull());
}

TEST(DBitmap, GeneratedPatternsAreRepeatable) {
  const TDBitmap board = Checkerboard(8, 8, 2, Qt::white, Qt::black);
  // Cells are 2 pixels wide and alternate both ways: (2, 0) is one cell away and black, (2, 2) is
  // two cells away and white again.
  EXPECT_EQ(board.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(board.pixel(2, 0), qRgb(0, 0, 0));
  EXPECT_EQ(board.pixel(2, 2), qRgb(255, 255, 255));
  // The third argument selects the noise: 7 twice gives identical pixels, while 8 must differ.
  EXPECT_EQ(NoiseTexture(16, 16, 7, Qt::gray, 20), NoiseTexture(16, 16, 7, Qt::gray, 20));
  EXPECT_NE(NoiseTexture(16, 16, 7, Qt::gray, 20), NoiseTexture(16, 16, 8, Qt::gray, 20));
  const TDBitmap stripes = DiagonalStripes(8, 8, 4, Qt::white, Qt::black);
  EXPECT_EQ(stripes.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(stripes.pixel(2, 0), qRgb(0, 0, 0));
  // (1, 1) and (2, 0) have the same x + y and the same colour, so the stripes run along lines
  // where that sum is constant.
  EXPECT_EQ(stripes.pixel(1, 1), qRgb(0, 0, 0));
}

} // namespace
} // namespace tallyra
