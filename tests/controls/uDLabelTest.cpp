/*
 * Draws labels into their buffers and compares single pixels or whole images with what the palette
 * and the label's settings call for. Most tests set up a label, call FillIfNeeded and read Bitmap
 * without showing a window. Transparency needs the parent's painting, so it is checked on a grab
 * of the form, and the access key needs a window that is really active. The seven-segment tests
 * share a fixture whose At passes the display settings on and fills the label before it reads a
 * pixel.
 */
#include "controls/uDLabel.h"

#include "controls/uDForm.h"
#include "graphics/uDBitmap.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(DLabel, TheFillHasARaisedBevelAndAGradientOfItsColour) {
  TDLabel label;
  label.resize(40, 30);
  label.SetColor(QColor(120, 140, 160));
  label.FillIfNeeded();
  const QImage& b = label.Bitmap();
  EXPECT_EQ(b.pixel(0, 10), label.palette().color(QPalette::Light).rgb());
  EXPECT_EQ(b.pixel(39, 10), label.palette().color(QPalette::Dark).rgb());
  // The bevel takes the outermost pixel on each side, so the gradient is read at rows 1 and 28 of
  // 30: lighter than the set colour at the top, darker at the bottom.
  EXPECT_EQ(b.pixel(5, 1), LighterColor(QColor(120, 140, 160)).rgb());
  EXPECT_EQ(b.pixel(5, 28), DarkerColor(QColor(120, 140, 160)).rgb());
}

TEST(DLabel, ASingleBorderIsASunkenTwoPixelFrame) {
  TDLabel label;
  label.resize(40, 30);
  label.SetBorderStyle(bsSingle);
  // Without this the default raised bevel would be drawn as well. The frame is dark on the left
  // and light on the right, the reverse of a raised edge.
  label.SetBevelOuter(bvNone);
  label.FillIfNeeded();
  const QImage& b = label.Bitmap();
  const QPalette& p = label.palette();
  EXPECT_EQ(b.pixel(0, 10), p.color(QPalette::Dark).rgb());
  EXPECT_EQ(b.pixel(1, 10), p.color(QPalette::Shadow).rgb());
  EXPECT_EQ(b.pixel(39, 10), p.color(QPalette::Light).rgb());
  EXPECT_EQ(b.pixel(38, 10), p.color(QPalette::Midlight).rgb());
}

TEST(DLabel, AFontEffectOfZeroHidesTheCaption) {
  // The label without a caption is the reference for a whole-image comparison. The third label
  // shows that the same text does change the picture at this size, so the match of the hidden one
  // means something.
  TDLabel empty, hidden, shown;
  for (TDLabel* l : {&empty, &hidden, &shown})
    l->resize(80, 20);
  hidden.SetCaption(QStringLiteral("Text"));
  hidden.SetFontEffect(0);
  shown.SetCaption(QStringLiteral("Text"));
  empty.FillIfNeeded();
  hidden.FillIfNeeded();
  shown.FillIfNeeded();
  EXPECT_EQ(hidden.Bitmap(), empty.Bitmap());
  EXPECT_NE(shown.Bitmap(), empty.Bitmap());
}

TEST(DLabel, ABlendedCaptionIsFainterThanAnOpaqueOne) {
  TDLabel opaque, blended;
  for (TDLabel* l : {&opaque, &blended}) {
    l->resize(80, 20);
    l->SetColor(Qt::white);
    // With a white ground and no bevel, the darkest pixel can come only from the caption.
    l->SetBevelOuter(bvNone);
    l->SetCaption(QStringLiteral("WWWW"));
  }
  blended.SetFontEffect(4);
  opaque.FillIfNeeded();
  blended.FillIfNeeded();
  // Starts at 255, the grey of white, so a label on which nothing was drawn gives 255.
  const auto darkest = [](const QImage& B) {
    int d = 255;
    for (int y = 0; y < B.height(); ++y)
      for (int x = 0; x < B.width(); ++x)
        d = std::min(d, qGray(B.pixel(x, y)));
    return d;
  };
  EXPECT_LT(darkest(opaque.Bitmap()), darkest(blended.Bitmap()));
}

TEST(DLabel, ATransparentLabelLetsItsParentShowThrough) {
  for (const bool transparent : {false, true}) {
    TDForm form;
    form.resize(60, 40);
    form.SetBackground(baUser);
    // The form paints itself red, so red in the middle of the label means that the label left its
    // ground alone. The point (5, 5) lies outside the label and confirms that the form was painted
    // in both rounds.
    form.SetOnPaint(
        [](TDForm& Sender, QPainter& Canvas) { Canvas.fillRect(Sender.rect(), Qt::red); });
    auto* label = new TDLabel(&form);
    label->setGeometry(10, 10, 40, 20);
    label->SetBevelOuter(bvNone);
    label->SetTransparent(transparent);
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixel(30, 20) == qRgb(255, 0, 0), transparent) << transparent;
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 0, 0));
  }
}

