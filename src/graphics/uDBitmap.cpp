#include "graphics/uDBitmap.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace tallyra {

namespace {

int Clamp255(int Value) {
  return std::clamp(Value, 0, 255);
}

QRect Clipped(const TDBitmap& Bitmap, const QRect& Rect) {
  return Rect.normalized().intersected(Bitmap.rect());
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
  return QColor::fromHsl(std::max(hsl.hslHue(), 0), hsl.hslSaturation(),
                         Clamp255(hsl.lightness() + Delta))
      .toRgb();
}

QColor ScaleColor(const QColor& Color, int Factor) {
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
    std::fill(row + r.left(), row + r.right() + 1, value);
  }
}

void Line(TDBitmap& Bitmap, QPoint From, QPoint To, const QColor& Color) {
  // Bresenham, so that both ends and every pixel between are exact.
  int x = From.x(), y = From.y();
  const int dx = std::abs(To.x() - x), dy = -std::abs(To.y() - y);
  const int sx = x < To.x() ? 1 : -1, sy = y < To.y() ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    if (Bitmap.valid(x, y))
      Bitmap.setPixel(x, y, Color.rgba());
    if (x == To.x() && y == To.y())
      break;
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
  const int steps = std::max(full.height() - 1, 1);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const std::int64_t f =
        Fade ? std::int64_t{Factor} * (steps - (y - full.top())) / steps : Factor;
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
  reader.setAutoTransform(true);
  TDBitmap picture = reader.read();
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
  const int width = std::max(
      1, static_cast<int>(static_cast<std::int64_t>(Picture.width()) * Height / Picture.height()));
  return ScalePicture(Picture, width, Height);
}

TDBitmap Checkerboard(int Width, int Height, int Cell, const QColor& A, const QColor& B) {
  TDBitmap bitmap = NewBitmap(Width, Height, A);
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
  std::uint32_t state = Seed == 0 ? 0x9E3779B9u : Seed;
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < Width; ++x) {
      // xorshift32: small, fast and the same on every platform.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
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
