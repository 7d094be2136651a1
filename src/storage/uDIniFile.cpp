/*
 * Keeps an options file in memory as ordered sections of keys and moves settings between it and
 * their owners. Access by section and name loads the file on first use through Need, and writing a
 * value changes only memory and clears FFileSaved. RW runs the registered routines: for a load it
 * drops the content so that they read afresh, for a save it lets them write and then stores the
 * whole text. The RW methods serve both directions, chosen by Save. The vectors can be longer than
 * their content; FSectionCount and KeyCount mark the part in use.
 */
#include "storage/uDIniFile.h"

#include "log/uLog.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"
#include "text/uEscape.h"
#include "text/uInputFormat.h"
#include "text/uOutputFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace tallyra {

namespace {

const QString LineCountKey = QStringLiteral("LineCount");
const QString LineKey = QStringLiteral("Line");
const QString CountKey = QStringLiteral("Count");

// The integer reading of the options file: every "," removed (1,024 is 1024), then blanks,
// signs and digits as StrToIntLoose reads them; no digit gives 0.
std::int64_t IniInteger(QString Text) {
  Text.remove(QLatin1Char(','));
  return StrToInt64Loose(Text);
}

std::int32_t IniInteger32(QString Text) {
  Text.remove(QLatin1Char(','));
  return StrToIntLoose(Text);
}

// The decimal form NumToText gives in ofIO, written directly: NumToText follows a
// temporarily changed NumericBase and writes the two extreme 64-bit values as a range
// message, and neither may reach the file.
QString IniNumber(std::int64_t Value) {
  return QString::number(Value);
}

// A line break inside a name or value would end its line early and turn the rest into keys
// or sections of their own; it is written as a space.
QString OneLine(const QString& Text) {
  if (!Text.contains(QLatin1Char('\r')) && !Text.contains(QLatin1Char('\n')))
    return Text;
  QString result = Text;
  // Each character is replaced by itself, so CR LF becomes two spaces.
  result.replace(QLatin1Char('\r'), QLatin1Char(' '));
  result.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return result;
}

// Closes the gap by moving the later entries down while the vector keeps its size. Erasing index 1
// of 4 moves entries 2 and 3 to places 1 and 2, lowers Count to 3 and resets place 3, so no old
// content stays behind the used part. Index must lie below Count; it is not checked here.
template <class T>
void EraseAt(std::vector<T>& Items, std::int32_t& Count, std::int32_t Index) {
  const auto first = Items.begin() + Index;
  std::move(first + 1, Items.begin() + Count, first);
  --Count;
  Items[static_cast<std::size_t>(Count)] = T{};
}

// The sections of a text in the options file's format, appended in file order.
void ParseText(const QString& Text, std::vector<TIniSection>& Sections, std::int32_t& Count) {
  TIniSection* current = nullptr;
  const qsizetype length = Text.size();
  qsizetype start = 0;
  while (start < length) {
    qsizetype end = start;
    while (end < length && Text[end] != QLatin1Char('\r') && Text[end] != QLatin1Char('\n'))
      ++end;
    // CR LF ends a line and leaves an empty one, which is skipped like every empty line.
    const QStringView line = QStringView(Text).sliced(start, end - start);
    start = end + 1;
    if (line.isEmpty())
      continue;
    if (line.front() == QLatin1Char('[')) {
      QStringView name = line.sliced(1);
      // The closing bracket may be missing: "[Sound" and "[Sound]" give the same name.
      if (name.endsWith(QLatin1Char(']')))
        name.chop(1);
      // A repeated header starts a second section of the same name. Both are kept and saved, but
      // searches by name stop at the first.
      TIniSection section;
      section.Name = name.toString();
      AppendGrow(Sections, Count, std::move(section));
      // Taken anew after each append, because a growing vector may move its sections. Adding keys
      // afterwards grows only the section's own list and leaves this pointer valid.
      current = &Sections[static_cast<std::size_t>(Count - 1)];
      continue;
    }
    // Keys ahead of the first header have no section to go to and are dropped.
    if (!current)
      continue;
    // Only the first "=" divides the line, so a=b=c gives the name a and the value b=c. A line
    // without one becomes a key with an empty value.
    const qsizetype equal = line.indexOf(QLatin1Char('='));
    TStringPair key;
    key.Name = (equal < 0 ? line : line.first(equal)).toString();
    if (equal >= 0)
      key.Value = line.sliced(equal + 1).toString();
    AppendGrow(current->Keys, current->KeyCount, std::move(key));
  }
}

// Owns the object behind MainIni, which is a plain pointer for everyone else.
std::unique_ptr<TDIniFile>& OwnedMainIni() {
  static std::unique_ptr<TDIniFile> ini;
  return ini;
}

} // namespace

