/*
 * Turns the system's mount table into the rows of a drive list and answers questions about those
 * rows. ReadDriveTable is the main path: ReadMounts parses and filters the table, DriveTypeOf
 * classifies the mounts, statvfs supplies the space, and MakeRow joins the three. Mounts that may
 * hang are asked on detached threads with a deadline, the rest directly. TPseudoDevices serves a
 * different need, telling from a device number or an open handle whether a kernel file system lies
 * there; its Load has to run before its table can answer. The remaining functions find, print,
 * compare and colour rows.
 */
#include "model/uDrives.h"

#include "common/uMath.h"
#include "storage/uFiles.h"
#include "text/uOutputFormat.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tallyra {

namespace {

// The length is written out, so adding a name means raising it as well; a length set too high
// would leave empty entries that match an empty type. tmpfs is absent because DriveTypeOf shows it
// as a RAM disk.
constexpr std::array<std::string_view, 24> PseudoFileSystems{
    "proc",      "sysfs",    "cgroup",          "cgroup2",    "devpts",
    "mqueue",    "debugfs",  "tracefs",         "securityfs", "pstore",
    "bpf",       "configfs", "fusectl",         "autofs",     "binfmt_misc",
    "hugetlbfs", "efivarfs", "devtmpfs",        "rpc_pipefs", "nsfs",
    "selinuxfs", "nfsd",     "fuse.gvfsd-fuse", "fuse.portal"};

// Names are compared whole, so each FUSE variant needs its own entry. One that is missing here is
// classified as fixed, though ReadDriveTable still asks it on a thread.
constexpr std::array<std::string_view, 20> RemoteFileSystems{
    "nfs",   "nfs4",   "cifs",        "smb3",      "smbfs",          "sshfs",    "fuse.sshfs",
    "9p",    "afs",    "ceph",        "glusterfs", "fuse.glusterfs", "davfs",    "fuse.davfs2",
    "ncpfs", "lustre", "fuse.rclone", "fuse.s3fs", "coda",           "fuse.ceph"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& List, std::string_view Item) {
  return std::find(List.begin(), List.end(), Item) != List.end();
}

// The whole of a small system file ("" when it cannot be read). Read with plain calls: the
// mount tables are read at every start, where a stream's locale set-up is most of the cost.
std::string ReadSmallFile(const std::string& FileName) {
  std::string text;
  const int handle = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0)
    return text;
  char buffer[16384];
  // Reads until end of file instead of asking for the size first, because files under /proc report
  // a size of 0.
  for (;;) {
    const ssize_t n = read(handle, buffer, sizeof buffer);
    // A signal that arrives before any data is no error, so the read is repeated.
    if (n < 0 && errno == EINTR)
      continue;
    // A read error ends the loop as end of file does, and the text read so far is returned.
    if (n <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(handle);
  return text;
}

// Calls Each(line) for every line of Text, without its line end.
template <class TEach>
void ForEachLine(std::string_view Text, TEach&& Each) {
  while (!Text.empty()) {
    const std::size_t end = Text.find('\n');
    Each(Text.substr(0, end));
    // A last line without a line end is still passed on, while a line end at the very end adds no
    // empty line.
    if (end == std::string_view::npos)
      break;
    Text.remove_prefix(end + 1);
  }
}

// The first Count fields of Line, split at blanks and tabs; fewer where the line has fewer.
std::vector<std::string_view> Fields(std::string_view Line, std::size_t Count) {
  // The fields are views into Line, so they are valid no longer than the text it came from.
  std::vector<std::string_view> fields;
  constexpr std::string_view blanks = " \t";
  while (fields.size() < Count) {
    const std::size_t begin = Line.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
      break;
    Line.remove_prefix(begin);
    // find_first_of gives npos when the field runs to the end of the line; the minimum turns that
    // into the remaining length.
    const std::size_t end = std::min(Line.find_first_of(blanks), Line.size());
    fields.push_back(Line.substr(0, end));
    Line.remove_prefix(end);
  }
  return fields;
}

std::string ReadFirstLine(const std::string& FileName) {
  // A file that cannot be read gives an empty text here, which then compares unequal to "1" in the
  // callers.
  const std::string text = ReadSmallFile(FileName);
  return text.substr(0, text.find('\n'));
}

bool Exists(const std::string& Path) {
  struct stat info {};
  return stat(Path.c_str(), &info) == 0;
}

// Whether the kernel marks the block device removable: its own "removable" attribute, or
// for a partition that of the disk it lies on (the parent folder in the device tree).
bool IsRemovableDevice(const std::string& Device, const std::string& BlockClassFolder) {
  // Leaves out mounts without a device file, such as tmpfs or a network share.
  if (Device.rfind("/dev/", 0) != 0)
    return false;
  std::string device = Device;
  // Names such as /dev/disk/by-uuid entries are links, while the class folder lists devices by
  // kernel name, so the link is resolved first. If that fails the name is tried as it stands.
  // realpath allocates its result, which has to be freed.
  if (char* real = realpath(Device.c_str(), nullptr)) {
    device = real;
    std::free(real);
  }
  const std::string name = device.substr(device.rfind('/') + 1);
  const std::string folder = BlockClassFolder + "/" + name;
  if (Exists(folder + "/removable"))
    return ReadFirstLine(folder + "/removable") == "1";
  // A partition has this attribute but no "removable" of its own. A device with neither counts as
  // not removable.
  if (!Exists(folder + "/partition"))
    return false;
  // The class folder holds links into the device tree. For sdb1 the link resolves to a path ending
  // in block/sdb/sdb1, and cutting the last part leaves the folder of the disk sdb.
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr)
    return false;
  std::string parent = real;
  std::free(real);
  parent.erase(parent.rfind('/'));
  return ReadFirstLine(parent + "/removable") == "1";
}

// statfs magic numbers of the pseudo file systems (linux/magic.h), for devices the mount
// table does not name.
struct TMagicName {
  long Magic;
  const char* Name;
};
constexpr std::array<TMagicName, 19> PseudoMagics{{
    {0x9fa0, "proc"},          {0x62656572, "sysfs"},       {0x1cd1, "devpts"},
    {0x27e0eb, "cgroup"},      {0x63677270, "cgroup2"},     {0x64626720, "debugfs"},
    {0x74726163, "tracefs"},   {0x73636673, "securityfs"},  {0x6165676C, "pstore"},
    {0xcafe4a11, "bpf"},       {0x62656570, "configfs"},    {0x65735543, "fusectl"},
    {0x19800202, "mqueue"},    {0x42494e4d, "binfmt_misc"}, {0xde5e81e4, "efivarfs"},
    {0x0187, "autofs"},        {0x6e736673, "nsfs"},        {0xf97cff8c, "selinuxfs"},
    {0x958458f6, "hugetlbfs"},
}};

// Compares instead of subtracting, since a difference of two 64-bit values can overflow or lose
// its sign when cut to int.
int Compare(std::int64_t A, std::int64_t B) {
  return A < B ? -1 : (A > B ? 1 : 0);
}

} // namespace

