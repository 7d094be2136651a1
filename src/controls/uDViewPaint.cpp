// TDView: drawing the header, the visible cells, the grid lines and the frames into the
// surface's back buffer, and the hint of a shortened text under the mouse.

#include "controls/uDView.h"
#include "graphics/uDBitmap.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace tallyra {

namespace {

// Odd rows are darkened to this share (of 65536) of each colour channel.
constexpr int OddRowFactor = 63109;
// The painting and ShortenedTextAtHit both take their text room from this margin; were they to
// differ, the hint would appear for texts that fit or stay away for texts that are cut.
constexpr int TextMargin = CellTextMargin;

// The font of the sort marks: "Courier New" (its metric twin where it is missing).
QFont SortMarkFont(const QFont& DrawFont) {
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::TypeWriter);
  // The size is read through QFontInfo, which gives pixels even when the font was set in points;
  // the floor of 1 is there because QFont takes no pixel size of 0 or less.
  mono.setPixelSize(std::max(QFontInfo(DrawFont).pixelSize(), 1));
  return mono;
}

QColor WithAlpha(QColor Color, int Alpha) {
  Color.setAlpha(Alpha);
  return Color;
}

// Clears the canvas pointer however the drawing ends.
class TCanvasScope {
public:
  // The slot is a reference to the owner's pointer, so it must outlive this object. In DrawGrid
  // the scope is declared after the painter and so ends before it: FCanvas is null again by the
  // time the painter is destroyed.
  TCanvasScope(QPainter*& Slot, QPainter& Painter) : FSlot(Slot) { FSlot = &Painter; }
  ~TCanvasScope() { FSlot = nullptr; }
  TCanvasScope(const TCanvasScope&) = delete;
  TCanvasScope& operator=(const TCanvasScope&) = delete;

private:
  QPainter*& FSlot;
};

} // namespace

// Takes a column index, not a position, since the sort keys hold indexes. The number is the key's
// rank and is left off for the leading key: a column that is the second key with order 0 gets
// "▲2", the first key with order 1 just "▼".
QString TDView::SortMark(int ColIndex) const {
  const auto key = std::find(FSortByIndexes.begin(), FSortByIndexes.end(), ColIndex);
  if (key == FSortByIndexes.end())
    return {};
  const auto rank = key - FSortByIndexes.begin();
  QString mark = FSortByOrders[static_cast<std::size_t>(rank)] != 0 ? QStringLiteral("▼")
                                                                    : QStringLiteral("▲");
  if (rank > 0)
    mark += QString::number(rank + 1);
  return mark;
}

// Measured in the mark's own font, plus 2 pixels of gap before the caption. DrawHeader and
// ShortenedTextAtHit both reserve this width, so a change here moves the caption and the hint's
// threshold together.
int TDView::SortMarkWidth(int ColIndex) const {
  const QString mark = SortMark(ColIndex);
  if (mark.isEmpty())
    return 0;
  return QFontMetrics(SortMarkFont(FDrawFont)).horizontalAdvance(mark) + 2;
}

// Reads IX, IY and FWhere as the last HitTest left them, so HitTest must run first, as it does in
// UpdateHot. An empty result means nothing is cut off there, and UpdateHot then falls back to
// FHint.
QString TDView::ShortenedTextAtHit() {
  if (IX < 0 || IX >= FColumnCount)
    return {};
  const int index = FColumnOrder[static_cast<std::size_t>(IX)];
  const TColumn& column = FColumns[static_cast<std::size_t>(index)];
  const QFontMetrics metrics(FDrawFont);
  const int room = column.RealWidth - 2 * TextMargin;
  if (FWhere == vaRow) {
    // DrawRows draws no text in these cells either: a column under 4 pixels gets only its
    // background and lines, and an OwnDraw column's text is not drawn by the grid.
    if (column.OwnDraw || column.RealWidth < 4)
      return {};
    const QString text = GetData(index, FRowOrder[static_cast<std::size_t>(IY)]);
    return metrics.horizontalAdvance(StripAccessKeys(text)) > room ? text : QString();
  }
  if (FWhere == vaColumnClick) {
    // As DrawHeader measures it: the sort mark and the caption's shadow take room too.
    const int width = metrics.horizontalAdvance(StripAccessKeys(column.Caption)) +
                      SortMarkWidth(index) + FontShadowDepth(QFontInfo(FDrawFont).pixelSize());
    return width > room ? column.Caption : QString();
  }
  return {};
}

