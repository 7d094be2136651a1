// libFuzzer harness for the update check's version file: each input is the downloaded file,
// read as the update check reads it and compared with the local version. Properties: the
// comparison is antisymmetric and a version equals itself.

#include "FuzzSupport.h"
#include "app/uProjectVersion.h"
#include "app/uWebUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  const std::string file = fuzz::WriteInputFile("version.txt", Data, Size);
  const QString webVersion = ReadWebVersionFile(file);
  for (const QString& local : {QStringLiteral("1.2.3.4"), QStringLiteral("0.1.0.0"), QString()}) {
    const int forward = CompareVersion(webVersion, local);
    TALLYRA_FUZZ_CHECK(forward == -CompareVersion(local, webVersion));
  }
  TALLYRA_FUZZ_CHECK(CompareVersion(webVersion, webVersion) == 0);
  (void)StrToProjectVersion(webVersion);
  return 0;
}
