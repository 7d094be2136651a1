/*
 * Draws a zoomable, scrollable surface into FBitmap and turns mouse, wheel and keys into offset
 * and zoom changes. Fill is the centre: it clamps the offsets, fits the zoom, draws FUserBitmap,
 * calls FOnFill, then lays out and paints the scroll bars. UpdateLayout derives the scaled size,
 * the bars and the scroll range from FUserArea and TargetZoom. Painting the bars also sets the
 * slider positions that GetMouseAction tests. MouseAction holds the part being used and MouseWhere
 * the part last found under the pointer; ScrollTo is the usual way to a new offset.
 */
#include "controls/uDImage.h"

#include "graphics/uDBitmap.h"
#include "log/uMsg.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <utility>

namespace tallyra {

namespace {

constexpr const char* DisplayModeNames[] = {"dmCustom", "dmFitImage", "dmFitWidth", "dmFitHeight"};

// The hook lives in a function-local static, so it exists from the first call on, whatever the
// start-up order; while it is empty, WheelScrollLines uses Qt's own setting.
std::function<int()>& WheelLinesHook() {
  static std::function<int()> hook;
  return hook;
}

int WheelScrollLines() {
  return WheelLinesHook() ? WheelLinesHook()() : QApplication::wheelScrollLines();
}

// Replaceable time source and sleep for AutoRepeat. Each empty member falls back on its own, so
// replacing TickCount alone still sleeps in real time.
struct TRepeatClock {
  std::function<std::int64_t()> TickCount;
  std::function<void(int)> Sleep;
};

TRepeatClock& RepeatClock() {
  static TRepeatClock clock;
  return clock;
}

std::int64_t RepeatTickCount() {
  if (RepeatClock().TickCount)
    return RepeatClock().TickCount();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void RepeatSleep(int Milliseconds) {
  if (RepeatClock().Sleep)
    RepeatClock().Sleep(Milliseconds);
  else
    QThread::msleep(static_cast<unsigned long>(Milliseconds));
}

// Casting an out-of-range floating value to int is undefined, hence the clamp. NaN needs its own
// test because std::clamp would hand it back unchanged.
int ClampToInt(long double Value) {
  constexpr long double low = std::numeric_limits<int>::min();
  constexpr long double high = std::numeric_limits<int>::max();
  if (std::isnan(Value))
    return 0;
  return static_cast<int>(std::clamp(Value, low, high));
}

// Nearest integer, halves to even (the default rounding mode).
int RoundEven(long double Value) {
  return ClampToInt(std::nearbyint(Value));
}
// Nearest integer, halves away from zero.
int RoundAway(long double Value) {
  return ClampToInt(std::round(Value));
}
// Numerator / Denominator rounded half away from zero; 0 for a zero denominator.
int RoundDiv(std::int64_t Numerator, std::int64_t Denominator) {
  if (Denominator == 0)
    return 0;
  return RoundAway(static_cast<long double>(Numerator) / static_cast<long double>(Denominator));
}

// Both tests rely on the order of TMouseAction: the horizontal parts in one run up to mwScrollHU2,
// the vertical ones after it up to mwScrollVU2.
bool IsHorizontalPart(TMouseAction Part) {
  return Part >= mwScrollH && Part <= mwScrollHU2;
}
bool IsScrollBarPart(TMouseAction Part) {
  return Part >= mwScrollH && Part <= mwScrollVU2;
}

// Cursor 1, the open hand, and cursor 2, the closed one: the program's own pictures, or the
// platform's hands when the pictures are missing.
QCursor LoadHandCursor(const char* Name, Qt::CursorShape Fallback) {
  const QImage picture = LoadPicture(GraphicsFolder + Name);
  if (picture.isNull())
    return QCursor(Fallback);
  return QCursor(QPixmap::fromImage(picture), picture.width() / 2, picture.height() / 2);
}

QCursor HandCursor(bool Closed) {
  static const QCursor open = LoadHandCursor("HandPoint.png", Qt::OpenHandCursor);
  static const QCursor closed = LoadHandCursor("HandPointDown.png", Qt::ClosedHandCursor);
  return Closed ? closed : open;
}

} // namespace

const TEnumInfo DisplayModeInfo{"TDisplayMode", DisplayModeNames};

void SetWheelScrollLinesHook(std::function<int()> Hook) {
  WheelLinesHook() = std::move(Hook);
}

void SetAutoRepeatClock(std::function<std::int64_t()> TickCount,
                        std::function<void(int Milliseconds)> Sleep) {
  RepeatClock().TickCount = std::move(TickCount);
  RepeatClock().Sleep = std::move(Sleep);
}

TDImage::TDImage(QWidget* Parent) : TDWinControl(Parent) {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  ScrollBarHHeight = ScrollBarVWidth = std::max(extent, 1);
  FColor = palette().color(QPalette::Dark);
  setFocusPolicy(Qt::StrongFocus);
  // Move events are wanted without a pressed button too, since MouseWhere and the cursor follow
  // the pointer.
  setMouseTracking(true);
}

// A zoom that is not a positive finite number (a damaged settings file, a zero from a
// caller) would divide by zero in SToL and make every size meaningless: it is taken as 1.
static double SaneZoom(double Value) {
  return std::isfinite(Value) && Value > 0 ? Value : 1;
}

// Leaves the offsets alone and does not call FOnZoomChange, unlike ChangeZoom; the offsets are
// brought into range by the next Fill.
void TDImage::SetZoom(double Value) {
  Value = SaneZoom(Value);
  if (Value == TargetZoom)
    return;
  TargetZoom = ActualZoom = Value;
  UpdateLayout();
  Invalidate();
}

// Asks for no repaint, because ApplyDisplayMode also calls it in the middle of Fill; the other
// callers follow it with Invalidate.
void TDImage::ChangeZoom(double Value) {
  const double z = SaneZoom(Value);
  if (z == TargetZoom)
    return;
  const long double halfW = FNowMaxWidth / 2.0L, halfH = FNowMaxHeight / 2.0L;
  // Keeps the content at the centre of the visible area in place. With 400 visible pixels, offset
  // 100 and zoom going from 1 to 2, 2 * (100 + 200) / 1 - 200 = 400 before the clamp: the scaled
  // point 300, now 600, is still 200 pixels from the left.
  FOfsX = RoundEven(z * (FOfsX + halfW) / TargetZoom - halfW);
  FOfsY = RoundEven(z * (FOfsY + halfH) / TargetZoom - halfH);
  TargetZoom = ActualZoom = z;
  OffsetRange(FOfsX, FOfsY);
  if (FOnZoomChange)
    FOnZoomChange(*this);
}

void TDImage::FitImage() {
  if (UserWidth2 > 0 && UserHeight2 > 0) {
    // The smaller ratio lets the whole content fit: 800 by 400 units in a 400 by 400 window give
    // min(1, 0.5) = 0.5. FDisplayMode stays as it is, so this is a single fit.
    ChangeZoom(std::min(static_cast<double>(height()) / UserHeight2,
                        static_cast<double>(width()) / UserWidth2));
    Invalidate();
  }
}

// Only recomputes the layout, without Invalidate: Fill and DrawUserBitmap call it while the
// surface is being drawn.
void TDImage::SetUserArea(const QRect& Value) {
  if (Value == FUserArea)
    return;
  FUserArea = Value;
  UpdateLayout();
}

void TDImage::SetDisplayMode(TDisplayMode Value) {
  if (Value == FDisplayMode)
    return;
  FDisplayMode = Value;
  ApplyDisplayMode();
  Invalidate();
}

// Runs in every Fill, so the fitting modes adapt to the size the window has then; dmCustom keeps
// the chosen zoom. The size tests keep an empty area from causing a division by zero.
void TDImage::ApplyDisplayMode() {
  switch (FDisplayMode) {
  case dmCustom:
    break;
  case dmFitImage:
    if (UserWidth2 > 0 && UserHeight2 > 0)
      ChangeZoom(std::min(static_cast<double>(height()) / UserHeight2,
                          static_cast<double>(width()) / UserWidth2));
    break;
  case dmFitWidth:
    if (UserWidth2 != 0)
      ChangeZoom(static_cast<double>(FNowMaxWidth) / UserWidth2);
    break;
  case dmFitHeight:
    if (UserHeight2 != 0)
      ChangeZoom(static_cast<double>(FNowMaxHeight) / UserHeight2);
    break;
  }
}

void TDImage::SetHotTrack(bool Value) {
  if (FHotTrack == Value)
    return;
  FHotTrack = Value;
  Invalidate();
}

void TDImage::SetAreaCursor(const QCursor& Value) {
  FAreaCursor = Value;
  UpdateCursor();
}

// The limit 0 is applied last, so content smaller than the visible area, whose upper limit is
// negative, ends at 0.
void TDImage::OffsetRange(int& NOfsX, int& NOfsY) const {
  NOfsX = std::max(std::min(NOfsX, UserWidth - FNowMaxWidth), 0);
  NOfsY = std::max(std::min(NOfsY, UserHeight - FNowMaxHeight), 0);
}

void TDImage::ScrollTo(int NOfsX, int NOfsY) {
  OffsetRange(NOfsX, NOfsY);
  // Compared after the clamp, so pushing further at an end causes no repaint.
  if (NOfsX == FOfsX && NOfsY == FOfsY)
    return;
  FOfsX = NOfsX;
  FOfsY = NOfsY;
  Invalidate();
}

void TDImage::OffsetOnRect(const QRect& Rect) {
  // Works per axis in scaled pixels: a range fully visible, or reaching past both ends, stays;
  // otherwise the smaller of two shifts aligns its first or last pixel. Offset 100 with 200
  // visible and the range 350 to 369 gives shifts 250 and 70, hence 170, which shows 170 to 369.
  const auto move = [](int Offset, int Visible, int First, int Last) {
    if ((First >= Offset && Last < Offset + Visible) || (First < Offset && Last > Offset + Visible))
      return Offset;
    const std::int64_t d1 = std::int64_t{First} - Offset;
    const std::int64_t d2 = std::int64_t{Last} - Offset - Visible + 1;
    return ClampToInt(Offset + (std::llabs(d1) < std::llabs(d2) ? d1 : d2));
  };
  ScrollTo(move(FOfsX, FNowMaxWidth, Rect.left(), Rect.right()),
           move(FOfsY, FNowMaxHeight, Rect.top(), Rect.bottom()));
}

void TDImage::ScrollPageY(int N) {
  // Long double arithmetic keeps a large N from overflowing int; ClampToInt and ScrollTo then cut
  // the result to the range.
  ScrollTo(FOfsX, ClampToInt(FOfsY + static_cast<long double>(N) * FNowMaxHeight));
}

void TDImage::ScrollPageX(int N) {
  ScrollTo(ClampToInt(FOfsX + static_cast<long double>(N) * FNowMaxWidth), FOfsY);
}

void TDImage::ScrollLineY(int N) {
  ScrollTo(FOfsX, ClampToInt(FOfsY + 24.0L * N));
}

void TDImage::ScrollLineX(int N) {
  ScrollTo(ClampToInt(FOfsX + 24.0L * N), FOfsY);
}

void TDImage::CursorDownUp(int N) {
  ScrollLineY(N);
}

void TDImage::ScrollHome() {
  ScrollTo(FOfsX, 0);
}

void TDImage::ScrollEnd() {
  ScrollTo(FOfsX, MaxOfsY);
}

// Turns a window pixel into content units: with offset 50, zoom 2 and area left -10, pixel 40
// becomes 90 / 2 - 10 = 35.
QPointF TDImage::SToL(QPoint P) const {
  return {(P.x() + FOfsX) / ActualZoom + FUserArea.left(),
          (P.y() + FOfsY) / ActualZoom + FUserArea.top()};
}

int TDImage::GetPosX(int X) const {
  return RoundEven((X - static_cast<long double>(FUserArea.left())) * ActualZoom - FOfsX) +
         CenterOffset.x();
}

int TDImage::GetPosY(int Y) const {
  return RoundEven((Y - static_cast<long double>(FUserArea.top())) * ActualZoom - FOfsY) +
         CenterOffset.y();
}

QPointF TDImage::GetFloPoint(double X, double Y) const {
  return {(X - FUserArea.left()) * ActualZoom - FOfsX + CenterOffset.x(),
          (Y - FUserArea.top()) * ActualZoom - FOfsY + CenterOffset.y()};
}

// UserWidth2 and UserHeight2 are content units, UserWidth and UserHeight scaled pixels. The two
// bars depend on each other, as each takes room from the other axis. In a 100 by 100 window with
// bars of 16, content of 90 by 200 first gives HType 2; the needed vertical bar then leaves only
// 84 across, so HType becomes 1.
void TDImage::UpdateLayout() {
  const int w = width(), h = height();
  const int tv = ScrollBarVWidth, th = ScrollBarHHeight;
  UserWidth2 = FUserArea.right() - FUserArea.left() + 1;
  UserHeight2 = FUserArea.bottom() - FUserArea.top() + 1;
  UserWidth = RoundEven(static_cast<long double>(UserWidth2) * TargetZoom);
  UserHeight = RoundEven(static_cast<long double>(UserHeight2) * TargetZoom);
  // 2: the content fits across only while there is no vertical bar.
  HType = w < UserWidth ? 1 : (w - tv < UserWidth ? 2 : 0);
  if (h < UserHeight) {
    VType = 1;
    if (HType == 2)
      HType = 1;
  } else if (h - th < UserHeight) {
    // Content of 90 by 90 in that window fits only if neither bar is shown, so both stay off; with
    // a horizontal bar already needed, the vertical one is needed too.
    if (HType == 1) {
      VType = 1;
    } else {
      VType = 0;
      HType = 0;
    }
  } else {
    VType = 0;
    if (HType == 2)
      HType = 0;
  }
  // By now HType and VType are only 0 or 1 and can serve as factors. MaxOfsX and MaxOfsY go
  // negative when the content is smaller than the visible area.
  FNowMaxWidth = w - VType * tv;
  FNowMaxHeight = h - HType * th;
  MaxOfsX = UserWidth - FNowMaxWidth;
  MaxOfsY = UserHeight - FNowMaxHeight;
}

// Uses the slider positions of the last drawing, so the surface must be up to date. The HD and VD
// parts lower the offset, the HU and VU parts raise it. A point outside the window, or in the
// corner where both bars meet, counts as mwScroll; mwNone is never returned, so after a release
// MouseWhere differs from MouseAction.
TMouseAction TDImage::GetMouseAction(int X, int Y) const {
  const int w = width(), h = height();
  const int tv = ScrollBarVWidth, th = ScrollBarHHeight;
  if (X < 0 || X >= w || Y < 0 || Y >= h)
    return mwScroll;
  TMouseAction r = mwScroll;
  // A bar whose room is reserved but which was too short to be drawn has no parts.
  if (VType != 0 && ScrollBarVHeight > 0 && X >= w - tv) {
    if (Y < th)
      r = mwScrollVD;
    else if (Y < SliderVY1)
      r = mwScrollVD2;
    else if (Y <= SliderVY2)
      r = mwScrollV;
    else if (Y < ScrollBarVHeight - th)
      r = mwScrollVU2;
    else if (Y < ScrollBarVHeight)
      r = mwScrollVU;
    else
      r = mwScroll;
  }
  if (HType != 0 && ScrollBarHWidth > 0 && Y >= h - th) {
    if (X < tv)
      return mwScrollHD;
    if (X < SliderHX1)
      return mwScrollHD2;
    if (X <= SliderHX2)
      return mwScrollH;
    if (X < ScrollBarHWidth - tv)
      return mwScrollHU2;
    if (X < ScrollBarHWidth)
      return mwScrollHU;
  }
  return r;
}

void TDImage::UpdateCursor() {
  if (IsScrollBarPart(MouseWhere)) {
    setCursor(Qt::ArrowCursor);
    return;
  }
  const bool canScroll =
      (FHandScroll || FShiftState.testFlag(Qt::ShiftModifier)) && (MaxOfsX > 0 || MaxOfsY > 0);
  if (canScroll)
    setCursor(HandCursor(MouseL));
  else
    setCursor(FAreaCursor);
}

bool TDImage::DoMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta, QPoint) {
  if (Shift.testFlag(Qt::ControlModifier)) {
    if (FEnableZoom) {
      // dmCustom must replace a fitting mode first, or the next Fill would fit the zoom again and
      // undo this step.
      FDisplayMode = dmCustom;
      // Four notches double the zoom, since the step is the fourth root of 2.
      const double step = std::pow(2.0, 0.25);
      ChangeZoom(WheelDelta > 0 ? TargetZoom * step : TargetZoom / step);
      Invalidate();
    }
    return true;
  }
  if (Shift.testFlag(Qt::AltModifier))
    return true;
  const int lines = WheelScrollLines();
  const bool horizontal = IsHorizontalPart(MouseWhere);
  if (Shift.testFlag(Qt::ShiftModifier) || lines == WheelPageScroll) {
    // A usual wheel notch is 120 units, and turning it forward scrolls back: delta -240 gives 2
    // pages, while less than a whole notch gives none.
    const int pages = -WheelDelta / 120;
    if (horizontal)
      ScrollPageX(pages);
    else
      ScrollPageY(pages);
    return true;
  }
  // With 3 lines per notch, delta 120 gives 3 steps of 24 pixels and a finer delta of 40 gives 1;
  // fractions of a step are dropped.
  const std::int64_t steps = std::int64_t{lines} * std::llabs(WheelDelta) / 120;
  const int direction = WheelDelta > 0 ? -1 : 1;
  for (std::int64_t i = 0; i < steps && WheelDelta != 0; ++i) {
    if (horizontal)
      ScrollLineX(direction);
    else
      ScrollLineY(direction);
  }
  return true;
}

void TDImage::Serialize(TDIniFile& IniFile, bool Save) {
  const QWidget* parent = parentWidget();
  const QString section =
      parent != nullptr ? parent->objectName() + u'.' + objectName() : objectName();
  // Loading goes through a local value so that SetZoom can replace a bad number. The offsets are
  // read straight into their fields; the next Fill clamps them and applies the display mode.
  long double zoom = Save ? TargetZoom : 1;
  IniFile.RWNum(section, QStringLiteral("Zoom"), zoom, Save);
  if (!Save)
    SetZoom(static_cast<double>(zoom));
  IniFile.RWNum(section, QStringLiteral("OffsetX"), FOfsX, Save);
  IniFile.RWNum(section, QStringLiteral("OffsetY"), FOfsY, Save);
  IniFile.RWEnum(section, DisplayModeInfo, FDisplayMode, Save);
  IniFile.RWBool(section, QStringLiteral("Center"), Center, Save);
  IniFile.RWBool(section, QStringLiteral("Grate"), Grate, Save);
  IniFile.RWNum(section, QStringLiteral("GrateColor"), GrateColor, Save);
  if (!Save)
    Invalidate();
}

void TDImage::ToClipboard() {
  // Brings FBitmap up to date first; the copy is the visible surface, drawn scroll bars included,
  // not the whole picture.
  FillIfNeeded();
  if (!FBitmap.isNull())
    QApplication::clipboard()->setImage(FBitmap);
}

void TDImage::Fill() {
  OffsetRange(FOfsX, FOfsY);
  TDWinControl::Fill();
  // With zooming on there is no extra offset, so SToL and GetFloPoint are opposites apart from
  // rounding.
  if (FEnableZoom)
    CenterOffset = QPoint();
  // The picture is the content before the display mode fits the zoom to it.
  if (!FUserBitmap.isNull())
    SetUserArea(FUserBitmap.rect());
  ApplyDisplayMode();
  if (!FUserBitmap.isNull())
    DrawUserBitmap();
  if (FOnFill) {
    // Qt does not support exceptions leaving event handlers, and Fill can run inside one, so
    // errors of the handler are reported here and the bars are still drawn.
    try {
      FOnFill(*this);
    } catch (const std::exception& e) {
      ReportException(e, this);
    } catch (...) {
      ReportException(QStringLiteral("Unknown exception"), "TDImage");
    }
  }
  // The handler may have changed the area or zoom; the bars need the final layout and go on last,
  // above the content.
  UpdateLayout();
  if (FBitmap.isNull())
    return;
  DrawScrollBarH();
  DrawScrollBarV();
}

void TDImage::SetUserBitmap(const QImage& Value) {
  FUserBitmap = Value;
  Invalidate();
}

void TDImage::DrawUserBitmap() {
  UpdateLayout();
  const double zoom = ActualZoom;
  if (FBitmap.isNull() || !(zoom > 0))
    return;
  if (Center) {
    // A picture smaller than the visible area is widened on both sides by content units
    // that still fit, so every mapping between window and content stays the usual one.
    const auto widen = [zoom](int Visible, int Scaled, int Size, int& First, int& Last) {
      // For 400 visible pixels, zoom 2 and a picture 101 wide, room is 200 and extra 99, so the
      // area runs from -49 to 150: 200 units, with the odd one on the far side.
      const auto room = static_cast<std::int64_t>(std::floor(Visible / zoom));
      if (Scaled >= Visible || room <= Size)
        return;
      const auto extra = static_cast<int>(std::min<std::int64_t>(room - Size, 1 << 30));
      First = -(extra / 2);
      Last = Size - 1 + (extra - extra / 2);
    };
    QRect area = FUserBitmap.rect();
    int left = 0, right = area.right(), top = 0, bottom = area.bottom();
    widen(FNowMaxWidth, UserWidth, FUserBitmap.width(), left, right);
    widen(FNowMaxHeight, UserHeight, FUserBitmap.height(), top, bottom);
    area.setCoords(left, top, right, bottom);
    SetUserArea(area);
    OffsetRange(FOfsX, FOfsY);
  }
  // Window pixel of the picture's top-left corner; picture pixel (x, y) covers the zoom's
  // square from there, as GetPosX and GetPosY place it.
  const int originX = RoundEven(-FUserArea.left() * static_cast<long double>(zoom)) - OfsX();
  const int originY = RoundEven(-FUserArea.top() * static_cast<long double>(zoom)) - OfsY();
  const QRect visible(0, 0, FNowMaxWidth, FNowMaxHeight);
  // Only the picture's pixels that reach the visible area are scaled.
  const int firstX = std::max(static_cast<int>(std::floor(-originX / zoom)), 0);
  const int firstY = std::max(static_cast<int>(std::floor(-originY / zoom)), 0);
  // With origin -25, zoom 10 and 100 visible pixels, columns 2 to 13 of a wide picture are taken;
  // the clip rectangle cuts what sticks out.
  const int lastX = std::min(static_cast<int>(std::ceil((FNowMaxWidth - originX) / zoom)),
                             FUserBitmap.width() - 1);
  const int lastY = std::min(static_cast<int>(std::ceil((FNowMaxHeight - originY) / zoom)),
                             FUserBitmap.height() - 1);
  if (firstX > lastX || firstY > lastY)
    return;
  // Both edges of a pixel come from the same rounding, so neighbours meet without gap or overlap:
  // at zoom 1.5, pixels 0, 1 and 2 start at 0, 2 and 3 from the origin.
  const auto placeX = [&](int X) {
    return originX + RoundEven(X * static_cast<long double>(zoom));
  };
  const auto placeY = [&](int Y) {
    return originY + RoundEven(Y * static_cast<long double>(zoom));
  };
  QPainter canvas(&FBitmap);
  canvas.setClipRect(visible);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect source(QPoint(firstX, firstY), QPoint(lastX, lastY));
  const QRect target(QPoint(placeX(firstX), placeY(firstY)),
                     QPoint(placeX(lastX + 1) - 1, placeY(lastY + 1) - 1));
  canvas.drawImage(target, FUserBitmap, source);
  // Only one painter may be active on an image, so this one ends before Bar draws on FBitmap.
  canvas.end();
  // Grid lines are one pixel wide; at zoom 2 they would hide half the width of a picture pixel.
  if (!Grate || zoom < 3)
    return;
  // GrateColor is stored as 0x00BBGGRR.
  const QColor grate(GrateColor & 0xFF, (GrateColor >> 8) & 0xFF, (GrateColor >> 16) & 0xFF);
  for (int x = firstX; x <= lastX + 1; ++x)
    Bar(FBitmap,
        QRect(QPoint(placeX(x), target.top()), QPoint(placeX(x), target.bottom()))
            .intersected(visible),
        grate);
  for (int y = firstY; y <= lastY + 1; ++y)
    Bar(FBitmap,
        QRect(QPoint(target.left(), placeY(y)), QPoint(target.right(), placeY(y)))
            .intersected(visible),
        grate);
}

// --- Scroll bars ---

void TDImage::DrawArrowButton(const QRect& Rect, int Direction, TMouseAction Part) {
  const QPalette& colours = palette();
  const bool pressed = MouseAction == Part;
  QColor face = colours.color(QPalette::Button);
  if (FHotTrack && MouseWhere == Part && !pressed)
    face = LighterColor(face);
  Bar(FBitmap, Rect, face);
  if (pressed)
    ShadedBorder(FBitmap, Rect, colours.color(QPalette::Dark), colours.color(QPalette::Light));
  else
    ShadedBorder(FBitmap, Rect, colours.color(QPalette::Light), colours.color(QPalette::Dark));
  QPainter canvas(&FBitmap);
  const QColor ink = colours.color(QPalette::ButtonText);
  canvas.setPen(ink);
  canvas.setBrush(ink);
  const QPoint c = Rect.center() + (pressed ? QPoint(1, 1) : QPoint());
  const int s = std::max(std::min(Rect.width(), Rect.height()) / 4, 1);
  QPolygon arrow;
  switch (Direction) {
  case 0: // left
    arrow << QPoint(c.x() - s / 2, c.y()) << QPoint(c.x() + s / 2, c.y() - s)
          << QPoint(c.x() + s / 2, c.y() + s);
    break;
  case 1: // right
    arrow << QPoint(c.x() + s / 2, c.y()) << QPoint(c.x() - s / 2, c.y() - s)
          << QPoint(c.x() - s / 2, c.y() + s);
    break;
  case 2: // up
    arrow << QPoint(c.x(), c.y() - s / 2) << QPoint(c.x() - s, c.y() + s / 2)
          << QPoint(c.x() + s, c.y() + s / 2);
    break;
  default: // down
    arrow << QPoint(c.x(), c.y() + s / 2) << QPoint(c.x() - s, c.y() - s / 2)
          << QPoint(c.x() + s, c.y() - s / 2);
    break;
  }
  canvas.drawPolygon(arrow);
}

void TDImage::DrawTrack(const QRect& Rect, bool Horizontal, TMouseAction Part) {
  if (Rect.width() <= 0 || Rect.height() <= 0)
    return;
  const QColor bar = palette().color(QPalette::Button);
  Bar(FBitmap, Rect, MouseAction == Part ? palette().color(QPalette::Highlight) : bar);
  if (Horizontal) {
    Bar(FBitmap, QRect(Rect.left(), Rect.top(), Rect.width(), 1), DarkerColor(bar));
    Bar(FBitmap, QRect(Rect.left(), Rect.bottom(), Rect.width(), 1), LighterColor(bar));
  } else {
    Bar(FBitmap, QRect(Rect.left(), Rect.top(), 1, Rect.height()), DarkerColor(bar));
    Bar(FBitmap, QRect(Rect.right(), Rect.top(), 1, Rect.height()), LighterColor(bar));
  }
}

void TDImage::DrawSlider(const QRect& Rect, bool Horizontal, TMouseAction Part) {
  const QPalette& colours = palette();
  const bool hot = FHotTrack && MouseWhere == Part && !MouseL;
  const QColor from = hot ? QColor(253, 255, 255) : QColor(214, 230, 255);
  const QColor to = hot ? QColor(185, 218, 251) : QColor(174, 195, 241);
  if (Horizontal) {
    GradientV(FBitmap, Rect, from, to);
  } else {
    // The vertical slider is shaded from left to right, one column at a time. At least 1 step
    // keeps a one-pixel width from dividing by zero.
    const int steps = std::max(Rect.width() - 1, 1);
    for (int i = 0; i < Rect.width(); ++i) {
      const auto mix = [&](int A, int B) { return A + (B - A) * i / steps; };
      Bar(FBitmap, QRect(Rect.left() + i, Rect.top(), 1, Rect.height()),
          QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                 mix(from.blue(), to.blue())));
    }
  }
  if (MouseAction == Part)
    ShadedBorder(FBitmap, Rect, colours.color(QPalette::Dark), colours.color(QPalette::Light));
  else
    ShadedBorder(FBitmap, Rect, colours.color(QPalette::Light), colours.color(QPalette::Dark));
}

