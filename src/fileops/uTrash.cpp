/*
 * Moves a file or an empty folder into a trash folder on its own device by renaming it, and reads
 * back the info files that describe trashed items. A path is first resolved to a TItem, whose
 * device then selects either the home trash or one at the top of the item's mount. MoveItem then
 * tries one name after another until TrashAs succeeds or meets an error other than a taken name.
 * The info file is created before the item moves, because its exclusive creation is what reserves
 * the name. Failures travel back as text in Reason rather than as exceptions or questions.
 */
#include "fileops/uTrash.h"

#include "fileops/uEntryAt.h"
#include "fileops/uFd.h"
#include "i18n/uDictionary.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

namespace {

[[nodiscard]] QString SystemReason(int Error) {
  return ErrorCodeToStr(static_cast<std::uint32_t>(Error));
}

[[nodiscard]] QString NotARealFolder(const std::string& Folder) {
  return ReplaceParam(Translate(QStringLiteral("The trash folder %1 is not a real folder.")),
                      {PathToText(Folder)});
}

void LogDebug(const QString& Line) {
  if (MainLogEnabled(mlDebug))
    MainLogAdd(Line, mlDebug);
}

// $XDG_DATA_HOME when it is absolute, else ~/.local/share; ending with "/".
[[nodiscard]] std::string DataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored as if it were unset, so the trash location does not depend on the
  // current folder.
  if (data != nullptr && data[0] == '/')
    return std::string(data) + "/";
  std::string home;
  // HOME comes before the password database; if neither gives a folder, home stays empty and the
  // result is "/.local/share/".
  if (const char* value = std::getenv("HOME"); value != nullptr && value[0] == '/')
    home = value;
  else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir)
    home = entry->pw_dir;
  return home + "/.local/share/";
}

[[nodiscard]] std::string HomeTrashFolder() {
  return DataHome() + "Trash/";
}

// Drops one closing "/", but leaves "/" itself alone, since an empty path would name nothing.
[[nodiscard]] std::string WithoutSlash(const std::string& Folder) {
  return Folder.size() > 1 && Folder.back() == '/' ? Folder.substr(0, Folder.size() - 1) : Folder;
}

// Other covers a symbolic link, a plain file, a folder of another user when ownership is asked
// for, and any lookup error except ENOENT.
enum class TFolderState : std::uint8_t { Missing, Real, Other };

// What stands at Folder, without following a last link; Owner: whether it must be ours.
[[nodiscard]] TFolderState FolderState(const std::string& Folder, bool Owner) {
  struct stat info {};
  // The closing "/" has to go first: lstat on "x/" would follow a link named x and report its
  // target as a real folder.
  if (::lstat(WithoutSlash(Folder).c_str(), &info) != 0)
    return errno == ENOENT ? TFolderState::Missing : TFolderState::Other;
  if (!S_ISDIR(info.st_mode) || (Owner && info.st_uid != ::getuid()))
    return TFolderState::Other;
  return TFolderState::Real;
}

// Makes a missing folder with mode 0700; true when it is (now) a real folder, and ours when
// Owner. Error receives the errno of a failed mkdir.
[[nodiscard]] bool MakePrivateFolder(const std::string& Folder, bool Owner, int& Error) {
  Error = 0;
  // Creating first and checking only on EEXIST leaves no gap in which another process could make
  // the folder between a check and the mkdir.
  if (::mkdir(WithoutSlash(Folder).c_str(), 0700) == 0) {
    LogDebug(QStringLiteral("Create folder ") + PathToText(Folder));
    return true;
  }
  if (errno != EEXIST) {
    Error = errno;
    return false;
  }
  // Error is still 0 here, which tells the caller that something unsuitable stands at Folder
  // rather than that mkdir failed.
  return FolderState(Folder, Owner) == TFolderState::Real;
}

