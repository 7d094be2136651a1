/*
 * Drives a scrolling, zooming surface and compares its layout, offsets, zoom and drawn pixels with
 * numbers worked out by hand. The usual path is to set content and zoom, let FillIfNeeded lay out
 * the bars and draw, then scroll or send an event and read the public state. Two fixtures share
 * the 100 × 100 geometry: one for direct calls and single events, one that replaces the clock and
 * the sleep of the auto-repeat, so that a held button runs its whole loop inside one synchronous
 * press. The wheel hook and that clock are set through free functions, not on a surface, so they
 * have to be cleared again after use.
 */
#include "controls/uDImage.h"

#include "graphics/uDBitmap.h"
#include "storage/uDIniFile.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tallyra {
namespace {

// A 100 × 100 surface with bars 16 pixels thick and content of the given size at (0, 0).
class DImage : public ::testing::Test {
protected:
  DImage() {
    // The expected numbers below rest on these sizes: a window of 100 less a bar of 16 leaves 84
    // pixels for the content, and two arrows of 16 leave a track of 84 − 32 = 52.
    Surface.ScrollBarHHeight = Surface.ScrollBarVWidth = 16;
    Surface.resize(100, 100);
  }
  // An empty function takes the hook away again. The wheel test installs a lambda that refers to
  // its own locals, which are gone by the time the next test runs.
  ~DImage() override { SetWheelScrollLinesHook({}); }

  // Runs a full layout at the zoom set before the call. The results (bar types, UserWidth, MaxOfsX
  // and so on) are read after the fill, so a test that changes the zoom does it first.
  void Content(int Width, int Height) {
    Surface.SetUserArea(QRect(0, 0, Width, Height));
    Surface.Invalidate();
    Surface.FillIfNeeded();
  }

  TDImage Surface;
};

// The two axes depend on each other: a bar on one takes 16 pixels from the other, which can then
// need a bar itself. With 150 × 90 the width asks for the horizontal bar, 84 rows remain, and 90
// no longer fits.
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
    // The greatest offset is the scaled content less the visible room and is not cut off at zero:
    // content of 50 in a window of 100 gives −50.
    EXPECT_EQ(Surface.MaxOfsX, Surface.UserWidth - c.NowMaxWidth);
    EXPECT_EQ(Surface.MaxOfsY, Surface.UserHeight - c.NowMaxHeight);
  }
}

// The scaled sizes fall exactly on halves: 5 × 0.5 = 2.5 goes down to 2 and 7 × 0.5 = 3.5 goes up
// to 4. Rounding halves upwards would give 3 for the width.
TEST_F(DImage, TheScrollableExtentIsRoundedHalfToEven) {
  Surface.SetZoom(0.5);
  Content(5, 7);
  EXPECT_EQ(Surface.UserWidth, 2);
  EXPECT_EQ(Surface.UserHeight, 4);
}

// Here the greatest offset is 50 − 100 = −50, so the valid range is empty and zero is the offset
// that has to come out.
TEST_F(DImage, SmallContentKeepsBothOffsetsAtZero) {
  Content(50, 50);
  Surface.ScrollTo(30, 40);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(0, 0));
  EXPECT_LE(Surface.MaxOfsX, 0);
  EXPECT_LE(Surface.MaxOfsY, 0);
}

