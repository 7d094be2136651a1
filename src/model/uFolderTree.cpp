/*
 * Builds a tree of scanned folders in flat arrays and answers questions about sizes, file classes,
 * names and paths. AddFolder appends nodes and name bytes, and AddFile and RemoveFile change only
 * a folder's own counters. Finish then sums these up to the roots and builds the child lists that
 * Children, FindFolder, TotalClassBytes and EmptyCounts read, so it must run again after folders
 * or files change. Folders are addressed by index, with NoFolder standing for the level above the
 * roots.
 */
#include "model/uFolderTree.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace tallyra {

namespace {

using TExtTable = std::unordered_map<std::string_view, TExtClass>;

// The keys are views of string literals, which live as long as the program, so the table owns no
// text. Keys must be lower case, because ExtensionClass lowers the extension before the lookup.
TExtTable MakeExtTable() {
  TExtTable table;
  const auto add = [&table](TExtClass Class, std::initializer_list<std::string_view> Exts) {
    for (const std::string_view ext : Exts)
      table.emplace(ext, Class);
  };
  add(ecPictures,
      {"jpg",  "jpeg", "jpe", "png",  "gif",  "bmp",  "tif", "tiff", "webp", "svg", "svgz", "ico",
       "icns", "xpm",  "xbm", "heic", "heif", "avif", "jxl", "psd",  "xcf",  "tga", "pcx",  "ppm",
       "pgm",  "pbm",  "pnm", "cr2",  "nef",  "arw",  "dng", "raw",  "eps",  "cur", "ani"});
  add(ecAudio, {"mp3",  "wav", "flac", "ogg", "oga", "opus", "m4a", "aac", "wma", "aif",
                "aiff", "mid", "midi", "ape", "wv",  "ac3",  "au",  "snd", "mka", "sf2"});
  add(ecVideo, {"mp4", "m4v", "mkv", "avi", "mov", "wmv", "flv", "webm", "mpg", "mpeg", "m2ts",
                "mts", "vob", "3gp", "ogv", "divx"});
  add(ecArchives, {"zip", "gz",  "tgz", "bz2", "tbz",  "tbz2", "xz",  "txz",     "zst",
                   "7z",  "rar", "tar", "lz",  "lzma", "lz4",  "cab", "iso",     "deb",
                   "rpm", "jar", "apk", "dmg", "cpio", "z",    "img", "squashfs"});
  add(ecDocuments, {"pdf",  "doc", "docx",  "odt",  "ods", "odp", "odg",   "xls",     "xlsx", "ppt",
                    "pptx", "rtf", "txt",   "md",   "rst", "tex", "csv",   "epub",    "djvu", "ps",
                    "html", "htm", "xhtml", "info", "man", "chm", "pages", "numbers", "key"});
  add(ecCode,
      {"c",    "h",   "cc",   "cpp",   "cxx",     "hpp",    "hh",   "hxx",  "ipp",  "py",   "pyc",
       "pyi",  "pl",  "pm",   "rb",    "js",      "mjs",    "java", "kt",   "go",   "rs",   "swift",
       "cs",   "php", "sh",   "bash",  "zsh",     "fish",   "lua",  "tcl",  "el",   "elc",  "scm",
       "lisp", "hs",  "ml",   "sql",   "css",     "scss",   "json", "yaml", "yml",  "toml", "xml",
       "xsl",  "xsd", "dtd",  "cmake", "mk",      "m4",     "in",   "am",   "ac",   "vim",  "awk",
       "sed",  "pas", "dpr",  "asm",   "s",       "f90",    "r",    "jl",   "dart", "vala", "qml",
       "ui",   "ini", "conf", "cfg",   "desktop", "service"});
  add(ecPrograms, {"exe", "dll", "so", "a", "o", "ko", "bin", "elf", "appimage", "class", "msi",
                   "sys", "lib", "dylib", "efi", "wasm", "ocx", "drv"});
  return table;
}

// NoFolder itself is refused too, so a real index or name offset can't be mistaken for the "none"
// marker.
std::uint32_t ToIndex(std::size_t Value) {
  if (Value >= NoFolder)
    throw std::length_error("more folders or name bytes than a 32-bit index holds");
  return static_cast<std::uint32_t>(Value);
}

} // namespace

