#include "fileops/uResultActions.h"

#include "fileops/uEntryAt.h"
#include "fileops/uReplaceCopy.h"
#include "fileops/uTrash.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"
#include "storage/uSysIO.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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
  switch (Confirmation(Question, DeleteButtons, {PathToEditText(Path)})) {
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

// Deletes the file of a copy row after checking, against another member of its group that
// is still as the scan saw it, that deleting it loses nothing.
[[nodiscard]] bool DeleteCopy(const TEngine& Engine, std::int32_t Row) {
  const TSameRows& rows = Engine.SameRows;
  const TSame& row = rows[Row];
  const TSeenFile copy = SeenFile(row, Engine.ScanRoots);
  const std::int32_t first = rows.GroupFirstRow(row.Group);
  const std::int32_t end = first + rows.GroupRowCount(row.Group);
  TReplaceResult result;
  result.Refusal = TReplaceRefusal::KeptChanged;
  for (std::int32_t i = first; i < end && !result.Ok; ++i) {
    if (i == Row || rows[i].Deleted)
      continue;
    result = RemoveCopy(copy, SeenFile(rows[i], Engine.ScanRoots), TRemoveKind::Delete);
    // Another member that changed, or whose bytes now differ, is no proof: try the next.
    if (result.Refusal != TReplaceRefusal::KeptChanged &&
        result.Refusal != TReplaceRefusal::BytesDiffer &&
        result.Refusal != TReplaceRefusal::SameFile)
      break;
  }
  if (result.Ok)
    return true;
  switch (result.Refusal) {
  case TReplaceRefusal::CopyChanged:
    if (result.Error != 0)
      IOError(PathToEditText(row.FileName), static_cast<std::uint32_t>(result.Error));
    else
      Warning(QStringLiteral("%1 was not deleted: it changed after the scan."),
              {PathToEditText(row.FileName)});
    break;
  case TReplaceRefusal::SystemError:
    IOError(PathToEditText(row.FileName), static_cast<std::uint32_t>(result.Error));
    break;
  default:
    Warning(QStringLiteral("%1 was not deleted: no other copy is left as the scan saw it."),
            {PathToEditText(row.FileName)});
    break;
  }
  return false;
}

// An empty-list entry reached from its search path, with what it is now; false (and the
// reason reported) when it cannot be reached.
[[nodiscard]] bool ReachListed(const std::vector<TScanRoot>& Roots, const std::string& Path,
                               TEntryAt& Entry, struct stat& Info) {
  const std::int32_t root = RootOfPath(Roots, Path);
  int error = root < 0 ? EXDEV : Entry.Reach(Roots[static_cast<std::size_t>(root)], Path);
  if (error == 0)
    error = Entry.Stat(Info);
  if (error == 0)
    return true;
  IOError(PathToEditText(Path),
          static_cast<std::uint32_t>(error == ChangedSinceListed ? ENOENT : error));
  return false;
}

// Whether a reached entry is still an empty regular file (Info, as just seen); a warning
// says why not.
[[nodiscard]] bool StillEmptyFile(const std::string& Path, const struct stat& Info) {
  if (S_ISREG(Info.st_mode) && Info.st_size == 0)
    return true;
  Warning(QStringLiteral("%1 was not deleted: it is no longer an empty file."),
          {PathToEditText(Path)});
  return false;
}

// Reaches an empty file and checks it twice: when reached, and once more right before the
// change (the same file, still empty).
[[nodiscard]] bool ReachEmptyFile(const std::vector<TScanRoot>& Roots, const std::string& Path,
                                  TEntryAt& Entry) {
  struct stat info {};
  if (!ReachListed(Roots, Path, Entry, info) || !StillEmptyFile(Path, info))
    return false;
  RunActHook("act", Path);
  const TSeenEntry seen{TSeenEntry::Regular, {info.st_dev, info.st_ino}, 0, 0, 0};
  struct stat again {};
  const int error = Entry.Check(seen, again);
  if (error == 0)
    return true;
  if (error == ChangedSinceListed)
    Warning(QStringLiteral("%1 was not deleted: it is no longer an empty file."),
            {PathToEditText(Path)});
  else
    IOError(PathToEditText(Path), static_cast<std::uint32_t>(error));
  return false;
}

[[nodiscard]] bool DeleteEmptyFile(const std::vector<TScanRoot>& Roots, const std::string& Path) {
  TEntryAt entry;
  if (!ReachEmptyFile(Roots, Path, entry))
    return false;
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Delete ") + PathToEditText(Path), mlDebug);
  if (const int error = entry.Unlink(); error != 0) {
    IOError(PathToEditText(Path), static_cast<std::uint32_t>(error));
    return false;
  }
  return true;
}

// Moves an empty file to the trash while it is still an empty regular file.
[[nodiscard]] bool TrashEmptyFile(const std::vector<TScanRoot>& Roots, const std::string& Path) {
  TEntryAt entry;
  if (!ReachEmptyFile(Roots, Path, entry))
    return false;
  const TTrashResult trashed = MoveToTrashAt(entry);
  if (!trashed.Ok)
    Warning(QStringLiteral("%1 was not moved to the trash: %2"),
            {PathToEditText(Path), trashed.Reason});
  return trashed.Ok;
}

// unlinkat with AT_REMOVEDIR removes only an empty folder and never a link, so it makes the
// emptiness test itself.
[[nodiscard]] bool DeleteEmptyFolder(const std::vector<TScanRoot>& Roots, const std::string& Path) {
  TEntryAt entry;
  struct stat info {};
  if (!ReachListed(Roots, Path, entry, info))
    return false;
  RunActHook("act", Path);
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Delete folder ") + PathToEditText(Path), mlDebug);
  const int error = entry.RemoveFolder();
  if (error == 0)
    return true;
  if (error == ENOTEMPTY || error == EEXIST)
    Warning(QStringLiteral("%1 was not deleted: the folder is no longer empty."),
            {PathToEditText(Path)});
  else
    IOError(PathToEditText(Path), static_cast<std::uint32_t>(error));
  return false;
}

using TDeleteOne = bool (*)(const std::vector<TScanRoot>&, const std::string&);

// The cluster size of the search path that holds Path.
std::uint32_t ClusterSizeOfPath(const TEngine& Engine, const std::string& Path) {
  const std::int32_t root = RootOfPath(Engine.ScanRoots, Path);
  return root >= 0 ? Engine.ScanRoots[static_cast<std::size_t>(root)].ClusterSize
                   : Engine.ScanClusterSize;
}

// The Delete key on one of the two lists of empty entries.
TDeleteOutcome DeleteListed(TEngine& Engine, TFileNames& Entries, std::int32_t& Count,
                            std::uint32_t& DeletedCounter, const TSelected& Selected,
                            TDeleteOne DeleteOne, bool Folders, const QString& Question,
                            const QString& ManyQuestion) {
  TDeleteOutcome outcome;
  if (Engine.RunState != rsIdle)
    return outcome;
  std::vector<bool> gone(static_cast<std::size_t>(Count), false);
  bool noMoreQuestions = false;
  // One question for all the marked entries, when there are several.
  if (!ManyQuestion.isEmpty()) {
    std::int64_t marked = 0;
    for (std::int32_t i = 0; i < Count; ++i)
      marked += Selected(i) ? 1 : 0;
    if (marked > 1) {
      if (Confirmation(ManyQuestion, DlgButtons({mbYes, mbNo}), {QString::number(marked)}) !=
          mbYes) {
        outcome.Cancelled = true;
        return outcome;
      }
      noMoreQuestions = true;
    }
  }
  for (std::int32_t i = 0; i < Count; ++i) {
    if (!Selected(i))
      continue;
    const std::string& path = Entries[static_cast<std::size_t>(i)];
    const TDeleteAnswer answer = AskDelete(path, noMoreQuestions, Question);
    if (answer == TDeleteAnswer::Stop) {
      outcome.Cancelled = true;
      break;
    }
    if (answer == TDeleteAnswer::Delete && DeleteOne(Engine.ScanRoots, path)) {
      gone[static_cast<std::size_t>(i)] = true;
      ++outcome.Deleted;
      if (Folders)
        CountFolderGone(Engine, path, ClusterSizeOfPath(Engine, path));
      else
        CountFileGone(Engine, path, 0, ClusterSizeOfPath(Engine, path));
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

// Whether the open folder holds an entry named exactly Name (byte for byte).
[[nodiscard]] bool HasEntryNamed(int Folder, const std::string& Name) {
  const int fd = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    if (fd >= 0)
      ::close(fd);
    return true; // cannot tell: assume the worst
  }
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

// Renames From to To in the open folder Folder, never replacing an entry; a failure is put
// to the user as a Retry/Ignore question naming both paths. True when renamed.
[[nodiscard]] bool RenameInFolder(int Folder, const std::string& FolderPath,
                                  const std::string& From, const std::string& To) {
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Rename ") + PathToEditText(FolderPath + From) +
                   QStringLiteral(" to ") + PathToEditText(FolderPath + To),
               mlDebug);
  for (;;) {
    const int error = RenameAtNoReplace(Folder, From, Folder, To);
    if (error == 0)
      return true;
    if (!ErrorRetry(ErrorCodeToStr(static_cast<std::uint32_t>(error)) + QLatin1Char('\n') +
                    PathToEditText(FolderPath + From) + QLatin1Char('\n') +
                    PathToEditText(FolderPath + To)))
      return false;
  }
}

// The change of letter case through a temporary name, in the folder Entry holds.
bool RenameThroughTemporaryAt(const TEntryAt& Entry, const std::string& NewName) {
  const std::string folder = ExtractFilePath(Entry.Path());
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 100) {
      IOError(PathToEditText(Entry.Path()), EEXIST);
      return false;
    }
    temporary = ".tallyra-rename-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    struct stat info {};
    if (::fstatat(Entry.Parent(), temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT)
      break;
  }
  if (!RenameInFolder(Entry.Parent(), folder, Entry.Name(), temporary))
    return false;
  if (RenameInFolder(Entry.Parent(), folder, temporary, NewName))
    return true;
  if (!RenameInFolder(Entry.Parent(), folder, temporary, Entry.Name()))
    Error(QStringLiteral("%1 could not be renamed back and is now named %2."),
          {PathToEditText(Entry.Path()), PathToEditText(folder + temporary)});
  return false;
}

// Renames OldPath to the name NewName (bytes) in its folder; see RenameBadName.
bool RenameToName(const std::vector<TScanRoot>& Roots, const std::string& OldPath,
                  const std::string& NewName) {
  if (!ValidFileName(NewName)) {
    Warning(QStringLiteral("%1 was not renamed: %2 is not a valid file name."),
            {PathToEditText(OldPath), PathToEditText(NewName)});
    return false;
  }
  const std::string newPath = ExtractFilePath(OldPath) + NewName;
  if (newPath == OldPath)
    return false; // nothing to change
  TEntryAt entry;
  struct stat oldInfo {};
  if (!ReachListed(Roots, OldPath, entry, oldInfo))
    return false;
  struct stat newInfo {};
  if (::fstatat(entry.Parent(), NewName.c_str(), &newInfo, AT_SYMLINK_NOFOLLOW) == 0) {
    // On a file system that ignores letter case the new name can reach the file itself; a
    // second link to it under its own exact name is another entry all the same.
    if (oldInfo.st_dev == newInfo.st_dev && oldInfo.st_ino == newInfo.st_ino &&
        SameLettersOtherCase(entry.Name(), NewName) && !HasEntryNamed(entry.Parent(), NewName))
      return RenameThroughTemporaryAt(entry, NewName);
    Warning(QStringLiteral("%1 was not renamed: %2 exists already."),
            {PathToEditText(OldPath), PathToEditText(newPath)});
    return false;
  }
  RunActHook("act", OldPath);
  return RenameInFolder(entry.Parent(), ExtractFilePath(OldPath), entry.Name(), NewName);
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
std::int32_t RenameSelected(TEngine& Engine, TRenameUi& Ui,
                            std::vector<std::pair<std::string, std::string>>& Renamed) {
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
    const QString proposalText = PathToEditText(proposal);
    Ui.MarkBadName(i);
    Ui.ShowNames(PathToEditText(oldName), proposalText);
    const TRunState answer = AwaitAnswer(Engine, Ui);
    if (answer == rsRenameStop)
      break;
    if (answer != rsRenameOne && answer != rsRenameAll)
      continue;
    // A name shown unchanged keeps its exact bytes, also those that are not UTF-8.
    const QString text = Ui.NewNameText();
    const std::string newName = text == proposalText              ? proposal
                                : text == PathToEditText(oldName) ? oldName
                                                                  : text.toUtf8().toStdString();
    if (RenameToName(Engine.ScanRoots, old, newName)) {
      ++renamed;
      Renamed.emplace_back(old, ExtractFilePath(old) + newName);
    }
  }
  return renamed;
}

} // namespace

std::uint32_t ClusterSizeOf(const TEngine& Engine, const TSame& Row) {
  const std::int32_t root = Row.Root >= 0 ? Row.Root : RootOfPath(Engine.ScanRoots, Row.FileName);
  return root >= 0 && static_cast<std::size_t>(root) < Engine.ScanRoots.size()
             ? Engine.ScanRoots[static_cast<std::size_t>(root)].ClusterSize
             : Engine.ScanClusterSize;
}

namespace {

// The Sort Folders row whose folder holds Path, or nullptr.
TFolder* FolderRowOf(TEngine& Engine, const std::string& Path) {
  for (std::int32_t i = 0; i < Engine.FolderRowCount; ++i) {
    TFolder& row = Engine.FolderRows[static_cast<std::size_t>(i)];
    if (Path.size() > row.Folder.size() && Path.compare(0, row.Folder.size(), row.Folder) == 0)
      return &row;
  }
  return nullptr;
}

void EraseBadName(TEngine& Engine, const std::string& Path) {
  const auto begin = Engine.BadNames.begin();
  const auto end = begin + Engine.BadNameCount;
  const auto found = std::find(begin, end, Path);
  if (found == end)
    return;
  std::move(found + 1, end, found);
  --Engine.BadNameCount;
  Engine.BadNames[static_cast<std::size_t>(Engine.BadNameCount)].clear();
}

} // namespace

void CountFileGone(TEngine& Engine, const std::string& Path, std::int64_t Size,
                   std::uint32_t ClusterSize) {
  const std::int64_t clusters = Size > 0 ? (Size - 1) / ClusterSize + 1 : 0;
  Engine.FileCount = std::max<std::int64_t>(Engine.FileCount - 1, 0);
  Engine.TotalSize = std::max<std::int64_t>(Engine.TotalSize - Size, 0);
  Engine.TotalClusters = std::max<std::int64_t>(Engine.TotalClusters - clusters, 0);
  if (TFolder* row = FolderRowOf(Engine, Path)) {
    row->Size = std::max<std::int64_t>(row->Size - Size, 0);
    row->Sectors = std::max<std::int64_t>(row->Sectors - clusters * ClusterSize, 0);
  }
  EraseBadName(Engine, Path);
}

void CountFolderGone(TEngine& Engine, const std::string& Path, std::uint32_t ClusterSize) {
  Engine.FolderCount = std::max<std::int64_t>(Engine.FolderCount - 1, 0);
  for (std::int32_t i = 0; i < Engine.FolderRowCount; ++i) {
    auto& rows = Engine.FolderRows;
    if (rows[static_cast<std::size_t>(i)].Folder != Path)
      continue;
    rows.erase(rows.begin() + i);
    --Engine.FolderRowCount;
    return;
  }
  if (TFolder* row = FolderRowOf(Engine, Path))
    row->Sectors = std::max<std::int64_t>(row->Sectors - ClusterSize, 0);
}

void CountFileRenamed(TEngine& Engine, const std::string& OldPath, const std::string& NewPath) {
  EraseBadName(Engine, OldPath);
  for (std::int32_t i = 0; i < Engine.SameRows.Count(); ++i)
    if (TSame& row = Engine.SameRows[i]; row.FileName == OldPath)
      row.FileName = NewPath;
  for (std::int32_t i = 0; i < Engine.EmptyFileCount; ++i)
    if (std::string& path = Engine.EmptyFiles[static_cast<std::size_t>(i)]; path == OldPath)
      path = NewPath;
}

void CountCopyGone(TEngine& Engine, TSame& Row, bool NameRemoved) {
  Row.Deleted = true;
  --Engine.GroupSizes[static_cast<std::size_t>(Row.Group)];
  if (NameRemoved) {
    ++Engine.SameFilesDeleted;
    CountFileGone(Engine, Row.FileName, Row.ScanSize, ClusterSizeOf(Engine, Row));
  }
  --Engine.SameFileTotal;
  // The space the copies hold shrinks with them (every file of a group has one size).
  if (Row.ScanSize > 0) {
    const std::uint32_t cluster = ClusterSizeOf(Engine, Row);
    Engine.SameClusters -= (Row.ScanSize - 1) / cluster + 1;
    Engine.SameSpace -= AllocatedBytes(Row.ScanSize, cluster);
  }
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
    if (answer == TDeleteAnswer::Skip || !DeleteCopy(Engine, i))
      continue;
    CountCopyGone(Engine, row, true);
    ++outcome.Deleted;
  }
  return outcome;
}

