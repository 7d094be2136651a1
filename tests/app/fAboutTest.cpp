/*
 * Tests the about box, the drawing and picture rules behind it, and the parsers of the system
 * information. The AboutBox tests drive a real TfAbout by clicks, mouse events and direct timer
 * calls, under a tick source that makes the run time a plain variable. Effects, picture sizes and
 * parsers are free functions, checked with tables or made-up text. The fixtures replace
 * process-wide state (the tick source, GraphicsFolder) in SetUp and have to put it back in
 * TearDown, as later tests share it.
 */
#include "app/fAbout.h"

#include "app/fSysInfo.h"
#include "app/uCommon.h"
#include "controls/uDButton.h"
#include "controls/uDImage.h"
#include "controls/uDView.h"
#include "graphics/uDBitmap.h"
#include "storage/uFiles.h"
#include "support/LocaleScope.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

// --- The about box's views ---

class AboutBox : public ::testing::Test {
protected:
  void SetUp() override {
    // The ticks are the start value plus FRunTime, so a test sets the run time just by assigning
    // FRunTime. The source goes in before the box is made, so that the box never sees the real
    // clock.
    SetTickCountSource([this] { return StartTickCount + FRunTime; });
    FBox = std::make_unique<TfAbout>();
  }
  void TearDown() override {
    // The box goes first, while the source it may still ask is in place. The source captures this
    // fixture and so must not outlast it.
    FBox.reset();
    SetTickCountSource({});
  }

  // Milliseconds since the start of the run, as the box sees them.
  std::uint32_t FRunTime = 0;
  std::unique_ptr<TfAbout> FBox;
};

TEST_F(AboutBox, VersionInfoListsExactlyTheNonEmptyItemsInOrder) {
  // This program has no author, e-mail address or trademarks.
  const std::vector<QString> labels = {
      QStringLiteral("File Version"),    QStringLiteral("File Description"),
      QStringLiteral("Legal Copyright"), QStringLiteral("Company Name"),
      QStringLiteral("Internal Name"),   QStringLiteral("Original Filename"),
      QStringLiteral("Product Name"),    QStringLiteral("Product Version"),
      QStringLiteral("Release"),         QStringLiteral("Web")};
  ASSERT_EQ(FBox->ViewInfo, 0);
  ASSERT_EQ(FBox->DViewAbout->RowCount(), static_cast<int>(labels.size()));
  for (int row = 0; row < FBox->DViewAbout->RowCount(); ++row) {
    EXPECT_EQ(FBox->CellText(0, row), labels[static_cast<std::size_t>(row)]) << row;
    // Empty items get no row, so a row number is not an item number; UsedValues translates between
    // the two.
    EXPECT_EQ(FBox->CellText(1, row), ProjectInfo(FBox->UsedValues[static_cast<std::size_t>(row)]));
    EXPECT_FALSE(FBox->CellText(1, row).isEmpty());
  }
  EXPECT_TRUE(FBox->ButtonVersionInfo->Down());
  EXPECT_FALSE(FBox->ButtonStatistics->Down());
}