TDIniFile* MainIni = nullptr;

// A second call changes nothing, even with another file name, until FinalizeMainIni has run.
void InitializeMainIni(const std::string& FileName) {
  if (MainIni)
    return;
  OwnedMainIni() = std::make_unique<TDIniFile>(FileName.empty() ? OptionsFileName : FileName);
  MainIni = OwnedMainIni().get();
}

void FinalizeMainIni() {
  // Cleared before the object goes, so that code running during its destructor, which may still
  // save, finds no main options object.
  MainIni = nullptr;
  OwnedMainIni().reset();
}

// A number for the log lines of RegisterRW and UnregisterRW. Two routines of one object share it,
// so it does not identify a single routine.
std::uintptr_t TRWOptions::Id() const {
  return FObject ? reinterpret_cast<std::uintptr_t>(FObject)
                 : reinterpret_cast<std::uintptr_t>(FCode);
}

TDIniFile::TDIniFile(std::string FileName) : TDFile(std::move(FileName)) {}

// The timer stops first so that no tick can start a save during destruction. What is unsaved is
// then written as it stands in memory; the registered routines are not asked again, so an owner
// has to unregister earlier to get its last values in.
TDIniFile::~TDIniFile() {
  StopTimer();
  if (!FFileSaved)
    SaveToFile(FFileName);
}

// ---- Storage ----

void TDIniFile::Need() {
  // The flag decides and not the number of sections, since a loaded file may have none.
  if (!FInMemory)
    LoadFromFile();
}

std::int32_t TDIniFile::SectionCount() {
  Need();
  return FSectionCount;
}

// Compares names exactly, case included. It does not load the file, so callers run Need first.
std::int32_t TDIniFile::SectionIndexOf(const QString& Section) const {
  for (std::int32_t i = 0; i < FSectionCount; ++i)
    if (FSections[static_cast<std::size_t>(i)].Name == Section)
      return i;
  return -1;
}

// A section index of -1 is accepted and gives -1, which lets callers chain the two searches
// without a check in between, as FindValue does.
std::int32_t TDIniFile::ValueIndexOf(std::int32_t SectionIndex, const QString& Ident) const {
  if (SectionIndex < 0 || SectionIndex >= FSectionCount)
    return -1;
  const TIniSection& section = FSections[static_cast<std::size_t>(SectionIndex)];
  for (std::int32_t i = 0; i < section.KeyCount; ++i)
    if (section.Keys[static_cast<std::size_t>(i)].Name == Ident)
      return i;
  return -1;
}

std::int32_t TDIniFile::GetSectionIndex(const QString& Section) {
  Need();
  return SectionIndexOf(Section);
}

std::int32_t TDIniFile::GetValueIndex(std::int32_t SectionIndex, const QString& Ident) {
  Need();
  return ValueIndexOf(SectionIndex, Ident);
}

// The pointer leads into FSections and must not be kept across anything that adds or deletes
// sections or loads the file again.
const TIniSection* TDIniFile::GetSection(const QString& Section) {
  const std::int32_t index = GetSectionIndex(Section);
  return index < 0 ? nullptr : &FSections[static_cast<std::size_t>(index)];
}

QString TDIniFile::GetSectionName(std::int32_t SectionIndex) {
  Need();
  if (SectionIndex < 0 || SectionIndex >= FSectionCount)
    return {};
  return FSections[static_cast<std::size_t>(SectionIndex)].Name;
}