QString DriveTypeText(std::uint8_t DriveType) {
  switch (DriveType) {
  case dtUnknown:
    return QStringLiteral("Unknown");
  case dtNoRootDir:
    return QStringLiteral("No root dir");
  case dtRemovable:
    return QStringLiteral("Removable");
  case dtFixed:
    return QStringLiteral("Fixed");
  case dtRemote:
    return QStringLiteral("Remote");
  case dtCDROM:
    return QStringLiteral("CD/DVD");
  case dtRamDisk:
    return QStringLiteral("Ramdisk");
  default:
    return {};
  }
}

bool IsPseudoFileSystem(std::string_view FileSystem) {
  return OneOf(PseudoFileSystems, FileSystem);
}

void TPseudoDevices::Load(const std::string& MountInfoFile) {
  // If the file cannot be read the table stays empty, and PseudoType then relies on fstatfs alone.
  FTypes.clear();
  // "36 35 98:0 /root /mount/point options [optional fields] - type source super-options"
  ForEachLine(ReadSmallFile(MountInfoFile), [this](std::string_view Line) {
    const std::vector<std::string_view> fields = Fields(Line, 3);
    if (fields.size() < 3)
      return;
    const std::string numbers(fields[2]);
    // The number of optional fields varies, so the type is looked up after the lone dash and not
    // by its position. Blanks inside paths are escaped in this file, so a path cannot imitate the
    // separator.
    const std::size_t separator = Line.find(" - ");
    const std::size_t colon = numbers.find(':');
    if (separator == std::string_view::npos || colon == std::string::npos)
      return;
    const std::vector<std::string_view> tail = Fields(Line.substr(separator + 3), 1);
    if (tail.empty())
      return;
    char* end = nullptr;
    // strtoul stops at the colon, so "98:0" gives 98 here and 0 from the text after the colon.
    const unsigned long major = std::strtoul(numbers.c_str(), &end, 10);
    const unsigned long minor = std::strtoul(numbers.c_str() + colon + 1, &end, 10);
    // makedev builds the same form of number that stat reports as a device, which is what
    // PseudoType is asked with. Several mounts of one device share an entry.
    FTypes[makedev(major, minor)] = DecodeMountField(tail[0]);
  });
}

