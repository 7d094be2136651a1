#pragma once

// The program's own identity: names, versions, release date and web address. The values
// are build settings; they are read once, on the first request, and kept for the run.

#include <QString>

#include <cstdint>

namespace tallyra {

enum TProjectInfoName : std::uint8_t {
  piFileVersion,
  piFileDescription,
  piLegalCopyright,
  piCompanyName,
  piInternalName,
  piLegalTrademarks,
  piOriginalFilename,
  piProductName,
  piProductVersion,
  piAuthor,
  piEMail,
  piRelease,
  piWeb
};
inline constexpr int ProjectInfoCount = 13;

// The item's text ("Tallyra" for piInternalName, "0.1.0.0" for piFileVersion ...).
[[nodiscard]] const QString& ProjectInfo(TProjectInfoName Name);
// The item's key: the enumeration name without "pi" ("FileVersion", "EMail").
[[nodiscard]] QString ProjectInfoKey(TProjectInfoName Name);
// The key with a space before each capital that follows a small letter ("File Version").
[[nodiscard]] QString ProjectInfoLabel(TProjectInfoName Name);

// Version texts as a version record may hold them: ", " between the numbers becomes "."; a
// file version without "." is put behind the product version ("90" with "2.2.47" gives
// "2.2.47.90").
void NormalizeVersions(QString& FileVersion, QString& ProductVersion);

} // namespace tallyra
