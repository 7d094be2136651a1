/*
 * Checks how drives are discovered and presented: mount lines become TMountEntry values, an entry
 * plus a TDriveSources gives a TDriveInfo row, and rows are then searched by path, turned into
 * cell text and compared by column. DriveFixture points the sources at a temporary mounts file and
 * block folder, so drive types come from planted data and not from the machine's disks. Sizes are
 * still real, because statvfs runs on the temporary folder itself. A test that needs a mounts file
 * has to call WriteMounts before it reads, as SetUp sets just the path.
 */
#include "model/uDrives.h"

#include "support/QtPrinters.h"
#include "support/TempTree.h"
#include "text/uOutputFormat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace tallyra {
namespace {

using test::TempTree;

// Display numbers with "," between groups of three for the tests of this file.
class GroupedLocale {
public:
  // FSaved is filled in the initializer list, before the body installs the new formats; saved any
  // later, it would hold the test's own formats and the destructor would restore nothing.
  GroupedLocale() : FSaved(LocaleFormats()) {
    TLocaleFormats formats;
    formats.ThousandSep = QStringLiteral(",");
    formats.ThousandGroup = 3;
    SetLocaleFormats(formats);
  }
  // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
  // the comma cannot leak into later tests.
  ~GroupedLocale() { SetLocaleFormats(FSaved); }

private:
  TLocaleFormats FSaved;
};

TEST(DriveTypeText, NamesEveryTypeCode) {
  // The position in this list is the type code, so 2 must read "Removable" and 3 "Fixed". Code 7
  // and the far value 255 both give an empty text, since QString compares null and empty as equal.
  const std::vector<const char*> texts = {"Unknown", "No root dir", "Removable", "Fixed",
                                          "Remote",  "CD/DVD",      "Ramdisk",   ""};
  for (std::size_t code = 0; code < texts.size(); ++code)
    EXPECT_EQ(DriveTypeText(static_cast<std::uint8_t>(code)), QString::fromLatin1(texts[code]));
  EXPECT_EQ(DriveTypeText(255), QString());
}

TEST(DecodeMountField, DecodesOctalEscapes) {
  EXPECT_EQ(DecodeMountField("/mnt/my\\040disk"), "/mnt/my disk");
  EXPECT_EQ(DecodeMountField("a\\134b\\011c"), "a\\b\tc");
  // An escape needs three octal digits. Two digits at the end of the text, or the digit 9, leave
  // the backslash and what follows unchanged.
  EXPECT_EQ(DecodeMountField("end\\04"), "end\\04");
  EXPECT_EQ(DecodeMountField("\\999"), "\\999");
}

// A fixture of the kernel's view: mounts text and a sysfs block folder in which sdz is a
// removable disk with the partition sdz1, and vdq a fixed disk.
class DriveFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Tree.WriteFile("sys/devices/sdz/removable", "1\n");
    // The partition has no "removable" file of its own. The flag lies one folder up, in sdz, and
    // is reached from sys/class/sdz1 by following the link to its target.
    Tree.WriteFile("sys/devices/sdz/sdz1/partition", "1\n");
    Tree.WriteFile("sys/devices/vdq/removable", "0\n");
    Tree.MakeFolder("sys/class");
    // Link targets are relative to sys/class, so "../devices/sdz" resolves to sys/devices/sdz
    // inside the temporary tree.
    Tree.MakeSymlink("sys/class/sdz", "../devices/sdz");
    Tree.MakeSymlink("sys/class/sdz1", "../devices/sdz/sdz1");
    Tree.MakeSymlink("sys/class/vdq", "../devices/vdq");
    Sources.BlockClassFolder = Tree.Path("sys/class");
    Sources.MountsFile = Tree.Path("mounts");
  }

  void WriteMounts(const std::string& text) { Tree.WriteFile("mounts", text); }

  TempTree Tree;
  TDriveSources Sources;
};

