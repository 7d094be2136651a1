/*
 * Gives menus a common look and turns shortcut codes into readable text. SkinMenu walks a menu and
 * its submenus, finds pictures through the object names of the actions, and installs one shared
 * proxy style. Qt then calls that style back: sizeFromContents measures an item through
 * MenuItemSize, and drawControl paints it through DrawItem. Measuring and painting share the
 * layout constants, the font choice and the split of caption and shortcut, so a change to one side
 * must be matched on the other.
 */
#include "controls/uMenuSkin.h"

#include "controls/uDWinControl.h"
#include "storage/uFiles.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <qdrawutil.h>

#include <algorithm>
#include <set>
#include <utility>

namespace tallyra {

namespace {

// Names for the key codes that KeyText does not compute; digits, letters, number-pad digits and
// function keys are handled before this table is searched.
struct TKeyName {
  std::uint8_t Code;
  const char* Text;
};

// clang-format off
constexpr TKeyName KeyNames[] = {
    {1, "L. Button"},   {2, "R. Button"},  {3, "Cancel"},     {4, "M.Button"},
    {8, "BkSp"},        {9, "Tab"},        {12, "Clear"},     {13, "Enter"},
    {16, "Shift"},      {17, "Ctrl"},      {18, "Alt"},       {19, "Pause"},
    {20, "Caps Lock"},  {21, "Kana"},      {23, "Junja"},     {24, "Final"},
    {25, "Hanja"},      {27, "ESC"},       {28, "Convert"},   {29, "Nonconvert"},
    {30, "Accept"},     {31, "Mode Change"}, {32, "Space"},   {33, "PgUp"},
    {34, "PgDn"},       {35, "End"},       {36, "Home"},      {37, "Left"},
    {38, "Up"},         {39, "Right"},     {40, "Down"},      {41, "Select"},
    {42, "Print"},      {43, "Execute"},   {44, "Print Screen"}, {45, "Ins"},
    {46, "Del"},        {47, "Help"},      {91, "L.Win"},     {92, "R.Win"},
    {93, "Apps"},       {106, "Num *"},    {107, "Num +"},    {108, "Separator"},
    {109, "Num -"},     {110, "Num ,"},    {111, "Num /"},    {144, "Num Lock"},
    {145, "Scroll Lock"}, {160, "L. Shift"}, {161, "R. Shift"}, {162, "L. Control"},
    {163, "R. Control"}, {164, "L. Alt"},  {165, "R. Alt"},   {170, "Search"},
    {172, "WWW"},       {180, "Mail"},     {186, ";"},        {187, "="},
    {188, ","},         {189, "-"},        {190, "."},        {191, "/"},
    {192, "~"},         {219, "["},        {220, "\\"},       {221, "]"},
    {222, "'"},         {229, "Process Key"}, {246, "Attn"},  {247, "CRSEL"},
    {248, "EXSEL"},     {249, "EREOF"},    {250, "Play"},     {251, "Zoom"},
    {252, "Noname"},    {253, "PA1"},      {254, "OEM Clear"},
};
// clang-format on

QString KeyText(std::uint16_t ShortCut) {
  // The low byte is the key and the high bits are modifiers. Ranges are computed from their first
  // code: 65 gives "A", 96 gives "Num 0", 112 gives "F1" and 135 gives "F24".
  const auto code = static_cast<std::uint8_t>(ShortCut & 0xFF);
  if (code == 0)
    return {};
  if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90))
    return QString(QChar(code));
  if (code >= 96 && code <= 105)
    return QStringLiteral("Num %1").arg(code - 96);
  if (code >= 112 && code <= 135)
    return QStringLiteral("F%1").arg(code - 111);
  for (const TKeyName& key : KeyNames)
    if (key.Code == code)
      return QString::fromLatin1(key.Text);
  // The number shown is the whole value with its modifier bits, not just the key byte: 0x4007
  // gives "SC: 16391".
  return QStringLiteral("SC: %1").arg(ShortCut);
}

} // namespace