TEST_F(AboutBox, StatisticsShowNowRunTimeRoundedAndTotalRunTimeWithThisRunInMilliseconds) {
  // Fixes the number and time formats, so that the literal texts below do not depend on the
  // machine's settings.
  test::LocaleScope locale(TLocaleFormats{});
  const std::uint64_t savedTotal = RunTimeAtStart;
  RunTimeAtStart = 90'061'234; // 1 day, 1:01:01.234
  FBox->ButtonStatistics->Click();
  // The rows mean something else in each view, so nothing below holds unless the switch to view 1
  // worked.
  ASSERT_EQ(FBox->ViewInfo, 1);
  EXPECT_TRUE(FBox->ButtonStatistics->Down());
  EXPECT_FALSE(FBox->ButtonVersionInfo->Down());
  ASSERT_EQ(FBox->DViewAbout->RowCount(), 7);

  EXPECT_EQ(FBox->CellText(0, 1), QStringLiteral("Now Run Time"));
  FRunTime = 3'723'499; // 1:02:03.499 shows as 1:02:03
  EXPECT_EQ(FBox->CellText(1, 1), MsToText(3'723'000, tdDays, 0, ofDisplay));
  EXPECT_EQ(FBox->CellText(1, 1), QStringLiteral("1:02:03"));
  // Half a second rounds up: 3,723,499 ms is 3,723 s, while 3,723,500 ms is 3,724 s.
  FRunTime = 3'723'500; // ... and 1:02:03.5 as 1:02:04
  EXPECT_EQ(FBox->CellText(1, 1), QStringLiteral("1:02:04"));

  EXPECT_EQ(FBox->CellText(0, 2), QStringLiteral("Total Run Time"));
  // The earlier runs and this one so far.
  EXPECT_EQ(FBox->CellText(1, 2), MsToText(90'061'234 + 3'723'500, tdDays, 3, ofDisplay));
  // The total is not rounded to seconds: 90,061,234 + 3,723,500 = 93,784,734 ms, which is one day
  // and 7,384,734 ms, or 2:03:04.734. Only the end is compared, because the day count stands
  // before it.
  EXPECT_TRUE(FBox->CellText(1, 2).endsWith(QStringLiteral("2:03:04.734")))
      << FBox->CellText(1, 2).toStdString();
  // One second more shows up without switching the view again, since the cell text is worked out
  // at each call.
  FRunTime = 3'724'500;
  EXPECT_TRUE(FBox->CellText(1, 2).endsWith(QStringLiteral("2:03:05.734")))
      << FBox->CellText(1, 2).toStdString();

  const std::vector<QString> names = {QStringLiteral("Run Count"), QStringLiteral("I/O Read Count"),
                                      QStringLiteral("I/O Read Bytes"),
                                      QStringLiteral("I/O Write Count"),
                                      QStringLiteral("I/O Write Bytes")};
  // Rows 1 and 2 are the two run times checked above; with these five all seven rows are covered.
  const int rows[] = {0, 3, 4, 5, 6};
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(FBox->CellText(0, rows[i]), names[i]);
  EXPECT_EQ(FBox->CellText(1, 4), SizeToText(ReadBytes, ofDisplay));

  FBox->ButtonVersionInfo->Click();
  EXPECT_EQ(FBox->ViewInfo, 0);
  RunTimeAtStart = savedTotal;
}

TEST_F(AboutBox, ColumnsTakeAThirdAndTwoThirdsLessScrollBarRoom) {
  const int width = FBox->DViewAbout->width();
  ASSERT_EQ(FBox->DViewAbout->ColumnCount(), 2);
  // Both divisions round down. A view 400 pixels wide gets columns of 133 and 266 - 24 = 242,
  // which leaves 25 pixels free.
  EXPECT_EQ(FBox->DViewAbout->Columns()[0].Width, width / 3);
  EXPECT_EQ(FBox->DViewAbout->Columns()[1].Width, 2 * width / 3 - 24);
}

