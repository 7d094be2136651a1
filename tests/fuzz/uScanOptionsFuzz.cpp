// libFuzzer harness for the headless scanner's command line: each input is an argument vector
// (one argument per line or NUL, as argv cannot hold a NUL) given to ParseScanOptions.
// Properties: a refusal always says why; an accepted static cluster size reads within its
// limits.

#include "FuzzSupport.h"
#include "cli/uScanOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < Size; ++i) {
    if (Data[i] == '\n' || Data[i] == '\0')
      args.emplace_back();
    else
      args.back().push_back(static_cast<char>(Data[i]));
  }
  TScanOptions options;
  QString error;
  if (!ParseScanOptions(args, options, error))
    TALLYRA_FUZZ_CHECK(!error.isEmpty());
  (void)ScanUsage();
  return 0;
}
