/*
 * Exercises the text helpers and the back buffer of TDWinControl, from plain string results down
 * to single pixels. The fixture sets one font on a painter over a small image, and the text tests
 * express widths in multiples of its character advance. Expected strings can therefore be worked
 * out by counting characters, which holds only while that font is monospaced. Alignment is judged
 * by comparing the output with text that Qt draws at a computed position, and the last test needs
 * no fixture because it reads the control's own bitmap.
 */
#include "controls/uDWinControl.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

// A painter with a monospaced font, so that every width is a multiple of one advance.
class TextRoutines : public ::testing::Test {
protected:
  TextRoutines() : Image(400, 200, QImage::Format_RGB32), Canvas(&Image) {
    Image.fill(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(10);
    Canvas.setFont(font);
    Canvas.setPen(Qt::black);
    // Measured through the painter after setFont, so these are the metrics the helpers see when
    // given the same Canvas.
    Advance = Canvas.fontMetrics().horizontalAdvance(u'W');
    LineHeight = Canvas.fontMetrics().height();
  }

  // Must stay declared before Canvas: the painter is constructed on this image and, as the later
  // member, is destroyed first.
  QImage Image;
  QPainter Canvas;
  int Advance = 0;
  int LineHeight = 0;
};

TEST_F(TextRoutines, AccessKeyMarkersAreNotShownAndADoubleMarkerShowsOneAmpersand) {
  EXPECT_EQ(StripAccessKeys(QStringLiteral("&Enable")), QStringLiteral("Enable"));
  EXPECT_EQ(StripAccessKeys(QStringLiteral("Save && Exit")), QStringLiteral("Save & Exit"));
  EXPECT_EQ(StripAccessKeys(QStringLiteral("End&")), QStringLiteral("End"));
  // Four characters but three advances, so the marker adds nothing to the measured width.
  EXPECT_EQ(TextWidth(Canvas, QStringLiteral("&Abc")), 3 * Advance);
}

TEST_F(TextRoutines, ShortenTextKeepsWhatFitsAndCutsTheRestBeforeAnEllipsis) {
  struct Case {
    const char* Text;
    int WidthInChars;
    const char* Expected;
  };
  // The three dots cost three advances: a width of 4 leaves one for "H", and a width of 8 leaves
  // five for "Hello". Below three, the dots themselves are cut to the width.
  const Case cases[] = {
      {"Hello", 5, "Hello"},   // fits exactly
      {"Hello", 9, "Hello"},   // fits with room
      {"&Hello", 5, "&Hello"}, // markers take no room
      {"Hello", 4, "H..."},    // one character and the ellipsis
      {"Hello world", 8, "Hello..."},
      {"Hello", 3, "..."}, // not even one character fits with "..."
      {"Hello", 2, ".."},  // the ellipsis itself is cut
      {"Hello", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShortenText(Canvas, QString::fromUtf8(c.Text), c.WidthInChars * Advance),
              QString::fromUtf8(c.Expected))
        << c.Text << " in " << c.WidthInChars;
}

TEST_F(TextRoutines, AMarkerIsNeverLeftInFrontOfTheEllipsis) {
  // Five advances less three for the dots leave room for "ab". The marker has no width and would
  // fit as well, but kept there it would mark the first dot, so it is dropped with the rest.
  EXPECT_EQ(ShortenText(Canvas, QStringLiteral("ab&cdef"), 5 * Advance), QStringLiteral("ab..."));
}

TEST_F(TextRoutines, DrawTextLineReportsShorteningAndDrawsOnlyInsideTheLine) {
  EXPECT_FALSE(DrawTextLine(Canvas, QRect(0, 0, 10 * Advance, LineHeight), QStringLiteral("Fits"),
                            taLeftJustify, 0));
  EXPECT_TRUE(DrawTextLine(Canvas, QRect(0, 50, 4 * Advance, LineHeight),
                           QStringLiteral("Too long"), taLeftJustify, 0));
}

TEST_F(TextRoutines, DrawTextLinePlacesTextByAlignmentWithTheShadowSubtracted) {
  // "ab" in a line of 10 advances: find the first and last dark column.
  struct Case {
    TAlignment Alignment;
    int Shadow;
    int ExpectedLeft; // in pixels from the rectangle's left
  };
  const int w = 10 * Advance;
  // With an advance of 6, w is 60 and "ab" takes 12: right alignment starts at 48 and centring at
  // 24. A shadow of 2 moves the right start to 46, and a shadow of 3 gives (60 - 3 - 12) / 2 = 22
  // after integer division.
  const Case cases[] = {{taLeftJustify, 0, 0},
                        {taRightJustify, 0, w - 2 * Advance},
                        {taCenter, 0, (w - 2 * Advance) / 2},
                        {taRightJustify, 2, w - 2 - 2 * Advance},
                        {taCenter, 3, (w - 3 - 2 * Advance) / 2}};
  for (const Case& c : cases) {
    QImage line(w + 20, LineHeight + 10, QImage::Format_RGB32);
    line.fill(Qt::white);
    QImage reference = line;
    {
      QPainter p(&line);
      p.setFont(Canvas.font());
      p.setPen(Qt::black);
      DrawTextLine(p, QRect(10, 0, w, LineHeight), QStringLiteral("ab"), c.Alignment, 0);
      QPainter r(&reference);
      r.setFont(Canvas.font());
      r.setPen(Qt::black);
      // The 10 is the left edge of the rectangle given to DrawTextLine, so ExpectedLeft stays
      // relative to that rectangle.
      r.drawText(QRect(10 + c.ExpectedLeft, 0, 100, LineHeight),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("ab"));
    } // both painters end here
    // Without a shadow the two images must match in every pixel. A shadow adds pixels the
    // reference lacks, so that branch compares only the text.
    if (c.Shadow == 0) {
      EXPECT_EQ(line, reference) << c.Alignment;
    } else {
      QImage shadowed(line.size(), QImage::Format_RGB32);
      shadowed.fill(Qt::white);
      QPainter p(&shadowed);
      p.setFont(Canvas.font());
      p.setPen(Qt::black);
      DrawTextLine(p, QRect(10, 0, w, LineHeight), QStringLiteral("ab"), c.Alignment, c.Shadow);
      p.end();
      // The black text itself sits where the reference puts it.
      for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
          // Only fully black reference pixels count; blended glyph edges are skipped because a
          // shadow beneath them can change their colour.
          if (reference.pixel(x, y) == qRgb(0, 0, 0)) {
            ASSERT_EQ(shadowed.pixel(x, y), qRgb(0, 0, 0)) << c.Alignment << " at " << x;
          }
        }
      }
    }
  }
}

