/*
 * Draws a folder tree as a cushioned treemap and answers clicks, keys and tips from the tiles it
 * drew. The setters and zoom methods change fields and call Invalidate; the work waits until
 * MapImage finds the stored key different from CurrentKey and runs Render. Render sums the copies,
 * lays out the tiles, then paints header, legend, cushions, overlays and names into one image.
 * Tiles, MapRect and TileAt go through MapImage first, so that hit tests match the picture. Fill
 * copies the image and draws focus frame and selection on top, which is why a new selection costs
 * no render.
 */
#include "treemap/uTreeMap.h"

#include "i18n/uDictionary.h"
#include "storage/uFiles.h"
#include "text/uOutputFormat.h"
#include "treemap/uTreeMapAccessible.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>

namespace tallyra {

namespace {

// The cushions: ridge height H0 at the top level, times F per level below (the values van
// Wijk and van de Wetering found to show nesting best), ambient and direct light shares.
constexpr double RidgeHeight = 0.5;
constexpr double RidgeFactor = 0.75;
constexpr double Ambient = 0.16;
constexpr double Direct = 0.84;
// Folder tiles are laid out inside while both sides are this many pixels or more.
constexpr double MinTileSide = 4;
constexpr QRgb Background = 0xFF202020;

// z = A x^2 + B y^2 + C x + D y: the sum of the ridges of a tile and its ancestors.
struct TCushion {
  double A = 0, B = 0, C = 0, D = 0;
};

// Adds the ridge of a tile over [Low, High): a parabola whose slope at both edges is 4H,
// whatever the tile's width, so small and large tiles look alike.
void AddRidge(double Low, double High, double Height, double& Square, double& Linear) {
  // The ridge is d (x - Low)(High - x); its constant term is dropped, as the shading needs slopes
  // alone. For Low 10, High 30 and Height 0.5, d is 0.1, so Square gets -0.1 and Linear 4; the
  // slope 2 * Square * x + Linear is then 2 at x = 10 and -2 at x = 30.
  const double width = High - Low;
  // A width of zero would divide by zero below; the negated test also turns away NaN.
  if (!(width > 0))
    return;
  const double d = 4 * Height / width;
  Square -= d;
  Linear += d * (Low + High);
}

// The light comes from the top left and a little from the front.
struct TLight {
  double X, Y, Z;
};
// Written out as a number because std::sqrt is not portably usable in a constant expression.
constexpr double LightLength = 10.246950765959598; // sqrt(1 + 4 + 100)
// Scaled to length 1, so that its product with a surface normal needs dividing by the normal's
// length alone to give the cosine.
constexpr TLight Light{-1 / LightLength, -2 / LightLength, 10 / LightLength};
// The light on a flat surface, which shows the class colour as it is.
constexpr double Flat = Ambient + Direct * Light.Z;

// Pixel columns or rows whose centres lie in [Low, High), clamped to [0, Limit).
void PixelSpan(double Low, double High, int Limit, int& First, int& End) {
  // Pixel i has its centre at i + 0.5. For Low 2.5 and High 5.2 the span is 2 to 5, that is pixels
  // 2, 3 and 4. Tiles that share an edge get the same number for it, so they neither overlap nor
  // leave a gap. A sliver such as 2.6 to 3.4 holds no centre and comes out empty, with First equal
  // to End.
  First = std::clamp(static_cast<int>(std::ceil(Low - 0.5)), 0, Limit);
  End = std::clamp(static_cast<int>(std::ceil(High - 0.5)), 0, Limit);
}

// Label is the untranslated text and is translated here; Value must be ready to show.
QString Line(const QString& Label, const QString& Value) {
  return Translate(Label) + QStringLiteral(": ") + Value;
}

QString SizeText(std::int64_t Bytes) {
  return SizeToText(Bytes, ofDisplay);
}

} // namespace

QColor ExtClassColor(TExtClass Class) {
  // Indexed by TExtClass, so the order must follow the enumeration. A class added without a colour
  // here would still compile and come out black, since missing entries are zero.
  static constexpr std::array<QRgb, ExtClassCount> colors = {
      0xFFE15759, // pictures: red
      0xFFF28E2B, // audio: orange
      0xFFB07AA1, // video: violet
      0xFF9C755F, // archives: brown
      0xFF4E79A7, // documents: blue
      0xFF59A14F, // code: green
      0xFFEDC948, // programs and libraries: yellow
      0xFF9A9A9A, // other: grey
  };
  return QColor::fromRgb(colors[std::min(Class, ecOther)]);
}

QString ExtClassName(TExtClass Class) {
  switch (Class) {
  case ecPictures:
    return Translate(QStringLiteral("Pictures"));
  case ecAudio:
    return Translate(QStringLiteral("Audio"));
  case ecVideo:
    return Translate(QStringLiteral("Video"));
  case ecArchives:
    return Translate(QStringLiteral("Archives"));
  case ecDocuments:
    return Translate(QStringLiteral("Documents"));
  case ecCode:
    return Translate(QStringLiteral("Code"));
  case ecPrograms:
    return Translate(QStringLiteral("Programs and Libraries"));
  // Takes ecOther and values outside the enumeration, in step with the clamp in ExtClassColor.
  default:
    return Translate(QStringLiteral("Other"));
  }
}

TTreeMap::TTreeMap(QWidget* Parent) : TDWinControl(Parent) {
  InstallTreeMapAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  // Qt then does not clear the widget before painting, so what is painted has to cover all of it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Folder indices belong to one tree, so zoom and selection start afresh. The version is raised
// even for the same pointer, because the key does not hold the tree and could not tell that its
// contents changed. Neither RootChanged nor FolderSelected is emitted here.
void TTreeMap::SetTree(const TFolderTree* Tree) {
  FTree = Tree;
  FRoot = TopRoot();
  FSelected = NoFolder;
  FCopiesSummed = false;
  ++FDataVersion;
  Invalidate();
  AccessibleMapChanged(*this);
}

// The sums over subtrees are only marked as stale here; the next Render builds them, so setting
// tree and copies one after the other sums once.
void TTreeMap::SetCopies(std::unordered_map<std::uint32_t, std::int64_t> Copies) {
  FCopies = std::move(Copies);
  FCopiesSummed = false;
  ++FDataVersion;
  Invalidate();
}

// The flags are part of the render key, so no new data version is needed.
void TTreeMap::SetOverlays(unsigned Flags) {
  FOverlays = Flags;
  Invalidate();
}

std::uint32_t TTreeMap::TopRoot() const {
  if (FTree == nullptr)
    return NoFolder;
  const auto roots = FTree->Children(NoFolder);
  // A single root is shown as itself. With several roots, or none, the map stands at NoFolder,
  // above them all.
  return roots.size() == 1 ? roots[0] : NoFolder;
}

void TTreeMap::ZoomInto(std::uint32_t Folder) {
  // NoFolder passes the range check on purpose: it stands for the view of all roots. Zooming to
  // the folder already shown emits nothing.
  if (FTree == nullptr || Folder == FRoot || (Folder != NoFolder && Folder >= FTree->Count()))
    return;
  FRoot = Folder;
  Invalidate();
  AccessibleMapChanged(*this);
  emit RootChanged(FRoot);
}

bool TTreeMap::ZoomOut() {
  // Stops at TopRoot rather than at NoFolder, so a tree with one root is not left for an empty
  // level above it. With several roots, the step up from one of them leads to NoFolder and shows
  // them all.
  if (FTree == nullptr || FRoot == TopRoot())
    return false;
  FRoot = FTree->Node(FRoot).Parent;
  Invalidate();
  AccessibleMapChanged(*this);
  emit RootChanged(FRoot);
  return true;
}

QString TTreeMap::Breadcrumb() const {
  if (FTree == nullptr || FRoot == NoFolder)
    return {};
  QStringList names;
  // Walks from the shown folder up to the top, so each name goes in front of those found before.
  for (std::uint32_t f = FRoot; f != NoFolder; f = FTree->Node(f).Parent)
    names.prepend(PathToText(std::string(FTree->Name(f))));
  return names.join(QStringLiteral(" \u203A "));
}

void TTreeMap::Select(std::uint32_t Folder) {
  // Without this test a slot that answers FolderSelected by calling Select with the same folder
  // would go round for ever.
  if (Folder == FSelected)
    return;
  // Not part of the render key: Fill draws the outline over the cached image. Folder must be
  // NoFolder or an index of the current tree, as it is not checked here.
  FSelected = Folder;
  Invalidate();
  AccessibleFolderSelected(*this);
  emit FolderSelected(Folder);
}

// What decides whether the cached picture still holds. A new setting that changes the picture must
// be added to the key or raise FDataVersion, or the old image stays on screen.
TTreeMap::TRenderKey TTreeMap::CurrentKey() const {
  return {size(), FRoot, FOverlays, FDataVersion};
}

const QImage& TTreeMap::MapImage() {
  if (!FRendered || !(FKey == CurrentKey()))
    Render();
  return FImage;
}

// Asking for the image first brings the tiles up to date. The reference is to the member that
// Render clears and refills, so indices and references into it do not outlast a change of size,
// zoom, overlays or data.
const std::vector<TMapTile>& TTreeMap::Tiles() {
  (void)MapImage();
  return FTiles;
}

QRect TTreeMap::MapRect() {
  (void)MapImage();
  return FMapRect;
}

bool TTreeMap::ExportPng(const QString& FileName) {
  // QImage::save writes straight into the file: a disk that fills up halfway would leave a
  // cut picture in place of the previous one.
  QByteArray png;
  QBuffer buffer(&png);
  // The PNG is complete in memory before the file is touched, so a failed encoding leaves the file
  // alone.
  if (!buffer.open(QIODevice::WriteOnly) || !MapImage().save(&buffer, "PNG"))
    return false;
  return WriteFileBytes(QFile::encodeName(FileName).toStdString(), png);
}

void TTreeMap::SumCopies() {
  // Set before the early return, so that having no copies counts as summed too. FSubtreeCopies
  // then stays empty, which its readers take as zero copies.
  FCopiesSummed = true;
  FSubtreeCopies.clear();
  if (FTree == nullptr || FCopies.empty())
    return;
  FSubtreeCopies.assign(FTree->Count(), 0);
  // Adds each folder's bytes to itself and to its ancestors. With 30 bytes in a folder and 20 in
  // its parent, the folder gets 30 and the parent 50, as does the parent's own parent. The bound
  // on f ends the walk above the top folder and also skips indices the tree does not have.
  for (const auto& [folder, bytes] : FCopies)
    for (std::uint32_t f = folder; f < FTree->Count(); f = FTree->Node(f).Parent)
      FSubtreeCopies[f] += bytes;
}

double TTreeMap::CopiesShare(const TMapTile& Tile) const {
  // NoFolder, the tile of all roots, has no entry in FSubtreeCopies.
  if (FSubtreeCopies.empty() || Tile.Folder == NoFolder)
    return 0;
  const TFolderNode& node = FTree->Node(Tile.Folder);
  double part = 0, whole = 0;
  // The copies are known per folder, not per extension class, so the blocks of one folder's files
  // all get the same share.
  if (Tile.Kind == tkFiles) {
    const auto own = FCopies.find(Tile.Folder);
    part = own == FCopies.end() ? 0 : static_cast<double>(own->second);
    whole = static_cast<double>(node.OwnBytes);
  } else {
    part = static_cast<double>(FSubtreeCopies[Tile.Folder]);
    whole = static_cast<double>(node.TotalBytes);
  }
  // Copies of 25 bytes among 100 give 0.25; a folder without bytes gives 0 instead of a division
  // by zero.
  return whole > 0 ? std::clamp(part / whole, 0.0, 1.0) : 0;
}

double TTreeMap::WasteShare(const TMapTile& Tile) const {
  const TFolderNode& node = FTree->Figures(Tile.Folder);
  const bool own = Tile.Kind == tkFiles;
  const double occupied = static_cast<double>(own ? node.OwnAllocated : node.TotalAllocated);
  const double bytes = static_cast<double>(own ? node.OwnBytes : node.TotalBytes);
  // With 4096 bytes occupied by 1024 bytes of data the share is 0.75. Sparse or compressed files
  // can occupy less than their size; the clamp turns that negative waste into 0.
  return occupied > 0 ? std::clamp((occupied - bytes) / occupied, 0.0, 1.0) : 0;
}

void TTreeMap::Render() {
  ++FRenderCount;
  FRendered = true;
  FKey = CurrentKey();
  // A QImage without pixels is null and cannot be painted on, so a widget of no size still gets
  // one pixel.
  const QSize area = size().expandedTo(QSize(1, 1));
  FImage = QImage(area, QImage::Format_RGB32);
  FImage.fill(Background);
  FTiles.clear();
  // Has to come before PaintLegend, whose text shows the summed copies.
  if (!FCopiesSummed)
    SumCopies();
  QPainter painter(&FImage);
  painter.setFont(font());
  const int header = QFontMetrics(font()).height() + 8;
  // A first pass that only measures: the map's height depends on how many rows the legend wraps
  // into.
  const int legend = FTree == nullptr ? 0 : PaintLegend(nullptr, 0, area.width());
  // In a low widget header and legend may need more than there is; the map then gets height 0, not
  // a negative one.
  FMapRect = QRect(0, header, area.width(), std::max(0, area.height() - header - legend));
  PaintHeader(painter, QRect(0, 0, area.width(), header));
  if (FTree == nullptr)
    return;
  PaintLegend(&painter, area.height() - legend, area.width());
  // The edges are left plus width and top plus height because QRect::right() and bottom() are one
  // pixel less.
  const TRectD bounds{double(FMapRect.left()), double(FMapRect.top()),
                      double(FMapRect.left() + FMapRect.width()),
                      double(FMapRect.top() + FMapRect.height())};
  LayoutTree(*FTree, FRoot, bounds, {mmAllocated, MinTileSide}, FTiles);
  // Indices into FTiles of the tiles to shade. Folder tiles without occupied bytes are left out
  // and keep the background.
  std::vector<std::uint32_t> leaves;
  for (std::uint32_t t = 0; t < FTiles.size(); ++t)
    if (FTiles[t].Leaf &&
        !(FTiles[t].Kind == tkFolder && MapAmount(*FTree, FTiles[t].Folder, mmAllocated) <= 0))
      leaves.push_back(t);
  // PaintCushions writes the image's scan lines directly, so the painter is ended first. Beginning
  // again resets its state, hence the second setFont.
  painter.end();
  PaintCushions(leaves);
  painter.begin(&FImage);
  painter.setFont(font());
  if (FOverlays & moCopies)
    PaintCopies(painter, leaves);
  // Comes last, so that names and marks lie on top of the hatching.
  PaintNamesAndMarks(painter);
}

void TTreeMap::PaintCushions(const std::vector<std::uint32_t>& Leaves) {
  // Each tile's cushion adds its ridges to its parent's; parents come first.
  std::vector<TCushion> cushions(FTiles.size());
  for (std::size_t t = 0; t < FTiles.size(); ++t) {
    const TMapTile& tile = FTiles[t];
    TCushion c = tile.Parent == NoTile ? TCushion{} : cushions[tile.Parent];
    // 0.5 at depth 0, 0.375 at depth 1, 0.28125 at depth 2: deeper ridges are flatter, so the
    // outer folders stay visible in the sum.
    const double height = RidgeHeight * std::pow(RidgeFactor, tile.Depth);
    AddRidge(tile.Rect.Left, tile.Rect.Right, height, c.A, c.C);
    AddRidge(tile.Rect.Top, tile.Rect.Bottom, height, c.B, c.D);
    cushions[t] = c;
  }
  // Cushions were built for all tiles, as leaves inherit from their parents, but only leaves are
  // shaded.
  const bool waste = (FOverlays & moWaste) != 0;
  const int width = FImage.width();
  const int height = FImage.height();
  for (const std::uint32_t t : Leaves) {
    const TMapTile& tile = FTiles[t];
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    PixelSpan(tile.Rect.Left, tile.Rect.Right, width, x0, x1);
    PixelSpan(tile.Rect.Top, tile.Rect.Bottom, height, y0, y1);
    // The tile covers no pixel centre, so there is nothing to shade.
    if (x0 >= x1 || y0 >= y1)
      continue;
    const TCushion& c = cushions[t];
    const QColor color = ExtClassColor(tile.Class);
    const double red = color.red(), green = color.green(), blue = color.blue();
    // The waste band: the top rows, as large a share of the tile as the waste is of its
    // occupied bytes.
    const double bandBottom =
        waste ? tile.Rect.Top + WasteShare(tile) * tile.Rect.Height() : tile.Rect.Top;
    for (int y = y0; y < y1; ++y) {
      const double py = y + 0.5;
      // The surface normal is (-dz/dx, -dz/dy, 1). Its y part depends on the row alone and is
      // worked out once per row.
      const double ny = -(2 * c.B * py + c.D);
      const bool band = py < bandBottom;
      auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
      for (int x = x0; x < x1; ++x) {
        const double nx = -(2 * c.A * (x + 0.5) + c.C);
        const double cosine =
            (nx * Light.X + ny * Light.Y + Light.Z) / std::sqrt(nx * nx + ny * ny + 1);
        // Dividing by Flat makes a flat spot show the class colour unchanged, and the cap at 1
        // keeps slopes facing the light from overflowing a colour byte. A slope turned away has a
        // negative cosine, taken as 0, and keeps about 0.16 of the colour.
        const double light = std::min(1.0, (Ambient + Direct * std::max(0.0, cosine)) / Flat);
        double r = red * light, g = green * light, b = blue * light;
        // At full light a component of 100 becomes 35 + 165.75, cut to 200. The two weights add up
        // to 1, so the result stays within 255.
        if (band) {
          // Washed out towards white, keeping the cushion's light.
          r = 0.35 * r + 0.65 * 255 * light;
          g = 0.35 * g + 0.65 * 255 * light;
          b = 0.35 * b + 0.65 * 255 * light;
        }
        line[x] = qRgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
      }
    }
  }
}

void TTreeMap::PaintCopies(QPainter& Painter, const std::vector<std::uint32_t>& Leaves) {
  if (FSubtreeCopies.empty())
    return;
  Painter.save();
  Painter.setPen(Qt::NoPen);
  // Two hatches in opposite directions, one dark and one light, so that the pattern stands out on
  // dark and pale class colours alike.
  const QBrush dark(QColor(0, 0, 0, 200), Qt::BDiagPattern);
  const QBrush light(QColor(255, 255, 255, 200), Qt::FDiagPattern);
  for (const std::uint32_t t : Leaves) {
    const TMapTile& tile = FTiles[t];
    const double share = CopiesShare(tile);
    if (share <= 0)
      continue;
    // The bottom part of the tile, as large a share as the copies are of its bytes.
    const QRectF band(tile.Rect.Left, tile.Rect.Bottom - share * tile.Rect.Height(),
                      tile.Rect.Width(), share * tile.Rect.Height());
    Painter.fillRect(band, dark);
    Painter.fillRect(band, light);
  }
  Painter.restore();
}

void TTreeMap::PaintNamesAndMarks(QPainter& Painter) {
  const QFontMetrics metrics(font());
  const bool marks = (FOverlays & moEmpty) != 0;
  QFont small = font();
  // pointSizeF is -1 for a font sized in pixels; the lower limit turns that into 6 points.
  small.setPointSizeF(std::max(6.0, font().pointSizeF() * 0.85));
  const QFontMetrics smallMetrics(small);
  // Goes through all tiles, not just the leaves, with parents first, so a subfolder's mark is
  // painted over its parent's where they meet.
  for (const TMapTile& tile : FTiles) {
    // Blocks of files and the tile of all roots stand for no folder of their own and get neither
    // name nor mark.
    if (tile.Kind != tkFolder || tile.Folder == NoFolder)
      continue;
    const QRectF rect(tile.Rect.Left, tile.Rect.Top, tile.Rect.Width(), tile.Rect.Height());
    // The names of the first level below the root, where there is room.
    if (tile.Depth == 1 && rect.width() >= 40 && rect.height() >= metrics.height() + 4) {
      // The 8 pixels taken off leave a margin of 4 at either side.
      const QString name = metrics.elidedText(PathToText(std::string(FTree->Name(tile.Folder))),
                                              Qt::ElideRight, int(rect.width()) - 8);
      const QPointF at(rect.left() + 4, rect.top() + 2 + metrics.ascent());
      Painter.setFont(font());
      // A dark copy one pixel down and right comes first, so the white name stays readable on pale
      // tiles.
      Painter.setPen(QColor(0, 0, 0, 170));
      Painter.drawText(at + QPointF(1, 1), name);
      Painter.setPen(Qt::white);
      Painter.drawText(at, name);
    }
    if (!marks)
      continue;
    const TEmptyCounts empty = FTree->EmptyCounts(tile.Folder);
    const std::uint32_t count = empty.Files + empty.Folders;
    if (count == 0)
      continue;
    const QString text = QStringLiteral("\u2205") + QString::number(count);
    const int w = smallMetrics.horizontalAdvance(text) + 6;
    const int h = smallMetrics.height() + 2;
    // A mark that does not fit inside its tile is left out rather than drawn over the neighbours.
    if (rect.width() < w + 4 || rect.height() < h + 4)
      continue;
    const QRectF badge(rect.right() - w - 2, rect.top() + 2, w, h);
    Painter.setPen(QColor(0, 0, 0));
    Painter.setBrush(QColor(255, 255, 255, 230));
    Painter.drawRect(badge);
    Painter.setFont(small);
    Painter.drawText(badge, Qt::AlignCenter, text);
  }
  Painter.setBrush(Qt::NoBrush);
  Painter.setFont(font());
}

void TTreeMap::PaintHeader(QPainter& Painter, const QRect& Strip) {
  Painter.fillRect(Strip, palette().color(QPalette::Window));
  if (FTree == nullptr)
    return;
  // FRoot may be NoFolder here, so the figures come from Figures, which is asked for the view of
  // all roots as well.
  const TFolderNode& figures = FTree->Figures(FRoot);
  const QString right =
      Line(QStringLiteral("Occupied"), SizeText(figures.TotalAllocated)) + QStringLiteral("   ") +
      Line(QStringLiteral("Size"), SizeText(figures.TotalBytes)) + QStringLiteral("   ") +
      Line(QStringLiteral("Files"), NumToText(std::int64_t{figures.TotalFiles}, 0, ofDisplay));
  const QFontMetrics metrics(font());
  const QRect inner = Strip.adjusted(6, 0, -6, 0);
  const int rightWidth = metrics.horizontalAdvance(right);
  Painter.setPen(palette().color(QPalette::WindowText));
  Painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, right);
  // The totals are drawn in full and the breadcrumb gets what they leave, less a gap of 16 pixels.
  // It is shortened from the left, so the name of the folder shown is the last to go.
  const QString crumb =
      metrics.elidedText(Breadcrumb(), Qt::ElideLeft, std::max(0, inner.width() - rightWidth - 16));
  Painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, crumb);
}