TEST_F(DImage, AWindowShorterThanTwoArrowsReservesTheBarButDoesNotDrawIt) {
  // Two arrows of 16 need 32 pixels and the window has 30. The layout still counts the bar, 100 −
  // 16 = 84 rows, while its drawn width is 0.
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
  // The range on both axes is 0 to 200 − 84 = 116, so 500 comes down to 116 and −5 comes up to 0.
  Surface.ScrollTo(500, -5);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(116, 0));
  int x = 50, y = 50;
  Content(10, 10);
  // With content of 10 the upper limit is 10 − 100 = −90. The lower limit has to be applied last:
  // 50 goes to −90 and then to 0, while the other order would leave −90.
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
  // The window shows 84 rows, so at offset 200 these are rows 200 to 283. Each case starts again
  // from there, since the shorter move depends on where the view stands.
  Content(1000, 1000);
  for (const Case& c : cases) {
    Surface.ScrollTo(0, 200);
    // A QRect built from two corners includes both, so Bottom is the last row of the rectangle.
    // Aligning row 300 with the last visible row gives 300 − 83 = 217.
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
  // The D parts lie on the side of offset zero and the U parts on the far side, so mwScrollVD is
  // the arrow at the top and mwScrollVU the one at the bottom. A trailing 2 marks the track
  // between slider and arrow. The corner where the bars meet and points outside the window count
  // as content.
  const Case cases[] = {
      {50, 50, mwScroll},  {-1, 5, mwScroll},     {100, 5, mwScroll},    {90, 5, mwScrollVD},
      {90, 20, mwScrollV}, {90, 50, mwScrollVU2}, {90, 75, mwScrollVU},  {90, 90, mwScroll},
      {5, 90, mwScrollHD}, {20, 90, mwScrollH},   {50, 90, mwScrollHU2}, {75, 90, mwScrollHU},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Surface.GetMouseAction(c.X, c.Y), c.Expected) << c.X << "," << c.Y;
  // Half of the range 1000 − 84 = 916. The slider can travel 52 − 8 = 44 pixels, so it moves by
  // 22, from 16 to 38, and the points that hit it before now lie on the track in front of it.
  Surface.ScrollTo(458, 458);
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.SliderVY1, 38);
  EXPECT_EQ(Surface.GetMouseAction(90, 20), mwScrollVD2);
  EXPECT_EQ(Surface.GetMouseAction(20, 90), mwScrollHD2);
}

TEST_F(DImage, CtrlWheelZoomsOnlyWithEnableZoom) {
  Content(1000, 1000);
  Surface.ScrollTo(100, 100);
  // While zooming is off, a wheel turn with Ctrl is not passed on as a scroll either: zoom and
  // offset both stay.
  Surface.DoMouseWheel(Qt::ControlModifier, 120, {});
  EXPECT_EQ(Surface.Zoom(), 1);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(100, 100));
  Surface.SetEnableZoom(true);
  // Four notches double the zoom, which makes one notch a factor of about 1.19, the fourth root of
  // 2. That factor is not exact in binary, hence the comparison with a tolerance.
  for (int i = 0; i < 4; ++i)
    Surface.DoMouseWheel(Qt::ControlModifier, 120, {});
  EXPECT_NEAR(Surface.Zoom(), 2, 1e-9);
  for (int i = 0; i < 4; ++i)
    Surface.DoMouseWheel(Qt::ControlModifier, -120, {});
  EXPECT_NEAR(Surface.Zoom(), 1, 1e-9);
}

TEST_F(DImage, AltWheelDoesNothing) {
  Content(1000, 1000);
  // An offset of 100 leaves room in both directions, so a scroll either way would show and not be
  // hidden by the limits.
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
  // A line is 24 pixels and a notch is 120, so three lines move by 72: 200 − 72 = 128, and two
  // notches back give 200 + 144 = 344. A page is the visible 84, which gives 284 or 116. Shift
  // turns the notch into a page whatever the line count is.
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
    // The part of the surface under the mouse picks the axis: a part of the horizontal bar sends
    // the wheel to X, the content sends it to Y. Setting the field directly replaces a mouse move.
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
  // The middle of the 84 visible pixels is 42, so content pixel 142 is in the middle before the
  // change. Doubled it lies at 284, and 284 − 42 = 242 keeps it there. The way back is (242 + 42)
  // / 2 − 42 = 100.
  Surface.ChangeZoom(2);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(242, 242));
  EXPECT_EQ(changes, 1);
  Surface.ChangeZoom(0); // taken as 1
  EXPECT_EQ(Surface.Zoom(), 1);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(100, 100));
}

