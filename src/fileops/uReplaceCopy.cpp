#include "fileops/uReplaceCopy.h"

#include "fileops/uFd.h"
#include "fileops/uTrash.h"
#include "i18n/uDictionary.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"
#include "storage/uSysIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tallyra {

namespace {

constexpr int ReadFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

[[nodiscard]] QString SystemReason(int Error) {
  return ErrorCodeToStr(static_cast<std::uint32_t>(Error));
}

[[nodiscard]] QString DifferentContent() {
  return Translate(QStringLiteral("The contents differ."));
}

// Reads up to Size bytes at Offset, fewer only at the end of the file; -1 on an error.
[[nodiscard]] ssize_t ReadBlock(int Fd, char* Buffer, std::size_t Size, off_t Offset) {
  std::size_t done = 0;
  while (done < Size) {
    const ssize_t n = ::pread(Fd, Buffer + done, Size - done, Offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return -1;
    if (n == 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Compares two open files block by block from the start to the end of both.
[[nodiscard]] bool SameContent(int A, int B, QString& Reason) {
  std::vector<char> a(ScanBufferSize);
  std::vector<char> b(ScanBufferSize);
  for (off_t offset = 0;; offset += ScanBufferSize) {
    const ssize_t na = ReadBlock(A, a.data(), a.size(), offset);
    const ssize_t nb = na < 0 ? 0 : ReadBlock(B, b.data(), b.size(), offset);
    if (na < 0 || nb < 0) {
      Reason = SystemReason(errno);
      return false;
    }
    if (na != nb || std::memcmp(a.data(), b.data(), static_cast<std::size_t>(na)) != 0) {
      Reason = DifferentContent();
      return false;
    }
    if (na < static_cast<ssize_t>(a.size()))
      return true;
  }
}

[[nodiscard]] TReplaceResult Refuse(TReplaceRefusal Refusal, const QString& Reason, int Error = 0) {
  return {false, Refusal, Reason, Error, false, 0, {}};
}

// A system call that failed, named by its error.
[[nodiscard]] TReplaceResult Failed(int Error) {
  return Refuse(TReplaceRefusal::SystemError, SystemReason(Error), Error);
}

[[nodiscard]] TReplaceResult ReadOnlyFolder() {
  return Refuse(
      TReplaceRefusal::ReadOnlyFolder,
      Translate(QStringLiteral("The folder is read-only: no temporary file can be made in it.")));
}

// A name in the copy's folder that no entry holds, for attempt Number.
[[nodiscard]] std::string TemporaryName(int Number) {
  return ".tallyra-replace-" + std::to_string(::getpid()) + "-" + std::to_string(Number);
}

constexpr int TemporaryAttempts = 1000;

// Whether a failure to make a name in Folder means the folder takes no new names: no write
// permission, a read-only mount, or a folder marked immutable (EPERM, which other file
// systems also give for a link they cannot make, so the mark itself is asked).
[[nodiscard]] bool FolderRefusesNames(int Error, int Folder) {
  if (Error == EACCES || Error == EROFS)
    return true;
  if (Error != EPERM)
    return false;
  const TFd folder(::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  return folder.Get() >= 0 && ::ioctl(folder.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & FS_IMMUTABLE_FL) != 0;
}

[[nodiscard]] TReplaceResult Replaced() {
  return {true, TReplaceRefusal::None, {}, 0, false, 0, {}};
}

// A folder on the way that is a link now (ELOOP) is a change of the tree since the scan.
[[nodiscard]] TReplaceResult CopyChanged(int Error) {
  if (Error == ChangedSinceListed || Error == ELOOP)
    return Refuse(TReplaceRefusal::CopyChanged,
                  Translate(QStringLiteral("The copy changed after the scan.")));
  return Refuse(TReplaceRefusal::CopyChanged, SystemReason(Error), Error);
}

[[nodiscard]] TReplaceResult KeptChanged(int Error) {
  if (Error == ChangedSinceListed || Error == ELOOP)
    return Refuse(TReplaceRefusal::KeptChanged,
                  Translate(QStringLiteral("The kept file changed after the scan.")));
  return Refuse(TReplaceRefusal::KeptChanged, SystemReason(Error), Error);
}

[[nodiscard]] TReplaceResult CrossDevice() {
  return Refuse(
      TReplaceRefusal::CrossDevice,
      Translate(QStringLiteral("A hard link cannot reach a file on another file system.")));
}

// A second name for the held kept file at a free temporary name in the copy's folder.
[[nodiscard]] TReplaceResult LinkAtTemporary(const THeldFile& Copy, const THeldFile& Kept,
                                             std::string& Temporary) {
  for (int number = 0; number < TemporaryAttempts; ++number) {
    Temporary = TemporaryName(number);
    if (sysio::LinkAt(Kept.Entry.Parent(), Kept.Entry.Name().c_str(), Copy.Entry.Parent(),
                      Temporary.c_str(), 0) == 0) {
      // The link took a name: make sure it reached the file just compared.
      struct stat info {};
      if (::fstatat(Copy.Entry.Parent(), Temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          info.st_dev != Kept.Info.st_dev || info.st_ino != Kept.Info.st_ino) {
        (void)sysio::UnlinkAt(Copy.Entry.Parent(), Temporary.c_str(), 0);
        return KeptChanged(ChangedSinceListed);
      }
      return Replaced();
    }
    if (errno == EEXIST)
      continue;
    const int error = errno;
    if (FolderRefusesNames(error, Copy.Entry.Parent()))
      return ReadOnlyFolder();
    if (error == EXDEV)
      return CrossDevice();
    return Failed(error);
  }
  return Failed(EEXIST);
}

// Carries the extended attributes of From (ACLs among them) over to To. 0, or the errno of
// the first that could not be read or set; a file system without them has none to carry.
[[nodiscard]] int CopyAttributes(int From, int To) {
  std::vector<char> names(4096);
  ssize_t length = 0;
  while ((length = ::flistxattr(From, names.data(), names.size())) < 0 && errno == ERANGE)
    names.resize(names.size() * 4);
  if (length < 0)
    return errno == ENOTSUP ? 0 : errno;
  std::vector<char> value(4096);
  for (ssize_t at = 0; at < length;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
    ssize_t size = 0;
    while ((size = ::fgetxattr(From, name, value.data(), value.size())) < 0 && errno == ERANGE)
      value.resize(value.size() * 4);
    if (size < 0)
      return errno;
    if (::fsetxattr(To, name, value.data(), static_cast<std::size_t>(size), 0) != 0)
      return errno;
  }
  return 0;
}

// Gives the new file the owner, extended attributes, permissions and times of From (open
// as FromFd).
[[nodiscard]] int SetAttributes(int Fd, int FromFd, const struct stat& From) {
  // The owner first: chown clears the set-user-ID and set-group-ID bits.
  if (::fchown(Fd, From.st_uid, From.st_gid) != 0 && errno != EPERM)
    return errno;
  if (const int error = CopyAttributes(FromFd, Fd); error != 0)
    return error;
  if (::fchmod(Fd, From.st_mode & 07777) != 0)
    return errno;
  const struct timespec times[2] = {From.st_atim, From.st_mtim};
  if (::futimens(Fd, times) != 0)
    return errno;
  return 0;
}

// A clone of the held kept file at a free temporary name in the copy's folder, with the
// attributes of Attributes (the copy or the kept file).
[[nodiscard]] TReplaceResult CloneAtTemporary(const THeldFile& Copy, const THeldFile& Kept,
                                              const THeldFile& Attributes, std::string& Temporary) {
  for (int number = 0; number < TemporaryAttempts; ++number) {
    Temporary = TemporaryName(number);
    TFd fd(::openat(Copy.Entry.Parent(), Temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
      if (errno == EEXIST)
        continue;
      const int error = errno;
      if (FolderRefusesNames(error, Copy.Entry.Parent()))
        return ReadOnlyFolder();
      return Failed(error);
    }
    TReplaceResult result = Replaced();
    int error = 0;
    if (::ioctl(fd.Get(), FICLONE, Kept.Fd.Get()) != 0) {
      error = errno;
      if (error == EOPNOTSUPP || error == EXDEV || error == EINVAL || error == ENOTTY)
        result = Refuse(TReplaceRefusal::ReflinkUnsupported,
                        Translate(QStringLiteral(
                            "This file system does not support reflinks between these files.")));
      else
        result = Failed(error);
    } else if ((error = StillHeld(Kept)) != 0) {
      // Changed while it was cloned: the clone may hold bytes that were never compared.
      result = KeptChanged(error);
    } else if ((error = SetAttributes(fd.Get(), Attributes.Fd.Get(), Attributes.Info)) != 0 ||
               (error = fd.Close()) != 0) {
      result = Failed(error);
    }
    if (!result.Ok)
      (void)sysio::UnlinkAt(Copy.Entry.Parent(), Temporary.c_str(), 0);
    return result;
  }
  return Failed(EEXIST);
}

// Reaches and holds both files, and compares their bytes; Ok when a change may go ahead.
[[nodiscard]] TReplaceResult HoldBoth(const TSeenFile& CopySeen, const TSeenFile& KeptSeen,
                                      THeldFile& Copy, THeldFile& Kept) {
  if (const int error = HoldSeen(CopySeen, Copy); error != 0)
    return CopyChanged(error);
  if (const int error = HoldSeen(KeptSeen, Kept); error != 0)
    return KeptChanged(error);
  if (Copy.Info.st_dev == Kept.Info.st_dev && Copy.Info.st_ino == Kept.Info.st_ino)
    return Refuse(TReplaceRefusal::SameFile,
                  Translate(QStringLiteral("The copy and the kept file are one file already.")));
  QString reason;
  if (!SameContent(Copy.Fd.Get(), Kept.Fd.Get(), reason))
    return Refuse(TReplaceRefusal::BytesDiffer, reason);
  return Replaced();
}

// The last look before a change: both still exactly what was compared.
[[nodiscard]] TReplaceResult StillBoth(const THeldFile& Copy, const THeldFile& Kept) {
  RunActHook("act", Copy.Entry.Path());
  if (const int error = StillHeld(Copy); error != 0)
    return CopyChanged(error);
  if (const int error = StillHeld(Kept); error != 0)
    return KeptChanged(error);
  return Replaced();
}

// Whether the copy's inode has no name left (its data is freed once the last descriptor
// closes).
[[nodiscard]] bool Freed(const THeldFile& Copy) {
  struct stat info {};
  return ::fstat(Copy.Fd.Get(), &info) == 0 && info.st_nlink == 0;
}

} // namespace

TReplaceResult ReplaceCopy(const TSeenFile& CopySeen, const TSeenFile& KeptSeen,
                           const TReplaceOptions& Options) {
  THeldFile copy;
  THeldFile kept;
  if (TReplaceResult held = HoldBoth(CopySeen, KeptSeen, copy, kept); !held.Ok)
    return held;
  if (Options.Kind == TReplaceKind::HardLink && copy.Info.st_dev != kept.Info.st_dev)
    return CrossDevice();
  // A new link changes the kept file's status-change time, so the last look comes before
  // it; a clone leaves the kept file as it is, so the last look comes after it.
  std::string temporary;
  TReplaceResult result = Replaced();
  if (Options.Kind == TReplaceKind::HardLink) {
    if (result = StillBoth(copy, kept); !result.Ok)
      return result;
    if (result = LinkAtTemporary(copy, kept, temporary); !result.Ok)
      return result;
  } else {
    if (result = CloneAtTemporary(copy, kept, Options.KeptAttributes ? kept : copy, temporary);
        !result.Ok)
      return result;
    result = StillBoth(copy, kept);
  }
  if (result.Ok && sysio::RenameAt(copy.Entry.Parent(), temporary.c_str(), copy.Entry.Parent(),
                                   copy.Entry.Name().c_str(), 0) != 0)
    result = Failed(errno);
  if (!result.Ok) {
    (void)sysio::UnlinkAt(copy.Entry.Parent(), temporary.c_str(), 0);
    return result;
  }
  result.Freed = Freed(copy);
  if (struct stat info{};
      Options.Kind == TReplaceKind::HardLink && ::fstat(kept.Fd.Get(), &info) == 0)
    result.KeptCtime = StatNanoseconds(info.st_ctim);
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Replace ") + PathToText(CopySeen.Path) +
                   (Options.Kind == TReplaceKind::HardLink ? QStringLiteral(" by a hard link to ")
                                                           : QStringLiteral(" by a reflink to ")) +
                   PathToText(KeptSeen.Path),
               mlDebug);
  return result;
}

TReplaceResult RemoveCopy(const TSeenFile& CopySeen, const TSeenFile& KeptSeen, TRemoveKind Kind) {
  THeldFile copy;
  THeldFile kept;
  if (TReplaceResult held = HoldBoth(CopySeen, KeptSeen, copy, kept); !held.Ok)
    return held;
  TReplaceResult result = StillBoth(copy, kept);
  if (!result.Ok)
    return result;
  if (Kind == TRemoveKind::Trash) {
    const TTrashResult trashed = MoveToTrashAt(copy.Entry);
    if (!trashed.Ok)
      return Refuse(TReplaceRefusal::SystemError, trashed.Reason);
    result.TrashedAs = trashed.TrashedAs;
    return result;
  }
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Delete ") + PathToText(CopySeen.Path), mlDebug);
  if (const int error = copy.Entry.Unlink(); error != 0)
    return Failed(error);
  result.Freed = Freed(copy);
  return result;
}

bool SameBytes(const std::string& A, const std::string& B, QString& Reason) {
  Reason.clear();
  const TFd a(::open(A.c_str(), ReadFlags));
  if (a.Get() < 0) {
    Reason = SystemReason(errno);
    return false;
  }
  const TFd b(::open(B.c_str(), ReadFlags));
  if (b.Get() < 0) {
    Reason = SystemReason(errno);
    return false;
  }
  struct stat infoA {};
  struct stat infoB {};
  if (::fstat(a.Get(), &infoA) != 0 || ::fstat(b.Get(), &infoB) != 0) {
    Reason = SystemReason(errno);
    return false;
  }
  for (const auto& [info, path] : {std::pair{&infoA, &A}, std::pair{&infoB, &B}}) {
    if (!S_ISREG(info->st_mode)) {
      Reason =
          ReplaceParam(Translate(QStringLiteral("%1 is not a regular file.")), {PathToText(*path)});
      return false;
    }
  }
  if (infoA.st_size != infoB.st_size) {
    Reason = DifferentContent();
    return false;
  }
  return SameContent(a.Get(), b.Get(), Reason);
}

} // namespace tallyra
