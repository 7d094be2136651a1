#pragma once

// Which member of a group of equal files to keep when the others are reclaimed: an ordered
// list of rules narrows the members down, each rule keeping only the members that suit it
// best.
//
// Callers may rely on: the choice is deterministic and depends only on the members and the
// rules, never on their order in memory; a group with members always gives one of them; a
// rule that no member suits (inside:/outside: with no member there) leaves the candidates
// as they were; ties left after the last rule go to the lowest search-path index, then to
// the path that sorts first byte by byte.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tallyra {

struct TKeepMember {
  std::string Path;
  std::int32_t SearchPathIndex = 0; // position of its search path in the path list
  std::int64_t Time = 0;            // last-write time, nanoseconds since 1970
};

enum class TKeepRuleKind : std::uint8_t {
  First,    // the lowest search-path index
  Oldest,   // the earliest last-write time
  Newest,   // the latest last-write time
  Shortest, // the shortest path (in bytes)
  Longest,  // the longest path
  Inside,   // inside Folder (below it, component by component)
  Outside   // not inside Folder
};

struct TKeepRule {
  TKeepRuleKind Kind = TKeepRuleKind::First;
  std::string Folder; // for Inside and Outside: without a trailing "/" (except "/" itself)

  friend bool operator==(const TKeepRule&, const TKeepRule&) = default;
};

using TKeepRules = std::vector<TKeepRule>;

// Reads one rule: "first", "oldest", "newest", "shortest", "longest", "inside:DIR" or
// "outside:DIR" (the word without regard to ASCII case; DIR as bytes, doubled and trailing
// "/" dropped). False with a translated Message for anything else.
[[nodiscard]] bool ParseKeepRule(const std::string& Text, TKeepRule& Rule, QString& Message);
// Reads the rules in order; false with the Message of the first rule that is not known.
[[nodiscard]] bool ParseKeepRules(const std::vector<std::string>& Texts, TKeepRules& Rules,
                                  QString& Message);

// Whether Path lies below Folder (a rule's folder form), component by component: "/a/b/c"
// is inside "/a/b", "/a/bc" and "/a/b" itself are not.
[[nodiscard]] bool PathInside(const std::string& Path, const std::string& Folder);

// Whether an inside: or outside: rule's folder holds any of Members; true for the other
// rules, which always take part.
[[nodiscard]] bool RuleMatchesAny(const std::vector<TKeepMember>& Members, const TKeepRule& Rule);

// The folders of the inside: and outside: rules as canonical paths, every link resolved, so
// that they compare with the canonical paths of the members. False, with the folder as
// given in Missing, for a folder that does not exist or is no folder.
[[nodiscard]] bool ResolveKeepRules(TKeepRules& Rules, std::string& Missing);

// The index in Members of the member to keep; 0 for an empty group.
[[nodiscard]] std::size_t ChooseKept(const std::vector<TKeepMember>& Members,
                                     const TKeepRules& Rules);

} // namespace tallyra
