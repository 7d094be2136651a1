// libFuzzer harness for the ".trashinfo" reader: each input is written as the info file of
// an item in a top-directory trash of each form ($topdir/.Trash-$uid and $topdir/.Trash/$uid)
// and read back. Properties: an info file that is read gives an absolute original path that
// ends with the stored one, a relative stored path is completed by the trash's top folder,
// and escaping a path and unescaping it again gives the path back.

#include "FuzzSupport.h"
#include "fileops/uTrash.h"

#include <string_view>

namespace {

bool EndsWith(const std::string& Text, const std::string& End) {
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

void ReadAs(const std::string& TopDir, const std::string& InfoFolder, const std::uint8_t* Data,
            std::size_t Size) {
  using namespace tallyra;
  const std::string file = fuzz::WriteInputFile(InfoFolder + "item.trashinfo", Data, Size);
  const TTrashInfo info = ReadTrashInfo(file);
  if (!info.Ok)
    return;
  TALLYRA_FUZZ_CHECK(!info.OriginalPath.empty() && info.OriginalPath.front() == '/');
  TALLYRA_FUZZ_CHECK(EndsWith(info.OriginalPath, info.StoredPath));
  if (info.StoredPath.empty() || info.StoredPath.front() != '/')
    TALLYRA_FUZZ_CHECK(info.OriginalPath == fuzz::RunFolder() + "/" + TopDir + info.StoredPath);
  TALLYRA_FUZZ_CHECK(UnescapeTrashPath(EscapeTrashPath(info.StoredPath)) == info.StoredPath);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  ReadAs("top1/", "top1/.Trash-1000/info/", Data, Size);
  ReadAs("top2/", "top2/.Trash/1000/info/", Data, Size);
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  TALLYRA_FUZZ_CHECK(UnescapeTrashPath(bytes).size() <= bytes.size());
  TALLYRA_FUZZ_CHECK(UnescapeTrashPath(EscapeTrashPath(bytes)) == bytes);
  return 0;
}
