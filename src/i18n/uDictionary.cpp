#include "i18n/uDictionary.h"

#include "common/uSorts.h"
#include "storage/uCSVFile.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "text/uOutputFormat.h"
#include "text/uStrings.h"

#include <QStringView>

#include <algorithm>
#include <utility>

namespace tallyra {

TDictionary* Dictionary = nullptr;

namespace {

const QString EnglishName = QStringLiteral("English");

QString AsciiUpper(const QString& S) {
  QString result = S;
  for (QChar& c : result)
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - (u'a' - u'A'));
  return result;
}

bool SameTextAscii(const QString& A, const QString& B) {
  return A.size() == B.size() && AsciiUpper(A) == AsciiUpper(B);
}

bool IsWordChar(char16_t C) {
  return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
}

// Whether the character at Index (NUL outside the text) lets a phrase end or begin there:
// no letter, no underscore, nothing outside ASCII, and before a phrase no "/".
bool Delimits(const QString& S, qsizetype Index, bool Before) {
  const char16_t c = Index >= 0 && Index < S.size() ? S.at(Index).unicode() : u'\0';
  return !IsWordChar(c) && c < 128 && !(Before && c == u'/');
}

// T with its first character upper-cased by the user's locale.
QString UpperFirst(const QString& T) {
  const qsizetype n = T.size() > 1 && T.at(0).isHighSurrogate() ? 2 : 1;
  return QLocale().toUpper(T.left(n)) + T.mid(n);
}

// The one place where the language choice meets the options file: writes Value when
// saving, otherwise gives the stored text or Default. Without an options file nothing is
// stored.
QString RWLanguageKey(const QString& Value, const QString& Default, bool Save) {
  if (!MainIni)
    return Save ? Value : Default;
  return MainIni->RWStringF(QStringLiteral("Options"), QStringLiteral("Language"), Value, Default,
                            Save);
}

} // namespace

QString LanguageDisplayName(const QLocale& Locale) {
  QString name = QLocale::languageToString(Locale.language());
  if (Locale.territory() != QLocale::AnyTerritory)
    name += QStringLiteral(" (") + QLocale::territoryToString(Locale.territory()) + u')';
  return name;
}

QString SystemLanguageName() {
  return LanguageDisplayName(QLocale::system());
}

std::string LanguagesFolder() {
  return ResourceFolder + "Languages/";
}

TDictionary::TDictionary(QString SystemLanguage) : FSystemLanguage(std::move(SystemLanguage)) {
  LanguageIndex = 0;
  ScanLanguages();
  RegisterOptions();
  SetOutputTranslation(&tallyra::Translate);
}

TDictionary::~TDictionary() {
  UnregisterOptions();
  if (Dictionary == this)
    Dictionary = nullptr;
  if (!Dictionary)
    SetOutputTranslation(nullptr);
}

// Registration reads the choice at once; without an options file it is read here, with
// the system language as the only source.
void TDictionary::RegisterOptions() {
  if (!MainIni) {
    RWLanguage(false);
    return;
  }
  FRegisteredWith = MainIni;
  MainIni->RegisterRW(TRWOptions::Of<&TDictionary::RWLanguage>(this));
}

// Unregistration writes the choice; the options file must never keep a routine of a freed
// dictionary.
void TDictionary::UnregisterOptions() {
  if (FRegisteredWith && FRegisteredWith == MainIni)
    MainIni->UnregisterRW(TRWOptions::Of<&TDictionary::RWLanguage>(this));
  FRegisteredWith = nullptr;
}

void TDictionary::ScanLanguages() {
  const std::string folder = LanguagesFolder();
  if (!FolderExistsExpanded(folder))
    return;
  TFileNames names;
  std::int32_t count = 0;
  ListFolder(names, count, folder, true, false, false, true, {"csv"});
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    FLanguageFiles.push_back(folder + name);
    AppendGrow(AvailableLanguages, AvailableLanguageCount, PathToText(RemoveFileExt(name)));
  }
}

std::int32_t TDictionary::FindLanguage(const QString& Name) const {
  for (std::int32_t i = 0; i < AvailableLanguageCount; ++i)
    if (SameTextAscii(AvailableLanguages[static_cast<std::size_t>(i)], Name))
      return i;
  return -1;
}

QString TDictionary::LanguageName() const {
  if (LanguageIndex < 0)
    return EnglishName;
  if (LanguageIndex >= AvailableLanguageCount)
    return QStringLiteral("Unknown");
  return AvailableLanguages[static_cast<std::size_t>(LanguageIndex)];
}

void TDictionary::RWLanguage(bool Save) {
  if (Save) {
    (void)RWLanguageKey(NextLanguage.isEmpty() ? LanguageName() : NextLanguage, {}, true);
    return;
  }
  if (FSystemLanguage == EnglishName) {
    DefaultLanguageIndex = -1;
  } else {
    const std::int32_t found = FindLanguage(FSystemLanguage);
    DefaultLanguageIndex = found >= 0 ? found : -2;
  }
  LanguageIndex = FindLanguage(RWLanguageKey({}, FSystemLanguage, false));
}

