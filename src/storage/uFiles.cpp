/*
 * Works out where the program lives and keeps its data, converts paths between stored, absolute
 * and display forms, and lists, copies, renames, creates, reads and writes files. InitPaths has to
 * run first: it fills the shared folder variables and the environment table that ExpandPath and
 * CompactPath depend on, and FinalizePaths empties them again. Paths are kept as raw bytes in
 * std::string and turned into QString for messages, sorting and editing. System errors travel up
 * as errno values or false results and are reported through the log helpers, with a retry question
 * for copying, renaming and asking for a file size. Whole-file reads and writes go through TFile
 * in bounded blocks.
 */
#include "storage/uFiles.h"

#include "ProjectVersion.h"
#include "app/uProjectInfo.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uSysIO.h"
#include "text/uOutputFormat.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace tallyra {

// The folder variables end in "/", so a file name can be appended directly. TempFolder is the
// exception that can be empty after InitPaths, namely when PrivateTempFolder refuses the folder.
std::string StartFolder;
std::string ProgramFileName;
std::string ProgramFolder;
std::string ResourceFolder;
std::string GraphicsFolder;
std::string SoundsFolder;
std::string DataFolder;
std::string SystemFolder;
std::string WindowsFolder;
std::string ProgramFilesFolder;
std::string UserDataFolder;
std::string TempFolder;
std::string OptionsFileName;
std::string LogFileName;
// Recorded before InitPaths creates the folder, so false marks a run that started without one.
bool UserDataFolderExisted = false;
// A copy of the environment taken once by InitPaths; later changes to the process environment do
// not alter how paths expand or compact.
TEnvTable EnvTable;

namespace {

// Upper limit of the buffer in FileHoldsBytes, so comparing a large file does not load it whole.
constexpr std::int64_t CompareBlockSize = 131072;
// Whole-file transfers move at most this much per block transfer.
constexpr std::int64_t WholeFileBlock = 0x40000000;

// Uses stat, which follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& Path) {
  struct stat st {};
  return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty folder becomes "/", the root, so callers must not pass an empty text to mean "none".
std::string WithSlash(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/')
    Folder += '/';
  return Folder;
}

// Stops at one character so that the root stays "/": "/home/u//" gives "/home/u", but "//" gives
// "/".
std::string WithoutSlash(std::string Folder) {
  while (Folder.size() > 1 && Folder.back() == '/')
    Folder.pop_back();
  return Folder;
}

std::string Utf8(const QString& Text) {
  return Text.toUtf8().toStdString();
}

QString Quoted(const std::string& Path) {
  return QLatin1Char('"') + PathToText(Path) + QLatin1Char('"');
}

// An absolute folder from the environment, or the fallback.
std::string EnvFolder(const char* Name, const std::string& Fallback) {
  const char* value = std::getenv(Name);
  // An unset, empty or relative value gives the fallback; a relative one would otherwise depend on
  // the current folder.
  return value && value[0] == '/' ? WithoutSlash(value) : Fallback;
}

// Tries HOME, then the user database, then WindowsFolder. InitPaths must therefore set
// WindowsFolder before it calls this, or the last resort would be an unset variable.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/')
    return WithoutSlash(home);
  const passwd* user = ::getpwuid(::getuid());
  return user && user->pw_dir && user->pw_dir[0] == '/' ? WithoutSlash(user->pw_dir)
                                                        : WithoutSlash(WindowsFolder);
}

std::string CurrentFolder() {
  // With a null buffer getcwd allocates one of the needed size, which has to be released with
  // free, hence the deleter. When the current folder cannot be determined, the root stands in.
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string("/");
}

std::string ReadLink(const char* Path) {
  std::string target(256, '\0');
  // readlink neither ends the text with a NUL nor says that it was cut, so a result that fills the
  // buffer may be incomplete. A 255-byte target fits the first 256 bytes; a 256-byte one is read
  // again with 512.
  for (;;) {
    const ssize_t n = ::readlink(Path, target.data(), target.size());
    if (n < 0)
      return {};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The per-user temporary folder, made private, or empty when the folder that stands there is
// not this user's own private folder: files put into a folder that others can change could
// be read or swapped by them.
std::string PrivateTempFolder(const std::string& Folder) {
  // The closing slash has to go before lstat: with it, a link would be followed and the folder
  // behind it examined instead of the link itself.
  const std::string path = WithoutSlash(Folder);
  // Creating first and examining only on EEXIST leaves no gap between a check and the creation; a
  // folder made here has mode 0700 from the start.
  if (::mkdir(path.c_str(), 0700) == 0)
    return Folder;
  if (errno != EEXIST) {
    IOError(PathToText(path), static_cast<std::uint32_t>(errno));
    return {};
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    IOError(PathToText(path), static_cast<std::uint32_t>(errno));
    return {};
  }
  QString refusal;
  // lstat describes the entry itself, so a link fails the first test even when it points to a
  // folder. The mask 077 covers all group and other permissions: mode 0755 leaves 055 and is
  // refused, 0700 leaves 0.
  if (!S_ISDIR(st.st_mode))
    refusal = QStringLiteral("The temporary folder %1 is not a folder of its own; it is not used.");
  else if (st.st_uid != ::geteuid())
    refusal = QStringLiteral("The temporary folder %1 belongs to another user; it is not used.");
  else if (st.st_mode & 077)
    refusal = QStringLiteral("Other users have access to the temporary folder %1; it is not used.");
  if (refusal.isEmpty())
    return Folder;
  Error(refusal, {PathToText(path)});
  return {};
}

TEnvTable ReadEnvironment() {
  TEnvTable table;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    // Splits at the first "=", so "A=b=c" gives the name "A" and the value "b=c". An entry without
    // "=" is kept with an empty value, which ExpandEnvNames treats like an unknown name.
    const std::size_t equal = text.find('=');
    if (equal == std::string::npos)
      table.emplace_back(text, std::string());
    else
      table.emplace_back(text.substr(0, equal), text.substr(equal + 1));
  }
  return table;
}

// The variables whose values are folded back into %NAME% form: the user's folders, never
// ones that change during a session (PWD, OLDPWD).
bool IsFolderVariable(const std::string& Name) {
  static const char* const names[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                      "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR",
                                      "TMPDIR"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return Name == n; });
}