// Needs a tree: Render asks for the legend only when there is one. The Kind of each item picks the
// swatch that PaintLegend draws.
std::vector<TTreeMap::TLegendItem> TTreeMap::LegendItems() const {
  std::vector<TLegendItem> items;
  const TClassBytes bytes = FTree->TotalClassBytes(FRoot);
  for (std::size_t c = 0; c < ExtClassCount; ++c)
    if (bytes[c] > 0) {
      const auto type = static_cast<TExtClass>(c);
      items.push_back(
          {ExtClassName(type) + QLatin1Char(' ') + SizeText(bytes[c]), ExtClassColor(type), 0});
    }
  if (FOverlays & moCopies) {
    const std::int64_t copies =
        FRoot == NoFolder || FSubtreeCopies.empty() ? 0 : FSubtreeCopies[FRoot];
    items.push_back(
        {Translate(QStringLiteral("Copies")) + QLatin1Char(' ') + SizeText(copies), QColor(), 1});
  }
  if (FOverlays & moWaste) {
    const TFolderNode& figures = FTree->Figures(FRoot);
    items.push_back({Translate(QStringLiteral("Cluster Waste")) + QLatin1Char(' ') +
                         SizeText(figures.TotalAllocated - figures.TotalBytes),
                     QColor(), 2});
  }
  if (FOverlays & moEmpty)
    items.push_back({Translate(QStringLiteral("Empty Files")) + QStringLiteral(" / ") +
                         Translate(QStringLiteral("Empty Dirs")),
                     QColor(), 3});
  return items;
}

