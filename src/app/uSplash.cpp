/*
 * Builds the splash picture and runs its window through a wait and a fade. MakeSplashPicture
 * scales a logo or draws a substitute, lays the text over it and frames it; ShowSplashScreen puts
 * the result into the one window and starts its timer. From then on State and StartTime drive
 * everything: StartTime marks the start of the wait, then the start of the fade. Clicks, moves,
 * the timer and HideSplashScreen lead to StartClosing, and closeEvent accepts a close only in
 * stClosing.
 */
#include "app/uSplash.h"

#include "app/uCommon.h"
#include "app/uProjectInfo.h"
#include "graphics/uDBitmap.h"
#include "log/uParserMsg.h"
#include "storage/uFiles.h"
#include "text/uInputFormat.h"
#include "text/uOutputFormat.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <sys/stat.h>

namespace tallyra {

TfSplash* fSplash = nullptr;

namespace {

constexpr QRgb Silver = qRgb(192, 192, 192);
// Qt stacks override cursors, so this flag pairs one push with one pop however often show and hide
// are called.
bool CursorOverridden = false;

void RestoreScreenCursor() {
  if (CursorOverridden) {
    QGuiApplication::restoreOverrideCursor();
    CursorOverridden = false;
  }
}

QSize HalfWorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  return {area.width() / 2, area.height() / 2};
}

bool Exceeds(QSize Size, QSize Limits) {
  return Size.width() > Limits.width() || Size.height() > Limits.height();
}

// Halves both sides together, rounding down: 1000x600 within 960x540 gives 500x300. A very long,
// thin picture can end with a side of 0, so callers check for an empty size. Halved is only set
// here, not cleared.
QSize HalveToFit(QSize Size, QSize Limits, bool& Halved) {
  while (Exceeds(Size, Limits) && Size.width() > 0 && Size.height() > 0) {
    Size = {Size.width() / 2, Size.height() / 2};
    Halved = true;
  }
  return Size;
}

QImage GeneratedPicture(QSize Size) {
  TDBitmap picture = NewBitmap(Size.width(), Size.height(), QColor(24, 48, 96));
  GradientV(picture, picture.rect(), QColor(32, 72, 140), QColor(8, 20, 48));
  Blend(picture, {0, 0},
        DiagonalStripes(Size.width(), Size.height(), 24, QColor(90, 140, 210), QColor(16, 32, 80)),
        3);
  Blend(picture, {0, 0}, NoiseTexture(Size.width(), Size.height(), 1907, QColor(60, 90, 150), 48),
        4);
  return picture;
}

QString ReleaseDateText() {
  QString release = ProjectInfo(piRelease);
  // Keeps the part before the first blank; without a blank, left(-1) returns the whole string. A
  // date of 0 gives an empty text.
  release = release.left(release.indexOf(QLatin1Char(' ')));
  TParserMessages ignored;
  const TDateTime date = StrToDateI(release, ifIO, &ignored);
  return date != 0 ? DateToText(date, ofDisplay) : QString();
}

// Product name and version embossed in the middle, release date and author at the bottom.
QImage TextLayer(QSize Size) {
  QFont title(QStringLiteral("Liberation Serif"));
  title.setBold(true);
  title.setPixelSize(38);
  const QString name =
      ProjectInfo(piProductName) + QLatin1Char(' ') + ProjectInfo(piProductVersion);
  QImage layer =
      EmbossedTitleLayer(Size, QRect(QPoint(0, 0), Size).adjusted(16, 16, -16, -16), name, title);
  QPainter painter(&layer);

  const QFont small = CellHeightFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), 16);
  painter.setFont(small);
  const QFontMetrics metrics(small);
  const int y = Size.height() - metrics.height() - 9;
  // The shadow offset grows with the font: 1 pixel below 16 points, 2 from 16 to 31.
  const int depth = 1 + std::max(0, QFontInfo(small).pointSize()) / 16;
  const auto shadowed = [&](int X, const QString& Text) {
    const QRect place(X, y, metrics.horizontalAdvance(Text) + depth + 1, metrics.height() + depth);
    painter.setPen(QColor(48, 48, 48));
    painter.drawText(place.translated(depth, depth), Qt::AlignLeft | Qt::AlignTop, Text);
    painter.setPen(Qt::white);
    painter.drawText(place, Qt::AlignLeft | Qt::AlignTop, Text);
  };
  shadowed(9, ReleaseDateText());
  const QString author = ProjectInfo(piAuthor);
  if (!author.isEmpty()) {
    const QString by = QStringLiteral("by ") + author;
    shadowed(Size.width() - metrics.horizontalAdvance(by) - 10, by);
  }
  painter.end();
  return layer;
}

