/*
 * Draws a push and toggle button into a back buffer and turns its clicks into state changes and a
 * handler call. The setters store a value and ask for a repaint; a paint goes through Render,
 * which settles the look, asks for a sound, loads the glyph and draws from the face outwards. Qt's
 * clicked signal leads to Click, which flips a toggle before it calls the handler. The look
 * combines Qt's press state with FDown, and FLastDown carries it from paint to paint. The object
 * name must be set before polishing and the first paint, because caption and glyph file are
 * derived from it once.
 */
#include "controls/uDButton.h"

#include "controls/uAccessible.h"
#include "controls/uDWinControl.h"
#include "graphics/uDBitmap.h"
#include "storage/uFiles.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace tallyra {

namespace {

// One hook shared by all buttons, empty until SetButtonSoundHook fills it; the reference lets that
// function assign to it.
TButtonSoundHook& SoundHook() {
  static TButtonSoundHook hook;
  return hook;
}

struct TOutlineColors {
  QColor Default, Cancel, Both;
};

// Decided once: the palette's border colours, or green, red and yellow when two of face,
// active and inactive border cannot be told apart.
const TOutlineColors& OutlineColors() {
  // Built when a default or cancel button is first drawn; later palette changes do not reach these
  // colours.
  static const TOutlineColors colors = [] {
    const QPalette palette;
    const QColor face = palette.color(QPalette::Button);
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
    if (face == active || face == inactive || active == inactive)
      return TOutlineColors{Qt::green, Qt::red, Qt::yellow};
    return TOutlineColors{active, inactive, MixColors(active, inactive)};
  }();
  return colors;
}

// Whether Caption marks an access key: an "&" before a character other than "&" ("&&"
// shows one "&").
bool HasAccessKey(const QString& Caption) {
  for (qsizetype i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption.at(i) != u'&')
      continue;
    if (Caption.at(i + 1) != u'&')
      return true;
    ++i;
  }
  return false;
}

// The match is exact, so callers strip the access-key marks first: ButtonCaption has usually made
// "Up" into "&Up".
bool IsArrowCaption(const QString& Caption) {
  return Caption == QLatin1String("Up") || Caption == QLatin1String("Left") ||
         Caption == QLatin1String("Down") || Caption == QLatin1String("Right");
}

} // namespace

// "ButtonScan" gives "Scan" and "Scan_12" gives "Scan". A name with a kind word returns at once
// and keeps its digits: "Button12" gives "12". A name of digits alone gives an empty string.
QString ButtonBaseName(const QString& Name) {
  for (const char* kind : {"DButton", "Button", "ComboBox", "Edit", "Memo"})
    if (Name.startsWith(QLatin1String(kind), Qt::CaseInsensitive))
      return Name.mid(static_cast<qsizetype>(qstrlen(kind)));
  qsizetype end = Name.size();
  while (end > 0 && Name[end - 1].isDigit())
    --end;
  if (end < Name.size() && end > 0 && Name[end - 1] == u'_')
    --end;
  return Name.left(end);
}

// "ButtonScanFiles" becomes "Scan Files"; a run of capitals stays together, as no lower-case
// letter stands before its later ones.
QString ReadableName(const QString& Name) {
  const QString base = ButtonBaseName(Name);
  QString result;
  for (qsizetype i = 0; i < base.size(); ++i) {
    if (i > 0 && base[i].isUpper() && base[i - 1].isLower())
      result += u' ';
    result += base[i];
  }
  return result;
}

// For a button named "ButtonProcess", "/..." becomes "Process..." and then "&Process...". An empty
// caption stays empty, so a button with only a glyph gets no stray mark.
QString ButtonCaption(const QString& Caption, const QString& Name) {
  QString caption = Caption;
  if (caption.startsWith(u'/'))
    caption = ReadableName(Name) + caption.mid(1);
  // A caption that marks its own key keeps it: a translated caption often marks a letter
  // other than the first, and a second marker would make the first letter the key.
  if (!caption.isEmpty() && !HasAccessKey(caption))
    caption.prepend(u'&');
  return caption;
}