// Measuring and painting run through the same loop, so the height reserved in Render is the height
// used. Both passes must therefore see the same items, font and width.
int TTreeMap::PaintLegend(QPainter* Painter, int Top, int Width) {
  const QFontMetrics metrics(font());
  const int line = metrics.height() + 6;
  const int swatch = metrics.height() - 2;
  const std::vector<TLegendItem> items = LegendItems();
  // The rectangle reaches far below the image, whose edge cuts it off, so the height need not be
  // known yet.
  if (Painter != nullptr)
    Painter->fillRect(QRect(0, Top, Width, 10000), palette().color(QPalette::Window));
  int x = 6, y = Top + 3;
  for (const TLegendItem& item : items) {
    const int w = swatch + 4 + metrics.horizontalAdvance(item.Text) + 14;
    // The test on x keeps an item wider than the whole legend in the row it starts, instead of
    // leaving an empty row above it.
    if (x > 6 && x + w > Width) {
      x = 6;
      y += line;
    }
    if (Painter != nullptr) {
      const QRect box(x, y + (line - 6 - swatch) / 2, swatch, swatch);
      switch (item.Kind) {
      case 0:
        Painter->fillRect(box, item.Color);
        break;
      case 1:
        Painter->fillRect(box, QColor(150, 150, 150));
        Painter->fillRect(box, QBrush(QColor(0, 0, 0, 200), Qt::BDiagPattern));
        Painter->fillRect(box, QBrush(QColor(255, 255, 255, 200), Qt::FDiagPattern));
        break;
      case 2:
        Painter->fillRect(box, QColor(225, 225, 225));
        break;
      default:
        Painter->setPen(Qt::black);
        Painter->setBrush(Qt::white);
        Painter->drawRect(box.adjusted(0, 0, -1, -1));
        Painter->drawText(box, Qt::AlignCenter, QStringLiteral("\u2205"));
        Painter->setBrush(Qt::NoBrush);
        break;
      }
      // The empty mark has drawn its own black border already.
      if (item.Kind != 3) {
        Painter->setPen(QColor(0, 0, 0, 120));
        Painter->drawRect(box.adjusted(0, 0, -1, -1));
      }
      Painter->setPen(palette().color(QPalette::WindowText));
      Painter->drawText(QRect(x + swatch + 4, y, w, line - 6), Qt::AlignLeft | Qt::AlignVCenter,
                        item.Text);
    }
    x += w;
  }
  // With a font height of 14 a row takes 20 pixels: one row gives 3 + 20 = 23, two rows give 43.
  // Without items no height is taken.
  return items.empty() ? 0 : y - Top + line;
}

