#pragma once

// TRWFile, the base of every object that keeps the data of one file in memory and can load
// it again or save it: a file name and the one virtual operation RW.
//
// Callers may rely on: changing FileName to a different name reloads the object; setting the
// same name does nothing. The constructors never read the file.

#include <string>
#include <utility>

namespace tallyra {

class TRWFile {
public:
  TRWFile() = default;
  // Stores the name without loading: the content counts as not yet read.
  explicit TRWFile(std::string FileName) : FFileName(std::move(FileName)) {}
  virtual ~TRWFile() = default;
  TRWFile(const TRWFile&) = delete;
  TRWFile& operator=(const TRWFile&) = delete;

  // Loads (Save false) or saves (Save true) the object's data.
  virtual void RW(bool Save) = 0;
  // RW(false).
  void Reload() { RW(false); }

  [[nodiscard]] const std::string& FileName() const { return FFileName; }
  // Takes the new name and reloads when it differs from the current one.
  void SetFileName(const std::string& Value);

protected:
  std::string FFileName;
};

} // namespace tallyra
