/*
 * Measures, shortens, splits and draws text whose "&" markers take no width, and gives drawn
 * controls a back buffer that is filled only on demand. DrawTextBox takes its lines from
 * SplitTextBox and hands each to DrawTextLine, which cuts it with ShortenText, so measuring and
 * drawing agree. In a control, a change of colour, size or focus sets a dirty flag and requests a
 * repaint; the paint runs the virtual Fill if needed, then copies the buffer.
 */
#include "controls/uDWinControl.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <utility>

namespace tallyra {

namespace {

std::function<QColor()>& ColorHook() {
  static std::function<QColor()> hook;
  return hook;
}

std::function<bool()>& TextureHook() {
  static std::function<bool()> hook;
  return hook;
}

bool IsLineBreak(QChar C) {
  return C == u'\r' || C == u'\n';
}

} // namespace

QColor WindowBackgroundColor() {
  if (ColorHook())
    return ColorHook()();
  return QPalette().color(QPalette::Window);
}

bool WindowBackgroundTexture() {
  return TextureHook() ? TextureHook()() : true;
}

void SetWindowBackgroundHooks(std::function<QColor()> Color, std::function<bool()> Texture) {
  ColorHook() = std::move(Color);
  TextureHook() = std::move(Texture);
}

QString StripAccessKeys(const QString& Text) {
  QString result;
  result.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    // The marker takes the next character with it unexamined, so "a&&b" gives "a&b", and a lone
    // "&" at the end vanishes.
    if (Text[i] == u'&') {
      ++i;
      if (i >= Text.size())
        break;
    }
    result += Text[i];
  }
  return result;
}

int TextWidth(const QPainter& Canvas, const QString& Text) {
  return Canvas.fontMetrics().horizontalAdvance(StripAccessKeys(Text));
}

QString ShortenText(const QPainter& Canvas, const QString& Text, int Width) {
  if (TextWidth(Canvas, Text) <= Width)
    return Text;
  static const QString ellipsis = QStringLiteral("...");
  for (qsizetype length = Text.size() - 1; length >= 1; --length) {
    // Equal stripped sizes with and without the last "&" show that it is a lone marker: "a&" and
    // "a" both give 1 and the cut is skipped, while "a&&" gives 2 against 1 and remains usable.
    QString candidate = Text.left(length);
    // A marker cut off from its character would underline the ellipsis.
    if (candidate.endsWith(u'&') &&
        StripAccessKeys(candidate).size() == StripAccessKeys(candidate.left(length - 1)).size())
      continue;
    if (TextWidth(Canvas, candidate + ellipsis) <= Width)
      return candidate + ellipsis;
  }
  QString cut = ellipsis;
  while (!cut.isEmpty() && TextWidth(Canvas, cut) > Width)
    cut.chop(1);
  return cut;
}

bool DrawTextLine(QPainter& Canvas, const QRect& Rect, const QString& Text, TAlignment Alignment,
                  int Shadow) {
  const QString shown = ShortenText(Canvas, Text, Rect.width());
  const int width = TextWidth(Canvas, shown);
  int x = Rect.left();
  if (Alignment == taRightJustify)
    x = Rect.left() + Rect.width() - Shadow - width;
  else if (Alignment == taCenter)
    x = Rect.left() + (Rect.width() - Shadow - width) / 2;
  const int flags =
      Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
  const int height = Canvas.fontMetrics().height();
  const QPen pen = Canvas.pen();
  if (Shadow != 0) {
    Canvas.setPen(QColor(0x80, 0x80, 0x80));
    // Offsets run from the deepest towards zero (3, 2, 1 or -2, -1); the text itself is drawn last
    // so that it covers the copies.
    const int step = Shadow > 0 ? -1 : 1;
    for (int offset = Shadow; offset != 0; offset += step)
      Canvas.drawText(QRect(x + offset, Rect.top() + offset, width + 1, height), flags, shown);
    Canvas.setPen(pen);
  }
  Canvas.drawText(QRect(x, Rect.top(), width + 1, height), flags, shown);
  return shown != Text;
}