// Each modifier is put in front of the text so far, so the last one tested comes first: 0xE041
// becomes "Shift+Ctrl+Alt+A". A value with modifiers but no key yields only the prefixes, and 0
// yields an empty text.
QString ShortCutToText(std::uint16_t ShortCut) {
  QString text = KeyText(ShortCut);
  if ((ShortCut & 0x8000) != 0)
    text.prepend(QStringLiteral("Alt+"));
  if ((ShortCut & 0x4000) != 0)
    text.prepend(QStringLiteral("Ctrl+"));
  if ((ShortCut & 0x2000) != 0)
    text.prepend(QStringLiteral("Shift+"));
  return text;
}

// Cuts a trailing number, and one underscore before it, so that numbered items share a picture:
// "Copy_12" and "Copy3" both give "Copy3" without its number, that is "Copy". An underscore with
// no digits after it stays, and a name made only of digits becomes empty.
QString MenuIconName(const QString& ItemName) {
  qsizetype end = ItemName.size();
  while (end > 0 && ItemName.at(end - 1).isDigit())
    --end;
  if (end < ItemName.size() && end > 0 && ItemName.at(end - 1) == QLatin1Char('_'))
    --end;
  return ItemName.left(end);
}

// Looks for the most specific picture first, then drops the last capitalised word and tries again:
// "EditCopyAll", "EditCopy", "Edit". The search ends with an empty result when no capital is left
// beyond the first character. Each attempt asks the file system.
QString MenuIconFile(const QString& Name) {
  const QString folder = QString::fromStdString(GraphicsFolder) + QStringLiteral("Images/");
  QString name = Name;
  while (!name.isEmpty()) {
    const QString file = folder + name + QStringLiteral(".png");
    if (QFileInfo(file).isFile())
      return file;
    qsizetype capital = name.size() - 1;
    while (capital > 0 && !name.at(capital).isUpper())
      --capital;
    if (capital <= 0)
      return {};
    name.truncate(capital);
  }
  return {};
}

namespace {

// Layout of a skinned item, in pixels.
constexpr int GutterWidth = 22;  // picture column of a measured item
constexpr int PictureLeft = 3;   // picture inside the gutter
constexpr int PictureSize = 16;  // every picture is drawn at 16 x 16
constexpr int RadioGutter = 20;  // a radio mark is centred in this width
constexpr int CaptionGap = 6;    // caption after the picture
constexpr int ShortCutRight = 8; // shortcut text from the right edge
constexpr int SubMenuWidth = 8;  // room for the submenu arrow
// What the desktop adds to a measured owner-drawn item (the width of a check mark less one):
// without it the caption, which starts after gutter and gap, would reach the right edge.
constexpr int MeasureExtra = 15;
constexpr int SeparatorHeight = 11;
constexpr int SeparatorLine = 4; // etched line below the item's top

// The menu background at one point: with the texture option one vertical gradient over the
// whole menu (so the items together show one continuous gradient), else a plain fill.
QBrush MenuBrush(const QColor& Colour, int MenuHeight) {
  // The gradient starts at y = 0 of the painter's coordinates, not at the item, which is what lets
  // neighbouring items join without a seam. The height is kept at 1 or more so that the gradient
  // has a length.
  if (!WindowBackgroundTexture())
    return Colour;
  QLinearGradient gradient(0, 0, 0, std::max(MenuHeight, 1));
  gradient.setColorAt(0, Colour.lighter(112));
  gradient.setColorAt(1, Colour.darker(110));
  return gradient;
}

// Unlike the menu background, this gradient runs over the one item, so each selected item shows
// the full range from light to dark.
QBrush SelectedBrush(const QColor& Highlight, const QRect& Item) {
  if (!WindowBackgroundTexture())
    return Highlight;
  QLinearGradient gradient(0, Item.top(), 0, Item.bottom() + 1);
  gradient.setColorAt(0, Highlight.lighter(120));
  gradient.setColorAt(1, Highlight.darker(110));
  return gradient;
}

int MenuHeight(const QStyleOption* Option, const QWidget* Widget) {
  // Without a widget the bottom of the option's rectangle stands in for the menu's height.
  return Widget != nullptr ? Widget->height() : Option->rect.bottom() + 1;
}

// Caption and shortcut of an item's text ("Caption\tCtrl+F").
std::pair<QString, QString> SplitItemText(const QString& Text) {
  // Only the first tab separates; a text without one is all caption, and the empty second part
  // tells callers that there is no shortcut.
  const qsizetype tab = Text.indexOf(QLatin1Char('\t'));
  if (tab < 0)
    return {Text, QString()};
  return {Text.left(tab), Text.mid(tab + 1)};
}

// The tick is placed around the centre of the box: for a 16 x 16 box at (3, 3) the centre is (11,
// 11) and the stroke runs (7, 11), (9.5, 14), (15, 7.5). Saving the painter keeps the pen and the
// smoothing from reaching the caption drawn next.
void DrawCheckMark(QPainter& Canvas, const QRect& Box, const QColor& Colour) {
  QPainterPath tick;
  const QPointF c = QRectF(Box).center();
  tick.moveTo(c.x() - 4, c.y());
  tick.lineTo(c.x() - 1.5, c.y() + 3);
  tick.lineTo(c.x() + 4, c.y() - 3.5);
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing);
  Canvas.setPen(QPen(Colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  Canvas.setBrush(Qt::NoBrush);
  Canvas.drawPath(tick);
  Canvas.restore();
}

void DrawSubMenuArrow(QPainter& Canvas, const QRect& Item, const QColor& Colour) {
  // The triangle spans from 6 to 3 pixels left of the item's last column, inside the SubMenuWidth
  // strip that DrawItem keeps free of the caption.
  const int x = Item.right() - SubMenuWidth + 2;
  const int y = Item.center().y();
  const QPoint arrow[] = {{x, y - 3}, {x + 3, y}, {x, y + 3}};
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing);
  Canvas.setPen(Qt::NoPen);
  Canvas.setBrush(Colour);
  Canvas.drawPolygon(arrow, 3);
  Canvas.restore();
}

// The style every skinned menu gets: the item measure and drawing of the skin over the
// application's own style (keyboard navigation, accessibility and popup behaviour stay
// QMenu's).
class TMenuSkinStyle : public QProxyStyle {
public:
  // A widget does not take ownership of a style set on it, so the application object owns this one
  // and deletes it.
  TMenuSkinStyle() { setParent(qApp); }

  QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                         const QWidget* Widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (Type != CT_MenuItem || item == nullptr)
      return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
    // The size Qt proposes is ignored for menu items; the result depends on the font, the text and
    // the kind of item alone.
    return MenuItemSize(ItemFont(*item), item->text,
                        item->menuItemType == QStyleOptionMenuItem::Separator,
                        item->menuItemType == QStyleOptionMenuItem::SubMenu);
  }

  int pixelMetric(PixelMetric Metric, const QStyleOption* Option,
                  const QWidget* Widget) const override {
    // Only menus get the fixed picture size; any other widget asking through this style keeps the
    // base style's value.
    if (Metric == PM_SmallIconSize && qobject_cast<const QMenu*>(Widget) != nullptr)
      return PictureSize;
    return QProxyStyle::pixelMetric(Metric, Option, Widget);
  }

  void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Canvas,
                     const QWidget* Widget) const override {
    // The panel uses the same brush as the items, so strips that no item covers continue the
    // gradient.
    if (Element == PE_PanelMenu) {
      Canvas->fillRect(Option->rect, MenuBrush(Option->palette.color(QPalette::Window),
                                               MenuHeight(Option, Widget)));
      return;
    }
    QProxyStyle::drawPrimitive(Element, Option, Canvas, Widget);
  }

  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Canvas,
                   const QWidget* Widget) const override {
    if (Element == CE_MenuEmptyArea) {
      Canvas->fillRect(Option->rect, MenuBrush(Option->palette.color(QPalette::Window),
                                               MenuHeight(Option, Widget)));
      return;
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (Element != CE_MenuItem || item == nullptr) {
      QProxyStyle::drawControl(Element, Option, Canvas, Widget);
      return;
    }
    // DrawItem changes the font and the pen and leaves them so; the painter is restored here,
    // before Qt goes on to the next item.
    Canvas->save();
    DrawItem(*item, *Canvas, MenuHeight(Option, Widget));
    Canvas->restore();
  }

private:
  // Used for both measuring and drawing, since a bold default item is wider than its plain font
  // would suggest.
  static QFont ItemFont(const QStyleOptionMenuItem& Item) {
    QFont font = Item.font;
    if (Item.menuItemType == QStyleOptionMenuItem::DefaultItem)
      font.setBold(true);
    return font;
  }

  static void DrawItem(const QStyleOptionMenuItem& Item, QPainter& Canvas, int Height) {
    const QRect r = Item.rect;
    const QPalette& palette = Item.palette;
    const bool enabled = (Item.state & State_Enabled) != 0;
    // A disabled item never counts as selected, so moving over it with the keyboard or mouse
    // leaves its background and text colour alone.
    const bool selected = enabled && (Item.state & State_Selected) != 0;
    const QColor menu = palette.color(QPalette::Window);
    Canvas.fillRect(r, selected ? SelectedBrush(palette.color(QPalette::Highlight), r)
                                : MenuBrush(menu, Height));
    if (Item.menuItemType == QStyleOptionMenuItem::Separator) {
      qDrawShadeLine(&Canvas, r.left() + 2, r.top() + SeparatorLine, r.right() - 2,
                     r.top() + SeparatorLine, palette, true, 1, 0);
      return;
    }
    const QColor text = !enabled   ? palette.color(QPalette::Disabled, QPalette::WindowText)
                        : selected ? palette.color(QPalette::HighlightedText)
                                   : palette.color(QPalette::WindowText);
    // Centred in the height: an item 21 pixels high puts the picture (21 - 16) / 2 = 2 pixels
    // below its top.
    const QRect picture(r.left() + PictureLeft, r.top() + (r.height() - PictureSize) / 2,
                        PictureSize, PictureSize);
    const bool checked = Item.checked && Item.checkType != QStyleOptionMenuItem::NotCheckable;
    // An icon takes precedence over the marks. With one, the checked state appears as a sunken
    // frame 2 pixels outside the picture; without one, an exclusive item shows a filled or hollow
    // circle, and another checkable item shows a tick only while checked.
    if (!Item.icon.isNull()) {
      const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
      Item.icon.paint(&Canvas, picture, Qt::AlignCenter, mode, QIcon::Off);
      if (checked)
        qDrawShadePanel(&Canvas, picture.adjusted(-2, -2, 2, 2), palette, true, 1);
    } else if (Item.checkType == QStyleOptionMenuItem::Exclusive) {
      QFont mono(QStringLiteral("Courier New"));
      mono.setStyleHint(QFont::Monospace);
      // QFontInfo gives a pixel size even for a font set in points, where QFont itself would
      // report -1.
      mono.setPixelSize(QFontInfo(Item.font).pixelSize());
      Canvas.setFont(mono);
      Canvas.setPen(text);
      Canvas.drawText(QRect(r.left(), r.top(), RadioGutter, r.height()), Qt::AlignCenter,
                      checked ? QStringLiteral("\u25CF") : QStringLiteral("\u25CB"));
    } else if (checked) {
      DrawCheckMark(Canvas, picture, text);
    }

    const auto [caption, shortCut] = SplitItemText(Item.text);
    Canvas.setFont(ItemFont(Item));
    // The caption starts 3 + 16 + 6 = 25 pixels from the item's left edge whether or not there is
    // a picture, which keeps the captions aligned.
    const int captionLeft = picture.right() + 1 + CaptionGap;
    const int right =
        r.right() + 1 - (Item.menuItemType == QStyleOptionMenuItem::SubMenu ? SubMenuWidth : 0);
    const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    // Widths are held at 0 or more, as an item narrower than its gutter would otherwise give a
    // negative rectangle.
    const QRect captionRect(captionLeft, r.top(), std::max(right - captionLeft, 0), r.height());
    const QRect shortCutRect(captionLeft, r.top(), std::max(right - ShortCutRight - captionLeft, 0),
                             r.height());
    // The shadow one pixel down-right, then the text.
    const QColor shadow =
        selected ? palette.color(QPalette::Highlight).darker(140) : menu.darker(125);
    // The order of the pairs matters: offset 0 comes second so that the text lies over its shadow.
    for (const auto& [offset, colour] : {std::pair{1, shadow}, std::pair{0, text}}) {
      if (offset != 0 && !enabled)
        continue; // grey text keeps its etched look without a second copy
      Canvas.setPen(colour);
      Canvas.drawText(captionRect.translated(offset, offset), flags | Qt::AlignLeft, caption);
      if (!shortCut.isEmpty())
        Canvas.drawText(shortCutRect.translated(offset, offset), flags | Qt::AlignRight, shortCut);
    }
    if (Item.menuItemType == QStyleOptionMenuItem::SubMenu)
      DrawSubMenuArrow(Canvas, r, text);
  }
};

