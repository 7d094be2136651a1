/*
 * Sorts a target by its prefix into address or local path, then hands it to the desktop's opener
 * or starts it detached; ErrorText is set only on failure.
 */
#include "platform/uOpenDocument.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tallyra {

namespace {

bool IsAddress(const QString& Target) {
  // A target with any other scheme, such as "ssh:", is looked up as a local path.
  static const char* const schemes[] = {"http://", "https://", "mailto:", "ftp://", "file://"};
  for (const char* scheme : schemes)
    if (Target.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
      return true;
  return false;
}

} // namespace

bool OpenDocument(const QString& Target, const QString& Params, QString& ErrorText) {
  if (IsAddress(Target)) {
    const QUrl url(Target, QUrl::TolerantMode);
    if (!url.isValid()) {
      ErrorText = QStringLiteral("Invalid address");
      return false;
    }
    if (QDesktopServices::openUrl(url))
      return true;
    ErrorText = QStringLiteral("No program could open the address");
    return false;
  }
  const QFileInfo info(Target);
  if (!info.exists()) {
    ErrorText = QStringLiteral("The file or folder does not exist");
    return false;
  }
  // Folders usually carry the execute bit too, so isFile keeps them out of this branch.
  if (!Params.isEmpty() && info.isFile() && info.isExecutable()) {
    if (QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(Params)))
      return true;
    ErrorText = QStringLiteral("The program could not be started");
    return false;
  }
  // fromLocalFile keeps "#" or "?" in a file name as part of the path, where parsing it as an
  // address would cut it there.
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
    return true;
  ErrorText = QStringLiteral("No program could open it");
  return false;
}

} // namespace tallyra
