#pragma once

// RunFileDialog: the program's open and save dialogs (Qt's file dialog) with the filters
// written in the "Description (*.ext)|*.ext|..." form of the file helpers, and the stored
// (compacted) file name going in and out. Tests replace the dialog with a hook, so nothing
// ever waits for a user.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace tallyra {

enum TFileDialogKind : std::uint8_t { fdOpen, fdSave };

// What a dialog is asked to show. Options follow the save dialog of the main window: a save
// dialog asks before overwriting; both require an existing folder.
struct TFileDialog {
  TFileDialogKind Kind = fdOpen;
  QString Title;
  QString Filter; // "Description (*.ext)|*.ext|Description (*.*)|*.*"
  QString DefaultExt;
  QWidget* Parent = nullptr;
};

// "A (*.txt)|*.txt|B (*.*)|*.*" as the name filters of a Qt dialog: "A (*.txt)" ... The
// description of each pair is kept; when it does not already show the patterns, they are
// appended in parentheses, so the dialog filters by the patterns of the pair.
[[nodiscard]] QStringList DialogNameFilters(const QString& Filter);

// Runs the dialog with the name part of FileName proposed and NearestExistingFolder of the
// expanded path part as the initial folder. On OK FileName := CompactPath of the chosen file
// and the result is true; on Cancel FileName stays and the result is false.
[[nodiscard]] bool RunFileDialog(const TFileDialog& Dialog, std::string& FileName);

// Replaces the dialog (empty: Qt's dialog again). The hook gets the request, the initial
// folder and the proposed name, and returns the chosen absolute path or an empty text for
// Cancel.
using TFileDialogHook = std::function<std::string(
    const TFileDialog& Dialog, const std::string& Folder, const std::string& Name)>;
void SetFileDialogHook(TFileDialogHook Hook);

} // namespace tallyra
