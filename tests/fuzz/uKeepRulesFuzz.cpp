// libFuzzer harness for keep rules as the scanner's --keep and the window's keep options give
// them, one rule per line. Each line is also taken as the path of a member of one group, so
// that the rules read choose among paths of the same making. Properties: the list reads
// exactly when every rule reads, a folder rule's folder is in its folder form and reads back
// as the same rule, a path below a rule's folder is inside it, and the member kept is one of
// the group and the same whatever the members' order.

#include "FuzzSupport.h"
#include "fileops/uKeepRules.h"

#include <algorithm>
#include <set>

namespace {

using namespace tallyra;

const char* RuleWord(TKeepRuleKind Kind) {
  switch (Kind) {
  case TKeepRuleKind::First:
    return "first";
  case TKeepRuleKind::Oldest:
    return "oldest";
  case TKeepRuleKind::Newest:
    return "newest";
  case TKeepRuleKind::Shortest:
    return "shortest";
  case TKeepRuleKind::Longest:
    return "longest";
  case TKeepRuleKind::Inside:
    return "inside";
  case TKeepRuleKind::Outside:
    return "outside";
  }
  return "";
}

void CheckRule(const TKeepRule& Rule) {
  const bool folderRule = Rule.Kind == TKeepRuleKind::Inside || Rule.Kind == TKeepRuleKind::Outside;
  TALLYRA_FUZZ_CHECK(folderRule != Rule.Folder.empty());
  if (!folderRule)
    return;
  TALLYRA_FUZZ_CHECK(Rule.Folder.find("//") == std::string::npos);
  TALLYRA_FUZZ_CHECK(Rule.Folder == "/" || Rule.Folder.back() != '/');
  TKeepRule again;
  QString message;
  TALLYRA_FUZZ_CHECK(
      ParseKeepRule(std::string(RuleWord(Rule.Kind)) + ":" + Rule.Folder, again, message) &&
      again == Rule);
  TALLYRA_FUZZ_CHECK(PathInside(Rule.Folder + "/x", Rule.Folder));
  TALLYRA_FUZZ_CHECK(!PathInside(Rule.Folder, Rule.Folder));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::vector<std::string> lines = fuzz::InputArguments(Data, Size);
  TKeepRules rules;
  bool every = true;
  for (const std::string& line : lines) {
    TKeepRule rule;
    QString message;
    if (ParseKeepRule(line, rule, message)) {
      CheckRule(rule);
      rules.push_back(rule);
    } else {
      TALLYRA_FUZZ_CHECK(!message.isEmpty());
      every = false;
    }
  }
  TKeepRules all;
  QString message;
  const bool read = ParseKeepRules(lines, all, message);
  TALLYRA_FUZZ_CHECK(read == every);
  TALLYRA_FUZZ_CHECK(!read || all == rules);

  // A group's members are distinct files: one path each. Times and search paths repeat so
  // that the rules meet ties.
  std::vector<TKeepMember> members;
  std::set<std::string> paths;
  for (const std::string& line : lines)
    if (paths.insert(line).second)
      members.push_back({line, static_cast<std::int32_t>(line.size() % 3),
                         static_cast<std::int64_t>(line.size() % 5)});
  for (const TKeepRule& rule : rules)
    (void)RuleMatchesAny(members, rule);
  const std::size_t kept = ChooseKept(members, rules);
  TALLYRA_FUZZ_CHECK(kept < members.size() || (members.empty() && kept == 0));
  if (members.empty())
    return 0;
  std::vector<TKeepMember> reversed(members.rbegin(), members.rend());
  TALLYRA_FUZZ_CHECK(reversed[ChooseKept(reversed, rules)].Path == members[kept].Path);
  return 0;
}
