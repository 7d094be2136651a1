#pragma once

// TDButton, the program's owner-drawn push and toggle button: a toggle state (Down, flipped
// by a click with AutoChange), an own Enabled flag, hot and pressed looks, small
// (rectangular) and rounded shapes, glyphs from Graphics/Images/<name>.png, arrow captions,
// default and cancel outlines, the focus bar, and a shortened caption that becomes the hint.
// Also the naming rules that turn a button's object name into a caption and a glyph name.
//
// Callers may rely on: Click fires OnClick once per accepted click and never while the own
// Enabled is false; the press and release sounds are asked for through a hook, so nothing
// plays until the sounds set one.

#include <QImage>
#include <QPushButton>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

namespace tallyra {

enum THighlight : std::uint8_t { hlNone, hlUnderlight, hlRect, hlBar };
enum TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// The name without its leading kind word ("DButton", "Button", "ComboBox", "Edit", "Memo",
// ignoring case) or, without one, without trailing digits and the underscore before them.
[[nodiscard]] QString ButtonBaseName(const QString& Name);
// ButtonBaseName with a blank before every capital that follows a lower-case letter.
[[nodiscard]] QString ReadableName(const QString& Name);
// The caption rules at window creation: a leading "/" becomes the readable name; a
// non-empty caption that marks no access key gets "&" in front.
[[nodiscard]] QString ButtonCaption(const QString& Caption, const QString& Name);

// The event-sound hook: Sound 1 for the change to pressed, 0 for the change back; Position
// is the button's horizontal centre relative to its monitor's work area of width Width.
using TButtonSoundHook = std::function<void(int Sound, int Position, int Width)>;
void SetButtonSoundHook(TButtonSoundHook Hook);

class TDButton : public QPushButton {
  Q_OBJECT
public:
  explicit TDButton(QWidget* Parent = nullptr);

  // Ignored while the own Enabled is false; with AutoChange flips Down; then OnClick.
  void Click();
  void SetOnClick(std::function<void(TDButton&)> Handler) { FOnClick = std::move(Handler); }

  [[nodiscard]] bool Down() const { return FDown; }
  void SetDown(bool Value);
  [[nodiscard]] bool AutoChange() const { return FAutoChange; }
  void SetAutoChange(bool Value);
  [[nodiscard]] bool Enabled() const { return FEnabled; }
  // The own flag alone: a cleared button draws disabled, ignores clicks, keeps its focus.
  void SetEnabled(bool Value);
  [[nodiscard]] const QColor& Color() const { return FColor; }
  void SetColor(const QColor& Value);
  [[nodiscard]] THighlight Highlight() const { return FHighlight; }
  void SetHighlight(THighlight Value);
  [[nodiscard]] TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  [[nodiscard]] int Margin() const { return FMargin; }
  // Values below −1 are refused.
  void SetMargin(int Value);
  [[nodiscard]] int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  [[nodiscard]] bool Cancel() const { return FCancel; }
  void SetCancel(bool Value);

  // At most 22 × 22 pixels: rectangular; else rounded with EllipseSize corners.
  [[nodiscard]] bool IsSmall() const { return FSmall; }
  [[nodiscard]] int EllipseSize() const { return FEllipseSize; }
  [[nodiscard]] bool IsHot() const { return FHighNow; }
  // The glyph, loaded at the first paint (null when there is none).
  [[nodiscard]] const QImage& Glyph() const { return FGlyph; }
  // Draws the button into its back buffer as a paint would, and returns it.
  const QImage& Render();

protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  void ApplyShape();
  void LoadGlyph();
  void PlayChange(bool Pressed);
  void DrawFace(const QRect& Face, bool Pressed);
  void DrawContent(QPainter& Canvas, const QRect& Face, bool Pressed);
  void DrawArrow(QPainter& Canvas, const QRect& Face, const QString& Direction);
  void DrawOutline(bool Pressed);

  QImage FBitmap;
  QImage FGlyph;
  std::function<void(TDButton&)> FOnClick;
  QColor FColor;
  THighlight FHighlight = hlUnderlight;
  TButtonLayout FLayout = blGlyphLeft;
  int FSpacing = 4;
  int FMargin = -1;
  int FEllipseSize = 0;
  bool FSmall = false;
  bool FHighNow = false;
  bool FDown = false;
  bool FEnabled = true;
  bool FLastDown = false;
  bool FAutoChange = false;
  bool FCancel = false;
  bool FGlyphLoaded = false;
  bool FCaptionDone = false;
};

// A button of a form: its object name, its caption and, when Size is valid, its size.
[[nodiscard]] TDButton* NewDButton(QWidget* Parent, const QString& Name, const QString& Caption,
                                   QSize Size = {});

} // namespace tallyra