// Whether Value is Text's leading folder: whole components only.
bool LeadingFolder(const std::string& Text, const std::string& Value) {
  // Value must not be empty, because back() is called on it; InsertEnvNames passes at least two
  // characters. With the value "/home/u", the texts "/home/u" and "/home/u/x" match, while
  // "/home/user" does not, as the character after the prefix is no slash.
  if (Text.compare(0, Value.size(), Value) != 0)
    return false;
  return Value.back() == '/' || Text.size() == Value.size() || Text[Value.size()] == '/';
}

// Changes A to Z only, independent of the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
char AsciiLower(char C) {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

std::string AsciiLower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](char c) { return AsciiLower(c); });
  return Text;
}

// Position of the "." that starts the extension of the name part, or npos.
std::size_t ExtensionDot(const std::string& FileName) {
  const std::size_t slash = FileName.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = FileName.rfind('.');
  // The comparison with nameStart rules out two kinds of dots: one in a folder part, as in
  // "/a.b/c" (dot at 2, name at 5), and one that begins the name, as in ".profile". For "x.tar.gz"
  // the last dot counts.
  return dot == std::string::npos || dot <= nameStart ? std::string::npos : dot;
}

// ---- Listing ----

enum class TEntryKind { Other, File, Folder, LinkedFolder };

struct TEntry {
  std::string Name;
  TEntryKind Kind;
};

struct TListing {
  bool SubFolders;
  bool Folders;
  bool Files;
  std::vector<std::string> Extensions; // "." + lower-case extension
};

TEntryKind KindOf(int FolderHandle, const dirent& Entry) {
  // The type delivered by readdir saves a stat call for most entries. Only links, whose target
  // matters, and file systems that report no type need the slower path below.
  switch (Entry.d_type) {
  case DT_REG:
    return TEntryKind::File;
  case DT_DIR:
    return TEntryKind::Folder;
  case DT_LNK:
  case DT_UNKNOWN:
    break;
  default:
    return TEntryKind::Other;
  }
  struct stat st {};
  // The first look does not follow links, because a linked folder must be told from a real one:
  // WalkUnsorted descends into Folder entries only, so a link back to a parent cannot cause an
  // endless walk.
  if (::fstatat(FolderHandle, Entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return TEntryKind::Other;
  if (S_ISREG(st.st_mode))
    return TEntryKind::File;
  if (S_ISDIR(st.st_mode))
    return TEntryKind::Folder;
  // A link counts as what it points to; a linked folder is listed but never walked.
  if (!S_ISLNK(st.st_mode) || ::fstatat(FolderHandle, Entry.d_name, &st, 0) != 0)
    return TEntryKind::Other;
  if (S_ISREG(st.st_mode))
    return TEntryKind::File;
  return S_ISDIR(st.st_mode) ? TEntryKind::LinkedFolder : TEntryKind::Other;
}

// The visible files and folders of one folder in the file system's order. A failure is
// reported for the folder; the entries read until then stay.
std::vector<TEntry> ReadFolder(const std::string& Folder) {
  std::vector<TEntry> entries;
  DIR* dir = ::opendir(Folder.c_str());
  if (!dir) {
    IOError(PathToText(Folder), static_cast<std::uint32_t>(errno));
    return entries;
  }
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart; it
    // must be cleared before each call, since KindOf may have left a value there.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0)
        IOError(PathToText(Folder), static_cast<std::uint32_t>(errno));
      break;
    }
    if (entry->d_name[0] == '.') // hidden, and "." and ".."
      continue;
    // Runs while the folder is still open, since the entry is looked up relative to its handle.
    // The name is copied into the list because readdir may reuse its buffer on the next call.
    const TEntryKind kind = KindOf(::dirfd(dir), *entry);
    if (kind != TEntryKind::Other)
      entries.push_back({entry->d_name, kind});
  }
  ::closedir(dir);
  return entries;
}

bool ExtensionListed(const std::string& Name, const std::vector<std::string>& Extensions) {
  if (Extensions.empty())
    return true;
  // WalkUnsorted passes folder names with their closing "/", which count as having no extension;
  // with a non-empty list they do not match.
  const std::size_t dot = Name.empty() || Name.back() == '/' ? std::string::npos : Name.rfind('.');
  if (dot == std::string::npos)
    return false;
  // Compares the last extension with its dot, in lower case: "Photo.JPG" gives ".jpg", matching
  // the form ListFolder builds. The match is exact, so "x.tar.gz" is found by "gz" and not by
  // "tar.gz".
  const std::string extension = AsciiLower(Name.substr(dot));
  return std::find(Extensions.begin(), Extensions.end(), extension) != Extensions.end();
}

// Prefix is the path below Root, either empty or ending in "/". With Root "/d/" and Prefix "a/",
// the folder "/d/a/" is read and its file "b" is added as "a/b". A folder's own name is added
// before the names inside it.
void WalkUnsorted(TFileNames& Names, std::int32_t& Count, const std::string& Root,
                  const std::string& Prefix, const TListing& Listing) {
  // ReadFolder has closed its handle before the loop begins, so deep recursion does not hold one
  // open folder per level.
  for (const TEntry& entry : ReadFolder(Root + Prefix)) {
    const bool isFile = entry.Kind == TEntryKind::File;
    const std::string name = isFile ? entry.Name : entry.Name + "/";
    if ((isFile ? Listing.Files : Listing.Folders) && ExtensionListed(name, Listing.Extensions))
      AppendGrow(Names, Count, Listing.SubFolders ? Prefix + name : name);
    if (Listing.SubFolders && entry.Kind == TEntryKind::Folder)
      WalkUnsorted(Names, Count, Root, Prefix + name, Listing);
  }
}

