#include "log/uLogger.h"

#include <array>

namespace tallyra {

const QString& MessageLevelStr(TMessageLevel Level) {
  // The value names without their "ml", with a space before each inner capital.
  static const std::array<QString, MessageLevelCount> names = {
      QStringLiteral("Confirmation"), QStringLiteral("Debug"), QStringLiteral("Information"),
      QStringLiteral("Warning"),      QStringLiteral("Error"), QStringLiteral("Fatal Error"),
      QStringLiteral("None")};
  return names[Level < MessageLevelCount ? Level : mlNone];
}

} // namespace tallyra
