/*
 * Asks the user for a file to open or save and hands the choice back as a path. RunFileDialog
 * splits the caller's path into a start folder and a name, then passes both to the installed hook
 * or, when none is set, to a Qt dialog whose filters come from DialogNameFilters. An empty string
 * from either one means that nothing was chosen.
 */
#include "storage/uFileDialog.h"

#include "storage/uFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>

#include <utility>

namespace tallyra {

namespace {

// The local static is constructed on first use, so a hook can be set even while other files'
// globals are being initialised.
TFileDialogHook& DialogHook() {
  static TFileDialogHook hook;
  return hook;
}

std::string RunQtDialog(const TFileDialog& Dialog, const std::string& Folder,
                        const std::string& Name) {
  QFileDialog dialog(Dialog.Parent, Dialog.Title);
  dialog.setAcceptMode(Dialog.Kind == fdSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(Dialog.Kind == fdSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setNameFilters(DialogNameFilters(Dialog.Filter));
  if (!Dialog.DefaultExt.isEmpty())
    dialog.setDefaultSuffix(Dialog.DefaultExt);
  // Names go to and come from the dialog in the file system's own encoding, so a chosen
  // path is the very byte string of the file.
  dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(Folder)));
  dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(Name)));
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

} // namespace

// Takes description and patterns in pairs separated by "|": "Text (*.txt)|*.txt;*.csv" loses its
// old bracket and becomes the one entry "Text (*.txt *.csv)". A last part without a partner is
// dropped.
QStringList DialogNameFilters(const QString& Filter) {
  static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  const QStringList parts = Filter.split(QLatin1Char('|'));
  QStringList result;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    description.remove(trailingPatterns);
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      // "*.*" would leave out every name without a dot; all files are "*" here.
      if (pattern == QStringLiteral("*.*"))
        pattern = QStringLiteral("*");
    }
    result << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                  QLatin1Char(')');
  }
  return result;
}

bool RunFileDialog(const TFileDialog& Dialog, std::string& FileName) {
  const std::string expanded = ExpandPath(FileName);
  const std::string folder = NearestExistingFolder(ExtractFilePath(expanded));
  const std::string name = ExtractFileName(expanded);
  const std::string chosen =
      DialogHook() ? DialogHook()(Dialog, folder, name) : RunQtDialog(Dialog, folder, name);
  // FileName is not touched before this point, so a cancelled dialog leaves the caller's path as
  // it was.
  if (chosen.empty())
    return false;
  FileName = CompactPath(chosen);
  return true;
}

void SetFileDialogHook(TFileDialogHook Hook) {
  // An empty hook brings the Qt dialog back.
  DialogHook() = std::move(Hook);
}

} // namespace tallyra