std::string TPseudoDevices::PseudoType(int Handle, std::uint64_t Device) const {
  // A device in the table is settled without a system call, including the answer that it is an
  // ordinary file system, which is an empty string.
  if (const auto known = FTypes.find(Device); known != FTypes.end())
    return IsPseudoFileSystem(known->second) ? known->second : std::string();
  struct statfs fs {};
  // A failed query gives the same empty result as an ordinary file system, so callers cannot tell
  // the two apart.
  if (fstatfs(Handle, &fs) != 0)
    return {};
  for (const TMagicName& magic : PseudoMagics)
    if (static_cast<long>(fs.f_type) == magic.Magic)
      return magic.Name;
  return {};
}

std::string DecodeMountField(std::string_view Field) {
  std::string result;
  result.reserve(Field.size());
  for (std::size_t i = 0; i < Field.size(); ++i) {
    // The kernel writes blanks, tabs, line ends and backslashes in these fields as a backslash and
    // three octal digits. \040 becomes (0 << 6) | (4 << 3) | 0 = 32, a space. A backslash without
    // three octal digits after it is kept as it is.
    if (Field[i] == '\\' && i + 3 < Field.size()) {
      const std::string_view digits = Field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        result += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) |
                                    (digits[2] - '0'));
        // Skips the three digits; the loop's own step then passes the backslash.
        i += 3;
        continue;
      }
    }
    result += Field[i];
  }
  return result;
}

std::vector<TMountEntry> ReadMounts(const std::string& MountsFile) {
  std::vector<TMountEntry> mounts;
  std::vector<std::string> pseudo; // mount points of kernel file systems
  // Below a kernel file system (/sys/fs/cgroup, /dev/shm ...) lie the system's internals: a
  // walk from "/" never gets there, and they are no drive a user scans.
  const auto insidePseudo = [&pseudo](const std::string& Path) {
    return std::any_of(pseudo.begin(), pseudo.end(), [&Path](const std::string& Top) {
      // The slash check keeps /sys from claiming /system. The mount point itself is not inside, so
      // an ordinary file system mounted right over a kernel one is still listed.
      return Top == "/" ? Path != "/"
                        : Path.size() > Top.size() && Path.compare(0, Top.size(), Top) == 0 &&
                              Path[Top.size()] == '/';
    });
  };
  // Goes by the order of the file: a mount is left out when the kernel file system above it was
  // listed earlier. The views in fields point into the text just read, which lives until this call
  // ends, so whatever is kept is copied into strings.
  ForEachLine(ReadSmallFile(MountsFile), [&](std::string_view Line) {
    const std::vector<std::string_view> fields = Fields(Line, 3);
    if (fields.size() < 3)
      return;
    const std::string fileSystem(fields[2]);
    if (IsPseudoFileSystem(fileSystem)) {
      pseudo.push_back(DecodeMountField(fields[1]));
      return;
    }
    TMountEntry entry{DecodeMountField(fields[0]), DecodeMountField(fields[1]),
                      DecodeMountField(fileSystem)};
    if (insidePseudo(entry.MountPoint))
      return;
    // A file system mounted over another at the same place hides it: only the later one is
    // reachable there, so it takes the earlier one's row instead of adding a second.
    const auto same = std::find_if(mounts.begin(), mounts.end(), [&entry](const TMountEntry& m) {
      return m.MountPoint == entry.MountPoint;
    });
    if (same != mounts.end())
      *same = std::move(entry);
    else
      mounts.push_back(std::move(entry));
  });
  return mounts;
}

