#pragma once

// The phrase dictionary that translates the user interface. A language is a CSV file in the
// "Languages" folder among the program's pictures and sounds (LanguagesFolder; name = file
// name without ".csv"); each line holds an English phrase and its translation. Translate
// replaces every English phrase that stands as a whole word group in a text by its
// translation.
//
// Callers may rely on:
// - The global Translate is safe at any time: without a dictionary, or with English
//   chosen, it returns the text unchanged (access-key markers included).
// - The language is chosen once, when the dictionary is created, from the "Language" key
//   of the options file, falling back to the system language; a file without a match means
//   English. The entries load on the first translation and stay for the run.
// - A text in a language is returned without its access-key markers ("&" dropped, "&&"
//   kept as "&"), also when no phrase matched or the language file could not be read.
// - While the dictionary exists it also translates the duration words of MsToText.

#include "common/uTypes.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace tallyra {

class TDIniFile;

// A locale's language in English, with its territory when it has one:
// "English (United States)", "German (Germany)".
[[nodiscard]] QString LanguageDisplayName(const QLocale& Locale);
// LanguageDisplayName of the system locale (from LANG and LC_* on Linux).
[[nodiscard]] QString SystemLanguageName();

struct TDictEntry {
  QString En;    // the English phrase
  QString Other; // its translation
};

enum TLoaded : std::uint8_t { loNo, loProcess, loYes };

class TDictionary {
public:
  // Scans the language files and registers RWLanguage with MainIni, which reads the
  // language choice at once. SystemLanguage is the name compared with the language names
  // (SystemLanguageName unless a test gives another).
  explicit TDictionary(QString SystemLanguage = SystemLanguageName());
  // Unregisters RWLanguage from MainIni, which writes the language choice.
  virtual ~TDictionary();
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;

  // Reads (Save false) or writes (Save true) the choice: key "Language" of section
  // "Options", the display name of the language ("English" for none).
  void RWLanguage(bool Save);
  // Line with every English phrase of the chosen language that stands as a whole word
  // group replaced by its translation. The text is read once from left to right: at each
  // place where a phrase may begin, the longest phrase found there is replaced and the text
  // goes on after it; a translation is never searched again.
  [[nodiscard]] QString Translate(const QString& Line);
  // The display name of LanguageIndex: "English" for none, "Unknown" beyond the list.
  [[nodiscard]] QString LanguageName() const;
  // The language the user chose for the next start (written by RWLanguage in place of the
  // one in use); empty while none was chosen.
  QString NextLanguage;

  // The chosen language: an index into AvailableLanguages, or -1 for English.
  std::int32_t LanguageIndex = 0;
  // Display names of the language files found, sorted by the user's collation.
  TArrayOfString AvailableLanguages;
  std::int32_t AvailableLanguageCount = 0;
  // The language of the system: an index, -1 for English, -2 when no file matches.
  std::int32_t DefaultLanguageIndex = -2;
  // The loaded entries in file order (a growable array: EntryCount are used).
  std::vector<TDictEntry> Entries;
  std::int32_t EntryCount = 0;
  TLoaded Loaded = loNo;
  // Entry indexes by translation length, longest first, entries with translations of equal
  // length in reverse file order. Of an English phrase given twice, the entry earlier in this
  // order is the one used.
  TArrayOfSG AIndex;
  // Sort key per entry: the length of its translation.
  std::vector<std::uint32_t> AValue;

private:
  void ScanLanguages();
  void LoadEntries();
  // The first available language equal to Name ignoring the case of ASCII letters, or -1.
  [[nodiscard]] std::int32_t FindLanguage(const QString& Name) const;
  // The entry whose phrase stands at At of Line as a whole word group, the longest one, or
  // -1. Upper is Line with ASCII letters upper-cased.
  [[nodiscard]] std::int32_t PhraseAt(const QString& Line, const QString& Upper,
                                      qsizetype At) const;
  void RegisterOptions();
  void UnregisterOptions();

  QString FSystemLanguage;
  TFileNames FLanguageFiles;     // the file of each available language
  std::vector<QString> FEnUpper; // each entry's English phrase with ASCII letters upper-cased
  // The entries that can match, by the first character of their phrase, longer phrases
  // first, then in AIndex order.
  std::vector<std::int32_t> FMatchOrder;
  // The options file that holds RWLanguage, or null.
  TDIniFile* FRegisteredWith = nullptr;
};

// The program's dictionary; null before InitializeDictionary and after FinalizeDictionary.
extern TDictionary* Dictionary;

// Creates the dictionary (which reads the language choice).
void InitializeDictionary();
// Frees the dictionary (which writes the language choice) and empties the reference.
void FinalizeDictionary();

// Line translated by the dictionary when there is one; otherwise Line unchanged.
[[nodiscard]] QString Translate(const QString& Line);

// "English" and the display names of the language files found; empty without a dictionary.
[[nodiscard]] QStringList LanguageChoices();
// The language the next start uses: the one chosen for it, else the one in use.
[[nodiscard]] QString NextLanguageName();
// Makes Name the language of the next start (the running program keeps its language).
void ChooseNextLanguage(const QString& Name);

// The folder of the language files: ResourceFolder + "Languages/".
[[nodiscard]] std::string LanguagesFolder();
} // namespace tallyra
