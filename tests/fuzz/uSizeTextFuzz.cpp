// libFuzzer harness for size texts ("10 MiB", "1GB", "4096"), as the scanner's --min-size and
// --max-size and the window's size options take them. Properties: a size read is not
// negative and reads again as the same number of bytes, blanks around the text change
// nothing, and a text that does not read says why.

#include "FuzzSupport.h"
#include "model/uScanFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  std::int64_t size = -1;
  QString message;
  const bool read = ParseSizeText(text, size, message);
  std::int64_t padded = -1;
  QString paddedMessage;
  TALLYRA_FUZZ_CHECK(ParseSizeText(" " + text + " ", padded, paddedMessage) == read);
  if (!read) {
    TALLYRA_FUZZ_CHECK(!message.isEmpty());
    return 0;
  }
  TALLYRA_FUZZ_CHECK(size >= 0);
  TALLYRA_FUZZ_CHECK(padded == size);
  std::int64_t again = -1;
  TALLYRA_FUZZ_CHECK(ParseSizeText(std::to_string(size) + " B", again, message) && again == size);
  return 0;
}