std::uint8_t DriveTypeOf(const TMountEntry& Mount, const std::string& BlockClassFolder) {
  // Entries such as swap have a word like "none" in place of a path.
  if (Mount.MountPoint.empty() || Mount.MountPoint.front() != '/')
    return dtNoRootDir;
  // The first matching test wins. Those that need just the type's name come before the removable
  // test, which has to look into the device tree.
  if (OneOf(RemoteFileSystems, Mount.FileSystem))
    return dtRemote;
  if (Mount.FileSystem == "iso9660" || Mount.FileSystem == "udf")
    return dtCDROM;
  if (Mount.FileSystem == "tmpfs" || Mount.FileSystem == "ramfs")
    return dtRamDisk;
  if (IsRemovableDevice(Mount.Device, BlockClassFolder))
    return dtRemovable;
  // Also the result for any type not recognised above, so it does not prove that a local disk lies
  // beneath.
  return dtFixed;
}

namespace {

// What statvfs told of a mount point; Answered is false when it did not answer in time.
struct TSpace {
  // Kept apart from Ok because a refusal and a silence give different rows: a refusal yields sizes
  // of 0, while a silence leaves the sizes as TDriveInfo starts them.
  bool Answered = false;
  bool Ok = false;
  struct statvfs Fs {};
};

// Removable and optical drives are not asked, so their rows show no measured space.
bool NeedsQuery(std::uint8_t DriveType) {
  return DriveType != dtNoRootDir && DriveType != dtRemovable && DriveType != dtCDROM;
}

TDriveInfo MakeRow(const TMountEntry& Mount, std::uint8_t DriveType, const TSpace& Space) {
  TDriveInfo info;
  info.DriveLetter = Mount.MountPoint;
  info.FileSystem = Mount.FileSystem;
  info.Device = Mount.Device;
  info.DriveType = DriveType;
  if (NeedsQuery(DriveType) && Space.Answered) {
    std::uint64_t freeBlocks = 0;
    std::uint64_t totalBlocks = 0;
    if (Space.Ok) {
      // statvfs counts its blocks in units of f_frsize; f_bsize steps in where a file system
      // leaves that at 0.
      const std::uint64_t block = Space.Fs.f_frsize != 0 ? Space.Fs.f_frsize : Space.Fs.f_bsize;
      info.ClusterSize = block <= UINT32_MAX ? static_cast<std::uint32_t>(block) : 0;
      // Takes the blocks open to ordinary users, which can be fewer than the free ones where some
      // are reserved for root.
      freeBlocks = Space.Fs.f_bavail;
      totalBlocks = Space.Fs.f_blocks;
    }
    // The block counts are 64 bits wide, so the product is too and does not wrap at 4 GiB. This
    // comes before the fallback below, so an assumed cluster size does not enter the sizes.
    info.FreeSpace = static_cast<std::int64_t>(info.ClusterSize * freeBlocks);
    info.DriveSize = static_cast<std::int64_t>(info.ClusterSize * totalBlocks);
  }
  // Without a measured size the usual one for the kind of drive is assumed: a fixed disk that
  // refused the query shows clusters of 4096 bytes. A RAM disk gets no such value and stays at 0.
  if (info.ClusterSize == 0) {
    switch (info.DriveType) {
    case dtUnknown:
    case dtFixed:
    case dtRemote:
      info.ClusterSize = 4096;
      break;
    case dtRemovable:
      info.ClusterSize = 512;
      break;
    case dtCDROM:
      info.ClusterSize = 2048;
      break;
    default:
      break;
    }
  }
  return info;
}

// statvfs of every path, each on a thread of its own, waited for until Deadline. A dead
// network mount never answers; its thread is left behind and its row shows no space,
// instead of the window hanging at its start.
std::vector<TSpace> QuerySpaces(const std::vector<std::string>& Paths,
                                std::chrono::milliseconds Deadline) {
  struct TBatch {
    std::mutex Lock;
    std::condition_variable Done;
    std::vector<TSpace> Spaces;
    std::size_t Left = 0;
  };
  // Owned jointly with the threads, because one that outlasts the deadline still writes its result
  // here after this function has returned.
  auto batch = std::make_shared<TBatch>();
  batch->Spaces.resize(Paths.size());
  for (std::size_t i = 0; i < Paths.size(); ++i) {
    // An empty path asks for nothing but keeps its place, so the results have the same indexes as
    // the paths.
    if (Paths[i].empty())
      continue;
    ++batch->Left;
    try {
      // The path is captured by value, since a late thread can outlive the caller's vector.
      std::thread([batch, i, path = Paths[i]] {
        struct statvfs fs {};
        // Asked before the lock is taken; a mount that hangs would otherwise hold the lock and
        // block the others.
        const bool ok = statvfs(path.c_str(), &fs) == 0;
        const std::lock_guard<std::mutex> hold(batch->Lock);
        batch->Spaces[i] = TSpace{true, ok, fs};
        if (--batch->Left == 0)
          batch->Done.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      --batch->Left; // no thread to be had: the row shows no space
    }
  }
  std::unique_lock<std::mutex> hold(batch->Lock);
  batch->Done.wait_for(hold, Deadline, [&batch] { return batch->Left == 0; });
  // A copy, made while the lock is still held, because late threads may go on writing to the
  // shared vector.
  return batch->Spaces;
}

} // namespace

// Asks on the calling thread without a deadline, so a network mount that does not answer blocks
// the caller; ReadDriveTable is the way around that.
TDriveInfo GetDriveInfo(const TMountEntry& Mount, const TDriveSources& Sources) {
  const std::uint8_t type = DriveTypeOf(Mount, Sources.BlockClassFolder);
  TSpace space;
  if (NeedsQuery(type)) {
    space.Answered = true;
    space.Ok = statvfs(Mount.MountPoint.c_str(), &space.Fs) == 0;
  }
  return MakeRow(Mount, type, space);
}

std::vector<TDriveInfo> ReadDriveTable(const TDriveSources& Sources) {
  const std::vector<TMountEntry> mounts = ReadMounts(Sources.MountsFile);
  // types and queries run parallel to mounts, while local holds indexes into it.
  std::vector<std::uint8_t> types;
  std::vector<std::string> queries;
  std::vector<std::size_t> local;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const TMountEntry& mount = mounts[i];
    types.push_back(DriveTypeOf(mount, Sources.BlockClassFolder));
    // A local disk or memory answers at once: asked here, without a thread of its own. A
    // network or user-space file system may never answer.
    const bool answers = (types.back() == dtFixed || types.back() == dtRamDisk) &&
                         !mount.FileSystem.starts_with("fuse");
    if (answers && NeedsQuery(types.back()))
      local.push_back(i);
    // Mounts asked elsewhere or not at all get an empty string, which keeps the indexes in step. A
    // FUSE mount classified as fixed does go to a thread.
    queries.push_back(NeedsQuery(types.back()) && !answers ? mount.MountPoint : std::string());
  }
  std::vector<TSpace> spaces = QuerySpaces(queries, Sources.QueryTimeout);
  // Comes after QuerySpaces because it fills gaps in the vector returned from there.
  for (const std::size_t i : local) {
    spaces[i].Answered = true;
    spaces[i].Ok = statvfs(mounts[i].MountPoint.c_str(), &spaces[i].Fs) == 0;
  }
  std::vector<TDriveInfo> table;
  // Rows without a root folder are dropped at this late point, since dropping them earlier would
  // shift the indexes shared by the three vectors.
  for (std::size_t i = 0; i < mounts.size(); ++i)
    if (types[i] != dtNoRootDir)
      table.push_back(MakeRow(mounts[i], types[i], spaces[i]));
  return table;
}

std::int32_t FindDriveRow(const std::vector<TDriveInfo>& Drives, std::string_view Path) {
  std::int32_t best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < Drives.size(); ++i) {
    std::string_view mount = Drives[i].DriveLetter;
    // Strips trailing slashes so that lengths compare fairly, but leaves the root its only one.
    while (mount.size() > 1 && mount.back() == '/')
      mount.remove_suffix(1);
    const bool contains =
        mount == "/" || (Path.substr(0, mount.size()) == mount &&
                         (Path.size() == mount.size() || Path[mount.size()] == '/'));
    // The longest mount point wins: for /home/ann with rows / and /home it is the row of /home,
    // while /homework matches just the root. At equal length the later row is taken. With no match
    // the result is -1.
    if (contains && (best < 0 || mount.size() >= bestLength)) {
      best = static_cast<std::int32_t>(i);
      bestLength = mount.size();
    }
  }
  return best;
}

