/*
 * Fills, lines, gradients, borders, blends and generated patterns are drawn into 32-bit images,
 * and pictures are loaded and scaled. Bar, AddColor and BlendBar cut their rectangle with Clipped
 * and then write scan lines directly as QRgb values, so the image must have 32-bit pixels.
 * Gradients, borders and the checkerboard are built from Bar and inherit its clipping. Loading
 * goes through QImageReader first, falls back to ReadTarga for a ".tga" name, and converts either
 * result to one premultiplied format.
 */
#include "graphics/uDBitmap.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tallyra {

namespace {

int Clamp255(int Value) {
  return std::clamp(Value, 0, 255);
}

// A rectangle with swapped corners is put right first. The result is empty when nothing overlaps
// or the image is null, and callers rely on that to skip the scan lines.
QRect Clipped(const TDBitmap& Bitmap, const QRect& Rect) {
  return Rect.normalized().intersected(Bitmap.rect());
}

// Targa pictures without the version 2 footer, which Qt's reader does not take: true colour
// (24 or 32 bits) and grey (8 bits), plain or run-length coded (types 2, 10, 3, 11). Every
// read is checked against the data: a cut or damaged file gives a null image.
QImage ReadTarga(const QByteArray& Data) {
  constexpr qsizetype HeaderSize = 18;
  if (Data.size() < HeaderSize)
    return {};
  const auto* d = reinterpret_cast<const unsigned char*>(Data.constData());
  const int type = d[2];
  const bool grey = type == 3 || type == 11;
  const bool packed = type == 10 || type == 11;
  const int depth = d[16], descriptor = d[17];
  const int width = d[12] | d[13] << 8, height = d[14] | d[15] << 8;
  if ((type != 2 && type != 3 && !packed) || width == 0 || height == 0)
    return {};
  if (grey ? depth != 8 : depth != 24 && depth != 32)
    return {};
  // A colour map may be present even in a true-colour file; it is not used, only stepped over.
  // Entry sizes round up to whole bytes: 15 bits take (15 + 7) / 8 = 2.
  const int mapEntries = d[1] == 1 ? (d[5] | d[6] << 8) : 0;
  qsizetype at = HeaderSize + d[0] + qsizetype{mapEntries} * ((d[7] + 7) / 8);
  const int bytes = depth / 8;
  // A 32-bit file whose descriptor declares no alpha bits is read as opaque, whatever its fourth
  // byte holds.
  const bool alpha = bytes == 4 && (descriptor & 0x0F) != 0;
  const std::int64_t count = std::int64_t{width} * height;
  // No picture larger than its data can describe is allocated: a run packet of one byte
  // and one pixel covers at most 128 pixels.
  const std::int64_t available = Data.size() - at;
  if (available <= 0 || count > (packed ? available * 128 : available / bytes))
    return {};
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull())
    return {};
  std::int64_t done = 0;
  // Takes one pixel at the read position, colours stored blue first, and moves on only when all
  // its bytes are there.
  const auto read = [&](QRgb& Pixel) {
    if (at + bytes > Data.size())
      return false;
    const unsigned char* p = d + at;
    Pixel = grey ? qRgb(p[0], p[0], p[0]) : qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
    at += bytes;
    return true;
  };
  // Places pixels by their running number, so a packet may run on from one row into the next.
  // Without bit 0x20 the rows are stored bottom up: in a picture 4 wide and 3 high, pixel 5 is x 1
  // of stored row 1, and pixel 0 lands on the last row, y 2.
  const auto put = [&](QRgb Pixel) {
    const int x = static_cast<int>(done % width), row = static_cast<int>(done / width);
    image.setPixel((descriptor & 0x10) != 0 ? width - 1 - x : x,
                   (descriptor & 0x20) != 0 ? row : height - 1 - row, Pixel);
    ++done;
  };
  QRgb pixel = 0;
  while (done < count) {
    std::int64_t run = 1;
    bool repeated = false;
    if (packed) {
      if (at >= Data.size())
        return {};
      // The low seven bits hold the length less one, the top bit the kind: 0x83 repeats one pixel
      // 4 times, 0x03 is followed by 4 separate pixels.
      run = (d[at] & 0x7F) + 1;
      repeated = (d[at] & 0x80) != 0;
      ++at;
    }
    // A packet that reaches past the last pixel is cut here; otherwise put would address rows
    // outside the image.
    run = std::min(run, count - done);
    if (repeated && !read(pixel))
      return {};
    for (std::int64_t i = 0; i < run; ++i) {
      if (!repeated && !read(pixel))
        return {};
      put(pixel);
    }
  }
  return image;
}

} // namespace

