#pragma once

// The update check: fetch "version.txt" from the program's web address (piWeb), compare it
// with the own product version and tell the user. When a newer version exists the user may
// open the address of the program archive (internal name + ".zip") in the web browser;
// nothing fetched here is ever run, and the check itself only ever stores the small version
// file, in TempFolder, and deletes it again.
//
// The server is not trusted: the fetch is bounded in time and size (platform/uHttpGet); a
// version file that holds anything but a version number (WellFormedWebVersion) ends the
// check with a warning, so no other text of the answer reaches a message; and the browser
// is opened only for a newer version, with the archive address below the program's own web
// address, and only when that is an http or https address. Messages are shown as plain
// text, never as markup.

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace tallyra {

// A download that failed; what() and Text() carry the reason for the user.
class EDownloadError : public std::runtime_error {
public:
  explicit EDownloadError(const QString& Text)
      : std::runtime_error(Text.toStdString()), FText(Text) {}
  [[nodiscard]] const QString& Text() const { return FText; }

private:
  QString FText;
};

// The bound of one download: a dead network or a silent server ends the request after this
// long with an error.
inline constexpr int DownloadTimeoutMs = 10'000;
// The largest version file taken.
inline constexpr std::int64_t VersionFileMaxBytes = 64 * 1024;

// The whole check (see the unit comment); shows at most one message. Does not touch
// LastUpdate: start-up sets it after the check whatever the outcome.
void CheckForUpdate();
// CheckForUpdate against another address and local version (tests, and the program with
// ProjectInfo's values).
void CheckForUpdate(const QString& WebAddress, const QString& LocalVersion);

// The check at start: the version file is asked for without waiting, so that nothing at
// start waits for the network. A failure, or an older version on the web, is only a line in
// the log; a newer version is offered once Busy() (when given) is false, checked again every
// second (not while a scan runs or before the window is up).
void CheckForUpdateLater(std::function<bool()> Busy = {});
void CheckForUpdateLater(const QString& WebAddress, const QString& LocalVersion,
                         std::function<bool()> Busy);

// The text of WebAddress + "version.txt", or "?" when it cannot be fetched (the failure is
// shown as a warning).
[[nodiscard]] QString GetWebVersion(const QString& WebAddress);

// Whether Text (trimmed of blanks and line breaks) is a version text: one to four whole
// numbers separated by ".", optionally followed by "+" and a note of printable ASCII
// characters, at most 64 characters in all.
[[nodiscard]] bool WellFormedWebVersion(const QString& Text);

// The address of the program archive below WebAddress (internal name + ".zip"), or an empty
// text when that is no valid http or https address with a host.
[[nodiscard]] QString ArchiveAddress(const QString& WebAddress);

// The text of a downloaded version file, as GetWebVersion gives it: decoded by its prefix,
// empty when the file cannot be opened.
[[nodiscard]] QString ReadWebVersionFile(const std::string& FileName);

// Fetches Url (http or https, redirections followed) into FileName, replacing an existing
// file. Throws EDownloadError on any failure. When an existing FileName cannot be deleted
// nothing is fetched and nothing is thrown (the deletion failure was reported).
void DownloadFile(const QString& Url, const std::string& FileName,
                  std::int64_t MaxBytes = std::int64_t{1} << 24);

// Replaces the time bound of DownloadFile (tests); 0 restores DownloadTimeoutMs.
void SetDownloadTimeout(int TimeoutMs);

} // namespace tallyra
