/*
 * Plans which copies of equal files go and which member of each group stays, then carries the plan
 * out step by step. Planning reads the engine's rows and asks the keep rules for one member per
 * group; the steps refer to rows by index, so a plan holds only while the rows keep their places.
 * Each step hands both files to the replace or remove code and, on success, has the engine's
 * totals adjusted. The interactive route plans, asks once, then runs the steps; a refusal can also
 * be foreseen without changing anything. The space taken by copies is summed per folder
 * separately, without regard to keep rules.
 */
#include "fileops/uReclaim.h"

#include "fileops/uResultActions.h"
#include "fileops/uTrash.h"
#include "i18n/uDictionary.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"
#include "storage/uSysIO.h"
#include "text/uOutputFormat.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tallyra {

namespace {

struct TActionName {
  TReclaimAction Action;
  const char* Name;
};

// Serves both directions, name to action and back, so the two cannot drift apart. The array size
// is fixed at 4 and has to grow with a new action.
constexpr std::array<TActionName, 4> ActionNames = {{{TReclaimAction::Trash, "trash"},
                                                     {TReclaimAction::Delete, "delete"},
                                                     {TReclaimAction::HardLink, "hardlink"},
                                                     {TReclaimAction::Reflink, "reflink"}}};

// A search path in the folder form of the keep rules: no trailing "/" except for "/".
std::string FolderForm(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/')
    Path.pop_back();
  return Path;
}

} // namespace

const char* ReclaimActionName(TReclaimAction Action) {
  for (const TActionName& name : ActionNames)
    if (name.Action == Action)
      return name.Name;
  return "";
}

// The match is exact, case included; Action is left untouched when no name fits.
bool ParseReclaimAction(const std::string& Text, TReclaimAction& Action) {
  for (const TActionName& name : ActionNames) {
    if (Text == name.Name) {
      Action = name.Action;
      return true;
    }
  }
  return false;
}

// The first match wins, even when a later path is closer: with "/a" and "/a/b", the file "/a/b/c"
// gets 0. Empty entries must be skipped, because PathInside would find any file with an absolute
// path inside an empty folder. A file that no path holds gets the count, which ranks it behind all
// others under the rule First.
std::int32_t SearchPathIndex(const std::string& Path, const std::vector<std::string>& SearchPaths) {
  for (std::size_t i = 0; i < SearchPaths.size(); ++i)
    if (!SearchPaths[i].empty() && PathInside(Path, FolderForm(SearchPaths[i])))
      return static_cast<std::int32_t>(i);
  return static_cast<std::int32_t>(SearchPaths.size());
}

std::string RealPathOf(const TEngine& Engine, const TSame& Row) {
  // A row without a root of its own has it looked up by path. When no usable root is found, the
  // path as scanned has to serve.
  const std::int32_t index = Row.Root >= 0 ? Row.Root : RootOfPath(Engine.ScanRoots, Row.FileName);
  if (index < 0 || static_cast<std::size_t>(index) >= Engine.ScanRoots.size())
    return Row.FileName;
  const TScanRoot& root = Engine.ScanRoots[static_cast<std::size_t>(index)];
  // The prefix test also protects the substr below, which would throw if the name were shorter
  // than the root's path.
  if (root.Real.empty() || Row.FileName.compare(0, root.Path.size(), root.Path) != 0)
    return Row.FileName;
  // A real root of "/" is replaced by an empty string so that the result does not start with "//".
  // With Path "/data/" and Real "/mnt/x", "/data/a/b" becomes "/mnt/x/a/b".
  return (root.Real == "/" ? std::string() : root.Real) + "/" +
         Row.FileName.substr(root.Path.size());
}

