/*
 * Turns the text of keep rules into typed values and uses them to pick one member out of a group
 * of equal files. Parsing comes first, then a step that replaces rule folders by canonical paths,
 * then the choice, which starts with the index of every member and lets the rules shrink that list
 * in turn. No rule may empty the list, since the final choice needs an entry to return. Folder
 * tests compare text alone and never look at the disk.
 */
#include "fileops/uKeepRules.h"

#include "i18n/uDictionary.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace tallyra {

namespace {

// Without doubled and trailing "/"; "/" stays itself.
[[nodiscard]] std::string FolderForm(const std::string& Folder) {
  // A "/" is added only when the result does not already end in one, so "/a//b/" becomes "/a/b/"
  // and then loses its last "/". The size test keeps "/" from turning into an empty string.
  std::string result;
  for (const char c : Folder)
    if (c != '/' || result.empty() || result.back() != '/')
      result += c;
  if (result.size() > 1 && result.back() == '/')
    result.pop_back();
  return result;
}

// Changes A to Z only, whatever the locale; other bytes pass through as they are.
[[nodiscard]] std::string AsciiLower(std::string_view Text) {
  std::string result(Text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return result;
}

struct TRuleWord {
  std::string_view Word;
  TKeepRuleKind Kind;
  bool TakesFolder;
};

// ParseKeepRule looks up a lowered word here, so every entry has to be in lower case.
constexpr TRuleWord RuleWords[] = {
    {"first", TKeepRuleKind::First, false},     {"oldest", TKeepRuleKind::Oldest, false},
    {"newest", TKeepRuleKind::Newest, false},   {"shortest", TKeepRuleKind::Shortest, false},
    {"longest", TKeepRuleKind::Longest, false}, {"inside", TKeepRuleKind::Inside, true},
    {"outside", TKeepRuleKind::Outside, true},
};

// Keeps the candidates whose key is the best (the least by Better's order).
template <typename TKey, typename TBetter>
void KeepBest(std::vector<std::size_t>& Candidates, const std::function<TKey(std::size_t)>& Key,
              TBetter Better) {
  // Candidates must not be empty, as the first one gives the starting key. Only members strictly
  // worse than the best are dropped, so ties survive for the next rule: with times 5, 3 and 3
  // under std::less, best ends as 3 and both members with 3 stay.
  TKey best = Key(Candidates.front());
  for (const std::size_t i : Candidates)
    if (Better(Key(i), best))
      best = Key(i);
  std::erase_if(Candidates, [&](std::size_t i) { return Better(best, Key(i)); });
}

void ApplyRule(const std::vector<TKeepMember>& Members, const TKeepRule& Rule,
               std::vector<std::size_t>& Candidates) {
  using TIndexKey = std::function<std::int64_t(std::size_t)>;
  const TIndexKey searchPath = [&](std::size_t i) { return Members[i].SearchPathIndex; };
  const TIndexKey time = [&](std::size_t i) { return Members[i].Time; };
  const TIndexKey length = [&](std::size_t i) {
    return static_cast<std::int64_t>(Members[i].Path.size());
  };
  switch (Rule.Kind) {
  case TKeepRuleKind::First:
    KeepBest(Candidates, searchPath, std::less<>());
    return;
  case TKeepRuleKind::Oldest:
    KeepBest(Candidates, time, std::less<>());
    return;
  case TKeepRuleKind::Newest:
    KeepBest(Candidates, time, std::greater<>());
    return;
  case TKeepRuleKind::Shortest:
    KeepBest(Candidates, length, std::less<>());
    return;
  case TKeepRuleKind::Longest:
    KeepBest(Candidates, length, std::greater<>());
    return;
  case TKeepRuleKind::Inside:
  case TKeepRuleKind::Outside: {
    const bool wanted = Rule.Kind == TKeepRuleKind::Inside;
    std::vector<std::size_t> suited;
    for (const std::size_t i : Candidates)
      if (PathInside(Members[i].Path, Rule.Folder) == wanted)
        suited.push_back(i);
    // An empty list would leave ChooseKept nothing to return, so a rule that suits no candidate is
    // passed over.
    if (!suited.empty())
      Candidates = std::move(suited);
    return;
  }
  }
}

} // namespace

bool ParseKeepRule(const std::string& Text, TKeepRule& Rule, QString& Message) {
  // Only the first ":" splits, so a folder may contain others; without one, the whole text is the
  // word. "Inside:/a//b/" gives Inside with the folder "/a/b".
  const std::size_t colon = Text.find(':');
  const std::string word = AsciiLower(std::string_view(Text).substr(0, colon));
  for (const TRuleWord& known : RuleWords) {
    if (word != known.Word)
      continue;
    const std::string folder = colon == std::string::npos ? std::string() : Text.substr(colon + 1);
    if (known.TakesFolder && folder.empty()) {
      Message = ReplaceParam(Translate(QStringLiteral("The keep rule %1 needs a folder.")),
                             {PathToText(Text)});
      return false;
    }
    // A word without a folder must stand alone: "first:x" fails this test, matches no later entry
    // and ends in the message for unknown rules.
    if (known.TakesFolder || colon == std::string::npos) {
      Rule = {known.Kind, known.TakesFolder ? FolderForm(folder) : std::string()};
      return true;
    }
  }
  Message = ReplaceParam(
      Translate(QStringLiteral("Unknown keep rule %1. The rules are first, oldest, newest, "
                               "shortest, longest, inside:FOLDER and outside:FOLDER.")),
      {PathToText(Text)});
  return false;
}

bool ParseKeepRules(const std::vector<std::string>& Texts, TKeepRules& Rules, QString& Message) {
  // Collected apart and handed over at the end, so one bad rule leaves the caller's Rules
  // untouched.
  TKeepRules rules;
  for (const std::string& text : Texts) {
    TKeepRule rule;
    if (!ParseKeepRule(text, rule, Message))
      return false;
    rules.push_back(std::move(rule));
  }
  Rules = std::move(rules);
  return true;
}

bool PathInside(const std::string& Path, const std::string& Folder) {
  const std::string path = FolderForm(Path);
  const std::string folder = FolderForm(Folder);
  // The root needs its own case: the general test would look for a second "/" at index 1, which
  // "/a" does not have.
  if (folder == "/")
    return path.size() > 1 && path.front() == '/';
  // The byte after the folder must be "/", with something behind it. "/a/bcd" begins with "/a/b"
  // but has "c" at index 4, so it is not inside.
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

bool RuleMatchesAny(const std::vector<TKeepMember>& Members, const TKeepRule& Rule) {
  if (Rule.Kind != TKeepRuleKind::Inside && Rule.Kind != TKeepRuleKind::Outside)
    return true;
  return std::any_of(Members.begin(), Members.end(), [&](const TKeepMember& Member) {
    return PathInside(Member.Path, Rule.Folder);
  });
}

bool ResolveKeepRules(TKeepRules& Rules, std::string& Missing) {
  for (TKeepRule& rule : Rules) {
    if (rule.Kind != TKeepRuleKind::Inside && rule.Kind != TKeepRuleKind::Outside)
      continue;
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(rule.Folder.c_str(), nullptr),
                                                     &std::free);
    struct stat info {};
    if (!real || ::stat(real.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      Missing = rule.Folder;
      return false;
    }
    // Rules are rewritten one by one, so after a failure the earlier ones already hold canonical
    // folders.
    rule.Folder = real.get();
  }
  return true;
}

std::size_t ChooseKept(const std::vector<TKeepMember>& Members, const TKeepRules& Rules) {
  if (Members.empty())
    return 0;
  std::vector<std::size_t> candidates(Members.size());
  for (std::size_t i = 0; i < Members.size(); ++i)
    candidates[i] = i;
  for (const TKeepRule& rule : Rules) {
    if (candidates.size() == 1)
      break;
    ApplyRule(Members, rule, candidates);
  }
  // Also decides when there are no rules and every member is still a candidate. The result is an
  // index into Members, not into candidates.
  return *std::min_element(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
    if (Members[a].SearchPathIndex != Members[b].SearchPathIndex)
      return Members[a].SearchPathIndex < Members[b].SearchPathIndex;
    return Members[a].Path < Members[b].Path;
  });
}

} // namespace tallyra
