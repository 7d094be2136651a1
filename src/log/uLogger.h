#pragma once

// Message levels and the abstract logger every log destination implements.

#include "common/uTypes.h"

#include <QString>

#include <cstdint>

namespace tallyra {

// The weight of a message, lowest first. A logger writes a message whose level is at least
// its logging level.
enum TMessageLevel : std::uint8_t {
  mlConfirmation,
  mlDebug,
  mlInformation,
  mlWarning,
  mlError,
  mlFatalError,
  mlNone
};

inline constexpr int MessageLevelCount = 7;

// Display name of a level: "Confirmation", "Debug", ... "Fatal Error", "None". Its first
// character is the type letter of a log line.
[[nodiscard]] const QString& MessageLevelStr(TMessageLevel Level);

// A destination for log lines. The logging level is kept here so that MainLogEnabled can ask
// any logger; implementations decide where the lines go.
class TLogger {
public:
  TLogger() = default;
  virtual ~TLogger() = default;
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  // Logs a line stamped with the current local time.
  virtual void Add(const QString& Line, TMessageLevel MessageLevel) = 0;
  // Logs a line stamped with the given local date-time.
  virtual void Add(TDateTime LogTime, const QString& Line, TMessageLevel MessageLevel) = 0;

  [[nodiscard]] TMessageLevel LoggingLevel() const { return FLoggingLevel; }
  void SetLoggingLevel(TMessageLevel Level) { FLoggingLevel = Level; }

protected:
  TMessageLevel FLoggingLevel = mlInformation;
};

} // namespace tallyra