QString TDIniFile::GetKeyValue(std::int32_t SectionIndex, std::int32_t ValueIndex) {
  Need();
  if (SectionIndex < 0 || SectionIndex >= FSectionCount)
    return {};
  const TIniSection& section = FSections[static_cast<std::size_t>(SectionIndex)];
  if (ValueIndex < 0 || ValueIndex >= section.KeyCount)
    return {};
  return section.Keys[static_cast<std::size_t>(ValueIndex)].Value;
}

// Null means the key is missing, while a key without a value gives a pointer to an empty string;
// several readers treat these two cases differently. The pointer holds only until sections or keys
// are added, deleted or loaded.
QString* TDIniFile::FindValue(const QString& Section, const QString& Ident) {
  Need();
  const std::int32_t sectionIndex = SectionIndexOf(Section);
  const std::int32_t valueIndex = ValueIndexOf(sectionIndex, Ident);
  if (valueIndex < 0)
    return nullptr;
  return &FSections[static_cast<std::size_t>(sectionIndex)]
              .Keys[static_cast<std::size_t>(valueIndex)]
              .Value;
}

bool TDIniFile::SectionExists(const QString& Section) {
  return GetSectionIndex(Section) >= 0;
}

bool TDIniFile::ValueExists(const QString& Section, const QString& Ident) {
  return FindValue(Section, Ident) != nullptr;
}

// Does not look for an existing section of that name; WriteString searches before it appends.
std::int32_t TDIniFile::AppendSection(const QString& Section) {
  TIniSection section;
  section.Name = Section;
  AppendGrow(FSections, FSectionCount, std::move(section));
  return FSectionCount - 1;
}

std::int32_t TDIniFile::AppendValue(std::int32_t SectionIndex, const QString& Ident) {
  if (SectionIndex < 0 || SectionIndex >= FSectionCount)
    return -1;
  TIniSection& section = FSections[static_cast<std::size_t>(SectionIndex)];
  AppendGrow(section.Keys, section.KeyCount, TStringPair{Ident, {}});
  return section.KeyCount - 1;
}

std::int32_t TDIniFile::AddSection(const QString& Section) {
  // Loading comes first so that the new section gets an index behind those of the file.
  Need();
  return AppendSection(Section);
}

std::int32_t TDIniFile::AddValue(std::int32_t SectionIndex, const QString& Ident) {
  Need();
  return AppendValue(SectionIndex, Ident);
}

// The section itself stays, so its header keeps its place in the saved text.
void TDIniFile::EmptySection(const QString& Section) {
  const std::int32_t index = GetSectionIndex(Section);
  if (index < 0)
    return;
  TIniSection& section = FSections[static_cast<std::size_t>(index)];
  section.Keys.clear();
  section.KeyCount = 0;
}

// Removes the first section of that name. If the file holds a second one, later searches find that
// one instead.
void TDIniFile::DeleteSection(const QString& Section) {
  const std::int32_t index = GetSectionIndex(Section);
  if (index >= 0)
    EraseAt(FSections, FSectionCount, index);
}

void TDIniFile::DeleteValue(const QString& Section, const QString& Ident) {
  Need();
  const std::int32_t sectionIndex = SectionIndexOf(Section);
  const std::int32_t valueIndex = ValueIndexOf(sectionIndex, Ident);
  if (valueIndex < 0)
    return;
  TIniSection& section = FSections[static_cast<std::size_t>(sectionIndex)];
  EraseAt(section.Keys, section.KeyCount, valueIndex);
}

void TDIniFile::ReadSection(const QString& Section, QStringList& Strings) {
  Strings.clear();
  const TIniSection* section = GetSection(Section);
  if (!section)
    return;
  for (std::int32_t i = 0; i < section->KeyCount; ++i) {
    const TStringPair& key = section->Keys[static_cast<std::size_t>(i)];
    Strings << key.Name + QLatin1Char('=') + key.Value;
  }
}

// ---- Strings and numbers ----

QString TDIniFile::ReadString(const QString& Section, const QString& Ident,
                              const QString& Default) {
  // A key that is present but empty gives the empty string here; Default stands in only for a
  // missing key.
  const QString* value = FindValue(Section, Ident);
  return value ? *value : Default;
}

