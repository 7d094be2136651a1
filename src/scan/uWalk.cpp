/*
 * Holds what a folder walk needs at single entries: listing a folder, telling entry kinds and
 * trash folders, matching extensions, packing times and proposing better names. TFolderListing
 * hands out entries through Next, straight from the open directory at first. After Release it
 * serves the rest from memory without holding the directory open, and Attach can give it a handle
 * again. Names are handled as raw bytes, with case changes limited to ASCII, so bytes that are not
 * valid UTF-8 pass through unless illegal characters are to be replaced.
 */
#include "scan/uWalk.h"

#include "scan/uSameFiles.h"
#include "text/uCharset.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

namespace {

bool IsUpper(char C) {
  return C >= 'A' && C <= 'Z';
}

bool IsLower(char C) {
  return C >= 'a' && C <= 'z';
}

char FoldAscii(char C) {
  return IsUpper(C) ? static_cast<char>(C - 'A' + 'a') : C;
}

// The name part of a path: everything after its last "/".
std::size_t NameStart(std::string_view Path) {
  // Without a slash the whole string is the name; after a trailing slash the name is empty.
  const std::size_t slash = Path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Bytes from 0x80 up are refused before the character test, since one byte of a UTF-8 sequence is
// not a character. Names with such bytes go through ReplaceIllegalChars.
bool AllBytesAllowed(std::string_view Name) {
  for (const char c : Name)
    if (static_cast<unsigned char>(c) >= 0x80 || !IsAllowedNameChar(static_cast<char16_t>(c)))
      return false;
  return true;
}

// Conversion comes first so that a letter with an ASCII counterpart can keep it; what is still not
// allowed afterwards becomes "_".
std::string ReplaceIllegalChars(std::string_view Name) {
  QString text =
      ConvertToAscii(QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
  for (QChar& c : text)
    if (!IsAllowedNameChar(c.unicode()))
      c = QLatin1Char('_');
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

// Changes only names without an ASCII lower-case letter; one such letter is taken as deliberate
// casing. "MY FILE.TXT" becomes "My File.txt".
std::string NiceCaseBytes(std::string_view Name) {
  std::string result(Name);
  for (const char c : Name)
    if (IsLower(c))
      return result;
  bool keepCapital = true;
  for (char& c : result) {
    // The letter right after a dot loses its capital, but any other non-capital byte allows one
    // again, so "A.7Z" stays as it is.
    if (c == '.') {
      keepCapital = false;
    } else if (!IsUpper(c)) {
      keepCapital = true;
    } else if (keepCapital) {
      keepCapital = false;
    } else {
      c = FoldAscii(c);
    }
  }
  return result;
}

QString NiceCase(const QString& Name) {
  const QByteArray bytes = Name.toUtf8();
  const std::string result =
      NiceCaseBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return QString::fromUtf8(result.data(), static_cast<qsizetype>(result.size()));
}

bool IsAllowedNameChar(char16_t C) {
  if ((C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'))
    return true;
  if (C == 0x00A0 || C == 0x00B4)
    return true;
  // The range test comes before the cast, which would cut a wider character down to some ASCII
  // one. Zero needs its own test because strchr also finds the terminator.
  return C < 0x80 && std::strchr(" !#$%&'()+,-.;=@[]^_`{}~", static_cast<char>(C)) != nullptr &&
         C != 0;
}

// Touches only the part after the last slash. Casing runs first, so the check for illegal
// characters sees the name it produced.
std::string ProposeName(std::string_view FullPath, bool DOSNames, bool IlleagalNames) {
  const std::size_t start = NameStart(FullPath);
  std::string result(FullPath);
  if (DOSNames)
    result.replace(start, std::string::npos, NiceCaseBytes(FullPath.substr(start)));
  if (IlleagalNames) {
    // This view points into result, so it must not be used once result has been changed; the
    // replacement is a separate string built beforehand.
    const std::string_view name = std::string_view(result).substr(start);
    if (!AllBytesAllowed(name))
      result.replace(start, std::string::npos, ReplaceIllegalChars(name));
  }
  return result;
}

TTypeMask::TTypeMask(const QStringList& Lines) {
  FExtensions.reserve(static_cast<std::size_t>(Lines.size()));
  for (const QString& line : Lines) {
    const QByteArray bytes = line.toUtf8();
    std::string extension(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Folding once here lets Takes fold just the name's side. Lines must come without a dot,
    // because Takes compares what follows it.
    for (char& c : extension)
      c = FoldAscii(c);
    FExtensions.push_back(std::move(extension));
  }
}

bool TTypeMask::Takes(std::string_view Name) const {
  if (TakesAll())
    return true;
  // Only the last dot counts: "a.tar.gz" is matched as "gz" and ".profile" as "profile". A name
  // without a dot never matches a list.
  const std::size_t dot = Name.rfind('.');
  if (dot == std::string_view::npos)
    return false;
  const std::string_view extension = Name.substr(dot + 1);
  for (const std::string& line : FExtensions) {
    if (line.size() != extension.size())
      continue;
    bool equal = true;
    for (std::size_t i = 0; i < line.size() && equal; ++i)
      equal = FoldAscii(extension[i]) == line[i];
    if (equal)
      return true;
  }
  return false;
}

// Puts the date in the upper 16 bits and the time in the lower. 2024-03-05 14:30:20 gives date
// 44<<9 | 3<<5 | 5 = 22629 and time 14<<11 | 30<<5 | 10 = 29642.
std::int32_t PackDosTime(std::int64_t UnixSeconds) {
  const auto seconds = static_cast<time_t>(UnixSeconds);
  tm local{};
  // If the conversion fails, the year is set to 1900 or 2200, so that the limits below choose the
  // earliest or the latest time.
  if (localtime_r(&seconds, &local) == nullptr)
    local.tm_year = UnixSeconds < 0 ? 0 : 300;
  const int year = local.tm_year + 1900;
  std::uint32_t date = 0;
  std::uint32_t time = 0;
  if (year < 1980) {
    date = (1u << 5) | 1u;
  } else if (year > 2107) {
    // The format ends at 2107-12-31 23:59:58, as seven bits hold the year and seconds are stored
    // halved.
    date = (127u << 9) | (12u << 5) | 31u;
    time = (23u << 11) | (59u << 5) | 29u;
  } else {
    date = (static_cast<std::uint32_t>(year - 1980) << 9) |
           (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
           static_cast<std::uint32_t>(local.tm_mday);
    // A leap second (tm_sec 60) stays in the last 2-second step of the minute.
    const int halfSeconds = local.tm_sec / 2 > 29 ? 29 : local.tm_sec / 2;
    time = (static_cast<std::uint32_t>(local.tm_hour) << 11) |
           (static_cast<std::uint32_t>(local.tm_min) << 5) |
           static_cast<std::uint32_t>(halfSeconds);
  }
  // From 2044 on the top bit is set and the result is negative, so compare these values for
  // equality, not for order.
  return static_cast<std::int32_t>((date << 16) | time);
}

namespace {

TEntryKind KindOfType(unsigned char Type) {
  switch (Type) {
  case DT_DIR:
    return ekFolder;
  case DT_REG:
    return ekFile;
  // Some file systems do not report a type; the kind then has to come from the entry's mode, as in
  // EntryKindOfMode.
  case DT_UNKNOWN:
    return ekUnknown;
  default:
    return ekOther;
  }
}

bool IsDots(const char* Name) {
  return Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0'));
}

} // namespace

// Takes ownership of Handle: closedir closes it later, or it is closed here if fdopendir fails.
// errno is saved first because close may change it.
TFolderListing::TFolderListing(int Handle, int OpenError) : FError(OpenError) {
  if (Handle < 0)
    return;
  FDir = fdopendir(Handle);
  if (FDir == nullptr) {
    FError = errno;
    close(Handle);
  }
}

TFolderListing::~TFolderListing() {
  if (FDir != nullptr)
    closedir(FDir);
  if (FHandle >= 0)
    close(FHandle);
}

int TFolderListing::Handle() const {
  return FDir != nullptr ? dirfd(FDir) : FHandle;
}

// Name points into the directory stream or into FRestNames, so copy it if it is needed after the
// next call. False means the end or an error; FError tells which.
bool TFolderListing::Next(const char*& Name, TEntryKind& Kind) {
  if (FError != 0)
    return false;
  if (FReleased) {
    // An error met while reading ahead is reported only after the entries read before it have been
    // handed out.
    if (FRestIndex == FRestKinds.size()) {
      FError = FRestError;
      return false;
    }
    Name = FRestNames.c_str() + FRestAt;
    Kind = FRestKinds[FRestIndex++];
    FRestAt += std::strlen(Name) + 1;
    return true;
  }
  if (FDir == nullptr)
    return false;
  for (;;) {
    // readdir returns null both at the end and on failure; clearing errno first is what tells them
    // apart.
    errno = 0;
    const dirent* entry = readdir(FDir);
    if (entry == nullptr) {
      FError = errno;
      return false;
    }
    if (IsDots(entry->d_name))
      continue;
    Name = entry->d_name;
    Kind = KindOfType(entry->d_type);
    return true;
  }
}

// The first call reads the remaining entries into memory and closes the directory; later calls
// just close an attached handle.
void TFolderListing::Release() {
  if (FReleased) {
    if (FHandle >= 0)
      close(FHandle);
    FHandle = -1;
    return;
  }
  FReleased = true;
  if (FDir == nullptr)
    return;
  while (FError == 0) {
    errno = 0;
    const dirent* entry = readdir(FDir);
    if (entry == nullptr) {
      FRestError = errno;
      break;
    }
    if (IsDots(entry->d_name))
      continue;
    // Names lie end to end, each closed by a zero byte, and match FRestKinds by position; Next
    // steps over them by length plus one.
    FRestNames.append(entry->d_name).push_back('\0');
    FRestKinds.push_back(KindOfType(entry->d_type));
  }
  closedir(FDir);
  FDir = nullptr;
}

// Takes ownership of Handle and closes the one attached before.
void TFolderListing::Attach(int Handle) {
  if (FHandle >= 0)
    close(FHandle);
  FHandle = Handle;
}

// Error must not be 0: it makes Next stop before it looks at the lists cleared here, whose read
// positions are not reset.
void TFolderListing::Abandon(int Error) {
  Release();
  FError = Error;
  FRestNames.clear();
  FRestKinds.clear();
}

TEntryKind EntryKindOfMode(unsigned Mode) {
  if (S_ISDIR(Mode))
    return ekFolder;
  if (S_ISREG(Mode))
    return ekFile;
  return ekOther;
}

TFileId FileIdOf(int Handle) {
  struct stat info {};
  if (fstat(Handle, &info) != 0)
    return {};
  return {info.st_dev, info.st_ino};
}

bool IsMountTop(int Handle) {
  struct statx attributes {};
  // The mask says whether the kernel reports this attribute at all; without that, a clear bit
  // would prove nothing.
  if (statx(Handle, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &attributes) == 0 &&
      (attributes.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    return (attributes.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Older kernels: the device changes at a mount, and "/" is its own parent.
  struct stat self {};
  struct stat parent {};
  if (fstat(Handle, &self) != 0 || fstatat(Handle, "..", &parent, 0) != 0)
    return false;
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// A relative XDG_DATA_HOME is ignored in favour of HOME. An empty id means no such folder was
// found; stat follows links, so a linked Trash gives its target's id.
TFileId HomeTrashId() {
  std::string folder;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    folder = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    folder = home;
    folder += "/.local/share";
  } else {
    return {};
  }
  folder += "/Trash";
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return {};
  return {info.st_dev, info.st_ino};
}

bool IsTrashFolder(std::string_view Name, bool InMountTop, const TFileId& Folder,
                   const TFileId& HomeTrash) {
  // The first test matters when no home trash is known: a folder whose own id could not be read
  // would otherwise equal the empty id.
  if (HomeTrash != TFileId{} && Folder == HomeTrash)
    return true;
  if (!InMountTop)
    return false;
  if (Name == ".Trash")
    return true;
  constexpr std::string_view userTrash = ".Trash-";
  // Needs at least one character after the prefix, and then digits alone: ".Trash-1000" matches,
  // ".Trash-" and ".Trash-old" do not.
  if (Name.size() <= userTrash.size() || Name.substr(0, userTrash.size()) != userTrash)
    return false;
  return std::all_of(Name.begin() + static_cast<std::ptrdiff_t>(userTrash.size()), Name.end(),
                     [](char C) { return C >= '0' && C <= '9'; });
}

} // namespace tallyra