TDeleteOutcome DeleteEmptyFiles(TEngine& Engine, const TSelected& Selected, bool OneQuestion) {
  return DeleteListed(Engine, Engine.EmptyFiles, Engine.EmptyFileCount, Engine.EmptyFilesDeleted,
                      Selected, DeleteEmptyFile, false, QStringLiteral("Delete %1."),
                      OneQuestion ? QStringLiteral("Delete these %1 empty files.") : QString());
}

TDeleteOutcome TrashEmptyFiles(TEngine& Engine, const TSelected& Selected, bool OneQuestion) {
  return DeleteListed(Engine, Engine.EmptyFiles, Engine.EmptyFileCount, Engine.EmptyFilesDeleted,
                      Selected, TrashEmptyFile, false, QStringLiteral("Move %1 to the trash."),
                      OneQuestion ? QStringLiteral("Move these %1 empty files to the trash.")
                                  : QString());
}

TDeleteOutcome DeleteEmptyDirs(TEngine& Engine, const TSelected& Selected, bool OneQuestion) {
  return DeleteListed(Engine, Engine.EmptyDirs, Engine.EmptyDirCount, Engine.EmptyDirsDeleted,
                      Selected, DeleteEmptyFolder, true, QStringLiteral("Delete %1."),
                      OneQuestion ? QStringLiteral("Delete these %1 empty folders.") : QString());
}