// The typed writers end here. A missing section or key is appended, so existing ones keep their
// order, and the value reaches the disk only with the next SaveToFile. Once the section exists
// AppendValue cannot fail, which is why the indices are used unchecked.
void TDIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
  Need();
  std::int32_t sectionIndex = SectionIndexOf(Section);
  if (sectionIndex < 0)
    sectionIndex = AppendSection(Section);
  std::int32_t valueIndex = ValueIndexOf(sectionIndex, Ident);
  if (valueIndex < 0)
    valueIndex = AppendValue(sectionIndex, Ident);
  FSections[static_cast<std::size_t>(sectionIndex)]
      .Keys[static_cast<std::size_t>(valueIndex)]
      .Value = Value;
  FFileSaved = false;
}

bool TDIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) {
  const QString* value = FindValue(Section, Ident);
  if (!value || value->isEmpty())
    return Default;
  // Any number other than 0 counts as true. A word without digits reads as 0 and so as false, even
  // "true".
  return IniInteger(*value) != 0;
}

void TDIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::int32_t TDIniFile::ReadNum(const QString& Section, const QString& Ident,
                                std::int32_t Default) {
  const QString* value = FindValue(Section, Ident);
  if (!value || value->isEmpty())
    return Default;
  return IniInteger32(*value);
}

std::int64_t TDIniFile::ReadNum(const QString& Section, const QString& Ident,
                                std::int64_t Default) {
  const QString* value = FindValue(Section, Ident);
  if (!value || value->isEmpty())
    return Default;
  return IniInteger(*value);
}

void TDIniFile::WriteNum(const QString& Section, const QString& Ident, std::int32_t Value) {
  WriteString(Section, Ident, IniNumber(Value));
}

void TDIniFile::WriteNum(const QString& Section, const QString& Ident, std::int64_t Value) {
  WriteString(Section, Ident, IniNumber(Value));
}

// The expression reader raises its conversion error when it is given no message list. A
// hand-edited value must not end the owner's reading (or the program, when the read runs in
// the event loop), so the error is reported and the default stays.
long double TDIniFile::ReadNum(const QString& Section, const QString& Ident, long double Default,
                               long double MinVal, long double MaxVal) {
  const QString* value = FindValue(Section, Ident);
  if (!value || value->isEmpty())
    return Default;
  // The warning below uses this copy and so does not depend on the entry that value points into.
  const QString text = *value;
  try {
    return StrToValF(text, ifIO, nullptr, MinVal, Default, MaxVal);
  } catch (const EConvertError& E) {
    Warning(QStringLiteral("The value %1 of %2 in section %3 of the options file is not a "
                           "number; the default is used.\n%4"),
            {text, Ident, Section, E.Text()});
    return Default;
  }
}

// The width of the caller's variable is not known here, so the text has to preserve the full long
// double.
void TDIniFile::WriteNum(const QString& Section, const QString& Ident, long double Value) {
  WriteFloat(Section, Ident, Value, fwExtended);
}

// FloatToText writes at most 18 significant digits, gives "0" for values below about 1e-18
// and a range message from 2^63 on. Where its text does not read back as the variable's
// value, the shortest decimal text that does is written instead.
void TDIniFile::WriteFloat(const QString& Section, const QString& Ident, long double Value,
                           TFloatWidth Width) {
  const QString text = FloatToText(Value, ofIO);
  TParserMessages messages;
  // With a message list given, a text that cannot be read back is counted in messages instead of
  // raising an error.
  const long double read = StrToValF(text, ifIO, &messages, -1.1e4932L, 0, 1.1e4932L);
  bool same = messages.Count() == 0;
  // The comparison uses the width of the variable, since a float needs only a text that rounds to
  // the same float. The range test comes first because converting a long double beyond the
  // target's range is undefined. A NaN equals nothing and therefore goes on to to_chars.
  if (same && Width == fwSingle)
    same = std::fabs(read) <= std::numeric_limits<float>::max() &&
           static_cast<float>(read) == static_cast<float>(Value);
  else if (same && Width == fwDouble)
    same = std::fabs(read) <= std::numeric_limits<double>::max() &&
           static_cast<double>(read) == static_cast<double>(Value);
  else if (same)
    same = read == Value;
  if (same) {
    WriteString(Section, Ident, text);
    return;
  }
  // Without a precision, to_chars gives the shortest text that reads back exactly. For an extended
  // 1e-20, FloatToText gives "0", which reads back as a different value, so 1e-20 is written here.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value);
  WriteString(
      Section, Ident,
      QString::fromLatin1(buffer.data(), static_cast<qsizetype>(result.ptr - buffer.data())));
}

