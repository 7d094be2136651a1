#include "controls/uDLabel.h"

#include "graphics/uDBitmap.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcutEvent>

#include <algorithm>

namespace tallyra {

namespace {

template <class T>
bool Change(T& Field, const T& Value) {
  if (Field == Value)
    return false;
  Field = Value;
  return true;
}

} // namespace

TDLabel::TDLabel(QWidget* Parent) : TDWinControl(Parent) {
  resize(64, 64);
}

void TDLabel::SetCaption(const QString& Value) {
  if (Change(FCaption, Value)) {
    RegisterAccessKey();
    Invalidate();
  }
}

void TDLabel::SetAlignment(TAlignment Value) {
  if (Change(FAlignment, Value))
    Invalidate();
}

void TDLabel::SetLayout(TTextLayout Value) {
  if (Change(FLayout, Value))
    Invalidate();
}

void TDLabel::SetBevelInner(TBevelCut Value) {
  if (Change(FBevelInner, Value))
    Invalidate();
}

void TDLabel::SetBevelOuter(TBevelCut Value) {
  if (Change(FBevelOuter, Value))
    Invalidate();
}

void TDLabel::SetBevelWidth(int Value) {
  if (Change(FBevelWidth, std::max(Value, 1)))
    Invalidate();
}

void TDLabel::SetBorderWidth(int Value) {
  if (Change(FBorderWidth, std::max(Value, 0)))
    Invalidate();
}

void TDLabel::SetBorderStyle(TBorderStyle Value) {
  if (Change(FBorderStyle, Value))
    Invalidate();
}

void TDLabel::SetFontEffect(int Value) {
  if (Change(FFontEffect, std::clamp(Value, 0, 16)))
    Invalidate();
}

void TDLabel::SetFontAngle(int Value) {
  if (Change(FFontAngle, Value))
    Invalidate();
}

void TDLabel::SetFontShadow(int Value) {
  if (Change(FFontShadow, Value))
    Invalidate();
}

void TDLabel::SetWordWrap(bool Value) {
  if (Change(FWordWrap, Value))
    Invalidate();
}

void TDLabel::SetFocusControl(QWidget* Value) {
  FFocusControl = Value;
  RegisterAccessKey();
}

void TDLabel::RegisterAccessKey() {
  if (FShortcutId != 0)
    releaseShortcut(FShortcutId);
  FShortcutId = 0;
  const QKeySequence key = QKeySequence::mnemonic(FCaption);
  if (FFocusControl != nullptr && !key.isEmpty())
    FShortcutId = grabShortcut(key);
}

bool TDLabel::event(QEvent* Event) {
  if (Event->type() == QEvent::Shortcut &&
      static_cast<QShortcutEvent*>(Event)->shortcutId() == FShortcutId) {
    if (FFocusControl != nullptr && FFocusControl->isEnabled() &&
        FFocusControl->focusPolicy() != Qt::NoFocus)
      FFocusControl->setFocus(Qt::ShortcutFocusReason);
    return true;
  }
  return TDWinControl::event(Event);
}

void TDLabel::Fill() {
  TDWinControl::Fill();
  if (FBitmap.isNull())
    return;
  const QPalette& colours = palette();
  const QColor shadow = colours.color(QPalette::Dark);
  const QColor highlight = colours.color(QPalette::Light);
  QRect area = FBitmap.rect();
  if (FBorderStyle == bsSingle) {
    ShadedBorder(FBitmap, area, shadow, highlight);
    ShadedBorder(FBitmap, area.adjusted(1, 1, -1, -1), colours.color(QPalette::Shadow),
                 colours.color(QPalette::Midlight));
    area.adjust(2, 2, -2, -2);
  }
  const auto bevel = [&](TBevelCut Cut) {
    if (Cut == bvNone)
      return;
    if (Cut == bvLowered)
      ShadedBorder(FBitmap, area, shadow, highlight, FBevelWidth);
    else
      ShadedBorder(FBitmap, area, highlight, shadow, FBevelWidth);
    area.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
  };
  bevel(FBevelOuter);
  if (FBorderWidth > 0) {
    ShadedBorder(FBitmap, area, FColor, FColor, FBorderWidth);
    area.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
  }
  bevel(FBevelInner);
  if (FColor.isValid())
    GradientV(FBitmap, area, LighterColor(FColor), DarkerColor(FColor));
  if (!FCaption.isEmpty() && FFontEffect > 0)
    DrawCaption(area.adjusted(1, 1, -1, -1));
}

void TDLabel::DrawCaption(const QRect& Area) {
  const QColor textColour = palette().color(QPalette::WindowText);
  if (FFontEffect >= 16 && FFontAngle == 0) {
    QPainter canvas(&FBitmap);
    canvas.setFont(font());
    canvas.setPen(textColour);
    DrawTextBox(canvas, Area, FAlignment, FFontShadow, FWordWrap, FCaption, FLayout);
    return;
  }
  FBmpText = QImage(Area.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  FBmpText.fill(Qt::transparent);
  {
    QPainter canvas(&FBmpText);
    canvas.setFont(font());
    canvas.setPen(textColour);
    DrawTextBox(canvas, FBmpText.rect(), FAlignment, FFontShadow, FWordWrap, FCaption, FLayout);
  }
  QPainter canvas(&FBitmap);
  canvas.setOpacity(FFontEffect / 16.0);
  canvas.setClipRect(Area);
  canvas.translate(Area.center());
  canvas.rotate(-FFontAngle / 10.0);
  canvas.drawImage(QPoint(-FBmpText.width() / 2, -FBmpText.height() / 2), FBmpText);
}

} // namespace tallyra
