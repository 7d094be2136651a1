/*
 * Checks the program's built-in identity texts, the keys and labels of their fields, and the
 * merging of a file and a product version into one dotted version.
 */
#include "app/uProjectInfo.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(ProjectInfo, CarriesTheProgramsIdentity) {
  EXPECT_EQ(ProjectInfo(piInternalName), QStringLiteral("Tallyra"));
  EXPECT_EQ(ProjectInfo(piProductName), QStringLiteral("Tallyra"));
  EXPECT_EQ(ProjectInfo(piCompanyName), QStringLiteral("Ormwick"));
  // Three dots mean four parts, as in 2.2.47.90. The numbers are left open, so a new version needs
  // no change here.
  EXPECT_EQ(ProjectInfo(piFileVersion).count(QLatin1Char('.')), 3) << "four numbers";
  EXPECT_TRUE(ProjectInfo(piWeb).startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(ProjectInfo(piWeb).endsWith(QLatin1Char('/')));
  EXPECT_TRUE(ProjectInfo(piAuthor).isEmpty());
  EXPECT_TRUE(ProjectInfo(piEMail).isEmpty());
  EXPECT_TRUE(ProjectInfo(piLegalTrademarks).isEmpty());
  EXPECT_EQ(ProjectInfo(piRelease).size(), 19) << "yyyy-mm-dd hh:mm:ss";
}

TEST(ProjectInfo, KeysAndLabels) {
  EXPECT_EQ(ProjectInfoKey(piFileVersion), QStringLiteral("FileVersion"));
  EXPECT_EQ(ProjectInfoLabel(piFileVersion), QStringLiteral("File Version"));
  // A label gets a space before a later capital, as in "File Version", yet EMail must stay whole.
  EXPECT_EQ(ProjectInfoLabel(piEMail), QStringLiteral("EMail"));
  EXPECT_EQ(ProjectInfoLabel(piOriginalFilename), QStringLiteral("Original Filename"));
}

TEST(NormalizeVersions, JoinsCommaSeparatedAndBareFileVersions) {
  // Each row holds file version, product version and expected file version. A bare 90 is joined to
  // 2.2.47, but not to a product version of just 2.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"2, 2, 47, 90", "2, 2, 47, 90", "2.2.47.90"},
      {"90", "2.2.47", "2.2.47.90"},
      {"90", "2", "90"},
      {"1.0.0.0", "2.0", "1.0.0.0"},
  };
  for (const auto& [file, product, expected] : cases) {
    QString f = QString::fromUtf8(file);
    QString p = QString::fromUtf8(product);
    // The result replaces f in place, so each row works on fresh strings.
    NormalizeVersions(f, p);
    EXPECT_EQ(f, QString::fromUtf8(expected));
  }
}

} // namespace
} // namespace tallyra
