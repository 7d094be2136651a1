#pragma once

// Where the system event sounds come from on this platform: the desktop's freedesktop sound
// theme when it holds a wave file for the event, else the program's own file in the Sounds
// folder.
//
// Callers may rely on:
// - Each system event name (WinSoundNames) has one name of the freedesktop sound naming
//   ("complete", "dialog-warning" ...); a theme file is looked for under that name and, as
//   the theme rules say, under the name shortened by its last "-" part ("dialog-warning",
//   then "dialog").
// - Only ".wav" files are taken: TWave reads RIFF WAVE alone, so the theme's Ogg files
//   (".oga", ".ogg") are passed over.
// - The theme folders are read from the environment at every call, so a desktop's settings
//   take effect without a restart.

#include "sound/uWave.h"

#include <QString>

#include <array>
#include <string>
#include <vector>

namespace tallyra {

// The freedesktop name of each system event sound, by the index of WinSoundNames.
inline constexpr std::array<const char*, WinSoundCount> WinSoundThemeNames = {
    "complete",           // SystemAsterisk: the end of a long operation
    "window-close",       // Close
    "dialog-error",       // SystemHand: error messages
    "bell",               // .Default: the default beep
    "dialog-warning",     // SystemExclamation: warnings and other messages
    "service-logout",     // SystemExit
    "window-maximized",   // Maximize
    "menu-click",         // MenuCommand
    "menu-popup",         // MenuPopup
    "window-minimized",   // Minimize
    "window-new",         // Open
    "dialog-error",       // AppGPFault
    "dialog-question",    // SystemQuestion: confirmations
    "window-unmaximized", // RestoreDown
    "window-unminimized", // RestoreUp
    "service-login"};     // SystemStart

// The index in WinSoundNames of an event name (".Default", "SystemHand" ...), -1 for none.
[[nodiscard]] int WinSoundIndex(const QString& Name);

// The folders that may hold sound themes, each ending with "/": $XDG_DATA_HOME (default
// ~/.local/share) and every entry of $XDG_DATA_DIRS (default /usr/local/share:/usr/share),
// each + "/sounds/", in this order; relative entries are ignored.
[[nodiscard]] std::vector<std::string> SoundThemeFolders();

// The first "<folder>freedesktop/stereo/<name>.wav" that exists, trying Name and then its
// shorter forms in every folder; empty when there is none.
[[nodiscard]] std::string FindThemeSound(const QString& Name,
                                         const std::vector<std::string>& Folders);

// The wave file that plays system event sound Index: the theme's file when there is one,
// else WinSoundFileName(Index); empty for an index outside the table.
[[nodiscard]] std::string SystemSoundFile(int Index);

} // namespace tallyra