void TDImage::DrawScrollBarH() {
  const int h = height(), tv = ScrollBarVWidth, th = ScrollBarHHeight;
  if (!(UserWidth > 0 && HType == 1 && 2 * th < FNowMaxWidth && 2 * tv < FNowMaxWidth)) {
    // Zero width tells GetMouseAction that the bar has no parts, though its room stays reserved.
    ScrollBarHWidth = 0;
    return;
  }
  ScrollBarHWidth = FNowMaxWidth;
  const int top = h - th;
  DrawArrowButton(QRect(0, top, tv, th), 0, mwScrollHD);
  DrawArrowButton(QRect(FNowMaxWidth - tv, top, tv, th), 1, mwScrollHU);
  const int track = FNowMaxWidth - 2 * tv;
  // The slider is to the track as the visible part is to the content, but never shorter than th /
  // 2. For 200 visible of 800 and arrows of 16, the track is 168 and the length 42. At the
  // greatest offset, 600, the slider starts at 16 + 126 * 600 / 600 = 142 and ends at 183, right
  // before the arrow button at 184.
  const int length =
      std::max(static_cast<int>(std::int64_t{FNowMaxWidth} * track / UserWidth), th / 2);
  SliderHX1 = tv + RoundDiv(std::int64_t{track - length} * FOfsX, UserWidth - FNowMaxWidth);
  SliderHX2 = SliderHX1 + length - 1;
  DrawTrack(QRect(tv, top, SliderHX1 - tv, th), true, mwScrollHD2);
  DrawTrack(QRect(SliderHX2 + 1, top, FNowMaxWidth - tv - SliderHX2 - 1, th), true, mwScrollHU2);
  DrawSlider(QRect(SliderHX1, top + 1, length, th - 2), true, mwScrollH);
  const int c = (SliderHX1 + SliderHX2) / 2;
  const QColor grip(238, 244, 254);
  // A bar of 16 gives step 3, gripWidth 1 and a shift of 1, so the marks start at c - 4, c - 1 and
  // c + 2, each 2 pixels wide because the rectangle's corners are inclusive.
  const int step = RoundAway(th / 6.0L);
  const int gripWidth = RoundAway(th / 12.0L);
  for (const int offset : {-step, 0, step}) {
    const int s = c + offset - RoundAway(th / 24.0L);
    Bar(FBitmap, QRect(QPoint(s, top + 4), QPoint(s + gripWidth, h - 4)), grip);
  }
}

