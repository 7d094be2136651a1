/*
 * Turns the scanner's command line into a TScanOptions and builds the --help text.
 * ParseScanOptions walks the arguments once and tries each against the fixed switches, then the
 * options that take a value, then the on/off checks of the Toggles table; an argument that none of
 * them takes is an error. Rules that involve more than one option are checked after the loop,
 * because options may come in any order. ScanUsage reads the same table, so a check added there is
 * both parsed and listed, while the other options are written out by hand in both places.
 */
#include "cli/uScanOptions.h"

#include "scan/uEngine.h"

#include <array>

namespace tallyra {

namespace {

// The pointer to member lets one loop set or read any check in whichever TScanFlags it is given.
struct TToggleOption {
  // Compared exactly, so "--SubDirs" is an unknown option.
  const char* Key; // the options-file key in lower case
  bool TScanFlags::*Flag;
  const char* Help;
};

// The array size must equal the number of rows. With fewer rows the last entries would have a null
// Key, which SetToggle and ScanUsage would read as text.
const std::array<TToggleOption, 10> Toggles = {{
    {"subdirs", &TScanFlags::SubDirs, "walk subfolders"},
    {"samefiles", &TScanFlags::SameFiles, "find files with the same content"},
    {"datetime", &TScanFlags::DateTime,
     "compare equal sizes whatever their time stamps (off: only equal time stamps)"},
    {"emptyfiles", &TScanFlags::EmptyFiles, "list files of length 0"},
    {"emptydirs", &TScanFlags::EmptyDirs, "list folders in which nothing was counted"},
    {"sortdirs", &TScanFlags::SortDirs, "size of every direct subfolder of each path"},
    {"access", &TScanFlags::Access, "open every counted file for reading"},
    {"read", &TScanFlags::Read, "read every opened file to its end"},
    {"dosnames", &TScanFlags::DOSNames, "report all-uppercase DOS names"},
    {"illeagalnames", &TScanFlags::IlleagalNames,
     "report names with characters outside the safe set (also --illegalnames)"},
}};

// Sets the check called name, given without its dashes or "no-", and returns false when the table
// has no such key, so that the caller can report an unknown option.
bool SetToggle(const std::string& name, bool value, TScanFlags& flags) {
  // The table holds one spelling only, so "--illegalnames" and "--no-illegalnames" are mapped to
  // it before the search.
  const std::string key = name == "illegalnames" ? "illeagalnames" : name;
  for (const TToggleOption& toggle : Toggles) {
    if (key == toggle.Key) {
      flags.*toggle.Flag = value;
      return true;
    }
  }
  return false;
}

// "--name=value" or "--name value".
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& arg,
               const std::string& name, std::string& value) {
  // On a match i ends on the last argument used, so the caller's loop goes on behind the value.
  // Without a match i and value stay as they were, which lets the caller try one name after
  // another.
  const std::string prefix = "--" + name;
  if (arg == prefix) {
    // A missing value looks like no match here; the end of the caller's loop tells the two apart
    // and reports "needs a value".
    if (i + 1 >= args.size())
      return false;
    // The next argument is taken whatever it looks like: "--exclude -x" excludes the name "-x".
    value = args[++i];
    return true;
  }
  // The "=" is part of the comparison, so "--maskx=a" is not taken for "--mask". Only the first
  // "=" separates: "--keep=inside:/a=b" gives "inside:/a=b", and "--keep=" gives an empty value.
  if (arg.rfind(prefix + "=", 0) == 0) {
    value = arg.substr(prefix.size() + 1);
    return true;
  }
  return false;
}

// The extensions of a --mask value: "txt,.doc,*.jpg" gives txt, doc and jpg. Anything else
// with pattern characters is refused: the mask compares extensions, it does not match
// patterns, and a silent mismatch would count nothing.
bool ParseMask(const std::string& Value, QStringList& Mask, QString& Error) {
  // Empty items are kept by the split, so "txt,,doc" adds an empty extension between the two.
  for (const QString& item : QString::fromStdString(Value).split(QLatin1Char(','))) {
    QString extension = item.trimmed();
    // At most one leading "*." or "." is removed: "*.tar.gz" becomes "tar.gz".
    if (extension.startsWith(QStringLiteral("*.")))
      extension.remove(0, 2);
    else if (extension.startsWith(QLatin1Char('.')))
      extension.remove(0, 1);
    // Runs after the prefix is gone, so the "*" of "*.txt" passes while "*.jp?" is refused for its
    // "?". The message shows the item as typed, without its outer spaces.
    for (const QChar c : {QLatin1Char('*'), QLatin1Char('?'), QLatin1Char('['), QLatin1Char(']'),
                          QLatin1Char('/')}) {
      if (extension.contains(c)) {
        Error = QStringLiteral("--mask takes file extensions such as txt or *.txt, not '%1'")
                    .arg(item.trimmed());
        return false;
      }
    }
    // Appended, so several --mask options add up.
    Mask << extension;
  }
  return true;
}

} // namespace

