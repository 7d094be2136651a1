/*
 * Treats settings as rows of a table, where the row's Typ decides which member of TParam's union,
 * or its Str, is used. InitOptionNames has to run before RWOptionsTable, because the names it
 * fills in are the keys in the options file. Loading puts the default in place first and then lets
 * the file override it, while combos go through text in both directions. Functions that take two
 * spans stop at the end of the shorter one.
 */
#include "app/uOptions.h"

#include "log/uParserMsg.h"
#include "storage/uDIniFile.h"
#include "text/uInputFormat.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace tallyra {

namespace {

bool IsTextKind(TVisualStyle Typ) {
  return Typ == vsString || Typ == vsFilename || Typ == vsDirectory || Typ == vsStrings;
}

// The items of a vsCombo: DefaultStr split at tabs; an empty DefaultStr has none.
QStringList ComboItems(const TOption& Option) {
  // Splitting an empty text would give one empty item, and an empty stored text would then match
  // item 0.
  if (Option.DefaultStr.isEmpty())
    return {};
  return Option.DefaultStr.split(QLatin1Char('\t'));
}

// Called before the switches in IsDefault and SetDefault, so that their default branches can take
// any kind that is not text as a number in Num.
void CheckType(const TOption& Option) {
  if (Option.Typ > vsColor)
    throw EOptionError("Invalid option type.");
}

} // namespace

TOption OptionRow(TVisualStyle Typ, std::int32_t Default, std::int32_t Minimum,
                  std::int32_t Maximum, const QString& DefaultStr) {
  TOption option;
  option.Typ = Typ;
  option.Default = Default;
  option.Minimum = Minimum;
  option.Maximum = Maximum;
  option.DefaultStr = DefaultStr;
  return option;
}

void InitOptionNames(std::span<const char* const> EnumNames, std::span<TOption> Options) {
  const std::size_t count = std::min(EnumNames.size(), Options.size());
  for (std::size_t i = 0; i < count; ++i) {
    const QString name = QString::fromLatin1(EnumNames[i]);
    // Drops the two-letter prefix: "xyVolume" becomes "Volume".
    Options[i].Name = name.mid(2);
    // OptionRow leaves both limits at 0 unless told otherwise, and the clamp on loading would then
    // turn a colour into 0.
    if (Options[i].Typ == vsColor) {
      Options[i].Minimum = std::numeric_limits<std::int32_t>::min();
      Options[i].Maximum = std::numeric_limits<std::int32_t>::max();
    }
  }
}

bool IsDefault(const TOption& Option, const TParam& Param) {
  CheckType(Option);
  switch (Option.Typ) {
  case vsCheck:
    // Compared as on or off, since on may be held as -1 (SetDefault) or 1 (after loading).
    return (Param.Bool != 0) == (Option.Default != 0);
  case vsFloat:
    return Param.Float == static_cast<double>(Option.Default);
  case vsButton:
    // A button has no value that could differ.
    return true;
  default:
    if (IsTextKind(Option.Typ))
      return Param.Str == Option.DefaultStr;
    return Param.Num == Option.Default;
  }
}

void SetDefault(const TOption& Option, TParam& Param) {
  CheckType(Option);
  switch (Option.Typ) {
  case vsCheck:
    Param.Bool = Option.Default != 0 ? -1 : 0;
    break;
  case vsFloat:
    Param.Float = Option.Default;
    break;
  case vsButton:
    break;
  default:
    if (IsTextKind(Option.Typ))
      Param.Str = Option.DefaultStr;
    else
      Param.Num = Option.Default;
  }
}

void SetDefaults(std::span<const TOption> Options, std::span<TParam> Params) {
  const std::size_t count = std::min(Options.size(), Params.size());
  for (std::size_t i = 0; i < count; ++i)
    SetDefault(Options[i], Params[i]);
}

void RWOptionsTable(std::span<const TOption> Options, std::span<TParam> Params, bool Save,
                    const QString& Section, TDIniFile& IniFile) {
  const std::size_t count = std::min(Options.size(), Params.size());
  for (std::size_t i = 0; i < count; ++i) {
    const TOption& option = Options[i];
    TParam& param = Params[i];
    switch (option.Typ) {
    case vsCheck:
    case vsSpin:
    case vsTime:
    case vsColor:
      // The default must be in place before the read, so that a missing key leaves it there.
      if (!Save)
        param.Num = option.Default;
      IniFile.RWNum(Section, option.Name, param.Num, Save);
      if (!Save) {
        // The lowest bit decides: a stored -1 becomes 1, a stored 2 becomes 0. For the other kinds
        // the inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires; Minimum 5 with Maximum 0 gives 5.
        if (option.Typ == vsCheck)
          param.Num &= 1;
        else
          param.Num =
              std::clamp(param.Num, option.Minimum, std::max(option.Minimum, option.Maximum));
      }
      break;
    case vsFloat:
      if (!Save)
        param.Float = option.Default;
      IniFile.RWNum(Section, option.Name, param.Float, Save);
      break;
    case vsCombo:
      // Saved as the item's text rather than its position, so a choice survives a reordering of
      // the items in DefaultStr.
      if (Save)
        IniFile.WriteString(Section, option.Name, ParamToText(option, param));
      else
        TextToParam(option, IniFile.ReadString(Section, option.Name, QString()), param);
      break;
    case vsButton:
      break;
    case vsString:
    case vsFilename:
    case vsDirectory:
      if (!Save)
        param.Str = option.DefaultStr;
      IniFile.RWString(Section, option.Name, param.Str, Save);
      break;
    case vsStrings:
      if (!Save)
        param.Str = option.DefaultStr;
      IniFile.RWMultilineString(Section, option.Name, param.Str, Save);
      break;
    default:
      // The rows are not checked in advance: those before the bad one have already been read or
      // written when this is thrown.
      throw EOptionError("Invalid option visual style.");
    }
  }
}

QString ParamToText(const TOption& Option, const TParam& Param) {
  const QStringList items = ComboItems(Option);
  // With the items "Low" and "High", Num 1 gives "High" and Num 5 gives "5".
  if (Param.Num >= 0 && Param.Num < items.size())
    return items.at(Param.Num);
  return QString::number(Param.Num);
}

void TextToParam(const TOption& Option, const QString& Text, TParam& Param) {
  const QStringList items = ComboItems(Option);
  const qsizetype index = items.indexOf(Text);
  // An item wins over a number: if the first item is the text "2", then "2" gives position 0. The
  // match is exact, including upper and lower case.
  if (index >= 0) {
    Param.Num = static_cast<std::int32_t>(index);
    return;
  }
  // A list takes the reader's complaints, so that a stray text gives the default instead of
  // an exception in the middle of reading the options file.
  TParserMessages messages;
  Param.Num = StrToValI(Text, ifIO, Option.Minimum, Option.Default,
                        std::max(Option.Minimum, Option.Maximum), 1, &messages);
}

} // namespace tallyra
