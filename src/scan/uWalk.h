#pragma once

// The pieces of the directory walk that stand on their own: the bad-name rules (NiceCase,
// ProposeName), the type mask, the packed DOS time of a file, the listing of one open
// folder and the folders the walk leaves (trash folders).
//
// Paths and names are file-system bytes. The folder part of a path is never changed by a
// proposal. A listing never follows a symbolic link.

#include "model/uSameRows.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

// The proper-case form of an all-uppercase name: README.TXT -> Readme.txt,
// MY_FILE.DOC -> My_File.doc. A name holding any of a-z is returned unchanged.
[[nodiscard]] QString NiceCase(const QString& Name);
// NiceCase on the UTF-8 bytes of a name. Only ASCII letters change, and every byte of a
// multi-byte character counts as a non-letter, so the result is that of NiceCase on the
// text, and bytes that are not UTF-8 pass unchanged.
[[nodiscard]] std::string NiceCaseBytes(std::string_view Name);

// Whether a character may stay in a file name when illegal names are reported: the space,
// ! # $ % & ' ( ) + , - . 0-9 ; = @ A-Z a-z [ ] ^ _ ` { } ~, U+00A0 and U+00B4.
[[nodiscard]] bool IsAllowedNameChar(char16_t C);

// The proposed new full path of a file: with DOSNames the file name in NiceCase; with
// IlleagalNames the file name reduced to ASCII and every character that is not allowed
// replaced by "_". Bytes of the name that are not UTF-8 count as one illegal character
// each. A path the rules do not change is returned byte for byte.
[[nodiscard]] std::string ProposeName(std::string_view FullPath, bool DOSNames, bool IlleagalNames);

// The type mask: file extensions without the dot, compared with ASCII letters folded to
// lower case. No lines take every file.
class TTypeMask {
public:
  TTypeMask() = default;
  explicit TTypeMask(const QStringList& Lines);

  [[nodiscard]] bool TakesAll() const { return FExtensions.empty(); }
  // Whether a file of this name is taken: its extension (from the last dot on) equals "."
  // and a line. A name without a dot matches no line; an empty line matches a name that
  // ends with a dot.
  [[nodiscard]] bool Takes(std::string_view Name) const;

private:
  std::vector<std::string> FExtensions;
};

// The last-write time in the packed 32-bit DOS form: date in the high 16 bits, time of day
// in 2-second steps in the low ones, local time. Times before 1980 give 1980-01-01 00:00:00,
// times after 2107 give 2107-12-31 23:59:58.
[[nodiscard]] std::int32_t PackDosTime(std::int64_t UnixSeconds);

enum TEntryKind : std::uint8_t {
  ekFolder,
  ekFile,   // a regular file
  ekOther,  // a symbolic link, FIFO, socket or device
  ekUnknown // the file system did not say: ask fstatat
};

// The entries of one open folder, "." and ".." left out, in the order the file system
// returns them. Owns the folder handle.
//
// A deep walk cannot keep every folder above it open, so a listing can give its handle
// up (Release): what it has not given yet is read into memory first, and Next goes on
// from there. The walk hands it a handle again (Attach) when it comes back to the folder.
class TFolderListing {
public:
  // Takes over Handle, an open folder; Handle -1 means the open failed with OpenError.
  TFolderListing(int Handle, int OpenError);
  ~TFolderListing();
  TFolderListing(const TFolderListing&) = delete;
  TFolderListing& operator=(const TFolderListing&) = delete;

  // The next entry; false at the end of the listing or when it failed (see Error). Name
  // stays valid until the next call, or until Release.
  [[nodiscard]] bool Next(const char*& Name, TEntryKind& Kind);
  // 0 while the listing goes well and after its normal end, else the error code.
  [[nodiscard]] int Error() const { return FError; }
  // The folder's handle for calls relative to it; -1 when it could not be opened or was
  // released.
  [[nodiscard]] int Handle() const;

  // Reads the entries not given yet into memory and closes the handle. A failure of the
  // listing is kept for after those entries, where it would have come.
  void Release();
  // Takes over Handle, the same folder opened again, for the calls relative to it; a
  // handle held already is closed.
  void Attach(int Handle);
  // Ends the listing with Error: the entries not given yet are left out. The handle is
  // closed.
  void Abandon(int Error);
  // Whether Release was called.
  [[nodiscard]] bool Released() const { return FReleased; }

private:
  DIR* FDir = nullptr;
  int FError = 0;
  bool FReleased = false;
  int FHandle = -1;       // once released: the handle given by Attach
  std::string FRestNames; // once released: the names not given yet, each ended by a NUL
  std::vector<TEntryKind> FRestKinds;
  std::size_t FRestIndex = 0; // in FRestKinds
  std::size_t FRestAt = 0;    // in FRestNames
  int FRestError = 0;         // the failure that ended the reading into memory
};

// A folder that is not the folder it was: another folder or no folder at all stands under
// its name now. An error code beside the errno values.
inline constexpr int FolderChangedWhileWalked = -2;

// The identity of an open folder or file; zero when fstat fails.
[[nodiscard]] TFileId FileIdOf(int Handle);

// Whether the open folder Handle is the top folder of a mount (bind mounts too where the
// kernel tells; else a folder whose device differs from that of its "..", or "/").
[[nodiscard]] bool IsMountTop(int Handle);

// The user's own trash folder (the freedesktop home trash): $XDG_DATA_HOME/Trash, or
// $HOME/.local/share/Trash when XDG_DATA_HOME is not an absolute path; links resolved.
// Zero when it does not exist or is not a folder.
[[nodiscard]] TFileId HomeTrashId();

// Whether a folder met in a walk is a trash folder, which the walk does not enter: the home
// trash (by identity, however it is reached), or in the top folder of a mount an entry
// named ".Trash" (every user's trash there) or ".Trash-" and digits (one user's).
[[nodiscard]] bool IsTrashFolder(std::string_view Name, bool InMountTop, const TFileId& Folder,
                                 const TFileId& HomeTrash);

// The kind of a file from its st_mode.
[[nodiscard]] TEntryKind EntryKindOfMode(unsigned Mode);

} // namespace tallyra