// ---- Dates and times ----

TDateTime TDIniFile::ReadDate(const QString& Section, const QString& Ident, TDateTime Default) {
  const QString* value = FindValue(Section, Ident);
  if (!value || value->isEmpty())
    return Default;
  return StrToDateI(*value, ifIO);
}

void TDIniFile::WriteDate(const QString& Section, const QString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToText(Value, ofIO));
}

TDateTime TDIniFile::ReadTime(const QString& Section, const QString& Ident, TDateTime Default) {
  const QString* value = FindValue(Section, Ident);
  if (!value || value->isEmpty())
    return Default;
  return StrToTimeI(*value, ifIO);
}

void TDIniFile::WriteTime(const QString& Section, const QString& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToText(Value, -3, ofIO));
}

TDateTime TDIniFile::ReadDateTime(const QString& Section, const QString& Ident, TDateTime Default) {
  const QString* value = FindValue(Section, Ident);
  // A missing key and the text "~" both give 0. Default stands in only for an empty value, unlike
  // in ReadDate and ReadTime, where it also covers a missing key.
  if (!value || *value == QLatin1String("~"))
    return 0;
  if (value->isEmpty())
    return Default;
  return StrToDateTimeI(*value, ifIO);
}

void TDIniFile::WriteDateTime(const QString& Section, const QString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToText(Value, -3, ofIO));
}

// ---- Loading and saving ----

void TDIniFile::LoadFromFile(const std::string& FileName) {
  if (!FileName.empty())
    FFileName = FileName;
  // A file that does not exist yet counts as loaded and saved, so Need does not look for it at
  // each access.
  if (FFileName.empty() || !FileExistsExpanded(FFileName)) {
    FInMemory = true;
    FFileSaved = true;
    return;
  }
  QString text;
  // FInMemory is left as it is. While it is false, the next access tries to read again and
  // SaveToFile writes nothing.
  if (!ReadFileText(FFileName, text))
    return;
  std::vector<TIniSection> sections;
  std::int32_t count = 0;
  ParseText(text, sections, count);
  // Values written while the file could not be read stay on top of its content (and are
  // not yet on disk).
  std::vector<TIniSection> written = std::move(FSections);
  const std::int32_t writtenCount = FSectionCount;
  FSections = std::move(sections);
  FSectionCount = count;
  // Must be set before the loop below: WriteString calls Need, which would start another load
  // while this is false.
  FInMemory = true;
  FFileSaved = true;
  // If the file holds a=1 and b=2 and b=3 was written meanwhile, the result is a=1 and b=3.
  // WriteString clears FFileSaved again, so the merged content counts as unsaved.
  for (std::int32_t s = 0; s < writtenCount; ++s) {
    const TIniSection& section = written[static_cast<std::size_t>(s)];
    for (std::int32_t k = 0; k < section.KeyCount; ++k) {
      const TStringPair& key = section.Keys[static_cast<std::size_t>(k)];
      WriteString(section.Name, key.Name, key.Value);
    }
  }
}

// The text opens with an empty line and has one between sections; ParseText skips both when it
// reads the file back.
QString TDIniFile::BuildText() const {
  const QString lineEnd = QStringLiteral("\r\n");
  QString text = lineEnd;
  for (std::int32_t s = 0; s < FSectionCount; ++s) {
    const TIniSection& section = FSections[static_cast<std::size_t>(s)];
    if (s > 0)
      text += lineEnd;
    text += QLatin1Char('[') + OneLine(section.Name) + QLatin1Char(']') + lineEnd;
    for (std::int32_t k = 0; k < section.KeyCount; ++k) {
      const TStringPair& key = section.Keys[static_cast<std::size_t>(k)];
      text += OneLine(key.Name) + QLatin1Char('=') + OneLine(key.Value) + lineEnd;
    }
  }
  return text;
}