// The few-colour pictures of the Images folder (icons drawn in one or two colours) take the
// menu's colours: their dark pixels the text colour, their light ones the highlight colour.
QImage Recoloured(QImage Picture) {
  // A picture with a colour table could not take arbitrary colours through setPixel, so the pixels
  // are first converted to 32 bits with alpha.
  Picture = Picture.convertToFormat(QImage::Format_ARGB32);
  std::set<QRgb> colours;
  // Both loops stop at the sixteenth distinct colour, which is enough to tell a full-colour
  // picture; that one is returned with its colours kept. Fully transparent pixels are not counted,
  // but alpha is part of the value, so one colour at two opacities counts twice.
  for (int y = 0; y < Picture.height() && colours.size() < 16; ++y)
    for (int x = 0; x < Picture.width() && colours.size() < 16; ++x)
      if (qAlpha(Picture.pixel(x, y)) != 0)
        colours.insert(Picture.pixel(x, y));
  if (colours.size() >= 16)
    return Picture;
  const QPalette palette = QApplication::palette();
  const QColor dark = palette.color(QPalette::WindowText);
  const QColor light = palette.color(QPalette::Highlight);
  for (int y = 0; y < Picture.height(); ++y)
    for (int x = 0; x < Picture.width(); ++x) {
      const QRgb pixel = Picture.pixel(x, y);
      const int grey = qGray(pixel);
      // Blends by brightness, from 0 for the text colour to 255 for the highlight: grey 128
      // between 0 and 200 gives 200 * 128 / 255 = 100. Multiplying before dividing matters in
      // whole numbers, and the pixel's alpha is carried over unchanged.
      const auto mix = [grey](int From, int To) { return From + (To - From) * grey / 255; };
      Picture.setPixel(x, y,
                       qRgba(mix(dark.red(), light.red()), mix(dark.green(), light.green()),
                             mix(dark.blue(), light.blue()), qAlpha(pixel)));
    }
  return Picture;
}

