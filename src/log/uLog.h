#pragma once

// The program's one log and the two functions through which everything else logs.
//
// MainLog is empty before start-up creates the log and after shutdown frees it;
// MainLogAdd and MainLogEnabled are safe at any time and do nothing while it is empty.

#include "log/uLogger.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace tallyra {

class TFile;

// The program-wide log; null while there is none. Owned by whoever created it (start-up).
extern TLogger* MainLog;

// Logs Line at Level through MainLog, if there is one.
void MainLogAdd(const QString& Line, TMessageLevel MessageLevel);
// True when MainLog exists and would write a message of this level. Callers ask it before
// building costly debug texts.
[[nodiscard]] bool MainLogEnabled(TMessageLevel MessageLevel);

// Reads the value of the "Log" command-line parameter: empty gives mlInformation, a text
// starting with "0" gives mlNone, otherwise the level whose display name equals the text
// in any case ("warning", "WARNING" -> mlWarning); no match gives mlInformation.
[[nodiscard]] TMessageLevel StrToMessageLevel(const QString& Text);

// The log file: one UTF-8 line per message, "date time<TAB>letter<TAB>escaped text", CR LF.
// Opening tries the given name and then up to eight alternatives (X.log, X1.log, X12.log
// ...); a log above 4 MiB is moved aside once at opening to "<name>_<yyyy-mm-dd>.<ext>".
// A log whose file could not be opened drops every line.
class TLog final : public TLogger {
public:
  TLog(const std::string& FileName, TMessageLevel LogLevel, bool DirectWrite);
  // Logs "Finished", flushes and closes the file.
  ~TLog() override;

  void Add(const QString& Line, TMessageLevel MessageLevel) override;
  void Add(TDateTime LogTime, const QString& Line, TMessageLevel MessageLevel) override;

  // Writes held-back text (without direct writing) and flushes the file to disk.
  void Flush();
  // The name of the log file in use (one of the alternatives when the first failed).
  [[nodiscard]] const std::string& FileName() const { return FFileName; }
  [[nodiscard]] bool IsOpen() const;

private:
  void Open();
  void RollOver();
  void WriteText(const QString& Text);

  QString FData;
  std::string FFileName;
  std::unique_ptr<TFile> FFile;
  bool FDirectWrite;
};

// Size above which the log is moved aside when it is opened.
inline constexpr std::int64_t LogSizeLimit = 4'194'304;

// Start-up of the log: creates the folder of LogFileName, converts or moves a legacy log
// that lies beside the program, creates MainLog (mlInformation, direct writing) and
// registers the "Log" command-line parameter.
void InitializeLog();
// Frees MainLog (which logs "Finished"); MainLog is empty before the log is destroyed.
void FinalizeLog();

// The legacy log text (message TAB date-time per line, "S"/"F" for Started/Finished)
// rewritten in the current format. Only texts that do not start with ";" are converted.
[[nodiscard]] QString ConvertLegacyLog(const QString& Text);

} // namespace tallyra