std::uint32_t TTreeMap::TileAt(QPoint Point) {
  const std::vector<TMapTile>& tiles = Tiles();
  // Tests the centre of the pixel against half-open edges, as PixelSpan does, so a click hits the
  // tile whose colour is seen there.
  const double x = Point.x() + 0.5;
  const double y = Point.y() + 0.5;
  // Tiles come level by level, so the last one that holds the point is the deepest.
  for (std::size_t t = tiles.size(); t-- > 0;) {
    const TRectD& r = tiles[t].Rect;
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
      return static_cast<std::uint32_t>(t);
  }
  return NoTile;
}

std::uint32_t TTreeMap::FolderAt(QPoint Point) {
  const std::uint32_t tile = TileAt(Point);
  return tile == NoTile ? NoFolder : FTiles[tile].Folder;
}

QString TTreeMap::ToolTipText(QPoint Point) {
  const std::uint32_t t = TileAt(Point);
  if (t == NoTile || FTiles[t].Folder == NoFolder)
    return {};
  const TMapTile& tile = FTiles[t];
  if (tile.Kind == tkFolder)
    return FolderTip(tile.Folder);
  return TileTip(tile);
}

QString TTreeMap::FolderTip(std::uint32_t Folder) const {
  // The range check also turns away NoFolder, which has no path to show.
  if (FTree == nullptr || Folder >= FTree->Count())
    return {};
  // A tile made up for the tip alone: TileTip reads no rectangle, so the folder need not be drawn
  // on the map.
  TMapTile tile;
  tile.Folder = Folder;
  tile.Kind = tkFolder;
  return TileTip(tile);
}

