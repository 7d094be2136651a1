#pragma once

// Connects the form skin's window-background hooks (controls/uDWinControl) to the global
// options goWindowBackgroundColor and goWindowBackgroundTexture, and turns a stored colour
// value into a QColor.

#include <QColor>

#include <cstdint>

namespace tallyra {

// A stored colour: 0x00BBGGRR for a plain colour; a negative value names a system colour by
// its low byte (clBtnFace, -16777201, is the button face), taken from the application's
// palette.
[[nodiscard]] QColor StoredColorToQColor(std::int32_t Value);

// From now on the form skin reads the window background from the global options.
void InstallWindowBackgroundHooks();

} // namespace tallyra
