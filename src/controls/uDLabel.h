#pragma once

// TDLabel, the drawn label and panel: bevels, a sunken border, border width, a vertical
// gradient of its colour, and a caption that may be shadowed, blended (FontEffect n/16) or
// rotated, drawn as text or as a seven-segment display (TDispl); typing its access key moves
// the focus to FocusControl.
//
// Callers may rely on: every setter repaints only when the value changes; a FontEffect of 0
// hides the caption; an invalid Color (QColor()) means "none": no gradient; a transparent
// label's back buffer carries alpha.

#include "controls/uDWinControl.h"

#include <QColor>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>

namespace tallyra {

enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle : std::uint8_t { bsNone, bsSingle };

// A seven-segment display of a label's caption. Each character takes one cell of
// SizeX + 2 × SizeT by 2 × SizeY + 3 × SizeT pixels (segments SizeX long across, SizeY long
// upright, SizeT thick, shortened by SpaceSX or SpaceSY at both ends), cells Spacing pixels
// apart; every measure is multiplied by Size. Lit segments are drawn in ColorA, the others
// in ColorD. A "." lights the point of the cell before it. With a Format, the caption is
// right-aligned in Format's number of cells, the unused cells left dark.
struct TDispl {
  bool Enabled = false;
  QString Format;
  int SizeX = 8, SizeY = 8;
  int SpaceSX = 1, SpaceSY = 1;
  int SizeT = 2;
  int Spacing = 4;
  QColor ColorA{255, 48, 32};
  QColor ColorD{72, 24, 16};
  int Size = 1;

  friend bool operator==(const TDispl&, const TDispl&) = default;
};

// The segments a character lights: bit 0 the top segment, then clockwise (1 upper right,
// 2 lower right, 3 bottom, 4 lower left, 5 upper left) and bit 6 the middle one; bit 7 the
// point. Characters without a shape (blank included) light nothing.
[[nodiscard]] std::uint8_t SevenSegmentMask(QChar Character);
// The size of Cells cells of Displ, point and spacing included between the cells.
[[nodiscard]] QSize SevenSegmentSize(const TDispl& Displ, int Cells);
// Draws Text (access-key markers removed) as Displ's cells, placed in Rect by Alignment and
// Layout like a caption.
void DrawSevenSegment(QPainter& Canvas, const QRect& Rect, const TDispl& Displ, const QString& Text,
                      TAlignment Alignment, TTextLayout Layout);

class TDLabel : public TDWinControl {
  Q_OBJECT
public:
  explicit TDLabel(QWidget* Parent = nullptr);

  [[nodiscard]] const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  void SetAlignment(TAlignment Value);
  void SetLayout(TTextLayout Value);
  void SetBevelInner(TBevelCut Value);
  void SetBevelOuter(TBevelCut Value);
  void SetBevelWidth(int Value);
  void SetBorderWidth(int Value);
  void SetBorderStyle(TBorderStyle Value);
  // 0 (hidden) .. 16 (opaque).
  void SetFontEffect(int Value);
  // Tenths of a degree, counter-clockwise; 0 is horizontal.
  void SetFontAngle(int Value);
  void SetFontShadow(int Value);
  void SetWordWrap(bool Value);
  // Transparent: no fill and no gradient; the parent shows through around the caption.
  void SetTransparent(bool Value);
  [[nodiscard]] bool Transparent() const { return FTransparent; }
  void SetFocusControl(QWidget* Value);
  [[nodiscard]] QWidget* FocusControl() const { return FFocusControl; }
  // Copies the settings; repaints when they differ.
  void SetDispl(const TDispl& Value);
  [[nodiscard]] const TDispl& Displ() const { return FDispl; }

protected:
  void Fill() override;
  bool event(QEvent* Event) override;

private:
  void RegisterAccessKey();
  void DrawCaption(const QRect& Area);
  void PaintCaption(QPainter& Canvas, const QRect& Area);

  QImage FBmpText;
  QString FCaption;
  QPointer<QWidget> FFocusControl;
  TDispl FDispl;
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlCenter;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  TBorderStyle FBorderStyle = bsNone;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  int FFontEffect = 16;
  int FFontAngle = 0;
  int FFontShadow = 0;
  int FShortcutId = 0;
  bool FWordWrap = false;
  bool FTransparent = false;
};

} // namespace tallyra
