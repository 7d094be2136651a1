/*
 * Tests TDForm and the functions around it: placing a window inside the work area, finding its
 * icon, aligning controls, full screen and restoring, and painting the background. Backgrounds are
 * compared pixel by pixel with the colours that LighterColor and DarkerColor give. Colour and
 * gradient come from global hooks, which the tests reset to empty when done. The last test builds
 * a form with many controls and saves its picture.
 */
#include "controls/uDForm.h"

#include "controls/uDButton.h"
#include "controls/uDImage.h"
#include "controls/uDLabel.h"
#include "graphics/uDBitmap.h"
#include "storage/uFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>

namespace tallyra {
namespace {

TEST(DForm, AFormOutsideTheWorkAreaIsMovedInside) {
  const QRect area(0, 0, 1000, 800);
  struct Case {
    QRect Frame;
    QPoint Expected;
  };
  // Only the position is corrected, never the size. A right edge at 1150 exceeds 1000, so x
  // becomes 1000 - 200 = 800. For the frame of 1200 by 900 that sum would be negative, and the
  // left and top limits win.
  const Case cases[] = {
      {QRect(950, 100, 200, 100), QPoint(800, 100)}, // beyond the right edge
      {QRect(100, 750, 200, 100), QPoint(100, 700)}, // beyond the bottom
      {QRect(-50, -20, 200, 100), QPoint(0, 0)},     // above and left
      {QRect(100, 100, 1200, 900), QPoint(0, 0)},    // larger: left and top stay visible
      {QRect(100, 100, 200, 100), QPoint(100, 100)}, // inside: unchanged
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeepInsideArea(c.Frame, area), c.Expected) << c.Frame.x() << "," << c.Frame.y();
}

TEST(DForm, TheBackgroundFadesFromLighterToDarkerOnlyWithTheTexture) {
  const QColor colour(120, 140, 160);
  // With the third argument false, the first and last rows have the same plain colour.
  const QImage plain = MakeFormBackground(QSize(10, 50), colour, false, {});
  EXPECT_EQ(plain.pixel(5, 0), colour.rgb());
  EXPECT_EQ(plain.pixel(5, 49), colour.rgb());
  const QImage faded = MakeFormBackground(QSize(10, 50), colour, true, {});
  EXPECT_EQ(faded.pixel(5, 0), LighterColor(colour).rgb());
  EXPECT_EQ(faded.pixel(5, 49), DarkerColor(colour).rgb());
  const QImage textured =
      MakeFormBackground(QSize(10, 50), colour, true, NewBitmap(4, 4, Qt::black));
  // The texture is 4 pixels wide, so a darker pixel at column 5 shows that it is repeated across
  // the form.
  EXPECT_LT(qRed(textured.pixel(5, 0)), qRed(faded.pixel(5, 0)));
}

TEST(DForm, TheWindowBackgroundOptionGivesTheColourAndSwitchesTheGradient) {
  // The first hook supplies the colour, the second tells whether to draw the gradient.
  SetWindowBackgroundHooks([] { return QColor(90, 120, 150); }, [] { return false; });
  TDForm form;
  form.resize(40, 30);
  form.UpdateBackground(true);
  EXPECT_EQ(form.palette().color(QPalette::Window).rgb(), qRgb(90, 120, 150));
  EXPECT_EQ(form.BackBitmap().pixel(5, 0), qRgb(90, 120, 150));
  EXPECT_EQ(form.BackBitmap().pixel(5, 29), qRgb(90, 120, 150));
  SetWindowBackgroundHooks({}, {});
  form.UpdateBackground(true);
  // Without hooks the gradient is back, while the form keeps the colour it was last given.
  EXPECT_EQ(form.BackBitmap().pixel(5, 0), LighterColor(QColor(90, 120, 150)).rgb());
}

TEST(DForm, IconsAreFoundByTheFormName) {
  // The small f in front of a form's name is dropped. "fMain" is a special case that takes the
  // program's icon, and the capital F of "Find" is part of the name.
  EXPECT_EQ(FormIconFileName(QStringLiteral("fOptions")), GraphicsFolder + "Options.ico");
  EXPECT_EQ(FormIconFileName(QStringLiteral("fMain")), GraphicsFolder + "Tallyra.ico");
  EXPECT_EQ(FormIconFileName(QStringLiteral("Find")), GraphicsFolder + "Find.ico");
}

TEST(DForm, ControlsAreAlignedEightPixelsFromTheRightAndBottom) {
  TDForm form;
  form.resize(300, 200);
  QWidget control(&form);
  control.setGeometry(20, 30, 50, 40);
  form.AlignControlRight(control);
  // The left edge stays and the width becomes 272, leaving 8 pixels at the right.
  EXPECT_EQ(control.width(), 300 - 20 - 8);
  // With true the control moves and keeps its height, ending at y = 152; with false, further down,
  // it stays and is stretched to a height of 162.
  form.AlignControlBottom(control, true);
  EXPECT_EQ(control.y(), 200 - 40 - 8);
  // The previous call changed y, so the control is put back before the second case.
  control.move(20, 30);
  form.AlignControlBottom(control, false);
  EXPECT_EQ(control.height(), 200 - 30 - 8);
}

TEST(DForm, TheMessageFontIsElevenPixelsHighAndTheCaptionIsTheTitle) {
  TDForm form;
  // Qt reports -1 here for a font sized in points, so this also proves that the size was set in
  // pixels.
  EXPECT_EQ(form.font().pixelSize(), 11);
  form.SetCaption(QStringLiteral("Options"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Options"));
}

TEST(DForm, FullScreenCoversTheMonitorAndLeavingItRestoresThePlace) {
  TDForm form;
  form.setGeometry(120, 90, 200, 150);
  form.show();
  // Read after show, because the window system may adjust the place that was asked for.
  const QRect before = form.geometry();
  form.SetFullScreen(true);
  QCoreApplication::processEvents(); // the window system answers the new state
  EXPECT_TRUE(form.FullScreen());
  EXPECT_TRUE(form.windowState().testFlag(Qt::WindowFullScreen));
  EXPECT_EQ(form.geometry(), form.screen()->geometry());
  form.SetFullScreen(false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.windowState().testFlag(Qt::WindowFullScreen));
  EXPECT_EQ(form.geometry(), before);
  EXPECT_TRUE(form.isVisible());
}

TEST(DForm, RestoreWindowBringsBackTheFrame) {
  TDForm form;
  form.setGeometry(50, 60, 200, 150);
  form.show();
  form.StoreWindow();
  // Qt hides a window whose flags change, so it has to be shown again.
  form.setWindowFlags(form.windowFlags() | Qt::FramelessWindowHint);
  form.show();
  form.move(300, 300);
  // Has to undo three things: the frameless flag, the position, and the hiding caused by changing
  // the flags back.
  form.RestoreWindow();
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(form.geometry().topLeft(), QPoint(50, 60));
  EXPECT_TRUE(form.isVisible());
}

TEST(DForm, EveryBackgroundPaintsItsOwnWay) {
  // With the gradient allowed by the hook, a flat result for baStandard comes from the background
  // kind itself.
  SetWindowBackgroundHooks([] { return QColor(100, 120, 140); }, [] { return true; });
  const QColor colour(100, 120, 140);
  struct Case {
    TBackground Background;
    QRgb Top, Bottom;
  };
  // baStandard is flat, baOpenGL fades, baOpenGLBitmap repeats the form's bitmap, and baUser
  // leaves the painting to the callback.
  const Case cases[] = {
      {baStandard, colour.rgb(), colour.rgb()},
      {baOpenGL, LighterColor(colour).rgb(), DarkerColor(colour).rgb()},
      {baOpenGLBitmap, qRgb(0, 0, 255), qRgb(0, 0, 255)},
      {baUser, qRgb(255, 0, 0), qRgb(255, 0, 0)},
  };
  for (const Case& c : cases) {
    TDForm form;
    form.resize(40, 30);
    // Bitmap and callback are set in every case, so blue or red turning up under the wrong kind
    // would be noticed.
    form.SetBackBitmap(NewBitmap(2, 2, Qt::blue));
    form.SetBackground(c.Background);
    form.SetOnPaint(
        [](TDForm& Sender, QPainter& Canvas) { Canvas.fillRect(Sender.rect(), Qt::red); });
    // grab paints the form without showing it. Row 29 is the last of its 30 rows.
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 0), c.Top) << c.Background;
    EXPECT_EQ(shot.pixel(20, 29), c.Bottom) << c.Background;
  }
  SetWindowBackgroundHooks({}, {});
}

TEST(DForm, AFormWithButtonsLabelsAndASurfaceRendersOffscreen) {
  // The glyphs and icons come from a folder fixed at build time, so the global is changed for this
  // test and put back after the picture is taken.
  const std::string saved = GraphicsFolder;
  GraphicsFolder = TALLYRA_GRAPHICS_DIR;
  TDForm form;
  form.setObjectName(QStringLiteral("fControls"));
  form.resize(360, 240);
  form.SetCaption(QStringLiteral("Controls"));

  // The form is the parent of every control here and deletes them all when it goes out of scope.
  auto* start = new TDButton(&form);
  start->setObjectName(QStringLiteral("ButtonStart"));
  start->setText(QStringLiteral("/"));
  start->setGeometry(12, 12, 100, 25);
  start->setDefault(true);
  auto* toggle = new TDButton(&form);
  toggle->setObjectName(QStringLiteral("ButtonEnable"));
  toggle->setText(QStringLiteral("/"));
  toggle->SetAutoChange(true);
  toggle->setGeometry(12, 44, 100, 25);
  auto* down = new TDButton(&form);
  down->setObjectName(QStringLiteral("ButtonDisabled"));
  // Too long for 100 pixels and disabled, so the picture shows a shortened caption in the dimmed
  // look.
  down->setText(QStringLiteral("A caption that is far too long"));
  down->SetEnabled(false);
  down->setGeometry(12, 76, 100, 25);
  auto* arrow = new TDButton(&form);
  arrow->setText(QStringLiteral("Up"));
  arrow->setGeometry(12, 108, 22, 22);
  auto* pause = new TDButton(&form);
  pause->setObjectName(QStringLiteral("ButtonPause"));
  pause->setText(QStringLiteral("/"));
  pause->SetAutoChange(true);
  pause->setGeometry(40, 106, 72, 25);

  auto* display = new TDLabel(&form);
  display->setGeometry(12, 138, 100, 34);
  display->SetColor(QColor(40, 40, 48));
  display->SetBevelOuter(bvLowered);
  display->SetAlignment(taCenter);
  TDispl segments;
  segments.Enabled = true;
  segments.Format = QStringLiteral("88888");
  segments.SizeX = 9;
  segments.SizeY = 9;
  segments.Spacing = 5;
  // The settings are filled in first and handed over as a whole.
  display->SetDispl(segments);
  display->SetCaption(QStringLiteral("-12.5"));

  auto* pixels = new TDImage(&form);
  pixels->setGeometry(12, 180, 100, 48);
  pixels->SetUserBitmap(DiagonalStripes(12, 8, 6, QColor(240, 200, 60), QColor(60, 120, 200)));
  // Enlarges the bitmap of 12 by 8 to 60 by 40, which still fits in the control.
  pixels->SetZoom(5);
  pixels->Grate = true;
  pixels->GrateColor = 0x404040;

  auto* label = new TDLabel(&form);
  label->setGeometry(124, 12, 224, 40);
  label->SetCaption(QStringLiteral("Raised label with a gradient"));
  label->SetAlignment(taCenter);
  auto* sunken = new TDLabel(&form);
  sunken->setGeometry(124, 60, 224, 30);
  sunken->SetBorderStyle(bsSingle);
  sunken->SetBevelOuter(bvLowered);
  sunken->SetFontShadow(1);
  sunken->SetCaption(QStringLiteral("Sunken, shadowed"));

  auto* surface = new TDImage(&form);
  surface->setGeometry(124, 98, 224, 130);
  // The callback states the size of the content, 400 by 300, and paints the visible part.
  // Everything is drawn shifted by the negative scroll offset, so at offset 30, 20 the text placed
  // at 10, 30 lands at -20, 10.
  surface->SetOnFill([](TDImage& Sender) {
    Sender.SetUserArea(QRect(0, 0, 400, 300));
    QPainter canvas(&Sender.Bitmap());
    const QImage board = Checkerboard(400, 300, 20, QColor(250, 250, 240), QColor(200, 210, 230));
    canvas.drawImage(-Sender.OfsX(), -Sender.OfsY(), board);
    canvas.setPen(Qt::darkBlue);
    canvas.drawText(10 - Sender.OfsX(), 30 - Sender.OfsY(), QStringLiteral("Surface content"));
  });
  // Must come before ScrollTo, because the area to scroll in is set by the fill callback.
  surface->FillIfNeeded();
  surface->ScrollTo(30, 20);

  form.show();
  // Clicked before the picture is taken, so that the toggle appears down in it.
  toggle->click();
  const QImage shot = form.grab().toImage();
  // Put back before the first ASSERT, which would leave the test at once on failure.
  GraphicsFolder = saved;
  ASSERT_EQ(shot.size(), QSize(360, 240));
  // Beside the test program, in the build folder, wherever the test is started from.
  const QString file = QDir(QCoreApplication::applicationDirPath())
                           .absoluteFilePath(QStringLiteral("ControlsScreenshot.png"));
  ASSERT_TRUE(shot.save(file));
  EXPECT_TRUE(toggle->Down());
  // The surface shows both bars because its content is larger than it.
  EXPECT_EQ(surface->HType, 1);
  EXPECT_EQ(surface->VType, 1);
  // The content exceeds the control by 176 and 170 pixels, so this offset is within range and is
  // kept exactly.
  EXPECT_EQ(surface->GetImageOffset(), QPoint(30, 20));
}

} // namespace
} // namespace tallyra
