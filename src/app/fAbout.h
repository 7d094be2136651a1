#pragma once

// The about box: an animated picture over the program's project information or its run
// statistics. The picture is the logo of the Graphics folder (or a generated pattern) drawn
// with one of fifteen effects over a generated background, with sparks falling from the
// mouse, the embossed product name for the first 8 seconds and a shaded frame; a click on it
// changes the effect, a drag moves it inside the box.
//
// Callers may rely on: the animation runs only while the box is shown and the application is
// active; a non-modal box is kept (fAbout) and shown again by the next ShowAbout; a modal one
// is freed when it closes. The pure rules of the box (effect cycle, picture size, picture
// search) are free functions, so they can be checked without a window.

#include "app/uProjectInfo.h"
#include "controls/uDForm.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

namespace tallyra {

class TDButton;
class TDImage;
class TDTimer;
class TDView;

// The picture effects are numbered 0 .. AboutEffectCount - 1.
inline constexpr int AboutEffectCount = 15;
// The size of the animated picture.
inline constexpr QSize AboutImageSize{320, 180};
// Timer events the product name is shown for (8 seconds at 25 a second).
inline constexpr int AboutTitleEvents = 200;

// The state of the 4-second effect cycle.
struct TAboutEffect {
  std::uint8_t Effect = 0; // strength, 0 .. 16
  std::uint8_t Typ = 0;    // the effect, 0 .. 14
  bool Reset = false;      // Typ has advanced in this cycle
};
// The state Seconds after the animation started, from the state before. With h = the whole
// part of 32 × Seconds and m = h mod 128: up to 32 the effect fades in (m div 2) and Reset
// clears; up to 92 it is 16; up to 124 it fades out (62 − m div 2); above, it is 0 and Typ
// advances once (14 wraps to 0).
[[nodiscard]] TAboutEffect AboutEffectStep(double Seconds, TAboutEffect Previous);
// The next and the previous effect, wrapping.
[[nodiscard]] std::uint8_t NextAboutEffect(std::uint8_t Typ);
[[nodiscard]] std::uint8_t PreviousAboutEffect(std::uint8_t Typ);

// The size a picture is shown at on a surface: doubled once when narrower or lower than half
// the surface, else halved once when wider or higher than the surface.
[[nodiscard]] QSize AboutPictureSize(QSize Picture, QSize Surface);
// In GraphicsFolder the first existing "Logo." + png, gif, jpg, jpeg or ico, else the same
// with the internal name; empty when there is none.
[[nodiscard]] std::string FindAboutPicture();
// One of five generated 64 × 64 patterns (Kind mod 5) in the colour Face, black and white.
[[nodiscard]] QImage AboutPattern(std::uint32_t Kind, const QColor& Face);
// The picture of the box: FindAboutPicture's file sized by AboutPictureSize, or, when there
// is none or it cannot be read, AboutPattern(PatternKind) in the button-face colour, sized
// by the same rule.
[[nodiscard]] QImage LoadAboutPicture(QSize Surface, std::uint32_t PatternKind);

// The generated background of effect Typ at the time value Time (16 per second).
void DrawAboutBackground(QImage& Bitmap, double Time, int Typ);
// Picture, centred on Bitmap, drawn with effect Typ at strength Effect (0 .. 16; 16 shows it
// whole) and the phase Phase (0 .. 1023) of the moving effects.
void DrawAboutEffect(QImage& Bitmap, const QImage& Picture, int Typ, int Effect, int Phase);

struct TAboutSpark {
  QPoint Position;
  int Life = 0;
  QColor Color;
};

class TfAbout : public TDForm {
  Q_OBJECT
public:
  explicit TfAbout(QWidget* Parent = nullptr);
  ~TfAbout() override;

  // The buttons' Down state, the grid's rows (7 statistics or UsedValueCount items) and the
  // two columns (a third and two thirds − 24 of the grid's width); scrolls to the top.
  void RefreshView();
  // The text of a grid cell of the current view.
  [[nodiscard]] QString CellText(int Column, int Row) const;
  // One animation step: the system information refresh once a second, a spark at the last
  // mouse position, the sparks' motion and the repaint.
  void Timer1Timer();
  // Draws the picture into the surface's back buffer.
  void ImageAboutFill(TDImage& Sender);
  // What releasing a mouse button on the picture does: left advances Typ, right goes back.
  void ImageAboutMouseUp(Qt::MouseButton Button);
  // Seconds since the animation started (the timers' clock).
  [[nodiscard]] double AnimationSeconds() const;
  [[nodiscard]] int TimerEvents() const { return FTimerEvents; }
  [[nodiscard]] const std::vector<TAboutSpark>& Sparks() const { return FSparks; }

  TDImage* ImageAbout;
  TDView* DViewAbout;
  TDButton* ButtonVersionInfo;
  TDButton* ButtonStatistics;
  TDButton* ButtonSysInfo;
  TDButton* ButtonMemoryStatus;
  TDButton* ButtonOk;
  TDTimer* Timer1;

  std::uint8_t Effect = 0;
  std::uint8_t Typ = 0;
  bool Reset = false;
  QImage BmpAbout;
  int ViewInfo = 0; // 0 version information, 1 statistics
  std::vector<TProjectInfoName> UsedValues;
  int UsedValueCount = 0;

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void FormCreate();
  void RWOptions(bool Save);
  void FormResize();
  void ButtonViewClick(TDButton& Sender);
  void MoveSparks();
  void DrawSparks(QImage& Bitmap) const;
  void DrawTitle(QImage& Bitmap);
  void DrawFrames(QImage& Bitmap, bool Focused) const;

  std::vector<TAboutSpark> FSparks;
  QImage FTitleLayer;
  QPoint FMousePos;
  QPoint FDragOffset;
  std::int64_t FStartClock = 0;
  std::int64_t FLastRefreshSecond = 0;
  int FTimerEvents = 0;
  bool FMouseSeen = false;
  bool FDragging = false;
};

// The non-modal about box while it exists, else nullptr.
extern TfAbout* fAbout;

// Opens the about box owned by Owner. Modal: shown modally and freed afterwards. Otherwise
// it stays on top without blocking and is kept for the next call.
void ShowAbout(QWidget* Owner, bool Modal);

} // namespace tallyra
