#pragma once

// TDIniFile, the options file: sections of Name=Value keys kept in memory, read on first use
// and written back only when its text changed; and MainIni, the program's one options file.
//
// The file's text, which this unit alone defines: UTF-8 with the prefix EF BB BF, lines ended
// by CR LF; an empty first line; per section a line "[Name]" and one line Name=Value per key;
// an empty line between two sections. Reading also takes files without a prefix (the
// locale's character set) and lines ended by LF or a lone CR. There is no comment syntax and
// nothing is trimmed or sorted: unknown sections and keys, duplicates included, are written
// back unchanged and in their place. The first of two equal names wins for reading and
// writing. Lines before the first section are dropped.
//
// Callers may rely on:
// - Every access loads the file first when it is not in memory; a missing file is an empty
//   object, so every read gives its default.
// - A damaged or hand-edited file never raises an exception here and never makes an owner
//   allocate without bound; an unreadable value gives the default or the loose reading
//   each operation describes.
// - The content is never written over a file that could not be read.
// - Settings owners register one TRWOptions routine that reads (Save false) or writes
//   (Save true) all their values; RW and the 60-second timed save call every routine.

#include "common/uTypes.h"
#include "storage/uDFile.h"
#include "text/uStrings.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace tallyra {

struct TStringPair {
  QString Name;
  QString Value;
};
using TKeys = std::vector<TStringPair>;

// One section; Keys may be longer than KeyCount (it grows by GrowCapacity).
struct TIniSection {
  std::int32_t KeyCount = 0;
  QString Name;
  TKeys Keys;
  std::uint32_t Reserved = 0;
};

// A settings routine: an object and one of its methods taking Save, or a plain function.
// Two routines are the same when both the method and the object are the same, so owners
// of one class never unregister each other.
class TRWOptions {
public:
  TRWOptions() = default;

  // The method Method of Object, e.g. TRWOptions::Of<&TfMain::RWOptions>(this).
  template <auto Method, class T>
  [[nodiscard]] static TRWOptions Of(T* Object) {
    return TRWOptions(Object, [](void* O, bool Save) { (static_cast<T*>(O)->*Method)(Save); });
  }
  // A plain function taking Save.
  template <void (*Function)(bool)>
  [[nodiscard]] static TRWOptions Of() {
    return TRWOptions(nullptr, [](void*, bool Save) { Function(Save); });
  }

  void operator()(bool Save) const {
    if (FCode)
      FCode(FObject, Save);
  }
  // Whether there is code to call.
  [[nodiscard]] explicit operator bool() const { return FCode != nullptr; }
  [[nodiscard]] bool operator==(const TRWOptions& Other) const = default;
  // The number that names the routine in the log: its object, or its code for a function.
  [[nodiscard]] std::uintptr_t Id() const;

private:
  using TCode = void (*)(void*, bool);
  TRWOptions(void* Object, TCode Code) : FObject(Object), FCode(Code) {}

  void* FObject = nullptr;
  TCode FCode = nullptr;
};

// What RWEnum needs of an enumeration: its type name ("TWindowState") and the names of its
// values in value order (the values are 0 .. count - 1).
struct TEnumInfo {
  const char* TypeName;
  std::span<const char* const> ValueNames;
};

class TDIniFile : public TDFile {
public:
  // An object on FileName; nothing is read before the first access.
  explicit TDIniFile(std::string FileName = {});
  // Saves when the memory content is not on disk.
  ~TDIniFile() override;

  // --- Basic access ---

