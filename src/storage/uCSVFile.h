#pragma once

// TCSVFile reads a delimited text file line by line into arrays of fields; the dictionary
// reads its language files with it.
//
// Callers may rely on:
// - Fields are separated by TAB, "," or ";", freely mixed. A double quote opens a quoted
//   part in which separators are ordinary characters and two double quotes stand for one;
//   the quotes themselves never reach the field. An unterminated quote takes the rest of
//   the line, separators included.
// - Empty lines are always skipped, lines starting with "#" unless AcceptRemark is set.
// - Fields are kept as they stand: no blanks are trimmed.
// - The character set comes from the file's byte-order prefix (TFile); a file in a set
//   that cannot be converted is reported once and read as having no lines.

#include "common/uTypes.h"
#include "storage/uFile.h"

#include <cstdint>
#include <string>

namespace tallyra {

class TCSVFile {
public:
  // ColumnCount 0: each line gives as many fields as it has; otherwise exactly ColumnCount
  // fields, missing ones empty and further ones dropped.
  explicit TCSVFile(std::int32_t ColumnCount);
  // Closes the file first.
  virtual ~TCSVFile();
  TCSVFile(const TCSVFile&) = delete;
  TCSVFile& operator=(const TCSVFile&) = delete;

  // Opens the file for reading from start to end.
  [[nodiscard]] bool Open(const std::string& FileName);
  // True when nothing is open, else the result of closing the file.
  bool Close();
  // True when nothing is open or every line has been read. (Named Eof, not EOF: the C
  // library defines EOF as a macro.)
  [[nodiscard]] bool Eof() const;
  // The fields of the next line that is neither empty nor a skipped remark. Without an open
  // file: no fields; when the file ends first: ColumnCount empty fields.
  [[nodiscard]] TArrayOfString ReadLine();

  // Lines returned so far.
  [[nodiscard]] std::int32_t LineIndex() const { return FLineIndex; }

  bool AcceptRemark = false;

private:
  // Appends the fields of Line to Fields (ColumnCount fields already present when fixed).
  void SplitLine(const QString& Line, TArrayOfString& Fields) const;

  TFile FFile;
  std::int32_t FColumnCount;
  std::int32_t FLineIndex = 0;
};

} // namespace tallyra
