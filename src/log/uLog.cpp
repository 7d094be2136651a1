#include "log/uLog.h"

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

} // namespace tallyra