void TDImage::DrawScrollBarV() {
  const int w = width(), tv = ScrollBarVWidth, th = ScrollBarHHeight;
  if (!(UserHeight > 0 && VType == 1 && 2 * tv < FNowMaxHeight && 2 * th < FNowMaxHeight)) {
    ScrollBarVHeight = 0;
    return;
  }
  ScrollBarVHeight = FNowMaxHeight;
  const int left = w - tv;
  DrawArrowButton(QRect(left, 0, tv, th), 2, mwScrollVD);
  DrawArrowButton(QRect(left, FNowMaxHeight - th, tv, th), 3, mwScrollVU);
  const int track = FNowMaxHeight - 2 * th;
  const int length =
      std::max(static_cast<int>(std::int64_t{FNowMaxHeight} * track / UserHeight), tv / 2);
  const std::int64_t room = UserHeight - FNowMaxHeight;
  // The same proportion as in DrawScrollBarH, here with the fraction dropped; a scroll range of
  // zero puts the slider at the start of the track.
  SliderVY1 = th + (room != 0 ? static_cast<int>(std::int64_t{track - length} * FOfsY / room) : 0);
  SliderVY2 = SliderVY1 + length - 1;
  DrawTrack(QRect(left, th, tv, SliderVY1 - th), false, mwScrollVD2);
  DrawTrack(QRect(left, SliderVY2 + 1, tv, FNowMaxHeight - th - SliderVY2 - 1), false, mwScrollVU2);
  DrawSlider(QRect(left + 1, SliderVY1, tv - 2, length), false, mwScrollV);
  const int c = (SliderVY1 + SliderVY2) / 2;
  const QColor grip(238, 244, 254);
  const int step = RoundAway(tv / 6.0L);
  const int gripHeight = RoundAway(tv / 12.0L);
  for (const int offset : {-step, 0, step}) {
    const int s = c + offset - RoundAway(tv / 24.0L);
    Bar(FBitmap, QRect(QPoint(left + 4, s), QPoint(w - 4, s + gripHeight)), grip);
  }
}

