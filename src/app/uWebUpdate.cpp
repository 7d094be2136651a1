/*
 * Fetches a short version text over HTTP, compares it with the local version and, when the web has
 * a newer one, offers to open the archive address in the browser. The check runs in two ways:
 * CheckForUpdate waits, passing the text through a file in TempFolder, while CheckForUpdateLater
 * returns at once and takes the answer in memory from a callback. Both trim the text, pass it
 * through WellFormedWebVersion and only then compare it. The waiting check reports problems as
 * warnings to the user; the later one writes them to the log and holds its question back while the
 * program is busy.
 */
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
#include <QUrl>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tallyra {

namespace {

// Zero or less means DownloadTimeoutMs. The value is read when the limits of a request are filled
// in, so a change affects later requests only.
int TimeoutOverride = 0;

const QString VersionFileName = QStringLiteral("version.txt");
const QString NoVersionText = QStringLiteral("The version file %1 holds no valid version number.");

// The longest version text taken; the numbers and a short note fit well within it.
constexpr qsizetype MaxVersionTextLength = 64;

// lstat looks at the name itself, so a symbolic link counts as existing even when its target is
// gone. Any failure of lstat counts as absence.
bool PathExists(const std::string& FileName) {
  struct stat info {};
  return ::lstat(FileName.c_str(), &info) == 0;
}

} // namespace

void SetDownloadTimeout(int TimeoutMs) {
  TimeoutOverride = TimeoutMs;
}

// The file is created before the request is made, so a failed fetch can leave an empty or partly
// written file behind; the caller has to remove it, as GetWebVersion does.
void DownloadFile(const QString& Url, const std::string& FileName, std::int64_t MaxBytes) {
  MainLogAdd(QStringLiteral("Download file \"") + Url + QLatin1Char('"'), mlDebug);
  if (PathExists(FileName) && !DeleteFileLogged(FileName))
    return;
  QFile file(QString::fromStdString(FileName));
  // NewOnly refuses a name that exists, which is why an old file is deleted first. It also stops
  // the download from writing into something that appeared under the name since that deletion.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly))
    throw EDownloadError(file.errorString());
  THttpLimits limits;
  limits.TimeoutMs = TimeoutOverride > 0 ? TimeoutOverride : DownloadTimeoutMs;
  limits.MaxBytes = MaxBytes;
  QString error;
  const bool fetched = HttpGet(Url, file, error, limits);
  // Closing flushes what is still buffered, so a write error such as a full disk may show only
  // now. That is why file.error() is looked at after the close, even when the fetch itself
  // succeeded.
  file.close();
  if (!fetched)
    throw EDownloadError(error);
  if (file.error() != QFileDevice::NoError)
    throw EDownloadError(file.errorString());
}

// For "1.4.2+beta" the plus is at 5, the numbers are "1.4.2" (three pieces) and the note is
// "beta". "1..2" and "+beta" are refused for an empty piece, "1.2.3.4.5" for its five pieces. "1+"
// passes, since an empty note has no bad character.
bool WellFormedWebVersion(const QString& Text) {
  if (Text.isEmpty() || Text.size() > MaxVersionTextLength)
    return false;
  const qsizetype plus = Text.indexOf(QLatin1Char('+'));
  const QString numbers = plus < 0 ? Text : Text.left(plus);
  const QStringList pieces = numbers.split(QLatin1Char('.'));
  if (pieces.size() > 4)
    return false;
  for (const QString& piece : pieces)
    if (piece.isEmpty() || !std::all_of(piece.begin(), piece.end(), [](QChar C) {
          // The plain range is narrower than QChar::isDigit, which also accepts the digits of
          // other scripts.
          return C >= QLatin1Char('0') && C <= QLatin1Char('9');
        }))
      return false;
  // The note after "+" is shown to the user: printable ASCII only, so that no control
  // character, line break, direction mark or undecodable byte (U+FFFD) gets into a message.
  const QString note = plus < 0 ? QString() : Text.mid(plus + 1);
  return std::all_of(note.begin(), note.end(),
                     [](QChar C) { return C.unicode() >= 0x20 && C.unicode() < 0x7f; });
}

