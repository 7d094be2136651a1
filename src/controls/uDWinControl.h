#pragma once

// The double-buffered base of the drawn controls (TDWinControl), the text routines that the
// grid, the buttons and the labels share (ShortenText, DrawTextLine, DrawTextBox), and the
// window-skin options that the global options will supply (colour and texture of window
// backgrounds), reached through hooks until those options exist.
//
// Callers may rely on: a drawn control paints only through its back buffer, in one copy;
// the buffer is refilled before a paint only when it was marked dirty (resize, Invalidate).
// The text routines measure texts without their "&" access-key markers.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;

namespace tallyra {

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };

// --- Window skin options ---
// The window background colour (the palette's window colour until a hook is set).
[[nodiscard]] QColor WindowBackgroundColor();
// Whether backgrounds and button faces get gradients and the texture (true until set).
[[nodiscard]] bool WindowBackgroundTexture();
// Empty functions restore the defaults.
void SetWindowBackgroundHooks(std::function<QColor()> Color, std::function<bool()> Texture);

// --- Text routines ---
// Text without its access-key markers: "&x" gives "x", "&&" gives "&".
[[nodiscard]] QString StripAccessKeys(const QString& Text);
// Width of Text in the painter's font, measured without markers.
[[nodiscard]] int TextWidth(const QPainter& Canvas, const QString& Text);
// Text when it fits Width; else its longest beginning that fits with "..." appended, plus
// "..."; when not even one character fits, "..." cut from the end until it fits.
[[nodiscard]] QString ShortenText(const QPainter& Canvas, const QString& Text, int Width);
// Draws Text shortened to Rect's width on one line at Rect's top, with Shadow grey copies
// behind it; the painter's pen is the text colour. True when the text was shortened.
bool DrawTextLine(QPainter& Canvas, const QRect& Rect, const QString& Text, TAlignment Alignment,
                  int Shadow);
// Splits Text into lines (at line breaks; with WordWrap also at the last blank that fits,
// or before the character that does not), places the block by Layout and draws each line
// with DrawTextLine. True when any line was shortened.
bool DrawTextBox(QPainter& Canvas, const QRect& Rect, TAlignment Alignment, int Shadow,
                 bool WordWrap, const QString& Text, TTextLayout Layout);
// The lines DrawTextBox would draw.
[[nodiscard]] QStringList SplitTextBox(const QPainter& Canvas, const QRect& Rect, bool WordWrap,
                                       const QString& Text);
// The shadow depth the buttons and the grid header give their captions: |pixel height / 20|
// rounded half away from zero.
[[nodiscard]] int FontShadowDepth(int PixelHeight);

class TDWinControl : public QWidget {
  Q_OBJECT
public:
  explicit TDWinControl(QWidget* Parent = nullptr);

  // The back buffer as last filled.
  [[nodiscard]] QImage& Bitmap() { return FBitmap; }
  [[nodiscard]] bool IsFocused() const { return FFocused; }
  [[nodiscard]] const QColor& Color() const { return FColor; }
  void SetColor(const QColor& Value);
  // Marks the back buffer dirty and asks for a repaint.
  void Invalidate();
  // Runs the fill operation now when the buffer is dirty (what a paint does first).
  void FillIfNeeded();

protected:
  // Sizes the back buffer to the control and fills it with Color; subclasses draw their
  // content after calling it.
  virtual void Fill();

  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

  QImage FBitmap;
  QColor FColor;
  bool FNeedFill = true;
  bool FFocused = false;
};

} // namespace tallyra