// Options is filled while the arguments are read, so after a false return it holds whatever came
// before the bad argument. Start with a fresh TScanOptions, since paths, keep rules, excludes and
// mask entries are appended. For an option with a single value the last one wins: "--format json
// --format csv" gives csv.
bool ParseScanOptions(const std::vector<std::string>& Args, TScanOptions& Options, QString& Error) {
  bool onlyPaths = false;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    // A lone "-" counts as a path, and so does an empty argument, which the check at the end then
    // refuses.
    if (onlyPaths || arg.size() < 2 || arg[0] != '-') {
      Options.Paths.push_back(arg);
      continue;
    }
    // Only the first "--" ends the options; a later one is a path, because onlyPaths is tested
    // before this.
    if (arg == "--") {
      onlyPaths = true;
      continue;
    }
    // Reading goes on after --help and --version, so a bad option elsewhere on the line is still
    // an error.
    if (arg == "--help" || arg == "-h") {
      Options.Help = true;
      continue;
    }
    if (arg == "--version") {
      Options.Version = true;
      continue;
    }
    if (arg == "--no-progress") {
      Options.Progress = false;
      continue;
    }
    if (arg == "--one-file-system" || arg == "-x") {
      Options.OneFileSystem = true;
      continue;
    }
    if (arg == "--trace" || arg == "--no-trace") {
      Options.Trace = arg == "--trace";
      continue;
    }
    // The switches --no-progress, --no-trace and --no-hidden are not in the toggle table, so they
    // have to be recognised before the general "--no-" step below.
    if (arg == "--no-hidden") {
      Options.Filter.SkipHidden = true;
      continue;
    }
    // Both may be given; they are stored separately, and a dry run wins over --yes when the action
    // is carried out.
    if (arg == "--yes" || arg == "--dry-run") {
      (arg == "--yes" ? Options.Yes : Options.DryRun) = true;
      continue;
    }
    std::string value;
    if (TakeValue(Args, i, arg, "action", value)) {
      Options.ActionGiven = true;
      if (!ParseReclaimAction(value, Options.Action)) {
        Error = QStringLiteral("unknown action '%1' (trash, delete, hardlink or reflink)")
                    .arg(QString::fromStdString(value));
        return false;
      }
      continue;
    }
    if (TakeValue(Args, i, arg, "keep", value)) {
      TKeepRule rule;
      if (!ParseKeepRule(value, rule, Error))
        return false;
      // The order on the command line is kept, because the rules are applied in that order.
      Options.Keep.push_back(rule);
      continue;
    }
    if (TakeValue(Args, i, arg, "reflink-attributes", value)) {
      if (value != "copy" && value != "kept") {
        Error = QStringLiteral("--reflink-attributes takes copy or kept, not '%1'")
                    .arg(QString::fromStdString(value));
        return false;
      }
      Options.Replace.KeptAttributes = value == "kept";
      continue;
    }
    if (TakeValue(Args, i, arg, "action-log", value)) {
      // An empty ActionLog means that no log was asked for, so an empty name could not be told
      // from a missing option later.
      if (value.empty()) {
        Error = QStringLiteral("--action-log needs a file name");
        return false;
      }
      Options.ActionLog = value;
      continue;
    }
    // One branch serves both limits. arg still refers to the option itself after TakeValue has
    // moved i to the value, so its text tells which limit to set.
    if (TakeValue(Args, i, arg, "min-size", value) || TakeValue(Args, i, arg, "max-size", value)) {
      std::int64_t size = 0;
      if (!ParseSizeText(value, size, Error))
        return false;
      (arg.rfind("--min-size", 0) == 0 ? Options.Filter.MinSize : Options.Filter.MaxSize) = size;
      continue;
    }
    if (TakeValue(Args, i, arg, "exclude", value)) {
      if (value.empty()) {
        Error = QStringLiteral("--exclude needs a pattern");
        return false;
      }
      Options.Filter.Exclude.push_back(value);
      continue;
    }
    if (TakeValue(Args, i, arg, "format", value)) {
      if (value == "text")
        Options.Output = TOutputKind::Text;
      else if (value == "json")
        Options.Output = TOutputKind::Json;
      else if (value == "csv")
        Options.Output = TOutputKind::Csv;
      else if (value == "fdupes")
        Options.Output = TOutputKind::Fdupes;
      else {
        Error = QStringLiteral("unknown format '%1' (text, json, csv or fdupes)")
                    .arg(QString::fromStdString(value));
        return false;
      }
      continue;
    }
    if (TakeValue(Args, i, arg, "mask", value)) {
      if (!ParseMask(value, Options.Mask, Error))
        return false;
      continue;
    }
    if (TakeValue(Args, i, arg, "static-cluster", value)) {
      Options.StaticCluster = true;
      Options.StaticClusterText = QString::fromStdString(value);
      // The expression is evaluated here only to refuse a bad one before the scan starts. The
      // result is dropped and the text is what Options carries on.
      try {
        (void)ReadStaticClusterSize(Options.StaticClusterText, 4096);
      } catch (const EStaticClusterError& e) {
        Error = QStringLiteral("--static-cluster '%1' refused: %2")
                    .arg(Options.StaticClusterText, QString::fromStdString(e.what()).trimmed());
        return false;
      }
      continue;
    }
    // The "no-" form goes first: "--no-subdirs" looks up "subdirs" and clears it. A name not found
    // falls through to the next test and then to the error below.
    if (arg.rfind("--no-", 0) == 0 && SetToggle(arg.substr(5), false, Options.Flags))
      continue;
    if (arg.rfind("--", 0) == 0 && SetToggle(arg.substr(2), true, Options.Flags))
      continue;
    // One of these options gets here only as the last argument, since otherwise TakeValue would
    // have used the argument after it. A new option with a value must be added to this list, or
    // leaving out its value is reported as an unknown option.
    if (arg == "--format" || arg == "--mask" || arg == "--static-cluster" || arg == "--action" ||
        arg == "--keep" || arg == "--action-log" || arg == "--min-size" || arg == "--max-size" ||
        arg == "--exclude" || arg == "--reflink-attributes")
      Error = QStringLiteral("%1 needs a value").arg(QString::fromStdString(arg));
    else
      Error = QStringLiteral("unknown option '%1'").arg(QString::fromStdString(arg));
    return false;
  }
  // Help and version need no path and no valid combination, so "--help" alone succeeds. The checks
  // below apply to real scans only.
  if (Options.Help || Options.Version)
    return true;
  // Without this check, a user who gave --yes but forgot --action would get a plain scan and no
  // hint that nothing was reclaimed.
  if (!Options.ActionGiven &&
      (!Options.Keep.empty() || Options.Yes || Options.DryRun || !Options.ActionLog.empty())) {
    Error = QStringLiteral("--keep, --yes, --dry-run and --action-log need --action");
    return false;
  }
  if (Options.ActionGiven && !Options.Flags.SameFiles) {
    Error = QStringLiteral("--action acts on the copies the same-files check finds; it cannot "
                           "be used with --no-samefiles");
    return false;
  }
  // A negative MaxSize means no upper limit, while 0 is a real one. "--min-size 1K --max-size 1KB"
  // is refused, because 1024 is more than 1000. Equal limits are allowed.
  if (Options.Filter.MaxSize >= 0 && Options.Filter.MinSize > Options.Filter.MaxSize) {
    Error = QStringLiteral("--min-size is larger than --max-size");
    return false;
  }
  if (Options.Paths.empty()) {
    Error = QStringLiteral("no search path given");
    return false;
  }
  // An empty path typically comes from a quoted shell variable that is not set.
  for (const std::string& path : Options.Paths) {
    if (path.empty()) {
      Error = QStringLiteral("an empty search path was given");
      return false;
    }
  }
  return true;
}

