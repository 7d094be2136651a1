#pragma once

// The program's one log and the two functions through which everything else logs.
//
// MainLog is empty before start-up creates the log and after shutdown frees it;
// MainLogAdd and MainLogEnabled are safe at any time and do nothing while it is empty.

#include "log/uLogger.h"

#include <QString>

namespace tallyra {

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

} // namespace tallyra
