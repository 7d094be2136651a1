#pragma once

// The menu skin: the names of shortcut keys as menus show them, the search for an item's
// picture in the Graphics/Images folder, and SkinMenu, which gives a popup menu its pictures
// and the window background look.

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

// Gives every item of Menu (and of its submenus) without an icon the picture its name finds,
// at 16 x 16, and the menu the window background: a vertical gradient of the background
// colour while the texture option is on, else the plain colour.
void SkinMenu(QMenu* Menu);

} // namespace tallyra