TEST_F(DriveFixture, ReadMountsSkipsPseudoFileSystemsAndHiddenMountsAndKeepsFileOrder) {
  WriteMounts("proc /proc proc rw 0 0\n"
              "sysfs /sys sysfs rw 0 0\n"
              "/dev/vdq / ext4 rw 0 0\n"
              "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
              "broken-line\n"
              "server:/x /mnt/net\\040share nfs4 rw 0 0\n"
              "devpts /dev/pts devpts rw 0 0\n"
              "shm /dev/shm tmpfs rw 0 0\n"
              "/dev/vdq /dev/shm ext4 rw 0 0\n");
  const std::vector<TMountEntry> mounts = ReadMounts(Sources.MountsFile);
  // Of nine lines three survive: the root, the network share and the second /dev/shm. The line
  // without enough fields is passed over and does not end the reading.
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].MountPoint, "/");
  EXPECT_EQ(mounts[0].Device, "/dev/vdq");
  EXPECT_EQ(mounts[1].MountPoint, "/mnt/net share");
  EXPECT_EQ(mounts[1].FileSystem, "nfs4");
  // Mounted over: one row, the later (reachable) file system.
  EXPECT_EQ(mounts[2].MountPoint, "/dev/shm");
  EXPECT_EQ(mounts[2].FileSystem, "ext4");
  // A mounts file that cannot be opened gives an empty list, not an exception.
  EXPECT_TRUE(ReadMounts(Tree.Path("no-such-file")).empty());
}

struct TypeCase {
  const char* Device;
  const char* MountPoint;
  const char* FileSystem;
  std::uint8_t Type;
};

TEST_F(DriveFixture, DriveTypesComeFromFileSystemAndDevice) {
  // The network, optical and memory file systems have no entry in the fixture's block folder, so
  // their type cannot rest on a "removable" flag. The flag tells sdz and sdz1 from vdq. A device
  // without an entry, such as overlay, ends as fixed, and a mount point that is not absolute gives
  // dtNoRootDir even on the fixed disk vdq.
  const std::vector<TypeCase> cases = {
      {"server:/x", "/mnt/a", "nfs", dtRemote},
      {"//host/share", "/mnt/b", "cifs", dtRemote},
      {"user@host:", "/mnt/c", "fuse.sshfs", dtRemote},
      {"/dev/sr0", "/media/cd", "iso9660", dtCDROM},
      {"/dev/sr0", "/media/dvd", "udf", dtCDROM},
      {"tmpfs", "/tmp", "tmpfs", dtRamDisk},
      {"none", "/mnt/r", "ramfs", dtRamDisk},
      {"/dev/sdz1", "/media/stick", "vfat", dtRemovable},
      {"/dev/sdz", "/media/disk", "ext4", dtRemovable},
      {"/dev/vdq", "/", "ext4", dtFixed},
      {"overlay", "/", "overlay", dtFixed},
      {"/dev/vdq", "relative", "ext4", dtNoRootDir},
  };
  for (const TypeCase& c : cases)
    EXPECT_EQ(DriveTypeOf({c.Device, c.MountPoint, c.FileSystem}, Sources.BlockClassFolder), c.Type)
        << c.FileSystem << " on " << c.Device;
}

TEST_F(DriveFixture, RemovableAndCdRowsAreNotAsked) {
  // Tree.Root() exists and statvfs would succeed on it, so the -1 values show that the type alone
  // prevented the query. Here -1 means "not asked", while 0 is the result of a failed query. The
  // cluster sizes 2048 and 512 are likewise fixed by type.
  const TDriveInfo cd = GetDriveInfo({"/dev/sr0", Tree.Root(), "iso9660"}, Sources);
  EXPECT_EQ(cd.DriveType, dtCDROM);
  EXPECT_EQ(cd.ClusterSize, 2048u);
  EXPECT_EQ(cd.FreeSpace, -1);
  EXPECT_EQ(cd.DriveSize, -1);
  const TDriveInfo stick = GetDriveInfo({"/dev/sdz1", Tree.Root(), "vfat"}, Sources);
  EXPECT_EQ(stick.DriveType, dtRemovable);
  EXPECT_EQ(stick.ClusterSize, 512u);
  EXPECT_EQ(stick.FreeSpace, -1);
  EXPECT_EQ(stick.DriveSize, -1);
}

