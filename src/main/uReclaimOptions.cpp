/*
 * Holds the reclaim settings as a table of options with a parallel array of values, and turns
 * those values into the types that the scan and the file operations take. RWReclaimOptions moves
 * the values to or from the options file, ShowReclaimOptions lets the user edit them, and
 * ScanFilterOf, ReclaimBy and ReplaceOptionsOf translate them on request. AskKeepRule works apart
 * from these on a small table of its own and hands its result back through the parser of keep
 * rules.
 */
#include "main/uReclaimOptions.h"

#include "app/fOptions.h"
#include "log/uMsg.h"
#include "storage/uDIniFile.h"

#include <QStringList>

namespace tallyra {

namespace {

// The names, like the rows built below, stand in the order of TReclaimOption, because the enum's
// values are the indexes into the arrays.
constexpr const char* ReclaimOptionNames[ReclaimOptionCount] = {
    "roMinFileSize", "roMaxFileSize", "roExcludePatterns",
    "roSkipHidden",  "roReclaimBy",   "roReflinkTakesKeptAttributes"};

std::array<TOption, ReclaimOptionCount> MakeReclaimOptions() {
  std::array<TOption, ReclaimOptionCount> options = {
      OptionRow(vsString, 0, 0, 0, QStringLiteral("0")), // roMinFileSize
      OptionRow(vsString, 0),                            // roMaxFileSize
      OptionRow(vsStrings, 0),                           // roExcludePatterns
      OptionRow(vsCheck, 0),                             // roSkipHidden
      OptionRow(vsCombo, 0, 0, 3,
                QStringLiteral("Trash\tDelete\tHard Link\tReflink")), // roReclaimBy
      OptionRow(vsCheck, 0)}; // roReflinkTakesKeptAttributes
  InitOptionNames(ReclaimOptionNames, options);
  return options;
}

// The size a text gives, or Empty for an empty text; false when it does not read.
bool ReadSize(const QString& Text, std::int64_t Empty, std::int64_t& Size, QString& Message) {
  // A text of blanks counts as empty. What empty means is left to the caller, since the two size
  // limits differ in it.
  if (Text.trimmed().isEmpty()) {
    Size = Empty;
    return true;
  }
  return ParseSizeText(Text.trimmed().toStdString(), Size, Message);
}

enum TKeepOption : std::uint8_t { koRule, koFolder, KeepOptionCount };
constexpr const char* KeepOptionNames[KeepOptionCount] = {"koRule", "koFolder"};

} // namespace

// The order of these two definitions matters: the values are built from the table, and globals of
// one source file are initialised from top to bottom.
std::array<TOption, ReclaimOptionCount> ReclaimOptions = MakeReclaimOptions();
std::array<TParam, ReclaimOptionCount> ReclaimParams = DefaultParams(ReclaimOptions);

void RWReclaimOptions(TDIniFile& Ini, bool Save) {
  RWOptionsTable(ReclaimOptions, ReclaimParams, Save, QStringLiteral("Reclaim"), Ini);
}

TScanFilter ScanFilterOf(const std::array<TParam, ReclaimOptionCount>& Params) {
  TScanFilter filter;
  QString ignored;
  // A failed read sets the limit again instead of relying on what the parser left in it. The
  // message is dropped because a caller of this function has no one to show it to.
  if (!ReadSize(Params[roMinFileSize].Str, 0, filter.MinSize, ignored))
    filter.MinSize = 0;
  // An empty maximum becomes -1 for no limit; 0 would be a limit in itself.
  if (!ReadSize(Params[roMaxFileSize].Str, -1, filter.MaxSize, ignored))
    filter.MaxSize = -1;
  for (const QString& line : Params[roExcludePatterns].Str.split(QLatin1Char('\n'))) {
    // Trimming also removes a carriage return, and blank lines are skipped so that no empty
    // pattern gets into the filter.
    const QString pattern = line.trimmed();
    if (!pattern.isEmpty())
      filter.Exclude.push_back(pattern.toStdString());
  }
  filter.SkipHidden = Params[roSkipHidden].Bool != 0;
  return filter;
}

TReclaimAction ReclaimBy() {
  // The numbers are positions in the tab-separated list of roReclaimBy, so reordering that list
  // changes what these cases do. A number outside 1 to 3 falls back to the trash, the choice that
  // can be undone.
  switch (ReclaimParams[roReclaimBy].Num) {
  case 1:
    return TReclaimAction::Delete;
  case 2:
    return TReclaimAction::HardLink;
  case 3:
    return TReclaimAction::Reflink;
  default:
    return TReclaimAction::Trash;
  }
}

TReplaceOptions ReplaceOptionsOf() {
  TReplaceOptions options;
  options.KeptAttributes = ReclaimParams[roReflinkTakesKeptAttributes].Bool != 0;
  return options;
}

bool ShowReclaimOptions() {
  return OptionsDialog(QStringLiteral("More Options"), ReclaimOptions, ReclaimParams,
                       [](int Index) {
                         if (Index != roMinFileSize && Index != roMaxFileSize)
                           return;
                         TParam& param = ReclaimParams[static_cast<std::size_t>(Index)];
                         std::int64_t size = 0;
                         QString message;
                         // Empty is passed as 0 for both limits because the size is thrown away
                         // here; what counts is whether the text reads.
                         if (!ReadSize(param.Str, 0, size, message)) {
                           Warning(message);
                           SetDefault(ReclaimOptions[static_cast<std::size_t>(Index)], param);
                         }
                       });
}

bool AskKeepRule(TKeepRules& Rules) {
  // Built on the first call and kept, as are the values below, so the settings live on between
  // calls. Nothing here writes them to the options file.
  static std::array<TOption, KeepOptionCount> options = [] {
    std::array<TOption, KeepOptionCount> table;
    table[koRule].Typ = vsCombo;
    table[koRule].DefaultStr =
        QStringLiteral("First\tOldest\tNewest\tShortest\tLongest\tInside\tOutside");
    table[koRule].Maximum = 6;
    table[koFolder].Typ = vsDirectory;
    InitOptionNames(KeepOptionNames, table);
    return table;
  }();
  static std::array<TParam, KeepOptionCount> params = DefaultParams(options);
  if (!OptionsDialog(QStringLiteral("Select by Rule"), options, params, {}))
    return false;
  // In the order of the combo's entries. The last two end in a colon because a folder is appended:
  // entry 5 with the folder /data gives "inside:/data".
  static const char* const words[] = {"first",   "oldest",  "newest",  "shortest",
                                      "longest", "inside:", "outside:"};
  // Keeps the index within the seven words whatever number the table holds.
  const int index = std::clamp(params[koRule].Num, 0, 6);
  std::string text = words[index];
  if (index >= 5) {
    const std::string folder = params[koFolder].Str.trimmed().toStdString();
    if (folder.empty()) {
      Warning(QStringLiteral("The rules Inside and Outside need a folder."));
      return false;
    }
    text += folder;
  }
  TKeepRule rule;
  QString message;
  if (!ParseKeepRule(text, rule, message)) {
    Warning(message);
    return false;
  }
  // Replaces the caller's rules with the single new one. The returns of false above come before
  // this, so they leave Rules untouched.
  Rules = {rule};
  return true;
}

} // namespace tallyra