TExtClass ExtensionClass(std::string_view FileName) {
  static const TExtTable table = MakeExtTable();
  // Shared libraries carry their version after the extension.
  if (FileName.find(".so.") != std::string_view::npos)
    return ecPrograms;
  // Only the last dot counts, so "a.tar.gz" is looked up as "gz". A leading dot marks a hidden
  // name, not an extension, so ".bashrc" is ecOther. The limit of 8 matches the buffer below; a
  // longer table key could not be found unless both grow.
  const std::size_t dot = FileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || FileName.size() - dot - 1 > 8)
    return ecOther;
  char lower[8];
  const std::size_t length = FileName.size() - dot - 1;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = FileName[dot + 1 + i];
    // Only ASCII letters are lowered, independent of the locale; other bytes pass unchanged.
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const auto found = table.find(std::string_view(lower, length));
  return found == table.end() ? ecOther : found->second;
}

// Rounds Size up to whole clusters: 5000 bytes at 4096 give (5000 + 4095) / 4096 = 2 clusters, or
// 8192. A cluster size of 0 counts as 1, which returns Size itself and avoids dividing by zero.
std::int64_t AllocatedBytes(std::int64_t Size, std::uint32_t ClusterSize) {
  if (Size <= 0)
    return 0;
  const std::int64_t cluster = std::max<std::int64_t>(ClusterSize, 1);
  return (Size + cluster - 1) / cluster * cluster;
}

// The parent must already be in the tree, so a parent's index is smaller than its children's;
// Finish relies on this order.
std::uint32_t TFolderTree::AddFolder(std::uint32_t Parent, std::string_view Name) {
  if (Parent != NoFolder && Parent >= Count())
    throw std::out_of_range("parent folder not in the tree");
  TFolderNode node;
  node.Parent = Parent;
  // Taken before the name is appended. No length is stored: Name ends a folder's name where the
  // next folder's begins, so names must stay in index order.
  node.NameStart = ToIndex(FNames.size());
  const std::uint32_t index = ToIndex(FNodes.size());
  FNames.append(Name);
  (void)ToIndex(FNames.size());
  FNodes.push_back(node);
  return index;
}

void TFolderTree::AddFile(std::uint32_t Folder, std::string_view Name, std::int64_t Size,
                          std::uint32_t ClusterSize) {
  AddFile(Folder, ExtensionClass(Name), Size, ClusterSize);
}

void TFolderTree::AddFile(std::uint32_t Folder, TExtClass Class, std::int64_t Size,
                          std::uint32_t ClusterSize) {
  TFolderNode& node = FNodes.at(Folder);
  ++node.OwnFiles;
  if (Size <= 0) {
    ++node.OwnEmptyFiles;
    return;
  }
  node.OwnBytes += Size;
  node.OwnAllocated += AllocatedBytes(Size, ClusterSize);
  // A class row is created at the first non-empty file, so folders without bytes take no row.
  if (node.ClassRow == NoFolder) {
    node.ClassRow = ToIndex(FClassRows.size());
    FClassRows.push_back({});
  }
  FClassRows[node.ClassRow][std::min(Class, ecOther)] += Size;
}

// Undoes one AddFile, given the same size and cluster size. The class is worked out from Name
// again. Counters stop at zero, and the totals keep their old values until the next Finish.
void TFolderTree::RemoveFile(std::uint32_t Folder, std::string_view Name, std::int64_t Size,
                             std::uint32_t ClusterSize) {
  TFolderNode& node = FNodes.at(Folder);
  if (node.OwnFiles == 0)
    return;
  --node.OwnFiles;
  if (Size <= 0) {
    if (node.OwnEmptyFiles > 0)
      --node.OwnEmptyFiles;
    return;
  }
  node.OwnBytes = std::max<std::int64_t>(node.OwnBytes - Size, 0);
  node.OwnAllocated =
      std::max<std::int64_t>(node.OwnAllocated - AllocatedBytes(Size, ClusterSize), 0);
  if (node.ClassRow != NoFolder) {
    std::int64_t& bytes = FClassRows[node.ClassRow][std::min(ExtensionClass(Name), ecOther)];
    bytes = std::max<std::int64_t>(bytes - Size, 0);
  }
}

