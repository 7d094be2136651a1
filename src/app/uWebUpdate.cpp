#include "app/uWebUpdate.h"

#include "app/uProjectInfo.h"
#include "app/uProjectVersion.h"
#include "app/uShellOpen.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "platform/uHttpGet.h"
#include "storage/uFiles.h"
#include "text/uStrings.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

namespace {

int TimeoutOverride = 0;

const QString VersionFileName = QStringLiteral("version.txt");

bool PathExists(const std::string& FileName) {
  struct stat info {};
  return ::lstat(FileName.c_str(), &info) == 0;
}

} // namespace

void SetDownloadTimeout(int TimeoutMs) {
  TimeoutOverride = TimeoutMs;
}

void DownloadFile(const QString& Url, const std::string& FileName, std::int64_t MaxBytes) {
  MainLogAdd(QStringLiteral("Download file \"") + Url + QLatin1Char('"'), mlDebug);
  if (PathExists(FileName) && !DeleteFileLogged(FileName))
    return;
  QFile file(QString::fromStdString(FileName));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly))
    throw EDownloadError(file.errorString());
  THttpLimits limits;
  limits.TimeoutMs = TimeoutOverride > 0 ? TimeoutOverride : DownloadTimeoutMs;
  limits.MaxBytes = MaxBytes;
  QString error;
  const bool fetched = HttpGet(Url, file, error, limits);
  file.close();
  if (!fetched)
    throw EDownloadError(error);
  if (file.error() != QFileDevice::NoError)
    throw EDownloadError(file.errorString());
}

QString GetWebVersion(const QString& WebAddress) {
  QString result = QStringLiteral("?");
  const QString url = WebAddress + VersionFileName;
  if (TempFolder.empty()) {
    Warning(QStringLiteral("%1, can not receive project version from %2!"),
            {QStringLiteral("No private temporary folder"), url});
    return result;
  }
  const std::string localFile = TempFolder + VersionFileName.toStdString();
  bool failed = false;
  QString failure;
  try {
    DownloadFile(url, localFile, VersionFileMaxBytes);
    result = ReadFileText(localFile);
  } catch (const EDownloadError& e) {
    failed = true;
    failure = TrimBlanksF(e.Text());
  } catch (const std::exception& e) {
    failed = true;
    failure = TrimBlanksF(QString::fromUtf8(e.what()));
  }
  if (PathExists(localFile))
    static_cast<void>(DeleteFileLogged(localFile));
  if (failed) {
    Warning(QStringLiteral("%1, can not receive project version from %2!"), {failure, url});
    result = QStringLiteral("?");
  }
  return result;
}

void CheckForUpdate(const QString& WebAddress, const QString& LocalVersion) {
  const QString webVersion = GetWebVersion(WebAddress);
  if (webVersion == QLatin1String("?"))
    return;
  switch (CompareVersion(webVersion, LocalVersion)) {
  case 1:
    if (Confirmation(QStringLiteral("New version ") + webVersion +
                         QStringLiteral(" is available. Your version is ") + LocalVersion +
                         QStringLiteral(". Do you want to download it?"),
                     DlgButtons({mbYes, mbNo})) == mbYes)
      ShellOpen(WebAddress + ProjectInfo(piInternalName) + QStringLiteral(".zip"), QString());
    break;
  case -1:
    Warning(QStringLiteral("You are using newer version ") + LocalVersion +
            QStringLiteral(" that version ") + webVersion + QStringLiteral(" on the web!"));
    break;
  default:
    break;
  }
}

void CheckForUpdate() {
  CheckForUpdate(ProjectInfo(piWeb), ProjectInfo(piProductVersion));
}

} // namespace tallyra