// Sorts the top level only, files and folders mixed. What lies inside a folder follows directly
// after it, in the file system's order, through WalkUnsorted.
void WalkSorted(TFileNames& Names, std::int32_t& Count, const std::string& Root,
                const TListing& Listing) {
  std::vector<TEntry> entries;
  for (TEntry& entry : ReadFolder(Root)) {
    // Unwanted files are dropped before sorting. Folders stay in regardless of the filter, because
    // they may still have to be walked even if they are not listed themselves.
    if (entry.Kind != TEntryKind::File ||
        (Listing.Files && ExtensionListed(entry.Name, Listing.Extensions)))
      entries.push_back(std::move(entry));
  }
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  collator.setIgnorePunctuation(false);
  // The names are converted once, and indexes are sorted instead of the entries, so a comparison
  // needs no conversion. The stable sort keeps the file system's order for names the collator
  // holds equal.
  std::vector<QString> keys;
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys.push_back(PathToText(entries[i].Name));
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return collator.compare(keys[a], keys[b]) < 0;
  });
  for (const std::size_t i : order) {
    const TEntry& entry = entries[i];
    if (entry.Kind == TEntryKind::File) {
      AppendGrow(Names, Count, entry.Name);
      continue;
    }
    if (Listing.Folders)
      AppendGrow(Names, Count, entry.Name + "/");
    if (Listing.SubFolders && entry.Kind == TEntryKind::Folder)
      WalkUnsorted(Names, Count, Root, entry.Name + "/", Listing);
  }
}

// ---- Copying and renaming ----

int CopyContent(int In, int Out) {
  constexpr std::size_t blockSize = 131072;
  const std::unique_ptr<char[]> block(new char[blockSize]);
  for (;;) {
    const ssize_t n = sysio::Read(In, block.get(), blockSize);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return errno;
    if (n == 0)
      return 0;
    // A write may accept fewer bytes than offered, so the rest is offered again from where it
    // stopped. A result of 0 is turned into EIO, as repeating it could loop forever.
    for (ssize_t done = 0; done < n;) {
      const ssize_t written =
          sysio::Write(Out, block.get() + done, static_cast<std::size_t>(n - done));
      if (written < 0 && errno == EINTR)
        continue;
      if (written <= 0)
        return written < 0 ? errno : EIO;
      done += written;
    }
  }
}

// One copy attempt; the error code, or 0.
int CopyOnce(const std::string& Source, const std::string& Dest, bool FailIfExists) {
  // O_NONBLOCK keeps the open from waiting for a writer when Source is a named pipe; the type
  // check that follows then refuses it with EINVAL.
  const int in = sysio::Open(Source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0)
    return errno;
  struct stat src {};
  if (::fstat(in, &src) != 0 || !S_ISREG(src.st_mode)) {
    const int error = S_ISDIR(src.st_mode) ? EISDIR : EINVAL;
    ::close(in);
    return error;
  }
  // Has to come before the open with O_TRUNC, which would already have emptied the source.
  // Comparing device and inode also recognises hard links, symbolic links and other spellings of
  // the same path.
  struct stat dst {};
  if (::stat(Dest.c_str(), &dst) == 0) {
    // Copying a file onto itself would empty it.
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
      ::close(in);
      return FailIfExists ? EEXIST : EINVAL;
    }
    // A read-only target is replaced all the same.
    if (!FailIfExists && S_ISREG(dst.st_mode) && !(dst.st_mode & S_IWUSR))
      (void)::chmod(Dest.c_str(), dst.st_mode | S_IWUSR);
  }
  // O_EXCL leaves the existence check to the open itself, so a file that appears after the stat
  // above still gives EEXIST. A new file starts with mode 0600 and gets the source's permissions
  // only once its content is complete.
  const int out = sysio::Open(
      Dest.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | (FailIfExists ? O_EXCL : 0), 0600);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  struct stat created {};
  // If fstat fails, created stays zeroed and does not count as a regular file, so the cleanup at
  // the end leaves Dest alone.
  int error = ::fstat(out, &created) != 0 ? errno : !S_ISREG(created.st_mode) ? EINVAL : 0;
  if (error == 0)
    error = CopyContent(in, out);
  if (error == 0) {
    (void)::fchmod(out, src.st_mode & 07777);
    // Passes on the source's write time and leaves the access time unchanged. Like the
    // permissions, this is best effort: a failure does not fail the copy.
    const struct timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
    (void)::futimens(out, times);
  }
  // Some file systems report a failed write only on close, so its result counts too. An earlier
  // error is kept, as it is the closer cause.
  if (::close(out) != 0 && errno != EINTR && error == 0)
    error = errno;
  ::close(in);
  // Removes a cut copy. An existing target was already emptied by O_TRUNC, so no old content is
  // lost here; with FailIfExists this point is reached only for a file this call created.
  if (error != 0 && S_ISREG(created.st_mode))
    (void)::unlink(Dest.c_str());
  return error;
}