TEST(DLabel, TypingTheAccessKeyMovesTheFocusToTheFocusControl) {
  struct Case {
    const char* Name;
    bool Enabled;
    bool Moves;
  };
  for (const Case c :
       {Case{"an enabled edit", true, true}, Case{"a disabled edit", false, false}}) {
    QWidget window;
    window.resize(200, 100);
    auto* label = new TDLabel(&window);
    auto* target = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    target->move(0, 70);
    other->move(100, 70);
    // The ampersand makes N the access key, typed as Alt+N. The key goes to the other edit, not to
    // the label, so the window has to route it.
    label->SetCaption(QStringLiteral("&Name"));
    label->SetFocusControl(target);
    target->setEnabled(c.Enabled);
    window.show();
    window.activateWindow();
    // A widget has the keyboard focus only in the active window, so the checks below would fail
    // for the wrong reason without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus starts elsewhere, so a move shows on both edits; a disabled target cannot take it
    // and the other edit keeps it.
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());
    QTest::keyClick(other, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(target->hasFocus(), c.Moves) << c.Name;
    EXPECT_EQ(other->hasFocus(), !c.Moves) << c.Name;
  }
}

// A label of 80 × 40 without bevel whose caption starts one pixel inside, at (1, 1).
class SevenSegment : public ::testing::Test {
protected:
  SevenSegment() {
    Label.resize(80, 40);
    Label.SetBevelOuter(bvNone);
    Label.SetLayout(tlTop);
    Displ.Enabled = true;
    // ColorA is the colour of lit segments and ColorD that of dark ones, so a test can tell lit,
    // dark and undrawn by colour.
    Displ.ColorA = Qt::red;
    Displ.ColorD = Qt::blue;
  }

  // Passes Displ to the label on every call, so a test may change a field or the caption between
  // two reads and still see the current state.
  QRgb At(int X, int Y) {
    Label.SetDispl(Displ);
    Label.FillIfNeeded();
    return Label.Bitmap().pixel(X, Y);
  }

  TDLabel Label;
  TDispl Displ;
};

TEST_F(SevenSegment, MasksLightTheSegmentsOfEachCharacter) {
  // One bit per segment: 0x7F is all seven, 0x06 the two on the right, 0x40 the middle one.
  // Letters may be in either case, and a character without a pattern gives 0.
  EXPECT_EQ(SevenSegmentMask(u'8'), 0x7F);
  EXPECT_EQ(SevenSegmentMask(u'1'), 0x06);
  EXPECT_EQ(SevenSegmentMask(u'-'), 0x40);
  EXPECT_EQ(SevenSegmentMask(u'a'), SevenSegmentMask(u'A'));
  EXPECT_EQ(SevenSegmentMask(u' '), 0);
  EXPECT_EQ(SevenSegmentMask(u'%'), 0);
}

TEST_F(SevenSegment, ALabelDrawsItsCaptionInLitAndDarkSegments) {
  Label.SetCaption(QStringLiteral("1"));
  // Cell at (1, 1): top segment from (4, 1), upper right from (11, 4), middle from (4, 11).
  EXPECT_EQ(At(5, 1), qRgb(0, 0, 255));
  EXPECT_EQ(At(11, 6), qRgb(255, 0, 0));
  EXPECT_EQ(At(11, 16), qRgb(255, 0, 0));
  EXPECT_EQ(At(5, 11), qRgb(0, 0, 255));
  EXPECT_EQ(At(14, 21), qRgb(0, 0, 255)); // the point
  // The point belongs to the cell of the digit before it, in the gap to the right. It is drawn
  // dark when the caption has none, and a point in the caption lights it without taking a cell of
  // its own.
  Label.SetCaption(QStringLiteral("1."));
  EXPECT_EQ(At(14, 21), qRgb(255, 0, 0));
}

TEST_F(SevenSegment, AFormatRightAlignsTheCaptionInItsCells) {
  Label.SetCaption(QStringLiteral("1"));
  // The format sets the number of cells, and those the caption does not reach still show dark
  // segments. Each cell is probed 10 pixels from its left edge, on the upper right segment: 1 +
  // 10, 17 + 10 and 33 + 10.
  Displ.Format = QStringLiteral("888");
  // Cells 12 pixels wide and 4 apart: the third starts at 33.
  EXPECT_EQ(At(43, 6), qRgb(255, 0, 0));
  EXPECT_EQ(At(11, 6), qRgb(0, 0, 255));
  EXPECT_EQ(At(27, 6), qRgb(0, 0, 255));
}

TEST_F(SevenSegment, WhileNotEnabledTheCaptionIsText) {
  Label.SetCaption(QStringLiteral("8"));
  Displ.Enabled = false;
  // Called for the fill alone; the pixel it returns is not used. An 8 would light all seven
  // segments in red, so a picture without that red has no lit segment.
  At(0, 0);
  const QImage& b = Label.Bitmap();
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      ASSERT_NE(b.pixel(x, y), qRgb(255, 0, 0));
}

} // namespace
} // namespace tallyra