void SetButtonSoundHook(TButtonSoundHook Hook) {
  SoundHook() = std::move(Hook);
}

// The colour is taken from the palette here and later changes only through SetColor. Every click
// Qt accepts, by mouse, key or code, arrives through the one clicked connection.
TDButton::TDButton(QWidget* Parent) : QPushButton(Parent) {
  InstallControlsAccessibility();
  FColor = palette().color(QPalette::Button);
  resize(75, 25);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

void TDButton::Click() {
  if (!FEnabled)
    return;
  // The flip comes before the handler, so the handler reads the new Down.
  if (FAutoChange)
    SetDown(!FDown);
  if (FOnClick)
    FOnClick(*this);
}

void TDButton::SetDown(bool Value) {
  if (FDown == Value)
    return;
  FDown = Value;
  // Records the look the next paint will compute, so that a change made here is drawn without
  // asking for a sound.
  FLastDown = Value != isDown();
  update();
  // Without AutoChange the button is no toggle, so there is no checked state to report.
  if (FAutoChange) {
    QAccessible::State changed;
    changed.checked = true;
    changed.pressed = true;
    NotifyAccessibleState(this, changed);
  }
}

void TDButton::SetAutoChange(bool Value) {
  FAutoChange = Value;
  update();
}

void TDButton::SetEnabled(bool Value) {
  if (FEnabled == Value)
    return;
  // Qt's own enabled state is left alone, which is why drawing tests both flags.
  FEnabled = Value;
  update();
  QAccessible::State changed;
  changed.disabled = true;
  NotifyAccessibleState(this, changed);
}

void TDButton::SetColor(const QColor& Value) {
  if (FColor == Value)
    return;
  FColor = Value;
  update();
}

void TDButton::SetHighlight(THighlight Value) {
  if (FHighlight == Value)
    return;
  FHighlight = Value;
  update();
}

void TDButton::SetLayout(TButtonLayout Value) {
  if (FLayout == Value)
    return;
  FLayout = Value;
  update();
}

void TDButton::SetMargin(int Value) {
  if (Value < -1 || FMargin == Value)
    return;
  FMargin = Value;
  update();
}

void TDButton::SetSpacing(int Value) {
  if (FSpacing == Value)
    return;
  FSpacing = Value;
  update();
}

void TDButton::SetCancel(bool Value) {
  if (FCancel == Value)
    return;
  FCancel = Value;
  update();
}

bool TDButton::event(QEvent* Event) {
  // The caption rules wait for polishing because the object name is set after construction. The
  // flag makes them run once, so a text set later is taken as it stands.
  if (Event->type() == QEvent::Polish && !FCaptionDone) {
    FCaptionDone = true;
    setText(ButtonCaption(text(), objectName()));
  }
  // The tool tip is the button's description for a screen reader (Pause becomes Continue).
  if (Event->type() == QEvent::ToolTipChange)
    NotifyAccessible(this, QAccessible::DescriptionChanged);
  return QPushButton::event(Event);
}

void TDButton::resizeEvent(QResizeEvent* Event) {
  QPushButton::resizeEvent(Event);
  ApplyShape();
}

// A 75 by 25 button gets FEllipseSize 12 and a corner radius of 6; the mask cuts the corners off
// the widget. DrawOutline uses the same radius, so the two must change together.
void TDButton::ApplyShape() {
  FSmall = width() <= 22 && height() <= 22;
  if (FSmall) {
    FEllipseSize = 0;
    clearMask();
    return;
  }
  FEllipseSize = std::min(width(), height()) / 2;
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, width(), height()), FEllipseSize / 2.0, FEllipseSize / 2.0);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TDButton::enterEvent(QEnterEvent* Event) {
  FHighNow = true;
  update();
  QPushButton::enterEvent(Event);
}

void TDButton::leaveEvent(QEvent* Event) {
  FHighNow = false;
  update();
  QPushButton::leaveEvent(Event);
}

