/*
 * Tests entry names against the exclude rules and turns a typed size into bytes. ParseSizeText
 * reads the text once from left to right (blanks, digits, blanks, unit) and sets Size only on
 * success; each failure leaves through refuse, which fills Message.
 */
#include "model/uScanFilter.h"

#include "i18n/uDictionary.h"
#include "log/uMsg.h"

#include <array>
#include <cctype>
#include <fnmatch.h>
#include <limits>

namespace tallyra {

bool TScanFilter::ExcludesEntry(std::string_view Folder, std::string_view Name) const {
  if (SkipHidden && !Name.empty() && Name.front() == '.')
    return true;
  if (Exclude.empty())
    return false;
  // fnmatch needs a terminated string, which a string_view does not promise.
  const std::string name(Name);
  std::string path;
  for (const std::string& pattern : Exclude) {
    if (pattern.find('/') == std::string::npos) {
      if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
        return true;
      continue;
    }
    if (path.empty())
      path.assign(Folder).append(Name);
    if (::fnmatch(pattern.c_str(), path.c_str(), 0) == 0)
      return true;
  }
  return false;
}

bool ParseSizeText(const std::string& Text, std::int64_t& Size, QString& Message) {
  const auto refuse = [&] {
    Message = ReplaceParam(
        Translate(QStringLiteral("%1 is no size: a whole number of bytes, optionally with a unit "
                                 "such as K, M, G, T (1024) or KB, MB, GB, TB (1000).")),
        {QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()))});
    return false;
  };
  std::size_t i = 0;
  while (i < Text.size() && Text[i] == ' ')
    ++i;
  std::uint64_t number = 0;
  const std::size_t digits = i;
  for (; i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i])); ++i) {
    const auto digit = static_cast<std::uint64_t>(Text[i] - '0');
    // Tests before multiplying, as unsigned overflow would wrap silently: 1844674407370955161 may
    // still take the digit 5, but not 6.
    if (number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return refuse();
    number = number * 10 + digit;
  }
  // No digit was read: empty text, a bare unit or a leading minus sign ends here.
  if (i == digits)
    return refuse();
  while (i < Text.size() && Text[i] == ' ')
    ++i;
  // Whatever follows the number is taken as the unit, so "1.5K" yields the unit ".5K" and is
  // refused by the table.
  std::string unit;
  // The cast to unsigned char matters for bytes above 127, which toupper must not get as negative
  // values.
  for (; i < Text.size(); ++i)
    unit.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(Text[i]))));
  while (!unit.empty() && unit.back() == ' ')
    unit.pop_back();
  struct TUnit {
    const char* Name;
    std::uint64_t Factor;
  };
  static constexpr std::array<TUnit, 14> units = {{{"", 1},
                                                   {"B", 1},
                                                   {"K", 1ull << 10},
                                                   {"KIB", 1ull << 10},
                                                   {"KB", 1000},
                                                   {"M", 1ull << 20},
                                                   {"MIB", 1ull << 20},
                                                   {"MB", 1'000'000},
                                                   {"G", 1ull << 30},
                                                   {"GIB", 1ull << 30},
                                                   {"GB", 1'000'000'000},
                                                   {"T", 1ull << 40},
                                                   {"TIB", 1ull << 40},
                                                   {"TB", 1'000'000'000'000}}};
  for (const TUnit& u : units) {
    if (unit != u.Name)
      continue;
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Dividing the limit avoids overflow in the product: "8388607T" passes, while "8388608T" would
    // be 2^63 and is refused.
    if (number > limit / u.Factor)
      return refuse();
    Size = static_cast<std::int64_t>(number * u.Factor);
    return true;
  }
  return refuse();
}

} // namespace tallyra
