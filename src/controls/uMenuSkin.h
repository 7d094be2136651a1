#pragma once

// The menu skin: the names of shortcut keys as menus show them, the search for an item's
// picture in the Graphics/Images folder, and SkinMenu, which gives a popup menu its pictures
// and the skin's own item drawing.
//
// A skinned item: a 22-pixel gutter with its 16 x 16 picture (greyed when disabled; a sunken
// frame around it when checked), or for a radio item without picture "●"/"○" centred in
// 20 pixels, or a check mark; the caption 6 pixels after the picture with a shadow one pixel
// down-right (bold for the default item); the shortcut right-aligned 8 pixels from the right
// edge. The background is the menu colour, one vertical gradient over the whole menu while
// the window texture option is on, and follows that option at the next paint. Keyboard
// navigation and accessibility stay the menu's own.

#include <QFont>
#include <QSize>
#include <QString>

#include <cstdint>

class QMenu;

namespace tallyra {

// The text of a 16-bit shortcut: its low byte a virtual-key code ("F2", "Num 5", "PgUp", or
// "SC: " and the whole value for a code without a name), with "Shift+", "Ctrl+" and "Alt+"
// before it for the bits 0x2000, 0x4000 and 0x8000.
[[nodiscard]] QString ShortCutToText(std::uint16_t ShortCut);

// The picture name of a menu item: its name without trailing digits and an underscore right
// before them ("Sounds1" gives "Sounds", "N512B1" gives "N512B").
[[nodiscard]] QString MenuIconName(const QString& ItemName);

// The picture file for Name in the folder Images of GraphicsFolder: Name + ".png", else
// Name cut before its last capital letter, and so on ("ViewLogFile", "ViewLog", "View");
// empty when none exists.
[[nodiscard]] QString MenuIconFile(const QString& Name);

// The size the skin gives an item whose text is Text ("Caption" or "Caption\tShortcut"):
// width 22 + caption without "&" + 8 with a shortcut (the menu adds the widest shortcut)
// + 8 with a submenu, + the 15 pixels a desktop adds to every owner-drawn item; height 5 +
// the font's text height, 11 for a separator.
[[nodiscard]] QSize MenuItemSize(const QFont& Font, const QString& Text, bool Separator,
                                 bool SubMenu);

// Gives every item of Menu (and of its submenus) without an icon the picture its name finds
// (few-colour pictures recoloured with the menu's colours), at 16 x 16, and Menu and its
// submenus the skin's drawing. Safe to call again after items were added.
void SkinMenu(QMenu* Menu);

} // namespace tallyra