bool RenameBadName(const std::vector<TScanRoot>& Roots, const std::string& OldPath,
                   const QString& NewName) {
  return RenameToName(Roots, OldPath, NewName.toUtf8().toStdString());
}

bool RenameThroughTemporary(const std::vector<TScanRoot>& Roots, const std::string& OldPath,
                            const std::string& NewPath) {
  TEntryAt entry;
  struct stat info {};
  if (!ReachListed(Roots, OldPath, entry, info))
    return false;
  return RenameThroughTemporaryAt(entry, ExtractFileName(NewPath));
}

std::int32_t RunRename(TEngine& Engine, TRenameUi& Ui) {
  if (Engine.RunState != rsIdle)
    return 0;
  Engine.RunState = rsRenameWait;
  std::int32_t renamed = 0;
  // The lists are changed once the loop is over: it walks the bad names by their index.
  std::vector<std::pair<std::string, std::string>> names;
  const auto update = [&Engine, &names] {
    for (const auto& [from, to] : names)
      CountFileRenamed(Engine, from, to);
  };
  try {
    Ui.InitButtons();
    renamed = RenameSelected(Engine, Ui, names);
  } catch (...) {
    update();
    EndRename(Engine, Ui);
    throw;
  }
  update();
  EndRename(Engine, Ui);
  return renamed;
}

} // namespace tallyra
