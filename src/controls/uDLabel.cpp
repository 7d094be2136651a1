/*
 * Draws a caption panel into a back buffer and turns its access key into a focus jump. Setters
 * store a value and invalidate only on a real change, so the next paint runs Fill, which works
 * inwards from the border through the bevels to the gradient and puts the caption on top. The
 * caption goes through PaintCaption, either straight into the back buffer or by way of a separate
 * image when it must be blended or rotated. The seven-segment functions stand alone: characters
 * become bit masks, masks become cells, and the geometry is derived from TDispl alone.
 */
#include "controls/uDLabel.h"

#include "controls/uAccessible.h"
#include "graphics/uDBitmap.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcutEvent>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace tallyra {

namespace {

// Returns true only when the field was really assigned, which the setters use to skip needless
// repaints.
template <class T>
bool Change(T& Field, const T& Value) {
  if (Field == Value)
    return false;
  Field = Value;
  return true;
}

// One cell's segments as rectangles from the cell's top-left corner, in the order of the
// mask bits, the point last.
std::array<QRect, 8> SegmentRects(const TDispl& D) {
  // Measures are raised to usable minimums before scaling, so zero or negative settings still give
  // drawable segments. With the TDispl defaults the top segment is 6 by 2 pixels at (3, 0), and
  // the point is 2 by 2 at (13, 20), in the gap right of the 12-pixel cell.
  const int k = std::max(D.Size, 1);
  const int x = std::max(D.SizeX, 1) * k, y = std::max(D.SizeY, 1) * k;
  const int t = std::max(D.SizeT, 1) * k;
  const int sx = std::max(D.SpaceSX, 0) * k, sy = std::max(D.SpaceSY, 0) * k;
  const auto across = [&](int Top) { return QRect(t + sx, Top, std::max(x - 2 * sx, 1), t); };
  const auto upright = [&](int Left, int Top) {
    return QRect(Left, Top + sy, t, std::max(y - 2 * sy, 1));
  };
  const int spacing = std::max(D.Spacing, 0) * k;
  return {across(0),
          upright(t + x, t),
          upright(t + x, 2 * t + y),
          across(2 * t + 2 * y),
          upright(0, 2 * t + y),
          upright(0, t),
          across(t + y),
          QRect(2 * t + x + std::max((spacing - t) / 2, 0), 2 * t + 2 * y, t, t)};
}

} // namespace

std::uint8_t SevenSegmentMask(QChar Character) {
  static const std::pair<char16_t, std::uint8_t> shapes[] = {
      {u'0', 0x3F}, {u'1', 0x06}, {u'2', 0x5B}, {u'3', 0x4F}, {u'4', 0x66}, {u'5', 0x6D},
      {u'6', 0x7D}, {u'7', 0x07}, {u'8', 0x7F}, {u'9', 0x6F}, {u'A', 0x77}, {u'b', 0x7C},
      {u'C', 0x39}, {u'c', 0x58}, {u'd', 0x5E}, {u'E', 0x79}, {u'F', 0x71}, {u'G', 0x3D},
      {u'H', 0x76}, {u'h', 0x74}, {u'I', 0x06}, {u'J', 0x1E}, {u'L', 0x38}, {u'n', 0x54},
      {u'o', 0x5C}, {u'O', 0x3F}, {u'P', 0x73}, {u'r', 0x50}, {u'S', 0x6D}, {u't', 0x78},
      {u'U', 0x3E}, {u'u', 0x1C}, {u'y', 0x6E}, {u'-', 0x40}, {u'_', 0x08}, {u'=', 0x48},
      {u'.', 0x80}};
  // The exact character wins, so 'c' and 'C' keep their own shapes; otherwise the other case is
  // tried, so 'a' gets the shape of 'A' and 'B' that of 'b'.
  for (const QChar c : {Character, Character.toUpper(), Character.toLower()})
    for (const auto& [shape, mask] : shapes)
      if (c.unicode() == shape)
        return mask;
  return 0;
}

QSize SevenSegmentSize(const TDispl& Displ, int Cells) {
  const int k = std::max(Displ.Size, 1);
  const int t = std::max(Displ.SizeT, 1) * k;
  const int cell = std::max(Displ.SizeX, 1) * k + 2 * t;
  const int height = 2 * std::max(Displ.SizeY, 1) * k + 3 * t;
  const int spacing = std::max(Displ.Spacing, 0) * k;
  // Spacing lies only between cells: two default cells need 2 * 12 + 4 = 28 pixels. The test keeps
  // zero cells from giving a negative width.
  return {Cells > 0 ? Cells * cell + (Cells - 1) * spacing : 0, height};
}