// Tries each root whose path contains Path and walks down by name, one part at a time. Among roots
// where the whole walk succeeds, the longest wins; NoFolder means none did.
std::uint32_t TFolderTree::FindFolder(std::string_view Path) const {
  std::uint32_t found = NoFolder;
  std::size_t foundRoot = 0;
  for (const std::uint32_t root : Children(NoFolder)) {
    std::string top(Name(root));
    if (top.empty() || top.back() != '/')
      top.push_back('/');
    // Accepts a root written without its final slash. With top "/home/", "/home" matches here and
    // "/home/x" by the prefix test below, while "/home2" fails both.
    const bool isRoot = Path.size() + 1 == top.size() && top.compare(0, Path.size(), Path) == 0;
    if (!isRoot && Path.substr(0, top.size()) != top)
      continue;
    if (top.size() <= foundRoot)
      continue;
    std::string_view rest = isRoot ? std::string_view() : Path.substr(top.size());
    std::uint32_t at = root;
    while (at != NoFolder && !rest.empty()) {
      const std::size_t slash = rest.find('/');
      const std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      // Doubled and trailing slashes give empty parts, which are skipped.
      if (part.empty())
        continue;
      const auto children = Children(at);
      const auto child = std::find_if(children.begin(), children.end(),
                                      [&](std::uint32_t C) { return Name(C) == part; });
      at = child == children.end() ? NoFolder : *child;
    }
    // Recorded only after a full walk, so a longer root that lacks the folder doesn't hide a
    // shorter one that has it.
    if (at != NoFolder) {
      found = at;
      foundRoot = top.size();
    }
  }
  return found;
}

void TFolderTree::Finish() {
  const std::uint32_t count = Count();
  FTop = {};
  std::vector<TClassBytes> subtree(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    TFolderNode& node = FNodes[i];
    // Totals restart from the own values, so calling Finish again doesn't count anything twice.
    node.TotalBytes = node.OwnBytes;
    node.TotalAllocated = node.OwnAllocated;
    node.TotalFiles = node.OwnFiles;
    if (node.ClassRow != NoFolder)
      subtree[i] = FClassRows[node.ClassRow];
  }
  // A parent's index is smaller than its children's, so one pass from the end sums up.
  FMainClass.assign(count, ecOther);
  for (std::uint32_t i = count; i-- > 0;) {
    const TFolderNode& node = FNodes[i];
    // On a tie the class with the lowest code wins; a subtree without bytes keeps ecOther.
    const auto most = std::max_element(subtree[i].begin(), subtree[i].end());
    if (*most > 0)
      FMainClass[i] = static_cast<std::uint8_t>(most - subtree[i].begin());
    TFolderNode& parent = node.Parent == NoFolder ? FTop : FNodes[node.Parent];
    parent.TotalBytes += node.TotalBytes;
    parent.TotalAllocated += node.TotalAllocated;
    parent.TotalFiles += node.TotalFiles;
    if (node.Parent != NoFolder)
      for (std::size_t c = 0; c < ExtClassCount; ++c)
        subtree[node.Parent][c] += subtree[i][c];
  }
  // Child lists by counting: slot count holds the roots.
  FChildStart.assign(std::size_t{count} + 2, 0);
  // Counts are stored one slot late so that the running sum turns them into starts. With root 0
  // and its children 1 and 2, the counts 0,2,0,0,1 become 0,2,2,2,3: folder 0 owns entries 0 to 1
  // and the roots own entry 2.
  for (const TFolderNode& node : FNodes)
    ++FChildStart[(node.Parent == NoFolder ? count : node.Parent) + 1];
  for (std::size_t i = 1; i < FChildStart.size(); ++i)
    FChildStart[i] += FChildStart[i - 1];
  FChildList.resize(count);
  // A moving copy of the starts; filling in index order keeps siblings in the order they were
  // added.
  std::vector<std::uint32_t> next(FChildStart.begin(), FChildStart.end() - 1);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t parent = FNodes[i].Parent == NoFolder ? count : FNodes[i].Parent;
    FChildList[next[parent]++] = i;
  }
}