void TDButton::changeEvent(QEvent* Event) {
  // Qt's enabled state overwrites the own flag in both directions, while SetEnabled does not touch
  // Qt's.
  if (Event->type() == QEvent::EnabledChange)
    FEnabled = isEnabled();
  QPushButton::changeEvent(Event);
}

void TDButton::LoadGlyph() {
  if (FGlyphLoaded)
    return;
  // Set before loading, so a missing picture is not looked for again at each paint. The glyph is
  // fitted to the height at this moment: 25 pixels ask for 19.
  FGlyphLoaded = true;
  const std::string file =
      GraphicsFolder + "Images/" + ButtonBaseName(objectName()).toStdString() + ".png";
  FGlyph = FitToHeight(LoadPicture(file), std::max(height() - 6, 1));
}

void TDButton::PlayChange(bool Pressed) {
  if (!SoundHook())
    return;
  const QScreen* monitor = screen();
  const QRect area = monitor != nullptr ? monitor->availableGeometry() : QRect(0, 0, 1, 1);
  // On a monitor whose work area starts at 1920, an 80 pixel wide button at 2000 gives 2040 - 1920
  // = 120.
  const int centre = mapToGlobal(QPoint(width() / 2, 0)).x() - area.left();
  SoundHook()(Pressed ? 1 : 0, centre, area.width());
}

void TDButton::paintEvent(QPaintEvent*) {
  Render();
  QPainter painter(this);
  painter.drawImage(0, 0, FBitmap);
}

const QImage& TDButton::Render() {
  // Polishing applies the caption rules, so a button rendered before it is shown already has its
  // final text.
  ensurePolished();
  // The two states cancel out: a resting button with FDown set looks pressed, and holding the
  // mouse on it would look raised. For a toggle the test below keeps the old image during that
  // hold, until Click has flipped FDown.
  const bool pressed = isDown() != FDown;
  // While a toggle changes, a look that is neither the new state nor the last one drawn
  // would flicker.
  if (FAutoChange && !FBitmap.isNull() && pressed != FDown && pressed != FLastDown)
    return FBitmap;
  if (pressed != FLastDown) {
    PlayChange(pressed);
    FLastDown = pressed;
  }
  // A hidden button gets no resize events; its shape follows its size here too.
  if (FSmall != (width() <= 22 && height() <= 22) ||
      (!FSmall && FEllipseSize != std::min(width(), height()) / 2))
    ApplyShape();
  LoadGlyph();
  FBitmap = NewBitmap(width(), height(), FColor);
  if (FBitmap.isNull())
    return FBitmap;
  const QRect face = FBitmap.rect().adjusted(2, 2, -2, -2);
  DrawFace(face, pressed);
  {
    // This painter must end with the block, because DrawOutline opens its own on the same image
    // and Qt allows one active painter per device.
    QPainter canvas(&FBitmap);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    DrawContent(canvas, face, pressed);
  }
  const QRect inner = FBitmap.rect().adjusted(2, 2, -2, -2);
  if (isDefault() || FCancel) {
    const TOutlineColors& colors = OutlineColors();
    const QColor outline =
        isDefault() && FCancel ? colors.Both : (isDefault() ? colors.Default : colors.Cancel);
    ShadedBorder(FBitmap, inner, outline, outline);
  }
  if (hasFocus()) {
    const QColor bar = palette().color(QPalette::Highlight);
    // The bar covers the two lowest rows inside the border: rows 21 and 22 of a button 25 high. It
    // follows the default or cancel outline, so it lies over that outline's lower edge.
    BlendBar(FBitmap, QRect(inner.left(), inner.bottom() - 1, inner.width(), 2), bar, 8);
  }
  DrawOutline(pressed);
  return FBitmap;
}

