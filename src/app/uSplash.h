#pragma once

// The splash screen: the logo of the Graphics folder ("Logo." + a picture extension) or a
// generated picture, with the product name and version embossed over it, the release date,
// and an 8-pixel frame. It shows for 2 seconds and then fades out over 1.5 seconds; a click
// or a mouse move of 16 pixels starts the fade at once, and any close fades out first.
//
// Callers may rely on: at most one splash exists (fSplash, null while none is shown); it
// frees itself when the fade ends. Its clock is GetTickCount of app/uCommon, which tests
// replace.

#include "controls/uDForm.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <string>

namespace tallyra {

enum TSplashState : std::uint8_t { stWait, stClosing };

inline constexpr std::uint32_t SplashWaitMs = 2000;
inline constexpr std::uint32_t SplashFadeMs = 1500;
inline constexpr int SplashOpacityMax = 240;

// The size a picture is shown at within Limits (half the work area). A logo is halved while
// it exceeds the limits; when nothing was halved it is doubled while it is narrower than 200
// or lower than 192, and then halved again while it exceeds the limits. A generated picture
// (FromLogo false) is only halved. An empty size stays as it is.
[[nodiscard]] QSize SplashSize(QSize Picture, QSize Limits, bool FromLogo);
// The opacity (of 255) Elapsed ms into the fade: (1500 - t) * 240 / 1500, halves away from 0.
[[nodiscard]] int SplashOpacity(std::uint32_t Elapsed);
// The first of "Logo.tiff", ".tif", ".tga", ".ppm", ".png", ".gif", ".jfif", ".jpeg", ".jpg",
// ".bmp" in GraphicsFolder that exists; empty when there is none.
[[nodiscard]] std::string FindSplashLogo();
// Font, bold and without smoothing, at the largest pixel size whose cell (ascent plus
// descent) is at most CellHeight pixels high.
[[nodiscard]] QFont CellHeightFont(QFont Font, int CellHeight);
// A transparent layer of Size with Text centred and word-wrapped in Box, embossed: white up
// and left, black down and right, their mix on the other diagonals, and a clear face, so
// that the picture under the layer shows through the letters. Drawn without smoothing.
[[nodiscard]] QImage EmbossedTitleLayer(QSize Size, const QRect& Box, const QString& Text,
                                        QFont Font);
// The framed picture with its text layer, sized for Limits.
[[nodiscard]] QImage MakeSplashPicture(QSize Limits);

class TfSplash : public TDForm {
  Q_OBJECT
public:
  TfSplash();
  ~TfSplash() override;

  // Sets the picture; the client size follows it.
  void SetPicture(const QImage& Picture);
  [[nodiscard]] const QImage& Picture() const { return FPicture; }
  // The move to stClosing (once): the fade starts now.
  void StartClosing();
  // The 40-ms step of the wait and the fade.
  void Timer1Timer();

  TSplashState State = stWait;
  std::uint32_t StartTime = 0;
  int MoveCount = 0;
  int FirstX = 0;
  int FirstY = 0;
  QTimer Timer1;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  QImage FPicture;
};

// The splash being shown, or null.
extern TfSplash* fSplash;

// Shows the splash (with the hourglass as the screen's cursor when WaitCursor).
void ShowSplashScreen(bool WaitCursor);
// Does nothing unless a splash is shown. Immediately closes it without a fade; otherwise the
// fade starts now if the splash has shown for 2 seconds, else when it has.
void HideSplashScreen(bool Immediately);

} // namespace tallyra
