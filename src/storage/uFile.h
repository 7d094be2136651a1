#pragma once

// TFile, the one class through which the program reads and writes files. It adds to the
// system's file descriptor a 128 KiB window buffer for line reading and writing, the
// recognition and writing of a Unicode byte-order prefix, protected rewriting, a Retry/Ignore
// question on every failing system call, a debug log line for every open, close and block
// transfer, and process-wide transfer counters.
//
// Callers may rely on:
// - No exception leaves TFile; every operation returns false when it failed and the user
//   (or the headless responder) chose not to retry.
// - A protected rewrite (the default for fmRewrite and fmReadAndWrite) writes a copy named
//   "~" + the file's name in the file's own folder and renames it over the file on a normal
//   Close, after flushing it to disk. Until then, and after a forced close or a crash, the
//   real file is untouched.
// - Positions are 64-bit and count from the first byte after a skipped prefix.
// - Only regular files are opened; a folder, FIFO or device is refused.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace tallyra {

enum TFileMode : std::uint8_t { fmReadOnly, fmRewrite, fmAppend, fmReadAndWrite };
inline constexpr int FileModeCount = 4;

// Display name of a mode for the log: "Read Only", "Rewrite", "Append", "Read And Write".
[[nodiscard]] const QString& FileModeStr(TFileMode Mode);

// The character set of a file's content, recognised by its byte-order prefix. Only fcAnsi
// (here the locale's character set, UTF-8), fcUTF8 and fcUTF16LE are converted; the others
// are recognised and their prefix skipped.
enum TFileCharset : std::uint8_t {
  fcAnsi,
  fcUTF8,
  fcUTF16BE,
  fcUTF16LE,
  fcUTF32BE,
  fcUTF32LE,
  fcUTF7a,
  fcUTF7b,
  fcUTF7c,
  fcUTF7d,
  fcUTF1,
  fcUTFEBCDIC,
  fcSCSU,
  fcBOCU1,
  fcBOCU1b,
  fcGB18030
};
inline constexpr int FileCharsetCount = 16;

// The prefix bytes that mark the set at the start of a file (empty for fcAnsi).
[[nodiscard]] QByteArray FileCharsetPrefix(TFileCharset Charset);
// Whether text is converted to and from the set: fcAnsi, fcUTF8 and fcUTF16LE.
[[nodiscard]] bool CharsetConverted(TFileCharset Charset);
// Text in a converted set, without prefix; no bytes for any other set.
[[nodiscard]] QByteArray EncodeFileText(const QString& Text, TFileCharset Charset);
// Bytes of a converted set as text (a last odd byte of UTF-16 is dropped); empty for any
// other set.
[[nodiscard]] QString DecodeFileText(const QByteArray& Bytes, TFileCharset Charset);

// Open flags. Only these bits have an effect; other bits are accepted and ignored.
// No prefix is read (read modes) or written (write modes).
inline constexpr std::uint32_t FILE_FLAG_NO_PREFIX = 0x00000008;
// The file is read from start to end: the system is told to read ahead.
inline constexpr std::uint32_t FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
// No prefix is read.
inline constexpr std::uint32_t FILE_FLAG_NO_BUFFERING = 0x20000000;

// Process-wide transfer counters of all TFile objects: successful block transfers and their
// bytes. Run statistics load and save them; plain integers, one thread uses them.
extern std::uint32_t ReadCount;
extern std::int64_t ReadBytes;
extern std::uint32_t WriteCount;
extern std::int64_t WriteBytes;

class TFile {
public:
  TFile();
  // A file still open gets the warning "Forcing close of file %1." and a forced close: a
  // protected rewrite is not committed.
  virtual ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Opens FileName (ExpandPath of it) in Mode. A file already open is closed normally first.
  // Read modes detect and skip a prefix; fmRewrite empties the file and writes the prefix of
  // Charset; fmAppend goes to the end, or writes the prefix into an empty file. When one of
  // these steps fails the file is closed (a rewrite not committed) and Open gives false.
  [[nodiscard]] bool Open(const std::string& FileName, TFileMode Mode,
                          std::uint32_t Flags = FILE_FLAG_SEQUENTIAL_SCAN);
  // Writes pending bytes, optionally stamps the last-write time, closes, and commits a
  // protected rewrite unless Forced (the unfinished copy then stays until the next rewrite
  // of the file). True when the content is in place: a time stamp that could not be set is
  // reported but does not count. Closing a closed file warns and gives false.
  [[nodiscard]] bool Close(bool ChangeDate = true, bool Forced = false);
  // Gives up a write: closes without writing pending bytes or committing, and removes the
  // unfinished copy of a protected rewrite, so that a writer stopped by a full or read-only
  // disk leaves the real file as it was and nothing beside it.
  void Discard();

  [[nodiscard]] bool Seek(std::int64_t Pos);
  [[nodiscard]] bool SeekBegin() { return Seek(0); }
  [[nodiscard]] bool SeekEnd() { return Seek(FFileSize); }