QString TTreeMap::TileTip(const TMapTile& Tile) const {
  const TFolderNode& node = FTree->Node(Tile.Folder);
  QStringList lines{PathToText(FTree->Path(Tile.Folder))};
  if (Tile.Kind == tkFiles) {
    // The size is that of the block's class, but the occupied bytes are known only for all of the
    // folder's own files together; the file count beside them covers the same files.
    const std::int64_t bytes = FTree->OwnClassBytes(Tile.Folder)[Tile.Class];
    lines << Translate(QStringLiteral("Files in This Folder")) + QStringLiteral(": ") +
                 ExtClassName(Tile.Class)
          << Line(QStringLiteral("Size"), SizeText(bytes))
          << Line(QStringLiteral("Occupied"),
                  SizeText(node.OwnAllocated) + QStringLiteral(" (") +
                      Translate(QStringLiteral("Files")) + QStringLiteral(": ") +
                      NumToText(std::int64_t{node.OwnFiles}, 0, ofDisplay) + QLatin1Char(')'));
  } else {
    lines << Line(QStringLiteral("Size"), SizeText(node.TotalBytes))
          << Line(QStringLiteral("Occupied"), SizeText(node.TotalAllocated))
          << Line(QStringLiteral("Files"), NumToText(std::int64_t{node.TotalFiles}, 0, ofDisplay));
  }
  const bool own = Tile.Kind == tkFiles;
  // FSubtreeCopies is empty when there are no copies or none have been summed yet, and must not be
  // indexed then.
  if ((FOverlays & moCopies) && !FSubtreeCopies.empty()) {
    const auto found = FCopies.find(Tile.Folder);
    const std::int64_t copies =
        own ? (found == FCopies.end() ? 0 : found->second) : FSubtreeCopies[Tile.Folder];
    if (copies > 0)
      lines << Line(QStringLiteral("Copies"), SizeText(copies));
  }
  if (FOverlays & moWaste) {
    const std::int64_t waste =
        own ? node.OwnAllocated - node.OwnBytes : node.TotalAllocated - node.TotalBytes;
    lines << Line(QStringLiteral("Cluster Waste"), SizeText(waste));
  }
  if (FOverlays & moEmpty) {
    // The counts are those of the folder, for a block of its files too; zero counts get no line.
    const TEmptyCounts empty = FTree->EmptyCounts(Tile.Folder);
    if (empty.Files > 0)
      lines << Line(QStringLiteral("Empty Files"),
                    NumToText(std::int64_t{empty.Files}, 0, ofDisplay));
    if (empty.Folders > 0)
      lines << Line(QStringLiteral("Empty Dirs"),
                    NumToText(std::int64_t{empty.Folders}, 0, ofDisplay));
  }
  return lines.join(QLatin1Char('\n'));
}

