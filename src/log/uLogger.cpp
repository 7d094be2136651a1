#include "log/uLogger.h"

#include "text/uStrings.h"

namespace tallyra {

const QString& MessageLevelStr(TMessageLevel Level) {
  // The value names without their "ml", with a space before each inner capital.
  static const QStringList names =
      EnumNamesSpaced({"mlConfirmation", "mlDebug", "mlInformation", "mlWarning", "mlError",
                       "mlFatalError", "mlNone"});
  return names[Level < MessageLevelCount ? Level : mlNone];
}

} // namespace tallyra
