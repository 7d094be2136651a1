#pragma once

// Moving a file or an empty folder to the trash the way the freedesktop.org Trash standard
// (version 1.0) describes it, so that file managers show it and can put it back.
//
// Callers may rely on:
// - An item is only ever renamed, never copied: it goes to the trash of its own file system
//   (the home trash when it shares the home trash's device, else a trash folder at the top
//   of its mount). When neither can be used the item stays where it is and the result says
//   why; nothing is deleted.
// - A symbolic link is trashed as the link itself; nothing is followed at the item, and the
//   trash folders and their files/ and info/ folders must be real folders (not links).
// - The ".trashinfo" file is created first, with O_EXCL, under a name no other trashed item
//   holds ("name", "name.2", "name.3" ...); the item is then renamed to the same name in
//   files/ without replacing anything there. When that rename fails, the info file is
//   removed again.
// - A folder is trashed only while it is empty.
// - Paths are byte strings; Reason texts are translated and meant for showing beside the
//   item's path.

#include <QDateTime>
#include <QString>

#include <string>

namespace tallyra {

class TEntryAt;

// Where an item goes when it is trashed.
struct TTrashPlace {
  bool Ok = false;         // a trash folder can take the item (it may still have to be made)
  bool HomeTrash = false;  // the user's home trash, else a trash folder at the top of a mount
  std::string TrashFolder; // the trash folder, ending with "/" (it holds files/ and info/)
  std::string TopDir;      // the mount's top folder for a top-directory trash, ending with "/"
  QString Reason;          // why no trash folder can take the item (when not Ok)
};

// The trash folder Path would go to, for a dry run: nothing is created. Ok also when the
// folder is still missing but could be made.
[[nodiscard]] TTrashPlace TrashPlaceFor(const std::string& Path);

struct TTrashResult {
  bool Ok = false;
  std::string TrashedAs; // the item's new path in the trash's files/ folder
  std::string InfoFile;  // its ".trashinfo" file
  QString Reason;        // why the item was not trashed (when not Ok)
};

// Moves Path (a file of any kind, a symbolic link or an empty folder; a trailing "/" is
// ignored) to the trash of its file system, creating the trash folders with mode 0700 where
// they are missing. Logs the move at mlDebug; reports nothing else itself.
[[nodiscard]] TTrashResult MoveToTrash(const std::string& Path);
// The same for an entry reached from its search path: the item is renamed from the parent
// folder Entry holds open, so no link on the way to it is followed.
[[nodiscard]] TTrashResult MoveToTrashAt(const TEntryAt& Entry);

// The canonical path of the user's home trash folder (as it stands when it does not exist).
[[nodiscard]] std::string HomeTrashPath();
// Whether the canonical path Path lies in a trash folder: the home trash (HomeTrashPath), or
// a folder ".Trash" or ".Trash-<number>" of any user anywhere on the way to it (where file
// systems keep the trash at the top of their mount).
[[nodiscard]] bool InTrashFolder(const std::string& Path, const std::string& HomeTrash);

// What a ".trashinfo" file says.
struct TTrashInfo {
  bool Ok = false;
  std::string OriginalPath;     // the absolute original path (a relative one completed by the
                                // top folder of the trash the info file lies in)
  std::string StoredPath;       // the Path value, unescaped, as it stands in the file
  std::string DeletionDateText; // YYYY-MM-DDThh:mm:ss, local time
  QDateTime DeletionDate;       // the same, invalid when it cannot be read
};

// Reads the "[Trash Info]" group of a ".trashinfo" file; Ok when it has a Path.
[[nodiscard]] TTrashInfo ReadTrashInfo(const std::string& InfoFile);

// A path as the Path key stores it: each byte but the letters, digits, "-_.!~*'()" and "/"
// as "%XX" (upper-case hexadecimal).
[[nodiscard]] std::string EscapeTrashPath(const std::string& Path);
// The reverse: each "%XX" back to its byte; any other character is taken as it stands.
[[nodiscard]] std::string UnescapeTrashPath(const std::string& Text);

// The trash folder that a mount whose top folder is TopDir offers to the current user:
// TopDir/.Trash/$uid when TopDir/.Trash is a real folder with the sticky bit (and the user's
// folder in it exists as a real folder of the user's, or can be made), else
// TopDir/.Trash-$uid when it is a real folder of the user's or can be made. With Create the
// missing folders (also files/ and info/) are made with mode 0700. Skipped places are logged
// at mlDebug with the reason.
[[nodiscard]] TTrashPlace TopDirTrash(const std::string& TopDir, bool Create);

} // namespace tallyra
