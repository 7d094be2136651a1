/*
 * Shows an about box with an animated picture above a grid of either version information or run
 * statistics. While the box is visible a timer adds and moves sparks and invalidates the image,
 * whose fill callback then composes the frame from back to front: background, picture in its
 * current effect, sparks, title, frames. The stage of the effect is worked out from the time since
 * the box was shown, not from counted ticks, so late ticks don't slow it down. Mouse events of the
 * image pass through the form's event filter, which drags the image, places the sparks and changes
 * the effect. ShowAbout creates the box and loads its picture, and either keeps it for reuse or
 * runs it modally and deletes it.
 */
#include "app/fAbout.h"

#include "app/fSysInfo.h"
#include "app/uCommon.h"
#include "app/uSplash.h"
#include "controls/uDButton.h"
#include "controls/uDImage.h"
#include "controls/uDTimer.h"
#include "controls/uDView.h"
#include "graphics/uDBitmap.h"
#include "i18n/uDictionary.h"
#include "i18n/uFormTranslation.h"
#include "storage/uDIniFile.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "text/uOutputFormat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <sys/stat.h>

namespace tallyra {

// The box kept for reuse between non-modal calls. ShowAbout sets it and the destructor clears it,
// so it doesn't point to a deleted box.
TfAbout* fAbout = nullptr;

namespace {

constexpr int Gap = 8;
constexpr int ButtonHeight = 25;
constexpr int OkWidth = 104;
// The labels below and the cases in CellText follow the same row order; a new row needs a change
// in all three places.
constexpr int StatisticsRows = 7;
constexpr int PatternSize = 64;

// The statistics view's labels, row by row.
constexpr const char* StatisticsLabels[StatisticsRows] = {
    "Run Count",      "Now Run Time",    "Total Run Time", "I/O Read Count",
    "I/O Read Bytes", "I/O Write Count", "I/O Write Bytes"};

// Follows symbolic links, so a link to a regular file counts, while a folder or a dangling link
// does not.
bool IsFile(const std::string& Name) {
  struct stat info {};
  return ::stat(Name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A sine table of one period in 256 steps, values 0 .. 255.
const std::array<std::uint8_t, 256>& SineTable() {
  // Built on first use and then shared. Entry 0 is 128, the middle; entry 64 is 255 and entry 192
  // is 0. Callers wrap their index with & 255.
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> values{};
    for (int i = 0; i < 256; ++i)
      values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
          std::lround(127.5 + 127.5 * std::sin(i * std::numbers::pi / 128)));
    return values;
  }();
  return table;
}

// 256 colours of the background of effect Typ: a band of hues, darkened enough that the
// picture and the title stay the eye's first stop.
std::array<QRgb, 256> BackgroundPalette(int Typ) {
  std::array<QRgb, 256> palette{};
  const auto& sine = SineTable();
  for (int i = 0; i < 256; ++i) {
    // i / 2 spans 128 degrees of hue, and each effect starts 24 degrees further on: effect 0
    // covers 0 .. 127, effect 13 starts at 312 and wraps past 360 to 79.
    const int hue = (Typ * 24 + i / 2) % 360;
    // Brightness stays between 64 and 64 + 255 / 3 = 149.
    const int value = 64 + sine[static_cast<std::size_t>(i)] / 3;
    palette[static_cast<std::size_t>(i)] = QColor::fromHsv(hue, 170, value).rgb();
  }
  return palette;
}

// A fixed threshold 0 .. 15 per pixel for the dissolve, the same every frame.
const std::vector<std::uint8_t>& DissolveThresholds() {
  static const std::vector<std::uint8_t> thresholds = [] {
    std::vector<std::uint8_t> values(
        static_cast<std::size_t>(AboutImageSize.width() * AboutImageSize.height()));
    std::uint32_t seed = 20240917;
    for (std::uint8_t& value : values) {
      seed = seed * 1664525 + 1013904223;
      // The top four bits of the 32-bit state give 0 .. 15. With the test "threshold < Effect",
      // step 1 shows about a sixteenth of the pixels and step 16 shows them all.
      value = static_cast<std::uint8_t>(seed >> 28);
    }
    return values;
  }();
  return thresholds;
}

// The picture drawn row by row, each row moved sideways by Shift(row).
template <class TShift>
void DrawRows(QPainter& Painter, QPoint At, const QImage& Picture, TShift Shift) {
  // Each row is its own one-pixel-high strip, so the rows can move independently; whatever leaves
  // the bitmap is clipped by the painter.
  for (int row = 0; row < Picture.height(); ++row)
    Painter.drawImage(QPoint(At.x() + Shift(row), At.y() + row), Picture,
                      QRect(0, row, Picture.width(), 1));
}

// Pixels of Picture (at At) whose threshold is below Effect.
void Dissolve(QImage& Bitmap, const QImage& Picture, QPoint At, int Effect) {
  const auto& thresholds = DissolveThresholds();
  // The loops write through raw line pointers, so the picture's area is first cut to the bitmap; a
  // picture larger than the bitmap would otherwise be written outside it.
  const QRect area = QRect(At, Picture.size()).intersected(Bitmap.rect());
  const int stride = AboutImageSize.width();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* target = reinterpret_cast<QRgb*>(Bitmap.scanLine(y));
    const auto* source = reinterpret_cast<const QRgb*>(Picture.constScanLine(y - At.y()));
    for (int x = area.left(); x <= area.right(); ++x) {
      const std::size_t cell =
          static_cast<std::size_t>((y % AboutImageSize.height()) * stride + x % stride);
      // The back buffer has no alpha: the mostly opaque pixels of a picture are its shape.
      const QRgb pixel = source[x - At.x()];
      if (thresholds[cell] < Effect && qAlpha(pixel) >= 128)
        target[x] = pixel | 0xff000000u;
    }
  }
}

// Band-wise reveal: in every band of 16 pixels the first Effect pixels show the picture.
QRegion Blinds(const QRect& Area, int Effect, bool Vertical) {
  QRegion region;
  const int length = Vertical ? Area.width() : Area.height();
  // At Effect 16 the strips touch and cover the whole area. The last strip may reach beyond the
  // area, which does no harm because the region only clips the picture.
  for (int band = 0; band < length; band += 16) {
    if (Vertical)
      region += QRect(Area.left() + band, Area.top(), Effect, Area.height());
    else
      region += QRect(Area.left(), Area.top() + band, Area.width(), Effect);
  }
  return region;
}

} // namespace