// From window to content, the offset is added, the sum divided by the zoom and the origin of the
// user area added: (0 + 40) / 2 + 10 = 30. GetPoint reverses this: (35 − 10) × 2 − 40 = 10.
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
  // A zoom other than 1 is set first, so that the 1 found afterwards must come from reading the
  // empty settings. The flag false reads and true writes.
  Surface.SetZoom(3);
  Surface.Serialize(ini, false);
  EXPECT_EQ(Surface.Zoom(), 1);
}

TEST_F(DImage, AZoomThatIsNotAPositiveNumberIsTakenAsOne) {
  Content(200, 100);
  // The four values need different checks: a nan fails every ordered comparison, so a test for
  // zoom <= 0 does not catch it, and inf passes that test as well.
  for (const char* stored : {"0", "-2", "nan", "inf"}) {
    SCOPED_TRACE(stored);
    TDIniFile ini;
    Surface.setObjectName(QStringLiteral("DImage1"));
    Surface.SetZoom(3);
    ini.WriteString(QStringLiteral("DImage1"), QStringLiteral("Zoom"), QString::fromLatin1(stored));
    Surface.Serialize(ini, false);
    EXPECT_EQ(Surface.Zoom(), 1);
    // SToL divides by the zoom, so a zoom of 0 or nan that slipped through would show up here as a
    // coordinate that is not finite.
    EXPECT_TRUE(std::isfinite(Surface.SToL(QPoint(10, 10)).x()));
  }
  Surface.ChangeZoom(-1);
  EXPECT_EQ(Surface.Zoom(), 1);
}

TEST_F(DImage, SettingsRoundTripAndStoredOffsetsAreClampedAtThePaint) {
  TDIniFile ini;
  Surface.setObjectName(QStringLiteral("DImage1"));
  Content(1000, 1000);
  Surface.SetZoom(1.5);
  // The mode is stored as the name of the enumerator, not as its number, so renaming dmCustom
  // would change the stored text that this test reads back.
  Surface.SetDisplayMode(dmCustom);
  Surface.Grate = true;
  Surface.Serialize(ini, true);
  EXPECT_EQ(ini.ReadString(QStringLiteral("DImage1"), QStringLiteral("DisplayMode"), {}),
            QStringLiteral("dmCustom"));

  TDImage other;
  // The object name is the section in the settings, so the second surface reads what the first one
  // wrote only if it carries the same name.
  other.setObjectName(QStringLiteral("DImage1"));
  other.Serialize(ini, false);
  EXPECT_EQ(other.Zoom(), 1.5);
  EXPECT_TRUE(other.Grate);

  // Reading may leave an offset beyond the content, because the limits are known only after a
  // layout. The fill brings it to 1000 × 1.5 − 84 = 1416.
  ini.WriteNum(QStringLiteral("DImage1"), QStringLiteral("OffsetX"), 99999);
  Surface.Serialize(ini, false);
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.GetImageOffset().x(), Surface.MaxOfsX);
}

TEST_F(DImage, AnExceptionInTheFillIsReportedAndTheBarsAreStillDrawn) {
  // The user area is set before the throw, so the layout that follows has content that needs both
  // bars. The exception has to end inside FillIfNeeded, as one that came out would fail the test.
  Surface.SetOnFill([](TDImage& Sender) {
    Sender.SetUserArea(QRect(0, 0, 1000, 1000));
    throw std::runtime_error("fill failed");
  });
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.ScrollBarVHeight, 84);
  EXPECT_EQ(Surface.ScrollBarHWidth, 84);
}

