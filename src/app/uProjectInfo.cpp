/*
 * Collects the identity texts from build settings and literals into one array indexed by
 * TProjectInfoName, and derives key and label texts from a parallel array of names. ProjectInfo
 * builds the values on its first call and afterwards returns references into the same array.
 * Labels are computed from the keys on each call.
 */
#include "app/uProjectInfo.h"

#include "ProjectVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <array>

namespace tallyra {

namespace {

// The order must match TProjectInfoName, because the enumeration value is the index; a new value
// needs an entry here and a higher ProjectInfoCount.
const char* const Keys[ProjectInfoCount] = {"FileVersion",
                                            "FileDescription",
                                            "LegalCopyright",
                                            "CompanyName",
                                            "InternalName",
                                            "LegalTrademarks",
                                            "OriginalFilename",
                                            "ProductName",
                                            "ProductVersion",
                                            "Author",
                                            "EMail",
                                            "Release",
                                            "Web"};

const QString BuiltInCompanyName = QStringLiteral("Ormwick");

std::array<QString, ProjectInfoCount> ReadProjectInfo() {
  // Items not assigned below, such as piAuthor and piEMail, stay empty.
  std::array<QString, ProjectInfoCount> items;
  items[piFileVersion] = QStringLiteral(TALLYRA_VERSION_TEXT);
  items[piProductVersion] = QStringLiteral(TALLYRA_VERSION_TEXT);
  items[piFileDescription] = QStringLiteral("Folder tree statistics and duplicate finder");
  items[piLegalCopyright] = QStringLiteral("Copyright (c) 2026 Ormwick");
  items[piCompanyName] = BuiltInCompanyName;
  items[piInternalName] = QStringLiteral("Tallyra");
  items[piOriginalFilename] = QStringLiteral("tallyra");
  items[piProductName] = QStringLiteral("Tallyra");
  items[piRelease] = QStringLiteral(TALLYRA_RELEASE);
  items[piWeb] = QStringLiteral(TALLYRA_WEB_ADDRESS);
  // Needs both version texts already filled in, as one may be completed from the other.
  NormalizeVersions(items[piFileVersion], items[piProductVersion]);
  if (items[piCompanyName].isEmpty())
    items[piCompanyName] = BuiltInCompanyName;
  if (items[piInternalName].isEmpty())
    items[piInternalName] = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return items;
}

} // namespace

const QString& ProjectInfo(TProjectInfoName Name) {
  static const std::array<QString, ProjectInfoCount> items = ReadProjectInfo();
  // Static, so that the reference returned for a name out of range stays valid after the call.
  static const QString none;
  return Name < ProjectInfoCount ? items[Name] : none;
}

QString ProjectInfoKey(TProjectInfoName Name) {
  return Name < ProjectInfoCount ? QString::fromLatin1(Keys[Name]) : QString();
}

QString ProjectInfoLabel(TProjectInfoName Name) {
  const QString key = ProjectInfoKey(Name);
  QString label;
  for (qsizetype i = 0; i < key.size(); ++i) {
    const QChar c = key.at(i);
    if (i > 0 && c >= QLatin1Char('A') && c <= QLatin1Char('Z') &&
        key.at(i - 1) >= QLatin1Char('a') && key.at(i - 1) <= QLatin1Char('z'))
      label += QLatin1Char(' ');
    label += c;
  }
  return label;
}

void NormalizeVersions(QString& FileVersion, QString& ProductVersion) {
  FileVersion.replace(QStringLiteral(", "), QStringLiteral("."));
  ProductVersion.replace(QStringLiteral(", "), QStringLiteral("."));
  // Tested after the replacements, so "2, 2, 47, 90" already counts as dotted and is left alone.
  // If neither text has a ".", nothing is joined.
  if (!FileVersion.contains(QLatin1Char('.')) && ProductVersion.contains(QLatin1Char('.')))
    FileVersion = ProductVersion + QLatin1Char('.') + FileVersion;
}

} // namespace tallyra
