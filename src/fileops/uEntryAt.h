#pragma once

// The one way this program reaches a file or folder it is about to change: from the search
// path the scan walked, held open, down to the entry's parent folder without following any
// symbolic link, then a check that the entry is still what the scan saw, then the change
// itself as an *at() call on that same parent descriptor. Delete, trash, hard link, reflink,
// rename and the deleting of empty files and folders all go through here; none acts by a
// full path.
//
// Callers may rely on:
// - Reach never follows a symbolic link below the search path and never leaves it (no ".."
//   and no absolute step), and it keeps the parent folder open: a folder that another
//   process swaps for a link afterwards cannot redirect the change, which happens in the
//   folder Reach found, to the name it found.
// - The search path itself is opened as the walk opened it (a link in the path the user
//   typed is followed, as the user named it) and must still be the folder the walk held
//   (device and inode).
// - Check compares fstatat(parent, name, AT_SYMLINK_NOFOLLOW) with what the scan saw: the
//   kind, device and inode, and where known the length, last-write and status-change times.
// - Error codes are errno values, or ChangedSinceListed for an entry that is no longer what
//   the scan saw.

#include "fileops/uFd.h"
#include "model/uScanModel.h"
#include "scan/uSameFiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tallyra {

// What the scan saw of an entry, for the check just before a change.
struct TSeenEntry {
  enum TKind : std::uint8_t { Regular, Folder };
  TKind Kind = Regular;
  TFileId Id;             // zero: any entry of the kind
  std::int64_t Size = -1; // -1: any
  std::int64_t Time = 0;  // last-write time in nanoseconds since 1970; 0: any
  std::int64_t Ctime = 0; // status-change time; 0: not known
};

// The nanoseconds since 1970 of a stat time.
[[nodiscard]] std::int64_t StatNanoseconds(const struct timespec& Time);

// Whether Info (from an lstat-like call) is the entry Seen describes.
[[nodiscard]] bool MatchesSeen(const struct stat& Info, const TSeenEntry& Seen);

// The search path of Roots that Path lies below, or is: the longest whose walked form starts
// Path; -1 when none does.
[[nodiscard]] std::int32_t RootOfPath(const std::vector<TScanRoot>& Roots, const std::string& Path);

class TEntryAt {
public:
  // Reaches Path, which must lie below Root.Path (or be the search path itself): opens the
  // search path and checks it is the folder the walk held, then opens the parent folder from
  // there one name at a time (no link followed, no ".." taken). 0, or the errno (ELOOP for a link
  // on the way, EXDEV for a path outside the search path), or ChangedSinceListed for a search path
  // that is another folder now.
  [[nodiscard]] int Reach(const TScanRoot& Root, const std::string& Path);

  // The open parent folder (an O_PATH descriptor) and the entry's name in it.
  [[nodiscard]] int Parent() const { return FParent.Get(); }
  [[nodiscard]] const std::string& Name() const { return FName; }
  [[nodiscard]] const std::string& Path() const { return FPath; }

  // fstatat on the parent without following a link: 0 or the errno.
  [[nodiscard]] int Stat(struct stat& Info) const;
  // 0 when the entry is what Seen describes, ChangedSinceListed when it is another entry
  // or changed, else the errno. Info gets what was seen.
  [[nodiscard]] int Check(const TSeenEntry& Seen, struct stat& Info) const;
  // Opens the entry for reading (a regular file only: no link, FIFO or device is opened)
  // and checks that the open file is the one Info describes. 0 or an error as above.
  [[nodiscard]] int OpenRead(const struct stat& Info, TFd& Fd) const;

  // The changes, each on the parent descriptor: 0 or the errno.
  [[nodiscard]] int Unlink() const;
  [[nodiscard]] int RemoveFolder() const;
  // Renames the entry to NewName in the same folder, never replacing an entry there.
  [[nodiscard]] int RenameNoReplace(const std::string& NewName) const;

private:
  [[nodiscard]] int ReachRoot(const TScanRoot& Root);

  TFd FParent;
  std::string FName;
  std::string FPath;
};

// renameat2 with RENAME_NOREPLACE between two open folders; where the file system lacks the
// flag, a test for the name first. 0 or the errno (EEXIST for a name that is taken).
[[nodiscard]] int RenameAtNoReplace(int FromFolder, const std::string& From, int ToFolder,
                                    const std::string& To);

// What the scan saw of a regular file, and the search path it was found under.
struct TSeenFile {
  std::string Path;
  TFileId Id;
  std::int64_t Size = 0;
  std::int64_t Time = 0;  // last-write time, nanoseconds since 1970
  std::int64_t Ctime = 0; // status-change time; 0: not known
  TScanRoot Root;

  [[nodiscard]] TSeenEntry Entry() const { return {TSeenEntry::Regular, Id, Size, Time, Ctime}; }
};

// The same from a row of the Same Files list and the search paths of its run.
[[nodiscard]] TSeenFile SeenFile(const TSame& Row, const std::vector<TScanRoot>& Roots);

// A regular file the scan saw, reached from its search path, checked and held open for
// reading.
struct THeldFile {
  TEntryAt Entry;
  struct stat Info {}; // as checked
  TFd Fd;
};

// Reaches Seen, checks it and opens it: 0, or why not (an errno, or ChangedSinceListed).
[[nodiscard]] int HoldSeen(const TSeenFile& Seen, THeldFile& Held);
// Whether the held file is still, under its name and through its descriptor, exactly what
// was checked (same file, length, last-write and status-change times): 0 or why not.
[[nodiscard]] int StillHeld(const THeldFile& Held);

// Tests put a function here that runs between every check and the change it guards (with a
// word for the moment and the entry's path), to change the tree at exactly that moment.
// Empty in the program.
using TActHook = std::function<void(const char* Moment, const std::string& Path)>;
void SetActHook(TActHook Hook);
void RunActHook(const char* Moment, const std::string& Path);

} // namespace tallyra