// Follows Qt's rules for mouse events: a move names no button of its own, and Buttons is the state
// after the event, so a release of the last button passes Qt::NoButton. The event is handled
// before the call returns.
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
  // The distance counts from the press point, including the part ignored so far: 50 − 40 = 10 and
  // 50 − 30 = 20. The content follows the hand, so moving left and up raises the offsets.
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
  // QKeyEvent flips the Shift bit when the key is Shift itself. An event built with
  // Qt::ShiftModifier would therefore report no Shift.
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
  // Built by hand because SendMouse sends no modifiers, and without Shift a press on the track
  // pages towards the point instead of jumping.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(90, 50), Surface.mapToGlobal(QPointF(90, 50)),
                    Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(&Surface, &press);
  // (50 − 16) × 916 / (84 − 32), rounded.
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(0, 599));
  SendMouse(Surface, QEvent::MouseButtonRelease, {90, 50}, Qt::NoButton);
}

TEST_F(DImage, FitModesFollowTheWindow) {
  Surface.SetUserArea(QRect(0, 0, 200, 50));
  // The zoom is the smaller of 100 / 200 and 100 / 50, so the whole content fits. For an empty
  // area the quotient would have no value, which is why the last zoom is kept.
  Surface.SetDisplayMode(dmFitImage);
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.Zoom(), 0.5);
  Surface.SetUserArea(QRect(0, 0, 0, 0)); // empty content: the zoom stays
  Surface.Invalidate();
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.Zoom(), 0.5);
}

// A surface that notes the clock at every line step; the auto-repeat's clock stands still
// except while the loop sleeps, and Sleeping may post events or jump the clock.
class RecordingImage : public TDImage {
public:
  // The time is noted before the scroll itself. Line and page steps go into the same list, so a
  // test can count steps whichever part of the bar was pressed.
  void ScrollLineY(int N) override {
    Steps.push_back(Now);
    TDImage::ScrollLineY(N);
  }
  void ScrollPageY(int N) override {
    Steps.push_back(Now);
    TDImage::ScrollPageY(N);
  }
  std::int64_t Now = 1000;
  std::vector<std::int64_t> Steps;
};

class AutoRepeat : public ::testing::Test {
protected:
  AutoRepeat() {
    Surface.ScrollBarHHeight = Surface.ScrollBarVWidth = 16;
    Surface.resize(100, 100);
    Surface.SetUserArea(QRect(0, 0, 1000, 1000));
    Surface.FillIfNeeded();
    // The first function tells the time, the second stands in for the sleep. Each sleep records
    // its length, moves the clock on by exactly that much and then hands the new time to Sleeping,
    // which can post events at a chosen moment. After 60 simulated seconds a release is posted to
    // end the loop.
    SetAutoRepeatClock([this] { return Surface.Now; },
                       [this](int Ms) {
                         Sleeps.push_back(Ms);
                         Surface.Now += Ms;
                         if (Sleeping)
                           Sleeping(Surface.Now);
                         // A loop that never ends is a failure, not a hang.
                         if (Surface.Now > Start + 60000)
                           Post(QEvent::MouseButtonRelease, {50, 50});
                       });
  }
  // The installed functions hold a pointer to this fixture, so they have to be gone before its
  // members are destroyed.
  ~AutoRepeat() override { SetAutoRepeatClock({}, {}); }

  void Post(QEvent::Type Type, QPoint At) {
    QEvent* event = nullptr;
    if (Type == QEvent::Leave)
      event = new QEvent(QEvent::Leave);
    else
      event = new QMouseEvent(Type, QPointF(At), Surface.mapToGlobal(QPointF(At)),
                              Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
    // postEvent takes ownership, so the event must come from the heap. It is delivered when the
    // loop next serves its messages, not in the middle of the sleep that posted it.
    QCoreApplication::postEvent(&Surface, event);
  }

  // Presses the left button at At; returns when the auto-repeat has ended.
  void Press(QPoint At) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(At), Surface.mapToGlobal(QPointF(At)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Surface, &press);
  }