void Frame(QImage& Picture) {
  constexpr int Width = 8;
  // Eight nested one-step borders: the light side falls from 255 to 171 and the dark side rises
  // from 0 to 84 towards the inside.
  for (int i = 0; i < Width; ++i) {
    const int light = 255 - i * 96 / Width;
    const int dark = i * 96 / Width;
    ShadedBorder(Picture, Picture.rect().adjusted(i, i, -i, -i), QColor(light, light, light),
                 QColor(dark, dark, dark));
  }
}

} // namespace

QFont CellHeightFont(QFont Font, int CellHeight) {
  Font.setBold(true);
  Font.setStyleStrategy(QFont::NoAntialias);
  // Counts down, so the first size that fits is the largest. If none fits, the font stays at 2
  // pixels.
  for (int size = CellHeight; size > 1; --size) {
    Font.setPixelSize(size);
    if (QFontMetrics(Font).height() <= CellHeight)
      break;
  }
  return Font;
}

QImage EmbossedTitleLayer(QSize Size, const QRect& Box, const QString& Text, QFont Font) {
  QImage layer(Size, QImage::Format_ARGB32);
  layer.fill(Silver);
  // Without smoothing every pixel of the face is exactly silver, the layer's key colour.
  Font.setStyleStrategy(QFont::NoAntialias);
  QPainter painter(&layer);
  painter.setFont(Font);
  const int flags = Qt::AlignCenter | Qt::TextWordWrap;
  const QColor light(Qt::white);
  const QColor dark(Qt::black);
  const QColor mixed = MixColors(light, dark);
  const struct {
    int Dx, Dy;
    // The order matters: the silver face comes last and covers the parts of the offset copies that
    // lie under the letters.
    QColor Color;
  } copies[] = {
      {-1, -1, light}, {1, 1, dark}, {1, -1, mixed}, {-1, 1, mixed}, {0, 0, QColor(Silver)}};
  for (const auto& copy : copies) {
    painter.setPen(copy.Color);
    painter.drawText(Box.translated(copy.Dx, copy.Dy), flags, Text);
  }
  painter.end();

  // Background and face share the key colour, so both turn fully transparent and only the embossed
  // edges remain.
  for (int row = 0; row < layer.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(layer.scanLine(row));
    for (int x = 0; x < layer.width(); ++x)
      if (line[x] == Silver)
        line[x] = 0;
  }
  return layer;
}

QSize SplashSize(QSize Picture, QSize Limits, bool FromLogo) {
  // A side of 0 would stay 0 however often it is doubled, and the loop below would not end
  // properly.
  if (Picture.width() <= 0 || Picture.height() <= 0)
    return Picture;
  bool halved = false;
  QSize size = HalveToFit(Picture, Limits, halved);
  // A 100x80 logo grows to 200x160 and then 400x320, because 160 is still below 192. The limits
  // win over the minimum: within 960x540, 150x20 grows to 2400x320 and is halved back to 600x80.
  if (FromLogo && !halved) {
    bool doubled = false;
    while (size.width() < 200 || size.height() < 192) {
      size *= 2;
      doubled = true;
    }
    if (doubled)
      size = HalveToFit(size, Limits, halved);
  }
  return size;
}

int SplashOpacity(std::uint32_t Elapsed) {
  // Must come first: past the end of the fade the unsigned subtraction below would wrap to a huge
  // value.
  if (Elapsed >= SplashFadeMs)
    return 0;
  const auto scaled = static_cast<std::int64_t>(SplashFadeMs - Elapsed) * SplashOpacityMax;
  // Doubling both terms and adding one divisor rounds to nearest in integers: at 1 ms, 239.84
  // becomes 240.
  return static_cast<int>((scaled * 2 + SplashFadeMs) / (2 * SplashFadeMs));
}

std::string FindSplashLogo() {
  static const char* const extensions[] = {"tiff", "tif",  "tga",  "ppm", "png",
                                           "gif",  "jfif", "jpeg", "jpg", "bmp"};
  // The order of the list decides when several logos exist. If the chosen one cannot be loaded,
  // MakeSplashPicture draws the generated picture and does not try the next extension.
  for (const char* extension : extensions) {
    const std::string name = GraphicsFolder + "Logo." + extension;
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      return name;
  }
  return {};
}

