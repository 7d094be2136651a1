#pragma once

// Folder treemap/: the squarified layout of a folder tree (uSquarify, widget-free) and this
// widget that draws it. It may include model/, the controls and the core units.
//
// TTreeMap, the map of a folder tree: every folder a rectangle with an area by its occupied
// bytes, laid out squarified (treemap/uSquarify), its own files one block per extension
// class in the class's colour, shaded as cushions (van Wijk and van de Wetering, 1999: one
// parabolic ridge per nesting level, so that the nesting shows as bumps; light from the top
// left). A strip above tells where the map stands (the breadcrumb) and a legend below the
// colours and overlays. Overlays, switched by flags: the bytes held by copies, hatched;
// cluster waste (occupied minus size), a pale band; marks with the count of empty files and
// empty subfolders. Click selects a folder, double-click zooms into it, Backspace or the
// right button zooms out by one level. From the keyboard the selection moves through the
// tree (MoveSelection): Left and Right to the folder before or after it at its level, Down
// into its largest subfolder, Up out to the folder holding it, Home and End to the first and
// last folder of its level; Enter zooms into it; the menu key or Shift+F10 opens its menu.
// A move to a folder the map does not draw zooms so that it is drawn. Screen readers see the
// folders of the selection's level as items, the selected one focused (uTreeMapAccessible).
//
// Callers may rely on: the map keeps no copy of the tree and reads it only while painting,
// hit testing and exporting; the picture is rendered into a cached image, again only when
// the size, the zoom, the overlays or the data change (RenderCount tells how often); hit
// testing uses the tiles of the picture shown.

#include "controls/uDWinControl.h"
#include "model/uFolderTree.h"
#include "treemap/uSquarify.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tallyra {

// Where a keyboard move takes the selection.
enum TMapMove : std::uint8_t {
  mvNext,     // the next folder of its level (the next smaller one)
  mvPrevious, // the folder before it at its level
  mvFirst,    // the largest folder of its level
  mvLast,     // the smallest folder of its level
  mvInto,     // its largest subfolder
  mvOut       // the folder holding it
};

enum TMapOverlay : unsigned {
  moNone = 0,
  moCopies = 1, // hatched: the bytes of copies among a folder's files
  moWaste = 2,  // pale band: cluster waste
  moEmpty = 4   // marks: empty files and empty subfolders
};

// The colour of an extension class on the map and in the legend.
[[nodiscard]] QColor ExtClassColor(TExtClass Class);
// Its name in the legend (translated).
[[nodiscard]] QString ExtClassName(TExtClass Class);

class TTreeMap : public TDWinControl {
  Q_OBJECT
public:
  explicit TTreeMap(QWidget* Parent = nullptr);

  // The finished tree to show (not owned; nullptr shows nothing). Call again after the tree
  // changed. The map starts at the top: the root, or all roots when there are several.
  void SetTree(const TFolderTree* Tree);
  [[nodiscard]] const TFolderTree* Tree() const { return FTree; }
  // Bytes held by copies among each folder's own files, by folder index.
  void SetCopies(std::unordered_map<std::uint32_t, std::int64_t> Copies);
  // A combination of TMapOverlay flags.
  void SetOverlays(unsigned Flags);
  [[nodiscard]] unsigned Overlays() const { return FOverlays; }

  // The folder the map shows (NoFolder: all roots).
  [[nodiscard]] std::uint32_t RootFolder() const { return FRoot; }
  // Shows Folder alone; emits RootChanged. A folder not in the tree is ignored.
  void ZoomInto(std::uint32_t Folder);
  // Shows the parent of the folder shown; false at the top.
  bool ZoomOut();
  // "usr › share › doc": the folders from the top to the one shown.
  [[nodiscard]] QString Breadcrumb() const;

  [[nodiscard]] std::uint32_t Selected() const { return FSelected; }
  // Selects and outlines a folder (NoFolder: none); emits FolderSelected when it changes.
  void Select(std::uint32_t Folder);
  // Moves the selection as a key does (without one: to the largest folder the map shows
  // first, whatever the move); false when it stays where it is. A folder out of the shown
  // part of the tree, or too small to be drawn, is zoomed to: the map shows its parent.
  bool MoveSelection(TMapMove Move);
  // The folders at the level of Folder, as the map orders them (largest first, equal ones in
  // the order found): its parent's subfolders, or the roots. Only folders the map draws
  // (with occupied bytes) count. NoFolder gives the shown folder's subfolders.
  [[nodiscard]] std::vector<std::uint32_t> Level(std::uint32_t Folder) const;
  // What a screen reader says of a folder: "name, occupied bytes, share of the folder holding
  // it" ("doc, 1.21 MiB, 34 %").
  [[nodiscard]] QString FolderSummary(std::uint32_t Folder) const;
  // The tip of a folder as a whole (path, size, occupied bytes, files and the overlays).
  [[nodiscard]] QString FolderTip(std::uint32_t Folder) const;
  // The rectangle of the tile that shows Folder or its nearest ancestor on the map, in widget
  // pixels (empty when none does).
  [[nodiscard]] QRect FolderRect(std::uint32_t Folder);