TEST_F(AboutBox, ClicksOnThePictureChangeTheEffectWrappingAtBothEnds) {
  FBox->show();
  // A click needs both events. The release names its button but lists none as held, as Qt reports
  // it once the button is up.
  const auto click = [&](Qt::MouseButton Button) {
    const QPointF at(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, at, FBox->ImageAbout->mapToGlobal(at), Button,
                      Button, Qt::NoModifier);
    QApplication::sendEvent(FBox->ImageAbout, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, FBox->ImageAbout->mapToGlobal(at), Button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(FBox->ImageAbout, &release);
  };
  // Starting one below the last effect lets two clicks in each direction cross the wrap: 13, 14, 0
  // and back by 14 to 13.
  FBox->Typ = 13;
  click(Qt::LeftButton);
  EXPECT_EQ(FBox->Typ, 14);
  click(Qt::LeftButton);
  EXPECT_EQ(FBox->Typ, 0);
  click(Qt::RightButton);
  EXPECT_EQ(FBox->Typ, 14);
  click(Qt::RightButton);
  EXPECT_EQ(FBox->Typ, 13);
  FBox->close();
}

TEST_F(AboutBox, SparksFallFromTheMouseAndDieOrLeaveThePicture) {
  FBox->show();
  QMouseEvent move(QEvent::MouseMove, QPointF(100, 170), FBox->ImageAbout->mapToGlobal(QPoint()),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(FBox->ImageAbout, &move);
  // Called directly, so the test decides the number of steps instead of waiting for a timer.
  FBox->Timer1Timer();
  ASSERT_FALSE(FBox->Sparks().empty());
  // A copy, because the steps below change the list.
  const TAboutSpark first = FBox->Sparks().back();
  EXPECT_EQ(first.Position.y(), 172);
  // A spark starts with a life of 160 to 270 and loses 10 with each step; this one has made one
  // step. It also falls 2 pixels a step, from the mouse at y 170 to 172.
  EXPECT_GE(first.Life, 150);
  EXPECT_LE(first.Life, 260);
  EXPECT_LE(std::abs(first.Position.x() - 100), 2);
  // 4 more steps take the first spark to y 180, below the 180-pixel picture, and it goes; one
  // new spark came with each step, the oldest of them now 4 steps old.
  for (int i = 0; i < 4; ++i)
    FBox->Timer1Timer();
  // The sparks of steps two to five remain, at y 178, 176, 174 and 172. The oldest has made four
  // steps, hence the 40 taken off its life below.
  ASSERT_EQ(FBox->Sparks().size(), 4U);
  EXPECT_EQ(FBox->Sparks().front().Position.y(), 178);
  EXPECT_GE(FBox->Sparks().front().Life, 160 - 40);
  EXPECT_LE(FBox->Sparks().front().Life, 270 - 40);
  FBox->close();
}

// --- The effect cycle ---

struct CycleCase {
  double Seconds;
  // The state is passed in and returned, so each case stands alone. Reset set in Before means that
  // Typ has already moved in this cycle; the start of the next cycle clears it.
  TAboutEffect Before;
  TAboutEffect After;
};

class AboutEffectCycle : public ::testing::TestWithParam<CycleCase> {};

// In the table, m is the time within the four-second cycle in 1/32 s, rounded down: 2.95 s gives
// 94.4, so 94. The strength is m / 2 up to 16 at one second, stays there, and then follows 62 - m
// / 2 in whole numbers. At m 92 and 93 that still gives 16, so the fade-out begins without a jump;
// at 94 it gives 15 and at 124 it reaches 0. For 6.0 s the full cycle drops out, leaving 2 s, m 64
// and full strength.
TEST_P(AboutEffectCycle, FollowsTheFourSecondCycle) {
  const CycleCase& c = GetParam();
  const TAboutEffect after = AboutEffectStep(c.Seconds, c.Before);
  EXPECT_EQ(after.Effect, c.After.Effect);
  EXPECT_EQ(after.Typ, c.After.Typ);
  EXPECT_EQ(after.Reset, c.After.Reset);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AboutEffectCycle,
    ::testing::Values(
        // Fading in over the first second; Reset clears.
        CycleCase{0.0, {0, 3, true}, {0, 3, false}},
        CycleCase{0.5, {0, 3, false}, {8, 3, false}},     // h 16
        CycleCase{1.0, {8, 3, false}, {16, 3, false}},    // m 32, still the fade
        CycleCase{1.04, {16, 3, false}, {16, 3, false}},  // m 33
        CycleCase{2.875, {16, 3, false}, {16, 3, false}}, // m 92
        CycleCase{2.9, {16, 3, false}, {16, 3, false}},   // m 92 (92.8 floors)
        CycleCase{2.91, {16, 3, false}, {16, 3, false}},  // m 93: 62 - 46
        CycleCase{2.95, {16, 3, false}, {15, 3, false}},  // m 94: 62 - 47
        CycleCase{3.5, {8, 3, false}, {6, 3, false}},     // m 112: 62 - 56
        CycleCase{3.875, {2, 3, false}, {0, 3, false}},   // m 124: 62 - 62
        // Past 124 the effect is off and Typ moves once per cycle.
        CycleCase{3.9, {0, 3, false}, {0, 3, false}},  // m 124.8 floors to 124: no move yet
        CycleCase{3.95, {0, 3, false}, {0, 4, true}},  // m 126
        CycleCase{3.97, {0, 4, true}, {0, 4, true}},   // same cycle: no second move
        CycleCase{3.99, {0, 14, false}, {0, 0, true}}, // 14 wraps to 0
        CycleCase{4.0, {0, 4, true}, {0, 4, false}},   // next cycle starts
        CycleCase{6.0, {0, 4, false}, {16, 4, false}}, // 2 s into the second cycle
        CycleCase{400.5, {0, 7, false}, {8, 7, false}} // long runs: the same rule
        ));

// The effects run from 0 to 14, and stepping back undoes stepping on at the ends as well.
TEST(AboutEffects, StepAndBackWrapBetweenFourteenAndZero) {
  EXPECT_EQ(NextAboutEffect(0), 1);
  EXPECT_EQ(NextAboutEffect(14), 0);
  EXPECT_EQ(PreviousAboutEffect(0), 14);
  EXPECT_EQ(PreviousAboutEffect(14), 13);
}

TEST(AboutEffects, FullStrengthShowsThePictureForEveryEffect) {
  // At strength 16 each effect has finished its move: the picture's middle shows as it is.
  QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
  // With a single colour it does not matter which point of the picture lands on the pixel tested,
  // only that the picture covers it at full strength.
  picture.fill(qRgb(200, 30, 40));
  for (int typ = 0; typ < AboutEffectCount; ++typ) {
    // Qt leaves the pixels of a new image unset, so the background has to be drawn before the
    // effect.
    QImage bitmap(AboutImageSize, QImage::Format_RGB32);
    DrawAboutBackground(bitmap, 100, typ);
    DrawAboutEffect(bitmap, picture, typ, 16, 0);
    EXPECT_EQ(bitmap.pixel(160, 90), qRgb(200, 30, 40)) << "effect " << typ;
  }
}

// --- The picture ---

struct PictureSizeCase {
  const char* Name;
  QSize Picture;
  QSize Expected;
};

class AboutPictureSizing : public ::testing::TestWithParam<PictureSizeCase> {};

// One side is enough to decide. 300 × 80 is doubled because 80 is below half of 180, although 600
// is then wider than the surface; exactly half, 160 × 90, is kept. 641 is just past twice 320, and
// halving rounds down to 320. The rule is applied once, so 2000 × 1500 stays at 1000 × 750, still
// larger than the surface.
TEST_P(AboutPictureSizing, DoublesSmallAndHalvesLargePicturesOnce) {
  EXPECT_EQ(AboutPictureSize(GetParam().Picture, AboutImageSize), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AboutPictureSizing,
                         ::testing::Values(PictureSizeCase{"NarrowDoubled", {100, 120}, {200, 240}},
                                           PictureSizeCase{"LowDoubled", {300, 80}, {600, 160}},
                                           PictureSizeCase{"HalfSizeKept", {160, 90}, {160, 90}},
                                           PictureSizeCase{"FittingKept", {320, 180}, {320, 180}},
                                           PictureSizeCase{"WideHalved", {641, 180}, {320, 90}},
                                           PictureSizeCase{
                                               "HugeHalvedOnlyOnce", {2000, 1500}, {1000, 750}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class AboutPictureFile : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = GraphicsFolder;
    // File names are appended directly to GraphicsFolder, so it has to end with the slash.
    GraphicsFolder = FTree.MakeFolder("Graphics") + "/";
  }
  void TearDown() override { GraphicsFolder = FSaved; }
  void SavePicture(const char* Name, QSize Size) {
    QImage picture(Size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Qt chooses the file format by the extension, so the file really is of the kind its name
    // says.
    ASSERT_TRUE(picture.save(QString::fromStdString(GraphicsFolder + Name)));
  }

  test::TempTree FTree;
  std::string FSaved;
};

TEST_F(AboutPictureFile, LogoComesFirstAndIsSizedByTheRule) {
  SavePicture("Tallyra.png", {1000, 1000});
  SavePicture("Logo.jpg", {100, 50});
  EXPECT_EQ(FindAboutPicture(), GraphicsFolder + "Logo.jpg");
  // The size also shows which file was read: 100 × 50 is doubled to 200 × 100, while the other
  // picture would have been halved to 500 × 500.
  EXPECT_EQ(LoadAboutPicture(AboutImageSize, 0).size(), QSize(200, 100));
}

TEST_F(AboutPictureFile, InternalNameServesWhenThereIsNoLogo) {
  SavePicture("Tallyra.jpeg", {1000, 800});
  EXPECT_EQ(FindAboutPicture(), GraphicsFolder + "Tallyra.jpeg");
  EXPECT_EQ(LoadAboutPicture(AboutImageSize, 0).size(), QSize(500, 400));
}

TEST_F(AboutPictureFile, MissingOrUnreadablePictureGivesTheDoubledPattern) {
  EXPECT_EQ(FindAboutPicture(), "");
  // 64 × 64 is below half the surface's height, so the pattern shows at 128 × 128.
  EXPECT_EQ(LoadAboutPicture(AboutImageSize, 0).size(), QSize(128, 128));
  // A file that is found but cannot be decoded has to end in the same pattern as no file at all.
  FTree.WriteFile("Graphics/Logo.png", "not a picture");
  EXPECT_EQ(LoadAboutPicture(AboutImageSize, 0).size(), QSize(128, 128));
}

TEST(AboutPatterns, FiveDifferentPatternsCycleWithTheRunCount) {
  const QColor face(212, 208, 200);
  for (std::uint32_t kind = 0; kind < 5; ++kind) {
    const QImage pattern = AboutPattern(kind, face);
    EXPECT_EQ(pattern.size(), QSize(64, 64));
    // Kinds count modulo five, so 5 to 9 repeat 0 to 4.
    EXPECT_EQ(pattern, AboutPattern(kind + 5, face)) << kind;
    // Comparing only with the smaller kinds covers each of the ten pairs once. Images of different
    // formats are unequal to Qt whatever they show, so both are converted to make the pixels
    // decide.
    for (std::uint32_t other = 0; other < kind; ++other)
      EXPECT_NE(pattern.convertToFormat(QImage::Format_RGB32),
                AboutPattern(other, face).convertToFormat(QImage::Format_RGB32))
          << kind << " " << other;
  }
}

// --- The system information parsers ---

TEST(SysInfoParsers, CpuInfoCountsProcessorsAndTakesTheFirstModel) {
  // Each "processor" line with a colon counts, even in a block without a model. The second "model
  // name" has to be ignored.
  const QString x86 = QStringLiteral("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                     "model name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n\n"
                                     "processor\t: 1\nmodel name\t: Other\n\n"
                                     "processor\t: 2\n\nprocessor\t: 3\n");
  const TCpuInfo cpu = ParseCpuInfo(x86);
  EXPECT_EQ(cpu.Count, 4);
  EXPECT_EQ(cpu.Model, QStringLiteral("Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"));
  // ARM kernels name the board instead.
  const TCpuInfo arm = ParseCpuInfo(QStringLiteral(
      "processor : 0\nBogoMIPS : 108.00\n\nHardware : BCM2835\nModel : Raspberry Pi 4\n"));
  // Without a "model name" the Hardware line serves, and the Model line after it does not replace
  // it.
  EXPECT_EQ(arm.Count, 1);
  EXPECT_EQ(arm.Model, QStringLiteral("BCM2835"));
  // A bare "processor" without a colon is no entry and must not count; nor may lines with empty
  // keys upset the parser.
  const TCpuInfo junk = ParseCpuInfo(QStringLiteral("garbage without colons\n::::\nprocessor"));
  EXPECT_EQ(junk.Count, 0);
  EXPECT_TRUE(junk.Model.isEmpty());
}

TEST(SysInfoParsers, MemInfoAndStatusGiveBytesOrMinusOne) {
  const TMemInfo memory = ParseMemInfo(QStringLiteral(
      "MemTotal:       16318504 kB\nMemFree:  100 kB\nMemAvailable:    8000000 kB\n"));
  EXPECT_EQ(memory.Total, 16318504LL * 1024);
  EXPECT_EQ(memory.Available, 8000000LL * 1024);
  // A value that is no number, a missing value and a line without a colon all give -1, which keeps
  // "unknown" apart from a real 0.
  const TMemInfo broken =
      ParseMemInfo(QStringLiteral("MemTotal: lots kB\nMemAvailable:\nMemAvailable -5 kB\n"));
  EXPECT_EQ(broken.Total, -1);
  EXPECT_EQ(broken.Available, -1);
  EXPECT_EQ(ParseMemInfo(QString()).Total, -1);
  // The number itself fits 64 bits, but times 1024 it is about 1.02e20, beyond the limit of about
  // 9.22e18, so it has to be refused rather than wrap.
  EXPECT_EQ(ParseMemInfo(QStringLiteral("MemTotal: 99999999999999999 kB")).Total, -1);

  // The peak comes from VmHWM, the resident memory. VmPeak, which counts address space, is given a
  // different value here so that a mix-up would show.
  const TProcessMemory process = ParseProcessStatus(
      QStringLiteral("Name:\ttallyra\nVmPeak:\t  300 kB\nVmHWM:\t   52000 kB\nVmRSS:\t   "
                     "48000 kB\nThreads:\t3\n"));
  EXPECT_EQ(process.Rss, 48000LL * 1024);
  EXPECT_EQ(process.Peak, 52000LL * 1024);
  EXPECT_EQ(ParseProcessStatus(QStringLiteral("VmRSS:\n")).Rss, -1);
}

TEST(SysInfoParsers, OsReleaseTakesPrettyNameWithAnyQuoting) {
  EXPECT_EQ(ParseOsRelease(QStringLiteral("NAME=\"Debian GNU/Linux\"\n"
                                          "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")),
            QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
  EXPECT_EQ(ParseOsRelease(QStringLiteral("PRETTY_NAME='Single Quoted'\n")),
            QStringLiteral("Single Quoted"));
  EXPECT_EQ(ParseOsRelease(QStringLiteral("PRETTY_NAME=Bare\n")), QStringLiteral("Bare"));
  EXPECT_EQ(ParseOsRelease(QStringLiteral("PRETTY_NAME=\"Say \\\"hi\\\" \\\\ bye\"")),
            QStringLiteral("Say \"hi\" \\ bye"));
  // Malformed: no closing quote, comments, blanks, a missing pretty name.
  EXPECT_EQ(ParseOsRelease(QStringLiteral("PRETTY_NAME=\"Unclosed name")),
            QStringLiteral("Unclosed name"));
  // The commented line does not count and the real PRETTY_NAME is empty, so NAME and VERSION are
  // joined with a space. Blanks around a key and its value are dropped, and a lone "=" is passed
  // over.
  EXPECT_EQ(ParseOsRelease(QStringLiteral("# PRETTY_NAME=\"Commented\"\n  NAME = Arch \n"
                                          "VERSION=\"rolling\"\n=\nPRETTY_NAME=\n")),
            QStringLiteral("Arch rolling"));
  EXPECT_EQ(ParseOsRelease(QString()), QString());
  // The key has to match as a whole and ends at the first "=", so neither line counts; with no
  // NAME or VERSION to fall back on, the result is empty.
  EXPECT_EQ(ParseOsRelease(QStringLiteral("PRETTY_NAMEX=\"No\"\nX=PRETTY_NAME=\"No\"")), QString());
}

TEST(SysInfoWindow, CopyPutsEveryLineOnTheClipboard) {
  // The window gets its lines from a function, so fixed ones can stand in for the machine's and
  // the copied text can be compared exactly.
  TfSysInfo window(QStringLiteral("fSysInfoTest"), QStringLiteral("System Information"), [] {
    return TSysInfoLines{{QStringLiteral("Kernel"), QStringLiteral("Linux 6")},
                         {QStringLiteral("Processor Count"), QStringLiteral("4")}};
  });
  EXPECT_EQ(window.DViewInfo->RowCount(), 2);
  window.ButtonCopy->Click();
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("Kernel: Linux 6\nProcessor Count: 4\n"));
  // The real lines name the program and the Qt it runs on.
  const QString text = SysInfoText(SystemInformation());
  EXPECT_TRUE(text.contains(QString::fromLatin1(qVersion()))) << text.toStdString();
  EXPECT_TRUE(text.contains(ProjectInfo(piFileVersion)));
  EXPECT_EQ(MemoryStatus().size(), 4U);
}

} // namespace
} // namespace tallyra
