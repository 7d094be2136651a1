#include "storage/uFile.h"

#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"
#include "storage/uSysIO.h"
#include "text/uOutputFormat.h"
#include "text/uStrings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

std::uint32_t ReadCount = 0;
std::int64_t ReadBytes = 0;
std::uint32_t WriteCount = 0;
std::int64_t WriteBytes = 0;

namespace {

constexpr std::int64_t WindowSize = 131072;
constexpr std::int64_t EmptyWindowStart = std::numeric_limits<std::int64_t>::max();
// Linux moves at most this much in one read or write call.
constexpr std::uint64_t MaxSystemTransfer = 0x7ffff000;

// The result of one transfer: the bytes moved and, when it stopped early, the error.
struct TTransfer {
  std::uint64_t Done = 0;
  int Error = 0;
};

// Repeats the system call until Count bytes are moved, the call moves none, or it fails
// with anything but an interruption.
template <class Byte, class SystemCall>
TTransfer TransferAll(int Handle, Byte* Buf, std::uint64_t Count, SystemCall Call) {
  TTransfer t;
  while (t.Done < Count) {
    const ssize_t n = Call(Handle, Buf + t.Done, std::min(Count - t.Done, MaxSystemTransfer));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      t.Error = errno;
      break;
    }
    if (n == 0)
      break;
    t.Done += static_cast<std::uint64_t>(n);
  }
  return t;
}

TTransfer ReadAll(int Handle, char* Buf, std::uint64_t Count) {
  return TransferAll(Handle, Buf, Count, sysio::Read);
}

TTransfer WriteAll(int Handle, const char* Buf, std::uint64_t Count) {
  return TransferAll(Handle, Buf, Count, sysio::Write);
}

QByteArray EncodeUtf16LE(const QString& Text) {
  QByteArray bytes(Text.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t unit = Text.at(i).unicode();
    bytes[2 * i] = static_cast<char>(unit & 0xff);
    bytes[2 * i + 1] = static_cast<char>(unit >> 8);
  }
  return bytes;
}

QString DecodeUtf16LE(const QByteArray& Bytes) {
  QString text(Bytes.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i)
    text[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(Bytes[2 * i]) |
                                          static_cast<unsigned char>(Bytes[2 * i + 1]) << 8));
  return text;
}

