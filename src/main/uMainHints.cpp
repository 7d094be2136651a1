/*
 * Assigns the help texts of the window's controls in one pass, page by page. The texts take two
 * routes: setToolTip receives the English source text, which waits for the window's own
 * translation, while SetHint receives text already put through Translate. So the dictionary has to
 * be in place before SetHints runs, and the window's translation has to come after it. The
 * controls must exist by then too.
 */
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "i18n/uDictionary.h"
#include "main/uMain.h"
#include "main/uMainViews.h"

#include <QCheckBox>
#include <QComboBox>

// The tool tips of the main window: what each control does, for a user who has not read
// the manual. The window's translation translates them with the captions.

namespace tallyra {

void TfMain::SetHints() {
  // Some labels are reached through ScanLabels, with the enum's value as the index, so the array
  // has to be filled in the order of TScanLabel before this runs.
  const auto label = [this](TScanLabel Label) {
    return ScanLabels[static_cast<std::size_t>(Label)];
  };
  // The path list and the run control.
  MemoAD->setToolTip(
      QStringLiteral("The folders to scan, one per line; a semicolon starts a comment"));
  PanelSP->setToolTip(QStringLiteral("Number of folders in the list"));
  ButtonAddFolder->setToolTip(QStringLiteral("Choose a folder and add it to the list"));
  ButtonSubfolders->setToolTip(QStringLiteral("Scan the subfolders of each folder too"));
  label(TScanLabel::PanelNSD)->setToolTip(QStringLiteral("Depth of the folder being read"));
  EditSD->setToolTip(QStringLiteral("The folder being read"));
  label(TScanLabel::PanelNET)->setToolTip(QStringLiteral("Time the last scan took"));
  // The shortcut is only named here, not bound; if the key changes, this text has to change with
  // it.
  ButtonStart->setToolTip(QStringLiteral("Scan the folders of the list (Ctrl+Enter)"));
  ButtonStop->setToolTip(QStringLiteral("End the scan; the results found so far stay"));
  ButtonClear->setToolTip(QStringLiteral("Clear the results of every page"));
  ButtonClose->setToolTip(QStringLiteral("Close the program"));

  // The result pages.
  const QString enable = QStringLiteral("Whether the next scan fills this page");
  // The four buttons share one text, which holds for each because it speaks only of "this page".
  for (TDButton* button : {ButtonESF, ButtonEEF, ButtonEED, ButtonSort})
    button->setToolTip(enable);
  label(TScanLabel::PanelNSam)->setToolTip(QStringLiteral("Copies that could be removed"));
  // Names all three outcomes because the options decide which one a click has, and this text is
  // set without looking at them.
  ButtonDeleteTicked->setToolTip(QStringLiteral(
      "Delete (or move to the trash, or link, as the options say) the ticked copies"));
  PanelTicked->setToolTip(QStringLiteral("Copies ticked and the space they take"));
  // Lists the same formats as the ExportForms table behind the button's menu; a format added there
  // needs a mention here.
  ButtonExport->setToolTip(
      QStringLiteral("Write the groups of copies to a CSV, JSON or fdupes file"));
  ButtonPreview->setToolTip(
      QStringLiteral("Show a picture, the first lines of a text or the facts of the current file"));
  PanelProgress->setToolTip(QStringLiteral("Files, folders and bytes counted by the scan"));
  label(TScanLabel::PanelSSam)->setToolTip(QStringLiteral("Space the copies take"));
  ButtonDT->setToolTip(
      QStringLiteral("Files count as the same only when their modification times are equal too"));
  // The two literals join into one string, and a dictionary entry has to match the joined text.
  // The space that ends the first keeps "look" and "through" apart.
  ButtonSelectByRule->setToolTip(
      QStringLiteral("Tick in every group the copies that a rule does not keep, to look "
                     "through before Delete Ticked"));
  // Delete has two meanings in this list, ticked copies or selected ones; the hints of the empty
  // files and empty folders speak of the selection only.
  DViewS->SetHint(Translate(QStringLiteral(
      "Groups of files with the same content. Tick copies in the first column (or with "
      "Space); Delete removes the ticked copies, or the selected ones; Enter opens a file; "
      "right-click for more")));
  label(TScanLabel::PanelNEF)->setToolTip(QStringLiteral("Number of empty files"));
  ListBoxEF->SetHint(Translate(QStringLiteral(
      "Files of length 0. Delete removes the selected ones; Enter opens one; right-click for "
      "more")));
  label(TScanLabel::PanelNED)->setToolTip(QStringLiteral("Number of empty folders"));
  ListBoxED->SetHint(
      Translate(QStringLiteral("Folders that hold nothing. Delete removes the selected "
                               "ones; Enter opens one; right-click for more")));
  // Word for word the tip of PanelSP, though the two count different lists, so a translation found
  // by its text serves both.
  label(TScanLabel::PanelSort)->setToolTip(QStringLiteral("Number of folders in the list"));
  DViewSortFolders->SetHint(Translate(QStringLiteral(
      "The size of every direct subfolder; click a column to sort, right-click to save")));

  // Stat.
  EditSmallestFileName->setToolTip(QStringLiteral("The smallest file found"));
  EditLargestFileName->setToolTip(QStringLiteral("The largest file found"));
  EditFolderLevelName->setToolTip(QStringLiteral("The deepest folder found"));

  // Names.
  ButtonAccess->setToolTip(QStringLiteral("Log files and folders that cannot be opened"));
  ButtonRead->setToolTip(QStringLiteral("Also read every file through, and log read errors"));
  ButtonDOSNames->setToolTip(QStringLiteral("List names written all in capitals, as DOS did"));
  ButtonIllegal->setToolTip(
      QStringLiteral("List names with characters outside the plain set, with a new name"));
  DViewBadNames->SetHint(Translate(
      QStringLiteral("Names to change, each with the name proposed; select the ones to rename")));
  EditOldName->setToolTip(QStringLiteral("The name being renamed"));
  EditNewName->setToolTip(QStringLiteral("The new name; you may change it before Rename"));
  // This button starts the renaming with the selected names. Of the four after it, Rename and Skip
  // settle the current file, while Rename All and Skip All settle all that remain.
  ButtonStartRename->setToolTip(QStringLiteral("Rename the selected names one by one"));
  ButtonRename->setToolTip(QStringLiteral("Give this file the new name"));
  ButtonSkip->setToolTip(QStringLiteral("Leave this file as it is"));
  ButtonRenameAll->setToolTip(QStringLiteral("Give every remaining file its proposed name"));
  ButtonSkipAll->setToolTip(QStringLiteral("End the renaming"));

  // Logs and the map.
  DViewLogs->SetHint(Translate(QStringLiteral(
      "What could not be read, and the comparison trace; Enter opens the file a line names")));
  CheckBoxMapCopies->setToolTip(QStringLiteral("Mark the files that have copies"));
  CheckBoxMapWaste->setToolTip(QStringLiteral("Mark the space lost to partly used clusters"));
  CheckBoxMapEmpty->setToolTip(QStringLiteral("Mark empty files and folders"));

  // Options.
  ComboBoxC->setToolTip(QStringLiteral("The cluster size that Static Cluster uses"));
  // Works together with the box above: ComboBoxC gives the size, and this button decides whether
  // it replaces each drive's own.
  ButtonSC->setToolTip(
      QStringLiteral("Count clusters of the size chosen here instead of each drive's own"));
  DViewCluster->SetHint(Translate(QStringLiteral(
      "Every mounted file system with its cluster size; right-click to try another size")));
  // The tip spells out the empty case because an empty list lets every type through rather than
  // none.
  MemoFileTypes->setToolTip(
      QStringLiteral("The file types a scan takes, one extension per line; empty takes all"));
  ButtonFileExt->setToolTip(QStringLiteral("Put a command for this program into the folders' "
                                           "context menu of the file manager"));
  ButtonGlobalOptions->setToolTip(
      QStringLiteral("Splash screen, background, update check, desktop and language"));
  ButtonSounds->setToolTip(QStringLiteral("Choose the sounds of the program's events"));
  ButtonAbout->setToolTip(QStringLiteral("Version, run statistics and system information"));
  // These seven show totals kept across runs, and the shared tip sets them apart from the page
  // labels above, which count what a scan found.
  for (TDLabel* panel : {PanelNSFD, PanelNEFD, PanelNEDD, PanelRunCount, PanelProcessCount,
                         PanelRunTime, PanelProcessTime})
    panel->setToolTip(QStringLiteral("Counted over every run of the program"));
}

} // namespace tallyra