  // The value, or Default when the section or key is missing.
  [[nodiscard]] QString ReadString(const QString& Section, const QString& Ident,
                                   const QString& Default);
  // Sets the value, appending the section and the key when missing.
  void WriteString(const QString& Section, const QString& Ident, const QString& Value);
  // "1" or "0"; reading: the loose integer reading is not 0; missing or empty: Default.
  [[nodiscard]] bool ReadBool(const QString& Section, const QString& Ident, bool Default);
  void WriteBool(const QString& Section, const QString& Ident, bool Value);
  // Decimal integers, read loosely (see ReadNum below); missing or empty: Default.
  [[nodiscard]] std::int32_t ReadNum(const QString& Section, const QString& Ident,
                                     std::int32_t Default);
  [[nodiscard]] std::int64_t ReadNum(const QString& Section, const QString& Ident,
                                     std::int64_t Default);
  void WriteNum(const QString& Section, const QString& Ident, std::int32_t Value);
  void WriteNum(const QString& Section, const QString& Ident, std::int64_t Value);
  // A float through the expression reader in its machine form, within MinVal..MaxVal;
  // missing or empty: Default. A text that cannot be read is reported as a warning and gives
  // Default. Writing uses FloatToText in ofIO where that reads back as the same value, and
  // the shortest exact decimal form ("1e-20", "1e+30") where it does not.
  [[nodiscard]] long double ReadNum(const QString& Section, const QString& Ident,
                                    long double Default, long double MinVal = -1.1e4932L,
                                    long double MaxVal = 1.1e4932L);
  void WriteNum(const QString& Section, const QString& Ident, long double Value);
  // Dates ("2010-05-07"; 0 is written empty) and times of day ("12:30:05.5"); missing or
  // empty: Default.
  [[nodiscard]] TDateTime ReadDate(const QString& Section, const QString& Ident, TDateTime Default);
  void WriteDate(const QString& Section, const QString& Ident, TDateTime Value);
  [[nodiscard]] TDateTime ReadTime(const QString& Section, const QString& Ident, TDateTime Default);
  void WriteTime(const QString& Section, const QString& Ident, TDateTime Value);
  // Date, space, time of day; 0 is written empty. Reading: a missing key or "~" gives 0, an
  // empty value Default.
  [[nodiscard]] TDateTime ReadDateTime(const QString& Section, const QString& Ident,
                                       TDateTime Default);
  void WriteDateTime(const QString& Section, const QString& Ident, TDateTime Value);

  [[nodiscard]] bool SectionExists(const QString& Section);
  [[nodiscard]] bool ValueExists(const QString& Section, const QString& Ident);
  // Index of the first section of that name, or -1.
  [[nodiscard]] std::int32_t GetSectionIndex(const QString& Section);
  // Index of the first key of that name in the section, or -1 (also for a bad section index).
  [[nodiscard]] std::int32_t GetValueIndex(std::int32_t SectionIndex, const QString& Ident);
  // The first section of that name, or null. Valid until the next change.
  [[nodiscard]] const TIniSection* GetSection(const QString& Section);
  // The section's name; empty for an index out of range.
  [[nodiscard]] QString GetSectionName(std::int32_t SectionIndex);
  // The key's value; empty for indexes out of range.
  [[nodiscard]] QString GetKeyValue(std::int32_t SectionIndex, std::int32_t ValueIndex);
  // Append without looking for duplicates; return the new index (-1 for a bad section).
  std::int32_t AddSection(const QString& Section);
  std::int32_t AddValue(std::int32_t SectionIndex, const QString& Ident);
  // Remove all keys of the first such section; the section; the first such key. These
  // leave FileSaved as it is.
  void EmptySection(const QString& Section);
  void DeleteSection(const QString& Section);
  void DeleteValue(const QString& Section, const QString& Ident);
  // Strings := the section's keys as Name=Value lines.
  void ReadSection(const QString& Section, QStringList& Strings);

  // Reads the file (a non-empty FileName replaces FileName). A missing file gives an empty
  // object; a file that cannot be read leaves the object not in memory, so the next access
  // tries again.
  void LoadFromFile(const std::string& FileName = {});
  // Writes the content to FileName, which becomes FileName; the file is rewritten (atomically)
  // only when its text differs. Nothing is written while the file could not be read, or
  // when there is no file name.
  void SaveToFile(const std::string& FileName);
  // Drops all sections; the object counts as read and not saved.
  void FreeData();

