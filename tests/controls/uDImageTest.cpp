#include "controls/uDImage.h"

#include "storage/uDIniFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace tallyra {
namespace {

// A 100 × 100 surface with bars 16 pixels thick and content of the given size at (0, 0).
class DImage : public ::testing::Test {
protected:
  DImage() {
    Surface.ScrollBarHHeight = Surface.ScrollBarVWidth = 16;
    Surface.resize(100, 100);
  }
  ~DImage() override { SetWheelScrollLinesHook({}); }

  void Content(int Width, int Height) {
    Surface.SetUserArea(QRect(0, 0, Width, Height));
    Surface.Invalidate();
    Surface.FillIfNeeded();
  }

  TDImage Surface;
};

TEST_F(DImage, UpdateLayoutShowsTheBarsTheContentNeeds) {
  struct Case {
    int Width, Height;
    double Zoom;
    int HType, VType, NowMaxWidth, NowMaxHeight;
  };
  const Case cases[] = {
      {50, 50, 1, 0, 0, 100, 100},   // smaller than the window
      {100, 100, 1, 0, 0, 100, 100}, // exactly the window
      {90, 50, 1, 0, 0, 100, 100},   // wider than the window less t_v, not than the window
      {90, 90, 1, 0, 0, 100, 100},   // the same on both axes
      {90, 150, 1, 1, 1, 84, 84},    // ... but taller: the vertical bar takes the room
      {150, 50, 1, 1, 0, 100, 84},   // only wider
      {50, 150, 1, 0, 1, 84, 100},   // only taller
      {150, 90, 1, 1, 1, 84, 84},    // wider, and too tall once the horizontal bar is there
      {101, 101, 1, 1, 1, 84, 84},   {50, 50, 2, 0, 0, 100, 100}, // 100 × 100 after the zoom
      {50, 50, 2.5, 1, 1, 84, 84},
  };
  for (const Case& c : cases) {
    Surface.SetZoom(c.Zoom);
    Content(c.Width, c.Height);
    EXPECT_EQ(Surface.HType, c.HType) << c.Width << "x" << c.Height << " at " << c.Zoom;
    EXPECT_EQ(Surface.VType, c.VType) << c.Width << "x" << c.Height << " at " << c.Zoom;
    EXPECT_EQ(Surface.NowMaxWidth(), c.NowMaxWidth) << c.Width << "x" << c.Height;
    EXPECT_EQ(Surface.NowMaxHeight(), c.NowMaxHeight) << c.Width << "x" << c.Height;
    EXPECT_EQ(Surface.MaxOfsX, Surface.UserWidth - c.NowMaxWidth);
    EXPECT_EQ(Surface.MaxOfsY, Surface.UserHeight - c.NowMaxHeight);
  }
}

TEST_F(DImage, TheScrollableExtentIsRoundedHalfToEven) {
  Surface.SetZoom(0.5);
  Content(5, 7);
  EXPECT_EQ(Surface.UserWidth, 2);
  EXPECT_EQ(Surface.UserHeight, 4);
}

TEST_F(DImage, SmallContentKeepsBothOffsetsAtZero) {
  Content(50, 50);
  Surface.ScrollTo(30, 40);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(0, 0));
  EXPECT_LE(Surface.MaxOfsX, 0);
  EXPECT_LE(Surface.MaxOfsY, 0);
}

TEST_F(DImage, AWindowShorterThanTwoArrowsReservesTheBarButDoesNotDrawIt) {
  Surface.resize(30, 100);
  Content(500, 50);
  EXPECT_EQ(Surface.HType, 1);
  EXPECT_EQ(Surface.NowMaxHeight(), 84);
  EXPECT_EQ(Surface.ScrollBarHWidth, 0);
  // A press in the reserved room is a press on the content.
  EXPECT_EQ(Surface.GetMouseAction(5, 90), mwScroll);
}