void TDView::Fill() {
  TDImage::Fill();
  if (!IsFocused() || FBitmap.isNull())
    return;
  // The focus frame: two pixels of the highlight colour at half opacity round the control.
  QPainter painter(&FBitmap);
  const QColor frame = WithAlpha(palette().color(QPalette::Highlight), 128);
  const int w = FBitmap.width(), h = FBitmap.height();
  painter.fillRect(QRect(0, 0, w, 2), frame);
  painter.fillRect(QRect(0, h - 2, w, 2), frame);
  painter.fillRect(QRect(0, 2, 2, h - 4), frame);
  painter.fillRect(QRect(w - 2, 2, 2, h - 4), frame);
}

void TDView::DrawGrid() {
  if (FBitmap.isNull())
    return;
  FollowOwnerRowCount();
  // The control's font may have changed since the zoom was set.
  UpdateFontMetrics();
  UpdateColumnWidths();
  UpdateContentHeight();
  if (FRowHeight <= 0)
    return;
  // MaxWidth is measured afresh in each drawing: DrawRows raises it to the widest text it draws,
  // and a double-click on the column's border fits the width to it. It therefore reflects the rows
  // in sight, and a column scrolled out sideways stays at 3.
  for (TColumn& column : FColumns)
    column.MaxWidth = 3;
  {
    QPainter painter(&FBitmap);
    const TCanvasScope scope(FCanvas, painter);
    DrawRows(painter);
    // Tests the count of all rows, not the filtered one, so a filter that hides every row leaves
    // the area blank without this text.
    if (FAllRowCount == 0 && !FEmptyText.isEmpty()) {
      painter.setFont(FDrawFont);
      painter.setPen(palette().color(QPalette::WindowText));
      const QRect below(8, FRowHeight, FBitmap.width() - 16, FBitmap.height() - FRowHeight);
      painter.drawText(below, Qt::AlignCenter | Qt::TextWordWrap, FEmptyText);
    }
  }
  // The header last, over any row that reaches under it; its faces are drawn with the
  // bitmap helpers, so no painter may be open on the bitmap meanwhile.
  DrawHeader();
}

