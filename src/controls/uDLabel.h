#pragma once

// TDLabel, the drawn label and panel: bevels, a sunken border, border width, a vertical
// gradient of its colour, and a caption that may be shadowed, blended (FontEffect n/16) or
// rotated; typing its access key moves the focus to FocusControl.
//
// Callers may rely on: every setter repaints only when the value changes; a FontEffect of 0
// hides the caption; an invalid Color (QColor()) means "none": no gradient.

#include "controls/uDWinControl.h"

#include <QPointer>

#include <cstdint>

namespace tallyra {

enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle : std::uint8_t { bsNone, bsSingle };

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
  void SetFocusControl(QWidget* Value);
  [[nodiscard]] QWidget* FocusControl() const { return FFocusControl; }

protected:
  void Fill() override;
  bool event(QEvent* Event) override;

private:
  void RegisterAccessKey();
  void DrawCaption(const QRect& Area);

  QImage FBmpText;
  QString FCaption;
  QPointer<QWidget> FFocusControl;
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
};

} // namespace tallyra
