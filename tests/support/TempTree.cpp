/*
 * Builds a private folder tree for a test and takes it down again, whatever the test left in it.
 * The constructor makes the root with mkdtemp, and the creating helpers turn a relative name into
 * a path below that root, make missing parents and throw when a step fails. Ordinary entries are
 * reached by full path, while very deep folders are made, opened and removed one name at a time
 * through handles. The destructor reports nothing: what cannot be removed stays on disk.
 */
#include "support/TempTree.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallyra::test {

std::string MakePrivateTempFolder(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp && *tmp) ? tmp : "/tmp";
  pattern += "/";
  pattern += prefix;
  pattern += "XXXXXX";
  // mkdtemp replaces the six X in place, so it needs a writable copy ending in a null byte;
  // pattern stays unchanged for the error message.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data()))
    throw std::runtime_error("mkdtemp failed for " + pattern);
  return buffer.data();
}

TempTree::TempTree() : FRoot(MakePrivateTempFolder("tallyra-tree-")) {}

namespace {

// Removes everything in the open folder Folder through handles, so that trees deeper than
// PATH_MAX go too; folders a test made unreadable get their owner's access back first. The
// way down is kept as names, not as handles or calls: a tree may be deeper than either
// allows. Each folder is listed again after each subfolder it loses, which costs nothing
// for the narrow trees tests make.
void EmptyFolderAt(int Folder) {
  // The loop closes current whenever it moves, so it works on a duplicate and the caller's handle
  // stays open.
  int current = dup(Folder);
  std::vector<std::string> below;              // names from Folder down to current
  // Holds one set more than below has names. Without it, a subfolder that cannot be removed would
  // be entered again on every new listing, without end.
  std::vector<std::set<std::string>> stuck(1); // subfolders of each level that resist
  while (current >= 0) {
    std::vector<std::string> names;
    // closedir closes the handle it was given, so the listing gets its own and current stays
    // usable for the calls below. The two share a read position, which is why each pass needs a
    // freshly opened current.
    if (const int listing = dup(current); listing >= 0) {
      if (DIR* dir = fdopendir(listing)) {
        while (const dirent* entry = readdir(dir)) {
          const std::string name = entry->d_name;
          if (name != "." && name != "..")
            names.push_back(name);
        }
        closedir(dir);
      } else {
        close(listing);
      }
    }
    int sub = -1;
    std::string subName;
    // Removes every non-folder of this level but enters just one subfolder; the others are found
    // when the level is listed again. A symbolic link to a folder counts as a non-folder, so the
    // link goes and its target is left alone.
    for (const std::string& name : names) {
      struct stat info {};
      if (fstatat(current, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(info.st_mode)) {
        (void)unlinkat(current, name.c_str(), 0);
        continue;
      }
      if (sub >= 0 || stuck.back().contains(name))
        continue;
      (void)fchmodat(current, name.c_str(), 0700, 0);
      sub = openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0)
        subName = name;
      else if (unlinkat(current, name.c_str(), AT_REMOVEDIR) != 0)
        stuck.back().insert(name);
    }
    if (sub >= 0) {
      close(current);
      current = sub;
      below.push_back(subName);
      stuck.emplace_back();
      continue;
    }
    if (below.empty()) {
      close(current);
      return;
    }
    // Going up through ".." needs no stored handles. If it fails, current is negative and the loop
    // ends with the rest left in place.
    const int parent = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(current);
    current = parent;
    // The finished level's set goes first, so that a failed removal is noted in the parent's set.
    // With below {a, b} and three sets, b lands in the second, that of a.
    stuck.pop_back();
    if (current >= 0 && unlinkat(current, below.back().c_str(), AT_REMOVEDIR) != 0)
      stuck.back().insert(below.back());
    below.pop_back();
  }
}

} // namespace

// Access to the root is restored first, since a test may have taken it away and the folder could
// then not be listed.
TempTree::~TempTree() {
  (void)chmod(FRoot.c_str(), 0700);
  const int root = open(FRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root >= 0) {
    EmptyFolderAt(root);
    close(root);
  }
  (void)rmdir(FRoot.c_str());
}

// Holds one folder handle between steps, so depth is not bound by the handle limit.
// MakeDeepFolders("a", 2, "d") returns Root() + "/a/d/d"; with levels 0 it returns the first
// folder. A level that already exists makes mkdirat fail and throws.
std::string TempTree::MakeDeepFolders(std::string_view relative, int levels,
                                      const std::string& name) {
  std::string path = MakeFolder(relative);
  int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < levels && folder >= 0; ++level) {
    if (mkdirat(folder, name.c_str(), 0700) != 0)
      throw std::runtime_error("mkdirat failed below " + std::string(relative));
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = next;
    path += '/';
    path += name;
  }
  if (folder < 0)
    throw std::runtime_error("cannot open the deep folders");
  close(folder);
  return path;
}

// Expects a path that starts with Root(), which is not checked. With root "/tmp/t" and
// "/tmp/t/a/b", at goes 7, 9, 11, opening "a" and then "b"; the root's own path skips the loop and
// yields the root's handle.
int TempTree::OpenDeepest(const std::string& path) const {
  int folder = open(FRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t at = FRoot.size() + 1;
  while (folder >= 0 && at < path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos)
      slash = path.size();
    const std::string name = path.substr(at, slash - at);
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = next;
    at = slash + 1;
  }
  return folder;
}

std::string TempTree::Path(std::string_view relative) const {
  std::string result = FRoot;
  result += '/';
  result += relative;
  return result;
}

std::string TempTree::WriteFile(std::string_view relative, std::string_view content) {
  const std::string path = Path(relative);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TempTree::MakeFolder(std::string_view relative) {
  const std::string path = Path(relative);
  std::filesystem::create_directories(path);
  return path;
}

// A missing file and an empty one give the same result.
std::string TempTree::ReadFile(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

void Check(int result, const char* what, const std::string& path) {
  if (result != 0)
    throw std::runtime_error(std::string(what) + " failed for " + path);
}

void MakeParents(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
}

} // namespace

// The target does not go through Path(), so a relative one is resolved from the link's own folder,
// not from the root.
std::string TempTree::MakeSymlink(std::string_view relative, std::string_view target) {
  const std::string path = Path(relative);
  MakeParents(path);
  Check(symlink(std::string(target).c_str(), path.c_str()), "symlink", path);
  return path;
}

std::string TempTree::MakeFifo(std::string_view relative) {
  const std::string path = Path(relative);
  MakeParents(path);
  Check(mkfifo(path.c_str(), 0600), "mkfifo", path);
  return path;
}

std::string TempTree::MakeHardLink(std::string_view existing, std::string_view relative) {
  const std::string path = Path(relative);
  MakeParents(path);
  Check(link(Path(existing).c_str(), path.c_str()), "link", path);
  return path;
}

void TempTree::SetMode(std::string_view relative, unsigned mode) {
  const std::string path = Path(relative);
  Check(chmod(path.c_str(), static_cast<mode_t>(mode)), "chmod", path);
}

// UTIME_OMIT keeps the access time as it is, and a symbolic link gets the new time itself instead
// of its target.
void TempTree::SetModificationTime(std::string_view relative, long long seconds) {
  const std::string path = Path(relative);
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  Check(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), "utimensat", path);
}

} // namespace tallyra::test
