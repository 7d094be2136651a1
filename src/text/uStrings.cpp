/*
 * Works on QString, which counts from 0, for callers who count from 1: StartOf turns a position
 * into an offset and PositionOf turns it back. The piecewise readers take Index by reference and
 * leave it at the first character they did not consume, so calls can be chained over one text. The
 * functions ending in F copy their text and pass the copy to the in-place version, so each
 * behaviour is coded once. Nothing is kept between calls.
 */
#include "text/uStrings.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tallyra {

namespace {

constexpr QChar Nul = QChar(u'\0');
constexpr QChar Quote = QChar(u'"');

// Zero-based start of a 1-based Index, never before the text.
qsizetype StartOf(int Index) {
  return Index < 1 ? 0 : static_cast<qsizetype>(Index) - 1;
}

// The inverse of StartOf for positions from 1 up. The result is an int, so the offset must be
// below 2^31 - 1.
int PositionOf(qsizetype ZeroBased) {
  return static_cast<int>(ZeroBased + 1);
}

// ASCII digits only: ReadLoose subtracts u'0' from the code unit, which would give wrong values
// for the digits of other scripts that QChar::isDigit accepts.
bool IsDecimalDigit(QChar C) {
  return C >= QLatin1Char('0') && C <= QLatin1Char('9');
}

bool IsLowerAscii(QChar C) {
  return C >= QLatin1Char('a') && C <= QLatin1Char('z');
}

bool IsUpperAscii(QChar C) {
  return C >= QLatin1Char('A') && C <= QLatin1Char('Z');
}

// The loose reader behind ReadInteger and ReadInt64. The digits are gathered in unsigned
// arithmetic, whose wrap-around is defined, and turned into the signed type at the end.
template <class Unsigned>
Unsigned ReadLoose(const QString& S, int& Index) {
  SkipBlanks(S, Index);
  // An Index beyond the end fails every size test below, and PositionOf(i) then hands the same
  // Index back.
  qsizetype i = StartOf(Index);
  bool negative = false;
  // "--5" reads as 5 and "+-5" as -5. Blanks are skipped before the signs only, so "- 5" gives 0
  // and leaves Index on the blank.
  while (i < S.size() && (S.at(i) == QLatin1Char('+') || S.at(i) == QLatin1Char('-'))) {
    if (S.at(i) == QLatin1Char('-'))
      negative = !negative;
    ++i;
  }
  Unsigned value = 0;
  while (i < S.size() && IsDecimalDigit(S.at(i))) {
    // Excess high bits drop out: with 32 bits "4294967297" (2^32 + 1) reads as 1.
    value = static_cast<Unsigned>(value * 10U + static_cast<Unsigned>(S.at(i).unicode() - u'0'));
    ++i;
  }
  Index = PositionOf(i);
  // Subtracting from zero gives the two's complement pattern, which the callers' cast turns into
  // the negative number. This also reads "-2147483648" exactly, although its digits alone do not
  // fit a signed 32-bit value.
  return negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

QString LowerAscii(QChar C) {
  return QString(IsUpperAscii(C) ? QChar(C.unicode() + (u'a' - u'A')) : C);
}

} // namespace

// --- Positions and pieces ---

int PosFrom(const QString& SubStr, const QString& S, int From) {
  // indexOf finds an empty text right at the start offset, which would be reported as a match.
  if (SubStr.isEmpty())
    return 0;
  const qsizetype start = StartOf(From);
  if (start >= S.size())
    return 0;
  const qsizetype found = S.indexOf(SubStr, start);
  // PosFrom("a", "abcabc", 2) searches from offset 1, finds offset 3 and returns 4. The -1 for
  // "not found" becomes 0, which is no valid position.
  return found < 0 ? 0 : PositionOf(found);
}

QChar CharAt(const QString& S, int Index) {
  return Index >= 1 && Index <= S.size() ? S.at(Index - 1) : Nul;
}

QChar FirstChar(const QString& S) {
  return S.isEmpty() ? Nul : S.front();
}

QChar LastChar(const QString& S) {
  return S.isEmpty() ? Nul : S.back();
}

// Repeated calls split a text: "a;b" gives "a" with Index 3, then "b" with Index 4, and from then
// on empty texts with Index unchanged.
QString ReadToChar(const QString& S, int& Index, QChar Delimiter) {
  const qsizetype start = StartOf(Index);
  if (start >= S.size()) {
    // The maximum keeps an Index far beyond the end from moving backwards, while an Index below 1
    // on an empty text becomes 1.
    Index = std::max(Index, PositionOf(S.size()));
    return {};
  }
  const qsizetype found = S.indexOf(Delimiter, start);
  if (found < 0) {
    Index = PositionOf(S.size());
    return S.mid(start);
  }
  Index = PositionOf(found + 1);
  return S.mid(start, found - start);
}

QString ReadToNewLine(const QString& S, int& Index) {
  const qsizetype start = StartOf(Index);
  qsizetype end = start;
  while (end < S.size() && S.at(end) != QLatin1Char('\r') && S.at(end) != QLatin1Char('\n'))
    ++end;
  qsizetype next = end;
  if (next < S.size()) {
    // CR LF must count as one break, or each such line would be followed by an extra empty one. In
    // "a\r\nb" the text ends at offset 1, next becomes 3 and Index 4, the position of "b".
    if (S.at(next) == QLatin1Char('\r') && next + 1 < S.size() &&
        S.at(next + 1) == QLatin1Char('\n'))
      ++next;
    ++next;
  }
  Index = std::max(Index, PositionOf(next));
  return start < S.size() ? S.mid(start, end - start) : QString();
}

// Line breaks are not skipped, unlike in TrimBlanks, so reading a number does not run on into the
// next line.
void SkipBlanks(const QString& S, int& Index) {
  qsizetype i = StartOf(Index);
  while (i < S.size() && (S.at(i) == QLatin1Char(' ') || S.at(i) == QLatin1Char('\t')))
    ++i;
  Index = std::max(Index, PositionOf(i));
}

std::int32_t ReadInteger(const QString& S, int& Index) {
  return static_cast<std::int32_t>(ReadLoose<std::uint32_t>(S, Index));
}

std::int64_t ReadInt64(const QString& S, int& Index) {
  return static_cast<std::int64_t>(ReadLoose<std::uint64_t>(S, Index));
}

std::int32_t StrToIntLoose(const QString& S) {
  int index = 1;
  return ReadInteger(S, index);
}

std::int64_t StrToInt64Loose(const QString& S) {
  int index = 1;
  return ReadInt64(S, index);
}

// The prefix comes first, the reverse of S.startsWith(Prefix). Both parameters have the same type,
// so swapped arguments still compile.
bool StartsWith(const QString& Prefix, const QString& S) {
  return S.startsWith(Prefix, Qt::CaseSensitive);
}

void CutAtSemicolon(QString& S) {
  const qsizetype found = S.indexOf(QLatin1Char(';'));
  if (found >= 0)
    S.truncate(found);
}

QString DropFirstChars(const QString& S, int N) {
  if (N < 1)
    return S;
  return N >= S.size() ? QString() : S.mid(N);
}

// Dropping nothing keeps the text: a count below 1 must not empty it.
QString DropLastChars(const QString& S, int N) {
  if (N < 1)
    return S;
  return N >= S.size() ? QString() : S.left(S.size() - N);
}

// --- Cleaning ---

void RemoveChar(QString& S, QChar C) {
  S.remove(C, Qt::CaseSensitive);
}

QString RemoveCharF(const QString& S, QChar C) {
  QString result = S;
  RemoveChar(result, C);
  return result;
}

void TrimStart(QString& S, const TCharSet& Set) {
  // Counting first allows a single removal, so the rest of the text is shifted once and not for
  // each character.
  qsizetype count = 0;
  while (count < S.size() && Set.Contains(S.at(count)))
    ++count;
  S.remove(0, count);
}

void TrimEnd(QString& S, const TCharSet& Set) {
  qsizetype length = S.size();
  // The length test comes first because a text made up of Set characters only runs down to 0,
  // where length - 1 is no valid offset.
  while (length > 0 && Set.Contains(S.at(length - 1)))
    --length;
  S.truncate(length);
}

void TrimEndChar(QString& S, QChar C) {
  qsizetype length = S.size();
  while (length > 0 && S.at(length - 1) == C)
    --length;
  S.truncate(length);
}

void TrimBlanks(QString& S) {
  // Trimming the end first leaves less text for TrimStart to shift. An all-blank text is already
  // empty by then.
  TrimEnd(S, BlankChars);
  TrimStart(S, BlankChars);
}

QString TrimBlanksF(const QString& S) {
  QString result = S;
  TrimBlanks(result);
  return result;
}

QString AddQuotes(const QString& S) {
  return Quote + S + Quote;
}

void RemoveQuotes(QString& S) {
  if (S.startsWith(Quote))
    S.remove(0, 1);
  // This tests the text as already shortened, so a lone quote is removed once and leaves an empty
  // text. The two ends are independent: a quote at one end only is removed as well.
  if (S.endsWith(Quote))
    S.chop(1);
}

QString RemoveQuotesF(const QString& S) {
  QString result = S;
  RemoveQuotes(result);
  return result;
}

QString RemoveAccelerators(const QString& S) {
  QString result;
  result.reserve(S.size());
  for (qsizetype i = 0; i < S.size(); ++i) {
    // The second "&" of a pair is written and stepped over by ++i, so it cannot start another
    // pair: "A&&B" gives "A&B" and "&&&" gives "&". A single "&" at the end is dropped.
    if (S.at(i) != QLatin1Char('&'))
      result.append(S.at(i));
    else if (i + 1 < S.size() && S.at(i + 1) == QLatin1Char('&'))
      result.append(S.at(++i));
  }
  return result;
}

// A text of one character keeps it, upper-cased: nothing is lost.
QString FirstUpper(const QString& S) {
  if (S.isEmpty())
    return {};
  const QChar first = S.front();
  // Only ASCII letters change case, here and in LowerAscii, so an accented letter stays as it is.
  QString result(IsLowerAscii(first) ? QChar(first.unicode() - (u'a' - u'A')) : first);
  result.reserve(S.size());
  for (qsizetype i = 1; i < S.size(); ++i)
    result.append(LowerAscii(S.at(i)));
  return result;
}

QString SpaceBeforeCapitals(const QString& S) {
  QString result;
  result.reserve(S.size() + S.size() / 4);
  for (qsizetype i = 0; i < S.size(); ++i) {
    // A run of capitals is not split, since the character before must be lower case: "ReadXMLFile"
    // becomes "Read XMLFile".
    if (i > 0 && IsUpperAscii(S.at(i)) && IsLowerAscii(S.at(i - 1)))
      result.append(QLatin1Char(' '));
    result.append(S.at(i));
  }
  return result;
}

QString PluralSuffix(std::int64_t N) {
  return (N == 1 || N == -1) ? QString() : QStringLiteral("s");
}

void AddPathSeparator(QString& Path) {
  // An empty path stays empty, because a lone "/" would name the root directory.
  if (!Path.isEmpty() && !Path.endsWith(QLatin1Char('/')))
    Path.append(QLatin1Char('/'));
}

QString AddPathSeparatorF(const QString& Path) {
  QString result = Path;
  AddPathSeparator(result);
  return result;
}

// The "_" goes only together with digits: "Show_" has no number to remove.
QString RemoveTrailingNumber(const QString& S) {
  qsizetype length = S.size();
  while (length > 0 && IsDecimalDigit(S.at(length - 1)))
    --length;
  // Only one underscore goes: "A__7" gives "A_". The test for length > 0 covers texts made of
  // digits alone.
  if (length < S.size() && length > 0 && S.at(length - 1) == QLatin1Char('_'))
    --length;
  return S.left(length);
}

QString MakeIdentifier(const QString& S) {
  QString result;
  result.reserve(S.size() + 1);
  for (const QChar c : S) {
    const TCharType type = CharType(c);
    if (type == ctLetter || type == ctNumber)
      result.append(c);
  }
  // The empty test must come first, since front() needs a character.
  if (result.isEmpty() || CharType(result.front()) != ctLetter)
    result.prepend(QLatin1Char('N'));
  return result;
}

QString ComponentKeyName(const QString& S) {
  static constexpr std::array<QLatin1String, 5> Prefixes = {
      QLatin1String("DBUTTON"), QLatin1String("BUTTON"), QLatin1String("COMBOBOX"),
      QLatin1String("EDIT"), QLatin1String("MEMO")};
  // No entry is the beginning of another, so at most one can match. A longer entry such as
  // "EDITOR" would have to stand before "EDIT". Digits after a matched prefix stay: "Button12"
  // gives "12", whereas "Panel12" gives "Panel".
  for (const QLatin1String prefix : Prefixes) {
    if (S.startsWith(prefix, Qt::CaseInsensitive))
      return S.mid(prefix.size());
  }
  return RemoveTrailingNumber(S);
}

std::uint32_t HashText(const QString& S) {
  // Unsigned arithmetic makes the wrap-around well defined. "ab" gives 97 * 31 + 98 = 3105, and
  // the order of the characters matters.
  std::uint32_t hash = 0;
  for (const QChar c : S)
    hash = hash * 31U + c.unicode();
  return hash;
}

// --- Replacing ---

void ReplaceAll(QString& S, const QString& Find, const QString& Replace) {
  // QString::replace with an empty search text would insert Replace around every character.
  if (!Find.isEmpty())
    S.replace(Find, Replace, Qt::CaseSensitive);
}

QString ReplaceF(const QString& S, const QString& Find, const QString& Replace) {
  QString result = S;
  ReplaceAll(result, Find, Replace);
  return result;
}

void ReplaceMulti(QString& S, const QStringList& Finds, const QStringList& Replaces) {
  // matched[f] is the number of leading characters of Finds[f] matched so far. It is below the
  // length of Finds[f] whenever a character is read, because a completed text resets all counts;
  // this keeps find.at(count) in range.
  std::vector<qsizetype> matched(static_cast<std::size_t>(Finds.size()), 0);
  QString result;
  result.reserve(S.size());
  bool replaced = false;
  for (const QChar c : S) {
    result.append(c);
    qsizetype winner = -1;
    for (qsizetype f = 0; f < Finds.size(); ++f) {
      const QString& find = Finds.at(f);
      if (find.isEmpty())
        continue;
      qsizetype& count = matched[static_cast<std::size_t>(f)];
      // A mismatch discards the whole partial match, so "aab" is not found in "aaab": the third
      // "a" sets the count from 2 to 0.
      count = find.at(count) == c ? count + 1 : 0;
      if (count == find.size() && winner < 0)
        winner = f;
    }
    // The text that completes earliest wins, whatever the list order: with "abc" and "ab" listed,
    // the input "abc" has its "ab" replaced before "abc" can complete.
    if (winner >= 0) {
      // Every count was reset at the last replacement, so the matched characters are the
      // last ones written.
      result.chop(Finds.at(winner).size());
      // value() returns an empty text for an index beyond the list, where at() would be out of
      // range.
      result.append(Replaces.value(winner));
      std::fill(matched.begin(), matched.end(), 0);
      replaced = true;
    }
  }
  if (replaced)
    S = result;
}

// --- Enumerations ---

QStringList EnumNames(std::span<const char* const> ValueNames) {
  // The prefix is cut by length and not checked: a name with a three-letter prefix would keep its
  // third letter.
  QStringList names;
  names.reserve(static_cast<qsizetype>(ValueNames.size()));
  for (const char* name : ValueNames)
    names.append(QString::fromUtf8(name).mid(2));
  return names;
}

// The span only borrows the list's array, which outlives the call; the names are copied into
// QStrings.
QStringList EnumNames(std::initializer_list<const char*> ValueNames) {
  return EnumNames(std::span<const char* const>(ValueNames.begin(), ValueNames.size()));
}

QStringList EnumNamesSpaced(std::span<const char* const> ValueNames) {
  // The prefix must go before the spaces come in: "fmReadOnly" spaced first would be "fm Read
  // Only", and cutting two characters would leave a leading space.
  QStringList names = EnumNames(ValueNames);
  for (QString& name : names)
    name = SpaceBeforeCapitals(name);
  return names;
}

QStringList EnumNamesSpaced(std::initializer_list<const char*> ValueNames) {
  return EnumNamesSpaced(std::span<const char* const>(ValueNames.begin(), ValueNames.size()));
}

} // namespace tallyra
