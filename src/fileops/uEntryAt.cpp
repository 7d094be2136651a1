#include "fileops/uEntryAt.h"

#include "storage/uSysIO.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace tallyra {

namespace {

TActHook ActHook;

constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The folder Relative names below the open folder Base, one name at a time: each opened
// with O_NOFOLLOW, so a link at any level stops the walk (ENOTDIR) instead of leading
// elsewhere.
int OpenFolderByNames(int Base, const std::string& Relative, TFd& Folder) {
  TFd current(::fcntl(Base, F_DUPFD_CLOEXEC, 0));
  if (current.Get() < 0)
    return errno;
  std::size_t start = 0;
  while (start < Relative.size()) {
    std::size_t end = Relative.find('/', start);
    if (end == std::string::npos)
      end = Relative.size();
    const std::string name = Relative.substr(start, end - start);
    start = end + 1;
    if (name.empty())
      continue;
    TFd next(::openat(current.Get(), name.c_str(), FolderFlags | O_NOFOLLOW));
    if (next.Get() < 0)
      return errno == ENOTDIR ? ELOOP : errno;
    current = std::move(next);
  }
  Folder = std::move(current);
  return 0;
}

// The same in one call where the kernel has openat2: no link, no magic link, nothing
// outside Base.
int OpenFolderBeneath(int Base, const std::string& Relative, TFd& Folder) {
  open_how how{};
  how.flags = FolderFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, Base, Relative.c_str(), &how, sizeof how);
  if (fd >= 0) {
    Folder = TFd(static_cast<int>(fd));
    return 0;
  }
  // An older kernel, or a sandbox that forbids the call.
  if (errno == ENOSYS || errno == EPERM || errno == E2BIG)
    return OpenFolderByNames(Base, Relative, Folder);
  return errno;
}

// Whether a relative path holds a "." or ".." step, which no path the walk made has.
bool HasDotStep(const std::string& Relative) {
  std::size_t start = 0;
  while (start <= Relative.size()) {
    std::size_t end = Relative.find('/', start);
    if (end == std::string::npos)
      end = Relative.size();
    const std::string_view name(Relative.data() + start, end - start);
    if (name == "." || name == "..")
      return true;
    start = end + 1;
  }
  return false;
}

} // namespace

std::int64_t StatNanoseconds(const struct timespec& Time) {
  return std::int64_t{Time.tv_sec} * 1'000'000'000 + Time.tv_nsec;
}

bool MatchesSeen(const struct stat& Info, const TSeenEntry& Seen) {
  const bool kind = Seen.Kind == TSeenEntry::Folder ? S_ISDIR(Info.st_mode) : S_ISREG(Info.st_mode);
  if (!kind)
    return false;
  if (Seen.Id != TFileId{} && TFileId{Info.st_dev, Info.st_ino} != Seen.Id)
    return false;
  if (Seen.Size >= 0 && Info.st_size != Seen.Size)
    return false;
  if (Seen.Time != 0 && StatNanoseconds(Info.st_mtim) != Seen.Time)
    return false;
  return Seen.Ctime == 0 || StatNanoseconds(Info.st_ctim) == Seen.Ctime;
}

std::int32_t RootOfPath(const std::vector<TScanRoot>& Roots, const std::string& Path) {
  std::int32_t best = -1;
  for (std::size_t i = 0; i < Roots.size(); ++i) {
    // The walked form ends with "/"; the search path itself counts too, with or without it.
    const std::string& root = Roots[i].Path;
    const std::size_t stem = root.size() - 1;
    if (!root.empty() && Path.size() >= stem && Path.compare(0, stem, root, 0, stem) == 0 &&
        (Path.size() == stem || Path[stem] == '/') &&
        (best < 0 || root.size() > Roots[static_cast<std::size_t>(best)].Path.size()))
      best = static_cast<std::int32_t>(i);
  }
  return best;
}

int TEntryAt::Reach(const TScanRoot& Root, const std::string& Path) {
  FParent = TFd();
  FName.clear();
  FPath = Path;
  if (Root.Path.empty() || Path.size() < Root.Path.size() - 1 ||
      Path.compare(0, Root.Path.size() - 1, Root.Path, 0, Root.Path.size() - 1) != 0)
    return EXDEV;
  if (Path.size() < Root.Path.size())
    return ReachRoot(Root); // the search path itself, named without its "/"
  std::string relative = Path.substr(Root.Path.size());
  while (!relative.empty() && relative.back() == '/')
    relative.pop_back();
  if (relative.empty())
    return ReachRoot(Root);
  if (relative.front() == '/' || HasDotStep(relative))
    return EXDEV;
  const std::size_t slash = relative.rfind('/');
  FName = slash == std::string::npos ? relative : relative.substr(slash + 1);
  // The search path as the walk opened it: a link the user typed in it is followed.
  TFd root(::open(Root.Path.c_str(), FolderFlags));
  if (root.Get() < 0)
    return errno;
  struct stat info {};
  if (::fstat(root.Get(), &info) != 0)
    return errno;
  if (TFileId{info.st_dev, info.st_ino} != Root.Id)
    return ChangedSinceListed;
  if (slash == std::string::npos) {
    FParent = std::move(root);
    return 0;
  }
  return OpenFolderBeneath(root.Get(), relative.substr(0, slash), FParent);
}

