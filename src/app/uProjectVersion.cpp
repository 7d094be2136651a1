/*
 * Cuts a version text into four numbers and compares two such texts number by number, so that 1.10
 * ranks above 1.9.
 */
#include "app/uProjectVersion.h"

#include "text/uInputFormat.h"

#include <array>
#include <limits>

namespace tallyra {

TProjectVersion StrToProjectVersion(const QString& Text) {
  TProjectVersion version;
  if (Text == QLatin1String("N/A"))
    return version;
  std::array<std::int32_t*, 4> numbers = {&version.Major, &version.Minor, &version.Release,
                                          &version.Build};
  qsizetype start = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const QChar end = i + 1 < numbers.size() ? QLatin1Char('.') : QLatin1Char('+');
    qsizetype stop = Text.indexOf(end, start);
    if (stop < 0)
      stop = Text.size();
    // Once the text is used up, start lies one past its size and the piece is empty.
    const QString piece = start <= Text.size() ? Text.mid(start, stop - start) : QString();
    try {
      *numbers[i] =
          StrToValI(piece, ifIO, 0, 0, std::numeric_limits<std::int32_t>::max(), 1, nullptr);
    } catch (const EConvertError&) {
      // Passing no message list makes the reader throw; the numbers not yet reached keep their 0.
      break;
    }
    start = stop + 1;
  }
  return version;
}

int CompareVersion(const QString& A, const QString& B) {
  const TProjectVersion a = StrToProjectVersion(A);
  const TProjectVersion b = StrToProjectVersion(B);
  const std::array<std::int32_t, 4> left = {a.Major, a.Minor, a.Release, a.Build};
  const std::array<std::int32_t, 4> right = {b.Major, b.Minor, b.Release, b.Build};
  for (std::size_t i = 0; i < left.size(); ++i) {
    // The first difference decides, and later numbers no longer count.
    if (left[i] != right[i])
      return left[i] > right[i] ? 1 : -1;
  }
  return 0;
}

} // namespace tallyra
