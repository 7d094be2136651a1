// libFuzzer harness for exclude patterns as the scanner's --exclude and the window's option
// (one pattern per line) give them. The input's first line is a folder, the second a name,
// the rest patterns. Properties: a pattern without wildcards or escapes leaves out the entry
// it names (a name alone, or a path split at its last "/"), hidden names are left out when
// asked, and no pattern leaves out anything when the list is empty.

#include "FuzzSupport.h"
#include "model/uScanFilter.h"

#include <clocale>
#include <string_view>

namespace {

bool Literal(const std::string& Pattern) {
  return Pattern.find_first_of("*?[\\") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  // The program runs in the user's locale, where fnmatch reads patterns as UTF-8.
  static const bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)locale;
  std::vector<std::string> lines = fuzz::InputArguments(Data, Size);
  // fnmatch takes C strings: a NUL in a line ends the pattern or path there.
  for (std::string& line : lines)
    line = line.substr(0, line.find('\0'));
  const std::string folder = lines[0];
  const std::string name = lines.size() > 1 ? lines[1] : std::string();
  TScanFilter filter;
  TALLYRA_FUZZ_CHECK(!filter.ExcludesEntry(folder, name));
  filter.Exclude.assign(lines.begin() + std::min<std::size_t>(lines.size(), 2), lines.end());
  (void)filter.ExcludesEntry(folder, name);
  for (const std::string& pattern : filter.Exclude) {
    if (pattern.empty() || !Literal(pattern))
      continue;
    TScanFilter one;
    one.Exclude = {pattern};
    const std::size_t slash = pattern.rfind('/');
    if (slash == std::string::npos)
      TALLYRA_FUZZ_CHECK(one.ExcludesEntry(folder, pattern));
    else
      TALLYRA_FUZZ_CHECK(
          one.ExcludesEntry(pattern.substr(0, slash + 1), pattern.substr(slash + 1)));
  }
  filter.SkipHidden = true;
  TALLYRA_FUZZ_CHECK(filter.ExcludesEntry(folder, "." + name));
  return 0;
}
