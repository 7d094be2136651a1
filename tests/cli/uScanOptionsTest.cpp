/*
 * Tests how ParseScanOptions turns a list of arguments into a TScanOptions, or refuses it with a
 * message. Accepted lines are checked field by field, refused ones mostly for a false result and a
 * non-empty error. Arguments are raw byte strings, so a path need not be valid UTF-8. Each parse
 * gets a fresh TScanOptions, since values left by an earlier one would hide what the defaults are.
 */
#include "cli/uScanOptions.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(ParseScanOptions, TogglesDefaultAsTheOptionsFileAndFlipByKey) {
  TScanOptions o;
  QString error;
  ASSERT_TRUE(ParseScanOptions({"--no-access", "--no-read", "--dosnames", "--no-subdirs",
                                "--illegalnames", "--no-datetime", "/data"},
                               o, error))
      << error.toStdString();
  EXPECT_FALSE(o.Flags.Access);
  EXPECT_FALSE(o.Flags.Read);
  EXPECT_TRUE(o.Flags.DOSNames);
  EXPECT_FALSE(o.Flags.SubDirs);
  EXPECT_TRUE(o.Flags.IlleagalNames);
  EXPECT_FALSE(o.Flags.DateTime);
  // Neither SameFiles nor SortDirs is named on the line above, so these two checks show defaults
  // that are on.
  EXPECT_TRUE(o.Flags.SameFiles);
  EXPECT_TRUE(o.Flags.SortDirs);
  EXPECT_EQ(o.Paths, std::vector<std::string>{"/data"});
}

TEST(ParseScanOptions, ValuesMaskFormatAndRawPaths) {
  TScanOptions o;
  QString error;
  // The byte FF never occurs in UTF-8, and neither the space nor the semicolon may split the path.
  const std::string odd = "we\xff ird;name";
  // Values come both as the next argument and after an equals sign. The lone "--" ends the
  // options, so "--not-an-option" after it is a path.
  ASSERT_TRUE(ParseScanOptions({"--mask", "txt,.DOC,*.jpg", "--format=fdupes", "--static-cluster",
                                "2*2048", "-x", "--", "--not-an-option", odd},
                               o, error));
  // A leading "." or "*." is dropped from each mask entry and the case is kept: ".DOC" gives
  // "DOC".
  EXPECT_EQ(o.Mask,
            (QStringList{QStringLiteral("txt"), QStringLiteral("DOC"), QStringLiteral("jpg")}));
  EXPECT_TRUE(o.OneFileSystem);
  EXPECT_EQ(o.Output, TOutputKind::Fdupes);
  EXPECT_TRUE(o.StaticCluster);
  EXPECT_EQ(o.StaticClusterText, QStringLiteral("2*2048"));
  EXPECT_EQ(o.Paths, (std::vector<std::string>{"--not-an-option", odd}));
  EXPECT_FALSE(o.Trace);
  TScanOptions traced;
  ASSERT_TRUE(ParseScanOptions({"--format", "fdupes", "--trace", "/a"}, traced, error));
  EXPECT_TRUE(traced.Trace);
}