void TDButton::DrawFace(const QRect& Face, bool Pressed) {
  // A textured face looks the same pressed or not; the shifted content and the swapped outline
  // colours then show the press.
  const bool textured = WindowBackgroundTexture() && !FSmall;
  if (textured)
    GradientV(FBitmap, Face, ScaleColor(FColor, 81920), ScaleColor(FColor, 49152));
  else
    Bar(FBitmap, Face, Pressed ? LighterColor(FColor) : FColor);
  const bool enabled = FEnabled && isEnabled();
  // Arrow buttons keep their plain face under the mouse, since DrawArrow colours the arrow
  // instead.
  if (FHighNow && enabled && !IsArrowCaption(StripAccessKeys(text())))
    AddColor(FBitmap, Face, FColor, 21504, textured);
}

// Direction must be one of the four arrow captions; whatever is not Up, Down or Left is drawn as
// Right.
void TDButton::DrawArrow(QPainter& Canvas, const QRect& Face, const QString& Direction) {
  const bool enabled = FEnabled && isEnabled();
  QColor colour = palette().color(QPalette::ButtonText);
  if (!enabled)
    colour = palette().color(QPalette::Dark);
  else if (FHighNow)
    colour = palette().color(QPalette::Highlight);
  // An 18 by 18 face gives 6, so the arrow is 12 wide at its base and 6 deep; very small faces
  // still get 2.
  const int size = std::max(std::min(Face.width(), Face.height()) / 3, 2);
  const QPoint c = Face.center() + (FDown ? QPoint(1, 1) : QPoint(0, 0));
  QPolygon arrow;
  if (Direction == QLatin1String("Up"))
    arrow << QPoint(c.x() - size, c.y() + size / 2) << QPoint(c.x() + size, c.y() + size / 2)
          << QPoint(c.x(), c.y() - size / 2);
  else if (Direction == QLatin1String("Down"))
    arrow << QPoint(c.x() - size, c.y() - size / 2) << QPoint(c.x() + size, c.y() - size / 2)
          << QPoint(c.x(), c.y() + size / 2);
  else if (Direction == QLatin1String("Left"))
    arrow << QPoint(c.x() + size / 2, c.y() - size) << QPoint(c.x() + size / 2, c.y() + size)
          << QPoint(c.x() - size / 2, c.y());
  else
    arrow << QPoint(c.x() - size / 2, c.y() - size) << QPoint(c.x() - size / 2, c.y() + size)
          << QPoint(c.x() + size / 2, c.y());
  Canvas.setPen(colour);
  Canvas.setBrush(colour);
  Canvas.drawPolygon(arrow);
}

