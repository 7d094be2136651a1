#pragma once

// The result pages of a finished scan as text for a terminal, a script or a file: plain
// text, JSON, CSV, or the fdupes listing of duplicate groups. Printers only read the model.
// The headless scanner prints them; the window exports them.
//
// Callers may rely on: a copy that is gone (deleted, trashed or linked since the scan) and a
// group left with one file are not written, so a report of a model nobody acted on lists
// every group the scan found.

#include "scan/uEngine.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>

namespace tallyra {

// The forms of a report.
enum class TOutputKind { Text, Json, Csv, Fdupes };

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
// Only the Same Files groups, written as the whole report writes them: for CSV the header
// and the "same" rows it begins with; for JSON an object with its "sameFiles" array alone;
// the fdupes listing, which holds nothing else anyway; for text its Same Files section.
[[nodiscard]] std::string SameFilesReport(const TEngine& Engine, TOutputKind Kind);

} // namespace tallyra