  std::vector<std::int64_t> Relative() const {
    std::vector<std::int64_t> steps;
    for (const std::int64_t t : Surface.Steps)
      steps.push_back(t - Start);
    return steps;
  }

  RecordingImage Surface;
  // Has to equal the initial value of RecordingImage::Now, or the times from Relative would all be
  // shifted.
  const std::int64_t Start = 1000;
  std::vector<int> Sleeps;
  std::function<void(std::int64_t)> Sleeping;
};

TEST_F(AutoRepeat, AnArrowStepsAtOnceThenAfter400msThenEvery40msUntilTheRelease) {
  // Has to be set before Press, which does not return until the repeat is over. Steps are due at
  // 0, 400, 440 and 480 and are taken one millisecond later. The step at 481 still counts,
  // although the release is posted at that time.
  Sleeping = [this](std::int64_t Now) {
    if (Now - Start == 481)
      Post(QEvent::MouseButtonRelease, {90, 90});
  };
  Press({90, 80}); // the down arrow
  EXPECT_EQ(Relative(), (std::vector<std::int64_t>{1, 401, 441, 481}));
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(0, 4 * 24));
  EXPECT_EQ(Surface.MouseAction, mwNone);
  for (const int ms : Sleeps) {
    EXPECT_GE(ms, 1);
    EXPECT_LE(ms, 40);
  }
}

TEST_F(AutoRepeat, StepsMissedWhileMessagesWereServedComeInABurst) {
  Sleeping = [this](std::int64_t Now) {
    // The clock goes from 441 to 560, past the steps due at 440, 480 and 520. The loop makes up
    // for each of them instead of dropping them, hence three entries with the same time.
    if (Now - Start == 441)
      Surface.Now += 119; // the queue took this long once
    if (Surface.Steps.size() >= 5)
      Post(QEvent::MouseButtonRelease, {90, 90});
  };
  Press({90, 80});
  const std::vector<std::int64_t> steps = Relative();
  // The release is posted after the fifth step and further steps may come before it is served, so
  // a minimum is checked here and the first five times are compared.
  ASSERT_GE(steps.size(), 5u);
  // The step due at 440 and the two after it, all at once.
  EXPECT_EQ(std::vector<std::int64_t>(steps.begin(), steps.begin() + 5),
            (std::vector<std::int64_t>{1, 401, 560, 560, 560}));
}

TEST_F(AutoRepeat, MovingOffTheArrowInsideGoesOnAndLeavingTheControlStops) {
  Sleeping = [this](std::int64_t Now) {
    if (Now - Start == 41)
      Post(QEvent::MouseMove, {30, 30});
    // The next step would be taken at 481, so a leave at 480 arrives just in time to prevent it.
    if (Now - Start == 480)
      Post(QEvent::Leave, {});
  };
  Press({90, 80});
  EXPECT_EQ(Relative(), (std::vector<std::int64_t>{1, 401, 441}));
  EXPECT_EQ(Surface.MouseAction, mwNone);
}

TEST_F(AutoRepeat, ATrackPressStopsWhenTheSliderReachesThePressPoint) {
  // After nine pages the offset is 756 and the slider covers rows 52 to 59, just short of the
  // press at 60. The tenth page takes it over the point, and the loop ends without a release.
  Press({90, 60}); // below the slider, which runs from 16 to 23
  // Ten pages of 84 pixels bring the slider to rows 56 .. 63.
  EXPECT_EQ(Surface.Steps.size(), 10u);
  EXPECT_EQ(Surface.GetImageOffset(), QPoint(0, 840));
  EXPECT_LE(Surface.SliderVY1, 60);
  EXPECT_GE(Surface.SliderVY2, 60);
  EXPECT_EQ(Surface.MouseAction, mwNone);
}