// One cycle lasts four seconds, counted in 128 steps of 1/32 second: the effect rises for the
// first second, holds at 16, falls back to 0 and rests for the last three steps. At 0.5 s m is 16
// and Effect 8; at 3.5 s m is 112 and Effect 62 - 56 = 6. Typ and Reset are carried over from
// Previous, so the caller must pass back the last result.
TAboutEffect AboutEffectStep(double Seconds, TAboutEffect Previous) {
  TAboutEffect next = Previous;
  const auto h = static_cast<std::int64_t>(std::floor(32 * std::max(Seconds, 0.0)));
  const int m = static_cast<int>(h % 128);
  if (m <= 32) {
    next.Effect = static_cast<std::uint8_t>(m / 2);
    next.Reset = false;
  } else if (m <= 92) {
    next.Effect = 16;
  } else if (m <= 124) {
    // Joins both neighbours without a jump: m = 93 still gives 16 and m = 124 gives 0.
    next.Effect = static_cast<std::uint8_t>(62 - m / 2);
  } else {
    next.Effect = 0;
    // Several frames can fall into the rest at the end of a cycle. Reset lets just the first of
    // them move to the next effect; the next rise clears it again. The change happens at Effect 0,
    // when no picture is drawn.
    if (!next.Reset) {
      next.Typ = NextAboutEffect(next.Typ);
      next.Reset = true;
    }
  }
  return next;
}

// Wraps to 0 after the last effect; a number beyond the range also becomes 0.
std::uint8_t NextAboutEffect(std::uint8_t Typ) {
  return static_cast<std::uint8_t>(Typ >= AboutEffectCount - 1 ? 0 : Typ + 1);
}

// Wraps from 0 to the last effect, and a number beyond the range becomes the last effect too.
std::uint8_t PreviousAboutEffect(std::uint8_t Typ) {
  return static_cast<std::uint8_t>(Typ == 0 || Typ >= AboutEffectCount ? AboutEffectCount - 1
                                                                       : Typ - 1);
}

// Doubles or halves the picture at most once, keeping to whole factors rather than fitting it to
// the surface. One side is enough to decide: a 32 x 32 picture on a 320 x 200 surface becomes 64 x
// 64, a 400 x 150 one has 150 * 2 = 300, not below 200, and is halved to 200 x 75 for its width.
QSize AboutPictureSize(QSize Picture, QSize Surface) {
  if (Picture.width() * 2 < Surface.width() || Picture.height() * 2 < Surface.height())
    return Picture * 2;
  if (Picture.width() > Surface.width() || Picture.height() > Surface.height())
    return {Picture.width() / 2, Picture.height() / 2};
  return Picture;
}

