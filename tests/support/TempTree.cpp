#include "support/TempTree.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data()))
    throw std::runtime_error("mkdtemp failed for " + pattern);
  return buffer.data();
}

TempTree::TempTree() : FRoot(MakePrivateTempFolder("tallyra-tree-")) {}

TempTree::~TempTree() {
  std::error_code ignored;
  // Folders made unreadable by a test would stop the removal; give the owner access back.
  for (auto it = std::filesystem::recursive_directory_iterator(
           FRoot, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(FRoot, ignored);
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

void TempTree::SetModificationTime(std::string_view relative, long long seconds) {
  const std::string path = Path(relative);
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  Check(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), "utimensat", path);
}

} // namespace tallyra::test
