#pragma once

// Which entries a scan leaves out beside the type mask: files shorter than a minimum or
// longer than a maximum size, files and folders whose name or path matches an exclude
// pattern, and hidden files and folders (a name that starts with ".").
//
// Callers may rely on: a left-out folder is not entered; a left-out entry still makes its
// folder not empty (the folder holds something, it is only not looked at); patterns and
// paths are bytes, matched by fnmatch(3) without flags, so "*" also crosses "/".

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

struct TScanFilter {
  std::int64_t MinSize = 0;  // files shorter than this are left out
  std::int64_t MaxSize = -1; // files longer than this are left out; -1: no limit
  // A pattern without "/" is matched against the name alone ("*.tmp", "node_modules"); one
  // with "/" against the whole path, a folder's without its trailing "/" ("*/cache/*").
  std::vector<std::string> Exclude;
  bool SkipHidden = false;

  // Whether the entry Name in Folder (a path with a trailing "/") is left out by name.
  [[nodiscard]] bool ExcludesEntry(std::string_view Folder, std::string_view Name) const;
  // Whether a file of this length is left out.
  [[nodiscard]] bool ExcludesSize(std::int64_t Size) const {
    return Size < MinSize || (MaxSize >= 0 && Size > MaxSize);
  }
  // Whether anything is left out at all.
  [[nodiscard]] bool Active() const {
    return MinSize > 0 || MaxSize >= 0 || !Exclude.empty() || SkipHidden;
  }
};

// A size as a user types it: a whole number of bytes with an optional unit, "B", "K"/"KiB"
// (1024), "KB" (1000), "M"/"MiB", "MB", "G"/"GiB", "GB", "T"/"TiB", "TB" (case of the
// letters ignored, a blank before the unit allowed). False with a Message for anything else,
// a negative number or a size past 2^63 - 1.
[[nodiscard]] bool ParseSizeText(const std::string& Text, std::int64_t& Size, QString& Message);

} // namespace tallyra