TDBitmap NewBitmap(int Width, int Height, const QColor& Color) {
  if (Width <= 0 || Height <= 0)
    return {};
  TDBitmap bitmap(Width, Height, QImage::Format_RGB32);
  bitmap.fill(Color);
  return bitmap;
}

QColor ShadeColor(const QColor& Color, int Delta) {
  const QColor hsl = Color.toHsl();
  // Qt gives greys the hue -1. Their saturation is 0, so hue 0 yields the same grey. The alpha of
  // Color is not carried over.
  return QColor::fromHsl(std::max(hsl.hslHue(), 0), hsl.hslSaturation(),
                         Clamp255(hsl.lightness() + Delta))
      .toRgb();
}

QColor ScaleColor(const QColor& Color, int Factor) {
  // The product is formed in 64 bits because a large Factor would overflow an int. With 81920,
  // channel 200 becomes 250 and 240 becomes 300, limited to 255.
  const auto scale = [Factor](int Channel) {
    return Clamp255(static_cast<int>(static_cast<std::int64_t>(Channel) * Factor / 65536));
  };
  return QColor(scale(Color.red()), scale(Color.green()), scale(Color.blue()));
}

QColor MixColors(const QColor& A, const QColor& B) {
  return QColor((A.red() + B.red()) / 2, (A.green() + B.green()) / 2, (A.blue() + B.blue()) / 2);
}

void Bar(TDBitmap& Bitmap, const QRect& Rect, const QColor& Color) {
  const QRect r = Clipped(Bitmap, Rect);
  if (r.isEmpty())
    return;
  const QRgb value = Color.rgba();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(Bitmap.scanLine(y));
    // The pixels are replaced, not blended, alpha included. The right edge is inclusive in QRect,
    // hence the + 1 for the end of the fill.
    std::fill(row + r.left(), row + r.right() + 1, value);
  }
}

void Line(TDBitmap& Bitmap, QPoint From, QPoint To, const QColor& Color) {
  // Bresenham, so that both ends and every pixel between are exact.
  int x = From.x(), y = From.y();
  // dy is kept negative, so one error term serves all directions. From (0,0) to (3,1), dx is 3, dy
  // -1 and error starts at 2; the pixels drawn are (0,0), (1,0), (2,1) and (3,1).
  const int dx = std::abs(To.x() - x), dy = -std::abs(To.y() - y);
  const int sx = x < To.x() ? 1 : -1, sy = y < To.y() ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    // Points outside the image are skipped one by one while the walk goes on, so a line that
    // enters from outside keeps its exact course.
    if (Bitmap.valid(x, y))
      Bitmap.setPixel(x, y, Color.rgba());
    if (x == To.x() && y == To.y())
      break;
    // Taken once before both tests: the first step changes error, and a diagonal move needs both
    // decisions made on the same value.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void GradientV(TDBitmap& Bitmap, const QRect& Rect, const QColor& Top, const QColor& Bottom) {
  const QRect full = Rect.normalized();
  // Counting steps instead of rows makes the last row exactly Bottom: 0 to 100 over 5 rows gives
  // 0, 25, 50, 75, 100. The minimum of 1 avoids dividing by zero for a single row.
  const int steps = std::max(full.height() - 1, 1);
  for (int y = full.top(); y <= full.bottom(); ++y) {
    const int i = y - full.top();
    const auto mix = [&](int A, int B) { return A + (B - A) * i / steps; };
    Bar(Bitmap, QRect(full.left(), y, full.width(), 1),
        QColor(mix(Top.red(), Bottom.red()), mix(Top.green(), Bottom.green()),
               mix(Top.blue(), Bottom.blue())));
  }
}