  // Not Save: drops the content so that the next access reads the file again. Then calls
  // every registered routine with Save, in registration order. Save: then writes the file.
  void RW(bool Save) override;
  // Appends the routine and calls it at once with Save false; a routine without code is
  // ignored.
  void RegisterRW(const TRWOptions& RWOptions);
  // Calls the routine with Save true, then removes its first registration.
  void UnregisterRW(const TRWOptions& RWOptions);

  [[nodiscard]] bool FileSaved() const { return FFileSaved; }
  [[nodiscard]] bool InMemory() const { return FInMemory; }
  [[nodiscard]] std::int32_t SectionCount();

  // --- The RW family ---
  // Each reads (Save false) or writes (Save true) one value through a variable; when
  // reading, the variable's current value is the default.

  // Integers of up to 32 bits are read with 32-bit arithmetic and truncated to the
  // variable's width; unsigned 32-bit and 64-bit ones with 64-bit arithmetic.
  template <std::integral T>
  requires(!std::same_as<T, bool> && (sizeof(T) < 8 || std::is_signed_v<T>)) void RWNum(
      const QString& Section, const QString& Ident, T& Value, bool Save);
  // Floats; reading keeps them within the type's range.
  template <std::floating_point T>
  void RWNum(const QString& Section, const QString& Ident, T& Value, bool Save);
  void RWBool(const QString& Section, const QString& Ident, bool& Value, bool Save);
  // A byte Boolean: true is read as all bits set.
  void RWBool(const QString& Section, const QString& Ident, std::uint8_t& Value, bool Save);
  void RWDate(const QString& Section, const QString& Ident, TDateTime& Value, bool Save);
  void RWTime(const QString& Section, const QString& Ident, TDateTime& Value, bool Save);
  void RWDateTime(const QString& Section, const QString& Ident, TDateTime& Value, bool Save);
  // Key: the type's name without its leading "T"; value: the value's name (WindowState=
  // wsNormal). Reading compares names without regard to case; a text starting with a digit
  // that names no value is read as the value's number; anything else, and a number outside
  // the enumeration, leaves the variable.
  template <class E>
  requires std::is_enum_v<E>
  void RWEnum(const QString& Section, const TEnumInfo& Info, E& Value, bool Save) {
    auto number = static_cast<std::int32_t>(Value);
    RWEnumIndex(Section, Info, number, Save);
    Value = static_cast<E>(number);
  }
  // The enumeration's key: its type name without a leading "T".
  [[nodiscard]] static QString EnumKey(const TEnumInfo& Info);
  // X;Y, each part read as an integer.
  void RWPoint(const QString& Section, const QString& Ident, QPoint& Value, bool Save);
  void RWString(const QString& Section, const QString& Ident, QString& Value, bool Save);
  // A path, stored as its UTF-8 text.
  void RWFileName(const QString& Section, const QString& Ident, std::string& Value, bool Save);
  // Line breaks, tabs and backslashes stored as \r \n \t \\.
  void RWMultilineString(const QString& Section, const QString& Ident, QString& Value, bool Save);
  // "LineCount" and "Line0" .. "Line<n-1>". Saving deletes the Line keys a longer list left
  // behind; reading replaces the list when the section holds a LineCount.
  void RWStrings(const QString& Section, QStringList& Strings, bool Save);
  // Ident + "Count" and Ident + "0" .. Ident + "<n-1>". Reading empties the array and fills it
  // with exactly the stored names; saving deletes the keys a longer list left behind.
  void RWFileNames(const QString& Section, const QString& Ident, TFileNames& Values, bool Save);

