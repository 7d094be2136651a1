#pragma once

// TFolderTree: the folders of a walk as one compact tree, for the map. It keeps one record
// per folder and none per file: a file only adds to its folder's own figures (bytes,
// allocated bytes, file count, bytes per extension class). Finish then sums the figures of
// every subtree bottom-up.
//
// Memory: a folder costs sizeof(TFolderNode) = 56 bytes, its name (the bytes plus nothing:
// a name ends where the next folder's name begins in the shared arena), 8 bytes of child
// index made by Finish, 1 byte of its main class, and, once it holds a file with bytes, one
// row of ExtClassCount 64-bit byte counts (64 bytes). About 140 bytes for a folder with
// files and a ten-byte name; MemoryBytes tells the real figure.
//
// Callers may rely on: indexes are handed out in the order folders are added, and a parent
// is always added before its children (so a parent's index is smaller); names are raw
// file-system bytes; the subtree figures and child lists are valid after Finish, until the
// next AddFolder or AddFile; Finish may be called again after more additions.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

// The classes of file name extensions that the map colours apart.
enum TExtClass : std::uint8_t {
  ecPictures,
  ecAudio,
  ecVideo,
  ecArchives,
  ecDocuments,
  ecCode,
  ecPrograms, // executables and libraries
  ecOther,
  ExtClassCount
};

// The class of a file by its name's extension (after the last "." that is not the first
// character), compared without case; a name without one is ecOther. A few library names
// with a version after the extension ("libz.so.1.2") count as programs.
[[nodiscard]] TExtClass ExtensionClass(std::string_view FileName);

// The bytes of a file on a drive with the given cluster size: the size rounded up to whole
// clusters (0 for an empty file). A cluster size of 0 is taken as 1.
[[nodiscard]] std::int64_t AllocatedBytes(std::int64_t Size, std::uint32_t ClusterSize);

inline constexpr std::uint32_t NoFolder = UINT32_MAX;

// One folder. "Own" figures count the files directly in it; "Total" figures its whole
// subtree, itself included (valid after Finish).
struct TFolderNode {
  std::uint32_t Parent = NoFolder;
  std::uint32_t NameStart = 0;       // in the name arena; the name ends at the next folder's start
  std::uint32_t ClassRow = NoFolder; // row of its bytes per class, NoFolder before any byte
  std::uint32_t OwnFiles = 0;
  std::uint32_t OwnEmptyFiles = 0; // files of length 0
  std::uint32_t TotalFiles = 0;
  std::int64_t OwnBytes = 0;
  std::int64_t OwnAllocated = 0;
  std::int64_t TotalBytes = 0;
  std::int64_t TotalAllocated = 0;
};

using TClassBytes = std::array<std::int64_t, ExtClassCount>;

// Counts of empty things directly in a folder, for the map's marks.
struct TEmptyCounts {
  std::uint32_t Files = 0;
  std::uint32_t Folders = 0; // subfolders without files and without subfolders
};

class TFolderTree {
public:
  // Adds a folder below Parent (NoFolder for a root, whose name is its full path) and
  // returns its index. Raises std::out_of_range for an unknown parent.
  std::uint32_t AddFolder(std::uint32_t Parent, std::string_view Name);
  // Adds a file of Size bytes to the folder's own figures; the class comes from the name.
  void AddFile(std::uint32_t Folder, std::string_view Name, std::int64_t Size,
               std::uint32_t ClusterSize);
  // The same with the class already known.
  void AddFile(std::uint32_t Folder, TExtClass Class, std::int64_t Size, std::uint32_t ClusterSize);
  // Takes a file that AddFile added out of the folder's own figures again (it was deleted);
  // the subtree figures follow at the next Finish.
  void RemoveFile(std::uint32_t Folder, std::string_view Name, std::int64_t Size,
                  std::uint32_t ClusterSize);
  // Sums every subtree bottom-up and builds the child lists.
  void Finish();
  void Clear();

  [[nodiscard]] std::uint32_t Count() const { return static_cast<std::uint32_t>(FNodes.size()); }
  [[nodiscard]] const TFolderNode& Node(std::uint32_t Folder) const { return FNodes[Folder]; }
  [[nodiscard]] std::string_view Name(std::uint32_t Folder) const;
  // The full path, with a trailing "/".
  [[nodiscard]] std::string Path(std::uint32_t Folder) const;
  // The folder whose full path is Path (a trailing "/" or not), or NoFolder; where search
  // paths nest, the one below the longest. After Finish.
  [[nodiscard]] std::uint32_t FindFolder(std::string_view Path) const;
  // Depth below its root (a root is 0).
  [[nodiscard]] std::uint32_t Depth(std::uint32_t Folder) const;
  // The subfolders, in the order they were added; NoFolder gives the roots. After Finish.
  [[nodiscard]] std::span<const std::uint32_t> Children(std::uint32_t Folder) const;
  // The bytes of the folder's own files per class (all zero for a folder without bytes).
  [[nodiscard]] TClassBytes OwnClassBytes(std::uint32_t Folder) const;
  // The same summed over its subtree (a walk over the subtree, not kept).
  [[nodiscard]] TClassBytes TotalClassBytes(std::uint32_t Folder) const;
  // The class holding most bytes of the subtree (ecOther when it holds none). After Finish.
  [[nodiscard]] TExtClass MainClass(std::uint32_t Folder) const {
    return static_cast<TExtClass>(FMainClass[Folder]);
  }
  // The sums over every root (what NoFolder stands for). After Finish.
  [[nodiscard]] const TFolderNode& Top() const { return FTop; }
  // The folder's figures, or Top for NoFolder.
  [[nodiscard]] const TFolderNode& Figures(std::uint32_t Folder) const {
    return Folder == NoFolder ? FTop : FNodes[Folder];
  }
  // The empty files and empty subfolders directly in it. After Finish.
  [[nodiscard]] TEmptyCounts EmptyCounts(std::uint32_t Folder) const;
  // Bytes held by the structure (reserved capacity included).
  [[nodiscard]] std::size_t MemoryBytes() const;

private:
  std::vector<TFolderNode> FNodes;
  std::string FNames;
  std::vector<TClassBytes> FClassRows;
  std::vector<std::uint32_t> FChildStart; // Count()+2 entries: children of i, then the roots
  std::vector<std::uint32_t> FChildList;
  std::vector<std::uint8_t> FMainClass;
  TFolderNode FTop;
};

} // namespace tallyra
