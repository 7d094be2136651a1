#pragma once

// Folder fileops/: everything that changes the user's files: deleting, moving to the trash,
// replacing a copy by a hard link or a reflink, renaming, the keep rules and the reclaim
// plan. It may include scan/, model/ and the core units; never a widget header: the window
// asks the user and hands the answers down.
//
// Reclaiming the space of the copies in the Same Files list in one step. A plan keeps, in
// every group, the one member the keep rules choose and lists every other member not yet
// deleted as a copy to act on; carrying out a step moves the copy to the trash, deletes it,
// or replaces it by a hard link or a reflink to the kept member.
//
// Callers may rely on:
// - A plan never lists the member it keeps, a deleted member, or a group with fewer than
//   two members left. The engine never lists one file twice (hard links and overlapping
//   search paths reach it once), so every copy of a plan is a file of its own.
// - A step acts only while the copy and its kept member are still the regular files the
//   scan saw (identity, length, last-write time; never through a symbolic link); a link or
//   a reflink also needs their bytes to be equal at that moment. Otherwise the step is
//   refused with a Reason and nothing is changed, so the kept member always survives.
// - A dry run (Plan alone) and the run that follows on an unchanged tree list the same
//   copies, kept members and bytes in the same order.

#include "fileops/uKeepRules.h"
#include "fileops/uReplaceCopy.h"
#include "scan/uEngine.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallyra {

enum class TReclaimAction : std::uint8_t { Trash, Delete, HardLink, Reflink };

// "trash", "delete", "hardlink", "reflink".
[[nodiscard]] const char* ReclaimActionName(TReclaimAction Action);
// The action of one of those names; false for anything else.
[[nodiscard]] bool ParseReclaimAction(const std::string& Text, TReclaimAction& Action);

struct TReclaimStep {
  std::int32_t Row = 0;     // the copy's Same Files row
  std::int32_t KeptRow = 0; // the row of the member its group keeps
  std::int64_t Bytes = 0;   // the copy's length
};

struct TReclaimPlan {
  std::vector<TReclaimStep> Steps; // group by group, copies in row order
  std::int32_t Groups = 0;         // groups with copies to act on
  std::int32_t KeptFiles = 0;      // one per such group
  std::int64_t Bytes = 0;          // of all copies
  // The inside: and outside: rules (by their place) whose folder holds no member of any
  // group: most likely a mistyped folder. Empty when there are no groups.
  std::vector<std::int32_t> UnmatchedRules;
};

// The index of the first of SearchPaths (canonical folders, the path list in its order; an
// empty one holds nothing) that holds Path, or the number of search paths when none does.
[[nodiscard]] std::int32_t SearchPathIndex(const std::string& Path,
                                           const std::vector<std::string>& SearchPaths);

// The canonical path of a row's file: its search path's canonical folder and the rest of its
// path, which the walk took without following a link.
[[nodiscard]] std::string RealPathOf(const TEngine& Engine, const TSame& Row);

// The plan for the rows Selected allows (all rows when it is empty). A group takes part
// when it has two or more members not deleted and a selected one besides the kept member;
// the kept member is chosen among its members not selected, or among all when every member
// is selected, and outside trash folders while a member outside one is left. The rules see
// every member by its canonical path, and its search path by the first line of the last
// run's path list (canonical too) that holds it, so that the path list as it stands now,
// links in the paths and overlapping search paths change nothing.
[[nodiscard]] TReclaimPlan PlanReclaim(const TEngine& Engine, const TKeepRules& Rules,
                                       const std::function<bool(std::int32_t)>& Selected = {});

// Why Action on Step would be refused, where that can be known without changing anything:
// a hard link to another file system, a trash that cannot take the copy, a folder where no
// name can be made or removed. Empty when nothing speaks against it (the step may still be
// refused when it is carried out, for a change since the scan).
[[nodiscard]] QString ForeseenRefusal(const TEngine& Engine, const TReclaimStep& Step,
                                      TReclaimAction Action);

struct TReclaimResult {
  bool Ok = false;
  QString Reason;        // why the step was refused or failed (translated)
  std::string TrashedAs; // for Trash: the copy's path in the trash
  bool Freed = false;    // for Delete, HardLink and Reflink: no other name held the copy's data
};

// Carries out one step. On success the copy's row counts as deleted (its group keeps one
// member fewer; SameFileTotal, SameClusters and SameSpace shrink; SameFilesDeleted grows for Trash
// and Delete, the two that remove the name). Reports nothing itself.
[[nodiscard]] TReclaimResult ReclaimStep(TEngine& Engine, const TReclaimStep& Step,
                                         TReclaimAction Action,
                                         const TReplaceOptions& Replace = {});

// The occupied bytes (whole clusters of ScanClusterSize) of the copies in each folder of
// FolderTree: every member of a group that is not deleted, beyond the first such member.
// Their sum is the Same Files page's Space, SameSpace (each in clusters of its own path).
[[nodiscard]] std::unordered_map<std::uint32_t, std::int64_t> CopiesByFolder(const TEngine& Engine);

struct TReclaimOutcome {
  std::int32_t Done = 0;      // copies acted on
  std::int32_t LeftAlone = 0; // copies refused or failed (each logged with its reason)
  bool Cancelled = false;     // the user did not confirm
};

// The window's way to reclaim the copies Selected marks: one question for one copy
// ("Move %1 to the trash.", "Delete %1.", "Replace %1 by a hard link." or "Replace %1 by a
// reflink."), one confirmation for several ("Move %1 copies (%2) to the trash; keep %3
// files.", "Delete %1 copies (%2); keep %3 files.", "Replace %1 copies (%2) by hard links;
// keep %3 files." or "... by reflinks; ..."), then the steps. Copies left alone are logged
// one by one with their reason, and one warning counts them. Nothing runs unless RunState
// is rsIdle.
TReclaimOutcome ReclaimSelection(TEngine& Engine, const TKeepRules& Rules,
                                 const std::function<bool(std::int32_t)>& Selected,
                                 TReclaimAction Action, const TReplaceOptions& Replace = {});

} // namespace tallyra