QImage MakeSplashPicture(QSize Limits) {
  QImage picture;
  const std::string logo = FindSplashLogo();
  if (!logo.empty())
    picture = LoadPicture(logo);
  if (!picture.isNull()) {
    const QSize size = SplashSize(picture.size(), Limits, true);
    if (size != picture.size() && !size.isEmpty())
      picture = ScalePicture(picture, size.width(), size.height());
  } else {
    const QSize size = SplashSize({512, 384}, Limits, false);
    picture = GeneratedPicture(size.isEmpty() ? QSize(1, 1) : size);
  }
  // A loaded logo may have a palette format, on which QPainter cannot draw.
  picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&picture);
  painter.drawImage(0, 0, TextLayer(picture.size()));
  painter.end();
  // Drawn last, so the frame lies over the picture and the text layer.
  Frame(picture);
  return picture;
}

TfSplash::TfSplash() {
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setObjectName(QStringLiteral("fSplash"));
  SetBackground(baUser);
  setAttribute(Qt::WA_DeleteOnClose);
  // Without tracking, moves arrive only while a button is held, and a plain mouse move could not
  // start the fade.
  setMouseTracking(true);
  setCursor(Qt::WaitCursor);
  resize(512, 384);
  Timer1.setInterval(40);
  connect(&Timer1, &QTimer::timeout, this, &TfSplash::Timer1Timer);
}

TfSplash::~TfSplash() {
  if (fSplash == this)
    fSplash = nullptr;
}

void TfSplash::SetPicture(const QImage& Picture) {
  FPicture = Picture;
  setFixedSize(FPicture.size());
  update();
}

void TfSplash::StartClosing() {
  // A second call must not reset StartTime, or repeated clicks would keep restarting the fade.
  if (State == stClosing)
    return;
  State = stClosing;
  StartTime = GetTickCount();
}

void TfSplash::Timer1Timer() {
  // Unsigned arithmetic keeps the difference right when the tick counter wraps past its 32-bit
  // end.
  const std::uint32_t elapsed = GetTickCount() - StartTime;
  if (State == stWait) {
    if (elapsed >= SplashWaitMs)
      StartClosing();
  } else if (elapsed > SplashFadeMs) {
    close();
  } else {
    setWindowOpacity(SplashOpacity(elapsed) / 255.0);
  }
}

void TfSplash::paintEvent(QPaintEvent* Event) {
  QPainter painter(this);
  painter.drawImage(0, 0, FPicture);
  TDForm::paintEvent(Event);
}

void TfSplash::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  // The first move only sets the reference point, as the window may have opened under the pointer.
  // The distance is compared squared: 12 and 11 pixels give 265 and start the fade, 11 and 11 give
  // 242 and do not.
  if (MoveCount == 0) {
    FirstX = at.x();
    FirstY = at.y();
  }
  const int dx = at.x() - FirstX;
  const int dy = at.y() - FirstY;
  if (dx * dx + dy * dy >= 256)
    StartClosing();
  ++MoveCount;
}

void TfSplash::mousePressEvent(QMouseEvent* /*Event*/) {
  StartClosing();
}

void TfSplash::closeEvent(QCloseEvent* Event) {
  // The first close is refused and turned into a fade; the timer calls close again when the fade
  // is over, and that one goes through.
  if (State != stClosing) {
    StartClosing();
    Event->ignore();
    return;
  }
  RestoreScreenCursor();
  FPicture = QImage();
  Timer1.stop();
  // Deletion on close is deferred, so the pointer is cleared now; a new ShowSplashScreen then
  // creates a fresh window instead of reusing this one.
  if (fSplash == this)
    fSplash = nullptr;
  Event->accept();
}

void ShowSplashScreen(bool WaitCursor) {
  if (WaitCursor && !CursorOverridden) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    CursorOverridden = true;
  }
  if (fSplash == nullptr)
    fSplash = new TfSplash;
  fSplash->SetPicture(MakeSplashPicture(HalfWorkArea()));
  fSplash->Center();
  fSplash->setWindowOpacity(SplashOpacityMax / 255.0);
  fSplash->show();
  fSplash->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Processing events may have closed the splash, so the pointer is checked again before use.
  if (fSplash == nullptr)
    return;
  // The clock starts after the first painting, so the time spent building the picture does not
  // count as waiting. A reused window that was fading goes back to waiting.
  fSplash->State = stWait;
  fSplash->StartTime = GetTickCount();
  fSplash->Timer1.start();
}

void HideSplashScreen(bool Immediately) {
  if (fSplash == nullptr || !fSplash->isVisible())
    return;
  fSplash->setCursor(Qt::ArrowCursor);
  RestoreScreenCursor();
  if (Immediately) {
    // Set directly, because closeEvent would otherwise refuse the close and start a fade.
    fSplash->State = stClosing;
    fSplash->StartTime = GetTickCount();
    fSplash->close();
  } else if (GetTickCount() - fSplash->StartTime >= SplashWaitMs) {
    fSplash->StartClosing();
  }
}

} // namespace tallyra