TEST_F(TextRoutines, DrawTextBoxSplitsAtLineBreaksBlanksAndCharacters) {
  struct Case {
    const char* Text;
    bool WordWrap;
    int WidthInChars;
    int HeightInLines;
    QStringList Expected;
  };
  // "alpha beta" takes 10 of 11 advances and "gamma" no longer fits, so the blank there becomes
  // the break. A word wider than the box is cut by characters, "\r\n" counts as one break, and a
  // trailing break yields an empty last line. With one line of room nothing is split off, and the
  // break turns into a blank.
  const Case cases[] = {
      {"one\ntwo\r\nthree\rfour", false, 20, 10, {"one", "two", "three", "four"}},
      {"alpha beta gamma", true, 11, 10, {"alpha beta", "gamma"}},
      {"alpha beta gamma", false, 11, 10, {"alpha beta gamma"}},
      {"abcdefghij", true, 4, 10, {"abcd", "efgh", "ij"}},
      // (4 lines of room − 1) = 3 lines are split off; the rest is the last line.
      {"a\nb\nc\nd\ne", false, 20, 4, {"a", "b", "c", "d e"}},
      {"a\nb", false, 20, 1, {"a b"}},
      {"a\n", false, 20, 10, {"a", ""}},
  };
  for (const Case& c : cases) {
    const QRect rect(0, 0, c.WidthInChars * Advance, c.HeightInLines * LineHeight);
    EXPECT_EQ(SplitTextBox(Canvas, rect, c.WordWrap, QString::fromUtf8(c.Text)), c.Expected)
        << c.Text;
  }
}

TEST_F(TextRoutines, DrawTextBoxReportsWhenALineWasShortened) {
  const QRect rect(0, 0, 6 * Advance, 5 * LineHeight);
  // Five characters fit into six advances; the eleven below cannot, and with wrapping off they
  // have to be shortened.
  EXPECT_FALSE(DrawTextBox(Canvas, rect, taLeftJustify, 0, true, QStringLiteral("ab cd"), tlTop));
  EXPECT_TRUE(
      DrawTextBox(Canvas, rect, taLeftJustify, 0, false, QStringLiteral("abcdefghijk"), tlTop));
}

TEST(FontShadowDepth, IsAPixelHeightOverTwentyRoundedHalfAwayFromZero) {
  // 11 / 20 = 0.55 gives 1, 9 / 20 = 0.45 gives 0, and the tie at 10 / 20 goes up to 1. For -30
  // the quotient -1.5 has a depth of 2, without the sign.
  EXPECT_EQ(FontShadowDepth(11), 1);
  EXPECT_EQ(FontShadowDepth(9), 0);
  EXPECT_EQ(FontShadowDepth(10), 1);
  EXPECT_EQ(FontShadowDepth(-30), 2);
}

TEST(DWinControl, FillsItsBackBufferOnlyWhenDirty) {
  TDWinControl control;
  control.resize(30, 20);
  control.SetColor(Qt::red);
  control.FillIfNeeded();
  ASSERT_EQ(control.Bitmap().size(), QSize(30, 20));
  EXPECT_EQ(control.Bitmap().pixel(5, 5), qRgb(255, 0, 0));
  // A blue pixel serves as a probe: it survives a call that skips the fill and vanishes in one
  // that repaints.
  control.Bitmap().setPixel(5, 5, qRgb(0, 0, 255));
  control.FillIfNeeded();
  EXPECT_EQ(control.Bitmap().pixel(5, 5), qRgb(0, 0, 255));
  control.Invalidate();
  control.FillIfNeeded();
  EXPECT_EQ(control.Bitmap().pixel(5, 5), qRgb(255, 0, 0));
}

} // namespace
} // namespace tallyra