  // One direct transfer of Count bytes at the current position, bypassing the window; a
  // short transfer warns and gives false.
  [[nodiscard]] bool BlockRead(void* Buf, std::uint32_t Count);
  [[nodiscard]] bool BlockWrite(const void* Buf, std::uint32_t Count);
  // Writes Count zero bytes in blocks of at most 131072 bytes.
  [[nodiscard]] bool FillWrite(std::uint64_t Count);

  // One line as raw bytes, without its LF and with every CR dropped (in UTF-16LE: whole
  // code units). False at the end of the file.
  [[nodiscard]] bool ReadlnNoConversion(QByteArray& Line);
  // One line in the locale's 8-bit form.
  [[nodiscard]] bool Readln(QByteArray& Line);
  // One line decoded by Charset.
  [[nodiscard]] bool Readln(QString& Line);

  // Bytes through the window, unchanged.
  [[nodiscard]] bool WriteNoConversion(const char* Line, std::int64_t LineLength);
  [[nodiscard]] bool WriteNoConversion(const QByteArray& Line);
  // Text in the locale's 8-bit form, encoded by Charset.
  [[nodiscard]] bool Write(const QByteArray& Line);
  // Text encoded by Charset.
  [[nodiscard]] bool Write(const QString& Line);
  // Write of Line + CR LF.
  [[nodiscard]] bool Writeln(const QByteArray& Line);
  [[nodiscard]] bool Writeln(const QString& Line);

  // Ends the file at the current position.
  [[nodiscard]] bool Truncate();
  // Writes pending bytes and flushes the file to the storage device.
  [[nodiscard]] bool FlushFileBuffers();
  [[nodiscard]] bool Eof() const { return FFilePos >= FFileSize; }

  // Byte-range locks over file offsets (From counts from the first byte of the file), held
  // by this open file: exclusive when the file is open for writing, shared in fmReadOnly.
  [[nodiscard]] bool Lock(std::int64_t From, std::int64_t Count);
  [[nodiscard]] bool UnLock(std::int64_t From, std::int64_t Count);

  [[nodiscard]] TFileCharset Charset() const { return FCharset; }
  void SetCharset(TFileCharset Value) { FCharset = Value; }
  [[nodiscard]] TFileCharset DefaultCharset() const { return FDefaultCharset; }
  void SetDefaultCharset(TFileCharset Value) { FDefaultCharset = Value; }
  [[nodiscard]] bool Protection() const { return FProtection; }
  void SetProtection(bool Value) { FProtection = Value; }
  [[nodiscard]] bool DeleteAfterClose() const { return FDeleteAfterClose; }
  void SetDeleteAfterClose(bool Value) { FDeleteAfterClose = Value; }

  [[nodiscard]] int Handle() const { return FHandle; }
  [[nodiscard]] const std::string& FileName() const { return FFileName; }
  // The file really opened: the "~" copy of a protected rewrite, else ExpandPath(FileName).
  [[nodiscard]] const std::string& TempFileName() const { return FTempFileName; }
  [[nodiscard]] std::int64_t FilePos() const { return FFilePos; }
  [[nodiscard]] std::int64_t FileSize() const { return FFileSize; }
  [[nodiscard]] bool Opened() const { return FHandle >= 0; }

private:
  template <class Call>
  bool Retry(Call SystemCall);
  [[nodiscard]] QString NameText() const;
  [[nodiscard]] bool ProtectedRewrite() const;
  [[nodiscard]] bool OpenHandle(const std::string& Path, TFileMode Mode);
  [[nodiscard]] bool Commit(bool ContentComplete);

  void InitBuffer();
  void AllocBuffer();
  [[nodiscard]] bool FlushBuffer();
  [[nodiscard]] bool FreeBuffer();
  [[nodiscard]] bool RefillWindow();
  [[nodiscard]] bool ReadPrefix();
  [[nodiscard]] bool WritePrefix();
  [[nodiscard]] bool WriteText(const QString& Line);

  TFileCharset FCharset = fcUTF8;
  bool FProtection = true;
  TFileCharset FDefaultCharset = fcAnsi;
  bool FDeleteAfterClose = false;
  int FHandle = -1;
  std::string FFileName;
  std::string FTempFileName;
  // The file a protected rewrite replaces: ExpandPath(FFileName), or the file a symbolic
  // link there points to, so that committing keeps the link.
  std::string FRealFileName;
  TFileMode FMode = fmReadOnly;
  std::unique_ptr<char[]> FBuffer;
  // The window holds the content bytes FBufStart..FBufEnd: read from the file or written
  // since the window was started. Empty: FBufStart = INT64_MAX, FBufEnd = 0.
  std::int64_t FBufStart = 0;
  std::int64_t FBufEnd = 0;
  std::int64_t FBufferSize = 0;
  bool FNeedSaveBuffer = false;
  std::int64_t FFileBegin = 0;
  std::int64_t FFilePos = 0;
  std::int64_t FFileSize = 0;
};

} // namespace tallyra