// A content that could not be read is never written over: the keys the program does not
// know would be lost.
void TDIniFile::SaveToFile(const std::string& FileName) {
  // Comes before the name changes, so that saving under a new name stores the content of the old
  // file and does not load the new one.
  Need();
  if (!FileName.empty())
    FFileName = FileName;
  if (!FInMemory || FFileName.empty())
    return;
  // A failed write leaves the content marked as unsaved, and the destructor then tries once more.
  FFileSaved = WriteFileText(FFileName, BuildText(), false, fcUTF8);
}

// Leaves an empty content that counts as loaded and unsaved. Need will not bring the file back
// after this, and a save would write a text without sections; RW clears FInMemory afterwards
// because it wants the file read again.
void TDIniFile::FreeData() {
  FSections.clear();
  FSectionCount = 0;
  FInMemory = true;
  FFileSaved = false;
}

// ---- Settings owners ----

void TDIniFile::RW(bool Save) {
  if (!Save) {
    // The old values have to go first, because LoadFromFile lays whatever FSections still holds
    // over the content of the file. With FInMemory false, the first read by a routine then loads
    // it.
    FreeData();
    FInMemory = false;
  }
  // By index and by copy: a routine may register or unregister others while it runs.
  for (std::size_t i = 0; i < FRWList.size(); ++i) {
    const TRWOptions routine = FRWList[i];
    routine(Save);
  }
  // The routines above fill only the memory, so the file is written once, after they have run.
  if (Save)
    SaveToFile(FFileName);
}

void TDIniFile::RegisterRW(const TRWOptions& RWOptions) {
  if (!RWOptions)
    return;
  MainLogAdd(QStringLiteral("RegisterRW ") + QString::number(RWOptions.Id()), mlDebug);
  FRWList.push_back(RWOptions);
  // The new routine reads at once, so its owner has the stored settings when this returns and need
  // not wait for the next RW(false).
  RWOptions(false);
}

void TDIniFile::UnregisterRW(const TRWOptions& RWOptions) {
  MainLogAdd(QStringLiteral("UnregisterRW ") + QString::number(RWOptions.Id()), mlDebug);
  // The owner's last values are put into memory before its routine leaves the list; the disk gets
  // them with the next save. The call is made even if the routine is not found in the list.
  RWOptions(true);
  const auto found = std::find(FRWList.begin(), FRWList.end(), RWOptions);
  if (found != FRWList.end())
    FRWList.erase(found);
}

// ---- The RW family ----

void TDIniFile::RWBool(const QString& Section, const QString& Ident, bool& Value, bool Save) {
  if (Save)
    WriteBool(Section, Ident, Value);
  else
    Value = ReadBool(Section, Ident, Value);
}

// For byte variables in which true is 0xFF. Any nonzero byte is saved as 1, so a 5 comes back as
// 255. A missing or empty key leaves the variable alone.
void TDIniFile::RWBool(const QString& Section, const QString& Ident, std::uint8_t& Value,
                       bool Save) {
  if (Save) {
    WriteBool(Section, Ident, Value != 0);
    return;
  }
  const QString* value = FindValue(Section, Ident);
  if (value && !value->isEmpty())
    Value = IniInteger(*value) != 0 ? 0xFF : 0;
}

void TDIniFile::RWDate(const QString& Section, const QString& Ident, TDateTime& Value, bool Save) {
  if (Save)
    WriteDate(Section, Ident, Value);
  else
    Value = ReadDate(Section, Ident, Value);
}

void TDIniFile::RWTime(const QString& Section, const QString& Ident, TDateTime& Value, bool Save) {
  if (Save)
    WriteTime(Section, Ident, Value);
  else
    Value = ReadTime(Section, Ident, Value);
}

void TDIniFile::RWDateTime(const QString& Section, const QString& Ident, TDateTime& Value,
                           bool Save) {
  if (Save)
    WriteDateTime(Section, Ident, Value);
  else
    Value = ReadDateTime(Section, Ident, Value);
}

// Takes one leading "T" off the type name, so TTextSize gives the key TextSize.
QString TDIniFile::EnumKey(const TEnumInfo& Info) {
  QString key = QString::fromLatin1(Info.TypeName);
  if (key.startsWith(QLatin1Char('T')))
    key.remove(0, 1);
  return key;
}