// The base name goes before the extension: Logo.ico wins over a .png with the internal name.
// GraphicsFolder is joined without a separator and so has to end with one. Empty when no file is
// found.
std::string FindAboutPicture() {
  static const char* const extensions[] = {"png", "gif", "jpg", "jpeg", "ico"};
  for (const std::string& base : {std::string("Logo"), ProjectInfo(piInternalName).toStdString()})
    for (const char* extension : extensions) {
      const std::string name = GraphicsFolder + base + "." + extension;
      if (IsFile(name))
        return name;
    }
  return {};
}

QImage AboutPattern(std::uint32_t Kind, const QColor& Face) {
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  switch (Kind % 5) {
  case 0:
    return Checkerboard(PatternSize, PatternSize, 8, Face, black);
  case 1:
    return DiagonalStripes(PatternSize, PatternSize, 16, Face, white);
  case 2: {
    // Concentric squares.
    TDBitmap picture = NewBitmap(PatternSize, PatternSize, Face);
    // Insets 0, 4, 8 .. 28 swap the two edge colours each time, so the squares look raised and
    // sunken in turn.
    for (int inset = 0; inset < PatternSize / 2; inset += 4)
      ShadedBorder(picture, picture.rect().adjusted(inset, inset, -inset, -inset),
                   (inset / 4) % 2 != 0 ? white : black, (inset / 4) % 2 != 0 ? black : white);
    return picture;
  }
  case 3: {
    // A grid of white lines with black shadows.
    TDBitmap picture = NewBitmap(PatternSize, PatternSize, Face);
    for (int at = 0; at < PatternSize; at += 8) {
      Line(picture, {at, 0}, {at, PatternSize - 1}, white);
      Line(picture, {0, at}, {PatternSize - 1, at}, white);
      Line(picture, {at + 1, 0}, {at + 1, PatternSize - 1}, black);
      Line(picture, {0, at + 1}, {PatternSize - 1, at + 1}, black);
    }
    return picture;
  }
  default: {
    TDBitmap picture = NoiseTexture(PatternSize, PatternSize, 1907, Face, 96);
    // The top eight rows fade from white to the face colour and the bottom eight from the face
    // colour to black, which gives the noise tile a lit upper and a shaded lower edge.
    GradientV(picture, QRect(0, 0, PatternSize, 8), white, Face);
    GradientV(picture, QRect(0, PatternSize - 8, PatternSize, 8), Face, black);
    return picture;
  }
  }
}