// --- Mouse and keyboard ---

void TDImage::RepeatStep() {
  switch (MouseAction) {
  case mwScrollHD:
    ScrollTo(FOfsX - 24, FOfsY);
    break;
  case mwScrollHU:
    ScrollTo(FOfsX + 24, FOfsY);
    break;
  case mwScrollHD2:
    ScrollTo(FOfsX - FNowMaxWidth, FOfsY);
    break;
  case mwScrollHU2:
    ScrollTo(FOfsX + FNowMaxWidth, FOfsY);
    break;
  case mwScrollVD:
    ScrollLineY(-1);
    break;
  case mwScrollVU:
    ScrollLineY(1);
    break;
  case mwScrollVD2:
    ScrollPageY(-1);
    break;
  case mwScrollVU2:
    ScrollPageY(1);
    break;
  default:
    break;
  }
}

// Runs a message loop inside the mouse press. A release sets MouseAction to mwNone and leaving the
// window sets MouseWhere to it; either makes the two differ and ends the loop, as does the slider
// reaching the press point. False means the control was destroyed meanwhile, and the caller must
// then not touch any member.
bool TDImage::AutoRepeat() {
  // The first step comes as soon as the clock moves on from the press, the second 400 ms
  // after it, then one every 40 ms; steps missed while the messages were served follow in a
  // burst.
  const QPointer<TDImage> alive(this);
  std::int64_t due = RepeatTickCount();
  bool first = true;
  while (MouseWhere == MouseAction) {
    while (RepeatTickCount() > due) {
      RepeatStep();
      UpdateLayout();
      // The slider moved: the press point is tested against its new place.
      FillIfNeeded();
      MouseWhere = GetMouseAction(MouseX, MouseY);
      due += first ? 400 : 40;
      first = false;
      if (MouseWhere != MouseAction)
        break;
    }
    if (MouseWhere != MouseAction)
      break;
    // Paints, the release and the leaving of the mouse arrive here.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (alive.isNull())
      return false;
    if (MouseWhere != MouseAction)
      break;
    // The wait is at most 40 ms at a time, so events are still served during the first 400 ms.
    const std::int64_t now = RepeatTickCount();
    // Also when the clock stands exactly at the due point: a millisecond, never a busy wait.
    if (now <= due)
      RepeatSleep(static_cast<int>(std::clamp<std::int64_t>(due - now, 1, 40)));
  }
  return true;
}

