#pragma once

// Small text helpers shared by the whole program: reading a text piece by piece with a
// moving index, loose integer reading, trimming, quoting, replacing, and names made from
// identifiers. Positions are 1-based; an index outside the text is never an error (reads
// give empty texts or NUL). All operations are pure.

#include "text/uCharTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <span>

namespace tallyra {

// NUL, TAB, LF, VT, CR and space: the characters TrimBlanks removes.
inline constexpr TCharSet BlankChars{u'\0', u'\t', u'\n', u'\v', u'\r', u' '};

// --- Positions and pieces ---

// First position of SubStr in S at or after From (below 1 counts as 1); 0 when none or
// SubStr is empty.
[[nodiscard]] int PosFrom(const QString& SubStr, const QString& S, int From);
// The character at Index, or NUL outside the text.
[[nodiscard]] QChar CharAt(const QString& S, int Index);
[[nodiscard]] QChar FirstChar(const QString& S);
[[nodiscard]] QChar LastChar(const QString& S);

// The text from Index up to the next Delimiter or the end. Index moves one past the
// delimiter, or to Length + 1 when there is none.
[[nodiscard]] QString ReadToChar(const QString& S, int& Index, QChar Delimiter);
// The text from Index up to the next CR or LF. Index moves past CR LF, a lone CR or LF, or
// to Length + 1 at the end.
[[nodiscard]] QString ReadToNewLine(const QString& S, int& Index);
// Moves Index past TAB and space characters.
void SkipBlanks(const QString& S, int& Index);
// SkipBlanks, a run of "+" and "-" (each "-" flips the sign), then decimal digits; Index
// stops at the first non-digit. No digit gives 0; the value wraps around, never fails.
[[nodiscard]] std::int32_t ReadInteger(const QString& S, int& Index);
// ReadInteger with 64-bit arithmetic.
[[nodiscard]] std::int64_t ReadInt64(const QString& S, int& Index);
// ReadInteger / ReadInt64 from position 1.
[[nodiscard]] std::int32_t StrToIntLoose(const QString& S);
[[nodiscard]] std::int64_t StrToInt64Loose(const QString& S);

// S begins with Prefix (case-sensitive).
[[nodiscard]] bool StartsWith(const QString& Prefix, const QString& S);
// Cuts S before its first ";".
void CutAtSemicolon(QString& S);
// S without its first N characters; N above the length gives an empty text.
[[nodiscard]] QString DropFirstChars(const QString& S, int N);
// S without its last N characters; N above the length gives an empty text, N below 1 S.
[[nodiscard]] QString DropLastChars(const QString& S, int N);

// --- Cleaning ---

// Removes every occurrence of C.
void RemoveChar(QString& S, QChar C);
[[nodiscard]] QString RemoveCharF(const QString& S, QChar C);
// Removes the leading / trailing characters that belong to Set.
void TrimStart(QString& S, const TCharSet& Set);
void TrimEnd(QString& S, const TCharSet& Set);
// Removes the trailing occurrences of C.
void TrimEndChar(QString& S, QChar C);
// Removes leading and trailing BlankChars.
void TrimBlanks(QString& S);
[[nodiscard]] QString TrimBlanksF(const QString& S);
// S with a double quote added at each end.
[[nodiscard]] QString AddQuotes(const QString& S);
// Removes one double quote at the start and one at the end, each where present.
void RemoveQuotes(QString& S);
[[nodiscard]] QString RemoveQuotesF(const QString& S);
// Drops each "&" of a menu caption; "&&" leaves one "&".
[[nodiscard]] QString RemoveAccelerators(const QString& S);
// The first character in upper case (only a to z are changed), the rest in lower case.
[[nodiscard]] QString FirstUpper(const QString& S);
// A space before each "A".."Z" that follows an "a".."z" (ReadAndWrite -> Read And Write).
[[nodiscard]] QString SpaceBeforeCapitals(const QString& S);
// "s" unless N is 1 or -1.
[[nodiscard]] QString PluralSuffix(std::int64_t N);
// Appends "/" to a non-empty path that does not end with one.
void AddPathSeparator(QString& Path);
[[nodiscard]] QString AddPathSeparatorF(const QString& Path);
// S without its trailing digits and the one "_" before them (Sort_2 -> Sort, 12 -> empty).
[[nodiscard]] QString RemoveTrailingNumber(const QString& S);
// S with every character that is neither ctLetter nor ctNumber removed, and "N" in front
// when the result is empty or does not start with a letter (1st value -> N1stvalue).
[[nodiscard]] QString MakeIdentifier(const QString& S);
// The settings key of a control: a leading "DBUTTON", "BUTTON", "COMBOBOX", "EDIT" or "MEMO"
// (any case, first match in that order) removed (ComboBoxSort -> Sort); otherwise
// RemoveTrailingNumber.
[[nodiscard]] QString ComponentKeyName(const QString& S);
// h = h * 31 + code unit over all characters, from 0, with 32-bit wrap-around.
[[nodiscard]] std::uint32_t HashText(const QString& S);

// --- Replacing ---

// Replaces every occurrence of Find from left to right; the search goes on after the
// inserted text, so a Replace that holds Find is not replaced again. An empty Find changes
// nothing.
void ReplaceAll(QString& S, const QString& Find, const QString& Replace);
[[nodiscard]] QString ReplaceF(const QString& S, const QString& Find, const QString& Replace);
// One pass from left to right over S with a simple matcher per search text: a character
// equal to its next expected character advances it, any other character sets it back to
// the start without being tried as a first character again. A completed search text is
// replaced by Replaces at its index (empty when Replaces is shorter); then every matcher
// restarts after the inserted text. When several complete at one character, the one listed
// first wins. Empty search texts never match.
void ReplaceMulti(QString& S, const QStringList& Finds, const QStringList& Replaces);

// --- Enumerations ---

// The display names of an enumeration from the names of its values in code, each without
// its two-letter prefix (fmReadOnly -> ReadOnly). Callers keep one array of value names per
// enumeration, in value order, e.g. `constexpr const char* FileModeNames[] = {...}`.
[[nodiscard]] QStringList EnumNames(std::span<const char* const> ValueNames);
[[nodiscard]] QStringList EnumNames(std::initializer_list<const char*> ValueNames);
// EnumNames followed by SpaceBeforeCapitals (fmReadOnly -> Read Only).
[[nodiscard]] QStringList EnumNamesSpaced(std::span<const char* const> ValueNames);
[[nodiscard]] QStringList EnumNamesSpaced(std::initializer_list<const char*> ValueNames);

} // namespace tallyra
