/*
 * One table drives both halves of the export: BuildExportMenu turns each row of ExportForms into a
 * menu action, and ExportSameFiles finds the row again by its kind to fill in the save dialog. The
 * report is then built whole in memory from the engine's state and written in one call.
 * FExportFolder carries the chosen folder from one export to the next.
 */
#include "controls/uDButton.h"
#include "i18n/uDictionary.h"
#include "main/uMain.h"
#include "scan/uScanReport.h"
#include "storage/uFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

// Export... on the Same Files page: the groups of copies written as CSV, JSON or an fdupes
// list, by the same writers that the headless scanner prints with.

namespace tallyra {

namespace {

struct TExportForm {
  TOutputKind Kind;
  const char* Caption;
  const char* Description;
  const char* Extension;
};

// The rows stand in menu order, and the first is also what FormOf falls back on for a kind that
// has no row.
constexpr TExportForm ExportForms[] = {
    {TOutputKind::Csv, "As &CSV...", "CSV", "csv"},
    {TOutputKind::Json, "As &JSON...", "JSON", "json"},
    {TOutputKind::Fdupes, "As &fdupes List...", "fdupes list", "txt"},
};

const TExportForm& FormOf(TOutputKind Kind) {
  for (const TExportForm& form : ExportForms)
    if (form.Kind == Kind)
      return form;
  return ExportForms[0];
}

} // namespace

void TfMain::BuildExportMenu() {
  PopupMenuExport = new QMenu(this);
  PopupMenuExport->setObjectName(QStringLiteral("PopupMenuExport"));
  for (const TExportForm& form : ExportForms)
    PopupMenuExport->addAction(QString::fromLatin1(form.Caption), this,
                               [this, kind = form.Kind] { (void)ExportSameFiles(kind); });
  ButtonExport->SetOnClick([this](TDButton& Sender) {
    PopupMenuExport->popup(Sender.mapToGlobal(QPoint(0, Sender.height())));
  });
}

// True only when the whole report was written and the file closed; an engine that is not idle, a
// cancelled dialog and a failed write all give false.
bool TfMain::ExportSameFiles(TOutputKind Kind) {
  if (FEngine->RunState != rsIdle)
    return false;
  const TExportForm& form = FormOf(Kind);
  TFileDialog dialog;
  dialog.Kind = fdSave;
  dialog.Title = Translate(QStringLiteral("Export Same Files"));
  dialog.Filter =
      FileFilter(QString::fromLatin1(form.Description), {QString::fromLatin1(form.Extension)}) +
      QLatin1Char('|') + AllFilesFilter();
  dialog.DefaultExt = QString::fromLatin1(form.Extension);
  dialog.Parent = this;
  if (FExportFolder.empty()) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
      folder = QDir::homePath();
    // The slash is needed because the file name is appended directly: /home/u/Documents/ and csv
    // give /home/u/Documents/Same Files.csv.
    FExportFolder = QFile::encodeName(folder).toStdString() + "/";
  }
  std::string name = FExportFolder + "Same Files." + form.Extension;
  if (!RunFileDialog(dialog, name))
    return false;
  const std::string path = ExpandPath(name);
  // Kept before the write, so the next export starts in this folder even if this one fails.
  FExportFolder = ExtractFilePath(path);
  // The scanner's bytes exactly: no byte-order mark, no conversion.
  const std::string report = SameFilesReport(*FEngine, Kind);
  TFile file;
  file.SetCharset(fcAnsi);
  file.SetDefaultCharset(fcAnsi);
  if (!file.Open(path, fmRewrite, FILE_FLAG_SEQUENTIAL_SCAN))
    return false;
  if (!file.WriteNoConversion(report.data(), static_cast<std::int64_t>(report.size()))) {
    file.Discard();
    return false;
  }
  return file.Truncate() && file.Close();
}

} // namespace tallyra