bool Exists(const std::string& Path) {
  struct stat st {};
  return ::lstat(Path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.empty() ? "." : Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file a write to Path really changes: a symbolic link's target, so that a rename over
// it keeps the link.
std::string ResolveLink(const std::string& Path) {
  struct stat st {};
  if (::lstat(Path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
    return Path;
  char* real = ::realpath(Path.c_str(), nullptr);
  if (!real)
    return Path;
  std::string result(real);
  std::free(real);
  return result;
}

// Appends Count bytes without the CRs among them.
void AppendWithoutCR(QByteArray& Line, const char* From, std::size_t Count) {
  while (Count > 0) {
    const auto* cr = static_cast<const char*>(std::memchr(From, '\r', Count));
    const std::size_t run = cr ? static_cast<std::size_t>(cr - From) : Count;
    Line.append(From, static_cast<qsizetype>(run));
    const std::size_t skip = cr ? run + 1 : run;
    From += skip;
    Count -= skip;
  }
}

// Makes a rename durable: the folder's entry is flushed too. Failures change nothing the
// user could act on, so they are not reported.
void SyncFolder(const std::string& Folder) {
  const int fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
}

} // namespace

const QString& FileModeStr(TFileMode Mode) {
  static const QStringList names =
      EnumNamesSpaced({"fmReadOnly", "fmRewrite", "fmAppend", "fmReadAndWrite"});
  return names[Mode < FileModeCount ? Mode : fmReadOnly];
}

QByteArray FileCharsetPrefix(TFileCharset Charset) {
  static const std::array<QByteArray, FileCharsetCount> prefixes = {
      QByteArray(),
      QByteArray("\xEF\xBB\xBF"),
      QByteArray("\xFE\xFF"),
      QByteArray("\xFF\xFE"),
      QByteArray("\x00\x00\xFE\xFF", 4),
      QByteArray("\xFF\xFE\x00\x00", 4),
      QByteArray("\x2B\x2F\x76\x38"),
      QByteArray("\x2B\x2F\x76\x39"),
      QByteArray("\x2B\x2F\x76\x2B"),
      QByteArray("\x2B\x2F\x76\x2F"),
      QByteArray("\xF7\x64\x4C"),
      QByteArray("\xDD\x73\x66\x73"),
      QByteArray("\x0E\xFE\xFF"),
      QByteArray("\xFB\xEE\x28"),
      QByteArray("\xFB\xEE\x28\xFF"),
      QByteArray("\x84\x31\x95\x33")};
  return Charset < FileCharsetCount ? prefixes[Charset] : QByteArray();
}

bool CharsetConverted(TFileCharset Charset) {
  return Charset == fcAnsi || Charset == fcUTF8 || Charset == fcUTF16LE;
}

// The locale's character set stands for the ANSI code page; on Linux Qt takes it as UTF-8.
QByteArray EncodeFileText(const QString& Text, TFileCharset Charset) {
  switch (Charset) {
  case fcAnsi:
    return Text.toLocal8Bit();
  case fcUTF8:
    return Text.toUtf8();
  case fcUTF16LE:
    return EncodeUtf16LE(Text);
  default:
    return {};
  }
}

QString DecodeFileText(const QByteArray& Bytes, TFileCharset Charset) {
  switch (Charset) {
  case fcAnsi:
    return QString::fromLocal8Bit(Bytes);
  case fcUTF8:
    return QString::fromUtf8(Bytes);
  case fcUTF16LE:
    return DecodeUtf16LE(Bytes);
  default:
    return {};
  }
}

TFile::TFile() {
  InitBuffer();
}

TFile::~TFile() {
  if (Opened()) {
    Warning(QStringLiteral("Forcing close of file %1."), {NameText()});
    (void)Close(true, true);
  }
}

// Runs a system call until it succeeds, the user chooses Ignore (false), or it fails with
// error code 0 (success). An interrupted call is repeated without asking.
template <class Call>
bool TFile::Retry(Call SystemCall) {
  for (;;) {
    errno = 0;
    if (SystemCall())
      return true;
    const int error = errno;
    if (error == EINTR)
      continue;
    if (error == 0)
      return true;
    if (!IOErrorRetry(NameText(), static_cast<std::uint32_t>(error)))
      return false;
  }
}

QString TFile::NameText() const {
  return PathToText(FTempFileName);
}

bool TFile::ProtectedRewrite() const {
  return FProtection && (FMode == fmRewrite || FMode == fmReadAndWrite);
}

bool TFile::Open(const std::string& FileName, TFileMode Mode, std::uint32_t Flags) {
  if (Opened()) {
    Warning(QStringLiteral("Forcing close file %1."), {NameText()});
    (void)Close(true, false);
  }
  FFileName = FileName;
  FFilePos = 0;
  FMode = Mode;
  InitBuffer();

  FRealFileName = ExpandPath(FileName);
  if (ProtectedRewrite()) {
    // The copy lies beside the file: a rename is atomic only within one file system.
    FRealFileName = ResolveLink(FRealFileName);
    FTempFileName = ExtractFilePath(FRealFileName) + "~" + ExtractFileName(FRealFileName);
    if (Exists(FTempFileName))
      (void)DeleteFileLogged(FTempFileName);
    // Without a whole copy the commit would replace the file with a part of it.
    struct stat st {};
    if (Mode == fmReadAndWrite && ::stat(FRealFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        !CopyFileLogged(FRealFileName, FTempFileName, false))
      return false;
  } else {
    FTempFileName = FRealFileName;
  }

  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Opening for ") + FileModeStr(Mode) + QLatin1Char(' ') + NameText(),
               mlDebug);
  if (!Retry([&] { return OpenHandle(FTempFileName, Mode); }))
    return false;

  struct stat st {};
  (void)::fstat(FHandle, &st);
  FFileSize = st.st_size;
  FFileBegin = 0;
  if (Flags & FILE_FLAG_SEQUENTIAL_SCAN)
    (void)::posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);

  // A file whose start could not be prepared is not handed out: a rewrite would lack its
  // prefix or keep old bytes, an append would write over the start.
  bool prepared = true;
  switch (Mode) {
  case fmReadOnly:
  case fmReadAndWrite:
    if (!(Flags & (FILE_FLAG_NO_PREFIX | FILE_FLAG_NO_BUFFERING)))
      prepared = ReadPrefix();
    break;
  case fmRewrite:
    prepared = Truncate() && ((Flags & FILE_FLAG_NO_PREFIX) || WritePrefix());
    break;
  case fmAppend:
    if (FFileSize > 0)
      prepared = SeekEnd();
    else if (!(Flags & FILE_FLAG_NO_PREFIX))
      prepared = WritePrefix();
    break;
  }
  if (!prepared)
    Discard();
  return prepared;
}

// One open attempt; false with errno set on failure. Anything but a regular file is refused:
// a FIFO or device would block or misbehave. The descriptor is opened non-blocking so that
// a FIFO cannot block the open itself.
bool TFile::OpenHandle(const std::string& Path, TFileMode Mode) {
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (Mode) {
  case fmReadOnly:
    flags |= O_RDONLY;
    break;
  case fmRewrite:
  case fmAppend:
    flags |= O_WRONLY | O_CREAT;
    break;
  case fmReadAndWrite:
    flags |= O_RDWR | O_CREAT;
    break;
  }
  struct stat real {};
  const bool replacing = ProtectedRewrite() && ::stat(FRealFileName.c_str(), &real) == 0;
  if (ProtectedRewrite())
    flags |= O_NOFOLLOW;
  // A copy that replaces a file starts private and then takes the file's permissions and,
  // where allowed, its owner.
  const int fd = sysio::Open(Path.c_str(), flags, replacing ? 0600 : 0666);
  if (fd < 0)
    return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = error;
    return false;
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (replacing) {
    if (st.st_uid != real.st_uid || st.st_gid != real.st_gid)
      (void)::fchown(fd, real.st_uid, real.st_gid);
    (void)::fchmod(fd, real.st_mode & 07777);
  }
  FHandle = fd;
  return true;
}

bool TFile::Close(bool ChangeDate, bool Forced) {
  if (!Opened()) {
    Warning(QStringLiteral("Cannot again close file %1."), {NameText()});
    return false;
  }
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Closing ") + NameText(), mlDebug);

  bool result = FreeBuffer();
  bool contentComplete = result;
  // A time stamp that could not be set is reported; the content is in place all the same.
  if (ChangeDate && FMode != fmReadOnly) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    (void)Retry([&] { return sysio::Futimens(FHandle, times) == 0; });
  }
  const bool commit = ProtectedRewrite() && !Forced;
  if (commit && contentComplete && !Retry([&] { return sysio::Fsync(FHandle) == 0; }))
    contentComplete = result = false;

  // Linux releases the descriptor even when close reports an error, so it is never closed
  // twice: the error is reported and the rewrite counts as incomplete.
  if (sysio::Close(FHandle) != 0 && errno != EINTR) {
    IOError(NameText(), static_cast<std::uint32_t>(errno));
    contentComplete = result = false;
  }
  FHandle = -1;

  if (commit)
    result = Commit(contentComplete) && result;
  else if (FDeleteAfterClose && !ProtectedRewrite())
    (void)DeleteFileLogged(FRealFileName);
  return result;
}

void TFile::Discard() {
  if (!Opened())
    return;
  const bool copy = ProtectedRewrite();
  // The bytes still in the buffer belong to the content given up: writing them would only
  // meet the full disk, and ask the user, once more.
  FNeedSaveBuffer = false;
  (void)Close(false, true);
  if (copy && Exists(FTempFileName))
    (void)DeleteFileLogged(FTempFileName);
}

// Puts a finished protected rewrite in place of the real file and removes the copy. An
// incomplete copy, or a DeleteAfterClose file, never replaces the real file. False when a
// complete copy could not be put in place: the real file then still holds its old content.
bool TFile::Commit(bool ContentComplete) {
  const std::string folder = ExtractFilePath(FRealFileName);
  bool committed = true;
  if (!FolderExists(folder)) {
    IOError(PathToText(FFileName), ENOENT);
    committed = false;
  } else if (!FDeleteAfterClose && ContentComplete) {
    committed = RenameFileLogged(FTempFileName, FRealFileName);
    if (committed)
      SyncFolder(folder);
  }
  if (Exists(FTempFileName))
    (void)DeleteFileLogged(FTempFileName);
  return committed;
}

bool TFile::Seek(std::int64_t Pos) {
  if (!Retry([&] { return ::lseek(FHandle, FFileBegin + Pos, SEEK_SET) >= 0; }))
    return false;
  FFilePos = Pos;
  return true;
}

bool TFile::BlockRead(void* Buf, std::uint32_t Count) {
  for (;;) {
    const TTransfer t = ReadAll(FHandle, static_cast<char*>(Buf), Count);
    if (t.Error == 0) {
      ++ReadCount;
      ReadBytes += static_cast<std::int64_t>(t.Done);
      FFilePos += static_cast<std::int64_t>(t.Done);
      const auto n = static_cast<std::int64_t>(t.Done);
      if (t.Done == Count) {
        if (MainLogEnabled(mlDebug))
          MainLogAdd(QStringLiteral("Reading ") + SizeToText(n, ofIO) + QStringLiteral(" from ") +
                         NameText(),
                     mlDebug);
        return true;
      }
      Warning(QStringLiteral("Reading only %1/%2 from %3"),
              {SizeToText(n, ofIO), SizeToText(Count, ofIO), NameText()});
      return false;
    }
    if (!IOErrorRetry(NameText(), static_cast<std::uint32_t>(t.Error))) {
      FFilePos += static_cast<std::int64_t>(t.Done);
      (void)Seek(FFilePos);
      return false;
    }
    (void)Seek(FFilePos);
  }
}

bool TFile::BlockWrite(const void* Buf, std::uint32_t Count) {
  for (;;) {
    const TTransfer t = WriteAll(FHandle, static_cast<const char*>(Buf), Count);
    if (t.Error == 0) {
      ++WriteCount;
      WriteBytes += static_cast<std::int64_t>(t.Done);
      FFilePos += static_cast<std::int64_t>(t.Done);
      FFileSize = std::max(FFileSize, FFilePos);
      const auto n = static_cast<std::int64_t>(t.Done);
      if (t.Done == Count) {
        if (MainLogEnabled(mlDebug))
          MainLogAdd(QStringLiteral("Writing ") + SizeToText(n, ofIO) + QStringLiteral(" to ") +
                         NameText(),
                     mlDebug);
        return true;
      }
      Warning(QStringLiteral("Writing only %1/%2 to %3"),
              {SizeToText(n, ofIO), SizeToText(Count, ofIO), NameText()});
      return false;
    }
    if (!IOErrorRetry(NameText(), static_cast<std::uint32_t>(t.Error))) {
      FFilePos += static_cast<std::int64_t>(t.Done);
      FFileSize = std::max(FFileSize, FFilePos);
      (void)Seek(FFilePos);
      return false;
    }
    (void)Seek(FFilePos);
  }
}

bool TFile::FillWrite(std::uint64_t Count) {
  if (Count == 0)
    return true;
  const std::uint64_t blockSize = std::min<std::uint64_t>(Count, WindowSize);
  const std::unique_ptr<char[]> zeros(new char[blockSize]());
  for (std::uint64_t left = Count; left > 0;) {
    const std::uint64_t n = std::min(left, blockSize);
    if (!BlockWrite(zeros.get(), static_cast<std::uint32_t>(n)))
      return false;
    left -= n;
  }
  return true;
}

void TFile::InitBuffer() {
  FBufStart = EmptyWindowStart;
  FBufEnd = 0;
  FBufferSize = WindowSize;
  FNeedSaveBuffer = false;
  FBuffer.reset();
}

void TFile::AllocBuffer() {
  if (!FBuffer)
    FBuffer.reset(new char[static_cast<std::size_t>(FBufferSize)]);
}

// Writes the window's pending bytes at their own position; the current position stays.
bool TFile::FlushBuffer() {
  if (!FNeedSaveBuffer)
    return true;
  const std::int64_t pos = FFilePos;
  const std::int64_t count = std::min(FBufEnd, FFileSize - 1) - FBufStart + 1;
  bool ok = true;
  if (count > 0) {
    ok = Seek(FBufStart) && BlockWrite(FBuffer.get(), static_cast<std::uint32_t>(count));
    (void)Seek(pos);
  }
  FFilePos = pos;
  if (ok)
    FNeedSaveBuffer = false;
  return ok;
}

bool TFile::FreeBuffer() {
  const bool ok = FlushBuffer();
  FBuffer.reset();
  FBufStart = EmptyWindowStart;
  FBufEnd = 0;
  FNeedSaveBuffer = false;
  return ok;
}

// Loads the window-aligned block that holds the current position.
bool TFile::RefillWindow() {
  if (!FlushBuffer())
    return false;
  const std::int64_t pos = FFilePos;
  FBufStart = pos - pos % FBufferSize;
  FBufEnd = std::min(FBufStart + FBufferSize - 1, FFileSize - 1);
  const bool ok = Seek(FBufStart) &&
                  BlockRead(FBuffer.get(), static_cast<std::uint32_t>(FBufEnd - FBufStart + 1));
  FFilePos = pos;
  if (!ok) {
    FBufStart = EmptyWindowStart;
    FBufEnd = 0;
  }
  return ok;
}

bool TFile::ReadPrefix() {
  std::array<char, 4> area;
  area.fill(' ');
  const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(4, FFileSize));
  const bool ok = n == 0 || BlockRead(area.data(), n);
  FCharset = FDefaultCharset;
  const QByteArray head(area.data(), static_cast<qsizetype>(area.size()));
  for (int c = fcUTF8; c < FileCharsetCount; ++c) {
    const QByteArray prefix = FileCharsetPrefix(static_cast<TFileCharset>(c));
    if (head.startsWith(prefix)) {
      FCharset = static_cast<TFileCharset>(c);
      FFileBegin = prefix.size();
      FFileSize -= FFileBegin;
      break;
    }
  }
  return SeekBegin() && ok;
}