TEST(ParseScanOptions, UsageErrorsAreReported) {
  // The first entry has no path at all. "--no-help" shows that not every option can be negated,
  // and "--keep", "--yes", "--dry-run" and "--action-log" are refused when no action is given. In
  // the size range 2M to 1M both values are well formed, but the minimum lies above the maximum.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--format", "xml", "/a"},
      {"--format"},
      {"--nope", "/a"},
      {"--no-help", "/a"},
      {""},
      {"/a", ""},
      {"--mask", "a*b", "/a"},
      {"--mask", "*", "/a"},
      {"--mask=[ch]", "/a"},
      {"--static-cluster", "4096 junk", "/a"},
      {"--static-cluster", "x", "/a"},
      {"--static-cluster", "0", "/a"},
      {"--static-cluster", "10MB", "/a"},
      {"--action", "shred", "/a"},
      {"--action"},
      {"--keep", "first", "/a"},
      {"--yes", "/a"},
      {"--dry-run", "/a"},
      {"--action-log", "f", "/a"},
      {"--action=trash", "--keep", "biggest", "/a"},
      {"--action=trash", "--keep", "inside:", "/a"},
      {"--action=delete", "--no-samefiles", "/a"},
      {"--action=trash", "--action-log=", "/a"},
      {"--min-size", "1.5K", "/a"},
      {"--max-size", "-1", "/a"},
      {"--min-size=2M", "--max-size=1M", "/a"},
      {"--exclude=", "/a"},
      {"--action=reflink", "--reflink-attributes=mine", "/a"}};
  for (const auto& args : bad) {
    TScanOptions o;
    QString error;
    EXPECT_FALSE(ParseScanOptions(args, o, error)) << args.size();
    EXPECT_FALSE(error.isEmpty());
  }
  // Help is accepted without a path, although an empty command line is refused above.
  TScanOptions help;
  QString error;
  EXPECT_TRUE(ParseScanOptions({"--help"}, help, error));
  EXPECT_TRUE(help.Help);
  EXPECT_TRUE(ScanUsage().contains(QStringLiteral("--dosnames")));
  EXPECT_TRUE(ScanUsage().contains(QStringLiteral("[off]")));
}

TEST(ParseScanOptions, ARefusedStaticClusterSizeListsAtMostTheMessageLimit) {
  TScanOptions o;
  QString error;
  // The error text has to stay short however long the bad argument is; 130000 minus signs are far
  // more than the limit on messages.
  EXPECT_FALSE(ParseScanOptions({"--static-cluster", std::string(130000, '-'), "/a"}, o, error));
  // 100 messages, the limit message and the line that names the option.
  EXPECT_LE(error.count(QLatin1Char('\n')), 102);
  EXPECT_TRUE(error.contains(QStringLiteral("Compilation terminated; too many errors")));
}

TEST(ParseScanOptions, FiltersAndTheReclaimOptions) {
  TScanOptions o;
  QString error;
  ASSERT_TRUE(ParseScanOptions(
      {"--min-size=1k", "--max-size", "2 MB", "--exclude", "*.tmp", "--exclude=*/cache/*",
       "--no-hidden", "--action", "hardlink", "--keep", "oldest", "--keep=inside:/data/", "--yes",
       "--dry-run", "--action-log", "log.jsonl", "--reflink-attributes", "kept", "/data"},
      o, error))
      << error.toStdString();
  // "1k" is 1 * 1024, but "2 MB" is 2 * 1000 * 1000: the B makes the unit decimal. The space
  // inside the value is allowed.
  EXPECT_EQ(o.Filter.MinSize, 1024);
  EXPECT_EQ(o.Filter.MaxSize, 2'000'000);
  // A repeated option adds to the list in the order given and does not replace the earlier value.
  EXPECT_EQ(o.Filter.Exclude, (std::vector<std::string>{"*.tmp", "*/cache/*"}));
  EXPECT_TRUE(o.Filter.SkipHidden);
  EXPECT_TRUE(o.ActionGiven);
  EXPECT_EQ(o.Action, TReclaimAction::HardLink);
  // The keep rules stay in command line order, and the folder loses its trailing slash: "/data/"
  // becomes "/data".
  EXPECT_EQ(o.Keep, (TKeepRules{{TKeepRuleKind::Oldest, {}}, {TKeepRuleKind::Inside, "/data"}}));
  EXPECT_TRUE(o.Yes);
  EXPECT_TRUE(o.DryRun);
  EXPECT_EQ(o.ActionLog, "log.jsonl");
  EXPECT_TRUE(o.Replace.KeptAttributes);
  EXPECT_EQ(o.Paths, std::vector<std::string>{"/data"});
  EXPECT_TRUE(ScanUsage().contains(QStringLiteral("--action ACTION")));
}

} // namespace
} // namespace tallyra
