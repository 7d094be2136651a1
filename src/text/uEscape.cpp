#include "text/uEscape.h"

#include "text/uCharTable.h"
#include "text/uOutputFormat.h"

#include <cstdint>

namespace tallyra {

namespace {

// Sets NumericBase for the lifetime of the object and puts the previous base (10 by the
// contract of NumericBase) back on every way out, exceptions included.
class TNumericBaseScope {
public:
  explicit TNumericBaseScope(std::uint8_t Base) : FSaved(NumericBase) { NumericBase = Base; }
  ~TNumericBaseScope() { NumericBase = FSaved; }
  TNumericBaseScope(const TNumericBaseScope&) = delete;
  TNumericBaseScope& operator=(const TNumericBaseScope&) = delete;

private:
  std::uint8_t FSaved;
};

QString Digits(const QString& Mask, std::uint8_t Base, char16_t Code) {
  const TNumericBaseScope scope(Base);
  return FormatMasked(Mask, Code);
}

// The character that the letter of a one-letter escape stands for, or NUL when C is none.
char16_t LetterEscape(char16_t C) {
  switch (C) {
  case u'a':
    return 7;
  case u'b':
    return 8;
  case u't':
    return 9;
  case u'n':
    return 10;
  case u'v':
    return 11;
  case u'f':
    return 12;
  case u'r':
    return 13;
  case u'e':
  case u'E':
    return 27;
  default:
    return 0;
  }
}

bool IsOctalDigit(QChar C) {
  return C >= QLatin1Char('0') && C <= QLatin1Char('7');
}

bool IsHexDigit(QChar C) {
  const char16_t c = C.unicode();
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Reads up to MaxDigits digits of Base from S at i (moving i past them) into Value. False
// when there is no digit.
bool ReadDigits(const QString& S, qsizetype& i, int MaxDigits, std::uint32_t Base,
                std::uint32_t& Value) {
  Value = 0;
  int count = 0;
  while (count < MaxDigits && i < S.size() &&
         (Base == 8 ? IsOctalDigit(S.at(i)) : IsHexDigit(S.at(i)))) {
    Value = Value * Base + DigitValue(S.at(i));
    ++i;
    ++count;
  }
  return count > 0;
}

} // namespace

QString AddEscapes(const QString& S, bool KeepNonASCII) {
  static constexpr char EscapeLetters[] = "abtnvfr";
  QString result;
  result.reserve(S.size() + S.size() / 8);
  for (const QChar c : S) {
    const char16_t code = c.unicode();
    if (code >= 7 && code <= 13) {
      result.append(QLatin1Char('\\')).append(QLatin1Char(EscapeLetters[code - 7]));
    } else if (code == 27) {
      result.append(QLatin1String("\\e"));
    } else if (code == u'\\') {
      result.append(QLatin1String("\\\\"));
    } else if ((code >= 32 && code <= 127) || KeepNonASCII) {
      result.append(c);
    } else if (code < 256) {
      result.append(QLatin1Char('\\')).append(Digits(QStringLiteral("000"), 8, code));
    } else {
      result.append(QLatin1String("\\u")).append(Digits(QStringLiteral("0000"), 16, code));
    }
  }
  return result;
}

QString RemoveEscapes(const QString& S) {
  QString result;
  result.reserve(S.size());
  qsizetype i = 0;
  while (i < S.size()) {
    const QChar c = S.at(i++);
    if (c != QLatin1Char('\\')) {
      result.append(c);
      continue;
    }
    if (i >= S.size())
      break;
    const QChar next = S.at(i);
    std::uint32_t value = 0;
    if (const char16_t letter = LetterEscape(next.unicode()); letter != 0) {
      result.append(QChar(letter));
      ++i;
    } else if (IsOctalDigit(next)) {
      ReadDigits(S, i, 3, 8, value);
      result.append(QChar(static_cast<char16_t>(value & 0xFFU)));
    } else if ((next == QLatin1Char('x') || next == QLatin1Char('u') || next == QLatin1Char('U'))) {
      ++i;
      const int maxDigits = next == QLatin1Char('x') ? 2 : 4;
      result.append(ReadDigits(S, i, maxDigits, 16, value) ? QChar(static_cast<char16_t>(value))
                                                           : next);
    } else {
      // "\\", the quotes, "?" and every other character stand for themselves.
      result.append(next);
      ++i;
    }
  }
  return result;
}

} // namespace tallyra
