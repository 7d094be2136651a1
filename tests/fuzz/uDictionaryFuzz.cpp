// libFuzzer harness for the dictionary: each input is the one language file of a temporary
// Languages folder, chosen as the language, and a few texts of the user interface and the
// input itself are translated with it.

#include "FuzzSupport.h"
#include "i18n/uDictionary.h"
#include "storage/uFiles.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  static const bool folderSet = [] {
    ResourceFolder = fuzz::RunFolder() + "/prog/";
    return true;
  }();
  (void)folderSet;
  (void)fuzz::WriteInputFile("prog/Languages/Fuzzish.csv", Data, Size);
  TDictionary dictionary(QStringLiteral("Fuzzish"));
  for (const QString& text :
       {QStringLiteral("&Start"), QStringLiteral("Same Files"), QStringLiteral("Empty Dirs"),
        QStringLiteral("Command line file %1 not found."), QString(),
        QStringLiteral("A && B &&& C &")})
    (void)dictionary.Translate(text);
  (void)dictionary.Translate(fuzz::InputText(Data, std::min<std::size_t>(Size, 256)));
  return 0;
}
