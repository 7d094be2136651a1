#include "text/uStrings.h"

namespace tallyra {

QString PluralSuffix(std::int64_t N) {
  return (N == 1 || N == -1) ? QString() : QStringLiteral("s");
}

} // namespace tallyra
