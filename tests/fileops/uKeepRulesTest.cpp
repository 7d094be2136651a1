/*
 * Checks how rule texts are parsed and how the parsed rules pick the one member of a group to
 * keep. The expected choices show a narrowing: each rule in turn cuts down the candidates, and a
 * rule that would leave none is passed over. What is still tied goes to the lowest search-path
 * index and then to the smallest path in byte order. Separate tests cover refused rule texts and
 * what counts as inside a folder.
 */
#include "fileops/uKeepRules.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tallyra {
namespace {

struct TKeepCase {
  const char* Name;
  std::vector<std::string> Rules;
  std::vector<TKeepMember> Members;
  // Index into Members, not a count.
  std::size_t Kept;
};

// gtest finds this by argument type and prints the name instead of raw bytes.
void PrintTo(const TKeepCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

// Members: path, search-path index, last-write time.
const std::vector<TKeepMember> Three = {
    {"/b/bak/photo.jpg", 1, 300},
    {"/a/photos/2020/photo.jpg", 0, 100},
    {"/a/photos/photo.jpg", 0, 200},
};

// Worked through Three, the rule first leaves members 1 and 2, both on search path 0, and newest
// then takes 2 because 200 is later than 100. In the case tied on everything but bytes both paths
// are five bytes long, so length has to be counted in bytes, and z (0x7a) sorts before 0xc3 only
// when bytes are compared as unsigned.
const TKeepCase KeepCases[] = {
    {"NoRuleTakesTheFirstSearchPathThenByteOrder", {}, Three, 1},
    {"FirstTiesBrokenByPathByteOrder", {"first"}, Three, 1},
    {"Oldest", {"oldest"}, Three, 1},
    {"Newest", {"newest"}, Three, 0},
    {"Shortest", {"shortest"}, Three, 0},
    {"Longest", {"longest"}, Three, 1},
    {"InsideNarrowsThenTheTieBreakChooses", {"inside:/a/photos"}, Three, 1},
    {"InsideThenNewest", {"inside:/a/photos/", "newest"}, Three, 2},
    {"OutsideThenOldest", {"outside:/b", "oldest"}, Three, 1},
    {"OutsideOfEverythingLeavesTheCandidates", {"outside:/", "newest"}, Three, 0},
    {"InsideNothingLeavesTheCandidates", {"inside:/c", "shortest"}, Three, 0},
    {"InsideIsComponentWise", {"inside:/a/b"}, {{"/a/bc/x", 0, 0}, {"/a/b/x", 1, 0}}, 1},
    {"RulesApplyInOrder", {"first", "newest"}, Three, 2},
    {"EqualTimesTieBreakOnSearchPath",
     {"newest"},
     {{"/z/x", 2, 5}, {"/y/x", 1, 5}, {"/x/x", 3, 5}},
     1},
    {"EqualEverythingTieBreakOnBytes",
     {"shortest"},
     {{"/q/\xc3\xa9", 0, 5}, {"/q/z\x01", 0, 5}},
     1},
    {"EqualLengthsTieBreakOnSearchPath",
     {"shortest"},
     {{"/bb/p", 1, 0}, {"/aa/p", 2, 0}, {"/cc/p", 0, 0}},
     2},
    {"SingleMember", {"newest"}, {{"/only", 4, 1}}, 0},
};

class KeepRuleCaseTest : public ::testing::TestWithParam<TKeepCase> {};

TEST_P(KeepRuleCaseTest, ChoosesTheExpectedMember) {
  const TKeepCase& c = GetParam();
  TKeepRules rules;
  QString message;
  ASSERT_TRUE(ParseKeepRules(c.Rules, rules, message)) << message.toStdString();
  EXPECT_EQ(ChooseKept(c.Members, rules), c.Kept);
  // The order of the members in memory does not change the choice.
  std::vector<TKeepMember> reversed(c.Members.rbegin(), c.Members.rend());
  // Reversing shifts the indexes, so the paths are compared.
  EXPECT_EQ(reversed[ChooseKept(reversed, rules)].Path, c.Members[c.Kept].Path);
}

INSTANTIATE_TEST_SUITE_P(Table, KeepRuleCaseTest, ::testing::ValuesIn(KeepCases),
                         [](const ::testing::TestParamInfo<TKeepCase>& Case) {
                           return std::string(Case.param.Name);
                         });

TEST(KeepRulesTest, ParsesEveryRuleWord) {
  TKeepRules rules;
  QString message;
  ASSERT_TRUE(ParseKeepRules(
      {"first", "Oldest", "NEWEST", "shortest", "longest", "inside://a//b/", "outside:/"}, rules,
      message));
  // Rule words are read without regard to case, and folders lose doubled and trailing slashes,
  // except that the root keeps its one.
  const TKeepRules expected = {{TKeepRuleKind::First, ""},   {TKeepRuleKind::Oldest, ""},
                               {TKeepRuleKind::Newest, ""},  {TKeepRuleKind::Shortest, ""},
                               {TKeepRuleKind::Longest, ""}, {TKeepRuleKind::Inside, "/a/b"},
                               {TKeepRuleKind::Outside, "/"}};
  EXPECT_EQ(rules, expected);
}

TEST(KeepRulesTest, RefusesUnknownRulesWithAMessage) {
  for (const std::string text : {"biggest", "first:/a", "inside", "inside:", "", "newest "}) {
    TKeepRules rules = {{TKeepRuleKind::Newest, ""}};
    QString message;
    EXPECT_FALSE(ParseKeepRules({"first", text}, rules, message)) << text;
    EXPECT_TRUE(message.contains(QStringLiteral("keep rule"))) << message.toStdString();
    EXPECT_EQ(rules.size(), 1u) << "rules unchanged after a refusal";
  }
}

TEST(KeepRulesTest, InsideMeansBelowTheFolder) {
  EXPECT_TRUE(PathInside("/a/b/c", "/a/b"));
  EXPECT_TRUE(PathInside("/a/b/c", "/a/b/"));
  EXPECT_TRUE(PathInside("/a/b/c/d", "/a"));
  EXPECT_FALSE(PathInside("/a/bc", "/a/b"));
  EXPECT_FALSE(PathInside("/a/b", "/a/b"));
  EXPECT_FALSE(PathInside("/a", "/a/b"));
  EXPECT_TRUE(PathInside("/x", "/"));
  EXPECT_FALSE(PathInside("/", "/"));
}

TEST(KeepRulesTest, AnEmptyGroupGivesZero) {
  // Zero is no valid index here, so a caller has to rule out an empty group before using the
  // result.
  EXPECT_EQ(ChooseKept({}, {}), 0u);
}

} // namespace
} // namespace tallyra