// A number outside the enumeration is never stored into the variable: code indexes tables
// by these values.
void TDIniFile::RWEnumIndex(const QString& Section, const TEnumInfo& Info, std::int32_t& Value,
                            bool Save) {
  const QString key = EnumKey(Info);
  const auto count = static_cast<std::int32_t>(Info.ValueNames.size());
  if (Save) {
    // The name is saved when there is one; an index outside the enumeration is written as its
    // number.
    WriteString(Section, key,
                Value >= 0 && Value < count
                    ? QString::fromLatin1(Info.ValueNames[static_cast<std::size_t>(Value)])
                    : IniNumber(Value));
    return;
  }
  const QString* value = FindValue(Section, key);
  if (!value || value->isEmpty())
    return;
  // Names are tried before numbers and without regard to case. With the names Low and High, "HIGH"
  // and "1" both give 1, while "7" leaves Value as it was.
  for (std::int32_t i = 0; i < count; ++i)
    if (value->compare(QLatin1String(Info.ValueNames[static_cast<std::size_t>(i)]),
                       Qt::CaseInsensitive) == 0) {
      Value = i;
      return;
    }
  // An unknown name would otherwise read as 0 and select the first value. This also turns away
  // signed numbers such as "-1".
  if (!value->front().isDigit())
    return;
  const std::int64_t number = IniInteger(*value);
  if (number >= 0 && number < count)
    Value = static_cast<std::int32_t>(number);
}

void TDIniFile::RWPoint(const QString& Section, const QString& Ident, QPoint& Value, bool Save) {
  if (Save) {
    WriteString(Section, Ident, IniNumber(Value.x()) + QLatin1Char(';') + IniNumber(Value.y()));
    return;
  }
  const QString* value = FindValue(Section, Ident);
  if (!value || value->isEmpty())
    return;
  // The parts are split at ";" because "," may occur inside a number: "1,024;768" gives 1024 and
  // 768. A missing part keeps its coordinate, so "10" or "10;" changes only x and ";20" only y.
  const qsizetype split = value->indexOf(QLatin1Char(';'));
  const QString x = split < 0 ? *value : value->left(split);
  const QString y = split < 0 ? QString() : value->mid(split + 1);
  if (!x.isEmpty())
    Value.setX(IniInteger32(x));
  if (!y.isEmpty())
    Value.setY(IniInteger32(y));
}

void TDIniFile::RWString(const QString& Section, const QString& Ident, QString& Value, bool Save) {
  if (Save)
    WriteString(Section, Ident, Value);
  else
    Value = ReadString(Section, Ident, Value);
}

void TDIniFile::RWFileName(const QString& Section, const QString& Ident, std::string& Value,
                           bool Save) {
  if (Save) {
    WriteString(Section, Ident, QString::fromStdString(Value));
    return;
  }
  // An empty value in the file clears the name; only a missing key keeps the current one.
  if (const QString* value = FindValue(Section, Ident))
    Value = value->toStdString();
}

void TDIniFile::RWMultilineString(const QString& Section, const QString& Ident, QString& Value,
                                  bool Save) {
  if (Save) {
    // Line breaks have to be escaped before they are stored, since BuildText turns raw ones into
    // spaces.
    WriteString(Section, Ident, AddEscapes(Value, true));
    return;
  }
  if (const QString* value = FindValue(Section, Ident))
    Value = RemoveEscapes(*value);
}

std::int32_t TDIniFile::ReadCount(const QString& Section, const QString& Ident,
                                  std::int32_t Default) {
  // Gives the number of entries a stored list may have. Default is returned unclamped when the
  // count is missing or empty.
  const QString* value = FindValue(Section, Ident);
  if (!value || value->isEmpty())
    return Default;
  // No list holds more entries than its section holds keys; a damaged count must not make
  // the owner allocate millions of entries.
  const std::int64_t count = IniInteger(*value);
  // The section is certain to be found, because FindValue has just found a key in it.
  const TIniSection& section = FSections[static_cast<std::size_t>(SectionIndexOf(Section))];
  // In a section of 4 keys, a count of 5000000 becomes 4 and a count of -2 becomes 0.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, section.KeyCount));
}

