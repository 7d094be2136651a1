/*
 * Pattern matching with a cached pattern. A setter whose value differs from the stored one calls
 * Update, which drops the cache and runs the handler; the next Accept that has a pattern rebuilds
 * it. Pattern and text go through the same Normalize, so both follow the options in force.
 */
#include "controls/uTextFilter.h"

#include "text/uCharset.h"

#include <QLocale>

namespace tallyra {

void TTextFilter::Update() {
  // Dropped before the handler runs, so a handler that filters again already matches with the new
  // settings.
  FNormalizedValid = false;
  if (FOnUpdate)
    FOnUpdate();
}

void TTextFilter::Clear() {
  FPattern.clear();
  FIgnoreCaseSensitive = true;
  FIgnoreDiacriticMarks = true;
  FWholeWords = false;
  FIntelligentMode = true;
  // Comes last, so the handler finds all defaults in place; during construction no handler is set
  // yet.
  Update();
}

namespace {

template <class T>
void SetAndNotify(T& Field, const T& Value, bool& Changed) {
  Changed = Field != Value;
  if (Changed)
    Field = Value;
}

} // namespace

void TTextFilter::SetPattern(const QString& Value) {
  bool changed = false;
  SetAndNotify(FPattern, Value, changed);
  if (changed)
    Update();
}

void TTextFilter::SetIgnoreCaseSensitive(bool Value) {
  bool changed = false;
  SetAndNotify(FIgnoreCaseSensitive, Value, changed);
  if (changed)
    Update();
}

void TTextFilter::SetIgnoreDiacriticMarks(bool Value) {
  bool changed = false;
  SetAndNotify(FIgnoreDiacriticMarks, Value, changed);
  if (changed)
    Update();
}

void TTextFilter::SetWholeWords(bool Value) {
  bool changed = false;
  SetAndNotify(FWholeWords, Value, changed);
  if (changed)
    Update();
}

void TTextFilter::SetIntelligentMode(bool Value) {
  bool changed = false;
  SetAndNotify(FIntelligentMode, Value, changed);
  if (changed)
    Update();
}

QString TTextFilter::Normalize(const QString& Text) const {
  QString result = Text;
  if (FIgnoreDiacriticMarks)
    result = ConvertToAscii(result);
  if (FIgnoreCaseSensitive)
    result = QLocale().toUpper(result);
  return result;
}

bool TTextFilter::Accept(const QString& Text) const {
  if (FPattern.isEmpty())
    return false;
  if (!FNormalizedValid) {
    FNormalizedPattern = Normalize(FPattern);
    // Empty parts are kept: a double space in the pattern gives an empty word, which lets one text
    // word pass unchecked.
    FPatternWords = FNormalizedPattern.split(u' ');
    FNormalizedValid = true;
  }
  const QString& p = FNormalizedPattern;
  const QString t = Normalize(Text);
  if (!FIntelligentMode)
    return t.startsWith(p);
  if (p.size() == 1)
    return !t.isEmpty() && t.front() == p.front();
  if (t.contains(p))
    return true;
  // Word initials: the words split at single spaces, each pattern word against the next
  // word of the text in turn; a text with fewer words offers empty words after its last.
  qsizetype start = 0; // of the text's next word; beyond its end when none is left
  // No text word is skipped: "t m" rejects "this is my pen", as "M" meets "IS".
  for (const QString& word : FPatternWords) {
    QStringView textWord;
    if (start <= t.size()) {
      qsizetype end = t.indexOf(u' ', start);
      if (end < 0)
        end = t.size();
      textWord = QStringView(t).mid(start, end - start);
      // In "THIS IS MY PEN" (14 characters) start goes 0, 5, 8, 11, 15; 15 exceeds the size, so a
      // fifth pattern word meets an empty view.
      start = end + 1;
    }
    if (!textWord.startsWith(word))
      return false;
  }
  return true;
}

} // namespace tallyra
