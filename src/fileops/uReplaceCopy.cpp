#include "fileops/uReplaceCopy.h"

#include "fileops/uFd.h"
#include "i18n/uDictionary.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallyra {

namespace {

constexpr int ReadFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

[[nodiscard]] std::int64_t Nanoseconds(const struct timespec& Time) {
  return std::int64_t{Time.tv_sec} * 1'000'000'000 + Time.tv_nsec;
}

[[nodiscard]] bool MatchesSeen(const struct stat& Info, const TSeenFile& Seen) {
  return S_ISREG(Info.st_mode) && TFileId{Info.st_dev, Info.st_ino} == Seen.Id &&
         Info.st_size == Seen.Size && Nanoseconds(Info.st_mtim) == Seen.Time;
}

// Whether the path still names the regular file the scan saw (no link followed).
[[nodiscard]] bool StillAsSeen(const TSeenFile& Seen, struct stat& Info) {
  return ::lstat(Seen.Path.c_str(), &Info) == 0 && MatchesSeen(Info, Seen);
}

// Opens the file the scan saw for reading; -1 when the path reaches anything else now.
[[nodiscard]] int OpenAsSeen(const TSeenFile& Seen) {
  const int fd = ::open(Seen.Path.c_str(), ReadFlags);
  struct stat info {};
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !MatchesSeen(info, Seen))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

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

[[nodiscard]] TReplaceResult Refuse(TReplaceRefusal Refusal, const QString& Reason) {
  return {false, Refusal, Reason};
}

[[nodiscard]] TReplaceResult ReadOnlyFolder() {
  return Refuse(
      TReplaceRefusal::ReadOnlyFolder,
      Translate(QStringLiteral("The folder is read-only: no temporary file can be made in it.")));
}

// A name in the copy's folder that no entry holds, for attempt Number.
[[nodiscard]] std::string TemporaryName(const std::string& CopyPath, int Number) {
  return ExtractFilePath(CopyPath) + ".tallyra-replace-" + std::to_string(::getpid()) + "-" +
         std::to_string(Number);
}

constexpr int TemporaryAttempts = 1000;

// Whether a failure to make a name in Path's folder means the folder takes no new names:
// no write permission, a read-only mount, or a folder marked immutable (EPERM, which other
// file systems also give for a link they cannot make, so the mark itself is asked).
[[nodiscard]] bool FolderRefusesNames(int Error, const std::string& Path) {
  if (Error == EACCES || Error == EROFS)
    return true;
  if (Error != EPERM)
    return false;
  const TFd folder(::open(ExtractFilePath(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  return folder.Get() >= 0 && ::ioctl(folder.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & FS_IMMUTABLE_FL) != 0;
}

// A second name for the kept file at a free temporary name.
[[nodiscard]] TReplaceResult LinkAtTemporary(const TSeenFile& Copy, const TSeenFile& Kept,
                                             std::string& Temporary) {
  for (int number = 0; number < TemporaryAttempts; ++number) {
    Temporary = TemporaryName(Copy.Path, number);
    if (::link(Kept.Path.c_str(), Temporary.c_str()) == 0) {
      // link(2) takes a path: make sure it reached the file just compared.
      struct stat info {};
      if (::lstat(Temporary.c_str(), &info) != 0 || !MatchesSeen(info, Kept)) {
        (void)::unlink(Temporary.c_str());
        return Refuse(TReplaceRefusal::KeptChanged,
                      Translate(QStringLiteral("The kept file changed after the scan.")));
      }
      return {true, TReplaceRefusal::None, {}};
    }
    if (errno == EEXIST)
      continue;
    const int error = errno;
    if (FolderRefusesNames(error, Copy.Path))
      return ReadOnlyFolder();
    errno = error;
    if (errno == EXDEV)
      return Refuse(
          TReplaceRefusal::CrossDevice,
          Translate(QStringLiteral("A hard link cannot reach a file on another file system.")));
    return Refuse(TReplaceRefusal::SystemError, SystemReason(errno));
  }
  return Refuse(TReplaceRefusal::SystemError, SystemReason(EEXIST));
}

// Gives the new file the permissions, owner and times of From.
[[nodiscard]] int SetAttributes(int Fd, const struct stat& From) {
  // The owner first: chown clears the set-user-ID and set-group-ID bits.
  if (::fchown(Fd, From.st_uid, From.st_gid) != 0 && errno != EPERM)
    return errno;
  if (::fchmod(Fd, From.st_mode & 07777) != 0)
    return errno;
  const struct timespec times[2] = {From.st_atim, From.st_mtim};
  if (::futimens(Fd, times) != 0)
    return errno;
  return 0;
}

// A clone of the open kept file at a free temporary name.
[[nodiscard]] TReplaceResult CloneAtTemporary(const TSeenFile& Copy, int KeptFd,
                                              const struct stat& Attributes,
                                              std::string& Temporary) {
  for (int number = 0; number < TemporaryAttempts; ++number) {
    Temporary = TemporaryName(Copy.Path, number);
    TFd fd(::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
      if (errno == EEXIST)
        continue;
      const int error = errno;
      if (FolderRefusesNames(error, Copy.Path))
        return ReadOnlyFolder();
      return Refuse(TReplaceRefusal::SystemError, SystemReason(error));
    }
    TReplaceResult result{true, TReplaceRefusal::None, {}};
    int error = 0;
    if (::ioctl(fd.Get(), FICLONE, KeptFd) != 0) {
      error = errno;
      if (error == EOPNOTSUPP || error == EXDEV || error == EINVAL || error == ENOTTY)
        result = Refuse(TReplaceRefusal::ReflinkUnsupported,
                        Translate(QStringLiteral(
                            "This file system does not support reflinks between these files.")));
      else
        result = Refuse(TReplaceRefusal::SystemError, SystemReason(error));
    } else if ((error = SetAttributes(fd.Get(), Attributes)) != 0 || (error = fd.Close()) != 0) {
      result = Refuse(TReplaceRefusal::SystemError, SystemReason(error));
    }
    if (!result.Ok)
      (void)::unlink(Temporary.c_str());
    return result;
  }
  return Refuse(TReplaceRefusal::SystemError, SystemReason(EEXIST));
}

// The checks that come before any change; Ok when the replacement may go ahead.
[[nodiscard]] TReplaceResult Verify(const TSeenFile& Copy, const TSeenFile& Kept,
                                    const TReplaceOptions& Options, struct stat& CopyInfo,
                                    struct stat& KeptInfo) {
  if (!StillAsSeen(Copy, CopyInfo))
    return Refuse(TReplaceRefusal::CopyChanged,
                  Translate(QStringLiteral("The copy changed after the scan.")));
  if (!StillAsSeen(Kept, KeptInfo))
    return Refuse(TReplaceRefusal::KeptChanged,
                  Translate(QStringLiteral("The kept file changed after the scan.")));
  if (CopyInfo.st_dev == KeptInfo.st_dev && CopyInfo.st_ino == KeptInfo.st_ino)
    return Refuse(TReplaceRefusal::SameFile,
                  Translate(QStringLiteral("The copy and the kept file are one file already.")));
  if (Options.Kind == TReplaceKind::HardLink && CopyInfo.st_dev != KeptInfo.st_dev)
    return Refuse(
        TReplaceRefusal::CrossDevice,
        Translate(QStringLiteral("A hard link cannot reach a file on another file system.")));
  return {true, TReplaceRefusal::None, {}};
}

} // namespace

TSeenFile SeenFile(const TSame& Row) {
  return {Row.FileName, Row.Id, Row.ScanSize, Row.ScanTime};
}

TReplaceResult ReplaceCopy(const TSeenFile& Copy, const TSeenFile& Kept,
                           const TReplaceOptions& Options) {
  struct stat copyInfo {};
  struct stat keptInfo {};
  if (TReplaceResult checked = Verify(Copy, Kept, Options, copyInfo, keptInfo); !checked.Ok)
    return checked;
  // The last look at the bytes goes through descriptors that are known to reach the files
  // the scan saw; the clone is made from the same descriptor.
  const TFd copyFd(OpenAsSeen(Copy));
  if (copyFd.Get() < 0)
    return Refuse(TReplaceRefusal::CopyChanged,
                  Translate(QStringLiteral("The copy changed after the scan.")));
  const TFd keptFd(OpenAsSeen(Kept));
  if (keptFd.Get() < 0)
    return Refuse(TReplaceRefusal::KeptChanged,
                  Translate(QStringLiteral("The kept file changed after the scan.")));
  QString reason;
  if (!SameContent(copyFd.Get(), keptFd.Get(), reason))
    return Refuse(TReplaceRefusal::BytesDiffer, reason);

  std::string temporary;
  const TReplaceResult made =
      Options.Kind == TReplaceKind::HardLink
          ? LinkAtTemporary(Copy, Kept, temporary)
          : CloneAtTemporary(Copy, keptFd.Get(), Options.KeptAttributes ? keptInfo : copyInfo,
                             temporary);
  if (!made.Ok)
    return made;
  struct stat again {};
  if (!StillAsSeen(Copy, again)) {
    (void)::unlink(temporary.c_str());
    return Refuse(TReplaceRefusal::CopyChanged,
                  Translate(QStringLiteral("The copy changed after the scan.")));
  }
  if (::rename(temporary.c_str(), Copy.Path.c_str()) != 0) {
    const int error = errno;
    (void)::unlink(temporary.c_str());
    return Refuse(TReplaceRefusal::SystemError, SystemReason(error));
  }
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Replace ") + PathToText(Copy.Path) +
                   (Options.Kind == TReplaceKind::HardLink ? QStringLiteral(" by a hard link to ")
                                                           : QStringLiteral(" by a reflink to ")) +
                   PathToText(Kept.Path),
               mlDebug);
  return {true, TReplaceRefusal::None, {}};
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