TEST_F(DriveFixture, AFixedRowTakesBlockSizeAndSpaceFromStatvfs) {
  // The keyword struct is required, because statvfs is also the name of the function called below.
  struct statvfs fs {};
  ASSERT_EQ(statvfs(Tree.Root().c_str(), &fs), 0);
  const TDriveInfo info = GetDriveInfo({"/dev/vdq", Tree.Root(), "ext4"}, Sources);
  EXPECT_EQ(info.DriveType, dtFixed);
  EXPECT_EQ(info.ClusterSize, fs.f_frsize);
  // POSIX counts f_blocks in units of f_frsize, not f_bsize, so the product is the size in bytes.
  EXPECT_EQ(info.DriveSize, static_cast<std::int64_t>(fs.f_frsize * fs.f_blocks));
  // Free space may change between the two statvfs calls, so an exact comparison could fail at
  // random.
  EXPECT_GE(info.FreeSpace, 0);
  EXPECT_EQ(info.DriveLetter, Tree.Root());
  EXPECT_EQ(info.FileSystem, "ext4");
}

TEST_F(DriveFixture, AFailedQueryGivesTheFallbackSizeAndNoSpace) {
  // The path "gone" was never created, so the query fails. A fixed drive then falls back to
  // 4096-byte clusters, a RAM disk to 0, which code that divides by the cluster size has to
  // expect.
  const TDriveInfo fixed = GetDriveInfo({"/dev/vdq", Tree.Path("gone"), "ext4"}, Sources);
  EXPECT_EQ(fixed.ClusterSize, 4096u);
  EXPECT_EQ(fixed.FreeSpace, 0);
  EXPECT_EQ(fixed.DriveSize, 0);
  const TDriveInfo ram = GetDriveInfo({"tmpfs", Tree.Path("gone"), "tmpfs"}, Sources);
  EXPECT_EQ(ram.ClusterSize, 0u);
}

TEST_F(DriveFixture, TheTableHoldsOneRowPerMountInFileOrder) {
  WriteMounts("proc /proc proc rw 0 0\n"
              "sysfs /sys sysfs rw 0 0\n"
              "tmpfs /sys/fs/cgroup tmpfs ro 0 0\n" // inside a kernel file system: left out
              "udev /dev devtmpfs rw 0 0\n"
              "tmpfs /dev/shm tmpfs rw 0 0\n"
              "/dev/vdq " +
              Tree.Root() +
              " ext4 rw 0 0\n"
              "/dev/sr0 /media/cd iso9660 ro 0 0\n"
              "/dev/vdq nowhere ext4 rw 0 0\n"
              "/dev/sdz1 /media/stick vfat rw 0 0\n");
  const std::vector<TDriveInfo> table = ReadDriveTable(Sources);
  // The rows left are the temporary folder, the CD and the stick. The relative mount point
  // "nowhere" yields no row, and /dev/shm is absent too, here below the devtmpfs on /dev. The
  // /media folders need not exist, since drives of these types are not queried.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].DriveLetter, Tree.Root());
  EXPECT_EQ(table[1].DriveLetter, "/media/cd");
  EXPECT_EQ(table[2].DriveLetter, "/media/stick");
}

