#include "controls/uDLabel.h"

#include "graphics/uDBitmap.h"

#include <QApplication>
#include <QLineEdit>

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
  EXPECT_EQ(b.pixel(5, 1), LighterColor(QColor(120, 140, 160)).rgb());
  EXPECT_EQ(b.pixel(5, 28), DarkerColor(QColor(120, 140, 160)).rgb());
}

TEST(DLabel, ASingleBorderIsASunkenTwoPixelFrame) {
  TDLabel label;
  label.resize(40, 30);
  label.SetBorderStyle(bsSingle);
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
    l->SetBevelOuter(bvNone);
    l->SetCaption(QStringLiteral("WWWW"));
  }
  blended.SetFontEffect(4);
  opaque.FillIfNeeded();
  blended.FillIfNeeded();
  const auto darkest = [](const QImage& B) {
    int d = 255;
    for (int y = 0; y < B.height(); ++y)
      for (int x = 0; x < B.width(); ++x)
        d = std::min(d, qGray(B.pixel(x, y)));
    return d;
  };
  EXPECT_LT(darkest(opaque.Bitmap()), darkest(blended.Bitmap()));
}

TEST(DLabel, RegistersItsAccessKeyForTheFocusControl) {
  QWidget window;
  auto* label = new TDLabel(&window);
  auto* edit = new QLineEdit(&window);
  label->SetCaption(QStringLiteral("&Name"));
  label->SetFocusControl(edit);
  EXPECT_EQ(label->FocusControl(), edit);
}

} // namespace
} // namespace tallyra