// Walks positions in the shown order and turns each into a row index through FRowOrder. FHotRow is
// a position, while FActualRow and FSelectedRows go by row index; mixing the two would mark the
// wrong row once the grid is sorted or filtered.
void TDView::DrawRows(QPainter& Painter) {
  const QPalette& colours = palette();
  const bool focused = IsFocused();
  const int ofsX = OfsX();
  const int ofsY = OfsY();
  const int bitmapWidth = FBitmap.width();
  const int bitmapHeight = FBitmap.height();
  const QColor gridColour = colours.color(QPalette::Button);
  const QColor currentFrame = WithAlpha(colours.color(QPalette::Shadow), 191);
  const QColor highlight = colours.color(QPalette::Highlight);
  const QColor base = colours.color(QPalette::Base);
  const QColor unfocusedSelection((highlight.red() + base.red()) / 2,
                                  (highlight.green() + base.green()) / 2,
                                  (highlight.blue() + base.blue()) / 2);
  const int textTop = std::max((FRowHeight - QFontMetrics(FDrawFont).height()) / 2, 0);
  // Only the positions that reach below the header and above the bottom are asked for.
  for (int p = std::max(ofsY / FRowHeight, 0); p < FFilteredRowCount; ++p) {
    // The + 1 leaves room for the header row. With a row height of 20 and an offset of 50 the loop
    // starts at position 2, whose top is 3 x 20 - 50 = 10: its upper half lies under the header,
    // which is drawn later.
    const int y = (p + 1) * FRowHeight - ofsY;
    if (y >= bitmapHeight)
      break;
    if (y + FRowHeight <= FRowHeight)
      continue;
    const int row = FRowOrder[static_cast<std::size_t>(p)];
    const bool selected = FSelectedRows[static_cast<std::size_t>(row)] != 0;
    QColor back = colours.color(QPalette::Base);
    QColor ink = colours.color(QPalette::Text);
    if (HotTrack() && FHotRow == p)
      ink = colours.color(QPalette::Link);
    if (selected) {
      // Without the focus the selection stays in sight, paler: half highlight, half base.
      back = focused ? colours.color(QPalette::Highlight) : unfocusedSelection;
      ink = colours.color(focused ? QPalette::HighlightedText : QPalette::Text);
    }
    // The stripes go by position, so they keep alternating after a sort; coming after the
    // selection colour, they show on selected rows too.
    if (p % 2 == 1)
      back = ScaleColor(back, OddRowFactor);
    const bool current = (focused || FFrameCurrentAlways) && row == FActualRow;
    int x = -ofsX;
    for (const std::int32_t c : FColumnOrder) {
      TColumn& column = FColumns[static_cast<std::size_t>(c)];
      if (!column.Visible)
        continue;
      const int w = column.RealWidth;
      // Columns outside the window are not asked for their text, but x still advances below so
      // that the later ones land in place.
      if (x + w > 0 && x < bitmapWidth && w > 0) {
        Painter.fillRect(QRect(x, y, w, FRowHeight), back);
        Painter.fillRect(QRect(x, y + FRowHeight - 1, w, 1), gridColour);
        Painter.fillRect(QRect(x + w - 1, y, 1, FRowHeight), gridColour);
        if (w >= 4) {
          // What the handler changes on the canvas (font, pen, brush, clip) holds for its
          // own cell only.
          Painter.save();
          Painter.setFont(FDrawFont);
          Painter.setPen(ink);
          // Leaves one pixel free on each side, which keeps the grid lines at the right and bottom
          // out of the rectangle given to GetData. QRect counts both corner points in: for x = 0
          // and w = 50 it spans 1 to 48.
          const QRect inner(QPoint(x + 1, y + 1), QPoint(x + w - 2, y + FRowHeight - 2));
          const QString text = GetData(c, row, inner);
          if (!column.OwnDraw) {
            // Measured with the font now on the painter, so a font the handler set for this cell
            // counts towards the fitted width.
            column.MaxWidth = std::max(column.MaxWidth, TextWidth(Painter, text) + 6);
            DrawTextLine(Painter,
                         QRect(x + TextMargin, y + textTop, w - 2 * TextMargin,
                               Painter.fontMetrics().height()),
                         text, column.Alignment, 0);
          }
          Painter.restore();
        }
        // Drawn after the restore, so a clip set by the handler cannot cut the frame. The
        // rectangle is one pixel smaller each way because drawRect's outline adds that pixel.
        if (current) {
          Painter.setPen(currentFrame);
          Painter.setBrush(Qt::NoBrush);
          Painter.drawRect(QRect(x, y, w - 1, FRowHeight - 1));
        }
      }
      x += w;
    }
  }
}