void TDButton::DrawContent(QPainter& Canvas, const QRect& Face, bool Pressed) {
  const QRect content = Pressed ? Face.translated(1, 1) : Face;
  const QString caption = text();
  if (IsArrowCaption(StripAccessKeys(caption))) {
    DrawArrow(Canvas, content, StripAccessKeys(caption));
    return;
  }
  QFont captionFont = font();
  // A toggle's caption is underlined while down and struck out while up; other buttons show
  // neither.
  captionFont.setUnderline(FAutoChange && FDown);
  captionFont.setStrikeOut(FAutoChange && !FDown);
  Canvas.setFont(captionFont);

  const bool enabled = FEnabled && isEnabled();
  constexpr int margin = 6, spacing = 2;
  QRect textRect = content;
  if (!FGlyph.isNull()) {
    const QSize g = FGlyph.size();
    // Centred both ways first; with a caption, the layout then replaces one coordinate and takes
    // the glyph's room from the text.
    QPoint at((content.width() - g.width()) / 2 + content.left(),
              (content.height() - g.height()) / 2 + content.top());
    if (!caption.isEmpty()) {
      switch (FLayout) {
      case blGlyphLeft:
        // With content from 2 to 72 and a 19 pixel glyph, the glyph starts at 6 and the text at
        // 27.
        at.setX(content.left() + margin - 2);
        textRect.setLeft(at.x() + g.width() + spacing);
        break;
      case blGlyphRight:
        // QRect::right() is the last pixel inside, hence the 3: the same glyph covers 50 to 68,
        // leaving four pixels free as on the left, and the text ends at 47.
        at.setX(content.right() - margin + 3 - g.width());
        textRect.setRight(at.x() - spacing - 1);
        break;
      case blGlyphTop:
        at.setY(content.top() + margin - 2);
        textRect.setTop(at.y() + g.height() + spacing);
        break;
      case blGlyphBottom:
        at.setY(content.bottom() - margin + 3 - g.height());
        textRect.setBottom(at.y() - spacing - 1);
        break;
      }
    }
    Canvas.setOpacity(enabled ? 1.0 : 4 / 16.0);
    Canvas.drawImage(at, FGlyph);
    // Put back so that a disabled button fades its glyph alone; the text shows it by colour.
    Canvas.setOpacity(1.0);
  }
  if (caption.isEmpty())
    return;
  Canvas.setPen(palette().color(enabled ? QPalette::ButtonText : QPalette::Dark));
  // The box needs room beside the text, so narrow toggles and those with a glyph go without. On a
  // raised 75 by 25 toggle it spans 8 to 17 and the text area starts at 19.
  if (FAutoChange && FGlyph.isNull() && textRect.width() > 40) {
    // A toggle shows its state at a glance: a box, ticked while the button is down.
    const int side = std::min(10, textRect.height() - 4);
    const QRect box(textRect.left() + margin, textRect.center().y() - side / 2, side, side);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(box);
    if (FDown) {
      QPen tick = Canvas.pen();
      tick.setWidth(2);
      // Keeps the thick pen and the smoothing away from the caption drawn next.
      Canvas.save();
      Canvas.setPen(tick);
      Canvas.setRenderHint(QPainter::Antialiasing, true);
      Canvas.drawPolyline(QPolygon({QPoint(box.left() + 2, box.center().y()),
                                    QPoint(box.left() + side / 2 - 1, box.bottom() - 2),
                                    QPoint(box.right() - 1, box.top() + 2)}));
      Canvas.restore();
    }
    textRect.setLeft(box.right() + spacing);
  }
  const int pixelHeight = QFontMetrics(captionFont).height();
  const bool shortened = DrawTextBox(Canvas, textRect, taCenter, FontShadowDepth(pixelHeight), true,
                                     caption, tlCenter);
  // The full caption stays readable as a tool tip, and setting it passes through event(), which
  // tells screen readers.
  if (shortened)
    setToolTip(StripAccessKeys(caption));
}

void TDButton::DrawOutline(bool Pressed) {
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Dark);
  QColor outer = Pressed ? dark : light;
  QColor inner = Pressed ? light : dark;
  if (FSmall) {
    // A small raised button has both rings in its own colour, so its edge appears only when
    // pressed.
    if (!Pressed)
      outer = inner = FColor;
    ShadedBorder(FBitmap, FBitmap.rect(), outer, outer);
    ShadedBorder(FBitmap, FBitmap.rect().adjusted(1, 1, -1, -1), inner, inner);
    return;
  }
  QPainter canvas(&FBitmap);
  canvas.setBrush(Qt::NoBrush);
  const double radius = FEllipseSize / 2.0;
  canvas.setPen(outer);
  // The pen draws on the far edge too, so width() - 1 puts the right line on the last column, 74
  // of 75. The inner ring lies one pixel further in with a radius one smaller, which keeps the
  // curves parallel.
  canvas.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), radius, radius);
  canvas.setPen(inner);
  canvas.drawRoundedRect(QRectF(1, 1, width() - 3, height() - 3), radius - 1, radius - 1);
}

// Parent owns the button; without one the caller does. The name is in place before polishing, as a
// "/" caption needs it. An invalid Size keeps the constructor's 75 by 25.
TDButton* NewDButton(QWidget* Parent, const QString& Name, const QString& Caption, QSize Size) {
  auto* button = new TDButton(Parent);
  button->setObjectName(Name);
  button->setText(Caption);
  if (Size.isValid())
    button->resize(Size);
  return button;
}

} // namespace tallyra
