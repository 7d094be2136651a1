#pragma once

// The result pages of a finished scan as text for a terminal or a script: plain text,
// JSON, CSV, or the fdupes listing of duplicate groups. Printers only read the model.

#include "cli/uScanOptions.h"
#include "scan/uEngine.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>

namespace tallyra {

// A path as reversible text: "\" becomes "\\", every control character and every byte that
// is not part of valid UTF-8 becomes "\xHH"; everything else stays as it is.
[[nodiscard]] QString EscapePathText(const std::string& Path);
// The bytes of an escaped path text (the inverse of EscapePathText).
[[nodiscard]] std::string UnescapePathText(const QString& Text);

// Number of files and folders that could not be listed, opened or read (also those whose
// Logs line was not kept).
[[nodiscard]] std::int64_t UnreadableCount(const TEngine& Engine);
// The Logs lines that report such an entry, in order.
[[nodiscard]] QStringList ErrorLines(const TEngine& Engine);

// Writes the report and flushes the stream; false (errno set) when any of it could not be
// written.
[[nodiscard]] bool WriteReport(std::FILE* Out, const std::string& Report);

// The whole report in the chosen form, as the bytes to write to standard output.
[[nodiscard]] std::string ScanReport(const TEngine& Engine, TOutputKind Kind);

} // namespace tallyra
