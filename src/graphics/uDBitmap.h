#pragma once

// The drawing helpers of the controls, forms and splash: a bitmap (TDBitmap, a QImage with
// pixel access), solid bars and lines, vertical gradients, lighter and darker shades by
// HSL lightness, shaded and etched borders, blending with an opacity of n/16, shadowed and
// embossed text, picture loading through Qt's image readers, scaling, and a few generated
// patterns and textures.
//
// Callers may rely on: every function works on the image it is given and on nothing else;
// rectangles are clipped to the image, so drawing partly or wholly outside is harmless;
// a picture that cannot be read gives a null image, never an exception.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>

class QPainter;

namespace tallyra {

// Back buffers and pictures: 32-bit, premultiplied where they carry transparency.
using TDBitmap = QImage;

// An opaque bitmap of the given size filled with Color (a null image for an empty size).
[[nodiscard]] TDBitmap NewBitmap(int Width, int Height, const QColor& Color);

// The colour with its HSL lightness (0 .. 255) moved by Delta and limited to that range.
[[nodiscard]] QColor ShadeColor(const QColor& Color, int Delta);
[[nodiscard]] inline QColor LighterColor(const QColor& Color) {
  return ShadeColor(Color, 64);
}
[[nodiscard]] inline QColor DarkerColor(const QColor& Color) {
  return ShadeColor(Color, -64);
}
// Each channel times Factor / 65536, capped at 255 (81920 is 125 %, 49152 is 75 %).
[[nodiscard]] QColor ScaleColor(const QColor& Color, int Factor);
// The channel-wise average of two colours.
[[nodiscard]] QColor MixColors(const QColor& A, const QColor& B);

// Fills the rectangle (edges inclusive, as QRect keeps them).
void Bar(TDBitmap& Bitmap, const QRect& Rect, const QColor& Color);
// A one-pixel line between two points, both ends drawn.
void Line(TDBitmap& Bitmap, QPoint From, QPoint To, const QColor& Color);
// Rows fade from Top (first row) to Bottom (last row), channel by channel.
void GradientV(TDBitmap& Bitmap, const QRect& Rect, const QColor& Top, const QColor& Bottom);
// Adds Color × Factor / 65536 to every pixel of the rectangle; with Fade the amount falls
// linearly from the full value on the first row to nothing on the last.
void AddColor(TDBitmap& Bitmap, const QRect& Rect, const QColor& Color, int Factor, bool Fade);
// Width frames of one pixel: TopLeft on the top and left edges, BottomRight on the others
// (raised: light then dark; sunken: the reverse).
void ShadedBorder(TDBitmap& Bitmap, const QRect& Rect, const QColor& TopLeft,
                  const QColor& BottomRight, int Width = 1);
// A two-pixel etched frame: a sunken line of Shadow/Highlight and a raised one inside it.
void EtchedBorder(TDBitmap& Bitmap, const QRect& Rect, const QColor& Shadow,
                  const QColor& Highlight);
// Draws Source at At over Bitmap with an opacity of Effect/16 (0 leaves Bitmap, 16 copies);
// Source's own alpha is respected.
void Blend(TDBitmap& Bitmap, QPoint At, const TDBitmap& Source, int Effect);
// Mixes Color into the rectangle with an opacity of Effect/16.
void BlendBar(TDBitmap& Bitmap, const QRect& Rect, const QColor& Color, int Effect);

// Text with Depth grey copies behind it, each one pixel further down and right.
void DrawShadowedText(QPainter& Canvas, QPoint At, const QString& Text, const QColor& Color,
                      int Depth);
// Text cut into the surface: a light copy one pixel down and right under a dark one.
void DrawEmbossedText(QPainter& Canvas, QPoint At, const QString& Text, const QColor& Light,
                      const QColor& Dark);

// Reads a picture (bmp, jpg, gif, png, ppm, tga, tif, ico and what else the image plugins
// know; Targa files without the version 2 footer through a reader of our own); a null image
// when it is missing or unreadable.
[[nodiscard]] TDBitmap LoadPicture(const std::string& FileName);
// The first of BaseName + ".png", ".gif", ".jpg", ".jpeg", ".ico" that exists, read; else a
// null image. FoundName receives the file read, when given.
[[nodiscard]] TDBitmap LoadPictureAny(const std::string& BaseName,
                                      std::string* FoundName = nullptr);
// Smoothly scaled to the size (a null image stays null; an empty size gives a null image).
[[nodiscard]] TDBitmap ScalePicture(const TDBitmap& Picture, int Width, int Height);
// Scaled down to Height keeping its proportions, when it is taller; else unchanged.
[[nodiscard]] TDBitmap FitToHeight(const TDBitmap& Picture, int Height);

// A checkerboard of square cells, the first cell in A.
[[nodiscard]] TDBitmap Checkerboard(int Width, int Height, int Cell, const QColor& A,
                                    const QColor& B);
// Fine grain: every pixel Base lightened or darkened by up to Amplitude (0 .. 255), from a
// fixed pseudo-random sequence of Seed, so the same arguments give the same picture.
[[nodiscard]] TDBitmap NoiseTexture(int Width, int Height, std::uint32_t Seed, const QColor& Base,
                                    int Amplitude);
// Diagonal stripes of Period pixels, half in A and half in B.
[[nodiscard]] TDBitmap DiagonalStripes(int Width, int Height, int Period, const QColor& A,
                                       const QColor& B);

} // namespace tallyra
