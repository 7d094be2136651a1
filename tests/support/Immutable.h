#pragma once

// The immutable mark of a folder (chattr +i): nobody, root included, can add, remove or
// rename its entries. Tests that run as root use it where permissions would not stop them.

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra::test {

// Sets or clears the mark; false where the file system or the process cannot.
inline bool SetImmutable(const std::string& Folder, bool On) {
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = On ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// Takes away the right to change a folder's entries: write permission for an ordinary
// user, the immutable mark for root. False when neither can be done here.
inline bool LockFolder(const std::string& Folder, bool Lock) {
  if (::geteuid() == 0)
    return SetImmutable(Folder, Lock);
  return ::chmod(Folder.c_str(), Lock ? 0555 : 0755) == 0;
}

} // namespace tallyra::test
