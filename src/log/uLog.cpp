/*
 * Turns log calls into tab-separated UTF-8 lines appended to one file. MainLogAdd goes through
 * MainLog to TLog::Add, which drops lines below the logging level and passes the rest to
 * WriteText; that writes at once or, without direct writing, gathers them in FData until Flush.
 * InitializeLog deals with a legacy log before it creates the new one, and FinalizeLog empties
 * MainLog before it destroys the log.
 */
#include "log/uLog.h"

#include "app/uProjectInfo.h"
#include "cmdline/uParams.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "text/uEscape.h"
#include "text/uOutputFormat.h"

#include <QRegularExpression>

namespace tallyra {

TLogger* MainLog = nullptr;

void MainLogAdd(const QString& Line, TMessageLevel MessageLevel) {
  if (MainLog)
    MainLog->Add(Line, MessageLevel);
}

bool MainLogEnabled(TMessageLevel MessageLevel) {
  return MainLog && MessageLevel >= MainLog->LoggingLevel();
}

TMessageLevel StrToMessageLevel(const QString& Text) {
  if (Text.isEmpty())
    return mlInformation;
  if (Text.front() == QLatin1Char('0'))
    return mlNone;
  // Compared without regard to case, so that the two-word name the help text shows
  // ("Fatal Error") is accepted as written, as are "warning" and "WARNING".
  for (int level = 0; level < MessageLevelCount; ++level) {
    const auto candidate = static_cast<TMessageLevel>(level);
    if (MessageLevelStr(candidate).compare(Text, Qt::CaseInsensitive) == 0)
      return candidate;
  }
  return mlInformation;
}

namespace {

const QString HeaderLine = QStringLiteral(";Local Date Time\tType\tMessage\r\n");

// Owns the log that MainLog merely points to. As a function-local static it exists from the first
// call on, whatever the order in which other globals are set up.
std::unique_ptr<TLog>& OwnedMainLog() {
  static std::unique_ptr<TLog> log;
  return log;
}

// Empties MainLog while the log writes to its file: the buffered file logs its own writes,
// and those lines must not come back into the log.
class TDetachMainLog {
public:
  // The destructor puts the saved pointer back on every way out of the scope. Guards may nest: an
  // inner one saves and restores null, and the outermost brings the log back.
  TDetachMainLog() : FSaved(MainLog) { MainLog = nullptr; }
  ~TDetachMainLog() { MainLog = FSaved; }
  TDetachMainLog(const TDetachMainLog&) = delete;
  TDetachMainLog& operator=(const TDetachMainLog&) = delete;

private:
  TLogger* FSaved;
};

QString VersionLine() {
  return QStringLiteral("Started Version ") + ProjectInfo(piFileVersion);
}

} // namespace

TLog::TLog(const std::string& FileName, TMessageLevel LogLevel, bool DirectWrite)
    : FFileName(FileName), FDirectWrite(DirectWrite) {
  // The level must be set before Add, which filters by it: with LogLevel above mlInformation the
  // version line is not written. Open comes before Add because direct writing drops text while no
  // file is open.
  FLoggingLevel = LogLevel;
  Open();
  Add(VersionLine(), mlInformation);
}

TLog::~TLog() {
  // Added before Flush so that, without direct writing, this line still leaves FData together with
  // the rest.
  Add(QStringLiteral("Finished"), mlInformation);
  if (FFile) {
    Flush();
    if (FFile->Opened())
      (void)FFile->Close();
    FFile.reset();
  }
  FFileName.clear();
}

bool TLog::IsOpen() const {
  return FFile && FFile->Opened();
}

void TLog::Open() {
  FFile = std::make_unique<TFile>();
  // At most nine tries, the last with X12345678.log. After that the file stays closed and IsOpen
  // returns false.
  for (int attempt = 1;; ++attempt) {
    if (FFile->Open(FFileName, fmAppend, FILE_FLAG_SEQUENTIAL_SCAN))
      break;
    // X.log, X1.log, X12.log ...: each attempt adds its number to the previous name.
    FFileName = InsertBeforeExt(FFileName, std::to_string(attempt));
    if (attempt == 9)
      return;
  }
  // Exactly 4194304 bytes still stays in place. After a successful move the reopened file is new,
  // so the size check below gives it a header line too.
  if (HandleFileSize(FFile->Handle()) > LogSizeLimit)
    RollOver();
  // A new file holds at most the byte-order mark that opening wrote into it.
  if (IsOpen() && HandleFileSize(FFile->Handle()) <= FileCharsetPrefix(FFile->Charset()).size())
    WriteText(HeaderLine);
}

void TLog::RollOver() {
  // Closing, renaming and reopening may log as well, and the file is closed for part of that time.
  TDetachMainLog detached;
  (void)FFile->Close();
  // The archive is named after the last write to the old log, not after today, so the time is read
  // before the file is renamed and a new one opened.
  const TDateTime written = FileTimeToLocalDateTime(GetLastWriteTime(FFileName));
  // Appended in place: GCC 12 at -O3 warns falsely (-Wrestrict) about "_" + std::string&&.
  std::string suffix(1, '_');
  suffix += DateToText(written, ofIO).toStdString();
  const std::string archive = InsertBeforeExt(FFileName, suffix);
  // An archive that already has this name is kept: the log is then not moved, and the reopened
  // file goes on growing.
  if (!FileExistsExpanded(archive))
    (void)RenameFileLogged(FFileName, archive, true);
  (void)FFile->Open(FFileName, fmAppend, FILE_FLAG_SEQUENTIAL_SCAN);
}

void TLog::Add(const QString& Line, TMessageLevel MessageLevel) {
  Add(Now(), Line, MessageLevel);
}

void TLog::Add(TDateTime LogTime, const QString& Line, TMessageLevel MessageLevel) {
  // A message at the logging level itself passes: at mlWarning a warning is written and
  // mlInformation is dropped. At mlNone even mlFatalError is dropped.
  if (MessageLevel < FLoggingLevel)
    return;
  // The level shrinks to its initial, for example W for mlWarning. The initials C, D, I, W, E, F
  // and N all differ, so the letter identifies the level.
  WriteText(DateTimeToText(LogTime, 3, ofIO) + QLatin1Char('\t') +
            MessageLevelStr(MessageLevel).front() + QLatin1Char('\t') + AddEscapes(Line, true) +
            QStringLiteral("\r\n"));
}

void TLog::WriteText(const QString& Text) {
  if (Text.isEmpty())
    return;
  if (!FDirectWrite) {
    FData += Text;
    return;
  }
  if (!IsOpen())
    return;
  // Converted first because BlockWrite needs the number of bytes, which exceeds the number of
  // characters as soon as the text holds non-ASCII ones.
  const QByteArray bytes = Text.toUtf8();
  TDetachMainLog detached;
  (void)FFile->BlockWrite(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
}

void TLog::Flush() {
  if (!IsOpen())
    return;
  TDetachMainLog detached;
  if (!FDirectWrite && !FData.isEmpty()) {
    (void)FFile->Write(FData);
    FData.clear();
  }
  (void)FFile->FlushFileBuffers();
}

QString ConvertLegacyLog(const QString& Text) {
  QString result = HeaderLine;
  // Empty pieces, such as the one after a final line break, are skipped below.
  for (const QString& line : Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    if (line.isEmpty())
      continue;
    // "S", tab, time becomes time, tab, "I", tab, "Started". A line without a tab is all message
    // and gets an empty time.
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    QString message = tab < 0 ? line : line.left(tab);
    const QString time = tab < 0 ? QString() : line.mid(tab + 1);
    // "Started" contains no capital F, so the second replacement leaves the result of the first
    // alone.
    message.replace(QLatin1Char('S'), QStringLiteral("Started"));
    message.replace(QLatin1Char('F'), QStringLiteral("Finished"));
    result += time + QStringLiteral("\tI\t") + message + QStringLiteral("\r\n");
  }
  return result;
}

void InitializeLog() {
  (void)CreateFolderPath(ExtractFilePath(LogFileName));

  const std::string legacy = ProgramFolder + ProjectInfo(piInternalName).toStdString() + ".log";
  QString text;
  if (FileExistsExpanded(legacy) && ReadFileText(legacy, text)) {
    // The current format begins with the semicolon of HeaderLine, so such a text is moved as it is
    // and not converted again. An empty file is moved too.
    if (!text.isEmpty() && !text.startsWith(QLatin1Char(';'))) {
      // The legacy file is deleted only once the converted text is written, and not when both
      // paths are the same, as that would delete the result.
      if (WriteFileText(LogFileName, ConvertLegacyLog(text), false) &&
          !SamePath(legacy, LogFileName))
        (void)DeleteFileLogged(legacy);
    } else {
      (void)RenameFileLogged(legacy, LogFileName, true);
    }
  }

  QStringList names;
  for (int level = 0; level < MessageLevelCount; ++level)
    names << MessageLevelStr(static_cast<TMessageLevel>(level));

  // MainLog is set only after the constructor has finished, so messages logged while the file is
  // being opened do not reach a half-built log.
  OwnedMainLog() = std::make_unique<TLog>(LogFileName, mlInformation, true);
  MainLog = OwnedMainLog().get();
  RegisterParam(QStringLiteral("Log"),
                QStringLiteral("Logging level: Log[") + names.join(QLatin1Char('|')) +
                    QLatin1Char(']'),
                [](const QString& Value) {
                  // The value applies to whichever logger MainLog holds when the parameter is
                  // handled, and is ignored when there is none.
                  if (MainLog)
                    MainLog->SetLoggingLevel(StrToMessageLevel(Value));
                });
}

void FinalizeLog() {
  // A different logger placed in MainLog stays there. Clearing comes before reset, so that nothing
  // logged while the file closes reaches the log being destroyed.
  if (OwnedMainLog() && MainLog == OwnedMainLog().get())
    MainLog = nullptr;
  OwnedMainLog().reset();
}

} // namespace tallyra