QString DriveCellText(const TDriveInfo& Drive, int Column) {
  switch (Column) {
  case 0:
    return PathToText(Drive.DriveLetter);
  case 1:
    return NumToText(static_cast<std::int64_t>(Drive.ClusterSize), 0, ofDisplay) +
           QStringLiteral(" B");
  case 2:
    // The cluster size in sectors of 512 bytes: 4096 gives 8, and the next column gives its power
    // of two, 12.
    return NumToText(static_cast<std::int64_t>(Drive.ClusterSize / 512), 0, ofDisplay);
  case 3:
    return NumToText(CeilLog2(Drive.ClusterSize), ofDisplay);
  case 4:
    return DriveTypeText(Drive.DriveType);
  case 5:
  case 6: {
    const std::int64_t value = Column == 5 ? Drive.FreeSpace : Drive.DriveSize;
    // -1 marks a space that is not known, unlike 0, which is a size and is printed as one.
    return value == -1 ? QStringLiteral("Unknown") : SizeToText(value, ofDisplay);
  }
  default:
    return {};
  }
}

int CompareDriveRows(const TDriveInfo& A, const TDriveInfo& B, int Column) {
  switch (Column) {
  case 0: {
    const int order = A.DriveLetter.compare(B.DriveLetter);
    // compare promises no more than a sign, so the result is brought to -1, 0 or 1 like that of
    // the other columns.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  case 1:
  case 2:
  case 3:
    // The three columns are different views of the cluster size, so they share one order.
    return Compare(A.ClusterSize, B.ClusterSize);
  case 4:
    // Sorts by the numeric value of the type, not by the text shown in the cell.
    return Compare(A.DriveType, B.DriveType);
  case 5:
    // An unknown space of -1 comes before an empty one of 0.
    return Compare(A.FreeSpace, B.FreeSpace);
  case 6:
    return Compare(A.DriveSize, B.DriveSize);
  default:
    return 0;
  }
}

TColor HueColor(std::int32_t V) {
  // The colour circle has six stretches of 255 steps, 1530 in total. The remainder of a negative
  // number is negative in C++, so a turn is added and the remainder taken again: -10 becomes 1520,
  // which gives Rgb(255, 0, 10).
  const std::int32_t v = ((V % 1530) + 1530) % 1530;
  auto c = [](std::int32_t x) { return static_cast<std::uint8_t>(x); };
  // In each stretch one channel rises or falls while the other two stay at 0 or 255, and
  // neighbouring stretches meet in the same colour. 255 gives yellow, and 256 continues with
  // Rgb(254, 255, 0). The limits also keep the values passed to c within a byte.
  if (v <= 255)
    return Rgb(255, c(v), 0);
  if (v <= 510)
    return Rgb(c(510 - v), 255, 0);
  if (v <= 765)
    return Rgb(0, 255, c(v - 510));
  if (v <= 1020)
    return Rgb(0, c(1020 - v), 255);
  if (v <= 1275)
    return Rgb(c(v - 1020), 0, 255);
  return Rgb(255, 0, c(1530 - v));
}

} // namespace tallyra
