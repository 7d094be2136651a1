#pragma once

// ShellOpen: opens a document, folder or web address in its associated program on a
// background thread and returns at once. When opening fails the user is asked on the main
// thread whether to retry (Retry/Ignore through IOErrorMessageRetry); Ignore drops the request.

#include <QString>

#include <functional>

namespace tallyra {

// Logs "ShellExecute " + FileName + " " + Params at mlDebug and starts the opener thread.
// %NAME% references in FileName are expanded first, unless ExpandNames is false (a path
// from the file system, whose "%" is part of a name).
void ShellOpen(const QString& FileName, const QString& Params, bool ExpandNames = true);

// What the opener thread calls: true on success, else false with a reason. Replaceable for
// tests; an empty function restores the desktop opener (platform/uOpenDocument).
using TDocumentOpener =
    std::function<bool(const QString& FileName, const QString& Params, QString& ErrorText)>;
void SetDocumentOpener(TDocumentOpener Opener);

// Opener threads still running (tests wait for it to reach 0).
[[nodiscard]] int ShellOpenRunning();

} // namespace tallyra