void TDImage::mousePressEvent(QMouseEvent* Event) {
  const int x = Event->position().toPoint().x(), y = Event->position().toPoint().y();
  FShiftState = Event->modifiers();
  setFocus(Qt::MouseFocusReason);
  MouseX = LMouseX = x;
  MouseY = LMouseY = y;
  // Until the pointer has gone 8 pixels from here on some axis, mouseMoveEvent ignores it, so a
  // shaky click does not scroll.
  SmallMovement = false;
  const int tv = ScrollBarVWidth, th = ScrollBarHHeight;
  if (Event->button() == Qt::RightButton) {
    MouseR = true;
  } else if (Event->button() == Qt::MiddleButton) {
    MouseM = true;
  } else if (Event->button() == Qt::LeftButton) {
    MouseL = true;
    const TMouseAction p = GetMouseAction(x, y);
    const bool shift = FShiftState.testFlag(Qt::ShiftModifier);
    if (shift && (p == mwScrollH || p == mwScrollHD2 || p == mwScrollHU2)) {
      // Shift and a click jump straight to the place: with 200 visible, arrows of 16 and MaxOfsX
      // 600, x 100 gives 84 * 600 / 168 = 300, the middle.
      ScrollTo(RoundDiv(std::int64_t{x - tv} * MaxOfsX, FNowMaxWidth - 2 * tv), FOfsY);
      UpdateLayout();
    } else if (shift && (p == mwScrollV || p == mwScrollVD2 || p == mwScrollVU2)) {
      ScrollTo(FOfsX, RoundDiv(std::int64_t{y - th} * MaxOfsY, FNowMaxHeight - 2 * th));
      UpdateLayout();
    } else if (p == mwScroll) {
      if ((MaxOfsX < 1 && MaxOfsY < 1) || (!FHandScroll && !shift)) {
        MouseAction = mwNone;
      } else {
        MouseAction = mwScroll;
        // Here MouseX holds the press point plus the offset, so that mouseMoveEvent gets the new
        // offset as MouseX - x: pressed at 50 with offset 100 and moved to 30, it is 120. For
        // slider drags MouseX stays the press point and BOfsX holds the old offset.
        MouseX = x + FOfsX;
        MouseY = y + FOfsY;
      }
    } else if (p == mwScrollH) {
      MouseAction = mwScrollH;
      BOfsX = FOfsX;
      Invalidate();
    } else if (p == mwScrollV) {
      MouseAction = mwScrollV;
      BOfsY = FOfsY;
      Invalidate();
    } else if (p != mwNone) {
      MouseAction = p;
      // AutoRepeat runs only while the two are equal, and MouseWhere may still hold an older part.
      MouseWhere = p;
      if (!AutoRepeat())
        return;
      MouseAction = mwNone;
      Invalidate();
      return;
    }
  }
  UpdateCursor();
  TDWinControl::mousePressEvent(Event);
}

