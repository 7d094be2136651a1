#include "main/uFolderReport.h"

#include "storage/uFile.h"
#include "storage/uFiles.h"
#include "text/uOutputFormat.h"

namespace tallyra {

QString FolderReportLine(const TFolder& Folder) {
  // A folder cut short by Stop holds at least what was counted.
  return PathToEditText(Folder.Folder) + QStringLiteral(" (") +
         (Folder.Partial ? QStringLiteral("\u2265 ") : QString()) +
         SizeToText(Folder.Sectors, ofDisplay) + QLatin1Char(')');
}

bool WriteFolderReport(const std::string& FileName, const std::vector<TFolder>& Rows,
                       const std::vector<std::int32_t>& Order, std::int32_t Count) {
  TFile file;
  if (!file.Open(FileName, fmRewrite, FILE_FLAG_SEQUENTIAL_SCAN))
    return false;
  bool written = true;
  for (std::int32_t i = 0; i < Count && written; ++i) {
    const std::int32_t r = Order[static_cast<std::size_t>(i)];
    written = file.Writeln(FolderReportLine(Rows[static_cast<std::size_t>(r)]));
  }
  // A failed write leaves the old file and no cut copy beside it.
  if (!written) {
    file.Discard();
    return false;
  }
  return file.Truncate() && file.Close();
}

} // namespace tallyra