// The search path itself (an empty folder the user deletes): its canonical parent folder, as
// the user named the path, and the folder checked to be the one the walk held.
int TEntryAt::ReachRoot(const TScanRoot& Root) {
  const std::size_t slash = Root.Real.rfind('/');
  if (Root.Real.empty() || Root.Real == "/" || slash == std::string::npos)
    return EXDEV;
  FName = Root.Real.substr(slash + 1);
  const std::string parent = slash == 0 ? std::string("/") : Root.Real.substr(0, slash);
  TFd folder(::open(parent.c_str(), FolderFlags));
  if (folder.Get() < 0)
    return errno;
  struct stat info {};
  if (::fstatat(folder.Get(), FName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno;
  if (!S_ISDIR(info.st_mode) || TFileId{info.st_dev, info.st_ino} != Root.Id)
    return ChangedSinceListed;
  FParent = std::move(folder);
  return 0;
}

int TEntryAt::Stat(struct stat& Info) const {
  return ::fstatat(FParent.Get(), FName.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int TEntryAt::Check(const TSeenEntry& Seen, struct stat& Info) const {
  if (const int error = Stat(Info); error != 0)
    return error;
  return MatchesSeen(Info, Seen) ? 0 : ChangedSinceListed;
}

int TEntryAt::OpenRead(const struct stat& Info, TFd& Fd) const {
  TFd fd(::openat(FParent.Get(), FName.c_str(),
                  O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0)
    return errno == ELOOP ? ChangedSinceListed : errno;
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0)
    return errno;
  if (!S_ISREG(opened.st_mode) || opened.st_dev != Info.st_dev || opened.st_ino != Info.st_ino ||
      StatNanoseconds(opened.st_ctim) != StatNanoseconds(Info.st_ctim))
    return ChangedSinceListed;
  Fd = std::move(fd);
  return 0;
}

int TEntryAt::Unlink() const {
  return sysio::UnlinkAt(FParent.Get(), FName.c_str(), 0) == 0 ? 0 : errno;
}

int TEntryAt::RemoveFolder() const {
  return sysio::UnlinkAt(FParent.Get(), FName.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int TEntryAt::RenameNoReplace(const std::string& NewName) const {
  return RenameAtNoReplace(FParent.Get(), FName, FParent.Get(), NewName);
}

int RenameAtNoReplace(int FromFolder, const std::string& From, int ToFolder,
                      const std::string& To) {
  if (sysio::RenameAt(FromFolder, From.c_str(), ToFolder, To.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // A file system without the flag: a test for the name first, which leaves a short window
  // in which a name made by another process could be replaced.
  struct stat info {};
  if (::fstatat(ToFolder, To.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
    return EEXIST;
  return sysio::RenameAt(FromFolder, From.c_str(), ToFolder, To.c_str(), 0) == 0 ? 0 : errno;
}

TSeenFile SeenFile(const TSame& Row, const std::vector<TScanRoot>& Roots) {
  TSeenFile seen{Row.FileName, Row.Id, Row.ScanSize, Row.ScanTime, Row.ScanCtime, {}};
  std::int32_t root = Row.Root;
  if (root < 0 || static_cast<std::size_t>(root) >= Roots.size())
    root = RootOfPath(Roots, Row.FileName);
  if (root >= 0)
    seen.Root = Roots[static_cast<std::size_t>(root)];
  return seen;
}

int HoldSeen(const TSeenFile& Seen, THeldFile& Held) {
  if (const int error = Held.Entry.Reach(Seen.Root, Seen.Path); error != 0)
    return error;
  if (const int error = Held.Entry.Check(Seen.Entry(), Held.Info); error != 0)
    return error;
  return Held.Entry.OpenRead(Held.Info, Held.Fd);
}

int StillHeld(const THeldFile& Held) {
  const TSeenEntry seen{TSeenEntry::Regular,
                        {Held.Info.st_dev, Held.Info.st_ino},
                        Held.Info.st_size,
                        StatNanoseconds(Held.Info.st_mtim),
                        StatNanoseconds(Held.Info.st_ctim)};
  struct stat info {};
  if (const int error = Held.Entry.Check(seen, info); error != 0)
    return error;
  if (::fstat(Held.Fd.Get(), &info) != 0)
    return errno;
  return MatchesSeen(info, seen) ? 0 : ChangedSinceListed;
}

void SetActHook(TActHook Hook) {
  ActHook = std::move(Hook);
}

void RunActHook(const char* Moment, const std::string& Path) {
  if (ActHook)
    ActHook(Moment, Path);
}

} // namespace tallyra
