#pragma once

// Version texts of the form major.minor.release.build, the build optionally followed by "+"
// and ignored text ("3.0.0.1+beta"), and their comparison.

#include <QString>

#include <cstdint>

namespace tallyra {

struct TProjectVersion {
  std::int32_t Major = 0;
  std::int32_t Minor = 0;
  std::int32_t Release = 0;
  std::int32_t Build = 0;
};

// The four numbers of a version text. "N/A", an empty text and pieces that cannot be read
// give 0: the first piece the whole-number reader refuses stops the parsing, and the pieces
// read before it keep their values. Never throws.
[[nodiscard]] TProjectVersion StrToProjectVersion(const QString& Text);

// 1 when version A is higher than B, -1 when lower, 0 when equal; major, then minor, release
// and build decide in that order.
[[nodiscard]] int CompareVersion(const QString& A, const QString& B);

} // namespace tallyra