QString ScanUsage() {
  QString text = QStringLiteral(
      "Usage: tallyra-scan [options] PATH...\n"
      "\n"
      "Scans the folder trees below each PATH and prints what they hold: groups of files\n"
      "with the same content, empty files and folders, cluster statistics, the size of each\n"
      "direct subfolder, bad file names with proposed names, and every entry that could not\n"
      "be read. Symbolic links are never followed; a file reached twice (hard link, bind\n"
      "mount, overlapping paths) is never grouped with itself.\n"
      "\n"
      "Checks (each as --KEY to turn on, --no-KEY to turn off; default in brackets):\n");
  // The defaults shown come from a fresh TScanFlags, so the text follows a change of the defaults
  // by itself.
  const TScanFlags defaults;
  // The empty argument with a field width pads each key to 16 columns: "subdirs" has 7 characters
  // and gets 9 spaces. Keys must stay shorter than 16 for the brackets to line up.
  for (const TToggleOption& toggle : Toggles)
    text += QStringLiteral("  --%1 %2[%3] %4\n")
                .arg(QString::fromLatin1(toggle.Key))
                .arg(QString(), 16 - static_cast<int>(qstrlen(toggle.Key)))
                .arg(defaults.*toggle.Flag ? QStringLiteral("on") : QStringLiteral("off"))
                .arg(QString::fromLatin1(toggle.Help));
  text += QStringLiteral(
      "\n"
      "Other options:\n"
      "  --mask EXT[,EXT...]   count only files with these extensions (txt, .txt or *.txt;\n"
      "                        default all files)\n"
      "  -x, --one-file-system enter no folder on another file system than its PATH's\n"
      "  --static-cluster EXPR use this cluster size (0 < size <= 65536; an expression such\n"
      "                        as 4096 or 2*2048) instead of each file system's block size\n"
      "  --format FORMAT       text (default), json, csv, or fdupes (groups of paths\n"
      "                        separated by blank lines, raw bytes, for comparison with\n"
      "                        fdupes and jdupes)\n"
      "  --no-progress         no progress line on standard error\n"
      "  --trace, --no-trace   log every compared pair in Logs, also pairs whose checksums\n"
      "                        are already known to differ (n files of one size give about\n"
      "                        n*n/2 lines); the results are the same either way\n"
      "                        (default: off)\n"
      "  --help, --version\n"
      "\n"
      "Filters (left-out entries are counted in the statistics; a left-out folder is not\n"
      "entered):\n"
      "  --min-size SIZE       leave out files shorter than SIZE (bytes, or with a unit:\n"
      "  --max-size SIZE       K, M, G, T = 1024^n; KB, MB, GB, TB = 1000^n) or longer\n"
      "  --exclude GLOB        leave out files and folders whose name matches GLOB (a GLOB\n"
      "                        with \"/\" is matched against the whole path); repeatable\n"
      "  --no-hidden           leave out files and folders whose name starts with \".\"\n"
      "\n"
      "Reclaiming the space of the copies (after the report):\n"
      "  --action ACTION       trash (to the desktop's trash, restorable), delete,\n"
      "                        hardlink or reflink (replace the copy by a link or a\n"
      "                        copy-on-write clone of the kept file)\n"
      "  --keep RULE           which file of each group stays: first (in the order of the\n"
      "                        PATHs; the default), oldest, newest, shortest, longest,\n"
      "                        inside:DIR, outside:DIR; repeatable, applied in order\n"
      "  --yes                 act; without it --action only shows what it would do\n"
      "  --dry-run             show what would be done, change nothing (even with --yes)\n"
      "  --action-log FILE     one JSON line per copy: action, path, kept, bytes, result\n"
      "  --reflink-attributes copy|kept\n"
      "                        whose permissions, owner and times a reflink gets (default:\n"
      "                        the copy's own; a hard link always shows the kept file's)\n"
      "Before acting on a copy, the copy and the kept file must still be what the scan\n"
      "saw (and, for links, hold equal bytes); otherwise the copy is left alone and the\n"
      "reason printed. The last file of a group is never touched.\n"
      "\n"
      "Each PATH is taken as it is (a \";\" is part of the name). Kernel file systems\n"
      "(proc, sysfs, devtmpfs ...) are never entered, and a PATH inside another PATH is\n"
      "walked once; Logs says so.\n"
      "\n"
      "Paths in text, json and csv output, in Logs and on the progress line: a backslash\n"
      "is written as \\\\, and each byte that is a control character or not part of valid\n"
      "UTF-8 as \\xHH, so every name can be turned back into its bytes. The fdupes form\n"
      "writes raw bytes and lists the entries that could not be read on standard error.\n"
      "\n"
      "Exit status: 0 done, 1 done but some files or folders could not be read or some\n"
      "copies were left alone, 2 bad usage (including a refused static cluster size or\n"
      "mask), 3 the report or the action log could not be written (a full disk, a\n"
      "closed pipe), 4 out of memory (when it ran out during the scan, no report was\n"
      "written at all; when acting, the report and the steps before are complete),\n"
      "128 + N stopped by signal N while acting.\n");
  return text;
}

} // namespace tallyra
