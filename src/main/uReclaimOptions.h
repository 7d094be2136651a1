#pragma once

// The main window's settings for reclaiming space and for leaving entries out of a scan
// ("More Options": sizes, exclude patterns, hidden entries, what Delete does with copies),
// and the one-rule table of "Select by Rule". Both are options tables, edited in the
// options dialog; the first is stored in the "Reclaim" section of the options file.
//
// Callers may rely on: ScanFilterOf never fails (a size that does not read, which the
// dialog does not let through, counts as no limit); the tables' defaults are no filter and
// Delete moving to the trash.

#include "app/uOptions.h"
#include "fileops/uKeepRules.h"
#include "fileops/uReclaim.h"
#include "model/uScanFilter.h"

#include <array>

class QWidget;

namespace tallyra {

class TDIniFile;

enum TReclaimOption : std::uint8_t {
  roMinFileSize,     // vsString: a size text, "0" for none
  roMaxFileSize,     // vsString: a size text, empty for none
  roExcludePatterns, // vsStrings: one pattern per line
  roSkipHidden,      // vsCheck
  roReclaimBy,       // vsCombo: what Delete does: Trash, Delete (for good), Hard Link, Reflink
  roReflinkTakesKeptAttributes, // vsCheck: a reflink gets the kept file's permissions and times
  ReclaimOptionCount
};

extern std::array<TOption, ReclaimOptionCount> ReclaimOptions;
extern std::array<TParam, ReclaimOptionCount> ReclaimParams;

void RWReclaimOptions(TDIniFile& Ini, bool Save);
[[nodiscard]] TScanFilter ScanFilterOf(const std::array<TParam, ReclaimOptionCount>& Params);
// What Delete does with the marked copies (TReclaimAction::Delete: one question per file, as
// ever); empty files go to the trash for Trash, else they are deleted.
[[nodiscard]] TReclaimAction ReclaimBy();
[[nodiscard]] TReplaceOptions ReplaceOptionsOf();

// Shows the "More Options" dialog; a size that does not read is refused with a warning and
// the value goes back to what it was.
bool ShowReclaimOptions();

// "Select by Rule": asks for one keep rule (first, oldest, newest, shortest, longest,
// inside or outside a folder). False when the user cancelled or the rule is incomplete
// (inside or outside without a folder; a warning says so).
[[nodiscard]] bool AskKeepRule(TKeepRules& Rules);

} // namespace tallyra