TEST(AutoRepeatFreed, ASurfaceFreedByAMessageServedInTheLoopEndsItAtOnce) {
  std::int64_t now = 0;
  auto* surface = new TDImage;
  // Becomes null when the surface is destroyed, which lets the sleep function and the checks see
  // the deletion without touching the freed object.
  const QPointer<TDImage> watch(surface);
  surface->ScrollBarHHeight = surface->ScrollBarVWidth = 16;
  surface->resize(100, 100);
  surface->SetUserArea(QRect(0, 0, 1000, 1000));
  surface->FillIfNeeded();
  bool posted = false;
  int sleepsAfterFree = 0;
  SetAutoRepeatClock([&] { return now; },
                     [&](int Ms) {
                       now += Ms;
                       if (watch.isNull())
                         ++sleepsAfterFree;
                       if (!posted && now >= 41) {
                         posted = true;
                         // Queued, so the deletion runs while the loop serves its messages and not
                         // inside the sleep. The flag posted keeps it to one deletion, as the
                         // sleep function may be called again before the message is served.
                         QMetaObject::invokeMethod(
                             qApp, [surface] { delete surface; }, Qt::QueuedConnection);
                       }
                     });
  const QPointF at(90, 80);
  QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface, &press);
  // Both functions refer to locals of this test, so they must be removed before it returns.
  SetAutoRepeatClock({}, {});
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(sleepsAfterFree, 0);
}

TEST_F(DImage, ToClipboardPutsTheBufferAsShownWithItsBars) {
  Surface.SetOnFill([](TDImage& Sender) {
    Sender.SetUserArea(QRect(0, 0, 300, 300));
    Bar(Sender.Bitmap(), QRect(0, 0, 10, 10), Qt::red);
  });
  Surface.Invalidate();
  QApplication::clipboard()->clear();
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  // No fill is requested before the key press, so copying has to bring the invalid buffer up to
  // date itself. The red square then proves that the handler ran.
  QApplication::sendEvent(&Surface, &copy);
  const QImage copied = QApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(100, 100));
  EXPECT_EQ(copied.pixel(5, 5), qRgb(255, 0, 0));
  // The clipboard may hand the image back in another pixel format, so both sides are converted
  // before they are compared.
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
            Surface.Bitmap().convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(Surface.ScrollBarVHeight, 84); // the bars were drawn into what was copied
}

// A 4 × 3 picture whose pixel (x, y) has the colour (40x + 1, 40y + 1, 7).
QImage SmallPicture() {
  // No two pixels have the same colour, so a swapped row or column cannot go unnoticed.
  QImage picture(4, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      picture.setPixel(x, y, qRgb(40 * x + 1, 40 * y + 1, 7));
  return picture;
}

TEST_F(DImage, TheOwnerBitmapIsScaledWithoutSmoothingAndCentred) {
  Surface.SetUserBitmap(SmallPicture());
  Surface.SetZoom(4);
  // The window holds 100 / 4 = 25 units each way. Of the 21 spare columns 10 go to the left, so
  // the picture starts at pixel 40; of the 22 spare rows 11 go above, so it starts at 44. The
  // widened area fills the window exactly and needs no bars.
  Surface.FillIfNeeded();
  // 16 × 12 pixels in the middle of 100 × 100: widened by 21 and 22 units of 4 pixels.
  EXPECT_EQ(Surface.UserArea(), QRect(QPoint(-10, -11), QPoint(14, 13)));
  EXPECT_EQ(Surface.GetPoint(0, 0), QPoint(40, 44));
  const QImage& b = Surface.Bitmap();
  // Both opposite corners of each 4 × 4 block must have the exact source colour; smoothing would
  // mix in the neighbours there.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      for (const QPoint corner : {QPoint(0, 0), QPoint(3, 3)})
        EXPECT_EQ(b.pixel(QPoint(40 + 4 * x, 44 + 4 * y) + corner), qRgb(40 * x + 1, 40 * y + 1, 7))
            << x << "," << y;
  EXPECT_EQ(b.pixel(39, 50), Surface.Color().rgb());
  EXPECT_EQ(Surface.SToL(QPoint(45, 49)), QPointF(1.25, 1.25));
  EXPECT_EQ(Surface.HType, 0);
  EXPECT_EQ(Surface.VType, 0);

  Surface.Center = false;
  // Center is a plain field, so changing it does not ask for a new fill by itself.
  Surface.Invalidate();
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.UserArea(), QRect(0, 0, 4, 3));
  EXPECT_EQ(Surface.Bitmap().pixel(0, 0), qRgb(1, 1, 7));
}

