#include "app/uWebUpdate.h"

#include "app/uProjectInfo.h"
#include "app/uProjectVersion.h"
#include "app/uShellOpen.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "platform/uHttpGet.h"
#include "storage/uFiles.h"
#include "text/uStrings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <utility>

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

QString ReadWebVersionFile(const std::string& FileName) {
  return ReadFileText(FileName);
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
    result = ReadWebVersionFile(localFile);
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

namespace {

void OfferNewVersion(const QString& WebAddress, const QString& WebVersion,
                     const QString& LocalVersion) {
  if (Confirmation(QStringLiteral("New version ") + WebVersion +
                       QStringLiteral(" is available. Your version is ") + LocalVersion +
                       QStringLiteral(". Do you want to download it?"),
                   DlgButtons({mbYes, mbNo})) == mbYes)
    ShellOpen(WebAddress + ProjectInfo(piInternalName) + QStringLiteral(".zip"), QString());
}

QString NewerHereText(const QString& WebVersion, const QString& LocalVersion) {
  return QStringLiteral("You are using newer version ") + LocalVersion +
         QStringLiteral(" that version ") + WebVersion + QStringLiteral(" on the web!");
}

// Asks when the program is not busy, else tries again a second later.
void OfferWhenFree(const QString& WebAddress, const QString& WebVersion,
                   const QString& LocalVersion, const std::function<bool()>& Busy) {
  if (Busy && Busy()) {
    QTimer::singleShot(1000, QCoreApplication::instance(), [=] {
      OfferWhenFree(WebAddress, WebVersion, LocalVersion, Busy);
    });
    return;
  }
  OfferNewVersion(WebAddress, WebVersion, LocalVersion);
}

} // namespace

void CheckForUpdate(const QString& WebAddress, const QString& LocalVersion) {
  const QString webVersion = GetWebVersion(WebAddress);
  if (webVersion == QLatin1String("?"))
    return;
  switch (CompareVersion(webVersion, LocalVersion)) {
  case 1:
    OfferNewVersion(WebAddress, webVersion, LocalVersion);
    break;
  case -1:
    Warning(NewerHereText(webVersion, LocalVersion));
    break;
  default:
    break;
  }
}

void CheckForUpdateLater(const QString& WebAddress, const QString& LocalVersion,
                         std::function<bool()> Busy) {
  const QString url = WebAddress + VersionFileName;
  THttpLimits limits;
  limits.TimeoutMs = TimeoutOverride > 0 ? TimeoutOverride : DownloadTimeoutMs;
  limits.MaxBytes = VersionFileMaxBytes;
  MainLogAdd(QStringLiteral("Download file \"") + url + QLatin1Char('"'), mlDebug);
  HttpGetLater(
      url,
      [=](const QByteArray& Body, const QString& Error) {
        if (!Error.isEmpty()) {
          MainLogAdd(QStringLiteral("%1, can not receive project version from %2!")
                         .arg(TrimBlanksF(Error), url),
                     mlWarning);
          return;
        }
        const QString webVersion = TrimBlanksF(QString::fromUtf8(Body));
        switch (CompareVersion(webVersion, LocalVersion)) {
        case 1:
          OfferWhenFree(WebAddress, webVersion, LocalVersion, Busy);
          break;
        case -1:
          MainLogAdd(NewerHereText(webVersion, LocalVersion), mlWarning);
          break;
        default:
          break;
        }
      },
      limits);
}

void CheckForUpdate() {
  CheckForUpdate(ProjectInfo(piWeb), ProjectInfo(piProductVersion));
}

void CheckForUpdateLater(std::function<bool()> Busy) {
  CheckForUpdateLater(ProjectInfo(piWeb), ProjectInfo(piProductVersion), std::move(Busy));
}

} // namespace tallyra