bool TFile::WritePrefix() {
  const QByteArray prefix = FileCharsetPrefix(FCharset);
  return prefix.isEmpty() ||
         BlockWrite(prefix.constData(), static_cast<std::uint32_t>(prefix.size()));
}

bool TFile::ReadlnNoConversion(QByteArray& Line) {
  Line.clear();
  if (Eof())
    return false;
  AllocBuffer();
  const bool wide = FCharset == fcUTF16LE;
  while (!Eof()) {
    // A UTF-16 code unit at an even position is taken whole, so both its bytes must be in
    // the window.
    const bool unitCut =
        wide && FFilePos % 2 == 0 && FFilePos + 1 < FFileSize && FFilePos + 1 > FBufEnd;
    if (FFilePos < FBufStart || FFilePos > FBufEnd || unitCut) {
      if (!RefillWindow())
        return false;
    }
    const char* window = FBuffer.get();
    std::int64_t pos = FFilePos;
    if (!wide) {
      const char* from = window + (pos - FBufStart);
      const auto available = static_cast<std::size_t>(FBufEnd - pos + 1);
      const auto* lineEnd = static_cast<const char*>(std::memchr(from, '\n', available));
      const std::size_t take = lineEnd ? static_cast<std::size_t>(lineEnd - from) : available;
      AppendWithoutCR(Line, from, take);
      FFilePos = pos + static_cast<std::int64_t>(take);
      if (lineEnd) {
        ++FFilePos;
        return true;
      }
      continue;
    }
    while (pos <= FBufEnd) {
      const char* at = window + (pos - FBufStart);
      if (pos % 2 != 0 || pos + 1 >= FFileSize) {
        Line.append(at[0]);
        ++pos;
        continue;
      }
      if (pos + 1 > FBufEnd)
        break;
      const unsigned unit = static_cast<unsigned char>(at[0]) |
                            static_cast<unsigned>(static_cast<unsigned char>(at[1])) << 8;
      pos += 2;
      if (unit == 10) {
        FFilePos = pos;
        return true;
      }
      if (unit != 13)
        Line.append(at, 2);
    }
    FFilePos = pos;
  }
  return true;
}