TEST_F(DImage, TheGrateAppearsFromAZoomOfThree) {
  Surface.SetUserBitmap(SmallPicture());
  Surface.Center = false;
  Surface.Grate = true;
  Surface.GrateColor = 0x0000FF; // red, stored as 0x00BBGGRR
  for (const double zoom : {2.0, 3.0}) {
    Surface.SetZoom(zoom);
    Surface.FillIfNeeded();
    // The first window column of picture column 1. At zoom 2 it shows the picture; at zoom 3 it
    // carries the grid line, and column 4 beside it shows the picture again.
    const QRgb between = Surface.Bitmap().pixel(static_cast<int>(zoom), 1);
    if (zoom < 3)
      EXPECT_EQ(between, qRgb(41, 1, 7));
    else
      EXPECT_EQ(between, qRgb(255, 0, 0));
  }
  EXPECT_EQ(Surface.Bitmap().pixel(4, 1), qRgb(41, 1, 7));
}

TEST_F(DImage, AScrolledOwnerBitmapShowsThePixelsAtTheOffset) {
  QImage picture(200, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      picture.setPixel(x, y, qRgb(x, y, 7));
  // Coordinates stay below 256, so each colour tells which picture pixel was drawn. Window pixel
  // (40, 41) is ((40 + 51) / 2, (41 + 30) / 2) = (45.5, 35.5), that is picture pixel (45, 35).
  Surface.SetUserBitmap(picture);
  Surface.SetZoom(2);
  Surface.FillIfNeeded();
  Surface.ScrollTo(51, 30);
  Surface.FillIfNeeded();
  EXPECT_EQ(Surface.UserArea(), QRect(0, 0, 200, 200));
  // Scaled pixel 51 is the second half of picture column 25.
  EXPECT_EQ(Surface.Bitmap().pixel(0, 0), qRgb(25, 15, 7));
  EXPECT_EQ(Surface.Bitmap().pixel(1, 0), qRgb(26, 15, 7));
  EXPECT_EQ(Surface.Bitmap().pixel(40, 41), qRgb(45, 35, 7));
  EXPECT_EQ(Surface.SToL(QPoint(40, 41)), QPointF(45.5, 35.5));
}

TEST_F(DImage, FitImageFitsTheOwnerBitmap) {
  Surface.SetUserBitmap(NewBitmap(50, 25, Qt::darkGreen));
  Surface.SetDisplayMode(dmFitImage);
  Surface.FillIfNeeded();
  // The smaller of 100 / 50 and 100 / 25. The window is then 50 units high and the picture 25, so
  // 12 of the 25 spare units go above it, which is 24 rows.
  EXPECT_EQ(Surface.Zoom(), 2);
  // 100 × 50 in the middle, moved by whole content units of 2 pixels: rows 24 .. 73.
  EXPECT_EQ(Surface.Bitmap().pixel(50, 23), Surface.Color().rgb());
  EXPECT_EQ(Surface.Bitmap().pixel(50, 24), QColor(Qt::darkGreen).rgb());
  EXPECT_EQ(Surface.Bitmap().pixel(50, 73), QColor(Qt::darkGreen).rgb());
  EXPECT_EQ(Surface.Bitmap().pixel(50, 74), Surface.Color().rgb());
}

} // namespace
} // namespace tallyra