TEST_F(DImage, OffsetRangeLimitsToTheContentAndZeroWins) {
  Content(200, 200);
  Surface.ScrollTo(500, -5);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(116, 0));
  int x = 50, y = 50;
  Content(10, 10);
  Surface.OffsetRange(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(DImage, OffsetOnRectMovesTheLeastThatShowsTheRectangle) {
  struct Case {
    int Top, Bottom, Expected;
  };
  const Case cases[] = {
      {210, 250, 200},                  // already inside
      {150, 400, 200},                  // taller than the window and covering it
      {180, 220, 180},                  // partly above: aligning the top is the shorter move
      {270, 300, 217},                  // below: aligning the bottom
      {190, 284, 201}, {158, 325, 200}, // covers on both sides
      {100, 280, 197}, // partly above and taller: aligning the end is the shorter move
  };
  Content(1000, 1000);
  for (const Case& c : cases) {
    Surface.ScrollTo(0, 200);
    Surface.OffsetOnRect(QRect(QPoint(0, c.Top), QPoint(10, c.Bottom)));
    EXPECT_EQ(Surface.GetImageOffset(), QPoint(0, c.Expected)) << c.Top << ".." << c.Bottom;
  }
}

TEST_F(DImage, GetMouseActionFindsEveryPartOfTheBars) {
  Content(1000, 1000);
  // Track 52 pixels, slider 8 pixels from 16 to 23 on both bars.
  EXPECT_EQ(Surface.SliderVY1, 16);
  EXPECT_EQ(Surface.SliderVY2, 23);
  struct Case {
    int X, Y;
    TMouseAction Expected;
  };
  const Case cases[] = {
      {50, 50, mwScroll},  {-1, 5, mwScroll},     {100, 5, mwScroll},    {90, 5, mwScrollVD},
      {90, 20, mwScrollV}, {90, 50, mwScrollVU2}, {90, 75, mwScrollVU},  {90, 90, mwScroll},
      {5, 90, mwScrollHD}, {20, 90, mwScrollH},   {50, 90, mwScrollHU2}, {75, 90, mwScrollHU},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Surface.GetMouseAction(c.X, c.Y), c.Expected) << c.X << "," << c.Y;
  Surface.ScrollTo(458, 458);
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.SliderVY1, 38);
  EXPECT_EQ(Surface.GetMouseAction(90, 20), mwScrollVD2);
  EXPECT_EQ(Surface.GetMouseAction(20, 90), mwScrollHD2);
}

TEST_F(DImage, CtrlWheelZoomsOnlyWithEnableZoom) {
  Content(1000, 1000);
  Surface.ScrollTo(100, 100);
  Surface.DoMouseWheel(Qt::ControlModifier, 120, {});
  EXPECT_EQ(Surface.Zoom(), 1);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(100, 100));
  Surface.SetEnableZoom(true);
  for (int i = 0; i < 4; ++i)
    Surface.DoMouseWheel(Qt::ControlModifier, 120, {});
  EXPECT_NEAR(Surface.Zoom(), 2, 1e-9);
  for (int i = 0; i < 4; ++i)
    Surface.DoMouseWheel(Qt::ControlModifier, -120, {});
  EXPECT_NEAR(Surface.Zoom(), 1, 1e-9);
}

TEST_F(DImage, AltWheelDoesNothing) {
  Content(1000, 1000);
  Surface.ScrollTo(100, 100);
  Surface.DoMouseWheel(Qt::AltModifier, -120, {});
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(100, 100));
}

TEST_F(DImage, TheWheelScrollsLinesOrPages) {
  Content(1000, 1000);
  struct Case {
    int Lines;
    Qt::KeyboardModifiers Shift;
    TMouseAction Where;
    int Delta;
    QPoint Expected;
  };
  const Case cases[] = {
      {3, Qt::NoModifier, mwScroll, 120, {200, 128}}, // a forward notch scrolls up
      {3, Qt::NoModifier, mwScroll, -240, {200, 344}},
      {3, Qt::NoModifier, mwScrollH, -120, {272, 200}}, // over the horizontal bar
      {WheelPageScroll, Qt::NoModifier, mwScroll, -120, {200, 284}},
      {WheelPageScroll, Qt::NoModifier, mwScroll, -60, {200, 200}}, // below a notch: nothing
      {3, Qt::ShiftModifier, mwScroll, 120, {200, 116}},
      {3, Qt::ShiftModifier, mwScrollHU2, 120, {116, 200}},
  };
  for (const Case& c : cases) {
    SetWheelScrollLinesHook([&] { return c.Lines; });
    Surface.MouseWhere = c.Where;
    Surface.ScrollTo(200, 200);
    EXPECT_TRUE(Surface.DoMouseWheel(c.Shift, c.Delta, {}));
    EXPECT_EQ(Surface.GetImageOffset(), c.Expected) << c.Lines << " " << c.Delta;
  }
}

TEST_F(DImage, ChangeZoomKeepsTheMiddleOfTheViewInTheMiddle) {
  Content(1000, 1000);
  Surface.ScrollTo(100, 100);
  int changes = 0;
  Surface.SetOnZoomChange([&](TDImage&) { ++changes; });
  Surface.ChangeZoom(2);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(242, 242));
  EXPECT_EQ(changes, 1);
  Surface.ChangeZoom(0); // taken as 1
  EXPECT_EQ(Surface.Zoom(), 1);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(100, 100));
}