TEST_F(DriveFixture, PseudoDevicesComeFromTheMountTableAndElseFromTheFolder) {
  const std::string table =
      Tree.WriteFile("mountinfo", "22 1 0:5 / /proc rw,nosuid shared:12 - proc proc rw\n"
                                  "23 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                  "24 1 0:6 / /dev rw - devtmpfs udev rw,size=1k\n"
                                  "broken line\n");
  TPseudoDevices devices;
  devices.Load(table);
  const int folder = open(Tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Without a valid descriptor the fallback checks further down would have no folder to examine.
  ASSERT_GE(folder, 0);
  // Known devices are judged by the table alone, whatever the folder is.
  EXPECT_EQ(devices.PseudoType(folder, makedev(0, 5)), "proc");
  EXPECT_EQ(devices.PseudoType(folder, makedev(0, 6)), "devtmpfs");
  EXPECT_EQ(devices.PseudoType(folder, makedev(8, 1)), "");
  // An unknown device: the statfs magic of the folder itself.
  EXPECT_EQ(devices.PseudoType(folder, makedev(200, 200)), "");
  close(folder);
  // A sandbox may lack /proc, so this part is skipped when the folder cannot be opened.
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc >= 0) {
    EXPECT_EQ(devices.PseudoType(proc, makedev(200, 200)), "proc");
    close(proc);
  }
}

TEST(ReadDriveTable, FindsTheRootOfThisMachine) {
  // Called without arguments, this reads the running machine. Its row order is unknown, so any
  // index from 0 up will do.
  const std::vector<TDriveInfo> table = ReadDriveTable();
  EXPECT_GE(FindDriveRow(table, "/"), 0);
}

// Sets just the mount point, and the other members keep their defaults, because FindDriveRow is
// tested here on paths alone.
std::vector<TDriveInfo> Rows(std::initializer_list<const char*> mountPoints) {
  std::vector<TDriveInfo> rows;
  for (const char* mountPoint : mountPoints) {
    TDriveInfo row;
    row.DriveLetter = mountPoint;
    rows.push_back(row);
  }
  return rows;
}

TEST(FindDriveRow, TakesTheLongestMountPointThatContainsThePath) {
  const std::vector<TDriveInfo> rows =
      Rows({"/", "/home", "/home/user/data/", "/home", "/media/cd"});
  EXPECT_EQ(FindDriveRow(rows, "/home/user/data/x/"), 2);
  // A trailing slash matters neither in the row nor in the path: row 2 ends with one, this path
  // does not.
  EXPECT_EQ(FindDriveRow(rows, "/home/user/data"), 2);
  EXPECT_EQ(FindDriveRow(rows, "/home/userx/"), 3); // of two equal ones the last
  // A match must end at a folder boundary, so "/home" does not contain "/homework/" and the root
  // row wins.
  EXPECT_EQ(FindDriveRow(rows, "/homework/"), 0);
  EXPECT_EQ(FindDriveRow(rows, "/"), 0);
  EXPECT_EQ(FindDriveRow(rows, "/media/cd/a"), 4);
  EXPECT_EQ(FindDriveRow(Rows({"/home"}), "/etc/"), -1);
  EXPECT_EQ(FindDriveRow({}, "/"), -1);
}

