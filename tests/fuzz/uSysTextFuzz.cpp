// libFuzzer harness for the small system texts the program reads: /proc/cpuinfo,
// /proc/meminfo, /proc/self/status, os-release and the user's user-dirs.dirs. Each input is
// handed to every reader as that file's text. Properties: sizes are -1 (unknown) or not
// negative, and a desktop folder found is absolute.

#include "FuzzSupport.h"
#include "app/fSysInfo.h"
#include "app/uDesktop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  const QString text = fuzz::InputText(Data, Size);
  const TCpuInfo cpu = ParseCpuInfo(text);
  TALLYRA_FUZZ_CHECK(cpu.Count >= 0);
  const TMemInfo memory = ParseMemInfo(text);
  TALLYRA_FUZZ_CHECK(memory.Total >= -1 && memory.Available >= -1);
  const TProcessMemory process = ParseProcessStatus(text);
  TALLYRA_FUZZ_CHECK(process.Rss >= -1 && process.Peak >= -1);
  (void)ParseOsRelease(text);
  (void)OsReleaseValue(text, QStringLiteral("ID"));
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  const std::string desktop = DesktopDirFromUserDirs(bytes, "/home/user");
  TALLYRA_FUZZ_CHECK(desktop.empty() || desktop.front() == '/');
  return 0;
}