TReclaimPlan PlanReclaim(const TEngine& Engine, const TKeepRules& Rules,
                         const std::function<bool(std::int32_t)>& Selected) {
  TReclaimPlan plan;
  const TSameRows& rows = Engine.SameRows;
  std::vector<TKeepMember> members;
  // Runs parallel to members: entry m is the row of members[m]. The two are filled and cleared
  // together.
  std::vector<std::int32_t> memberRows;
  std::vector<bool> ruleMatched(Rules.size(), false);
  const std::string homeTrash = HomeTrashPath();
  for (std::int32_t group = 0; group < rows.GroupCount(); ++group) {
    const std::int32_t first = rows.GroupFirstRow(group);
    const std::int32_t end = first + rows.GroupRowCount(group);
    members.clear();
    memberRows.clear();
    for (std::int32_t row = first; row < end; ++row) {
      const TSame& same = rows[row];
      if (same.Deleted)
        continue;
      std::string real = RealPathOf(Engine, same);
      const std::int32_t index = SearchPathIndex(real, Engine.ScanRealPaths);
      members.push_back({std::move(real), index, same.ScanTime});
      memberRows.push_back(row);
    }
    // Done before small groups are skipped, so a folder counts as matched even if its only member
    // is in a group with nothing left to reclaim.
    for (std::size_t r = 0; r < Rules.size(); ++r)
      ruleMatched[r] = ruleMatched[r] || RuleMatchesAny(members, Rules[r]);
    if (members.size() < 2)
      continue;
    // The kept member comes from the members not selected, when there are any (the user
    // marked the others to go), and never from a trash folder while a member outside one is
    // left: a copy in the trash is gone once the trash is emptied.
    const auto keepable = [&](std::size_t M, bool WithSelection, bool WithTrash) {
      return (!WithSelection || !Selected || !Selected(memberRows[M])) &&
             (!WithTrash || !InTrashFolder(members[M].Path, homeTrash));
    };
    std::vector<TKeepMember> candidates;
    std::vector<std::int32_t> candidateRows;
    // The first pass that lets a member through decides. Nothing needs clearing between passes,
    // since another pass runs only while candidates is empty.
    for (const auto& [withSelection, withTrash] :
         {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
      for (std::size_t m = 0; m < members.size(); ++m) {
        if (keepable(m, withSelection, withTrash)) {
          candidates.push_back(members[m]);
          candidateRows.push_back(memberRows[m]);
        }
      }
      if (!candidates.empty())
        break;
    }
    // ChooseKept returns a position in the list it was given, so each call is paired with the row
    // list of the same order. With no candidates after three passes, every member is both selected
    // and in a trash folder, and all of them compete.
    const std::int32_t kept = candidates.empty() ? memberRows[ChooseKept(members, Rules)]
                                                 : candidateRows[ChooseKept(candidates, Rules)];
    bool any = false;
    // Goes through the live rows in order, which gives the steps their order. In a group of three
    // 100-byte files with no selection given, two steps are added, Bytes grows by 200, and Groups
    // and KeptFiles grow by one each. Members left out because they are not selected are not
    // counted in KeptFiles.
    for (const std::int32_t row : memberRows) {
      if (row == kept || (Selected && !Selected(row)))
        continue;
      const std::int64_t bytes = rows[row].ScanSize;
      plan.Steps.push_back({row, kept, bytes});
      plan.Bytes += bytes;
      any = true;
    }
    if (any) {
      ++plan.Groups;
      ++plan.KeptFiles;
    }
  }
  // Without the test for groups, an empty list would report every rule, even First, because
  // RuleMatchesAny was never asked.
  for (std::size_t r = 0; r < Rules.size(); ++r)
    if (!ruleMatched[r] && rows.GroupCount() > 0)
      plan.UnmatchedRules.push_back(static_cast<std::int32_t>(r));
  return plan;
}

TReclaimResult ReclaimStep(TEngine& Engine, const TReclaimStep& Step, TReclaimAction Action,
                           const TReplaceOptions& Replace) {
  TReclaimResult result;
  TSame& copy = Engine.SameRows[Step.Row];
  TSame& kept = Engine.SameRows[Step.KeptRow];
  // Checked at each step and not only in the plan, since an earlier step may have dealt with
  // either row in the meantime.
  if (copy.Deleted || kept.Deleted || Step.Row == Step.KeptRow) {
    result.Reason = Translate(QStringLiteral("The file or its kept file was already dealt with."));
    return result;
  }
  // Every action reaches both files from their search paths, checks them and compares their
  // bytes just before it changes anything.
  const TSeenFile copySeen = SeenFile(copy, Engine.ScanRoots);
  const TSeenFile keptSeen = SeenFile(kept, Engine.ScanRoots);
  TReplaceResult done;
  switch (Action) {
  case TReclaimAction::HardLink:
  case TReclaimAction::Reflink: {
    // A copy of the caller's options, in which Action decides the Kind; whatever Kind the caller
    // set is overridden.
    TReplaceOptions options = Replace;
    options.Kind =
        Action == TReclaimAction::HardLink ? TReplaceKind::HardLink : TReplaceKind::Reflink;
    done = ReplaceCopy(copySeen, keptSeen, options);
    break;
  }
  case TReclaimAction::Trash:
    done = RemoveCopy(copySeen, keptSeen, TRemoveKind::Trash);
    break;
  case TReclaimAction::Delete:
    done = RemoveCopy(copySeen, keptSeen, TRemoveKind::Delete);
    break;
  }
  // Making a hard link changes the kept file's inode change time. The new value is stored in the
  // row so that the next step with the same kept file starts from it; this happens before Ok is
  // looked at, so a failed step can update it too. Zero means there is none to store.
  if (done.KeptCtime != 0)
    kept.ScanCtime = done.KeptCtime;
  result.Ok = done.Ok;
  result.Reason = done.Reason;
  result.TrashedAs = done.TrashedAs;
  result.Freed = done.Freed;
  // Totals change only after success. The flag separates the actions that remove the name from the
  // two that leave a file under it.
  if (result.Ok)
    CountCopyGone(Engine, copy,
                  Action == TReclaimAction::Trash || Action == TReclaimAction::Delete);
  return result;
}

QString ForeseenRefusal(const TEngine& Engine, const TReclaimStep& Step, TReclaimAction Action) {
  const TSame& copy = Engine.SameRows[Step.Row];
  const TSame& kept = Engine.SameRows[Step.KeptRow];
  // Hard links work only within one file system, so differing devices settle the matter without
  // touching the disk.
  if (Action == TReclaimAction::HardLink && copy.Id.Device != kept.Id.Device)
    return Translate(QStringLiteral("A hard link cannot reach a file on another file system."));
  if (Action == TReclaimAction::Trash) {
    const TTrashPlace place = TrashPlaceFor(copy.FileName);
    if (!place.Ok)
      return place.Reason.isEmpty()
                 ? Translate(QStringLiteral("No trash folder can be used on this file system."))
                 : place.Reason;
  }
  // Every action removes or replaces a name in the copy's folder.
  if (::access(ExtractFilePath(copy.FileName).c_str(), W_OK | X_OK) != 0 &&
      (errno == EACCES || errno == EROFS || errno == EPERM))
    return Action == TReclaimAction::HardLink || Action == TReclaimAction::Reflink
               ? Translate(QStringLiteral(
                     "The folder is read-only: no temporary file can be made in it."))
               : ErrorCodeToStr(static_cast<std::uint32_t>(errno));
  // Also reached when access fails for another reason, such as a folder that is gone; that is left
  // for the step itself to report.
  return {};
}

std::unordered_map<std::uint32_t, std::int64_t> CopiesByFolder(const TEngine& Engine) {
  std::unordered_map<std::uint32_t, std::int64_t> copies;
  const TFolderTree& tree = Engine.FolderTree;
  // The folders by the hash of their full path, made from the parent's as the tree is read
  // (a parent comes before its children), so that no full path is built but for a match:
  // paths cost the square of the depth in a deep tree.
  const auto fold = [](std::uint64_t Hash, std::string_view Bytes) {
    // Works byte by byte, so folding a parent's path and then a name gives the same hash as
    // folding the joined path in one go. The lookup below depends on this.
    for (const char c : Bytes)
      Hash = (Hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return Hash;
  };
  constexpr std::uint64_t seed = 0xCBF29CE484222325ull;
  std::vector<std::uint64_t> hashes(tree.Count());
  std::unordered_multimap<std::uint64_t, std::uint32_t> folders;
  folders.reserve(tree.Count());
  for (std::uint32_t i = 0; i < tree.Count(); ++i) {
    const std::uint32_t parent = tree.Node(i).Parent;
    const std::string_view name = tree.Name(i);
    std::uint64_t hash = fold(parent == NoFolder ? seed : hashes[parent], name);
    // Each folder is hashed with a closing "/", so that a child's name can follow directly: "/"
    // and then "home" gives the hash of "/home/". A name that already ends in "/" gets no second
    // one.
    if (name.empty() || name.back() != '/')
      hash = fold(hash, "/");
    hashes[i] = hash;
    folders.emplace(hash, i);
  }
  // Remembers the answer for each folder path, misses included, so many copies in one folder cost
  // a single search.
  std::unordered_map<std::string, std::uint32_t> found;
  const auto folderOf = [&](const std::string& Path) {
    if (const auto known = found.find(Path); known != found.end())
      return known->second;
    std::uint32_t folder = NoFolder;
    // Different paths can share a hash, so each hit is confirmed against the full path before it
    // counts.
    const auto [first, last] = folders.equal_range(fold(seed, Path));
    for (auto it = first; it != last && folder == NoFolder; ++it)
      if (tree.Path(it->second) == Path)
        folder = it->second;
    found.emplace(Path, folder);
    return folder;
  };
  const TSameRows& rows = Engine.SameRows;
  for (std::int32_t group = 0; group < rows.GroupCount(); ++group) {
    const std::int32_t first = rows.GroupFirstRow(group);
    const std::int32_t end = first + rows.GroupRowCount(group);
    bool firstSeen = false;
    for (std::int32_t row = first; row < end; ++row) {
      const TSame& same = rows[row];
      if (same.Deleted)
        continue;
      // The first member not deleted stands for the one file that is needed anyway; it need not be
      // the one the keep rules would keep. Of three live members, the second and third are
      // counted.
      if (!firstSeen) {
        firstSeen = true;
        continue;
      }
      // A folder missing from the tree adds nothing. The size is rounded to clusters for each
      // copy: 5000 bytes in clusters of 4096 count as 8192.
      if (const std::uint32_t folder = folderOf(ExtractFilePath(same.FileName)); folder != NoFolder)
        copies[folder] += AllocatedBytes(same.ScanSize, ClusterSizeOf(Engine, same));
    }
  }
  return copies;
}

TReclaimOutcome ReclaimSelection(TEngine& Engine, const TKeepRules& Rules,
                                 const std::function<bool(std::int32_t)>& Selected,
                                 TReclaimAction Action, const TReplaceOptions& Replace) {
  TReclaimOutcome outcome;
  // Returns an outcome of all zeros with Cancelled false, the same as for an empty plan, so a
  // caller cannot tell the two apart by it.
  if (Engine.RunState != rsIdle)
    return outcome;
  // Selected is consulted only here, so marks changed after this point do not alter what is
  // carried out.
  const TReclaimPlan plan = PlanReclaim(Engine, Rules, Selected);
  if (plan.Steps.empty())
    return outcome;
  QString one;
  QString several;
  switch (Action) {
  case TReclaimAction::Trash:
    one = QStringLiteral("Move %1 to the trash.");
    several = QStringLiteral("Move %1 copies (%2) to the trash; keep %3 files.");
    break;
  case TReclaimAction::Delete:
    one = QStringLiteral("Delete %1.");
    several = QStringLiteral("Delete %1 copies (%2); keep %3 files.");
    break;
  case TReclaimAction::HardLink:
    one = QStringLiteral("Replace %1 by a hard link.");
    several = QStringLiteral("Replace %1 copies (%2) by hard links; keep %3 files.");
    break;
  case TReclaimAction::Reflink:
    one = QStringLiteral("Replace %1 by a reflink.");
    several = QStringLiteral("Replace %1 copies (%2) by reflinks; keep %3 files.");
    break;
  }
  // One step names the file; several give the number of copies, their total size and the number of
  // kept files, in the order of %1, %2 and %3.
  const TDlgButton answer =
      plan.Steps.size() == 1
          ? Confirmation(one, DlgButtons({mbYes, mbNo}),
                         {PathToEditText(Engine.SameRows[plan.Steps[0].Row].FileName)})
          : Confirmation(several, DlgButtons({mbYes, mbNo}),
                         {NumToText(static_cast<std::int64_t>(plan.Steps.size()), 0, ofDisplay),
                          SizeToText(plan.Bytes, ofDisplay),
                          NumToText(std::int64_t{plan.KeptFiles}, 0, ofDisplay)});
  // Any answer but Yes counts as a refusal, and nothing has been changed by then.
  if (answer != mbYes) {
    outcome.Cancelled = true;
    return outcome;
  }
  // A step that fails does not stop the rest; it is logged and counted, and the single warning
  // follows after the last one.
  for (const TReclaimStep& step : plan.Steps) {
    const TReclaimResult result = ReclaimStep(Engine, step, Action, Replace);
    if (result.Ok) {
      ++outcome.Done;
      continue;
    }
    ++outcome.LeftAlone;
    MainLogAdd(PathToEditText(Engine.SameRows[step.Row].FileName) + QStringLiteral(": ") +
                   result.Reason,
               mlWarning);
  }
  if (outcome.LeftAlone > 0)
    Warning(QStringLiteral("%1 copies were left alone; the log names each with the reason."),
            {NumToText(std::int64_t{outcome.LeftAlone}, 0, ofDisplay)});
  return outcome;
}

} // namespace tallyra
