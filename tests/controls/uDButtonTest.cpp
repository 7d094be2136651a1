/*
 * Tests TDButton in its behaviour and in its drawn picture. Clicks, toggling and the button's own
 * enabled flag are checked through the widget, captions through the naming functions, and looks by
 * reading pixels from the image Render returns. Render also brings the mask, the hint and the
 * sounds up to date, so those tests call it directly and need no window. The sound hook and
 * GraphicsFolder are global and are put back by the tests that change them.
 */
#include "controls/uDButton.h"

#include "graphics/uDBitmap.h"
#include "storage/uFiles.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tallyra {
namespace {

TEST(DButton, AToggleClickFlipsDownOnceAndFiresOnce) {
  TDButton button;
  button.SetAutoChange(true);
  int clicks = 0;
  button.SetOnClick([&](TDButton&) { ++clicks; });
  // click() presses and releases in one call, so a toggle that flipped on both would end where it
  // began.
  button.click();
  EXPECT_TRUE(button.Down());
  EXPECT_EQ(clicks, 1);
  button.click();
  EXPECT_FALSE(button.Down());
  EXPECT_EQ(clicks, 2);
}

TEST(DButton, ADoubleClickCountsAsASecondPress) {
  TDButton button;
  button.SetAutoChange(true);
  int clicks = 0;
  button.SetOnClick([&](TDButton&) { ++clicks; });
  const QPointF at(10, 10);
  // Qt sends a double click in place of the second press. If it were not taken as a press, there
  // would be one click and the toggle would stay down.
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // The last button argument lists what is still held after the event, hence none on release.
    QMouseEvent event(type, at, button.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&button, &event);
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(button.Down());
}

TEST(DButton, APlainButtonFiresWithoutChangingDown) {
  TDButton button;
  int clicks = 0;
  button.SetOnClick([&](TDButton&) { ++clicks; });
  button.click();
  EXPECT_FALSE(button.Down());
  EXPECT_EQ(clicks, 1);
}

TEST(DButton, AButtonWhoseOwnEnabledIsClearedIgnoresClicksButCanTakeTheFocus) {
  TDButton button;
  button.SetAutoChange(true);
  int clicks = 0;
  button.SetOnClick([&](TDButton&) { ++clicks; });
  // SetEnabled clears only the button's own flag. Qt's isEnabled stays true, and that is what lets
  // the button keep the focus.
  button.SetEnabled(false);
  button.click();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button.Down());
  EXPECT_TRUE(button.isEnabled());
  EXPECT_NE(button.focusPolicy(), Qt::NoFocus);
}

TEST(DButton, TheOwnEnabledFollowsThePlatformState) {
  TDButton button;
  // The other direction: switching Qt's state carries over to the own flag, both off and on.
  button.setEnabled(false);
  EXPECT_FALSE(button.Enabled());
  button.setEnabled(true);
  EXPECT_TRUE(button.Enabled());
}