void TFolderTree::Clear() {
  *this = TFolderTree();
}

// The view points into FNames, so a later AddFolder may invalidate it.
std::string_view TFolderTree::Name(std::uint32_t Folder) const {
  const std::size_t start = FNodes[Folder].NameStart;
  const std::size_t end = Folder + 1 < Count() ? FNodes[Folder + 1].NameStart : FNames.size();
  return std::string_view(FNames).substr(start, end - start);
}

// Collects the folders up to the root, then joins them in reverse. The result ends in a slash, and
// a root named "/" gets no second one: "/" and "home" give "/home/".
std::string TFolderTree::Path(std::uint32_t Folder) const {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t f = Folder; f != NoFolder; f = FNodes[f].Parent)
    chain.push_back(f);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path.append(Name(*it));
    if (path.empty() || path.back() != '/')
      path.push_back('/');
  }
  return path;
}

std::uint32_t TFolderTree::Depth(std::uint32_t Folder) const {
  std::uint32_t depth = 0;
  for (std::uint32_t f = FNodes[Folder].Parent; f != NoFolder; f = FNodes[f].Parent)
    ++depth;
  return depth;
}

// Empty before the first Finish. The span refers to FChildList and must not be kept across Finish
// or Clear.
std::span<const std::uint32_t> TFolderTree::Children(std::uint32_t Folder) const {
  if (FChildStart.empty())
    return {};
  const std::size_t slot = Folder == NoFolder ? Count() : Folder;
  return std::span<const std::uint32_t>(FChildList)
      .subspan(FChildStart[slot], FChildStart[slot + 1] - FChildStart[slot]);
}

TClassBytes TFolderTree::OwnClassBytes(std::uint32_t Folder) const {
  if (Folder == NoFolder || FNodes[Folder].ClassRow == NoFolder)
    return {};
  return FClassRows[FNodes[Folder].ClassRow];
}

// Finish keeps only each folder's main class, so the sums are gathered here by walking the
// subtree. An explicit stack keeps deep trees from using up the call stack.
TClassBytes TFolderTree::TotalClassBytes(std::uint32_t Folder) const {
  TClassBytes sum{};
  std::vector<std::uint32_t> stack;
  if (Folder == NoFolder)
    stack.assign(Children(NoFolder).begin(), Children(NoFolder).end());
  else
    stack.push_back(Folder);
  while (!stack.empty()) {
    const std::uint32_t f = stack.back();
    stack.pop_back();
    const TClassBytes own = OwnClassBytes(f);
    for (std::size_t c = 0; c < ExtClassCount; ++c)
      sum[c] += own[c];
    const auto children = Children(f);
    stack.insert(stack.end(), children.begin(), children.end());
  }
  return sum;
}

// Counts the folder's own empty files and its direct subfolders that hold neither files nor
// folders. A subfolder with just a zero-byte file, or just an empty folder, is not counted.
TEmptyCounts TFolderTree::EmptyCounts(std::uint32_t Folder) const {
  TEmptyCounts counts;
  if (Folder != NoFolder)
    counts.Files = FNodes[Folder].OwnEmptyFiles;
  for (const std::uint32_t child : Children(Folder))
    if (FNodes[child].OwnFiles == 0 && Children(child).empty())
      ++counts.Folders;
  return counts;
}

// Uses capacities rather than sizes, since reserved but unused space is occupied too.
std::size_t TFolderTree::MemoryBytes() const {
  return sizeof(*this) + FNodes.capacity() * sizeof(TFolderNode) + FNames.capacity() +
         FClassRows.capacity() * sizeof(TClassBytes) +
         (FChildStart.capacity() + FChildList.capacity()) * sizeof(std::uint32_t) +
         FMainClass.capacity();
}

} // namespace tallyra