void DrawSevenSegment(QPainter& Canvas, const QRect& Rect, const TDispl& Displ, const QString& Text,
                      TAlignment Alignment, TTextLayout Layout) {
  // Characters to cells: a point joins the cell before it.
  std::vector<std::uint8_t> cells;
  for (const QChar c : StripAccessKeys(Text)) {
    const std::uint8_t mask = SevenSegmentMask(c);
    // A point needs a cell of its own when it comes first or the previous cell already has one:
    // "1.5" takes two cells, "1..5" three.
    if (mask == 0x80 && !cells.empty() && (cells.back() & 0x80) == 0)
      cells.back() |= 0x80;
    else
      cells.push_back(mask);
  }
  const auto wanted = static_cast<std::size_t>(Displ.Format.size());
  // Only the length of Format matters. A four-character Format with the caption "12" puts two
  // unlit cells in front, while a longer caption is not cut.
  if (wanted > cells.size())
    cells.insert(cells.begin(), wanted - cells.size(), std::uint8_t{0});
  const auto count = static_cast<int>(cells.size());
  const QSize size = SevenSegmentSize(Displ, count);
  // Placement uses the padded cell count. Nothing is clipped here, so a display wider than Rect
  // runs past its left edge when right-aligned.
  int left = Rect.left();
  if (Alignment == taRightJustify)
    left = Rect.left() + Rect.width() - size.width();
  else if (Alignment == taCenter)
    left = Rect.left() + (Rect.width() - size.width()) / 2;
  int top = Rect.top();
  if (Layout == tlBottom)
    top = Rect.top() + Rect.height() - size.height();
  else if (Layout == tlCenter)
    top = Rect.top() + (Rect.height() - size.height()) / 2;
  const std::array<QRect, 8> segments = SegmentRects(Displ);
  const int step =
      SevenSegmentSize(Displ, 1).width() + std::max(Displ.Spacing, 0) * std::max(Displ.Size, 1);
  for (int i = 0; i < count; ++i) {
    const QPoint at(left + i * step, top);
    // Unlit segments are painted too, so a blank cell still shows its full shape in ColorD.
    for (int s = 0; s < 8; ++s)
      Canvas.fillRect(segments[static_cast<std::size_t>(s)].translated(at),
                      (cells[static_cast<std::size_t>(i)] >> s & 1) != 0 ? Displ.ColorA
                                                                         : Displ.ColorD);
  }
}

TDLabel::TDLabel(QWidget* Parent) : TDWinControl(Parent) {
  InstallControlsAccessibility();
  resize(64, 64);
}

void TDLabel::SetCaption(const QString& Value) {
  if (Change(FCaption, Value)) {
    // The key is taken from the caption's mnemonic, so a new caption needs a new registration.
    RegisterAccessKey();
    Invalidate();
    NotifyAccessible(this, QAccessible::NameChanged);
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
  // Clamping comes before the comparison, so passing 0 while the width is 1 changes nothing and
  // does not repaint.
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

void TDLabel::SetTransparent(bool Value) {
  if (!Change(FTransparent, Value))
    return;
  // An opaque widget tells Qt that it paints all its pixels; a transparent one must not, or the
  // parent would not be drawn beneath it.
  setAttribute(Qt::WA_OpaquePaintEvent, !Value);
  Invalidate();
}

void TDLabel::SetFocusControl(QWidget* Value) {
  FFocusControl = Value;
  RegisterAccessKey();
}

void TDLabel::SetDispl(const TDispl& Value) {
  if (Change(FDispl, Value))
    Invalidate();
}

void TDLabel::RegisterAccessKey() {
  // The old shortcut is released first, otherwise the previous key would stay grabbed. An id of 0
  // means none is held, as when there is no focus control or no mnemonic.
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
    // The shortcut counts as handled even when the target is gone, disabled or takes no focus.
    return true;
  }
  return TDWinControl::event(Event);
}

void TDLabel::Fill() {
  TDWinControl::Fill();
  if (FBitmap.isNull())
    return;
  if (FTransparent) {
    // Replaces what the base class painted with an image that has alpha; a new QImage is
    // uninitialised, hence the clearing.
    FBitmap = QImage(FBitmap.size(), QImage::Format_ARGB32_Premultiplied);
    FBitmap.fill(Qt::transparent);
  }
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
  // Each bevel shrinks the shared area, so the call order sets the nesting. In a 64-pixel label
  // with a single border, an outer bevel of 1 and a border width of 3, the side goes 64, 60, 58,
  // 52, and the caption gets 50.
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
  if (FColor.isValid() && !FTransparent)
    GradientV(FBitmap, area, LighterColor(FColor), DarkerColor(FColor));
  if (!FCaption.isEmpty() && FFontEffect > 0)
    DrawCaption(area.adjusted(1, 1, -1, -1));
}

void TDLabel::PaintCaption(QPainter& Canvas, const QRect& Area) {
  // The segment display ignores font, shadow and word wrap.
  if (FDispl.Enabled) {
    DrawSevenSegment(Canvas, Area, FDispl, FCaption, FAlignment, FLayout);
    return;
  }
  Canvas.setFont(font());
  Canvas.setPen(palette().color(QPalette::WindowText));
  DrawTextBox(Canvas, Area, FAlignment, FFontShadow, FWordWrap, FCaption, FLayout);
}

void TDLabel::DrawCaption(const QRect& Area) {
  if (FFontEffect >= 16 && FFontAngle == 0) {
    QPainter canvas(&FBitmap);
    PaintCaption(canvas, Area);
    return;
  }
  // Keeps at least one pixel, since a painter cannot open on an empty image when the frames use up
  // the label.
  FBmpText = QImage(Area.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  FBmpText.fill(Qt::transparent);
  {
    // The inner block ends this painter before the image is read below.
    QPainter canvas(&FBmpText);
    PaintCaption(canvas, FBmpText.rect());
  }
  QPainter canvas(&FBitmap);
  canvas.setOpacity(FFontEffect / 16.0);
  // Set before the transform, so the clip stays upright and cuts off rotated corners that leave
  // the area.
  canvas.setClipRect(Area);
  canvas.translate(Area.center());
  // QPainter turns clockwise for positive angles, hence the sign: 900 becomes -90 degrees, a
  // quarter turn counter-clockwise about the area's centre.
  canvas.rotate(-FFontAngle / 10.0);
  canvas.drawImage(QPoint(-FBmpText.width() / 2, -FBmpText.height() / 2), FBmpText);
}

} // namespace tallyra
