#pragma once

// The drive table and the colour wheel of the Stat page.
//
// A row of the drive table stands for one mounted file system (from /proc/self/mounts,
// without the kernel's pseudo file systems); its label, kept in DriveLetter, is the mount
// point. A search path takes the row with the longest mount point that contains it. The
// mounts file and the sysfs block-device folder are parameters, so tests feed fixtures.

#include "model/uScanView.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tallyra {

// Drive type codes, shown by DriveTypeText.
enum TDriveType : std::uint8_t {
  dtUnknown,
  dtNoRootDir,
  dtRemovable,
  dtFixed,
  dtRemote,
  dtCDROM,
  dtRamDisk
};

// "Unknown", "No root dir", "Removable", "Fixed", "Remote", "CD/DVD", "Ramdisk"; empty for
// any other code.
[[nodiscard]] QString DriveTypeText(std::uint8_t DriveType);

// One drive: a mounted file system.
struct TDriveInfo {
  std::int64_t FreeSpace = -1; // bytes free for the user; -1 when not asked
  std::int64_t DriveSize = -1; // total bytes; -1 when not asked
  std::uint32_t ClusterSize = 0;
  std::uint8_t DriveType = dtUnknown;
  std::string DriveLetter; // the row's label: the mount point
  std::string FileSystem;  // e.g. "ext4"
  std::string Device;      // e.g. "/dev/sda1"
};

// One line of a mounts file, with its octal escapes (\040 ...) decoded.
struct TMountEntry {
  std::string Device;
  std::string MountPoint;
  std::string FileSystem;
};

// Where the drive table comes from.
struct TDriveSources {
  std::string MountsFile = "/proc/self/mounts";
  std::string BlockClassFolder = "/sys/class/block"; // holds <device>/removable
  // How long the table waits for the file systems to tell their space; a mount that has
  // not answered by then (a dead network share) shows no space.
  std::chrono::milliseconds QueryTimeout{700};
};

// Kernel file systems that hold nothing a user scans (proc, sysfs, cgroup, devpts ...).
[[nodiscard]] bool IsPseudoFileSystem(std::string_view FileSystem);
// Which devices hold kernel pseudo file systems, so that a walk can leave them alone at
// their mount points. Load reads the device numbers ("major:minor") and types of
// /proc/self/mountinfo; a device the table does not name is judged by the statfs magic
// number of the folder, which also works where /proc is not mounted.
class TPseudoDevices {
public:
  void Load(const std::string& MountInfoFile = "/proc/self/mountinfo");
  // The type of the pseudo file system that holds the open folder Handle of device
  // Device ("proc", "sysfs" ...), or empty for an ordinary file system.
  [[nodiscard]] std::string PseudoType(int Handle, std::uint64_t Device) const;

private:
  std::unordered_map<std::uint64_t, std::string> FTypes; // device -> type, pseudo or not
};

// A field of a mounts line with its \ooo escapes decoded.
[[nodiscard]] std::string DecodeMountField(std::string_view Field);
// The mounts of the file, in file order, pseudo file systems left out; a mount point listed
// again (mounted over) keeps its first place with the later entry. Empty when the file
// cannot be read.
[[nodiscard]] std::vector<TMountEntry> ReadMounts(const std::string& MountsFile);

// The drive type from the file-system type and the device: Remote for network file
// systems, CD/DVD for iso9660 and udf, Ramdisk for tmpfs and ramfs, Removable for a block
// device that the kernel marks removable, No root dir for a mount point that is not an
// absolute path, else Fixed.
[[nodiscard]] std::uint8_t DriveTypeOf(const TMountEntry& Mount,
                                       const std::string& BlockClassFolder);

// One row: Removable and CD/DVD drives are not asked (no medium is woken up); the others
// are asked through statvfs (a failed query leaves 0 free and 0 total). A cluster size
// still unknown becomes 4096 for Unknown, Fixed and Remote, 512 for Removable, 2048 for
// CD/DVD.
[[nodiscard]] TDriveInfo GetDriveInfo(const TMountEntry& Mount, const TDriveSources& Sources = {});
// Every row of the table, in the order of the mounts file. The file systems are asked all
// at once, each on a thread of its own, and waited for at most Sources.QueryTimeout.
[[nodiscard]] std::vector<TDriveInfo> ReadDriveTable(const TDriveSources& Sources = {});

// The row whose mount point is the longest one containing the absolute Path (of equal
// ones the last); -1 when none does.
[[nodiscard]] std::int32_t FindDriveRow(const std::vector<TDriveInfo>& Drives,
                                        std::string_view Path);

// The cluster view: column texts ("Drive", "Cluster Size", "Sectors", "Bits", "Type",
// "Free Space", "Total Size") and the order of two rows by a column's sort key (-1, 0, 1).
inline constexpr int DriveColumnCount = 7;
[[nodiscard]] QString DriveCellText(const TDriveInfo& Drive, int Column);
[[nodiscard]] int CompareDriveRows(const TDriveInfo& A, const TDriveInfo& B, int Column);

// The colour wheel: V modulo 1530 runs red (0), yellow (255), green (510), cyan (765),
// blue (1020), magenta (1275) and back to red, 255 steps per segment.
[[nodiscard]] TColor HueColor(std::int32_t V);

} // namespace tallyra
