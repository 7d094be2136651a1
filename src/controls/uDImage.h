#pragma once

// TDImage, the zoomable drawing surface: a content area (UserArea, in the owner's units)
// shown at a zoom factor and a scroll offset, with its own scroll bars drawn into the back
// buffer, scrolling by keyboard, wheel, bar presses and drags and by dragging the content
// with a hand cursor. It owns no content: every paint asks OnFill to draw it.
//
// Callers may rely on: offsets are clamped on every ScrollTo and at the start of every
// paint; the layout (bars, visible size, largest offsets) is recomputed in UpdateLayout
// alone, so drawing and hit testing agree; no division by zero for empty content or bars
// too short to be drawn; an exception in OnFill is reported and the paint completes.

#include "controls/uDWinControl.h"

#include <QCursor>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <functional>

namespace tallyra {

class TDIniFile;
struct TEnumInfo;

enum TDisplayMode : std::uint8_t { dmCustom, dmFitImage, dmFitWidth, dmFitHeight };
extern const TEnumInfo DisplayModeInfo;

enum TMouseAction : std::uint8_t {
  mwNone,
  mwScroll,
  mwScrollH,
  mwScrollHD,
  mwScrollHU,
  mwScrollHD2,
  mwScrollHU2,
  mwScrollV,
  mwScrollVD,
  mwScrollVU,
  mwScrollVD2,
  mwScrollVU2
};

// The wheel-scroll-lines setting of the desktop; WheelPageScroll means a page per notch.
inline constexpr int WheelPageScroll = -1;
// Replaces where the surfaces read the setting (empty: the application's wheelScrollLines).
void SetWheelScrollLinesHook(std::function<int()> Hook);

class TDImage : public TDWinControl {
  Q_OBJECT
public:
  using TEvent = std::function<void(TDImage&)>;

  explicit TDImage(QWidget* Parent = nullptr);

  // --- Zoom, content and offsets ---
  [[nodiscard]] double Zoom() const { return TargetZoom; }
  // Equal: nothing; else both zooms, UpdateLayout and a repaint; the offset stays.
  virtual void SetZoom(double Value);
  // The centred zoom change: the content point in the middle stays there (0 is taken as 1).
  void ChangeZoom(double Value);
  void FitImage();
  [[nodiscard]] const QRect& UserArea() const { return FUserArea; }
  // A different rectangle recomputes the layout at once.
  void SetUserArea(const QRect& Value);
  [[nodiscard]] TDisplayMode DisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TDisplayMode Value);
  void ApplyDisplayMode();
  void SetEnableZoom(bool Value) { FEnableZoom = Value; }
  [[nodiscard]] bool EnableZoom() const { return FEnableZoom; }
  void SetHandScroll(bool Value) { FHandScroll = Value; }
  void SetHotTrack(bool Value);
  [[nodiscard]] bool HotTrack() const { return FHotTrack; }
  void SetAreaCursor(const QCursor& Value);

  [[nodiscard]] int OfsX() const { return FOfsX + CenterOffset.x(); }
  [[nodiscard]] int OfsY() const { return FOfsY + CenterOffset.y(); }
  [[nodiscard]] QPoint GetOffset() const { return {OfsX(), OfsY()}; }
  [[nodiscard]] QPoint GetImageOffset() const { return {FOfsX, FOfsY}; }
  [[nodiscard]] int NowMaxWidth() const { return FNowMaxWidth; }
  [[nodiscard]] int NowMaxHeight() const { return FNowMaxHeight; }

  // Clamps to 0 .. UserWidth − NowMaxWidth (0 wins for small content); same for y.
  void OffsetRange(int& NOfsX, int& NOfsY) const;
  void ScrollTo(int NOfsX, int NOfsY);
  void ScrollTo(QPoint Offset) { ScrollTo(Offset.x(), Offset.y()); }
  // Scrolls by the least amount that shows a rectangle of scaled content pixels.
  void OffsetOnRect(const QRect& Rect);
  virtual void ScrollPageY(int N);
  virtual void ScrollPageX(int N);
  virtual void ScrollLineY(int N);
  virtual void ScrollLineX(int N);
  virtual void CursorDownUp(int N);
  virtual void ScrollHome();
  virtual void ScrollEnd();

