#pragma once

// TDForm, the base of the program's windows: the message font at 11 pixels, a place kept
// inside the work area of its monitor, a background bitmap (a gradient of the window colour
// with the "Form" texture of the Graphics folder), the window icon found by the form's name,
// and the centring and alignment helpers. Also the form helpers of the unit: the active
// form, whether a form is drawn, and freeing a form.
//
// Callers may rely on: the background bitmap is rebuilt only when the client size or the
// colour changed; a form never opens partly outside the work area of its monitor; leaving
// full screen brings back the place, size, state and frame the form had before.

#include "controls/uDWinControl.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QPainter;

class QEventLoop;

namespace tallyra {

enum TBackground : std::uint8_t {
  baNone,
  baUser,
  baStandard,
  baGradient,
  baOpenGL,
  baOpenGLBitmap
};

// The top-left corner that puts Frame inside Area: first pushed left and up so that its
// right and bottom edges are inside, then right and down for its left and top edges.
[[nodiscard]] QPoint KeepInsideArea(const QRect& Frame, const QRect& Area);
// The background of a form: with Texture on, a fade from the lighter to the darker shade of
// Color with Overlay (when not null) tiled over it at 4/16 opacity; else plain Color.
[[nodiscard]] QImage MakeFormBackground(const QSize& Size, const QColor& Color, bool Texture,
                                        const QImage& Overlay);
// The icon file of a form: its name without a leading lower-case "f" ("Main" becomes the
// program's internal name) + ".ico" in GraphicsFolder.
[[nodiscard]] std::string FormIconFileName(const QString& FormName);

class TDForm : public QWidget {
  Q_OBJECT
public:
  explicit TDForm(QWidget* Parent = nullptr);

  // baNone: the platform's painting only; baUser: OnPaint draws first; baStandard: the
  // form colour; baGradient: the fade with the texture (while the texture option is on);
  // baOpenGL: the fade without texture, drawn afresh at every paint; baOpenGLBitmap: the
  // picture given to SetBackBitmap, stretched over the client area (the form colour while
  // there is none). The two OpenGL kinds need no OpenGL context here: QPainter draws them
  // like the others.
  [[nodiscard]] TBackground Background() const { return FBackground; }
  void SetBackground(TBackground Value);
  [[nodiscard]] const QImage& BackBitmap() const { return FBitmapB; }
  // The picture of baOpenGLBitmap, kept for that background (the others build their own).
  void SetBackBitmap(const QImage& Value);
  // The form's own paint handler of baUser, called before the controls are painted.
  void SetOnPaint(std::function<void(TDForm&, QPainter&)> Handler) {
    FOnPaint = std::move(Handler);
  }

  // On: StoreWindow, then the form covers its whole monitor without a frame. Off:
  // RestoreWindow. The monitor's display mode is never changed.
  [[nodiscard]] bool FullScreen() const { return FFullScreen; }
  void SetFullScreen(bool Value);
  // Saves the normal place and size, the window state and the frame (window flags).
  void StoreWindow();
  // Brings back what StoreWindow saved; nothing when nothing was saved.
  void RestoreWindow();
  // Changes the window text only when it differs.
  void SetCaption(const QString& Value);
  [[nodiscard]] const QString& Caption() const { return FCaption; }

  // The position that centres the form over the active form, or on the work area of its
  // monitor when there is none or it is this form; halves rounded toward zero.
  [[nodiscard]] QPoint CenterPoint() const;
  void Center();
  // Width := client width − the control's left − 8.
  void AlignControlRight(QWidget& Control) const;
  // KeepSize: top := client height − height − 8; else height := client height − top − 8.
  void AlignControlBottom(QWidget& Control, bool KeepSize) const;
  // Moves the form inside the work area of its monitor.
  void KeepInsideWorkArea();
  // Sets the icon from the Graphics folder when the form's name has a file there.
  void LoadIcon();
  // Rebuilds the background when the client size or the colour changed.
  void UpdateBackground(bool Force = false);
  // Takes the window background colour and texture option as they are now and repaints:
  // what a change of either option does to every open form.
  void ApplyWindowBackground();
  // Shows the form application-modal and serves events until it is hidden (closed).
  void ExecModal();

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  // Enter clicks the form's default button, Esc its cancel button (SetCancel), as in a
  // dialog; without such a button the key goes on.
  void keyPressEvent(QKeyEvent* Event) override;
  // Ends ExecModal's wait.
  void hideEvent(QHideEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  QString FCaption;
  QImage FBitmapB;
  QImage FBackPicture;
  QColor FLastColor;
  std::function<void(TDForm&, QPainter&)> FOnPaint;
  QRect FWindowPlacement;
  Qt::WindowStates FWindowState;
  Qt::WindowFlags FWindowLong;
  TBackground FBackground = baGradient;
  bool FStoreWindow = false;
  bool FFullScreen = false;
  bool FIconLoaded = false;
  QEventLoop* FModalLoop = nullptr; // while ExecModal waits
};

// The first visible, active top-level TDForm, else the first visible TDForm named "fMain";
// nullptr when there is none.
[[nodiscard]] TDForm* ActiveForm();
// The form exists and is visible.
[[nodiscard]] bool FormDrawn(const QWidget* Form);
// Closes the form, clears the reference and frees it.
void FormFree(TDForm*& Form);

} // namespace tallyra
