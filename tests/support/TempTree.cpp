#include "support/TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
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

} // namespace tallyra::test
