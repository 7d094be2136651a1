// libFuzzer harness for the kernel's mount tables: each input is written to a file and read
// both as /proc/self/mounts (the drive table) and as /proc/self/mountinfo (the pseudo file
// systems a walk leaves alone). Properties: no entry the table keeps is a pseudo file system,
// no mount point is listed twice, and a decoded field is never longer than the field.

#include "FuzzSupport.h"
#include "model/uDrives.h"

#include <set>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  const std::string file = fuzz::WriteInputFile("mounts", Data, Size);
  std::set<std::string> points;
  for (const TMountEntry& mount : ReadMounts(file)) {
    TALLYRA_FUZZ_CHECK(!IsPseudoFileSystem(mount.FileSystem));
    TALLYRA_FUZZ_CHECK(points.insert(mount.MountPoint).second);
    (void)DriveTypeOf(mount, fuzz::RunFolder());
  }
  TPseudoDevices devices;
  devices.Load(file);
  const std::string_view field(reinterpret_cast<const char*>(Data), Size);
  TALLYRA_FUZZ_CHECK(DecodeMountField(field).size() <= field.size());
  return 0;
}