// Checks, and with Create makes, a trash folder with its files/ and info/ folders.
[[nodiscard]] bool PrepareTrashFolder(const std::string& Trash, bool Owner, bool Create,
                                      QString& Reason) {
  // The trash folder comes first because the other two are made inside it.
  for (const std::string& folder : {Trash, Trash + "files/", Trash + "info/"}) {
    // Ownership is asked of the trash folder alone; files/ and info/ only have to be real folders.
    const bool owner = Owner && folder == Trash;
    const TFolderState state = FolderState(folder, owner);
    if (state == TFolderState::Other) {
      Reason = NotARealFolder(folder);
      return false;
    }
    if (state == TFolderState::Missing) {
      // A check without Create ends at the first missing level: when files/ is missing, info/ is
      // not looked at.
      if (!Create)
        return true; // the levels below will be made with it
      int error = 0;
      if (!MakePrivateFolder(folder, owner, error)) {
        Reason = error != 0 ? SystemReason(error) : NotARealFolder(folder);
        return false;
      }
    }
  }
  return true;
}

// The device of the home trash, or of the nearest existing folder it would be made in.
[[nodiscard]] bool HomeTrashDevice(dev_t& Device) {
  std::string folder = HomeTrashFolder();
  struct stat info {};
  if (::lstat(WithoutSlash(folder).c_str(), &info) == 0) {
    Device = info.st_dev;
    return true;
  }
  while (UpperFolder(folder)) {
    // stat follows links here, as creating the folders would. With /home/u present but no .local
    // in it, the climb passes share/ and .local/ and takes the device of /home/u/.
    if (::stat(folder.c_str(), &info) == 0) {
      Device = info.st_dev;
      return true;
    }
  }
  return false;
}

// Makes the missing levels of the data folder above the home trash (mode 0700, as the XDG
// base folders are made).
[[nodiscard]] bool MakeDataHome(int& Error) {
  Error = 0;
  const std::string data = DataHome();
  std::string folder = "/";
  // Each "/" after the root ends one level, so "/home/u/.local/share/" tries /home, /home/u,
  // /home/u/.local and /home/u/.local/share in that order. The closing "/" from DataHome is what
  // gets the last level made.
  for (std::size_t i = 1; i < data.size(); ++i) {
    if (data[i] != '/')
      continue;
    folder = data.substr(0, i);
    // EEXIST counts as success without a look at what exists; if it is a plain file, the next
    // mkdir below it fails and reports the error.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      Error = errno;
      return false;
    }
  }
  return true;
}

[[nodiscard]] TTrashPlace HomeTrash(bool Create) {
  TTrashPlace place;
  place.HomeTrash = true;
  place.TrashFolder = HomeTrashFolder();
  int error = 0;
  // The data folders are made only when the trash itself is missing and Create is set; a mere
  // query leaves the disk unchanged.
  if (Create && FolderState(place.TrashFolder, false) == TFolderState::Missing &&
      !MakeDataHome(error)) {
    place.Reason = SystemReason(error);
    return place;
  }
  place.Ok = PrepareTrashFolder(place.TrashFolder, false, Create, place.Reason);
  return place;
}

// The item as the trash needs it: its real folder (links on the way to it resolved) and
// its name.
struct TItem {
  std::string Folder; // canonical, ending with "/"
  std::string Name;
  // Filled without following a last link, so a symbolic link is described as itself. st_dev
  // selects the trash and st_mode decides whether the emptiness check applies.
  struct stat Info {};
  QString Reason;
};

// Resolves links in the folder part only, never in the last name: trashing a symbolic link moves
// the link and leaves its target in place. On false, Item.Reason holds the text to show.
[[nodiscard]] bool LocateItem(const std::string& Path, TItem& Item) {
  std::string path = Path;
  // "dir/" must become "dir": otherwise the name part would be empty and a last link would be
  // followed.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  const std::string name = ExtractFileName(path);
  if (path.empty() || path == "/" || name.empty() || name == "." || name == "..") {
    Item.Reason = Translate(QStringLiteral("Only files and empty folders go to the trash."));
    return false;
  }
  std::string folder = ExtractFilePath(path);
  if (folder.empty())
    folder = ".";
  // With a null buffer realpath allocates the result, so it is copied and then released with free.
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) {
    Item.Reason = SystemReason(errno);
    return false;
  }
  Item.Folder = real;
  std::free(real);
  if (Item.Folder.back() != '/')
    Item.Folder += '/';
  Item.Name = name;
  if (::lstat((Item.Folder + Item.Name).c_str(), &Item.Info) != 0) {
    Item.Reason = SystemReason(errno);
    return false;
  }
  return true;
}