  // Window to content coordinates.
  [[nodiscard]] QPointF SToL(QPoint P) const;
  [[nodiscard]] int GetPosX(int X) const;
  [[nodiscard]] int GetPosY(int Y) const;
  [[nodiscard]] QPoint GetPoint(int X, int Y) const { return {GetPosX(X), GetPosY(Y)}; }
  [[nodiscard]] QPointF GetFloPoint(double X, double Y) const;

  // The bars, visible size and largest offsets for the current size, content and zoom.
  void UpdateLayout();
  // The part of the surface under a window point.
  [[nodiscard]] TMouseAction GetMouseAction(int X, int Y) const;
  // Wheel handling; always answers that the wheel was handled.
  bool DoMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta, QPoint MousePos);

  // Reads or writes Zoom, OffsetX, OffsetY, DisplayMode, Center, Grate, GrateColor in the
  // section "<parent name>.<name>".
  void Serialize(TDIniFile& IniFile, bool Save);
  // The back buffer as shown, scroll bars included.
  void ToClipboard();

  void SetOnFill(TEvent Handler) { FOnFill = std::move(Handler); }
  void SetOnZoomChange(TEvent Handler) { FOnZoomChange = std::move(Handler); }
  void SetOnMouseEnter(TEvent Handler) { FOnMouseEnter = std::move(Handler); }
  void SetOnMouseLeave(TEvent Handler) { FOnMouseLeave = std::move(Handler); }

  // The layout as last computed (read by owners and tests; written by the surface only).
  int HType = 0, VType = 0;
  int MaxOfsX = 0, MaxOfsY = 0;
  int UserWidth = 0, UserHeight = 0, UserWidth2 = 0, UserHeight2 = 0;
  int SliderHX1 = 0, SliderHX2 = -1, SliderVY1 = 0, SliderVY2 = -1;
  int ScrollBarHWidth = 0, ScrollBarVHeight = 0;
  // Bar thicknesses t_h and t_v, read from the style at creation.
  int ScrollBarHHeight = 16, ScrollBarVWidth = 16;
  double ActualZoom = 1;
  QPoint CenterOffset;
  TMouseAction MouseAction = mwNone;
  TMouseAction MouseWhere = mwNone;
  bool MouseOn = false;
  bool SmallMovement = false;
  QPoint UserMouse;
  QPointF UserMouseFlo;
  bool Center = true;
  bool Grate = false;
  std::int32_t GrateColor = 0;

protected:
  void Fill() override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  bool event(QEvent* Event) override;

  double TargetZoom = 1;
  int FOfsX = 0, FOfsY = 0;
  int FNowMaxWidth = 0, FNowMaxHeight = 0;

private:
  void UpdateCursor();
  void AutoRepeat();
  void RepeatStep();
  void DrawScrollBarH();
  void DrawScrollBarV();
  void DrawArrowButton(const QRect& Rect, int Direction, TMouseAction Part);
  void DrawTrack(const QRect& Rect, bool Horizontal, TMouseAction Part);
  void DrawSlider(const QRect& Rect, bool Horizontal, TMouseAction Part);

  QRect FUserArea{0, 0, 0, 0};
  TEvent FOnFill, FOnZoomChange, FOnMouseEnter, FOnMouseLeave;
  QCursor FAreaCursor;
  Qt::KeyboardModifiers FShiftState;
  TDisplayMode FDisplayMode = dmCustom;
  int MouseX = 0, MouseY = 0, LMouseX = 0, LMouseY = 0;
  int BOfsX = 0, BOfsY = 0;
  bool FHandScroll = false;
  bool FHotTrack = true;
  bool FEnableZoom = false;
  bool MouseL = false, MouseM = false, MouseR = false;
};

} // namespace tallyra