  // The function forms: SaveVal is written and returned when saving, otherwise the value
  // read with DefVal as default is returned.
  [[nodiscard]] QString RWStringF(const QString& Section, const QString& Ident,
                                  const QString& SaveVal, const QString& DefVal, bool Save);
  [[nodiscard]] std::int32_t RWSGF(const QString& Section, const QString& Ident,
                                   std::int32_t SaveVal, std::int32_t DefVal, bool Save);
  [[nodiscard]] long double RWFGF(const QString& Section, const QString& Ident, long double SaveVal,
                                  long double DefVal, bool Save);
  [[nodiscard]] bool RWBGF(const QString& Section, const QString& Ident, bool SaveVal, bool DefVal,
                           bool Save);

private:
  // Loads the file when it is not in memory.
  void Need();
  // The lookups and appends without loading the file first.
  [[nodiscard]] std::int32_t SectionIndexOf(const QString& Section) const;
  [[nodiscard]] std::int32_t ValueIndexOf(std::int32_t SectionIndex, const QString& Ident) const;
  std::int32_t AppendSection(const QString& Section);
  std::int32_t AppendValue(std::int32_t SectionIndex, const QString& Ident);
  // Loads the file when needed; the key's value, or null when the section or key is missing.
  [[nodiscard]] QString* FindValue(const QString& Section, const QString& Ident);
  // The text of the whole file as it is saved.
  [[nodiscard]] QString BuildText() const;
  void RWEnumIndex(const QString& Section, const TEnumInfo& Info, std::int32_t& Value, bool Save);
  // Deletes Prefix + From, Prefix + (From + 1) ... while such keys exist.
  void DeleteNumberedKeys(const QString& Section, const QString& Prefix, std::int32_t From);
  // The precision of a float variable.
  enum TFloatWidth : std::uint8_t { fwSingle, fwDouble, fwExtended };
  void WriteFloat(const QString& Section, const QString& Ident, long double Value,
                  TFloatWidth Width);
  // A stored count, limited to 0 .. the number of keys of the section.
  [[nodiscard]] std::int32_t ReadCount(const QString& Section, const QString& Ident,
                                       std::int32_t Default);

  bool FInMemory = false;
  bool FFileSaved = true;
  std::int32_t FSectionCount = 0;
  std::vector<TIniSection> FSections;
  std::vector<TRWOptions> FRWList;
};

// The program's options file; null before start-up creates it and after shutdown frees it.
extern TDIniFile* MainIni;
// Creates MainIni on FileName (OptionsFileName when empty) unless it exists.
void InitializeMainIni(const std::string& FileName = {});
// Empties MainIni, then frees the object (which saves the file when needed).
void FinalizeMainIni();

// ---- Template members ----

template <std::integral T>
requires(!std::same_as<T, bool> && (sizeof(T) < 8 || std::is_signed_v<T>)) void TDIniFile::RWNum(
    const QString& Section, const QString& Ident, T& Value, bool Save) {
  if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
    if (Save)
      WriteNum(Section, Ident, static_cast<std::int32_t>(Value));
    else
      Value = static_cast<T>(ReadNum(Section, Ident, static_cast<std::int32_t>(Value)));
  } else {
    if (Save)
      WriteNum(Section, Ident, static_cast<std::int64_t>(Value));
    else
      Value = static_cast<T>(ReadNum(Section, Ident, static_cast<std::int64_t>(Value)));
  }
}

template <std::floating_point T>
void TDIniFile::RWNum(const QString& Section, const QString& Ident, T& Value, bool Save) {
  if (Save) {
    WriteFloat(Section, Ident, static_cast<long double>(Value),
               std::same_as<T, float>    ? fwSingle
               : std::same_as<T, double> ? fwDouble
                                         : fwExtended);
    return;
  }
  // A stored number beyond the type's range would not fit the variable.
  constexpr long double Limit = std::same_as<T, long double>
                                    ? 1.1e4932L
                                    : static_cast<long double>(std::numeric_limits<T>::max());
  Value = static_cast<T>(ReadNum(Section, Ident, static_cast<long double>(Value), -Limit, Limit));
}

} // namespace tallyra