void TDictionary::LoadEntries() {
  Loaded = loProcess;
  TCSVFile file(2);
  if (file.Open(FLanguageFiles[static_cast<std::size_t>(LanguageIndex)])) {
    while (!file.Eof()) {
      const std::int32_t linesBefore = file.LineIndex();
      TArrayOfString fields = file.ReadLine();
      // Skipped lines at the end of the file give no line, and so no entry.
      if (file.LineIndex() != linesBefore)
        AppendGrow(Entries, EntryCount, TDictEntry{std::move(fields[0]), std::move(fields[1])});
    }
    (void)file.Close();
  }

  const auto count = static_cast<std::size_t>(EntryCount);
  AIndex.resize(count);
  AValue.resize(count);
  FEnUpper.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    AIndex[i] = static_cast<std::int32_t>(i);
    AValue[i] = static_cast<std::uint32_t>(Entries[i].Other.size());
    FEnUpper[i] = AsciiUpper(Entries[i].En);
  }
  // Stable ascending, then reversed: longest translations first, and among equally long
  // ones the later line of the file first.
  SortIndexMerge(AIndex, [this](std::int32_t A, std::int32_t B) {
    const std::uint32_t a = AValue[static_cast<std::size_t>(A)];
    const std::uint32_t b = AValue[static_cast<std::size_t>(B)];
    return a < b ? -1 : (a > b ? 1 : 0);
  });
  std::reverse(AIndex.begin(), AIndex.end());

  // An empty translation would wipe its phrase from the interface; such a line is taken as
  // not yet translated. Of one English phrase given twice, the entry tried first wins.
  FMatchOrder.clear();
  for (const std::int32_t index : AIndex) {
    const auto e = static_cast<std::size_t>(index);
    if (!FEnUpper[e].isEmpty() && !Entries[e].Other.isEmpty())
      FMatchOrder.push_back(index);
  }
  std::stable_sort(FMatchOrder.begin(), FMatchOrder.end(), [this](std::int32_t A, std::int32_t B) {
    const QString& a = FEnUpper[static_cast<std::size_t>(A)];
    const QString& b = FEnUpper[static_cast<std::size_t>(B)];
    if (a.front() != b.front())
      return a.front() < b.front();
    return a.size() > b.size();
  });
  Loaded = loYes;
}

std::int32_t TDictionary::PhraseAt(const QString& Line, const QString& Upper, qsizetype At) const {
  // The classic algorithms, not std::ranges: clang 14 (the fuzz build) cannot compile
  // libstdc++ 12's ranges.
  const char16_t first = Upper.at(At).unicode();
  const auto firstOf = [this](std::int32_t Entry) {
    return FEnUpper[static_cast<std::size_t>(Entry)].front().unicode();
  };
  const auto begin =
      std::lower_bound(FMatchOrder.begin(), FMatchOrder.end(), first,
                       [&firstOf](std::int32_t Entry, char16_t C) { return firstOf(Entry) < C; });
  const auto end =
      std::upper_bound(begin, FMatchOrder.end(), first,
                       [&firstOf](char16_t C, std::int32_t Entry) { return C < firstOf(Entry); });
  const QStringView rest = QStringView(Upper).sliced(At);
  for (auto it = begin; it != end; ++it) {
    const std::int32_t entry = *it;
    const QString& en = FEnUpper[static_cast<std::size_t>(entry)];
    if (rest.startsWith(en) && Delimits(Line, At + en.size(), false))
      return entry;
  }
  return -1;
}

QString TDictionary::Translate(const QString& Line) {
  if (LanguageIndex < 0 || LanguageIndex >= AvailableLanguageCount)
    return Line;
  if (Loaded == loNo)
    LoadEntries();
  if (Loaded != loYes)
    return Line;

  const QString line = RemoveAccelerators(Line);
  if (line.size() < 2)
    return line;
  const QString upper = AsciiUpper(line);
  // One pass over the text: a translation is never searched again, so no entry can work on
  // what another produced and the result grows at most by the longest translation per
  // character.
  QString result;
  result.reserve(line.size());
  qsizetype copied = 0;
  qsizetype at = 0;
  while (at < line.size()) {
    const std::int32_t entry = Delimits(line, at - 1, true) ? PhraseAt(line, upper, at) : -1;
    if (entry < 0) {
      ++at;
      continue;
    }
    result += QStringView(line).sliced(copied, at - copied);
    const QString& other = Entries[static_cast<std::size_t>(entry)].Other;
    if (at == 0 && other.at(0) != line.at(0) && !(line.at(0) >= u'a' && line.at(0) <= u'z'))
      result += UpperFirst(other);
    else
      result += other;
    at += FEnUpper[static_cast<std::size_t>(entry)].size();
    copied = at;
  }
  result += QStringView(line).sliced(copied);
  return result;
}

void InitializeDictionary() {
  if (!Dictionary)
    Dictionary = new TDictionary();
}

void FinalizeDictionary() {
  TDictionary* dictionary = Dictionary;
  Dictionary = nullptr;
  delete dictionary;
}

QString Translate(const QString& Line) {
  return Dictionary ? Dictionary->Translate(Line) : Line;
}

QStringList LanguageChoices() {
  if (Dictionary == nullptr)
    return {};
  QStringList choices{QStringLiteral("English")};
  for (std::int32_t i = 0; i < Dictionary->AvailableLanguageCount; ++i)
    choices += Dictionary->AvailableLanguages[static_cast<std::size_t>(i)];
  return choices;
}

QString NextLanguageName() {
  if (Dictionary == nullptr)
    return QStringLiteral("English");
  return Dictionary->NextLanguage.isEmpty() ? Dictionary->LanguageName() : Dictionary->NextLanguage;
}

void ChooseNextLanguage(const QString& Name) {
  if (Dictionary != nullptr)
    Dictionary->NextLanguage = Name;
}

} // namespace tallyra
