#pragma once

// The program's places on a freedesktop desktop: the application-menu entry, the desktop
// launcher, the launcher on the user's PATH and the autostart entry, each with a query,
// create and delete; and the pieces every desktop file of the program is made of (the Exec
// quoting desktop files use, string escapes, the XDG folders).
//
//   Start Menu    $XDG_DATA_HOME/applications/<id>.desktop (default ~/.local/share)
//   Desktop       <XDG desktop folder>/<id>.desktop, executable (the folder as
//                 `xdg-user-dir DESKTOP` gives it: user-dirs.dirs, else ~/Desktop)
//   Quick Launch  ~/.local/bin/<internal name in lower case>, a symbolic link to the program
//   Autostart     $XDG_CONFIG_HOME/autostart/<id>.desktop, Exec ending in "-Minimized"
//
// <id> is the desktop file id "com.<company>.<product>" (com.ormwick.Tallyra).
//
// Callers may rely on: nothing but these files is ever written or removed; a file is only
// replaced or deleted when it is the program's own (a desktop file that names this program's
// id in X-Tallyra-Id, or a link to this program); files are written whole through a
// temporary name and a rename; a place whose base folder cannot be determined (no home
// folder) makes every action fail quietly and the query say no; a program path that is not
// valid UTF-8 cannot be put into a desktop file and makes creation fail.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

namespace tallyra {

enum TShortcutKind : std::uint8_t { skStartMenu, skDesktop, skQuickLaunch };
enum TShortcutAction : std::uint8_t { saQuery, saCreate, saDelete };

// The desktop file id without ".desktop": "com.ormwick.Tallyra".
[[nodiscard]] QString DesktopFileId();
// The user's folders by the XDG Base Directory rules, with a trailing "/"; empty when neither
// the variable (absolute) nor HOME gives one.
[[nodiscard]] std::string XdgDataHome();
[[nodiscard]] std::string XdgConfigHome();
// The user's desktop folder: XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..."
// or an absolute path in double quotes), else $HOME/Desktop; with a trailing "/".
[[nodiscard]] std::string XdgDesktopFolder();
// The XDG_DESKTOP_DIR value of a user-dirs.dirs text with Home for "$HOME"; empty when the
// text has none or it is malformed.
[[nodiscard]] std::string DesktopDirFromUserDirs(const std::string& Text, const std::string& Home);

// A value of type string as a desktop file holds it: "\" as "\\", and tab, newline and
// carriage return as "\t", "\n", "\r"; a leading blank as "\s".
[[nodiscard]] QString DesktopStringValue(const QString& Text);
// One argument of an Exec key, before the string escapes: quoted in double quotes (with
// '"', '`', '$' and '\' escaped by a backslash) when it holds a reserved character or is
// empty; every "%" doubled.
[[nodiscard]] QString DesktopExecArgument(const QString& Argument);
// The value of an Exec key for Program and its arguments, string escapes applied: field
// codes such as "%f" are passed in FieldCodes and appended unquoted.
[[nodiscard]] QString DesktopExecValue(const QString& Program, const QStringList& Arguments,
                                       const QString& FieldCodes = {});

// Where a kind's file lives (empty when its base folder is unknown).
[[nodiscard]] std::string ShortcutFile(TShortcutKind Kind);
// The autostart entry's file.
[[nodiscard]] std::string AutostartFile();

// saQuery: whether the kind's item exists and is the program's own; saCreate: makes it
// (true when it exists afterwards); saDelete: removes it when it is the program's own (true
// when none is left). Reason, when given, receives why an action failed ("" for a quiet
// failure).
bool ProgramShortcut(TShortcutKind Kind, TShortcutAction Action, QString* Reason = nullptr);

// The autostart entry: whether it exists; writing it with Params ("-Minimized" when empty)
// after the program (a second call replaces it); removing it (true when none is left).
[[nodiscard]] bool IsRegisteredStartup();
bool RegisterStartup(const QString& Params = {}, QString* Reason = nullptr);
bool UnregisterStartup();

// The text of a desktop file of the program: "[Desktop Entry]" with Type=Application, Name,
// Comment, Icon, the Exec of Arguments and FieldCodes, TryExec, Path, Terminal=false,
// X-Tallyra-Id and the extra lines Extra (each "Key=Value", already escaped). Empty when the
// program's path is not valid UTF-8.
[[nodiscard]] std::string ProgramDesktopEntry(const QStringList& Arguments,
                                              const QString& FieldCodes, const QStringList& Extra);
// Whether the file at Path is a desktop file (or script) the program wrote: it holds the
// marker line of the program's id.
[[nodiscard]] bool IsOwnDesktopFile(const std::string& Path);
// The marker line every file the program writes carries ("X-Tallyra-Id=<id>").
[[nodiscard]] std::string OwnMarker();
// Writes Data whole to Path (folders made as needed) with the permission bits Mode, through a
// temporary file in the same folder; false when anything failed, Path then unchanged.
bool WriteWholeFile(const std::string& Path, const std::string& Data, unsigned Mode);
// The icon name desktop files of the program use; writes the program's icon into the user's
// hicolor theme ($XDG_DATA_HOME/icons/hicolor/32x32/apps/<id>.png) when it is not there.
[[nodiscard]] QString ProgramIconName();
// The four desktop options (start menu, desktop, quick launch, autostart) set from what
// exists on the desktop.
void ReadDesktopState();
// Creates (On) or removes the desktop item behind one of the four desktop options; false with
// Reason ("" when there is nothing to say) when it could not be done.
bool DesktopOptionAction(std::uint8_t Option, bool On, QString& Reason);

// Tells the desktop's menu cache that the applications folder changed (when the tool exists).
void DesktopFilesChanged(const std::string& Folder);

} // namespace tallyra