bool TFile::Readln(QString& Line) {
  QByteArray raw;
  const bool result = ReadlnNoConversion(raw);
  Line = DecodeFileText(raw, FCharset);
  if (!CharsetConverted(FCharset))
    Warning(QStringLiteral("Unsupported charset in file %1"), {PathToText(FFileName)});
  return result;
}

bool TFile::Readln(QByteArray& Line) {
  QByteArray raw;
  const bool result = ReadlnNoConversion(raw);
  if (FCharset == fcAnsi || FCharset == fcUTF8) // the locale's 8-bit form is UTF-8 already
    Line = raw;
  else
    Line = DecodeFileText(raw, FCharset).toLocal8Bit();
  if (!CharsetConverted(FCharset))
    Warning(QStringLiteral("Unsupported charset in file %1"), {PathToText(FFileName)});
  return result;
}

bool TFile::WriteNoConversion(const char* Line, std::int64_t LineLength) {
  AllocBuffer();
  std::int64_t done = 0;
  while (done < LineLength) {
    // The window grows only by appending to its valid bytes, so a flush never writes bytes
    // that were neither read nor written.
    const bool inWindow =
        FFilePos >= FBufStart && FFilePos - FBufStart < FBufferSize && FFilePos <= FBufEnd + 1;
    if (!inWindow) {
      if (!FlushBuffer())
        return false;
      FBufStart = FFilePos;
      FBufEnd = FFilePos - 1;
    }
    const std::int64_t n = std::min(FBufStart + FBufferSize - FFilePos, LineLength - done);
    std::memcpy(FBuffer.get() + (FFilePos - FBufStart), Line + done, static_cast<std::size_t>(n));
    FNeedSaveBuffer = true;
    done += n;
    FFilePos += n;
    FBufEnd = std::max(FBufEnd, FFilePos - 1);
    FFileSize = std::max(FFileSize, FFilePos);
  }
  return true;
}

