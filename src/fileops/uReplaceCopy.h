#pragma once

// Reclaiming the space of a duplicate without losing its name: the copy is replaced by a
// hard link to the kept file, or by a reflink (a clone that shares the kept file's blocks
// until one of them is written).
//
// Callers may rely on:
// - Nothing is done unless, just before acting, both files are still the regular files the
//   scan saw (device, inode, length, last-write time; a symbolic link never counts), they
//   are two different files (not one file reached through two names) and their bytes are
//   equal from first to last. Each refusal has its own TReplaceRefusal and a Reason.
// - The new file is made under a temporary name in the copy's folder and renamed over the
//   copy in one step; on every failure the temporary is removed and the copy is untouched.
//   Never copies and deletes, never crosses a file system.
// - A hard link has the kept file's inode, so the copy's name then shows the kept file's
//   permissions, owner and times (a change to one name's content shows at the other too).
// - A reflink gets the copy's permission bits, owner and group (when the user may set them)
//   and access and modification times, or the kept file's with KeptAttributes. Extended
//   attributes and ACLs are not carried over.
// - Paths are byte strings; Reason texts are translated and meant for showing beside the
//   copy's path.

#include "scan/uSameFiles.h"

#include <QString>

#include <cstdint>
#include <string>

namespace tallyra {

// What the scan saw of a file.
struct TSeenFile {
  std::string Path;
  TFileId Id;
  std::int64_t Size = 0;
  std::int64_t Time = 0; // last-write time, nanoseconds since 1970
};

// The same from a row of the Same Files list.
[[nodiscard]] TSeenFile SeenFile(const TSame& Row);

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
  QString Reason; // empty when Ok
};

// Replaces Copy by a hard link or reflink to Kept, after the checks above.
[[nodiscard]] TReplaceResult ReplaceCopy(const TSeenFile& Copy, const TSeenFile& Kept,
                                         const TReplaceOptions& Options = {});

// Whether the regular files A and B hold the same bytes, read in blocks of ScanBufferSize
// (never whole). Opens without following a last link and without blocking; anything but a
// regular file gives false. Reason says why when false.
[[nodiscard]] bool SameBytes(const std::string& A, const std::string& B, QString& Reason);

} // namespace tallyra
