#include "fileops/uResultActions.h"

#include "fileops/uTrash.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"
#include "storage/uSysIO.h"

#include <QStringList>

#include <cerrno>
#include <cstddef>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallyra {

namespace {

// "&Yes", "Yes to &All", "&No", "Cancel".
constexpr TDlgButtons DeleteButtons = DlgButtons({mbYes, mbYesToAll, mbNo, mbCancel});
static_assert(DeleteButtons == 1286);

enum class TDeleteAnswer : std::uint8_t { Delete, Skip, Stop };

// One "Delete %1." question (or another Question naming the path), unless Yes to All was
// answered before.
TDeleteAnswer AskDelete(const std::string& Path, bool& NoMoreQuestions,
                        const QString& Question = QStringLiteral("Delete %1.")) {
  if (NoMoreQuestions)
    return TDeleteAnswer::Delete;
  switch (Confirmation(Question, DeleteButtons, {PathToText(Path)})) {
  case mbYesToAll:
    NoMoreQuestions = true;
    return TDeleteAnswer::Delete;
  case mbYes:
    return TDeleteAnswer::Delete;
  case mbNo:
    return TDeleteAnswer::Skip;
  default: // Cancel, or the question closed without an answer
    return TDeleteAnswer::Stop;
  }
}

[[nodiscard]] std::int64_t Nanoseconds(const struct timespec& Time) {
  return std::int64_t{Time.tv_sec} * 1'000'000'000 + Time.tv_nsec;
}

// Whether a not-deleted member of the row's group other than the row itself is still as
// the scan saw it, so that the content survives the deletion of the row's file.
[[nodiscard]] bool OtherCopyLeft(const TSameRows& Rows, std::int32_t Row) {
  const std::int32_t group = Rows[Row].Group;
  const std::int32_t first = Rows.GroupFirstRow(group);
  const std::int32_t end = first + Rows.GroupRowCount(group);
  for (std::int32_t i = first; i < end; ++i) {
    int error = 0;
    if (i != Row && !Rows[i].Deleted && AsScanned(Rows[i], error))
      return true;
  }
  return false;
}

// Deletes the file of a copy row after checking that deleting it loses nothing.
[[nodiscard]] bool DeleteCopy(const TSameRows& Rows, std::int32_t Row) {
  const TSame& row = Rows[Row];
  int error = 0;
  if (!AsScanned(row, error)) {
    if (error != 0)
      IOError(PathToText(row.FileName), static_cast<std::uint32_t>(error));
    else
      Warning(QStringLiteral("%1 was not deleted: it changed after the scan."),
              {PathToText(row.FileName)});
    return false;
  }
  if (!OtherCopyLeft(Rows, Row)) {
    Warning(QStringLiteral("%1 was not deleted: no other copy is left as the scan saw it."),
            {PathToText(row.FileName)});
    return false;
  }
  return DeleteFileLogged(row.FileName);
}

// Whether Path is still an empty regular file; a warning or the system's error says why not.
[[nodiscard]] bool StillEmptyFile(const std::string& Path) {
  struct stat info {};
  if (::lstat(Path.c_str(), &info) != 0) {
    IOError(PathToText(Path), static_cast<std::uint32_t>(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode) || info.st_size != 0) {
    Warning(QStringLiteral("%1 was not deleted: it is no longer an empty file."),
            {PathToText(Path)});
    return false;
  }
  return true;
}

[[nodiscard]] bool DeleteEmptyFile(const std::string& Path) {
  return StillEmptyFile(Path) && DeleteFileLogged(Path);
}

// Moves an empty file to the trash while it is still an empty regular file.
[[nodiscard]] bool TrashEmptyFile(const std::string& Path) {
  if (!StillEmptyFile(Path))
    return false;
  const TTrashResult trashed = MoveToTrash(Path);
  if (!trashed.Ok)
    Warning(QStringLiteral("%1 was not moved to the trash: %2"),
            {PathToText(Path), trashed.Reason});
  return trashed.Ok;
}

// rmdir(2) removes only an empty folder and never follows a symbolic link given without a
// trailing "/", so it makes the emptiness test itself.
[[nodiscard]] bool DeleteEmptyFolder(const std::string& Path) {
  std::string folder = Path;
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Delete folder ") + PathToText(folder), mlDebug);
  if (sysio::Rmdir(folder.c_str()) == 0)
    return true;
  const int error = errno;
  if (error == ENOTEMPTY || error == EEXIST)
    Warning(QStringLiteral("%1 was not deleted: the folder is no longer empty."),
            {PathToText(Path)});
  else
    IOError(PathToText(Path), static_cast<std::uint32_t>(error));
  return false;
}

// The Delete key on one of the two lists of empty entries.
TDeleteOutcome DeleteListed(TEngine& Engine, TFileNames& Entries, std::int32_t& Count,
                            std::uint32_t& DeletedCounter, const TSelected& Selected,
                            bool (*DeleteOne)(const std::string&),
                            const QString& Question = QStringLiteral("Delete %1.")) {
  TDeleteOutcome outcome;
  if (Engine.RunState != rsIdle)
    return outcome;
  std::vector<bool> gone(static_cast<std::size_t>(Count), false);
  bool noMoreQuestions = false;
  for (std::int32_t i = 0; i < Count; ++i) {
    if (!Selected(i))
      continue;
    const std::string& path = Entries[static_cast<std::size_t>(i)];
    const TDeleteAnswer answer = AskDelete(path, noMoreQuestions, Question);
    if (answer == TDeleteAnswer::Stop) {
      outcome.Cancelled = true;
      break;
    }
    if (answer == TDeleteAnswer::Delete && DeleteOne(path)) {
      gone[static_cast<std::size_t>(i)] = true;
      ++outcome.Deleted;
    }
  }
  if (outcome.Deleted == 0)
    return outcome;
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < Count; ++i) {
    if (gone[static_cast<std::size_t>(i)])
      continue;
    if (kept != i)
      Entries[static_cast<std::size_t>(kept)] = std::move(Entries[static_cast<std::size_t>(i)]);
    ++kept;
  }
  for (std::int32_t i = kept; i < Count; ++i)
    Entries[static_cast<std::size_t>(i)].clear();
  Count = kept;
  DeletedCounter += static_cast<std::uint32_t>(outcome.Deleted);
  return outcome;
}

[[nodiscard]] bool ValidFileName(const std::string& Name) {
  return !Name.empty() && Name != "." && Name != ".." &&
         Name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Whether the folder holds an entry named exactly Name (byte for byte).
[[nodiscard]] bool HasEntryNamed(const std::string& Folder, const std::string& Name) {
  DIR* dir = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (dir == nullptr)
    return true; // cannot tell: assume the worst
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (Name == entry->d_name) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

[[nodiscard]] bool SameLettersOtherCase(const std::string& A, const std::string& B) {
  return A != B && QString::fromUtf8(A.data(), static_cast<qsizetype>(A.size())).toCaseFolded() ==
                       QString::fromUtf8(B.data(), static_cast<qsizetype>(B.size())).toCaseFolded();
}

// Renames OldPath to the name NewName (bytes) in its folder; see RenameBadName.
bool RenameToName(const std::string& OldPath, const std::string& NewName) {
  if (!ValidFileName(NewName)) {
    Warning(QStringLiteral("%1 was not renamed: %2 is not a valid file name."),
            {PathToText(OldPath), PathToText(NewName)});
    return false;
  }
  const std::string folder = ExtractFilePath(OldPath);
  const std::string newPath = folder + NewName;
  if (newPath == OldPath)
    return false; // nothing to change
  struct stat oldInfo {};
  if (::lstat(OldPath.c_str(), &oldInfo) != 0) {
    IOError(PathToText(OldPath), static_cast<std::uint32_t>(errno));
    return false;
  }
  struct stat newInfo {};
  if (::lstat(newPath.c_str(), &newInfo) == 0) {
    // On a file system that ignores letter case the new name can reach the file itself; a
    // second link to it under its own exact name is another entry all the same.
    if (oldInfo.st_dev == newInfo.st_dev && oldInfo.st_ino == newInfo.st_ino &&
        SameLettersOtherCase(ExtractFileName(OldPath), NewName) && !HasEntryNamed(folder, NewName))
      return RenameThroughTemporary(OldPath, newPath);
    Warning(QStringLiteral("%1 was not renamed: %2 exists already."),
            {PathToText(OldPath), PathToText(newPath)});
    return false;
  }
  return RenameFileLogged(OldPath, newPath, false);
}

// The end of every guided rename.
void EndRename(TEngine& Engine, TRenameUi& Ui) {
  Engine.RunState = rsIdle;
  Ui.InitButtons();
  Ui.ShowNames({}, {});
}

// Waits for one of the four answers unless Rename All was given; the resulting state.
TRunState AwaitAnswer(TEngine& Engine, TRenameUi& Ui) {
  if (Engine.RunState == rsRenameAll)
    return rsRenameAll;
  Engine.RunState = rsRenameWait;
  while (Engine.RunState == rsRenameWait)
    Ui.WaitAndServe(40);
  return Engine.RunState;
}

// The loop over the selected bad names; the number of files renamed.
std::int32_t RenameSelected(TEngine& Engine, TRenameUi& Ui) {
  std::int32_t renamed = 0;
  for (std::int32_t i = 0; i < Engine.BadNameCount; ++i) {
    // The close query may also run inside a question of the file helpers.
    if (Engine.RunState == rsRenameStop)
      break;
    if (!Ui.BadNameSelected(i))
      continue;
    const std::string old = Engine.BadNames[static_cast<std::size_t>(i)];
    const std::string oldName = ExtractFileName(old);
    const std::string proposal = ExtractFileName(Engine.ProposeName(old));
    const QString proposalText = PathToText(proposal);
    Ui.MarkBadName(i);
    Ui.ShowNames(PathToText(oldName), proposalText);
    const TRunState answer = AwaitAnswer(Engine, Ui);
    if (answer == rsRenameStop)
      break;
    if (answer != rsRenameOne && answer != rsRenameAll)
      continue;
    // A name shown unchanged keeps its exact bytes, also those that are not UTF-8.
    const QString text = Ui.NewNameText();
    const std::string newName = text == proposalText          ? proposal
                                : text == PathToText(oldName) ? oldName
                                                              : text.toUtf8().toStdString();
    if (RenameToName(old, newName))
      ++renamed;
  }
  return renamed;
}

} // namespace

bool AsScanned(const TSame& Row, int& Error) {
  struct stat info {};
  if (::lstat(Row.FileName.c_str(), &info) != 0) {
    Error = errno;
    return false;
  }
  Error = 0;
  return S_ISREG(info.st_mode) && TFileId{info.st_dev, info.st_ino} == Row.Id &&
         info.st_size == Row.ScanSize && Nanoseconds(info.st_mtim) == Row.ScanTime;
}

void CountCopyGone(TEngine& Engine, TSame& Row, bool NameRemoved) {
  Row.Deleted = true;
  --Engine.GroupSizes[static_cast<std::size_t>(Row.Group)];
  if (NameRemoved)
    ++Engine.SameFilesDeleted;
  --Engine.SameFileTotal;
  // The space the copies hold shrinks with them (every file of a group has one size).
  if (Row.ScanSize > 0)
    Engine.SameClusters -= (Row.ScanSize - 1) / Engine.ScanClusterSize + 1;
}

TDeleteOutcome DeleteSameFiles(TEngine& Engine, const TSelected& Selected) {
  TDeleteOutcome outcome;
  if (Engine.RunState != rsIdle)
    return outcome;
  TSameRows& rows = Engine.SameRows;
  bool noMoreQuestions = false;
  for (std::int32_t i = 0; i < rows.Count(); ++i) {
    TSame& row = rows[i];
    // The group size is tested before the question: the last file of a group is never
    // offered.
    if (!Selected(i) || row.Deleted || Engine.GroupSizes[static_cast<std::size_t>(row.Group)] < 2)
      continue;
    const TDeleteAnswer answer = AskDelete(row.FileName, noMoreQuestions);
    if (answer == TDeleteAnswer::Stop) {
      outcome.Cancelled = true;
      break;
    }
    if (answer == TDeleteAnswer::Skip || !DeleteCopy(rows, i))
      continue;
    CountCopyGone(Engine, row, true);
    ++outcome.Deleted;
  }
  return outcome;
}

TDeleteOutcome DeleteEmptyFiles(TEngine& Engine, const TSelected& Selected) {
  return DeleteListed(Engine, Engine.EmptyFiles, Engine.EmptyFileCount, Engine.EmptyFilesDeleted,
                      Selected, DeleteEmptyFile);
}

TDeleteOutcome TrashEmptyFiles(TEngine& Engine, const TSelected& Selected) {
  return DeleteListed(Engine, Engine.EmptyFiles, Engine.EmptyFileCount, Engine.EmptyFilesDeleted,
                      Selected, TrashEmptyFile, QStringLiteral("Move %1 to the trash."));
}

TDeleteOutcome DeleteEmptyDirs(TEngine& Engine, const TSelected& Selected) {
  return DeleteListed(Engine, Engine.EmptyDirs, Engine.EmptyDirCount, Engine.EmptyDirsDeleted,
                      Selected, DeleteEmptyFolder);
}

bool RenameBadName(const std::string& OldPath, const QString& NewName) {
  return RenameToName(OldPath, NewName.toUtf8().toStdString());
}

bool RenameThroughTemporary(const std::string& OldPath, const std::string& NewPath) {
  const std::string folder = ExtractFilePath(OldPath);
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 100) {
      IOError(PathToText(OldPath), EEXIST);
      return false;
    }
    temporary =
        folder + ".tallyra-rename-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    struct stat info {};
    if (::lstat(temporary.c_str(), &info) != 0 && errno == ENOENT)
      break;
  }
  if (!RenameFileLogged(OldPath, temporary, false))
    return false;
  if (RenameFileLogged(temporary, NewPath, false))
    return true;
  if (!RenameFileLogged(temporary, OldPath, false))
    Error(QStringLiteral("%1 could not be renamed back and is now named %2."),
          {PathToText(OldPath), PathToText(temporary)});
  return false;
}

std::int32_t RunRename(TEngine& Engine, TRenameUi& Ui) {
  if (Engine.RunState != rsIdle)
    return 0;
  Engine.RunState = rsRenameWait;
  std::int32_t renamed = 0;
  try {
    Ui.InitButtons();
    renamed = RenameSelected(Engine, Ui);
  } catch (...) {
    EndRename(Engine, Ui);
    throw;
  }
  EndRename(Engine, Ui);
  return renamed;
}

} // namespace tallyra