void AddColor(TDBitmap& Bitmap, const QRect& Rect, const QColor& Color, int Factor, bool Fade) {
  const QRect full = Rect.normalized();
  const QRect r = Clipped(Bitmap, full);
  // The fade is measured on the unclipped rectangle, so a partly visible one shows its own part of
  // the fade. With Factor 32768 and 5 rows, f is 32768, 24576, 16384, 8192 and 0.
  const int steps = std::max(full.height() - 1, 1);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const std::int64_t f =
        Fade ? std::int64_t{Factor} * (steps - (y - full.top())) / steps : Factor;
    // A negative Factor darkens, since the sum is limited at 0 as well as at 255.
    const auto add = [f](int Base, int Extra) {
      return Clamp255(Base + static_cast<int>(Extra * f / 65536));
    };
    auto* row = reinterpret_cast<QRgb*>(Bitmap.scanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = row[x];
      row[x] = qRgba(add(qRed(p), Color.red()), add(qGreen(p), Color.green()),
                     add(qBlue(p), Color.blue()), qAlpha(p));
    }
  }
}

void ShadedBorder(TDBitmap& Bitmap, const QRect& Rect, const QColor& TopLeft,
                  const QColor& BottomRight, int Width) {
  QRect r = Rect.normalized();
  for (int i = 0; i < Width && r.width() > 0 && r.height() > 0; ++i) {
    Bar(Bitmap, QRect(r.left(), r.top(), r.width(), 1), TopLeft);
    Bar(Bitmap, QRect(r.left(), r.top(), 1, r.height()), TopLeft);
    // Drawn after the TopLeft edges, so the top right and bottom left corners take BottomRight.
    Bar(Bitmap, QRect(r.left(), r.bottom(), r.width(), 1), BottomRight);
    Bar(Bitmap, QRect(r.right(), r.top(), 1, r.height()), BottomRight);
    r.adjust(1, 1, -1, -1);
  }
}

void EtchedBorder(TDBitmap& Bitmap, const QRect& Rect, const QColor& Shadow,
                  const QColor& Highlight) {
  ShadedBorder(Bitmap, Rect, Shadow, Highlight);
  ShadedBorder(Bitmap, Rect.normalized().adjusted(1, 1, -1, -1), Highlight, Shadow);
}

void Blend(TDBitmap& Bitmap, QPoint At, const TDBitmap& Source, int Effect) {
  if (Source.isNull() || Effect <= 0)
    return;
  QPainter painter(&Bitmap);
  painter.setOpacity(std::min(Effect, 16) / 16.0);
  painter.drawImage(At, Source);
}

void BlendBar(TDBitmap& Bitmap, const QRect& Rect, const QColor& Color, int Effect) {
  const QRect r = Clipped(Bitmap, Rect);
  if (r.isEmpty() || Effect <= 0)
    return;
  const int e = std::min(Effect, 16);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(Bitmap.scanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = row[x];
      // The weights add up to 16, so the result stays within 0 .. 255 without a limit: base 100
      // and colour 200 at e = 4 give (1200 + 800) / 16 = 125.
      const auto mix = [e](int Base, int Over) { return (Base * (16 - e) + Over * e) / 16; };
      row[x] = qRgba(mix(qRed(p), Color.red()), mix(qGreen(p), Color.green()),
                     mix(qBlue(p), Color.blue()), qAlpha(p));
    }
  }
}

void DrawShadowedText(QPainter& Canvas, QPoint At, const QString& Text, const QColor& Color,
                      int Depth) {
  const QPen old = Canvas.pen();
  Canvas.setPen(QColor(128, 128, 128));
  // The farthest copy comes first, so that nearer copies, and finally the text itself, lie on top.
  for (int i = Depth; i >= 1; --i)
    Canvas.drawText(At + QPoint(i, i), Text);
  Canvas.setPen(Color);
  Canvas.drawText(At, Text);
  Canvas.setPen(old);
}

void DrawEmbossedText(QPainter& Canvas, QPoint At, const QString& Text, const QColor& Light,
                      const QColor& Dark) {
  const QPen old = Canvas.pen();
  Canvas.setPen(Light);
  Canvas.drawText(At + QPoint(1, 1), Text);
  Canvas.setPen(Dark);
  Canvas.drawText(At, Text);
  Canvas.setPen(old);
}