// The top folder of the mount that holds Item: the highest folder above it on its device.
[[nodiscard]] std::string TopDirOf(const TItem& Item) {
  // For an item in /mnt/disk/a/b/ with a mount at /mnt/disk, top climbs to /mnt/disk/a/ and
  // /mnt/disk/, then stops because /mnt/ is on another device.
  std::string top = Item.Folder;
  std::string up = top;
  while (UpperFolder(up)) {
    struct stat info {};
    if (::lstat(up.c_str(), &info) != 0 || info.st_dev != Item.Info.st_dev)
      break;
    top = up;
  }
  return top;
}

[[nodiscard]] TTrashPlace PlaceFor(const TItem& Item, bool Create) {
  dev_t home = 0;
  // The home trash serves every item on its device; other items need a trash on their own mount,
  // because a rename cannot cross file systems.
  if (HomeTrashDevice(home) && home == Item.Info.st_dev)
    return HomeTrash(Create);
  // An item whose device differs from that of its folder is itself the root of a mount. A folder
  // that can no longer be examined gets the same answer.
  struct stat folder {};
  if (::lstat(Item.Folder.c_str(), &folder) != 0 || folder.st_dev != Item.Info.st_dev) {
    TTrashPlace place;
    place.Reason = SystemReason(EBUSY); // a mount point cannot be renamed away
    return place;
  }
  return TopDirTrash(TopDirOf(Item), Create);
}

