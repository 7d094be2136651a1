#pragma once

// Temporary folders for tests. A TempTree is a fresh private folder that is removed with
// everything in it when the object goes out of scope; helpers create files and folders in
// it by relative path. Paths are byte strings, as everywhere the program touches the file
// system, so names that are not valid UTF-8 can be made too.

#include <string>
#include <string_view>

namespace tallyra::test {

// Creates a new folder with mode 0700 under $TMPDIR (or /tmp) and returns its path.
std::string MakePrivateTempFolder(std::string_view prefix);

class TempTree {
public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The root folder, without a trailing "/".
  const std::string& Root() const { return FRoot; }
  // Root() + "/" + relative.
  std::string Path(std::string_view relative) const;
  // Writes a file with the given content, creating missing parent folders; returns its path.
  std::string WriteFile(std::string_view relative, std::string_view content);
  // Creates a folder and its missing parents; returns its path.
  std::string MakeFolder(std::string_view relative);
  // Creates relative (and its missing parents), then levels nested folders of the given
  // name below it, made through handles so that the path may pass PATH_MAX; returns the
  // deepest folder's path.
  std::string MakeDeepFolders(std::string_view relative, int levels, const std::string& name);
  // Opens a folder of the tree by handles, one name at a time (for paths past PATH_MAX);
  // the caller closes the handle. -1 when it cannot be opened.
  int OpenDeepest(const std::string& path) const;
  // Reads a whole file; an empty text when it cannot be read.
  std::string ReadFile(std::string_view relative) const;

  // The awkward entries a walk must survive. Each creates missing parent folders, throws
  // when the system call fails, and returns the new entry's path.

  // A symbolic link holding target (taken as it is, relative or absolute).
  std::string MakeSymlink(std::string_view relative, std::string_view target);
  // A named pipe (FIFO).
  std::string MakeFifo(std::string_view relative);
  // A second name for the existing file.
  std::string MakeHardLink(std::string_view existing, std::string_view relative);
  // chmod; 0 makes a file unreadable and a folder unlistable (except for root).
  void SetMode(std::string_view relative, unsigned mode);
  // The last-write time, in seconds since 1970.
  void SetModificationTime(std::string_view relative, long long seconds);

private:
  std::string FRoot;
};

} // namespace tallyra::test