bool TFile::WriteNoConversion(const QByteArray& Line) {
  return WriteNoConversion(Line.constData(), Line.size());
}

bool TFile::WriteText(const QString& Line) {
  if (!CharsetConverted(FCharset)) {
    Warning(QStringLiteral("Unsupported charset in file %1"), {PathToText(FFileName)});
    return false;
  }
  return WriteNoConversion(EncodeFileText(Line, FCharset));
}

bool TFile::Write(const QString& Line) {
  return Line.isEmpty() || WriteText(Line);
}

bool TFile::Write(const QByteArray& Line) {
  if (Line.isEmpty())
    return true;
  if (FCharset == fcAnsi || FCharset == fcUTF8) // the locale's 8-bit form is UTF-8 already
    return WriteNoConversion(Line);
  return WriteText(QString::fromLocal8Bit(Line));
}

bool TFile::Writeln(const QString& Line) {
  return Write(Line + QStringLiteral("\r\n"));
}

bool TFile::Writeln(const QByteArray& Line) {
  return Write(Line + QByteArray("\r\n"));
}

bool TFile::Truncate() {
  const std::int64_t end = FFileBegin + FFilePos;
  if (!Retry([&] { return sysio::Ftruncate(FHandle, end) == 0; }))
    return false;
  FFileSize = FFilePos;
  FBufEnd = std::min(FBufEnd, FFileSize - 1); // the window holds no bytes past the end
  return true;
}

bool TFile::FlushFileBuffers() {
  const bool flushed = FlushBuffer();
  return Retry([&] { return sysio::Fsync(FHandle) == 0; }) && flushed;
}

namespace {

bool SetLock(int Handle, short Type, std::int64_t From, std::int64_t Count) {
  struct flock lock {};
  lock.l_type = Type;
  lock.l_whence = SEEK_SET;
  lock.l_start = From;
  lock.l_len = Count;
  // Open-file-description locks belong to this open file, as the locks of one handle do;
  // classic POSIX locks would vanish when any descriptor of the file closes.
  return ::fcntl(Handle, F_OFD_SETLK, &lock) == 0;
}

} // namespace

bool TFile::Lock(std::int64_t From, std::int64_t Count) {
  const short type = FMode == fmReadOnly ? F_RDLCK : F_WRLCK;
  return Retry([&] { return SetLock(FHandle, type, From, Count); });
}

bool TFile::UnLock(std::int64_t From, std::int64_t Count) {
  return Retry([&] { return SetLock(FHandle, F_UNLCK, From, Count); });
}

} // namespace tallyra