QStyle* MenuSkinStyle() {
  // One style serves all the menus. The QPointer becomes null when the application object deletes
  // the style, so a later call creates a new one instead of returning a dangling pointer.
  static QPointer<TMenuSkinStyle> style;
  if (style == nullptr)
    style = new TMenuSkinStyle;
  return style;
}

} // namespace

// A 40-pixel caption gives 22 + 40 + 15 = 77, and 8 more for a shortcut or a submenu arrow; a font
// 16 high gives a height of 21. The caption is measured without markers because they are not drawn
// as characters.
QSize MenuItemSize(const QFont& Font, const QString& Text, bool Separator, bool SubMenu) {
  if (Separator)
    return {GutterWidth, SeparatorHeight};
  const QFontMetrics metrics(Font);
  const auto [caption, shortCut] = SplitItemText(Text);
  int width = GutterWidth + metrics.horizontalAdvance(StripAccessKeys(caption)) + MeasureExtra;
  // The menu adds the widest shortcut of all its items itself; each item keeps the gap.
  if (!shortCut.isEmpty())
    width += ShortCutRight;
  if (SubMenu)
    width += SubMenuWidth;
  return {width, 5 + metrics.height()};
}

// Calls itself for each action's submenu, and the null check ends the descent at actions that have
// none. Calling it again is possible: icons already set are kept, so they also keep the colours
// they were given the first time.
void SkinMenu(QMenu* Menu) {
  if (Menu == nullptr)
    return;
  for (QAction* action : Menu->actions()) {
    if (action->isSeparator())
      continue;
    // A checkable item shows its state where the picture would be, and nothing else there:
    // a picture that looks like a tick beside a real tick reads as two states.
    if (action->icon().isNull() && !action->isCheckable()) {
      const QString file = MenuIconFile(MenuIconName(action->objectName()));
      const QImage picture = file.isEmpty() ? QImage() : QImage(file);
      // A file that cannot be read as an image leaves a null picture, and the item simply stays
      // without an icon.
      if (!picture.isNull())
        action->setIcon(QIcon(QPixmap::fromImage(Recoloured(picture).scaled(
            PictureSize, PictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
    }
    SkinMenu(action->menu());
  }
  // A style set on one widget does not pass to its children, which is why every submenu is given
  // it through the recursion.
  Menu->setStyle(MenuSkinStyle());
}

} // namespace tallyra
