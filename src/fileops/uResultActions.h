#pragma once

// What the user does with the results of a scan: deleting copies from the Same Files list,
// deleting entries of the Empty Files and Empty Dirs lists, and the guided renaming of bad
// names. Widget-free: the window passes its selection in and implements TRenameUi; every
// question goes through Confirmation and every failure is reported by the file helpers.
//
// Callers may rely on: nothing runs unless RunState is rsIdle (renaming: it starts from
// rsIdle and always ends in rsIdle); the last not-deleted file of a group is never offered;
// every file deleted or renamed leaves the lists and figures of the model that counted it;
// a file is deleted only while it still has the size and modification time the scan saw and
// another not-deleted member of its group still exists unchanged; an empty file or folder
// is deleted only while it is still empty; a rename never replaces another existing file.

#include "scan/uEngine.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace tallyra {

// Whether data row (or list entry) Index is selected.
using TSelected = std::function<bool(std::int32_t Index)>;

struct TDeleteOutcome {
  std::int32_t Deleted = 0; // files or folders deleted
  bool Cancelled = false;   // the user answered Cancel or closed the question
};

// Counts the copy of Row as gone from its group: marks it deleted and lowers GroupSizes,
// SameFileTotal, SameClusters and SameSpace; NameRemoved (deleted or trashed, not replaced by a
// link) also counts it in SameFilesDeleted.
void CountCopyGone(TEngine& Engine, TSame& Row, bool NameRemoved);
// A file of Size bytes at Path, in clusters of ClusterSize, is gone by name (deleted or
// trashed): the file count, total size and clusters of the Stat page and the Sort Folders row
// that held it shrink, and it leaves the bad names.
void CountFileGone(TEngine& Engine, const std::string& Path, std::int64_t Size,
                   std::uint32_t ClusterSize);
// An empty folder at Path is gone: the folder count shrinks, its own Sort Folders row goes,
// or else the row of the folder that held it loses the folder's cluster.
void CountFolderGone(TEngine& Engine, const std::string& Path, std::uint32_t ClusterSize);
// OldPath was renamed to NewPath: the Same Files and Empty Files lists name it anew, and it
// leaves the bad names.
void CountFileRenamed(TEngine& Engine, const std::string& OldPath, const std::string& NewPath);
// The cluster size of the search path a row was found under.
[[nodiscard]] std::uint32_t ClusterSizeOf(const TEngine& Engine, const TSame& Row);

// The Delete key on the Same Files list: one "Delete %1." question per selected, not yet
// deleted row whose group still has two or more files (Yes / Yes to All / No / Cancel).
// A file that is no longer the one the scan saw (identity, length, last-write and
// status-change time), or whose group has no other not-deleted member left as the scan saw
// it with the same bytes, is not deleted: a warning names it and the next row is taken.
// Every file is reached from its search path and changed on its parent folder's descriptor
// (fileops/uEntryAt). Updates Deleted, GroupSizes,
// SameFilesDeleted and SameFileTotal. The caller refreshes the view, the statistics and the
// Stat page (Initi) when Deleted > 0.
TDeleteOutcome DeleteSameFiles(TEngine& Engine, const TSelected& Selected);

// The Delete key on the Empty Files list: one question per selected entry (index into
// EmptyFiles), Yes to All honoured; deletes an entry only while it is still an empty
// regular file (a warning names it otherwise); removes deleted entries from EmptyFiles,
// keeping the order of the others (the caller refills its list from the model), and adds
// them to EmptyFilesDeleted. With OneQuestion, several selected entries are asked about once
// ("Delete these %1 empty files.", Yes / No) instead of one by one.
TDeleteOutcome DeleteEmptyFiles(TEngine& Engine, const TSelected& Selected,
                                bool OneQuestion = false);
// The same, but each entry goes to the trash ("Move %1 to the trash."); a move the trash
// refuses gets a warning with its reason.
TDeleteOutcome TrashEmptyFiles(TEngine& Engine, const TSelected& Selected,
                               bool OneQuestion = false);
// The same for the Empty Dirs list (EmptyDirs, EmptyDirsDeleted); a folder is removed by
// rmdir, so only while it is still empty and never through a symbolic link.
TDeleteOutcome DeleteEmptyDirs(TEngine& Engine, const TSelected& Selected,
                               bool OneQuestion = false);

// Renames OldPath, reached from its search path among Roots, to the same folder with the
// file name NewName (text as typed by the user).
// Refuses, with a warning naming both, a name that is empty, ".", "..", holds "/" or a NUL,
// or names another existing file (also another link to the same file); a change of letter
// case only is carried out, on file systems that ignore case too. A name equal to the old
// one changes nothing and gives false without a report. True when renamed.
bool RenameBadName(const std::vector<TScanRoot>& Roots, const std::string& OldPath,
                   const QString& NewName);
// A change of letter case where the file system ignores case: the new name already reaches
// the file itself, so the rename goes in two steps through a free temporary name in the same
// folder, neither step replacing anything. When the second step fails the file gets its old
// name back. True when renamed.
bool RenameThroughTemporary(const std::vector<TScanRoot>& Roots, const std::string& OldPath,
                            const std::string& NewPath);

// The window's side of the guided rename.
class TRenameUi {
public:
  TRenameUi() = default;
  virtual ~TRenameUi() = default;
  TRenameUi(const TRenameUi&) = delete;
  TRenameUi& operator=(const TRenameUi&) = delete;

  // Whether row Index of the bad-names list is selected.
  [[nodiscard]] virtual bool BadNameSelected(std::int32_t Index) const = 0;
  // Shows the file-name parts of the old name and of the proposal (editable).
  virtual void ShowNames(const QString& OldName, const QString& NewName) = 0;
  // Marks, and scrolls to, row Index of the bad-names list: the one being asked about.
  virtual void MarkBadName(std::int32_t /*Index*/) {}
  // The current text of the new-name edit.
  [[nodiscard]] virtual QString NewNameText() const = 0;
  // Refreshes the buttons after RunState changed.
  virtual void InitButtons() = 0;
  // Sleeps about Ms milliseconds and serves the event queue once; the answer buttons and
  // the close query run inside it and change the engine's RunState.
  virtual void WaitAndServe(std::uint32_t Ms) = 0;
};

// The "Start..." button: walks the selected bad names, waiting for Rename / Rename All /
// Skip / Skip All (stop) on each; ends in rsIdle with both names cleared. Every file renamed
// leaves BadNames and is named anew in the other lists (CountFileRenamed). Returns the number
// of files renamed.
std::int32_t RunRename(TEngine& Engine, TRenameUi& Ui);

} // namespace tallyra