// Looks for the folder's tile and, failing that, for its parent's and so on up, so a folder too
// small to be drawn is shown by the one around it. The kind is compared because blocks of files
// carry the same folder index. It searches FTiles as they stand, so the caller must have the
// picture rendered first.
std::uint32_t TTreeMap::TileOfFolder(std::uint32_t Folder) const {
  if (FTree == nullptr)
    return NoTile;
  for (std::uint32_t f = Folder; f != NoFolder; f = FTree->Node(f).Parent)
    for (std::size_t t = 0; t < FTiles.size(); ++t)
      if (FTiles[t].Kind == tkFolder && FTiles[t].Folder == f)
        return static_cast<std::uint32_t>(t);
  return NoTile;
}

void TTreeMap::Fill() {
  TDWinControl::Fill();
  if (FBitmap.isNull())
    return;
  QPainter painter(&FBitmap);
  painter.drawImage(0, 0, MapImage());
  if (IsFocused()) {
    // The focus: two pixels of the highlight colour round the map, as the grids have.
    const QColor frame = palette().color(QPalette::Highlight);
    painter.setPen(QPen(frame, 2));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so that the whole frame lies within the widget.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  // Only after MapImage above are the tiles current, so the search must not move before it.
  const std::uint32_t t = FSelected == NoFolder ? NoTile : TileOfFolder(FSelected);
  if (t == NoTile)
    return;
  const TRectD& r = FTiles[t].Rect;
  const QRectF outline(r.Left, r.Top, r.Width(), r.Height());
  painter.setBrush(Qt::NoBrush);
  // A yellow line over a wider black one on the same path leaves a black edge on both sides,
  // visible on any class colour. The inset of 1.5 keeps the wider pen inside the tile.
  painter.setPen(QPen(Qt::black, 3));
  painter.drawRect(outline.adjusted(1.5, 1.5, -1.5, -1.5));
  painter.setPen(QPen(QColor(255, 230, 0), 1));
  painter.drawRect(outline.adjusted(1.5, 1.5, -1.5, -1.5));
}

void TTreeMap::mousePressEvent(QMouseEvent* Event) {
  const QPoint point = Event->position().toPoint();
  // A click on header or legend finds no folder and leaves the selection as it is. Shift with the
  // right button does nothing here, as contextMenuEvent answers it.
  if (Event->button() == Qt::LeftButton) {
    const std::uint32_t folder = FolderAt(point);
    if (folder != NoFolder)
      Select(folder);
  } else if (Event->button() == Qt::RightButton && !(Event->modifiers() & Qt::ShiftModifier)) {
    ZoomOut();
  }
  Event->accept();
}

// The right button alone zooms out; with Shift, or by the menu key, it asks for the menu of
// the folder under the pointer (or of the one selected, from the keyboard).
void TTreeMap::contextMenuEvent(QContextMenuEvent* Event) {
  const bool keyboard = Event->reason() == QContextMenuEvent::Keyboard;
  // The press of the plain right button has zoomed out already; accepting the event keeps a parent
  // widget from opening a menu for it.
  if (!keyboard && !(Event->modifiers() & Qt::ShiftModifier)) {
    Event->accept();
    return;
  }
  const std::uint32_t folder = keyboard ? FSelected : FolderAt(Event->pos());
  // From the keyboard the menu opens on the folder, not where the mouse happens to be.
  if (folder != NoFolder)
    emit MenuRequested(folder,
                       keyboard ? mapToGlobal(FolderRect(folder).center()) : Event->globalPos());
  Event->accept();
}

void TTreeMap::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Qt sends the second of two quick presses as a double-click in place of a press. Passing it on
  // lets fast right clicks zoom out one level each.
  if (Event->button() != Qt::LeftButton) {
    mousePressEvent(Event);
    return;
  }
  // The first click of the pair has only selected, so the tiles under the pointer are still the
  // same.
  const std::uint32_t folder = FolderAt(Event->position().toPoint());
  if (folder != NoFolder)
    ZoomInto(folder);
  Event->accept();
}

void TTreeMap::keyPressEvent(QKeyEvent* Event) {
  // The keys of the selection are tried first; those not used here go on to the base class.
  if (NavigationKey(Event)) {
    Event->accept();
    return;
  }
  if (Event->key() == Qt::Key_Backspace) {
    ZoomOut();
    Event->accept();
    return;
  }
  TDWinControl::keyPressEvent(Event);
}

void TTreeMap::focusInEvent(QFocusEvent* Event) {
  TDWinControl::focusInEvent(Event);
  // Tells a screen reader which folder is selected when the focus arrives, since the selection
  // itself has not changed.
  AccessibleFolderSelected(*this);
}

bool TTreeMap::event(QEvent* Event) {
  if (Event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(Event);
    // The tip depends on the point, so it is worked out for each request. Over header or legend
    // the text is empty, and a tip still showing is taken away.
    const QString text = ToolTipText(help->pos());
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, this);
    return true;
  }
  return TDWinControl::event(Event);
}

} // namespace tallyra