void TDView::DrawHeader() {
  const QPalette& colours = palette();
  const int ofsX = OfsX();
  const int bitmapWidth = FBitmap.width();
  struct TCaption {
    QRect Cell;
    int Index;
    bool Hot;
  };
  // The faces are drawn first and the captions only noted here, since the text needs a painter
  // that may be opened only after the last bitmap helper has run.
  std::vector<TCaption> captions;
  int x = -ofsX;
  for (int position = 0; position < FColumnCount; ++position) {
    const int c = FColumnOrder[static_cast<std::size_t>(position)];
    const TColumn& column = FColumns[static_cast<std::size_t>(c)];
    if (!column.Visible)
      continue;
    const int w = column.RealWidth;
    if (x + w > 0 && x < bitmapWidth && w > 0) {
      const QRect cell(x, 0, w, FRowHeight);
      const bool key =
          std::find(FSortByIndexes.begin(), FSortByIndexes.end(), c) != FSortByIndexes.end();
      // FHotColumn is also set while the mouse is over a row, so FHotRow == -1 is what limits this
      // to the header. It holds a position, unlike the sort keys tested above.
      const bool hot = HotTrack() && column.Click && FHotRow == -1 && FHotColumn == position;
      const QColor face = colours.color(hot ? QPalette::Highlight : QPalette::Button);
      GradientV(FBitmap, cell, LighterColor(face), DarkerColor(face));
      if (!column.Click) // sunken
        ShadedBorder(FBitmap, cell, colours.color(QPalette::Dark), colours.color(QPalette::Light));
      else if (key) // pressed
        ShadedBorder(FBitmap, cell, colours.color(QPalette::Shadow),
                     colours.color(QPalette::Light));
      else // raised
        ShadedBorder(FBitmap, cell, colours.color(QPalette::Light), colours.color(QPalette::Dark));
      captions.push_back({cell, c, hot});
    }
    x += w;
  }
  if (captions.empty())
    return;

  QPainter painter(&FBitmap);
  const QFont markFont = SortMarkFont(FDrawFont);
  const QFontMetrics metrics(FDrawFont);
  const int shadow = FontShadowDepth(QFontInfo(FDrawFont).pixelSize());
  const int top = std::max((FRowHeight - metrics.height()) / 2, 0);
  for (const TCaption& caption : captions) {
    const TColumn& column = FColumns[static_cast<std::size_t>(caption.Index)];
    const QRect room = caption.Cell.adjusted(TextMargin, 0, -TextMargin, 0);
    const QString mark = SortMark(caption.Index);
    const int markWidth = SortMarkWidth(caption.Index);
    painter.setFont(FDrawFont);
    const QString shown = ShortenText(painter, column.Caption, room.width() - markWidth - shadow);
    // Mark, caption and shadow are aligned as one block, so the mark stays directly left of its
    // caption in every alignment. With a room of 80, a mark of 12 and a shadow of 1, the caption
    // is shortened to 67.
    const int block = markWidth + TextWidth(painter, shown) + shadow;
    int left = room.left();
    if (column.Alignment == taRightJustify)
      left = room.right() + 1 - block;
    else if (column.Alignment == taCenter)
      left = room.left() + (room.width() - block) / 2;
    // In a column too narrow even for the mark, right or centred alignment would start left of the
    // room; the block then starts at the room's edge and the clip cuts its end.
    left = std::max(left, room.left());
    painter.setClipRect(caption.Cell.adjusted(1, 1, -1, -1));
    const QColor ink =
        colours.color(caption.Hot ? QPalette::HighlightedText : QPalette::ButtonText);
    if (!mark.isEmpty()) {
      painter.setFont(markFont);
      painter.setPen(ink);
      const int markTop = std::max((FRowHeight - QFontMetrics(markFont).height()) / 2, 0);
      painter.drawText(QRect(left, markTop, markWidth + 1, FRowHeight),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, mark);
      painter.setFont(FDrawFont);
    }
    painter.setPen(ink);
    // Left-justified whatever the column's alignment, because left already places the block
    // accordingly.
    DrawTextLine(painter, QRect(left + markWidth, top, block - markWidth, metrics.height()), shown,
                 taLeftJustify, shadow);
    painter.setClipping(false);
  }
}

} // namespace tallyra