TEST(DriveCellText, ShowsTheClusterViewColumns) {
  // Must live until the end of the test, as the expected texts below contain the comma.
  GroupedLocale locale;
  TDriveInfo fixed;
  fixed.DriveLetter = "/data";
  fixed.ClusterSize = 4096;
  fixed.DriveType = dtFixed;
  fixed.FreeSpace = 1536;
  fixed.DriveSize = 0;
  EXPECT_EQ(DriveCellText(fixed, 0), QStringLiteral("/data"));
  EXPECT_EQ(DriveCellText(fixed, 1), QStringLiteral("4,096 B"));
  // Column 2 is the cluster size divided by 512, 4096 / 512 = 8, and column 3 its power of two,
  // 2^12 = 4096.
  EXPECT_EQ(DriveCellText(fixed, 2), QStringLiteral("8"));
  EXPECT_EQ(DriveCellText(fixed, 3), QStringLiteral("12"));
  EXPECT_EQ(DriveCellText(fixed, 4), QStringLiteral("Fixed"));
  EXPECT_EQ(DriveCellText(fixed, 5), SizeToText(1536, ofDisplay));
  // A size of 0 is shown as a size. "Unknown" appears for the cd row below, whose space members
  // keep their defaults.
  EXPECT_EQ(DriveCellText(fixed, 6), SizeToText(0, ofDisplay));
  EXPECT_EQ(DriveCellText(fixed, 7), QString());

  TDriveInfo cd;
  cd.ClusterSize = 2048;
  cd.DriveType = dtCDROM;
  EXPECT_EQ(DriveCellText(cd, 1), QStringLiteral("2,048 B"));
  EXPECT_EQ(DriveCellText(cd, 5), QStringLiteral("Unknown"));
  EXPECT_EQ(DriveCellText(cd, 6), QStringLiteral("Unknown"));

  TDriveInfo wide;
  wide.ClusterSize = 65536;
  EXPECT_EQ(DriveCellText(wide, 1), QStringLiteral("65,536 B"));
  EXPECT_EQ(DriveCellText(wide, 2), QStringLiteral("128"));
  EXPECT_EQ(DriveCellText(wide, 3), QStringLiteral("16"));
  TDriveInfo none;
  // A row left at its defaults has no power of two to show, so the column gives -1.
  EXPECT_EQ(DriveCellText(none, 3), QStringLiteral("-1"));
}

TEST(CompareDriveRows, OrdersByTheKeyOfTheColumn) {
  TDriveInfo a;
  a.DriveLetter = "/a";
  a.ClusterSize = 4096;
  a.DriveType = dtFixed;
  a.FreeSpace = -1;
  a.DriveSize = 100;
  // Copying leaves DriveSize equal in both rows, which makes column 6 compare as 0: equal keys are
  // not decided by the mount point.
  TDriveInfo b = a;
  b.DriveLetter = "/b";
  b.ClusterSize = 512;
  b.DriveType = dtRemovable;
  b.FreeSpace = 5;
  EXPECT_EQ(CompareDriveRows(a, b, 0), -1);
  // Column 4 orders by type code, not by text: "Fixed" would come before "Removable"
  // alphabetically, yet the result is 1.
  for (int column : {1, 2, 3, 4})
    EXPECT_EQ(CompareDriveRows(a, b, column), 1) << column;
  EXPECT_EQ(CompareDriveRows(a, b, 5), -1);
  EXPECT_EQ(CompareDriveRows(a, b, 6), 0);
}

struct HueCase {
  std::int32_t V;
  TColor Color;
};

TEST(HueColor, RunsRoundTheWheel) {
  // The wheel has six stretches of 255 steps, 1530 in total, and one channel moves per stretch. At
  // 1529 blue has fallen for 1529 - 1275 = 254 steps, leaving 1. Values outside wrap: 2040 - 1530
  // = 510 is green, and -1 becomes 1529, which a plain C++ remainder would leave negative.
  const std::vector<HueCase> cases = {
      {0, Rgb(255, 0, 0)},     {76, Rgb(255, 76, 0)},    {255, Rgb(255, 255, 0)},
      {256, Rgb(254, 255, 0)}, {510, Rgb(0, 255, 0)},    {765, Rgb(0, 255, 255)},
      {1020, Rgb(0, 0, 255)},  {1275, Rgb(255, 0, 255)}, {1529, Rgb(255, 0, 1)},
      {1530, Rgb(255, 0, 0)},  {2040, Rgb(0, 255, 0)},   {-1, Rgb(255, 0, 1)},
  };
  for (const HueCase& c : cases) {
    const TColor color = HueColor(c.V);
    EXPECT_EQ(color, c.Color) << c.V << ": " << int(color.R) << "," << int(color.G) << ","
                              << int(color.B);
  }
}

} // namespace
} // namespace tallyra