  // The deepest tile under a point of the widget (an index into Tiles), NoTile when none.
  [[nodiscard]] std::uint32_t TileAt(QPoint Point);
  // The folder of that tile (for a files block the folder holding the files).
  [[nodiscard]] std::uint32_t FolderAt(QPoint Point);
  // The tip for a point: path, size, occupied bytes, files, and what the overlays show.
  [[nodiscard]] QString ToolTipText(QPoint Point);

  // The picture as shown without the selection, rendered first when it is out of date.
  [[nodiscard]] const QImage& MapImage();
  // Saves MapImage as PNG, whole or not at all: the file is written beside its name and
  // renamed over it, so a full or read-only disk leaves the previous file as it was. The file
  // layer reports a failure itself; false then, and when the picture could not be encoded.
  [[nodiscard]] bool ExportPng(const QString& FileName);
  // The tiles of the picture, in layout order (parents first), in widget pixels.
  [[nodiscard]] const std::vector<TMapTile>& Tiles();
  // The part of the widget the tiles fill.
  [[nodiscard]] QRect MapRect();
  [[nodiscard]] int RenderCount() const { return FRenderCount; }

signals:
  void FolderSelected(std::uint32_t Folder);
  void RootChanged(std::uint32_t Folder);
  // Shift with the right button, or the menu key: the menu of Folder, at a screen point.
  void MenuRequested(std::uint32_t Folder, const QPoint& At);

protected:
  void Fill() override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool event(QEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;

private:
  struct TRenderKey {
    QSize Size;
    std::uint32_t Root = NoFolder;
    unsigned Overlays = 0;
    std::uint64_t Data = 0;
    bool operator==(const TRenderKey&) const = default;
  };
  // One entry of the legend.
  struct TLegendItem {
    QString Text;
    QColor Color;
    int Kind = 0; // 0 colour, 1 copies hatch, 2 waste band, 3 empty mark
  };

  [[nodiscard]] TRenderKey CurrentKey() const;
  void Render();
  void PaintCushions(const std::vector<std::uint32_t>& Leaves);
  void PaintCopies(QPainter& Painter, const std::vector<std::uint32_t>& Leaves);
  void PaintNamesAndMarks(QPainter& Painter);
  void PaintHeader(QPainter& Painter, const QRect& Strip);
  [[nodiscard]] std::vector<TLegendItem> LegendItems() const;
  // Lays the legend out from Top (or only measures it when Painter is null); its height.
  int PaintLegend(QPainter* Painter, int Top, int Width);
  void SumCopies();
  // The share of a tile's area that copies or waste take (0 .. 1).
  [[nodiscard]] double CopiesShare(const TMapTile& Tile) const;
  [[nodiscard]] double WasteShare(const TMapTile& Tile) const;
  [[nodiscard]] std::uint32_t TopRoot() const;
  // The tile that shows Folder, or that of its nearest ancestor on the map.
  [[nodiscard]] std::uint32_t TileOfFolder(std::uint32_t Folder) const;
  // The tip of a tile: a folder as a whole, or a folder's own files of one class.
  [[nodiscard]] QString TileTip(const TMapTile& Tile) const;
  // Zooms so that the map draws Folder (see MoveSelection).
  void ShowFolder(std::uint32_t Folder);
  // The keys of MoveSelection, Enter and Shift+F10; true when Event was one of them.
  bool NavigationKey(QKeyEvent* Event);

  const TFolderTree* FTree = nullptr;
  std::unordered_map<std::uint32_t, std::int64_t> FCopies;
  std::vector<std::int64_t> FSubtreeCopies; // by folder; empty until needed
  bool FCopiesSummed = false;
  unsigned FOverlays = moNone;
  std::uint32_t FRoot = NoFolder;
  std::uint32_t FSelected = NoFolder;
  std::uint64_t FDataVersion = 0;

  QImage FImage;
  TRenderKey FKey;
  bool FRendered = false;
  int FRenderCount = 0;
  QRect FMapRect;
  std::vector<TMapTile> FTiles;
};

} // namespace tallyra