// Removes what an earlier, longer list left behind. Saving 2 lines over 4 calls this with From 2
// and deletes Line2 and Line3. It stops at the first number that is missing, so entries beyond a
// gap stay.
void TDIniFile::DeleteNumberedKeys(const QString& Section, const QString& Prefix,
                                   std::int32_t From) {
  for (std::int32_t i = From; ValueExists(Section, Prefix + QString::number(i)); ++i)
    DeleteValue(Section, Prefix + QString::number(i));
}

// Reading replaces the list instead of appending to it, so that a reload does not repeat
// the lines; a line missing from the file keeps the list's line of that index.
void TDIniFile::RWStrings(const QString& Section, QStringList& Strings, bool Save) {
  if (Save) {
    const auto count = static_cast<std::int32_t>(Strings.size());
    WriteNum(Section, LineCountKey, count);
    for (std::int32_t i = 0; i < count; ++i)
      WriteString(Section, LineKey + QString::number(i), Strings.at(i));
    DeleteNumberedKeys(Section, LineKey, count);
    return;
  }
  // With no count in the file the current size is used, so a list that was never saved comes back
  // unchanged.
  const std::int32_t count =
      ReadCount(Section, LineCountKey, static_cast<std::int32_t>(Strings.size()));
  QStringList lines;
  lines.reserve(count);
  for (std::int32_t i = 0; i < count; ++i)
    lines << ReadString(Section, LineKey + QString::number(i),
                        i < Strings.size() ? Strings.at(i) : QString());
  Strings = std::move(lines);
}

void TDIniFile::RWFileNames(const QString& Section, const QString& Ident, TFileNames& Values,
                            bool Save) {
  if (Save) {
    const auto count = static_cast<std::int32_t>(Values.size());
    // For the Ident Recent and two names the keys are RecentCount, Recent0 and Recent1.
    WriteNum(Section, Ident + CountKey, count);
    for (std::int32_t i = 0; i < count; ++i)
      WriteString(Section, Ident + QString::number(i),
                  QString::fromStdString(Values[static_cast<std::size_t>(i)]));
    DeleteNumberedKeys(Section, Ident, count);
    return;
  }
  // A missing count gives an empty list here, whereas RWStrings keeps the current one.
  const std::int32_t count = ReadCount(Section, Ident + CountKey, 0);
  Values.assign(static_cast<std::size_t>(count), std::string());
  for (std::int32_t i = 0; i < count; ++i)
    Values[static_cast<std::size_t>(i)] =
        ReadString(Section, Ident + QString::number(i), QString()).toStdString();
}

// Returns the setting instead of changing a variable, for owners that keep it elsewhere, for
// example behind a setter. Loading gives the stored value or DefVal; saving writes SaveVal and
// hands it back, so the caller can assign the result in both cases. The three methods below work
// the same way for other types.
QString TDIniFile::RWStringF(const QString& Section, const QString& Ident, const QString& SaveVal,
                             const QString& DefVal, bool Save) {
  if (!Save)
    return ReadString(Section, Ident, DefVal);
  WriteString(Section, Ident, SaveVal);
  return SaveVal;
}

std::int32_t TDIniFile::RWSGF(const QString& Section, const QString& Ident, std::int32_t SaveVal,
                              std::int32_t DefVal, bool Save) {
  // An empty value also gives DefVal here, while RWStringF returns it as an empty string.
  if (!Save)
    return ReadNum(Section, Ident, DefVal);
  WriteNum(Section, Ident, SaveVal);
  return SaveVal;
}

long double TDIniFile::RWFGF(const QString& Section, const QString& Ident, long double SaveVal,
                             long double DefVal, bool Save) {
  // Text that is not a number gives DefVal too, with a warning from ReadNum.
  if (!Save)
    return ReadNum(Section, Ident, DefVal);
  WriteNum(Section, Ident, SaveVal);
  return SaveVal;
}

bool TDIniFile::RWBGF(const QString& Section, const QString& Ident, bool SaveVal, bool DefVal,
                      bool Save) {
  if (!Save)
    return ReadBool(Section, Ident, DefVal);
  WriteBool(Section, Ident, SaveVal);
  return SaveVal;
}

} // namespace tallyra