TEST(DButton, SmallButtonsAreRectangularAndLargerOnesRounded) {
  TDButton button;
  button.resize(20, 20);
  button.Render();
  EXPECT_TRUE(button.IsSmall());
  // An empty mask means that the whole rectangle belongs to the button.
  EXPECT_TRUE(button.mask().isEmpty());
  button.resize(75, 25);
  button.Render();
  EXPECT_FALSE(button.IsSmall());
  // With this corner size the mask leaves out the outermost corner pixels but keeps the middle of
  // the top edge.
  EXPECT_EQ(button.EllipseSize(), 12);
  EXPECT_FALSE(button.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(button.mask().contains(QPoint(74, 24)));
  EXPECT_TRUE(button.mask().contains(QPoint(37, 12)));
  EXPECT_TRUE(button.mask().contains(QPoint(37, 0)));
}

TEST(DButton, AShortenedCaptionBecomesTheHintWithoutMarkers) {
  TDButton button;
  button.setText(QStringLiteral("&A caption far too long for a button of this size"));
  button.resize(75, 25);
  button.Render();
  // The hint carries the full text, without the & that marks the access key.
  EXPECT_EQ(button.toolTip(), QStringLiteral("A caption far too long for a button of this size"));

  TDButton fits;
  fits.setText(QStringLiteral("&OK"));
  fits.Render();
  EXPECT_TRUE(fits.toolTip().isEmpty());
}

TEST(DButton, CaptionsComeFromNamesByTheSlashAndAccessKeyRules) {
  struct Case {
    const char* Caption;
    const char* Name;
    const char* Expected;
  };
  // For "/" the caption is built from the name: the control prefix and trailing digits go, a blank
  // is set before a new word and & goes in front, so "ButtonStartScan" gives "&Start Scan" and
  // "Save_2" gives "&Save". Other captions gain an & only if they mark no key. A doubled or a
  // final & marks none, so "Save && Exit" still gets one.
  const Case cases[] = {
      {"/", "ButtonStartScan", "&Start Scan"},
      {"/", "DButtonOK", "&OK"},
      {"/", "buttonSelectAll", "&Select All"},
      {"/", "ComboBoxFont", "&Font"},
      {"/", "Save_2", "&Save"},
      {"/", "Apply12", "&Apply"},
      {"&Go", "ButtonGo", "&Go"},
      {"Exit", "ButtonExit", "&Exit"},
      // A caption that marks a key of its own (a translation, say) keeps it alone.
      {"Abbre&chen", "ButtonCancel", "Abbre&chen"},
      {"Save && Exit", "ButtonSave", "&Save && Exit"},
      {"Exit&", "ButtonExit", "&Exit&"},
      {"", "ButtonX", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ButtonCaption(QString::fromUtf8(c.Caption), QString::fromUtf8(c.Name)),
              QString::fromUtf8(c.Expected))
        << c.Name;
  EXPECT_EQ(ButtonBaseName(QStringLiteral("ButtonStartScan")), QStringLiteral("StartScan"));
}

TEST(DButton, TheCaptionRuleIsAppliedWhenTheButtonIsPolished) {
  TDButton button;
  button.setObjectName(QStringLiteral("ButtonSelectAll"));
  button.setText(QStringLiteral("/"));
  // Qt polishes a widget before it is first shown; this call forces it. The object name must be
  // set by then, because the caption is made from it.
  button.ensurePolished();
  EXPECT_EQ(button.text(), QStringLiteral("&Select All"));
}

TEST(DButton, AToggleShowsItsStateByATickAndByTheLineOfItsCaption) {
  const auto render = [](bool Down) {
    TDButton button;
    button.setText(QStringLiteral("&Enable"));
    button.resize(90, 25);
    button.SetDown(Down);
    button.SetAutoChange(true);
    // The button dies at the end of the lambda, so its picture is copied out first.
    return button.Render().copy();
  };
  const QImage up = render(false);
  const QImage down = render(true);
  const auto dark = [](const QImage& Image, int X, int Y) { return qGray(Image.pixel(X, Y)) < 96; };
  // The box at the left: ticked (more ink inside) only while down.
  const auto ink = [&](const QImage& Image) {
    int count = 0;
    for (int y = 6; y < 19; ++y)
      for (int x = 9; x < 20; ++x)
        count += dark(Image, x, y) ? 1 : 0;
    return count;
  };
  EXPECT_GT(ink(down), ink(up) + 4);
  // Right of the box, the caption's line: the row of the longest dark run.
  const int textWidth = QFontMetrics(TDButton().font()).horizontalAdvance(QStringLiteral("Enable"));
  // Finds the row with the longest unbroken dark run to the right of the box. A run shorter than
  // three quarters of the caption's width gives -1, so that strokes of letters are not taken for
  // the line.
  const auto lineRow = [&](const QImage& Image) {
    int bestRow = -1;
    int best = 0;
    for (int y = 0; y < Image.height(); ++y) {
      int run = 0;
      for (int x = 22; x < Image.width(); ++x) {
        // One light pixel ends a run, and each row starts again from zero.
        run = dark(Image, x, y) ? run + 1 : 0;
        if (run > best) {
          best = run;
          bestRow = y;
        }
      }
    }
    return best >= textWidth * 3 / 4 ? bestRow : -1;
  };
  const int struck = lineRow(up);
  const int underlined = lineRow(down);
  ASSERT_GE(struck, 0);
  ASSERT_GE(underlined, 0);
  // Through the letters while up, below them while down (the pressed look moves the content
  // one pixel down, which cannot account for the gap).
  EXPECT_GT(underlined, struck + 2);
}

TEST(DButton, PressedAndReleasedLooksAskForTheirSounds) {
  std::vector<int> sounds;
  SetButtonSoundHook([&](int Sound, int, int Width) {
    sounds.push_back(Sound);
    EXPECT_GT(Width, 0);
  });
  TDButton button;
  button.Render();
  button.setDown(true);
  button.Render();
  // A second drawing in the same state must stay silent; only a change of look asks for a sound.
  // The first drawing of a released button makes none either.
  button.Render();
  button.setDown(false);
  button.Render();
  // The hook refers to a local variable, so it has to be removed before the test returns.
  SetButtonSoundHook({});
  EXPECT_EQ(sounds, (std::vector<int>{1, 0}));
}

TEST(DButton, ADisabledButtonDrawsItsGlyphAtAQuarterOpacity) {
  const std::string saved = GraphicsFolder;
  const std::string dir = test::MakePrivateTempFolder("tallyra-glyph-");
  // The glyph is looked up below this folder as Images/Test.png, after the object name
  // "ButtonTest" without its prefix. The folder name must end with a slash, since the path is
  // simply joined on.
  GraphicsFolder = dir + "/";
  std::filesystem::create_directory(dir + "/Images");
  ASSERT_TRUE(NewBitmap(10, 10, Qt::red).save(QString::fromStdString(dir + "/Images/Test.png")));

  const auto centre = [](bool Enabled) {
    TDButton button;
    button.setObjectName(QStringLiteral("ButtonTest"));
    // On black, a quarter of full red is about 64, which is the value expected below.
    button.SetColor(Qt::black);
    button.resize(40, 25);
    button.SetEnabled(Enabled);
    // Column 20, row 12 is the middle of the button and lies within the 10 by 10 glyph.
    return QColor(button.Render().pixel(20, 12));
  };
  const QColor enabled = centre(true);
  const QColor disabled = centre(false);
  GraphicsFolder = saved;
  std::filesystem::remove_all(dir);
  EXPECT_EQ(enabled, QColor(Qt::red));
  EXPECT_NEAR(disabled.red(), 64, 4);
  EXPECT_LT(disabled.green(), 40);
}

} // namespace
} // namespace tallyra