TDBitmap LoadPicture(const std::string& FileName) {
  QImageReader reader(QString::fromStdString(FileName));
  // Applies the orientation stored in the picture, such as that of a camera photo.
  reader.setAutoTransform(true);
  TDBitmap picture = reader.read();
  if (picture.isNull() &&
      QFileInfo(reader.fileName()).suffix().compare(u"tga", Qt::CaseInsensitive) == 0) {
    QFile file(reader.fileName());
    if (file.open(QIODevice::ReadOnly))
      picture = ReadTarga(file.readAll());
  }
  if (picture.isNull())
    return {};
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TDBitmap LoadPictureAny(const std::string& BaseName, std::string* FoundName) {
  for (const char* extension : {".png", ".gif", ".jpg", ".jpeg", ".ico"}) {
    const std::string name = BaseName + extension;
    if (!QFileInfo::exists(QString::fromStdString(name)))
      continue;
    if (FoundName != nullptr)
      *FoundName = name;
    // The first existing file decides, even if it cannot be read: the result is then null,
    // FoundName is still set, and later extensions are not tried. When no file exists, FoundName
    // keeps its old value.
    return LoadPicture(name);
  }
  return {};
}

TDBitmap ScalePicture(const TDBitmap& Picture, int Width, int Height) {
  if (Picture.isNull() || Width <= 0 || Height <= 0)
    return {};
  return Picture.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TDBitmap FitToHeight(const TDBitmap& Picture, int Height) {
  if (Picture.isNull() || Picture.height() <= Height)
    return Picture;
  // A very narrow picture keeps at least one column: 3 x 1000 fitted to height 100 would otherwise
  // get width 0 and come back null.
  const int width = std::max(
      1, static_cast<int>(static_cast<std::int64_t>(Picture.width()) * Height / Picture.height()));
  return ScalePicture(Picture, width, Height);
}

TDBitmap Checkerboard(int Width, int Height, int Cell, const QColor& A, const QColor& B) {
  TDBitmap bitmap = NewBitmap(Width, Height, A);
  // A cell size below 1 would keep the loops from advancing.
  const int cell = std::max(Cell, 1);
  for (int y = 0; y < Height; y += cell)
    for (int x = 0; x < Width; x += cell)
      if ((x / cell + y / cell) % 2 == 1)
        Bar(bitmap, QRect(x, y, cell, cell), B);
  return bitmap;
}

TDBitmap NoiseTexture(int Width, int Height, std::uint32_t Seed, const QColor& Base,
                      int Amplitude) {
  TDBitmap bitmap = NewBitmap(Width, Height, Base);
  const int amplitude = Clamp255(Amplitude);
  // Xorshift never leaves the state 0, which would make the grain uniform, so a zero seed is
  // replaced by a fixed non-zero one.
  std::uint32_t state = Seed == 0 ? 0x9E3779B9u : Seed;
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < Width; ++x) {
      // xorshift32: small, fast and the same on every platform.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Amplitude 10 gives a remainder of 0 .. 20 and so a delta of -10 .. 10. One delta serves
      // all three channels, which shifts brightness rather than tint, apart from the limits.
      const int delta =
          amplitude == 0 ? 0 : static_cast<int>(state % (2 * amplitude + 1)) - amplitude;
      row[x] = qRgb(Clamp255(Base.red() + delta), Clamp255(Base.green() + delta),
                    Clamp255(Base.blue() + delta));
    }
  }
  return bitmap;
}

TDBitmap DiagonalStripes(int Width, int Height, int Period, const QColor& A, const QColor& B) {
  TDBitmap bitmap = NewBitmap(Width, Height, A);
  // At least 2, so that period / 2 is not 0 and both colours appear. An odd period gives B the
  // extra pixel: with 5, remainders 0 and 1 stay A and 2 to 4 become B.
  const int period = std::max(Period, 2);
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < Width; ++x)
      if ((x + y) % period >= period / 2)
        row[x] = B.rgb();
  }
  return bitmap;
}

} // namespace tallyra
