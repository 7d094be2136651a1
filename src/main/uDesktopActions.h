#pragma once

// What the main window asks of the desktop for a file it lists: a folder picked in Qt's
// folder dialog, a file opened in its program, a file shown selected in the file manager.
// Each has a replaceable seam, so that tests never wait for a dialog and never start a
// program.
//
// Callers may rely on: nothing here waits for the desktop; ShowInFolder returns at once and
// falls back to opening the folder when no file manager answers.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace tallyra {

// The folder the user picks, starting in Start; empty when the user cancels.
[[nodiscard]] QString PickFolder(QWidget* Parent, const QString& Start);
// Replaces the folder dialog (empty: Qt's dialog again).
using TFolderPicker = std::function<QString(QWidget* Parent, const QString& Start)>;
void SetFolderPicker(TFolderPicker Picker);

// The file:// address of a local path, every byte that is not plain percent-encoded, so a
// name that is not valid UTF-8 reaches the file manager unchanged.
[[nodiscard]] QString FileUri(const std::string& Path);

// Asks the desktop's file manager (org.freedesktop.FileManager1.ShowItems on the session
// bus) to show the folder of Path with Path selected. The call does not wait: when it fails
// or no file manager answers, the folder is opened by the desktop's opener (ShellOpen).
void ShowInFolder(const std::string& Path);
// Replaces ShowInFolder (empty: the file manager again).
using TFolderShower = std::function<void(const std::string& Path)>;
void SetFolderShower(TFolderShower Shower);

} // namespace tallyra
