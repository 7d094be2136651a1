#pragma once

// TTextFilter, the text filter of the grid views: a pattern and four options, and Accept,
// which tells whether a cell text matches. Both texts are normalised first (accents reduced
// to plain ASCII through the Windows-1250 table, then the locale's upper case, each when its
// option is on). Widget-free: it lives in the core library.
//
// Callers may rely on: every setter notifies OnUpdate only when the value really changes;
// Clear restores the defaults and always notifies; an empty pattern accepts nothing and the
// views treat such a filter as absent.

#include <QString>
#include <QStringList>

#include <functional>

namespace tallyra {

class TTextFilter {
public:
  using TNotifyEvent = std::function<void()>;

  TTextFilter() { Clear(); }
  virtual ~TTextFilter() = default;
  TTextFilter(const TTextFilter&) = delete;
  TTextFilter& operator=(const TTextFilter&) = delete;

  // Empty pattern; ignore case, ignore diacritic marks and intelligent mode on, whole words
  // off; then OnUpdate.
  void Clear();
  [[nodiscard]] bool IsEmpty() const { return FPattern.isEmpty(); }

  [[nodiscard]] const QString& Pattern() const { return FPattern; }
  [[nodiscard]] bool IgnoreCaseSensitive() const { return FIgnoreCaseSensitive; }
  [[nodiscard]] bool IgnoreDiacriticMarks() const { return FIgnoreDiacriticMarks; }
  // Stored and notified, not used by the matching.
  [[nodiscard]] bool WholeWords() const { return FWholeWords; }
  [[nodiscard]] bool IntelligentMode() const { return FIntelligentMode; }

  void SetPattern(const QString& Value);
  void SetIgnoreCaseSensitive(bool Value);
  void SetIgnoreDiacriticMarks(bool Value);
  void SetWholeWords(bool Value);
  void SetIntelligentMode(bool Value);
  void SetOnUpdate(TNotifyEvent Handler) { FOnUpdate = std::move(Handler); }

  // Without intelligent mode: the normalised Text begins with the normalised pattern. With
  // it: a one-character pattern must be Text's first character; a longer one is accepted
  // anywhere in Text, or as word initials ("t i m p" accepts "this is my pen").
  [[nodiscard]] bool Accept(const QString& Text) const;
  // Text as the matching sees it.
  [[nodiscard]] virtual QString Normalize(const QString& Text) const;

private:
  // Forgets the normalised pattern, then OnUpdate.
  void Update();

  // The pattern as the matching sees it, normalised once per change rather than per text.
  mutable QString FNormalizedPattern;
  mutable QStringList FPatternWords;
  mutable bool FNormalizedValid = false;

  QString FPattern;
  bool FIgnoreCaseSensitive = true;
  bool FIgnoreDiacriticMarks = true;
  bool FWholeWords = false;
  bool FIntelligentMode = true;
  TNotifyEvent FOnUpdate;
};

} // namespace tallyra