QImage LoadAboutPicture(QSize Surface, std::uint32_t PatternKind) {
  QImage picture;
  const std::string file = FindAboutPicture();
  if (!file.empty())
    picture = LoadPicture(file);
  // Covers both cases: no file was found, or the file that was found could not be decoded.
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
    picture = AboutPattern(PatternKind, QApplication::palette().color(QPalette::Button));
  const QSize size = AboutPictureSize(picture.size(), Surface);
  if (size != picture.size() && !size.isEmpty())
    picture = ScalePicture(picture, size.width(), size.height());
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Fills every pixel, so the bitmap needs no clearing first. Time is cut to whole table steps: a
// larger factor at the caller makes the waves run faster.
void DrawAboutBackground(QImage& Bitmap, double Time, int Typ) {
  if (Bitmap.isNull())
    return;
  // The palette is kept until the effect changes, as building it takes 256 colour conversions. It
  // is shared by all callers, so calls must not run on several threads at once. -1 matches no
  // effect and forces the first build.
  static int paletteTyp = -1;
  static std::array<QRgb, 256> palette{};
  if (paletteTyp != Typ) {
    palette = BackgroundPalette(Typ);
    paletteTyp = Typ;
  }
  const auto& sine = SineTable();
  const int t = static_cast<int>(Time);
  // Two waves across and one down, each a table look-up per column or row; their sum picks
  // the colour, so a frame costs one addition and one look-up per pixel.
  const int a = 1 + Typ % 3;
  const int b = 2 + Typ % 4;
  // The mask wraps the table index below zero as well: -2 & 255 is 254, so the wave that runs
  // backwards in time needs no special case.
  std::vector<int> columns(static_cast<std::size_t>(Bitmap.width()));
  for (int x = 0; x < Bitmap.width(); ++x)
    columns[static_cast<std::size_t>(x)] =
        sine[static_cast<std::size_t>((x * a + t) & 255)] +
        sine[static_cast<std::size_t>((x * b / 2 - t * 2) & 255)];
  for (int y = 0; y < Bitmap.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(Bitmap.scanLine(y));
    // Doubled to weigh as much as the two column waves together. The full sum is 0 .. 1020, and
    // the shift by 2 turns it into a palette index 0 .. 255.
    const int row = sine[static_cast<std::size_t>((y * b + t * 3 + Typ * 16) & 255)] * 2;
    for (int x = 0; x < Bitmap.width(); ++x)
      line[x] = palette[static_cast<std::size_t>(
          ((columns[static_cast<std::size_t>(x)] + row) >> 2) & 255)];
  }
}

// Draws the picture centred, at stage Effect of 16; rest is the number of stages still to go, and
// the movements shrink to nothing as it reaches 0. Stage 0 or less draws nothing and more than 16
// counts as 16. Phase matters to the wave alone. A Typ without its own case gets the turning
// effect.
void DrawAboutEffect(QImage& Bitmap, const QImage& Picture, int Typ, int Effect, int Phase) {
  if (Bitmap.isNull() || Picture.isNull() || Effect <= 0)
    return;
  Effect = std::min(Effect, 16);
  const int rest = 16 - Effect;
  const QPoint at((Bitmap.width() - Picture.width()) / 2, (Bitmap.height() - Picture.height()) / 2);
  const QRect area(at, Picture.size());
  // The dissolve writes the pixels itself, so it is done before a painter is opened on the same
  // bitmap.
  if (Typ == 10) {
    Dissolve(Bitmap, Picture, at, Effect);
    return;
  }
  QPainter painter(&Bitmap);
  switch (Typ) {
  case 0: // blend
    painter.setOpacity(Effect / 16.0);
    painter.drawImage(at, Picture);
    break;
  case 1: // slide in from the left
    // The offset is a share of the bitmap's width, not the picture's: with 320 pixels, stage 8 is
    // 160 pixels to the left and stage 16 is in place.
    painter.drawImage(at - QPoint(Bitmap.width() * rest / 16, 0), Picture);
    break;
  case 2: // slide in from the top
    painter.drawImage(at - QPoint(0, Bitmap.height() * rest / 16), Picture);
    break;
  case 3: // wipe from the left
    painter.setClipRect(QRect(area.left(), area.top(), area.width() * Effect / 16, area.height()));
    painter.drawImage(at, Picture);
    break;
  case 4: // wipe from the top
    painter.setClipRect(QRect(area.left(), area.top(), area.width(), area.height() * Effect / 16));
    painter.drawImage(at, Picture);
    break;
  case 5: // vertical blinds
    painter.setClipRegion(Blinds(area, Effect, true));
    painter.drawImage(at, Picture);
    break;
  case 6: // horizontal blinds
    painter.setClipRegion(Blinds(area, Effect, false));
    painter.drawImage(at, Picture);
    break;
  case 7: { // a box opening from the middle
    const QSize size(area.width() * Effect / 16, area.height() * Effect / 16);
    painter.setClipRect(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    painter.drawImage(at, Picture);
    break;
  }
  case 8: { // growing from the middle
    const QSize size(area.width() * Effect / 16, area.height() * Effect / 16);
    painter.drawImage(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size),
                      Picture);
    break;
  }
  case 9: { // an opening circle
    // The full radius is half the diagonal, because half the width or height would leave the
    // corners cut off at the last stage.
    const double radius = std::hypot(area.width(), area.height()) / 2 * Effect / 16;
    QPainterPath circle;
    circle.addEllipse(QPointF(area.center()) + QPointF(0.5, 0.5), radius, radius);
    painter.setClipPath(circle);
    painter.drawImage(at, Picture);
    break;
  }
  case 11: { // a wave that calms down
    const int amplitude = rest * 3;
    DrawRows(painter, at, Picture, [&](int Row) {
      // Eight table steps per row make one wave 32 rows long. Phase / 4 moves it through the table
      // once in 1024 phases.
      const auto index = static_cast<std::size_t>((Row * 8 + Phase / 4) & 255);
      // Taking off 128 centres the wave around the picture's place. At stage 1 the amplitude is
      // 45, so rows move by -45 to 44 pixels.
      return (SineTable()[index] - 128) * amplitude / 128;
    });
    break;
  }
  case 12: // out of a white flash
    // The picture is drawn in full first and the white laid over it fades out: 15/16 opaque at
    // stage 1, gone at stage 16.
    painter.drawImage(at, Picture);
    painter.setOpacity(rest / 16.0);
    painter.fillRect(area.intersected(Bitmap.rect()), Qt::white);
    break;
  case 13: { // interlaced rows from both sides
    const int shift = Bitmap.width() * rest / 16;
    DrawRows(painter, at, Picture, [&](int Row) { return Row % 2 == 0 ? -shift : shift; });
    break;
  }
  default: { // turning in
    // With the origin in the middle of the bitmap, the picture turns and grows around its own
    // centre. At stage 8 it is rotated by 8 * 22.5 = 180 degrees and half its size.
    painter.translate(QPointF(Bitmap.width() / 2.0, Bitmap.height() / 2.0));
    painter.rotate(rest * 22.5);
    painter.scale(Effect / 16.0, Effect / 16.0);
    painter.drawImage(QPointF(-Picture.width() / 2.0, -Picture.height() / 2.0), Picture);
    break;
  }
  }
}

TfAbout::TfAbout(QWidget* Parent) : TDForm(Parent) {
  setObjectName(QStringLiteral("fAbout"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  SetCaption(QStringLiteral("About"));
  setMinimumSize(344, 451);
  // Qt holds back the resize event of a hidden widget until it is shown, so this does not reach
  // FormResize before the children exist.
  resize(344, 451);

  ImageAbout = new TDImage(this);
  ImageAbout->setObjectName(QStringLiteral("ImageAbout"));
  ImageAbout->setGeometry(12, Gap, AboutImageSize.width(), AboutImageSize.height());
  ImageAbout->SetUserArea(QRect(QPoint(0, 0), AboutImageSize));
  ImageAbout->SetHotTrack(false);
  ImageAbout->SetOnFill([this](TDImage& Sender) { ImageAboutFill(Sender); });
  // Sends the image's mouse events through eventFilter below, where dragging, sparks and effect
  // changes are handled.
  ImageAbout->installEventFilter(this);

  DViewAbout = new TDView(this);
  DViewAbout->setObjectName(QStringLiteral("DViewAbout"));
  DViewAbout->SetEnableZoom(true);
  DViewAbout->SetOnGetData([this](TDView&, QString& Data, int Column, int Row, const QRect&) {
    Data = CellText(Column, Row);
  });

  const auto button = [this](const char* Name, const char* Caption) {
    return NewDButton(this, QString::fromLatin1(Name), QString::fromLatin1(Caption),
                      {OkWidth, ButtonHeight});
  };
  ButtonVersionInfo = button("ButtonVersionInfo", "&Version Info");
  // ButtonViewClick copies this number into ViewInfo: 0 is the version information, 1 the
  // statistics.
  ButtonVersionInfo->setProperty("Tag", 0);
  ButtonStatistics = button("ButtonStatistics", "&Statistics");
  ButtonStatistics->setProperty("Tag", 1);
  ButtonSysInfo = button("ButtonSysInfo", "&System Info...");
  ButtonMemoryStatus = button("ButtonMemoryStatus", "&Memory Status...");
  ButtonOk = button("ButtonOk", "&OK");
  ButtonOk->setDefault(true);
  ButtonOk->SetCancel(true);
  ButtonVersionInfo->SetOnClick([this](TDButton& Sender) { ButtonViewClick(Sender); });
  ButtonStatistics->SetOnClick([this](TDButton& Sender) { ButtonViewClick(Sender); });
  ButtonSysInfo->SetOnClick([this](TDButton&) { ShowSysInfo(this); });
  ButtonMemoryStatus->SetOnClick([this](TDButton&) { ShowMemoryStatus(this); });
  ButtonOk->SetOnClick([this](TDButton&) { close(); });

  Timer1 = new TDTimer(this);
  Timer1->SetEventStep(esFrequency);
  Timer1->SetInterval(25);
  Timer1->SetActiveOnly(true);
  // Stays off until showEvent, so that a box that is not visible costs no frames.
  Timer1->SetEnabled(false);
  Timer1->SetOnTimer([this](TDTimer&) { Timer1Timer(); });
  FStartClock = TimerClock();

  // Comes last because it translates, lays out and fills the controls made above.
  FormCreate();
}

TfAbout::~TfAbout() {
  // The registration holds a pointer to this box, so it has to be taken back with the same method
  // and object before the box is gone.
  if (MainIni != nullptr)
    MainIni->UnregisterRW(TRWOptions::Of<&TfAbout::RWOptions>(this));
  if (fAbout == this)
    fAbout = nullptr;
}

void TfAbout::FormCreate() {
  TranslateForm(this);
  // Kept for finding memory problems: TALLYRA_MEMORY_STATUS in the environment shows it.
  ButtonMemoryStatus->setVisible(qEnvironmentVariableIsSet("TALLYRA_MEMORY_STATUS"));
  SetBackground(baGradient);
  // Fields without text are left out, so a grid row is an index into UsedValues and not a field
  // number; CellText translates it back.
  for (int i = 0; i < ProjectInfoCount; ++i) {
    const auto name = static_cast<TProjectInfoName>(i);
    if (!ProjectInfo(name).isEmpty())
      UsedValues.push_back(name);
  }
  UsedValueCount = static_cast<int>(UsedValues.size());
  FormResize();
  if (MainIni != nullptr)
    MainIni->RegisterRW(TRWOptions::Of<&TfAbout::RWOptions>(this));
  RefreshView();
}

void TfAbout::RWOptions(bool Save) {
  RWFormPos(*MainIni, *this, Save);
  DViewAbout->Serialize(*MainIni, Save);
}

// The two button rows are placed from the bottom up and the grid takes the height left between
// them and the image. At 344 x 451 the OK row is at 418, the row above at 385, and each view
// button is (344 - 32) / 3 = 104 wide. The image is centred again, which undoes a drag.
void TfAbout::FormResize() {
  const int clientWidth = width();
  ImageAbout->move((clientWidth - ImageAbout->width()) / 2, Gap);
  const int okTop = height() - Gap - ButtonHeight;
  const int rowTop = okTop - Gap - ButtonHeight;
  // Three view buttons share the width of the row.
  const int buttonWidth = (clientWidth - 4 * Gap) / 3;
  int left = Gap;
  for (TDButton* b : {ButtonVersionInfo, ButtonStatistics, ButtonSysInfo}) {
    b->setGeometry(left, rowTop, buttonWidth, ButtonHeight);
    left += buttonWidth + Gap;
  }
  ButtonMemoryStatus->setGeometry(Gap, okTop, buttonWidth, ButtonHeight);
  ButtonOk->setGeometry(clientWidth - Gap - OkWidth, okTop, OkWidth, ButtonHeight);
  const int gridTop = Gap + AboutImageSize.height() + Gap;
  DViewAbout->setGeometry(Gap, gridTop, std::max(clientWidth - 2 * Gap, 1),
                          std::max(rowTop - Gap - gridTop, 1));
}

void TfAbout::RefreshView() {
  ButtonVersionInfo->SetDown(ViewInfo == 0);
  ButtonStatistics->SetDown(ViewInfo == 1);
  // Scroll position and selection belong to the rows of the view shown before, so they are dropped
  // before the row count changes.
  DViewAbout->ScrollTo(0, 0);
  DViewAbout->DeselectAll();
  DViewAbout->SetRowCount(ViewInfo == 1 ? StatisticsRows : UsedValueCount);
  const int width = DViewAbout->width();
  DViewAbout->SetColumnCount(2);
  DViewAbout->SetColumn(0, Translate(QStringLiteral("Item Name")), width / 3);
  // A grid 328 wide gets columns of 109 and 218 - 24 = 194 pixels; the lower bound keeps the width
  // positive in a very narrow window.
  DViewAbout->SetColumn(1, Translate(QStringLiteral("Value")), std::max(2 * width / 3 - 24, 3));
  DViewAbout->DataChanged();
}

// Called by the grid for each cell it needs. Rows outside the current view give an empty text
// instead of reading past UsedValues or the labels.
QString TfAbout::CellText(int Column, int Row) const {
  if (Row < 0)
    return {};
  if (ViewInfo == 0) {
    if (Row >= UsedValueCount)
      return {};
    const TProjectInfoName name = UsedValues[static_cast<std::size_t>(Row)];
    return Column == 0 ? Translate(ProjectInfoLabel(name)) : ProjectInfo(name);
  }
  if (Row >= StatisticsRows)
    return {};
  if (Column == 0)
    return Translate(QString::fromLatin1(StatisticsLabels[Row]));
  switch (Row) {
  case 0:
    return NumToText(static_cast<std::int64_t>(RunCount), 0, ofDisplay);
  case 1:
    // Whole seconds, to the nearest one.
    return MsToText(static_cast<std::int64_t>(CurrentRunTime()) + 500, tdDays, 0, ofDisplay);
  case 2:
    // The earlier runs as read at start and this one so far (the options file's timed saves
    // add the current run to RunTime, so that is not taken).
    return MsToText(static_cast<std::int64_t>(RunTimeAtStart + CurrentRunTime()), tdDays, 3,
                    ofDisplay);
  case 3:
    return NumToText(static_cast<std::int64_t>(ReadCount), 0, ofDisplay);
  case 4:
    return SizeToText(ReadBytes, ofDisplay);
  case 5:
    return NumToText(static_cast<std::int64_t>(WriteCount), 0, ofDisplay);
  default:
    return SizeToText(WriteBytes, ofDisplay);
  }
}

void TfAbout::ButtonViewClick(TDButton& Sender) {
  ViewInfo = Sender.property("Tag").toInt();
  RefreshView();
}

double TfAbout::AnimationSeconds() const {
  // The lower bound of 1 keeps a frequency of 0 from dividing by zero.
  return static_cast<double>(TimerClock() - FStartClock) /
         static_cast<double>(std::max<std::int64_t>(TimerFrequency(), 1));
}

void TfAbout::Timer1Timer() {
  ++FTimerEvents;
  const auto second = static_cast<std::int64_t>(AnimationSeconds());
  // Many ticks fall into one second; the system figures are read again just on the first tick of a
  // new one, and before the grid is repainted with them.
  if (second != FLastRefreshSecond) {
    FLastRefreshSecond = second;
    RefreshSysInfo();
    // The run times go on.
    if (ViewInfo == 1)
      DViewAbout->Invalidate();
  }
  // One spark per tick at the last known mouse position, which goes on while the mouse rests or
  // has left the image. A life of 160 .. 270, less 10 per tick, lasts 16 to 27 ticks, which keeps
  // the list short.
  if (FMouseSeen) {
    auto* random = QRandomGenerator::global();
    FSparks.push_back({FMousePos, 160 + static_cast<int>(random->bounded(111)),
                       QColor::fromHsv(static_cast<int>(random->bounded(360)), 255, 255)});
  }
  MoveSparks();
  ImageAbout->Invalidate();
}

void TfAbout::MoveSparks() {
  auto* random = QRandomGenerator::global();
  for (TAboutSpark& spark : FSparks) {
    spark.Life -= 10;
    // Each spark falls 2 pixels per tick and drifts sideways by -2 .. 2.
    spark.Position += QPoint(static_cast<int>(random->bounded(5)) - 2, 2);
  }
  std::erase_if(FSparks, [](const TAboutSpark& Spark) {
    return Spark.Life <= 0 || Spark.Position.y() >= AboutImageSize.height();
  });
}

void TfAbout::DrawSparks(QImage& Bitmap) const {
  // A 3 x 3 square centred on the position. Its strength follows the life left and is capped at
  // 16: a life of 260 gives 16, 160 gives 10 and 80 gives 5, so sparks fade out before they are
  // removed.
  for (const TAboutSpark& spark : FSparks)
    BlendBar(Bitmap, QRect(spark.Position - QPoint(1, 1), QSize(3, 3)), spark.Color,
             std::min(spark.Life / 16, 16));
}

void TfAbout::DrawTitle(QImage& Bitmap) {
  // The title layer is costly to make and is kept between frames. It is rebuilt when the bitmap
  // size changes; the empty layer at the start differs in size, so the first call builds it.
  if (FTitleLayer.size() != Bitmap.size()) {
    // 24 points at the screen's resolution: 32 pixels at 96 dots per inch.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96;
    const QFont font = CellHeightFont(QFont(QStringLiteral("Liberation Serif")),
                                      static_cast<int>(std::lround(24 * dpi / 72)));
    FTitleLayer = EmbossedTitleLayer(Bitmap.size(), Bitmap.rect().adjusted(16, 16, -16, -16),
                                     ProjectInfo(piProductName), font);
  }
  QPainter painter(&Bitmap);
  painter.drawImage(0, 0, FTitleLayer);
}

void TfAbout::DrawFrames(QImage& Bitmap, bool Focused) const {
  // Inner to outer: ever stronger contrast between the light and the dark edges.
  static constexpr int Light[] = {176, 216, 255};
  static constexpr int Dark[] = {96, 48, 0};
  for (int i = 0; i < 3; ++i) {
    // The first pass draws the innermost frame at inset 2, the last one the outer edge at inset 0.
    // The focus frame goes just inside them at inset 3.
    const int inset = 2 - i;
    ShadedBorder(Bitmap, Bitmap.rect().adjusted(inset, inset, -inset, -inset),
                 QColor(Light[i], Light[i], Light[i]), QColor(Dark[i], Dark[i], Dark[i]));
  }
  if (Focused) {
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    ShadedBorder(Bitmap, Bitmap.rect().adjusted(3, 3, -3, -3), highlight, highlight);
  }
}

void TfAbout::ImageAboutFill(TDImage& Sender) {
  QImage& bitmap = Sender.Bitmap();
  if (bitmap.isNull())
    return;
  const double seconds = AnimationSeconds();
  // Uses the effect of the previous frame, since the step comes after it. When the effect changes,
  // the background follows one frame later.
  DrawAboutBackground(bitmap, 16 * seconds, Typ);
  // Effect, Typ and Reset live in the form between frames, so a click that changes Typ is picked
  // up here and goes on at the same stage.
  const TAboutEffect step = AboutEffectStep(seconds, {Effect, Typ, Reset});
  Effect = step.Effect;
  Typ = step.Typ;
  Reset = step.Reset;
  // The phase starts over every 8 seconds. A quarter of 1024 is exactly one length of the sine
  // table, so the wave does not jump there.
  if (Effect != 0 && !BmpAbout.isNull())
    DrawAboutEffect(bitmap, BmpAbout, Typ, Effect,
                    static_cast<int>(static_cast<std::int64_t>(128 * seconds) % 1024));
  DrawSparks(bitmap);
  // The counter starts at 0 each time the box is shown, so the title goes away after a set number
  // of ticks.
  if (FTimerEvents < AboutTitleEvents)
    DrawTitle(bitmap);
  DrawFrames(bitmap, Sender.IsFocused());
}

// The left button goes forward and the right one back; other buttons just repaint. It runs on
// every release, also at the end of a drag.
void TfAbout::ImageAboutMouseUp(Qt::MouseButton Button) {
  if (Button == Qt::LeftButton)
    Typ = NextAboutEffect(Typ);
  else if (Button == Qt::RightButton)
    Typ = PreviousAboutEffect(Typ);
  ImageAbout->Invalidate();
}

// Returning true keeps an event from the image. Mouse moves without a drag are noted for the
// sparks and passed on; presses, releases and moves during a drag end here.
bool TfAbout::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != ImageAbout)
    return TDForm::eventFilter(Watched, Event);
  switch (Event->type()) {
  case QEvent::MouseMove: {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    FMousePos = mouse->position().toPoint();
    FMouseSeen = true;
    if (!FDragging)
      return false;
    // The picture follows the mouse but stays inside the box.
    const QPoint wanted = mapFromGlobal(mouse->globalPosition().toPoint()) - FDragOffset;
    // std::clamp requires an upper limit not below the lower one, so an image larger than the box
    // gets the limit 0.
    const QPoint limit(std::max(width() - ImageAbout->width(), 0),
                       std::max(height() - ImageAbout->height(), 0));
    ImageAbout->move(std::clamp(wanted.x(), 0, limit.x()), std::clamp(wanted.y(), 0, limit.y()));
    return true;
  }
  case QEvent::MouseButtonPress:
  // Qt reports the second press of a double click as this event instead of a press, so without it
  // that press would not start a drag.
  case QEvent::MouseButtonDblClick: {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    ImageAbout->setFocus();
    FDragging = true;
    FDragOffset = mouse->position().toPoint();
    return true;
  }
  case QEvent::MouseButtonRelease: {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    FDragging = false;
    ImageAboutMouseUp(mouse->button());
    return true;
  }
  default:
    return false;
  }
}

// Starts the animation from the beginning each time the box appears, with the title shown again
// but the effect type kept. The direct call makes the first frame without waiting for the timer.
void TfAbout::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  FStartClock = TimerClock();
  FLastRefreshSecond = 0;
  FTimerEvents = 0;
  Timer1->SetEnabled(true);
  Timer1Timer();
}

