#pragma once

// Reclaiming the space of a duplicate: the copy is replaced by a hard link to the kept file,
// or by a reflink (a clone that shares the kept file's blocks until one of them is
// written), or removed (deleted, or moved to the trash).
//
// Callers may rely on:
// - Both files are reached from their search paths through fileops/uEntryAt (no link
//   followed, the parent folders held open) and every change is made on those descriptors.
// - Nothing is done unless both files are still the regular files the scan saw (device,
//   inode, length, last-write and, where the scan knew it, status-change time), they are two
//   different files (not one file reached through two names), and their bytes are equal from
//   first to last, read through the descriptors just checked; both are checked once more
//   right before the change. Each refusal has its own TReplaceRefusal and a Reason.
// - A new file is made under a temporary name in the copy's folder and renamed over the copy
//   in one step; on every failure the temporary is removed and the copy is untouched. Never
//   copies and deletes, never crosses a file system. A reflink is kept only when the kept
//   file did not change while it was cloned.
// - A hard link has the kept file's inode, so the copy's name then shows the kept file's
//   permissions, owner, times, ACLs and extended attributes.
// - A reflink gets the copy's owner and group (when the user may set them), permission bits,
//   ACLs, extended attributes and times, or all of the kept file's with KeptAttributes. When
//   an ACL or extended attribute cannot be carried over, the copy is left as it is: access
//   to the content never widens.
// - Paths are byte strings; Reason texts are translated and meant for showing beside the
//   copy's path.

#include "fileops/uEntryAt.h"

#include <QString>

#include <cstdint>
#include <string>

namespace tallyra {

enum class TReplaceKind : std::uint8_t { HardLink, Reflink };

enum class TReplaceRefusal : std::uint8_t {
  None,               // replaced
  CopyChanged,        // the copy is gone or no longer the regular file the scan saw
  KeptChanged,        // the same for the kept file
  SameFile,           // both names reach one file already
  BytesDiffer,        // the contents differ (or could not be read to the end)
  CrossDevice,        // a hard link cannot reach another file system
  ReflinkUnsupported, // the file system cannot clone between these files
  ReadOnlyFolder,     // no temporary name can be made in the copy's folder
  SystemError         // another failure, named by Reason
};

struct TReplaceOptions {
  TReplaceKind Kind = TReplaceKind::HardLink;
  // For a reflink: the kept file's permissions, owner and times instead of the copy's.
  bool KeptAttributes = false;
};

struct TReplaceResult {
  bool Ok = false;
  TReplaceRefusal Refusal = TReplaceRefusal::None;
  QString Reason;     // empty when Ok
  int Error = 0;      // the errno behind Reason, where a system call failed
  bool Freed = false; // the copy's own data is gone: no other name held its inode
  // The kept file's status-change time after a hard link (the new name changes it), so that
  // the next step with the same kept file knows it; 0 when this step did not change it.
  std::int64_t KeptCtime = 0;
  std::string TrashedAs; // for a move to the trash: the copy's path in the trash
};

// Replaces Copy by a hard link or reflink to Kept, after the checks above.
[[nodiscard]] TReplaceResult ReplaceCopy(const TSeenFile& Copy, const TSeenFile& Kept,
                                         const TReplaceOptions& Options = {});

enum class TRemoveKind : std::uint8_t { Delete, Trash };

// Deletes Copy, or moves it to the trash, after the checks above (the byte comparison
// included).
[[nodiscard]] TReplaceResult RemoveCopy(const TSeenFile& Copy, const TSeenFile& Kept,
                                        TRemoveKind Kind);

// Whether the regular files A and B hold the same bytes, read in blocks of ScanBufferSize
// (never whole). Opens without following a last link and without blocking; anything but a
// regular file gives false. Reason says why when false.
[[nodiscard]] bool SameBytes(const std::string& A, const std::string& B, QString& Reason);

} // namespace tallyra