void TDImage::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Qt sends a double click in place of the second press, so without this, quick clicks on an
  // arrow would lose steps.
  mousePressEvent(Event);
  TDWinControl::mouseDoubleClickEvent(Event);
}

void TDImage::mouseMoveEvent(QMouseEvent* Event) {
  const int x = Event->position().toPoint().x(), y = Event->position().toPoint().y();
  if (x == LMouseX && y == LMouseY)
    return;
  if (!SmallMovement) {
    if (std::abs(x - LMouseX) < 8 && std::abs(y - LMouseY) < 8)
      return;
    SmallMovement = true;
  }
  if (MouseAction == mwNone) {
    // While an action runs MouseWhere is left alone, so AutoRepeat goes on when the pointer slides
    // off the arrow within the window.
    MouseWhere = GetMouseAction(x, y);
    if (!MouseL)
      UpdateCursor();
  }
  if (FEnableZoom && (MouseAction == mwNone || MouseAction == mwScroll)) {
    UserMouseFlo = SToL(QPoint(x, y));
    UserMouse = QPoint(static_cast<int>(UserMouseFlo.x()), static_cast<int>(UserMouseFlo.y()));
  }
  int nx = FOfsX, ny = FOfsY;
  const int tv = ScrollBarVWidth, th = ScrollBarHHeight;
  if (MouseAction == mwScroll) {
    nx = MouseX - x;
    ny = MouseY - y;
  } else if (MouseAction == mwScrollH) {
    // Measured from the press, so rounding errors do not add up: with UserWidth 800 and a track of
    // 168, a drag of 42 pixels scrolls by 42 * 800 / 168 = 200.
    nx = BOfsX + RoundDiv(std::int64_t{x - MouseX} * UserWidth, FNowMaxWidth - 2 * th);
  } else if (MouseAction == mwScrollV) {
    ny = BOfsY + RoundDiv(std::int64_t{y - MouseY} * UserHeight, FNowMaxHeight - 2 * tv);
  }
  ScrollTo(nx, ny);
  TDWinControl::mouseMoveEvent(Event);
  LMouseX = x;
  LMouseY = y;
}