TEST_F(DImage, WindowAndContentCoordinatesMapBothWays) {
  Surface.SetUserArea(QRect(10, 20, 1000, 1000));
  Surface.SetZoom(2);
  Surface.FillIfNeeded();
  Surface.ScrollTo(40, 60);
  EXPECT_EQ(Surface.SToL(QPoint(0, 0)), QPointF(30, 50));
  EXPECT_EQ(Surface.GetPoint(30, 50), QPoint(0, 0));
  EXPECT_EQ(Surface.GetPoint(35, 50), QPoint(10, 0));
}

TEST_F(DImage, SettingsWithoutZoomReadAZoomOfOne) {
  TDIniFile ini;
  Surface.setObjectName(QStringLiteral("DImage1"));
  Surface.SetZoom(3);
  Surface.Serialize(ini, false);
  EXPECT_EQ(Surface.Zoom(), 1);
}

TEST_F(DImage, SettingsRoundTripAndStoredOffsetsAreClampedAtThePaint) {
  TDIniFile ini;
  Surface.setObjectName(QStringLiteral("DImage1"));
  Content(1000, 1000);
  Surface.SetZoom(1.5);
  Surface.SetDisplayMode(dmCustom);
  Surface.Grate = true;
  Surface.Serialize(ini, true);
  EXPECT_EQ(ini.ReadString(QStringLiteral("DImage1"), QStringLiteral("DisplayMode"), {}),
            QStringLiteral("dmCustom"));

  TDImage other;
  other.setObjectName(QStringLiteral("DImage1"));
  other.Serialize(ini, false);
  EXPECT_EQ(other.Zoom(), 1.5);
  EXPECT_TRUE(other.Grate);

  ini.WriteNum(QStringLiteral("DImage1"), QStringLiteral("OffsetX"), 99999);
  Surface.Serialize(ini, false);
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.GetImageOffset().x(), Surface.MaxOfsX);
}

TEST_F(DImage, AnExceptionInTheFillIsReportedAndTheBarsAreStillDrawn) {
  Surface.SetOnFill([](TDImage& Sender) {
    Sender.SetUserArea(QRect(0, 0, 1000, 1000));
    throw std::runtime_error("fill failed");
  });
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.ScrollBarVHeight, 84);
  EXPECT_EQ(Surface.ScrollBarHWidth, 84);
}

void SendMouse(QWidget& Target, QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
  QMouseEvent event(Type, QPointF(At), Target.mapToGlobal(QPointF(At)),
                    Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(&Target, &event);
}

TEST_F(DImage, AHandDragIgnoresTheFirstEightPixelsThenFollowsTheHand) {
  Content(1000, 1000);
  Surface.SetHandScroll(true);
  SendMouse(Surface, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  EXPECT_EQ(Surface.MouseAction, mwScroll);
  SendMouse(Surface, QEvent::MouseMove, {55, 55}, Qt::LeftButton);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(0, 0));
  EXPECT_FALSE(Surface.SmallMovement);
  SendMouse(Surface, QEvent::MouseMove, {40, 30}, Qt::LeftButton);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(10, 20));
  SendMouse(Surface, QEvent::MouseButtonRelease, {40, 30}, Qt::NoButton);
  EXPECT_EQ(Surface.MouseAction, mwNone);
}

TEST_F(DImage, WithoutHandScrollOrShiftAPressOnTheContentStartsNothing) {
  Content(1000, 1000);
  SendMouse(Surface, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  EXPECT_EQ(Surface.MouseAction, mwNone);
  SendMouse(Surface, QEvent::MouseButtonRelease, {50, 50}, Qt::NoButton);
}

TEST_F(DImage, ShiftShowsTheHandOnlyWhenTheContentCanScroll) {
  // As the platform sends it: the state before the press; Qt adds the Shift itself.
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
  ASSERT_TRUE(shift.modifiers().testFlag(Qt::ShiftModifier));
  Content(50, 50);
  QApplication::sendEvent(&Surface, &shift);
  EXPECT_EQ(Surface.cursor().shape(), Qt::ArrowCursor);
  Content(1000, 1000);
  QApplication::sendEvent(&Surface, &shift);
  EXPECT_NE(Surface.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DImage, ShiftPressOnATrackJumpsProportionally) {
  Content(1000, 1000);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(90, 50), Surface.mapToGlobal(QPointF(90, 50)),
                    Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(&Surface, &press);
  // (50 − 16) × 916 / (84 − 32), rounded.
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(0, 599));
  SendMouse(Surface, QEvent::MouseButtonRelease, {90, 50}, Qt::NoButton);
}

TEST_F(DImage, FitModesFollowTheWindow) {
  Surface.SetUserArea(QRect(0, 0, 200, 50));
  Surface.SetDisplayMode(dmFitImage);
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.Zoom(), 0.5);
  Surface.SetUserArea(QRect(0, 0, 0, 0)); // empty content: the zoom stays
  Surface.Invalidate();
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.Zoom(), 0.5);
}

} // namespace
} // namespace tallyra