// On a file system that ignores case, "a.txt" and "A.txt" are the same entry, and a rename that
// refuses existing targets would fail on a mere change of case. Only ASCII letters are treated as
// equal.
bool SameFileOtherCase(const std::string& Source, const std::string& Dest) {
  struct stat a {};
  struct stat b {};
  return Source != Dest && AsciiLower(Source) == AsciiLower(Dest) &&
         ::lstat(Source.c_str(), &a) == 0 && ::lstat(Dest.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A rename that never replaces Dest. File systems without RENAME_NOREPLACE get a hard
// link and an unlink, which fail just as surely when Dest exists.
int RenameNoReplace(const std::string& Source, const std::string& Dest) {
  if (SameFileOtherCase(Source, Dest))
    return sysio::Rename(Source.c_str(), Dest.c_str()) == 0 ? 0 : errno;
  if (sysio::RenameNoReplace(Source.c_str(), Dest.c_str()) == 0)
    return 0;
  const int error = errno;
  // EINVAL and ENOSYS say that the flag or the call is not supported; any other error is a real
  // answer about this rename and is returned without trying the link.
  if (error != EINVAL && error != ENOSYS)
    return error;
  // When the link fails for a reason other than an existing Dest, the first error is returned, not
  // that of the substitute.
  if (sysio::Link(Source.c_str(), Dest.c_str()) != 0)
    return errno == EEXIST ? EEXIST : error;
  // Until the unlink succeeds the file has both names. If it fails, the new name is taken back, so
  // a failed rename leaves the file under its old name.
  if (sysio::Unlink(Source.c_str()) != 0) {
    const int unlinkError = errno;
    (void)::unlink(Dest.c_str());
    return unlinkError;
  }
  return 0;
}

} // namespace

// ---- Names ----

void InitPaths(const std::string& ProgramFile) {
  // A second call changes nothing as long as ProgramFileName is set; FinalizePaths clears it and
  // so allows a new start.
  if (!ProgramFileName.empty())
    return;
  StartFolder = WithSlash(CurrentFolder());
  // /proc/self/exe is the kernel's link to the running program. If it cannot be read the name
  // stays empty, and StartFolder serves as the program folder.
  ProgramFileName = ProgramFile.empty() ? ReadLink("/proc/self/exe") : ProgramFile;
  ProgramFolder = ExtractFilePath(ProgramFileName);
  if (ProgramFolder.empty())
    ProgramFolder = StartFolder;
  ResourceFolder = ResourceFolderFor(ProgramFolder);
  GraphicsFolder = ResourceFolder + "Graphics/";
  SoundsFolder = ResourceFolder + "Sounds/";
  DataFolder = ProgramFolder + "Data/";
  SystemFolder = "/usr/bin/";
  WindowsFolder = "/";
  ProgramFilesFolder = "/opt/";

  const std::string internalName = Utf8(ProjectInfo(piInternalName));
  const std::string companyName = Utf8(ProjectInfo(piCompanyName));
  // The user id in the name gives each user a separate folder below a shared /tmp: for user 1000
  // the name ends in "-1000/".
  TempFolder = PrivateTempFolder(EnvFolder("TMPDIR", "/tmp") + "/_" + internalName + "-" +
                                 std::to_string(::geteuid()) + "/");
  UserDataFolder = EnvFolder("XDG_CONFIG_HOME", HomeFolder() + "/.config") + "/" + companyName +
                   "/" + internalName + "/";
  // The check has to precede the creation, or the flag would be true in every run that can create
  // the folder.
  UserDataFolderExisted = IsFolder(UserDataFolder);
  if (!UserDataFolderExisted)
    (void)CreateFolderPath(UserDataFolder);
  EnvTable = ReadEnvironment();

  const std::string optionsName = internalName + ".ini";
  // An options file beside the program makes the installation portable: options and log then stay
  // in the program folder instead of the user's configuration folder.
  const bool portable = IsRegularFile(ProgramFolder + optionsName);
  const std::string optionsFolder = portable ? ProgramFolder : UserDataFolder;
  OptionsFileName = optionsFolder + optionsName;
  LogFileName = optionsFolder + "Log/" + internalName + ".log";
}

void FinalizePaths() {
  for (std::string* name :
       {&StartFolder, &ProgramFileName, &ProgramFolder, &ResourceFolder, &GraphicsFolder,
        &SoundsFolder, &DataFolder, &SystemFolder, &WindowsFolder, &ProgramFilesFolder,
        &UserDataFolder, &TempFolder, &OptionsFileName, &LogFileName})
    name->clear();
  UserDataFolderExisted = false;
  EnvTable.clear();
}

// Set by the build and appended directly to the program folder, so it has to be relative to that
// folder.
const char* const InstalledResourcePath = TALLYRA_INSTALLED_RESOURCES;

// The subfolder "Graphics" tells whether the resources lie beside the program. If neither place is
// found, Folder itself is returned, so the result is still usable as a prefix.
std::string ResourceFolderFor(const std::string& Folder) {
  if (IsFolder(Folder + "Graphics"))
    return Folder;
  // Canonical, so that the folders shown and logged read /usr/share/tallyra/, not
  // /usr/bin/../share/tallyra/.
  const std::string installed = Folder + InstalledResourcePath;
  if (IsFolder(installed))
    return WithSlash(LongPathName(installed));
  return Folder;
}

// Meant for display: bytes that are not valid UTF-8 become replacement characters, so the text may
// not lead back to the file. PathToEditText is the form that can be turned back.
QString PathToText(const std::string& Path) {
  return QString::fromUtf8(Path.data(), static_cast<qsizetype>(Path.size()));
}

namespace {

// The length of the valid UTF-8 sequence at Text[At], 0 when there is none (overlong forms,
// surrogates and values beyond U+10FFFF are not valid).
std::size_t Utf8SequenceLength(const std::string& Text, std::size_t At) {
  const auto byte = [&Text](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char first = byte(At);
  if (first < 0x80)
    return 1;
  std::size_t length = 0;
  // These limits apply to the second byte only; later bytes always range from 80 to BF. E0 needs
  // at least A0 and F0 at least 90, or a shorter form would exist; ED ends at 9F to leave out
  // surrogates, and F4 at 8F to stay within U+10FFFF.
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    low = first == 0xE0 ? 0xA0 : 0x80;
    high = first == 0xED ? 0x9F : 0xBF;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    low = first == 0xF0 ? 0x90 : 0x80;
    high = first == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and this check also keeps the loop below
  // from reading past the end.
  if (At + length > Text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = byte(At + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
      return 0;
  }
  return length;
}

int HexDigit(QChar C) {
  if (C >= QLatin1Char('0') && C <= QLatin1Char('9'))
    return C.unicode() - '0';
  if (C >= QLatin1Char('a') && C <= QLatin1Char('f'))
    return C.unicode() - 'a' + 10;
  if (C >= QLatin1Char('A') && C <= QLatin1Char('F'))
    return C.unicode() - 'A' + 10;
  return -1;
}

} // namespace

bool IsValidUtf8(const std::string& Text) {
  for (std::size_t i = 0; i < Text.size();) {
    const std::size_t length = Utf8SequenceLength(Text, i);
    if (length == 0)
      return false;
    i += length;
  }
  return true;
}

// Uses lstat, so a link whose target is gone still counts: the name is taken.
bool PathEntryExists(const std::string& Path) {
  struct stat st {};
  return !Path.empty() && ::lstat(Path.c_str(), &st) == 0;
}

// Writes what an edit field cannot hold in a form that EditTextToPath reads back. An invalid byte
// FF becomes "\xFF", a line feed "\x0A", and a backslash is doubled so that a name containing
// "\x41" literally is not mistaken for an escape.
QString PathToEditText(const std::string& Path) {
  static const char* const digits = "0123456789ABCDEF";
  std::string text;
  text.reserve(Path.size());
  for (std::size_t i = 0; i < Path.size();) {
    const auto byte = static_cast<unsigned char>(Path[i]);
    const std::size_t length = Utf8SequenceLength(Path, i);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      text += digits[byte >> 4];
      text += digits[byte & 0x0F];
      // After an invalid byte only that byte is skipped, so a valid character right behind it is
      // still recognised.
      ++i;
    } else if (byte == '\\') {
      text += "\\\\";
      ++i;
    } else {
      text.append(Path, i, length);
      i += length;
    }
  }
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Reverses PathToEditText. A backslash that begins neither "\\" nor "\x" with two hex digits
// stands for itself, so "a\b" typed by hand keeps its backslash.
std::string EditTextToPath(const QString& Text) {
  std::string path;
  path.reserve(static_cast<std::size_t>(Text.size()));
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text.at(i);
    if (c == QLatin1Char('\\') && i + 1 < Text.size()) {
      if (Text.at(i + 1) == QLatin1Char('\\')) {
        path += '\\';
        ++i;
        continue;
      }
      // "\x00" stays text: a path never holds a NUL, and one would cut it short.
      const int value = Text.at(i + 1) == QLatin1Char('x') && i + 3 < Text.size() &&
                                HexDigit(Text.at(i + 2)) >= 0 && HexDigit(Text.at(i + 3)) >= 0
                            ? HexDigit(Text.at(i + 2)) * 16 + HexDigit(Text.at(i + 3))
                            : 0;
      if (value != 0) {
        // Adds one raw byte, which need not be valid UTF-8 on its own; that is why the path is
        // built as bytes. The index moves by 3 and the loop adds 1, which passes all four
        // characters of "\x41".
        path += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    // A character outside the basic plane is two UTF-16 units: both go together.
    const qsizetype units =
        c.isHighSurrogate() && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate() ? 2 : 1;
    path += Text.mid(i, units).toStdString();
    i += units - 1;
  }
  return path;
}

// Asks the kernel for the present path of an open folder, which stays right after the folder was
// renamed. Fallback is used when the link cannot be read, fills the whole buffer, is not absolute
// or names a removed folder. Unlike the folder variables, the result has no closing slash, except
// for the root.
std::string FolderPathOf(int Handle, const std::string& Fallback) {
  const std::string link = "/proc/self/fd/" + std::to_string(Handle);
  std::string path(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
  std::string folder = Fallback;
  if (length > 0 && static_cast<std::size_t>(length) < path.size() && path[0] == '/') {
    path.resize(static_cast<std::size_t>(length));
    // A removed folder reads "... (deleted)": no path names it any more.
    if (!path.ends_with(" (deleted)"))
      folder = path;
  }
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

// Keeps the closing slash, so this part and that of ExtractFileName joined give Path again. A bare
// name has an empty path part.
std::string ExtractFilePath(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// An absolute path is taken as it stands, never searched for %NAME%: so every absolute
// path, also one whose names hold "%", is its own stored form.
std::string ExpandPath(const std::string& Path) {
  if (Path.empty())
    return ProgramFolder;
  if (Path.front() == '/')
    return Path;
  // The result may be absolute through a variable, as with "%HOME%/x". Anything still relative is
  // taken from the program folder, not from the current folder, so stored names do not depend on
  // where the program was started.
  const std::string expanded = ExpandEnvNames(Path);
  if (!expanded.empty() && expanded.front() == '/')
    return expanded;
  return ProgramFolder + expanded;
}

// A shorter form is used only when it expands back to exactly this path; otherwise (the
// rest of the path holds a %NAME% that would be expanded) the path stays as it is.
std::string CompactPath(const std::string& Path) {
  if (Path.empty() || Path.front() != '/')
    return Path;
  // The program folder is tried first. With ProgramFolder "/opt/t/", the path "/opt/t/Data/x"
  // becomes "Data/x", and "/opt/t/" itself becomes empty, which ExpandPath turns back into the
  // program folder. "/opt/t/%HOME%/x" would shorten to "%HOME%/x" and expand elsewhere, so it
  // stays whole.
  std::string candidate = StripProgramFolder(Path);
  if (candidate == Path)
    candidate = InsertEnvNames(Path);
  return ExpandPath(candidate) == Path ? candidate : Path;
}

std::string StripProgramFolder(const std::string& Path) {
  // ProgramFolder ends in "/", so a plain prefix comparison already stops at a whole folder name.
  if (ProgramFolder.empty() || Path.compare(0, ProgramFolder.size(), ProgramFolder) != 0)
    return Path;
  return Path.substr(ProgramFolder.size());
}

std::string ExpandEnvNames(const std::string& Text) {
  return ExpandEnvNames(Text, EnvTable);
}

std::string ExpandEnvNames(const std::string& Text, const TEnvTable& Table) {
  std::string result = Text;
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = result.find('%', from);
    if (open == std::string::npos)
      break;
    const std::size_t close = result.find('%', open + 1);
    if (close == std::string::npos)
      break;
    const std::string name = result.substr(open + 1, close - open - 1);
    std::string value;
    if (!name.empty()) {
      const auto entry =
          std::find_if(Table.begin(), Table.end(), [&](const auto& e) { return e.first == name; });
      if (entry != Table.end())
        value = entry->second;
    }
    // An unknown, empty or nameless variable leaves the text alone, and its closing "%" may open
    // the next name. In "50% of %HOME%" the first pair encloses " of "; the search resumes at the
    // second "%" and then finds HOME.
    if (value.empty()) {
      from = close;
      continue;
    }
    result.replace(open, close - open + 1, value);
    // Continues behind the inserted value, so a "%" inside a value is not expanded in turn and the
    // loop must come to an end.
    from = open + value.size();
  }
  return result;
}

std::string InsertEnvNames(const std::string& Text) {
  return InsertEnvNames(Text, EnvTable);
}

// The longest matching folder wins, the first in the table on a tie. With HOME=/home/u and
// XDG_CONFIG_HOME=/home/u/.config, "/home/u/.config/x" becomes "%XDG_CONFIG_HOME%/x". The size
// check leaves out "/", which would match every absolute path.
std::string InsertEnvNames(const std::string& Text, const TEnvTable& Table) {
  const std::pair<std::string, std::string>* best = nullptr;
  for (const auto& entry : Table) {
    const std::string& value = entry.second;
    if (value.size() < 2 || value.front() != '/' || !IsFolderVariable(entry.first) ||
        !LeadingFolder(Text, value))
      continue;
    if (!best || value.size() > best->second.size())
      best = &entry;
  }
  if (!best)
    return Text;
  return "%" + best->first + "%" + Text.substr(best->second.size());
}

bool UpperFolder(std::string& Folder) {
  if (Folder.size() < 2)
    return false;
  // Starts at the last but one character, so a closing slash is passed over: "/a/b/" gives "/a/",
  // and so does "/a/b". For "/", or a name without a slash before its last character, the folder
  // stays unchanged and the result is false.
  for (std::size_t i = Folder.size() - 1; i-- > 0;) {
    if (Folder[i] == '/') {
      Folder.resize(i + 1);
      return true;
    }
  }
  return false;
}

std::string UpperFolderOf(const std::string& Folder) {
  std::string result = Folder;
  (void)UpperFolder(result);
  return result;
}

// Shortens the path one level at a time until a folder exists; for a file this gives the folder
// that holds it. UpperFolder returning false at the root ends the loop.
std::string NearestExistingFolder(const std::string& Path) {
  std::string folder = LongPathName(ExpandPath(Path));
  while (!IsFolder(folder) && UpperFolder(folder)) {
  }
  return folder;
}

// Resolves links, "." and ".." through realpath, which needs the path to exist; otherwise Path
// comes back unchanged. realpath drops a closing slash, so it is put back to keep the folder form.
std::string LongPathName(const std::string& Path) {
  if (Path.empty() || Path.front() != '/')
    return Path;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(Path.c_str(), nullptr), &std::free);
  if (!real)
    return Path;
  std::string result(real.get());
  if (Path.back() == '/')
    result = WithSlash(result);
  return result;
}

// Paths that cannot be resolved are compared as text. As LongPathName keeps a closing slash, both
// paths should be given in the same form: "/a" and "/a/" count as different.
bool SamePath(const std::string& A, const std::string& B) {
  return LongPathName(A) == LongPathName(B);
}

std::string RemoveFileExt(const std::string& FileName) {
  const std::size_t dot = ExtensionDot(FileName);
  return dot == std::string::npos ? FileName : FileName.substr(0, dot);
}

// "/a/x.txt" with "_1" gives "/a/x_1.txt"; a name without an extension gets the text at its end.
std::string InsertBeforeExt(const std::string& FileName, const std::string& Text) {
  std::string result = FileName;
  const std::size_t dot = ExtensionDot(FileName);
  result.insert(dot == std::string::npos ? result.size() : dot, Text);
  return result;
}

// Anything that is not a folder counts, including devices; a link whose target is missing does
// not.
bool FileExistsExpanded(const std::string& Path) {
  struct stat st {};
  return ::stat(ExpandPath(Path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExistsExpanded(const std::string& Path) {
  return IsFolder(ExpandPath(Path));
}

// ---- Listing ----

void ListFolder(TFileNames& Names, std::int32_t& Count, const std::string& Path, bool Sorted,
                bool SubFolders, bool Folders, bool Files,
                const std::vector<std::string>& Extensions) {
  // Extensions are given without a dot and turned once into the ".ext" form that ExtensionListed
  // compares. Names and Count are passed on as received, not reset here.
  TListing listing{SubFolders, Folders, Files, {}};
  for (const std::string& extension : Extensions) {
    // Built in place: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + std::string&&.
    std::string dotted(1, '.');
    dotted += AsciiLower(extension);
    listing.Extensions.push_back(std::move(dotted));
  }
  const std::string root = WithSlash(ExpandPath(Path));
  if (Sorted)
    WalkSorted(Names, Count, root, listing);
  else
    WalkUnsorted(Names, Count, root, {}, listing);
  if (MainLogEnabled(mlDebug))
    MainLogAdd(NumToText(Count, 0, ofDisplay) + QStringLiteral(" files found in folder ") +
                   PathToText(Path) + QLatin1Char('.'),
               mlDebug);
}

// ---- File operations ----

bool CopyFileLogged(const std::string& Source, const std::string& Dest, bool FailIfExists) {
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Copy file ") + Quoted(Source) + QStringLiteral(" to ") +
                   Quoted(Dest),
               mlDebug);
  // Each round is a complete new CopyOnce, so a retry starts from the beginning. The loop ends
  // with success or when ErrorRetry answers false.
  for (;;) {
    const int error = CopyOnce(Source, Dest, FailIfExists);
    if (error == 0)
      return true;
    if (!ErrorRetry(ErrorCodeToStr(static_cast<std::uint32_t>(error)) +
                    QStringLiteral("\nDuring copying file \n") + PathToText(Source) +
                    QStringLiteral("\nto\n") + PathToText(Dest)))
      return false;
  }
}

bool RenameFileLogged(const std::string& Source, const std::string& Dest, bool ReplaceExisting) {
  for (;;) {
    int error = 0;
    // A plain rename replaces an existing Dest in one step. Without ReplaceExisting, an existing
    // Dest gives EEXIST and so reaches the same retry question.
    if (ReplaceExisting)
      error = sysio::Rename(Source.c_str(), Dest.c_str()) == 0 ? 0 : errno;
    else
      error = RenameNoReplace(Source, Dest);
    if (error == 0)
      return true;
    if (!ErrorRetry(ErrorCodeToStr(static_cast<std::uint32_t>(error)) + QLatin1Char('\n') +
                    PathToText(Source) + QLatin1Char('\n') + PathToText(Dest)))
      return false;
  }
}

bool DeleteFileLogged(const std::string& FileName) {
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Delete file ") + Quoted(FileName), mlDebug);
  // unlink removes a link itself, not the file it points to, and does not remove folders.
  if (sysio::Unlink(FileName.c_str()) == 0)
    return true;
  IOError(PathToText(FileName), static_cast<std::uint32_t>(errno));
  return false;
}

// An existing folder is a success, which lets CreateFolderPath call this for every level. Mode
// 0777 is narrowed by the process's umask.
bool CreateFolder(const std::string& Folder) {
  if (Folder.empty())
    return false;
  if (IsFolder(Folder))
    return true;
  if (sysio::Mkdir(Folder.c_str(), 0777) == 0)
    return true;
  IOError(PathToText(Folder), static_cast<std::uint32_t>(errno));
  return false;
}

bool CreateFolderPath(const std::string& Folder) {
  // The search starts at 1 to pass over the root slash. For "/a/b/c" it creates "/a/", "/a/b/"
  // and, after the loop, "/a/b/c"; the first failure ends it, since deeper levels could not be
  // created either.
  for (std::size_t slash = Folder.find('/', 1); slash != std::string::npos;
       slash = Folder.find('/', slash + 1)) {
    if (!CreateFolder(Folder.substr(0, slash + 1)))
      return false;
  }
  return CreateFolder(Folder);
}

// Returns -1 once no retry is wanted, which callers must tell apart from the size 0 of an empty
// file.
std::int64_t HandleFileSize(int Handle) {
  for (;;) {
    struct stat st {};
    if (::fstat(Handle, &st) == 0)
      return st.st_size;
    if (!ErrorRetry(ErrorCodeToStr(static_cast<std::uint32_t>(errno))))
      return -1;
  }
}

bool GetFileTimes(const std::string& Name, TFileTime& Creation, TFileTime& LastAccess,
                  TFileTime& LastWrite) {
  // Cleared first, so after a failure the caller finds three zeros, not old values.
  Creation = LastAccess = LastWrite = 0;
  // statx is used because stat does not deliver a creation time. The times come out as nanoseconds
  // since 1970.
  struct statx sx {};
  if (::statx(AT_FDCWD, Name.c_str(), AT_STATX_SYNC_AS_STAT,
              STATX_BTIME | STATX_ATIME | STATX_MTIME, &sx) != 0) {
    IOError(PathToText(Name), static_cast<std::uint32_t>(errno));
    return false;
  }
  auto nanoseconds = [](const statx_timestamp& t) {
    return static_cast<TFileTime>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  // Not every file system keeps a creation time; the mask tells whether one was delivered, and
  // without it Creation stays 0.
  if (sx.stx_mask & STATX_BTIME)
    Creation = nanoseconds(sx.stx_btime);
  LastAccess = nanoseconds(sx.stx_atime);
  LastWrite = nanoseconds(sx.stx_mtime);
  return true;
}

TFileTime GetLastWriteTime(const std::string& Name) {
  TFileTime creation = 0;
  TFileTime lastAccess = 0;
  TFileTime lastWrite = 0;
  (void)GetFileTimes(Name, creation, lastAccess, lastWrite);
  return lastWrite;
}

TDateTime FileTimeToLocalDateTime(TFileTime FileTime) {
  // 0 stands for "no time", as GetFileTimes leaves it after a failure, and is not shown as a
  // moment in 1970.
  if (FileTime == 0)
    return 0;
  // Whole milliseconds, rounded down also before 1970.
  std::int64_t ms = FileTime / 1'000'000;
  // Integer division cuts towards zero, which would round times before 1970 up. For -1,500,000 ns
  // it gives -1 with the remainder -500,000, so one more is taken off: -2 ms.
  if (FileTime % 1'000'000 < 0)
    --ms;
  return DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
}

// ---- Whole files ----

namespace {

// Reads the rest of an open file's content.
bool ReadContent(TFile& File, QByteArray& Data) {
  Data.resize(static_cast<qsizetype>(File.FileSize()));
  // BlockRead takes a 32-bit count, so larger contents are read in blocks of at most 1 GiB.
  for (std::int64_t done = 0; done < Data.size();) {
    const std::int64_t n = std::min<std::int64_t>(Data.size() - done, WholeFileBlock);
    if (!File.BlockRead(Data.data() + done, static_cast<std::uint32_t>(n)))
      return false;
    done += n;
  }
  return true;
}

} // namespace

bool ReadFileBytes(const std::string& FileName, QByteArray& Data) {
  Data.clear();
  TFile file;
  if (!file.Open(FileName, fmReadOnly))
    return false;
  const bool read = ReadContent(file, Data);
  // Close stands first so that the file is closed even when reading failed; with the operands
  // swapped, && would skip it.
  return file.Close() && read;
}

bool WriteFileBytes(const std::string& FileName, const QByteArray& Data) {
  return WriteFileBytes(FileName, Data.constData(), Data.size());
}

bool WriteFileBytes(const std::string& FileName, const void* Buf, std::int64_t Count) {
  TFile file;
  file.SetCharset(fcAnsi);
  if (!file.Open(FileName, fmRewrite))
    return false;
  const auto* bytes = static_cast<const char*>(Buf);
  bool written = true;
  // Stops at the first failed block. With Count 0 no block is written, yet the file is still
  // opened and truncated, which leaves it empty.
  for (std::int64_t done = 0; written && done < Count;) {
    const std::int64_t n = std::min(Count - done, WholeFileBlock);
    written = file.BlockWrite(bytes + done, static_cast<std::uint32_t>(n));
    done += n;
  }
  written = written && file.Truncate();
  // A failed write must not replace the file with a cut copy, nor leave one beside it.
  if (!written) {
    file.Discard();
    return false;
  }
  return file.Close();
}

bool ReadFileText(const std::string& FileName, QString& Text) {
  Text.clear();
  TFile file;
  if (!file.Open(FileName, fmReadOnly))
    return false;
  QByteArray data;
  (void)ReadContent(file, data);
  (void)file.Close();
  // A detected UTF-8 or UTF-16LE set is used for decoding; any other is read as fcAnsi.
  Text = file.Charset() == fcUTF8 || file.Charset() == fcUTF16LE
             ? DecodeFileText(data, file.Charset())
             : DecodeFileText(data, fcAnsi);
  return true;
}

// An empty result can mean an empty file or one that could not be opened; the overload with a bool
// result tells them apart.
QString ReadFileText(const std::string& FileName) {
  QString text;
  (void)ReadFileText(FileName, text);
  return text;
}

QByteArray EncodeText(const QString& Text, TFileCharset Charset) {
  if (CharsetConverted(Charset))
    return EncodeFileText(Text, Charset);
  Warning(QStringLiteral("Unsupported charset."));
  return {};
}

bool WriteFileText(const std::string& FileName, const QString& Text, bool Append,
                   TFileCharset Charset) {
  // An unsupported set would leave only its prefix in place of the content.
  if (!CharsetConverted(Charset)) {
    Warning(QStringLiteral("Unsupported charset."));
    return false;
  }
  const QByteArray data = EncodeFileText(Text, Charset);
  // A rewrite that would change nothing is skipped, so the file keeps its write time. Appending
  // must not take this way, as the same text may be added again on purpose.
  if (!Append && FileHoldsBytes(FileName, data))
    return true;
  TFile file;
  file.SetCharset(Charset);
  if (!file.Open(FileName, Append ? fmAppend : fmRewrite))
    return false;
  // The data was already encoded for the comparison above, so it goes out as it is; a second
  // conversion would garble it.
  if (!file.WriteNoConversion(data)) {
    // Appending keeps what is in the file; a rewrite leaves the old file and no cut copy.
    file.Discard();
    return false;
  }
  return file.Close();
}

bool FileHoldsBytes(const std::string& FileName, const QByteArray& Data) {
  // A missing file is an ordinary "no" here, so it is sorted out before Open is tried.
  if (!IsRegularFile(ExpandPath(FileName)))
    return false;
  TFile file;
  if (!file.Open(FileName, fmReadOnly))
    return false;
  // Different sizes settle the answer without reading. For equal sizes the loop stops at the first
  // block that differs or cannot be read; two empty contents count as the same.
  bool same = file.FileSize() == Data.size();
  QByteArray block(static_cast<qsizetype>(std::min<std::int64_t>(Data.size(), CompareBlockSize)),
                   Qt::Uninitialized);
  for (qsizetype done = 0; same && done < Data.size();) {
    const qsizetype n = std::min<qsizetype>(Data.size() - done, CompareBlockSize);
    same =
        file.BlockRead(block.data(), static_cast<std::uint32_t>(n)) &&
        std::memcmp(block.constData(), Data.constData() + done, static_cast<std::size_t>(n)) == 0;
    done += n;
  }
  (void)file.Close();
  return same;
}

// ---- Filters ----

QString FileFilter(const QString& Description, const QStringList& Extensions) {
  // An extension that contains a dot is taken as a finished pattern, others get "*." in front.
  // "Text" with "txt" and "log" gives "Text (*.txt;*.log)|*.txt;*.log".
  QStringList patterns;
  for (const QString& extension : Extensions)
    patterns << (extension.contains(QLatin1Char('.')) ? extension
                                                      : QStringLiteral("*.") + extension);
  const QString joined = patterns.join(QLatin1Char(';'));
  return Description + QStringLiteral(" (") + joined + QStringLiteral(")|") + joined;
}

QString AllFilesFilter() {
  return FileFilter(QStringLiteral("All Files"), {QStringLiteral("*")});
}

QString TextFileFilter() {
  return FileFilter(QStringLiteral("Text file"), {QStringLiteral("txt")});
}

QString SoundFileFilter() {
  return FileFilter(QStringLiteral("Sound Wave"), {QStringLiteral("wav")});
}

QString MultiFileFilter(const QStringList& Extensions, const QStringList& Descriptions,
                        bool AllFiles) {
  QString result;
  // A combined entry makes sense only for two or more extensions and comes first: "txt" and "csv"
  // give "Any (txt, csv)|*.txt;*.csv|".
  if (Extensions.size() >= 2) {
    QStringList patterns;
    for (const QString& extension : Extensions)
      patterns << QStringLiteral("*.") + extension;
    result = QStringLiteral("Any (") + Extensions.join(QStringLiteral(", ")) +
             QStringLiteral(")|") + patterns.join(QLatin1Char(';')) + QLatin1Char('|');
  }
  for (qsizetype i = 0; i < Extensions.size(); ++i) {
    // Descriptions may be shorter than Extensions; the missing ones are left empty. Each entry
    // closes with "|" so that the next can follow, which means the result ends in "|" when
    // AllFiles is false and there are extensions.
    const QString description = i < Descriptions.size() ? Descriptions.at(i) : QString();
    result += description + QStringLiteral(" (*.") + Extensions.at(i) + QStringLiteral(")|*.") +
              Extensions.at(i) + QLatin1Char('|');
  }
  if (AllFiles)
    result += AllFilesFilter();
  return result;
}

} // namespace tallyra