// The parts are joined as they stand, so WebAddress must bring its own closing slash. Strict
// parsing refuses malformed text instead of repairing it, and the caller gets the very text that
// was checked.
QString ArchiveAddress(const QString& WebAddress) {
  const QString address = WebAddress + ProjectInfo(piInternalName) + QStringLiteral(".zip");
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return {};
  return address;
}

QString ReadWebVersionFile(const std::string& FileName) {
  return ReadFileText(FileName);
}

// "?" is the failure mark that CheckForUpdate tests for; the warning has been shown by the time it
// is returned.
QString GetWebVersion(const QString& WebAddress) {
  QString result = QStringLiteral("?");
  const QString url = WebAddress + VersionFileName;
  if (TempFolder.empty()) {
    Warning(QStringLiteral("%1, can not receive project version from %2!"),
            {QStringLiteral("No private temporary folder"), url});
    return result;
  }
  const std::string localFile = TempFolder + VersionFileName.toStdString();
  // The handlers only note the failure. The warning comes after the clean-up below, so the local
  // file is dealt with first on every path.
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
  // This runs after success and failure alike, and so also removes a partly received file.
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
  // The address comes from the program, never from the answer; it is checked all the same,
  // since the browser would open whatever it is given.
  const QString archive = ArchiveAddress(WebAddress);
  // A bad address ends the offer with a log line; the user is not asked about a download that
  // could not be opened.
  if (archive.isEmpty()) {
    MainLogAdd(
        QStringLiteral("The download address below %1 is no http or https address").arg(WebAddress),
        mlWarning);
    return;
  }
  if (Confirmation(QStringLiteral("New version ") + WebVersion +
                       QStringLiteral(" is available. Your version is ") + LocalVersion +
                       QStringLiteral(". Do you want to download it?"),
                   DlgButtons({mbYes, mbNo})) == mbYes)
    ShellOpen(archive, QString());
}

QString NewerHereText(const QString& WebVersion, const QString& LocalVersion) {
  return QStringLiteral("You are using newer version ") + LocalVersion +
         QStringLiteral(" that version ") + WebVersion + QStringLiteral(" on the web!");
}

// Asks when the program is not busy, else tries again a second later.
void OfferWhenFree(const QString& WebAddress, const QString& WebVersion,
                   const QString& LocalVersion, const std::function<bool()>& Busy) {
  // An empty Busy counts as not busy; calling an empty std::function would throw.
  if (Busy && Busy()) {
    // The lambda holds copies of all its values, since the caller's references are gone when the
    // timer fires. Each new try starts from the event loop, so a long wait does not deepen the
    // stack.
    QTimer::singleShot(1000, QCoreApplication::instance(),
                       [=] { OfferWhenFree(WebAddress, WebVersion, LocalVersion, Busy); });
    return;
  }
  OfferNewVersion(WebAddress, WebVersion, LocalVersion);
}

} // namespace

void CheckForUpdate(const QString& WebAddress, const QString& LocalVersion) {
  const QString fetched = GetWebVersion(WebAddress);
  // GetWebVersion has already warned, so a second message is avoided.
  if (fetched == QLatin1String("?"))
    return;
  // A line break after the number is usual; anything else that is no version is refused
  // before it reaches a message.
  const QString webVersion = TrimBlanksF(fetched);
  if (!WellFormedWebVersion(webVersion)) {
    Warning(NoVersionText, {WebAddress + VersionFileName});
    return;
  }
  // A result of 1 means that the web version is the newer one, -1 the local one. Any other result
  // ends the check without a message.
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

// Returns before the answer is known. The callback copies the addresses, the local version and
// Busy, so none of the arguments has to outlive this call.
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
        // Bytes that are not valid UTF-8 turn into U+FFFD here, which the check below refuses.
        const QString webVersion = TrimBlanksF(QString::fromUtf8(Body));
        if (!WellFormedWebVersion(webVersion)) {
          MainLogAdd(NoVersionText.arg(url), mlWarning);
          return;
        }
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