QStringList SplitTextBox(const QPainter& Canvas, const QRect& Rect, bool WordWrap,
                         const QString& Text) {
  const int lineHeight = std::max(Canvas.fontMetrics().height(), 1);
  // One line is held back for the remainder appended after the loop: height 50 with 16-pixel lines
  // gives 3 - 1 = 2 split lines plus the rest. A box under two lines high skips the loop and gets
  // the whole text as one line.
  const int maxLines = Rect.height() / lineHeight - 1;
  QStringList lines;
  QString rest = Text;
  while (lines.size() < maxLines) {
    qsizetype lineEnd = 0;
    while (lineEnd < rest.size() && !IsLineBreak(rest[lineEnd]))
      ++lineEnd;
    const QString candidate = rest.left(lineEnd);
    if (WordWrap && TextWidth(Canvas, candidate) > Rect.width()) {
      qsizetype fits = 0; // characters that fit
      while (fits < candidate.size() && TextWidth(Canvas, candidate.left(fits + 1)) <= Rect.width())
        ++fits;
      // The search includes the first character that does not fit, since a blank there is still a
      // good break: "one two" with 3 fitting splits into "one" and "two". A blank at index 0 is
      // passed over, as it would give an empty line.
      const qsizetype blank = candidate.left(fits + 1).lastIndexOf(u' ');
      if (blank > 0) {
        lines += candidate.left(blank);
        rest = rest.mid(blank + 1);
      } else {
        // At least one character is taken, or a rectangle narrower than the first character would
        // keep the loop from ever advancing.
        const qsizetype take = std::max<qsizetype>(fits, 1);
        lines += candidate.left(take);
        rest = rest.mid(take);
      }
      continue;
    }
    lines += candidate;
    if (lineEnd >= rest.size())
      return lines;
    const bool crlf =
        rest[lineEnd] == u'\r' && lineEnd + 1 < rest.size() && rest[lineEnd + 1] == u'\n';
    rest = rest.mid(lineEnd + (crlf ? 2 : 1));
  }
  // What is left is drawn on one line; its line breaks are shown as blanks.
  for (QChar& c : rest)
    if (IsLineBreak(c))
      c = u' ';
  lines += rest;
  return lines;
}

bool DrawTextBox(QPainter& Canvas, const QRect& Rect, TAlignment Alignment, int Shadow,
                 bool WordWrap, const QString& Text, TTextLayout Layout) {
  const QStringList lines = SplitTextBox(Canvas, Rect, WordWrap, Text);
  const int lineHeight = std::max(Canvas.fontMetrics().height(), 1);
  const int block = static_cast<int>(lines.size()) * lineHeight;
  int y = Rect.top();
  if (Layout == tlBottom)
    y = Rect.top() + Rect.height() + 1 - block;
  else if (Layout == tlCenter)
    y = Rect.top() + (Rect.height() - block) / 2;
  bool shortened = false;
  for (const QString& line : lines) {
    shortened |= DrawTextLine(Canvas, QRect(Rect.left(), y, Rect.width(), lineHeight), line,
                              Alignment, Shadow);
    y += lineHeight;
  }
  return shortened;
}

int FontShadowDepth(int PixelHeight) {
  // Dividing by 20.0 keeps the fraction for rounding: 30 and -30 both give 1.5 and so 2, while 9
  // gives 0.
  return static_cast<int>(std::lround(std::abs(PixelHeight / 20.0)));
}

TDWinControl::TDWinControl(QWidget* Parent) : QWidget(Parent) {
  FColor = palette().color(QPalette::Button);
  // Qt no longer erases the background before a paint, so paintEvent has to cover the whole
  // widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDWinControl::SetColor(const QColor& Value) {
  if (FColor == Value)
    return;
  FColor = Value;
  Invalidate();
}

void TDWinControl::Invalidate() {
  FNeedFill = true;
  update();
}

void TDWinControl::FillIfNeeded() {
  // A hidden control is resized without a resize event.
  if (FNeedFill || FBitmap.size() != size())
    Fill();
}

void TDWinControl::Fill() {
  // A control without area gets a null image, which paintEvent replaces with a plain fill.
  if (FBitmap.size() != size())
    FBitmap = QImage(size().expandedTo(QSize(0, 0)), QImage::Format_RGB32);
  if (!FBitmap.isNull())
    FBitmap.fill(FColor.isValid() ? FColor : palette().color(QPalette::Window));
  FNeedFill = false;
}

void TDWinControl::paintEvent(QPaintEvent*) {
  FillIfNeeded();
  QPainter painter(this);
  if (FBitmap.isNull())
    painter.fillRect(rect(), palette().color(QPalette::Dark));
  else
    painter.drawImage(0, 0, FBitmap);
}

void TDWinControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  Invalidate();
}

void TDWinControl::focusInEvent(QFocusEvent* Event) {
  // The flag is kept for subclasses whose Fill shows the focus; the refill is what brings the
  // change into the buffer.
  FFocused = true;
  Invalidate();
  QWidget::focusInEvent(Event);
}

void TDWinControl::focusOutEvent(QFocusEvent* Event) {
  FFocused = false;
  Invalidate();
  QWidget::focusOutEvent(Event);
}

} // namespace tallyra
