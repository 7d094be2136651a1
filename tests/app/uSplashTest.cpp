/*
 * Checks the splash window from its size rule and opacity curve to its wait, its fade and the
 * picture it shows. The life tests replace the tick count source and call Timer1Timer by hand, so
 * no real time has to pass. The picture tests point the global GraphicsFolder at a temporary
 * folder and put it back afterwards. A window that is done goes through deferred deletion, so a
 * test sends those events itself before it expects the window to be gone.
 */
#include "app/uSplash.h"

#include "app/uCommon.h"
#include "storage/uFiles.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

struct SizeCase {
  const char* Name;
  QSize Picture;
  QSize Limits;
  bool FromLogo;
  QSize Expected;
};

class SplashSizing : public ::testing::TestWithParam<SizeCase> {};

// With a limit of 300 x 300, a 100 x 80 logo grows to 400 x 320, which is too large, and is halved
// back to 200 x 160. A 300 x 200 logo is kept although 600 x 400 would fit in 960 x 540, so spare
// room alone is no reason to double.
TEST_P(SplashSizing, FitsHalfTheWorkArea) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(SplashSize(c.Picture, c.Limits, c.FromLogo), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplashSizing,
    ::testing::Values(
        SizeCase{"SmallLogoDoubledTwice", {100, 80}, {960, 540}, true, {400, 320}},
        SizeCase{"DoubledLogoHalvedBackWhenTooLarge", {100, 80}, {300, 300}, true, {200, 160}},
        SizeCase{"LargeLogoOnlyHalved", {2000, 1000}, {960, 540}, true, {500, 250}},
        SizeCase{"LogoThatFitsIsKept", {300, 200}, {960, 540}, true, {300, 200}},
        SizeCase{"GeneratedHalved", {512, 384}, {400, 300}, false, {256, 192}},
        SizeCase{"GeneratedKeptWhenItFits", {512, 384}, {960, 540}, false, {512, 384}},
        SizeCase{"EmptyPictureLeftAlone", {0, 0}, {960, 540}, true, {0, 0}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The value is 240 * (1 - t / 1500), rounded to the nearest integer: after 1 ms, 239.84 still
// gives 240.
TEST(SplashFade, OpacityFallsLinearlyFrom240) {
  EXPECT_EQ(SplashOpacity(0), 240);
  EXPECT_EQ(SplashOpacity(1), 240);
  EXPECT_EQ(SplashOpacity(750), 120);
  EXPECT_EQ(SplashOpacity(1497), 0); // 0.48 rounds to 0
  EXPECT_EQ(SplashOpacity(1496), 1); // 0.64 rounds to 1
  EXPECT_EQ(SplashOpacity(1500), 0);
}

class SplashLife : public ::testing::Test {
protected:
  void SetUp() override {
    // The lambda refers to this fixture, so TearDown has to take it out again before the fixture
    // is gone.
    SetTickCountSource([this] { return FNow; });
    FSplash = new TfSplash;
    FSplash->StartTime = FNow;
  }
  void TearDown() override {
    if (FSplash) {
      // In stWait a close request is refused and only starts the fade, so the state is moved on
      // first.
      FSplash->State = stClosing;
      FSplash->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetTickCountSource({});
  }
  void Move(int X, int Y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(X, Y), QPointF(X, Y), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(FSplash, &move);
  }

  std::uint32_t FNow = 50'000;
  QPointer<TfSplash> FSplash;
};

TEST_F(SplashLife, WaitsTwoSecondsThenFadesAndFreesItself) {
  FSplash->show();
  FNow += 1999;
  FSplash->Timer1Timer();
  EXPECT_EQ(FSplash->State, stWait);
  FNow += 1;
  FSplash->Timer1Timer();
  EXPECT_EQ(FSplash->State, stClosing);
  // The fade counts from its own start, not from when the window was shown. Exactly 1500 ms later
  // the window is still visible; 1501 ms ends it.
  EXPECT_EQ(FSplash->StartTime, FNow);
  FNow += 1500;
  FSplash->Timer1Timer();
  EXPECT_TRUE(FSplash->isVisible());
  FNow += 1;
  FSplash->Timer1Timer();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(FSplash.isNull());
}

TEST_F(SplashLife, ACloseRequestFadesOutFirst) {
  FSplash->show();
  EXPECT_FALSE(FSplash->close());
  EXPECT_EQ(FSplash->State, stClosing);
  EXPECT_TRUE(FSplash->isVisible());
}

TEST_F(SplashLife, AMoveOfSixteenPixelsOrAClickStartsTheFade) {
  Move(10, 10);
  Move(20, 20); // 200 squared pixels away
  EXPECT_EQ(FSplash->State, stWait);
  // The distance is taken from the first position, where 16 squared is 256. From (20, 20) it would
  // be only 36 + 100 = 136.
  Move(26, 10); // 256
  EXPECT_EQ(FSplash->State, stClosing);
  EXPECT_EQ(FSplash->MoveCount, 3);

  FSplash->State = stWait;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(FSplash, &press);
  EXPECT_EQ(FSplash->State, stClosing);
}

class SplashPicture : public ::testing::Test {
protected:
  void SetUp() override {
    InitPaths();
    FGraphics = GraphicsFolder;
  }
  void TearDown() override { GraphicsFolder = FGraphics; }
  std::string FGraphics;
  test::TempTree FTree;
};

TEST_F(SplashPicture, ASmallLogoIsShownAtFourTimesItsSize) {
  GraphicsFolder = FTree.MakeFolder("Graphics") + "/";
  QImage logo(100, 80, QImage::Format_RGB32);
  logo.fill(Qt::darkGreen);
  ASSERT_TRUE(logo.save(QString::fromStdString(GraphicsFolder + "Logo.png")));
  EXPECT_EQ(FindSplashLogo(), GraphicsFolder + "Logo.png");
  const QImage picture = MakeSplashPicture({960, 540});
  ASSERT_EQ(picture.size(), QSize(400, 320));
  // The embossed title leaves white and black edges inside the frame; its face and the rest
  // show the logo.
  int white = 0;
  int black = 0;
  // Leaving out 16 pixels on each side keeps the black and white frame out of the counts. Dark
  // green is neither colour, so whatever is counted comes from the title.
  for (int y = 16; y < 304; ++y)
    for (int x = 16; x < 384; ++x) {
      const QRgb pixel = picture.pixel(x, y) & 0xFFFFFF;
      white += pixel == 0xFFFFFF;
      black += pixel == 0;
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(black, 0);
  EXPECT_EQ(picture.pixelColor(200, 20), QColor(Qt::darkGreen));
}

TEST_F(SplashPicture, TheLogoExtensionsAreTriedInOrder) {
  GraphicsFolder = FTree.MakeFolder("Graphics") + "/";
  // Both files are empty, so the search goes by name and does not need a picture that loads.
  FTree.WriteFile("Graphics/Logo.bmp", "");
  FTree.WriteFile("Graphics/Logo.gif", "");
  EXPECT_EQ(FindSplashLogo(), GraphicsFolder + "Logo.gif");
}

TEST_F(SplashPicture, WithoutALogoAHalvedGeneratedPictureIsShownAndHidden) {
  GraphicsFolder = FTree.MakeFolder("Graphics") + "/";
  ShowSplashScreen(false);
  ASSERT_NE(fSplash, nullptr);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize expected = SplashSize({512, 384}, {area.width() / 2, area.height() / 2}, false);
  EXPECT_EQ(fSplash->Picture().size(), expected);
  EXPECT_EQ(fSplash->size(), expected);
  EXPECT_EQ(fSplash->State, stWait);
  // The frame: white at the top-left corner, black at the bottom-right one.
  EXPECT_EQ(fSplash->Picture().pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(fSplash->Picture().pixelColor(expected.width() - 1, expected.height() - 1),
            QColor(Qt::black));
  // A null fSplash would not prove that the window was deleted; this second pointer does.
  QPointer<TfSplash> splash = fSplash;
  HideSplashScreen(true);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(fSplash, nullptr);
  EXPECT_TRUE(splash.isNull());
}

} // namespace
} // namespace tallyra
