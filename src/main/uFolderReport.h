#pragma once

// The Sort Folders report: one line per folder row in the order the view shows them, the
// folder path, a space and its occupied size in parentheses (display form), CR LF after
// each line, UTF-8 with the byte-order mark, written through the buffered file.

#include "model/uScanModel.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace tallyra {

// The line of one folder row, without its line end.
[[nodiscard]] QString FolderReportLine(const TFolder& Folder);
// Writes the first Count rows of Order (row indexes into Rows) to FileName (absolute).
// False when the file could not be opened or written; the buffered file reported why.
[[nodiscard]] bool WriteFolderReport(const std::string& FileName, const std::vector<TFolder>& Rows,
                                     const std::vector<std::int32_t>& Order, std::int32_t Count);

} // namespace tallyra
