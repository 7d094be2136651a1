#pragma once

// Options tables: a group of settings declared once as an array of TOption rows, with the
// current values in a parallel array of TParam. From the table alone the values can be reset
// to their defaults and read from or written to one section of an options file.
//
// Callers may rely on:
// - Reading never leaves a value outside its option's range: a check value keeps only its
//   lowest bit, whole numbers, durations and colours are clamped into Minimum..Maximum.
// - A key missing from the file gives the option's default.
// - A row whose Typ lies beyond vsColor stops the whole operation with an exception
//   (EOptionError): "Invalid option visual style." when reading or writing, "Invalid option
//   type." for the default and comparison operations.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>

namespace tallyra {

class TDIniFile;

// The kind of an option and of its editor.
enum TVisualStyle : std::uint8_t {
  vsCheck,     // on/off, in Bool
  vsSpin,      // whole number, in Num
  vsFloat,     // floating-point number, in Float
  vsCombo,     // one of the tab-separated items of DefaultStr, in Num
  vsButton,    // an action, no value
  vsString,    // text, in Str
  vsFilename,  // file name, in Str
  vsDirectory, // folder, in Str
  vsStrings,   // text of several lines, in Str
  vsTime,      // duration in milliseconds, in Num
  vsColor,     // colour, in Num
  vsUnknown
};

// One row of an options table.
struct TOption {
  QString Name; // key in the options file; filled by InitOptionNames
  TVisualStyle Typ = vsCheck;
  std::uint8_t Reserved[3] = {};
  // 0 or 1 for vsCheck; the number for vsSpin, vsTime and vsColor; the whole-number default
  // of a vsFloat; for vsCombo the item index plus Minimum.
  std::int32_t Default = 0;
  std::int32_t Minimum = 0;
  std::int32_t Maximum = 0;
  // The default text of the text kinds; for vsCombo the items separated by tabs.
  QString DefaultStr;
};

// One current value. Num, Bool, ExNum, C and Float share one 8-byte place; which one is
// meant follows the option's kind (see TVisualStyle). A true Bool is stored as -1.
struct TParam {
  QString Str;
  union {
    std::int64_t ExNum = 0;
    std::int32_t Num;
    std::int32_t Bool;
    const char16_t* C;
    double Float;
  };
};

// The change handler of an options dialog: called with the index of one changed option.
using TOptionChanged = std::function<void(int OptionIndex)>;

// A malformed options table.
class EOptionError : public std::runtime_error {
public:
  explicit EOptionError(const char* Text) : std::runtime_error(Text) {}
};

// One row of a table as the tables are written: kind, default, limits and default text.
[[nodiscard]] TOption OptionRow(TVisualStyle Typ, std::int32_t Default, std::int32_t Minimum = 0,
                                std::int32_t Maximum = 0, const QString& DefaultStr = {});

// Names each option after its enumeration value without the two-letter prefix
// (EnumNames[i] names Options[i]); a vsColor option also gets the whole signed 32-bit range.
void InitOptionNames(std::span<const char* const> EnumNames, std::span<TOption> Options);

[[nodiscard]] bool IsDefault(const TOption& Option, const TParam& Param);
void SetDefault(const TOption& Option, TParam& Param);
// Params[i] := the default of Options[i], for the shorter of the two.
void SetDefaults(std::span<const TOption> Options, std::span<TParam> Params);
// The values of a table, each at its default.
template <std::size_t Count>
[[nodiscard]] std::array<TParam, Count> DefaultParams(const std::array<TOption, Count>& Options) {
  std::array<TParam, Count> params;
  SetDefaults(Options, params);
  return params;
}

// Reads (Save false) or writes (Save true) every value of the table in one section, each
// under its option's Name.
void RWOptionsTable(std::span<const TOption> Options, std::span<TParam> Params, bool Save,
                    const QString& Section, TDIniFile& IniFile);

// The stored text of a vsCombo value: the item at position Num, or the number when there is
// no such item.
[[nodiscard]] QString ParamToText(const TOption& Option, const TParam& Param);
// Num := the position of the first item equal to Text; else Text read as a whole-number
// expression ("." decimal, "," group separator) within Minimum..Maximum, the default where
// nothing can be read.
void TextToParam(const TOption& Option, const QString& Text, TParam& Param);

} // namespace tallyra