// False also means that the folder could not be opened or read as a folder, so an unreadable one
// is treated as not empty and stays where it is.
[[nodiscard]] bool FolderIsEmpty(int Parent, const std::string& Name) {
  const int fd = ::openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  // After success the stream owns fd and closedir closes it; fd is closed directly only when
  // fdopendir fails.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

// The name of the Number-th attempt (1: the item's own name), cut so that the info file's
// name fits NAME_MAX; a cut never splits a UTF-8 sequence.
[[nodiscard]] std::string TrashName(const std::string& Name, int Number) {
  const std::string suffix = Number == 1 ? std::string() : "." + std::to_string(Number);
  // With a NAME_MAX of 255, the 10 bytes of ".trashinfo" leave 245 for the first attempt and 243
  // for the second, which also carries ".2".
  const std::size_t room = NAME_MAX - std::char_traits<char>::length(".trashinfo") - suffix.size();
  std::string base = Name;
  if (base.size() > room) {
    std::size_t cut = room;
    // base[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx), the
    // cut moves back to the lead byte, so the whole character goes: a two-byte character at 244
    // and 245 turns a cut of 245 into 244.
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
      --cut;
    base.resize(cut);
  }
  return base + suffix;
}

// Local time without a zone, in the form 2001-02-03T04:05:06, which ReadTrashInfo parses as an ISO
// date.
[[nodiscard]] std::string DeletionDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// write may take only part of the data, so the loop continues from done. An interrupted call is
// repeated, while a result of 0 counts as failure and cannot make the loop spin.
[[nodiscard]] bool WriteAll(int Fd, const std::string& Data) {
  std::size_t done = 0;
  while (done < Data.size()) {
    const ssize_t n = ::write(Fd, Data.data() + done, Data.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Borrowed descriptors of files/, info/ and the folder that holds the item; whoever opened them
// closes them, after the last attempt.
struct TTrashFolders {
  int Files = -1;
  int Info = -1;
  int Item = -1;
};

// NameTaken makes MoveItem try the next number; Failed ends the move with the reason already set.
enum class TAttempt : std::uint8_t { Done, NameTaken, Failed };

// One attempt under one name: reserve the info file, write it, move the item.
[[nodiscard]] TAttempt TrashAs(const TTrashFolders& Folders, const TItem& Item,
                               const std::string& Name, const std::string& Content,
                               QString& Reason) {
  const std::string info = Name + ".trashinfo";
  // O_EXCL makes check and creation one step, so two processes trashing items of the same name
  // cannot both get this info file.
  const int fd = ::openat(Folders.Info, info.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST)
      return TAttempt::NameTaken;
    Reason = SystemReason(errno);
    return TAttempt::Failed;
  }
  const bool written = WriteAll(fd, Content);
  // Saved at once because close may overwrite errno.
  const int writeError = errno;
  // The result of close counts too, since some file systems report a failed write only there. An
  // incomplete info file is removed and the item has not been touched yet.
  if (::close(fd) != 0 || !written) {
    Reason = SystemReason(written ? errno : writeError);
    (void)::unlinkat(Folders.Info, info.c_str(), 0);
    return TAttempt::Failed;
  }
  // The move must not replace anything in files/. If it fails, the info file just reserved is
  // removed again, so that no entry describes an item that never arrived.
  const int error = RenameAtNoReplace(Folders.Item, Item.Name, Folders.Files, Name);
  if (error == 0)
    return TAttempt::Done;
  (void)::unlinkat(Folders.Info, info.c_str(), 0);
  if (error == EEXIST)
    return TAttempt::NameTaken; // a file left in files/ without its info file
  Reason = SystemReason(error);
  return TAttempt::Failed;
}

// Without its trailing "/": a path ending in "/" follows a last link despite O_NOFOLLOW.
[[nodiscard]] int OpenFolder(const std::string& Folder) {
  return ::open(WithoutSlash(Folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The Path value: absolute for the home trash, relative to the top folder otherwise.
[[nodiscard]] std::string StoredPath(const TTrashPlace& Place, const TItem& Item) {
  // With the top folder /mnt/disk/, the item /mnt/disk/a/x is stored as "a/x", which stays valid
  // when the disk is mounted elsewhere. A path that does not start with the top folder is stored
  // whole.
  const std::string path = Item.Folder + Item.Name;
  if (Place.HomeTrash || Place.TopDir.empty() ||
      path.compare(0, Place.TopDir.size(), Place.TopDir) != 0)
    return path;
  return path.substr(Place.TopDir.size());
}

TTrashResult MoveItem(const TItem& Item, int ItemFolder);

} // namespace

// Tries two places in turn: for user id 1000 on /mnt/disk these are .Trash/1000/ and then
// .Trash-1000/. The shared .Trash is used only if it already exists and passes the checks; it is
// not created here.
TTrashPlace TopDirTrash(const std::string& TopDir, bool Create) {
  TTrashPlace place;
  place.TopDir = TopDir.empty() || TopDir.back() == '/' ? TopDir : TopDir + "/";
  const std::string uid = std::to_string(::getuid());
  const std::string shared = place.TopDir + ".Trash";
  struct stat info {};
  // lstat shows a link as a link, so a .Trash that points elsewhere is passed over. The sticky bit
  // is required because without it users with write access to .Trash could rename or remove each
  // other's folders.
  if (::lstat(shared.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode))
      LogDebug(PathToText(shared) + QStringLiteral(" is skipped: it is a symbolic link."));
    else if (!S_ISDIR(info.st_mode))
      LogDebug(PathToText(shared) + QStringLiteral(" is skipped: it is not a folder."));
    else if ((info.st_mode & S_ISVTX) == 0)
      LogDebug(PathToText(shared) + QStringLiteral(" is skipped: it lacks the sticky bit."));
    else {
      place.TrashFolder = shared + "/" + uid + "/";
      if (PrepareTrashFolder(place.TrashFolder, true, Create, place.Reason)) {
        place.Ok = true;
        return place;
      }
      LogDebug(PathToText(place.TrashFolder) + QStringLiteral(" is skipped: ") + place.Reason);
    }
  }
  place.TrashFolder = place.TopDir + ".Trash-" + uid + "/";
  // Drops the reason left by a refused shared trash, so that the result speaks only of the second
  // place.
  place.Reason.clear();
  place.Ok = PrepareTrashFolder(place.TrashFolder, true, Create, place.Reason);
  // Without Create, PrepareTrashFolder also accepts a missing folder. Whether it could be made
  // depends on the top folder, so write and search permission are tested there.
  if (place.Ok && !Create && FolderState(place.TrashFolder, true) == TFolderState::Missing &&
      ::access(place.TopDir.c_str(), W_OK | X_OK) != 0) {
    place.Ok = false;
    place.Reason = SystemReason(errno);
  }
  if (!place.Ok)
    LogDebug(PathToText(place.TrashFolder) + QStringLiteral(" is skipped: ") + place.Reason);
  return place;
}

// Answers where Path would go without creating any folder; MoveToTrash repeats the choice with
// creation allowed.
TTrashPlace TrashPlaceFor(const std::string& Path) {
  TItem item;
  if (!LocateItem(Path, item)) {
    TTrashPlace place;
    place.Reason = item.Reason;
    return place;
  }
  return PlaceFor(item, false);
}

TTrashResult MoveToTrash(const std::string& Path) {
  TItem item;
  if (!LocateItem(Path, item)) {
    TTrashResult result;
    result.Reason = item.Reason;
    return result;
  }
  // The folder stays open during the whole move, so the emptiness check and the rename act on the
  // same folder even if its path changes meanwhile.
  const TFd folder(OpenFolder(item.Folder));
  return MoveItem(item, folder.Get());
}

// The status, the emptiness check and the rename go through the entry's already open parent
// folder. The folder text serves to choose the trash and to write the original path.
TTrashResult MoveToTrashAt(const TEntryAt& Entry) {
  TItem item;
  item.Name = Entry.Name();
  item.Folder = FolderPathOf(Entry.Parent(), WithoutSlash(ExtractFilePath(Entry.Path())));
  if (item.Folder.back() != '/')
    item.Folder += '/';
  if (const int error = Entry.Stat(item.Info); error != 0) {
    TTrashResult result;
    result.Reason = SystemReason(error);
    return result;
  }
  return MoveItem(item, Entry.Parent());
}

namespace {

TTrashResult MoveItem(const TItem& Item, int ItemFolder) {
  TTrashResult result;
  const TItem& item = Item;
  // Checked before PlaceFor, which may create folders, so a refused item leaves no new trash
  // behind.
  if (S_ISDIR(item.Info.st_mode) && !FolderIsEmpty(ItemFolder, item.Name)) {
    result.Reason = Translate(QStringLiteral("Only files and empty folders go to the trash."));
    return result;
  }
  const TTrashPlace place = PlaceFor(item, true);
  if (!place.Ok) {
    result.Reason =
        place.Reason.isEmpty()
            ? Translate(QStringLiteral("No trash folder can be used on this file system."))
            : place.Reason;
    return result;
  }
  if (ItemFolder < 0) {
    result.Reason = SystemReason(errno);
    return result;
  }
  const TFd files(OpenFolder(place.TrashFolder + "files/"));
  const TFd info(OpenFolder(place.TrashFolder + "info/"));
  if (files.Get() < 0 || info.Get() < 0) {
    result.Reason = SystemReason(errno);
    return result;
  }
  // Built once for all attempts: it records the original path, whatever name the item gets in the
  // trash. Escaping also turns a line break in a file name into %0A, which keeps Path on one line.
  const std::string content = "[Trash Info]\nPath=" + EscapeTrashPath(StoredPath(place, item)) +
                              "\nDeletionDate=" + DeletionDateNow() + "\n";
  const TTrashFolders folders{files.Get(), info.Get(), ItemFolder};
  // Attempts for "a.txt" are "a.txt", "a.txt.2", "a.txt.3" and so on. A name is passed over when
  // either its info file or its entry in files/ exists.
  for (int number = 1; number < INT_MAX; ++number) {
    const std::string name = TrashName(item.Name, number);
    switch (TrashAs(folders, item, name, content, result.Reason)) {
    case TAttempt::Done:
      result.Ok = true;
      result.TrashedAs = place.TrashFolder + "files/" + name;
      result.InfoFile = place.TrashFolder + "info/" + name + ".trashinfo";
      LogDebug(QStringLiteral("Trash ") + PathToText(item.Folder + item.Name) +
               QStringLiteral(" as ") + PathToText(result.TrashedAs));
      return result;
    case TAttempt::Failed:
      return result;
    case TAttempt::NameTaken:
      break;
    }
  }
  result.Reason = SystemReason(EEXIST);
  return result;
}

} // namespace

// Links are resolved when the folder exists, otherwise the plain path is given. The result has no
// closing "/", the form InTrashFolder needs for its second argument.
std::string HomeTrashPath() {
  std::unique_ptr<char, decltype(&std::free)> real(
      ::realpath(WithoutSlash(HomeTrashFolder()).c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : WithoutSlash(HomeTrashFolder());
}

// Compares text only and does not touch the disk, so both paths should be written in the same
// form, with links resolved alike. The trash folder itself gives false; only what lies below it
// counts.
bool InTrashFolder(const std::string& Path, const std::string& HomeTrash) {
  // The "/" after the prefix is required so that a sibling such as "Trash2/a" does not match
  // "Trash". An empty HomeTrash skips this test.
  if (!HomeTrash.empty() && Path.size() > HomeTrash.size() &&
      Path.compare(0, HomeTrash.size(), HomeTrash) == 0 && Path[HomeTrash.size()] == '/')
    return true;
  for (std::size_t at = Path.find("/.Trash"); at != std::string::npos;
       at = Path.find("/.Trash", at + 1)) {
    // 7 is the length of "/.Trash". From there "/.Trash/" and "/.Trash-1000/" match, while
    // "/.Trash-/", "/.Trash-x/" and "/.Trashes/" do not, and the search goes on further along the
    // path.
    std::size_t end = at + 7;
    if (end < Path.size() && Path[end] == '-') {
      const std::size_t digits = end + 1;
      end = digits;
      while (end < Path.size() && Path[end] >= '0' && Path[end] <= '9')
        ++end;
      if (end == digits)
        continue;
    }
    if (end < Path.size() && Path[end] == '/')
      return true;
  }
  return false;
}

// Works byte by byte, so UTF-8 text becomes one escape per byte: "é" gives %C3%A9 and a space
// gives %20. "/" is kept, which leaves the folder structure readable.
std::string EscapeTrashPath(const std::string& Path) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string result;
  result.reserve(Path.size());
  for (const char c : Path) {
    // Made unsigned because a negative char would give a negative index into Hex.
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') ||
                      std::string_view("-_.!~*'()/").find(c) != std::string_view::npos;
    if (kept) {
      result += c;
    } else {
      result += '%';
      result += Hex[byte >> 4];
      result += Hex[byte & 0x0F];
    }
  }
  return result;
}

// Accepts hex digits of either case. A "%" without two hex digits after it is copied as it stands,
// so "100%" and "%zz" come through unchanged.
std::string UnescapeTrashPath(const std::string& Text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return -1;
  };
  std::string result;
  result.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '%' && i + 2 < Text.size() && digit(Text[i + 1]) >= 0 &&
        digit(Text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A; the two digits are then skipped.
      result += static_cast<char>(digit(Text[i + 1]) * 16 + digit(Text[i + 2]));
      i += 2;
    } else {
      result += Text[i];
    }
  }
  return result;
}

// Ok stays false when the file cannot be opened or has no Path line in its [Trash Info] group. A
// missing or unreadable date does not affect Ok.
TTrashInfo ReadTrashInfo(const std::string& InfoFile) {
  TTrashInfo result;
  std::ifstream in(InfoFile, std::ios::binary);
  if (!in)
    return result;
  bool inGroup = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Any other group header switches reading off again, so keys of foreign groups and lines
      // before the first header are ignored.
      inGroup = line == "[Trash Info]";
      continue;
    }
    if (!inGroup)
      continue;
    // The first Path line wins, and likewise the first non-empty date; later repeats are ignored.
    if (line.rfind("Path=", 0) == 0 && !result.Ok) {
      result.StoredPath = UnescapeTrashPath(line.substr(5));
      result.Ok = true;
    } else if (line.rfind("DeletionDate=", 0) == 0 && result.DeletionDateText.empty()) {
      result.DeletionDateText = line.substr(13);
    }
  }
  if (!result.Ok)
    return result;
  result.OriginalPath = result.StoredPath;
  if (result.StoredPath.empty() || result.StoredPath.front() != '/') {
    // info/ lies in $topdir/.Trash-$uid/ or in $topdir/.Trash/$uid/.
    const std::string trash = UpperFolderOf(ExtractFilePath(InfoFile));
    // From /mnt/disk/.Trash-1000/info/ the trash is .Trash-1000/ and one step up gives /mnt/disk/.
    // From /mnt/disk/.Trash/1000/info/ the trash is 1000/, one step up is .Trash/, and a second
    // step is needed to reach /mnt/disk/.
    std::string top = UpperFolderOf(trash);
    if (ExtractFileName(WithoutSlash(trash)).rfind(".Trash-", 0) != 0)
      top = UpperFolderOf(top);
    result.OriginalPath = top + result.StoredPath;
  }
  // Text that is not an ISO date gives an invalid QDateTime, while DeletionDateText keeps what the
  // file said.
  result.DeletionDate =
      QDateTime::fromString(QString::fromLatin1(result.DeletionDateText), Qt::ISODate);
  return result;
}

} // namespace tallyra