void TfAbout::closeEvent(QCloseEvent* Event) {
  Timer1->SetEnabled(false);
  TDForm::closeEvent(Event);
}

// Covers a box that is hidden without being closed; showEvent switches the timer on again.
void TfAbout::hideEvent(QHideEvent* Event) {
  Timer1->SetEnabled(false);
  TDForm::hideEvent(Event);
}

void TfAbout::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  FormResize();
}

// Reuses the kept box if there is one; Owner then has no influence. The picture is loaded just for
// a new box, with the run count choosing the pattern when no file can be used.
void ShowAbout(QWidget* Owner, bool Modal) {
  TfAbout* box = fAbout;
  if (box == nullptr) {
    box = new TfAbout(Owner);
    box->BmpAbout = LoadAboutPicture(AboutImageSize, RunCount);
  }
  if (Modal) {
    // ExecModal runs its own event loop. Letting go of the pointer first means a call from within
    // it makes a new box instead of taking this one, which is deleted afterwards; the destructor
    // then leaves that newer pointer alone.
    fAbout = nullptr;
    box->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    box->ExecModal();
    delete box;
    return;
  }
  fAbout = box;
  // Qt hides a window when its flags change, so the flag is set before show.
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box->show();
  box->raise();
  box->activateWindow();
}

} // namespace tallyra
