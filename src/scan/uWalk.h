#pragma once

// The pieces of the directory walk that stand on their own: the bad-name rules (NiceCase,
// ProposeName), the type mask, the packed DOS time of a file and the listing of one open
// folder.
//
// Paths and names are file-system bytes. The folder part of a path is never changed by a
// proposal. A listing never follows a symbolic link.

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
class TFolderListing {
public:
  // Takes over Handle, an open folder; Handle -1 means the open failed with OpenError.
  TFolderListing(int Handle, int OpenError);
  ~TFolderListing();
  TFolderListing(const TFolderListing&) = delete;
  TFolderListing& operator=(const TFolderListing&) = delete;

  // The next entry; false at the end of the listing or when it failed (see Error). Name
  // stays valid until the next call.
  [[nodiscard]] bool Next(const char*& Name, TEntryKind& Kind);
  // 0 while the listing goes well and after its normal end, else the error code.
  [[nodiscard]] int Error() const { return FError; }
  // The folder's handle for calls relative to it; -1 when it could not be opened.
  [[nodiscard]] int Handle() const;

private:
  DIR* FDir = nullptr;
  int FError = 0;
};

// The kind of a file from its st_mode.
[[nodiscard]] TEntryKind EntryKindOfMode(unsigned Mode);

} // namespace tallyra