void TDImage::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (Event->button() == Qt::LeftButton) {
    MouseL = false;
    if (MouseAction == mwScroll) {
      MouseAction = mwNone;
    } else if (MouseAction != mwNone) {
      MouseAction = mwNone;
      Invalidate();
    }
  } else if (Event->button() == Qt::RightButton) {
    MouseR = false;
  } else if (Event->button() == Qt::MiddleButton) {
    MouseM = false;
  }
  MouseWhere = GetMouseAction(p.x(), p.y());
  FShiftState = Event->modifiers();
  UpdateCursor();
  TDWinControl::mouseReleaseEvent(Event);
}

void TDImage::wheelEvent(QWheelEvent* Event) {
  const QPoint angle = Event->angleDelta();
  // Qt turns Alt+wheel into a horizontal wheel; either axis is one wheel here.
  const int delta = angle.y() != 0 ? angle.y() : angle.x();
  DoMouseWheel(Event->modifiers(), delta, Event->position().toPoint());
  Event->accept();
}

void TDImage::keyPressEvent(QKeyEvent* Event) {
  FShiftState = Event->modifiers();
  UpdateCursor();
  // Keypad keys, and the arrow keys on macOS, carry this flag; without the mask they would not
  // match NoModifier.
  const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier && Event->key() == Qt::Key_C) {
    ToClipboard();
  } else if (mods == Qt::NoModifier) {
    switch (Event->key()) {
    case Qt::Key_PageUp:
      ScrollPageY(-1);
      break;
    case Qt::Key_PageDown:
      ScrollPageY(1);
      break;
    case Qt::Key_Home:
      ScrollHome();
      break;
    case Qt::Key_End:
      ScrollEnd();
      break;
    case Qt::Key_Left:
      ScrollLineX(-1);
      break;
    case Qt::Key_Right:
      ScrollLineX(1);
      break;
    case Qt::Key_Up:
      ScrollLineY(-1);
      break;
    case Qt::Key_Down:
      ScrollLineY(1);
      break;
    default:
      break;
    }
  }
  TDWinControl::keyPressEvent(Event);
}

void TDImage::keyReleaseEvent(QKeyEvent* Event) {
  FShiftState = Event->modifiers();
  UpdateCursor();
  TDWinControl::keyReleaseEvent(Event);
}

bool TDImage::event(QEvent* Event) {
  // The arrow keys scroll the surface instead of moving the focus.
  if (Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
      keyPressEvent(static_cast<QKeyEvent*>(Event));
      return true;
    }
  }
  return TDWinControl::event(Event);
}

void TDImage::enterEvent(QEnterEvent* Event) {
  MouseOn = true;
  if (FOnMouseEnter)
    FOnMouseEnter(*this);
  TDWinControl::enterEvent(Event);
}

void TDImage::leaveEvent(QEvent* Event) {
  MouseOn = false;
  // Also ends a running AutoRepeat, which goes on only while MouseWhere equals MouseAction.
  MouseWhere = mwNone;
  if (FOnMouseLeave)
    FOnMouseLeave(*this);
  TDWinControl::leaveEvent(Event);
}

} // namespace tallyra
