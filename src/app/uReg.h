#pragma once

// The folder command: a command of the program in the context menu of folders, so that a
// right-click on a folder starts a scan of it. On a freedesktop desktop one command is
// written as
//
//   - a desktop entry for folders, $XDG_DATA_HOME/applications/<id>.Folder.<verb>.desktop
//     (MimeType=inode/directory; Exec=<program> %f; NoDisplay): "Open With" offers it;
//   - for each file manager found on the PATH, its own per-user action:
//       Dolphin   $XDG_DATA_HOME/kio/servicemenus/<id>.Folder.<verb>.desktop
//       Nautilus  $XDG_DATA_HOME/nautilus/scripts/<caption>
//       Nemo      $XDG_DATA_HOME/nemo/scripts/<caption>
//       Caja      $XDG_CONFIG_HOME/caja/scripts/<caption>
//     (the scripts hand their arguments to the program unchanged: "$@").
//
// <verb> is the menu caption without blanks (and any character a desktop file id cannot
// hold), <id> the program's desktop file id.
//
// Callers may rely on: registering writes only these files; unregistering removes only
// files the program wrote (each carries the program's marker), of every file manager,
// installed or not; a command counts as registered when every file it needs on this machine
// exists and is the program's own.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace tallyra {

enum TFileTypeAction : std::uint8_t { ftRegister, ftUnregister, ftQuery };

// The file managers whose folder actions the program writes.
enum TFileManager : std::uint8_t { fmDolphin, fmNautilus, fmNemo, fmCaja };
inline constexpr int FileManagerCount = 4;

// Whether a file manager is installed (its program is on the PATH). Tests replace it.
using TFileManagerProbe = bool (*)(TFileManager Manager);
void SetFileManagerProbe(TFileManagerProbe Probe);

// Splits a command line of the program's own form (arguments separated by blanks, an
// argument in double quotes may hold blanks) into its arguments.
[[nodiscard]] QStringList SplitCommandLine(const QString& CommandLine);
// The verb of a menu caption: without blanks, other characters a desktop file id cannot
// hold as "_".
[[nodiscard]] QString MenuVerb(const QString& Caption);

// Every file one command of the folder type needs on this machine (Installed: only the file
// managers found), or may have written at all (Installed false).
[[nodiscard]] std::vector<std::string> FolderCommandFiles(const QString& Caption, bool Installed);

// Registers, unregisters or queries (the result) the commands of a file type. The counts of
// OpenPrograms and MenuCaptions must agree ("Illegal filetype parameters.") and FileType
// must not be empty ("Illegal file extension."); only the folder types "Folder" and
// "Directory" can be registered. A command line's "%1" stands for the folder.
bool FileTypeAction(TFileTypeAction Action, const QString& FileType, const QString& FileTypeCaption,
                    const QStringList& OpenPrograms, const QStringList& MenuCaptions,
                    const QString& Icon);

} // namespace tallyra
