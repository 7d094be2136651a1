/*
 * Turns numbers, byte counts, durations and dates into text in one of three output forms.
 * NumToText is the core: FloatToText and SizeToText first scale their value to an integer plus a
 * count of decimals and leave digits, separators and sign to it. Durations go through SplitMs and
 * MsToText, which TimeToText reuses, while dates outside ofDisplay are built by FormatMasked. For
 * ofDisplay the functions read one process-wide set of locale items, loaded on first use unless
 * SetLocaleFormats has stored one before. The number base, the separator switch and the
 * translation hook are shared state too and are read afresh at each call.
 */
#include "text/uOutputFormat.h"

#include "text/uStrings.h"

#include <QDate>
#include <QTime>

#include <array>
#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <optional>

namespace tallyra {

// NumToText, FloatToText and FormatMasked read this at each call, so a changed base also reaches
// the sizes and dates built on them.
std::uint8_t NumericBase = 10;
bool UseThousandSeparator = true;

namespace {

constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
const QString OutOfRange = QStringLiteral("Out of 64-bit range");
const QString Unknown = QStringLiteral("unknown");
const char DigitChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Empty until the first store, which is how LocaleFormats knows that it still has to read the
// system. The static lives inside the function, so it is constructed on first use, whatever the
// order in which other globals start.
std::optional<TLocaleFormats>& CurrentFormats() {
  static std::optional<TLocaleFormats> formats;
  return formats;
}

TTranslateHook TranslateWords = nullptr;

QString Translated(const QString& text) {
  return TranslateWords ? TranslateWords(text) : text;
}

// NumToText and FormatMasked refuse both ends of the range and return OutOfRange for them.
bool IsExtreme(std::int64_t value) {
  return value == Int64Min || value == Int64Max;
}

// The negation is done on the unsigned value, because negating Int64Min as a signed number would
// overflow. Here it gives 2^63.
std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
}

struct TNumberStyle {
  QString DecimalSep;
  QString GroupSep;
  int IntegerGroup;
  int FractionGroup;
};

// ofIO has group sizes but an empty separator, so the grouping steps in NumToText write nothing
// for it.
TNumberStyle NumberStyle(TOutputFormat format) {
  TNumberStyle style;
  switch (format) {
  case ofIO:
    style = {QStringLiteral("."), QString(), 3, 3};
    break;
  case ofPlain:
    style = {QStringLiteral("."), QStringLiteral(","), 3, 3};
    break;
  case ofDisplay: {
    const TLocaleFormats& locale = LocaleFormats();
    style = {locale.DecimalSep, locale.ThousandSep, locale.ThousandGroup, locale.FractionGroup};
    break;
  }
  }
  if (!UseThousandSeparator)
    style.GroupSep.clear();
  return style;
}

// Writes n with at least `width` decimal digits.
QString Padded(std::uint64_t n, int width) {
  return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

} // namespace

// ReadLocaleFormats always stores a value, so the dereference is valid. The reference stays usable
// after a later SetLocaleFormats, but then shows the new items, since the store assigns in place.
const TLocaleFormats& LocaleFormats() {
  if (!CurrentFormats())
    ReadLocaleFormats();
  return *CurrentFormats();
}

void SetLocaleFormats(const TLocaleFormats& formats) {
  CurrentFormats() = formats;
}

void SetOutputTranslation(TTranslateHook hook) {
  TranslateWords = hook;
}

// Bytes 3, 2 and the end give "3;2;0", where the closing 0 says that the last size repeats. Bytes
// 3 and CHAR_MAX give "3" without the 0. A null, an empty string or a leading CHAR_MAX gives "0",
// meaning no groups.
QString GroupingText(const char* cGrouping) {
  if (!cGrouping || *cGrouping == '\0')
    return QStringLiteral("0");
  QList<int> groups;
  bool repeatLast = true;
  for (const char* c = cGrouping; *c != '\0'; ++c) {
    // Negative bytes end the list just as CHAR_MAX does, so no negative size gets into the text.
    if (*c == CHAR_MAX || *c < 0) {
      repeatLast = false;
      break;
    }
    groups.append(*c);
  }
  if (groups.isEmpty())
    return QStringLiteral("0");
  QStringList parts;
  if (repeatLast) {
    // "3;0" repeats the 3; the C library writes the same as "\3\3" or "\3".
    while (groups.size() > 1 && groups.last() == groups.at(groups.size() - 2))
      groups.removeLast();
    for (int g : groups)
      parts << QString::number(g);
    parts << QStringLiteral("0");
  } else {
    for (int g : groups)
      parts << QString::number(g);
  }
  return parts.join(QLatin1Char(';'));
}

// "3;2;0" gives 3 and 2, "3;0" gives 3 and 0, and a lone "3" also gives 3 and 0. An unreadable
// first number falls back to 3, an unreadable second one to 0; further numbers are ignored.
void SplitGrouping(const QString& grouping, int& thousandGroup, int& fractionGroup) {
  const QStringList parts = grouping.split(QLatin1Char(';'));
  bool ok = false;
  thousandGroup = parts.value(0).trimmed().toInt(&ok);
  if (!ok)
    thousandGroup = 3;
  fractionGroup = parts.size() > 1 ? parts.at(1).trimmed().toInt(&ok) : 0;
  if (!ok)
    fractionGroup = 0;
}

namespace {

// The time separator of a time format: whatever follows the first run of hours, up to the
// next field letter, quote or space ("" when there is none). Scanned by hand: the start of
// every program reads it, and a regular expression costs a compilation there.
QString TimeSeparatorOf(const QString& Format) {
  const auto isHour = [](QChar C) { return C == u'h' || C == u'H'; };
  qsizetype at = 0;
  while (at < Format.size() && !isHour(Format[at]))
    ++at;
  while (at < Format.size() && isHour(Format[at]))
    ++at;
  const qsizetype begin = at;
  // Stopping at a space or quote means that a format with a quoted word after the hours yields no
  // separator, and the caller then keeps its default.
  while (at < Format.size() && !QStringView(u"hHmMsSaApPt' ").contains(Format[at]))
    ++at;
  return Format.mid(begin, at - begin);
}

// Qt's long time format names the time zone ("t", "tt", ... as a word of its own); the time
// shown here never has one: each such word goes with the blanks before it.
QString WithoutTimeZone(const QString& Format) {
  const auto isWord = [](QChar C) { return C.isLetterOrNumber() || C == u'_'; };
  QString out;
  out.reserve(Format.size());
  for (qsizetype at = 0; at < Format.size();) {
    qsizetype word = at;
    while (word < Format.size() && Format[word].isSpace())
      ++word;
    qsizetype end = word;
    while (end < Format.size() && Format[end] == u't')
      ++end;
    // A run of "t" counts only when no letter, digit or underscore touches it on either side. In
    // "HH:mm:ss t" the scan at the blank finds the lone "t" behind it and skips both, leaving
    // "HH:mm:ss".
    const bool zone = end > word && (word == 0 || !isWord(Format[word - 1])) &&
                      (end == Format.size() || !isWord(Format[end]));
    if (zone) {
      at = end;
      continue;
    }
    out += Format[at];
    ++at;
  }
  return out.trimmed();
}

} // namespace

TLocaleFormats LocaleFormatsFrom(const QLocale& locale, const char* cGrouping) {
  TLocaleFormats f;
  // An empty item from the locale leaves the default of the field in place.
  auto take = [](QString& field, const QString& value) {
    if (!value.isEmpty())
      field = value;
  };
  take(f.DecimalSep, locale.decimalPoint());
  take(f.ThousandSep, locale.groupSeparator());
  take(f.NegativeSign, locale.negativeSign());
  SplitGrouping(GroupingText(cGrouping), f.ThousandGroup, f.FractionGroup);

  // The sign placement is read off the locale's own text of -1.
  const QString minusOne = locale.toString(-1);
  // Has to follow the reading of NegativeSign above, because the tests below look for exactly that
  // sign. The character next to it decides about the blank: "-1" gives 1, "- 1" gives 2, "1-"
  // gives 3 and "1 -" gives 4. A text that matches none of them keeps the default.
  const QString sign = f.NegativeSign;
  if (minusOne.startsWith(QLatin1Char('(')))
    f.NegativeFormat = 0;
  else if (minusOne.startsWith(sign))
    f.NegativeFormat = minusOne.mid(sign.size(), 1).trimmed().isEmpty() ? 2 : 1;
  else if (minusOne.endsWith(sign))
    f.NegativeFormat = minusOne.chopped(sign.size()).right(1).trimmed().isEmpty() ? 4 : 3;

  // One half is formatted as a probe: "0.5" starts with the locale's zero digit and gives 1, ".5"
  // gives 0.
  f.LeadingZero = locale.toString(0.5, 'f', 1).startsWith(locale.zeroDigit()) ? 1 : 0;

  const QString separator = TimeSeparatorOf(locale.timeFormat(QLocale::ShortFormat));
  if (!separator.isEmpty())
    f.TimeSep = separator;

  f.Locale = locale;
  take(f.ShortDateFormat, locale.dateFormat(QLocale::ShortFormat));
  take(f.LongTimeFormat, WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
  return f;
}

// The grouping comes from the C library's current locale and the rest from Qt's system locale. As
// long as the program has not called setlocale, the C locale is in force; its grouping is empty,
// and both group sizes become 0.
void ReadLocaleFormats() {
  const lconv* conv = std::localeconv();
  SetLocaleFormats(LocaleFormatsFrom(QLocale::system(), conv ? conv->grouping : nullptr));
}

QString NumToBase(std::uint64_t Value, int Base) {
  // A base outside the digit table falls back to 10, which also keeps 0 and 1 out of the division
  // loop, where they would fail or never end.
  if (Base < 2 || Base > 36)
    Base = 10;
  if (Value == 0)
    return QStringLiteral("0");
  // Base 2 needs up to 64 digits for a 64-bit value. The buffer is filled from its end, because
  // the remainders arrive lowest digit first: 255 in base 16 stores F, then F before it.
  std::array<char, 65> buffer{};
  std::size_t at = buffer.size();
  const auto base = static_cast<std::uint64_t>(Base);
  while (Value != 0) {
    buffer[--at] = DigitChars[Value % base];
    Value /= base;
  }
  return QString::fromLatin1(buffer.data() + at, static_cast<qsizetype>(buffer.size() - at));
}

// Text is expected to be the magnitude without a sign.
QString AddNegativeSign(const QString& Text, TOutputFormat Format) {
  if (Format != ofDisplay)
    return QLatin1Char('-') + Text;
  const TLocaleFormats& f = LocaleFormats();
  switch (f.NegativeFormat) {
  case 0:
    return QLatin1Char('(') + Text + QLatin1Char(')');
  case 2:
    return f.NegativeSign + QLatin1Char(' ') + Text;
  case 3:
    return Text + f.NegativeSign;
  case 4:
    return Text + QLatin1Char(' ') + f.NegativeSign;
  // Stands for 1 and for any number outside 0 to 4.
  default:
    return f.NegativeSign + Text;
  }
}

// The loop walks from the lowest digit upwards, and p counts the position: negative in the
// fraction, 0 at the decimal separator, positive in the integer part. For 1234567 with 2 decimals
// in ofPlain, p starts at -2; after 7 and 6 it reaches 0 and writes ".", after 5, 4 and 3 it is 3
// and writes ",", and after 2 and 1 the digits are used up, giving "12,345.67".
QString NumToText(std::int64_t Value, int Decimals, TOutputFormat Format) {
  if (IsExtreme(Value))
    return OutOfRange;
  // A shortcut for the plain machine form; the general path below would give the same text.
  if (Format == ofIO && NumericBase == 10 && Decimals == 0)
    return QString::number(Value);

  const TNumberStyle style = NumberStyle(Format);
  const QString digits = Value == 0 ? QString() : NumToBase(Magnitude(Value), NumericBase);
  const bool leadingZero = Format != ofDisplay || LocaleFormats().LeadingZero == 1;

  // The text is built from its right end, so it is collected reversed.
  QString reversed;
  // Separators may be longer than one character, so they are appended backwards and come out right
  // after the final reversal.
  auto write = [&reversed](const QString& piece) {
    for (qsizetype i = piece.size() - 1; i >= 0; --i)
      reversed.append(piece.at(i));
  };
  qsizetype next = digits.size() - 1;
  int p = -std::abs(Decimals);
  // With negative Decimals, zeros are skipped until the first other digit appears: 1500 with -3
  // gives "1.5". With positive Decimals every fraction digit is written.
  bool started = Decimals >= 0;
  for (;;) {
    const QChar digit = next >= 0 ? digits.at(next--) : QLatin1Char('0');
    const bool usedUp = next < 0;
    if (digit != QLatin1Char('0')) {
      reversed.append(digit);
      started = true;
    } else if (started) {
      reversed.append(digit);
    }
    ++p;
    // Tested before any group separator is written, so 123 ends here at p = 3 and does not become
    // ",123".
    if (usedUp && p > 0)
      break;
    if (p == 0) {
      const bool fractionWritten = !reversed.isEmpty();
      // When the whole fraction was skipped as zeros, the separator is left out as well: 1000 with
      // -3 gives "1".
      if (started)
        write(style.DecimalSep);
      // From here on the digits belong to the integer part, where zeros must be kept.
      started = true;
      if (usedUp) {
        // 5 with 2 decimals gives "0.05", or ".05" when the locale wants no leading zero. If no
        // fraction was written, the 0 is needed in either case, or the value 0 with negative
        // Decimals would give an empty text.
        if (leadingZero || !fractionWritten)
          reversed.append(QLatin1Char('0'));
        break;
      }
    } else if (p < 0) {
      // Fraction groups are counted from the decimal separator: -p is the number of fraction
      // digits still to come, so 12345 with 4 decimals gives "1.234,5" in ofPlain.
      if (style.FractionGroup > 0 && started && (-p) % style.FractionGroup == 0)
        write(style.GroupSep);
    } else if (style.IntegerGroup > 0 && p % style.IntegerGroup == 0) {
      write(style.GroupSep);
    }
  }
  std::reverse(reversed.begin(), reversed.end());
  return Value < 0 ? AddNegativeSign(reversed, Format) : reversed;
}

// Widening first means that even the smallest 32-bit value is an ordinary number here and not one
// of the refused extremes.
QString NumToText(std::int32_t Value, TOutputFormat Format) {
  return NumToText(std::int64_t{Value}, 0, Format);
}

QString NumToText(std::int32_t Value, int Decimals, TOutputFormat Format) {
  return NumToText(std::int64_t{Value}, Decimals, Format);
}

QString FloatToText(long double Value, TOutputFormat Format) {
  // Non-finite values and values beyond the 64-bit range have no fixed-point text.
  constexpr long double limit = 9223372036854775807.0L;
  if (!std::isfinite(Value) || std::fabs(Value) >= limit)
    return OutOfRange;
  const long double base = NumericBase;
  // Multiplying only while x is below this bound keeps the product inside the 64-bit range for the
  // rounding that follows.
  const long double bound = static_cast<long double>(Int64Max / NumericBase);
  long double x = Value;
  long double epsilon = 5.6e-18L;
  int decimals = 0;
  // Each round moves one more fraction digit before the point, and epsilon grows along with x, so
  // the tolerance stays the same relative to the original value. 1.5 becomes 15 with one decimal.
  while (std::fabs(x - std::trunc(x)) > epsilon && std::fabs(x) < bound) {
    x *= base;
    epsilon *= base;
    ++decimals;
  }
  QString text = NumToText(static_cast<std::int64_t>(std::llroundl(x)), decimals, Format);
  const QString point = Format == ofDisplay ? LocaleFormats().DecimalSep : QStringLiteral(".");
  if (text.contains(point)) {
    // Only the fraction of a text with a separator loses its zeros (1000 stays 1000).
    qsizetype end = text.size();
    // The loop can run further than needed when x lies just below a whole number. Rounding then
    // leaves zeros at the end, which are cut here.
    while (end > 0 && text.at(end - 1) == QLatin1Char('0'))
      --end;
    text.truncate(end);
    if (text.endsWith(point))
      text.chop(point.size());
  }
  return text;
}

QString SizeToText(std::int64_t Bytes, TOutputFormat Format) {
  const std::uint64_t v = Magnitude(Bytes);
  QString text;
  if (v < 1024) {
    // The unit is a word: the user reads it in the user's language.
    const QString unit = QStringLiteral("byte") + PluralSuffix(static_cast<std::int64_t>(v));
    text = NumToText(static_cast<std::int64_t>(v), 0, Format) + QLatin1Char(' ') +
           (Format == ofDisplay ? Translated(unit) : unit);
  } else if (v >= (std::uint64_t{1} << 60)) {
    // Computes 100 * v / 2^60, rounded. Dividing by 128 first keeps the product within 64 bits,
    // and 2^52 is half of the final divisor 2^53. For v = 2^63 the result is 800, shown as "8
    // EiB".
    const std::uint64_t hundredths = (100 * (v / 128) + (std::uint64_t{1} << 52)) >> 53;
    text = NumToText(static_cast<std::int64_t>(hundredths), -2, Format) + QStringLiteral(" EiB");
  } else {
    static const char Units[] = "KMGTP";
    std::uint64_t unit = 1024;
    // Takes the first unit in which v is below 1024. The last one reaches up to 2^60, where the
    // branch above takes over, so a unit is always found.
    for (int k = 0; k < 5; ++k, unit *= 1024) {
      if (v >= 1024 * unit)
        continue;
      std::int64_t scaled = 0;
      int decimals = 0;
      // Below 10 units two decimals are kept, below 100 one, and otherwise none; adding half a
      // unit rounds. 1536 bytes give (153600 + 512) / 1024 = 150, shown as "1.5 KiB".
      if (v < 10 * unit) {
        scaled = static_cast<std::int64_t>((100 * v + unit / 2) / unit);
        decimals = -2;
      } else if (v < 100 * unit) {
        scaled = static_cast<std::int64_t>((10 * v + unit / 2) / unit);
        decimals = -1;
      } else {
        scaled = static_cast<std::int64_t>((v + unit / 2) / unit);
      }
      text = NumToText(scaled, decimals, Format) + QLatin1Char(' ') + QLatin1Char(Units[k]) +
             QStringLiteral("iB");
      break;
    }
  }
  // The sign goes on last, since all scaling above works on the magnitude.
  return Bytes < 0 ? QLatin1Char('-') + text : text;
}

void SplitMs(std::uint64_t Ms, std::uint32_t& Hours, std::uint32_t& Minutes, std::uint32_t& Seconds,
             std::uint32_t& Milliseconds) {
  if (Ms >= 1000ULL * 4294967295ULL) {
    Hours = 999;
    Minutes = 59;
    Seconds = 59;
    Milliseconds = 999;
    return;
  }
  // 3725004 ms leaves 4 ms and 3725 s, which split into 1 hour, 2 minutes and 5 seconds. Hours are
  // not reduced to days and can be large.
  Milliseconds = static_cast<std::uint32_t>(Ms % 1000);
  const std::uint64_t total = Ms / 1000;
  Seconds = static_cast<std::uint32_t>(total % 60);
  Minutes = static_cast<std::uint32_t>((total / 60) % 60);
  Hours = static_cast<std::uint32_t>(total / 3600);
}

QString MsToText(std::int64_t Ms, TTimeDisplay Display, int Decimals, TOutputFormat Format) {
  QString timeSep = QStringLiteral(":");
  QString decimalSep = QStringLiteral(".");
  QString listSep = QStringLiteral("; ");
  if (Format == ofDisplay) {
    const TLocaleFormats& f = LocaleFormats();
    timeSep = f.TimeSep;
    decimalSep = f.DecimalSep;
    listSep = f.ListSep;
  }

  QString text;
  if (Ms < 0)
    text = QStringLiteral("-");
  std::uint64_t rest = Magnitude(Ms);
  // tdAuto shows bare seconds only below one minute; 90000 ms switches to tdShort and reads
  // "1:30".
  if (Display == tdAuto && rest >= 60000)
    Display = tdShort;

  if (Display == tdDays) {
    struct TSpan {
      std::uint64_t Length;
      const char* Word;
    };
    static const TSpan Spans[] = {
        {31'536'000'000ULL, "year"}, {604'800'000ULL, "week"}, {86'400'000ULL, "day"}};
    // The spans must run from longest to shortest, as each takes its share and passes on the
    // remainder. A year counts 365 days. 694861000 ms gives one week, one day and then 1:01:01;
    // spans that do not fit once are left out.
    for (const TSpan& span : Spans) {
      if (rest < span.Length)
        continue;
      const std::uint64_t n = rest / span.Length;
      text += QString::number(n) + QLatin1Char(' ') +
              Translated(QLatin1String(span.Word) + PluralSuffix(static_cast<std::int64_t>(n))) +
              listSep;
      rest %= span.Length;
    }
  }

  std::uint32_t hours = 0, minutes = 0, seconds = 0, ms = 0;
  SplitMs(rest, hours, minutes, seconds, ms);
  if (Display == tdDays)
    hours %= 24;

  switch (Display) {
  case tdShort:
    if (hours != 0)
      text += QString::number(hours) + timeSep;
    break;
  case tdLong:
  case tdDays:
    text += QString::number(hours) + timeSep;
    break;
  case tdFixed:
    text += Padded(hours, 2) + timeSep;
    break;
  case tdAuto:
    break;
  }
  if (Display != tdAuto) {
    // Only a leading minute field may have one digit: "5:03", but "1:05:03" once hours stand
    // before it.
    const bool short1 = minutes < 10 && Display == tdShort && hours == 0;
    text += Padded(minutes, short1 ? 1 : 2) + timeSep;
  }
  if (Display == tdAuto)
    text += QString::number(std::uint64_t{hours} * 3600 + minutes * 60 + seconds);
  else
    text += Padded(seconds, 2);

  // Positive Decimals go on even with 0 ms, because they ask for a fixed number of digits.
  if (ms == 0 && Decimals <= 0)
    return text;
  QString fraction;
  switch (std::abs(Decimals)) {
  case 1: {
    // Fractions are cut, not rounded, so 1999 ms with one decimal ends in ".9" and never has to
    // carry into the seconds.
    const std::uint32_t tenths = ms / 100;
    if (Decimals > 0 || tenths != 0)
      fraction = decimalSep + QString::number(tenths);
    break;
  }
  case 2:
    fraction = decimalSep + Padded(ms / 10, 2);
    break;
  case 3:
    fraction = decimalSep + Padded(ms, 3);
    break;
  default:
    break;
  }
  // 250 ms with -3 turns ".250" into ".25". With -2, 4 ms gives ".00", which shrinks to the bare
  // separator and is dropped.
  if (Decimals < -1 && !fraction.isEmpty()) {
    while (fraction.endsWith(QLatin1Char('0')))
      fraction.chop(1);
    if (fraction == decimalSep)
      fraction.clear();
  }
  return text + fraction;
}

// Mask and digits are both read from the right, so digits beyond the places of the mask are
// dropped. The mask "##0.00" turns 5 into "  0.05"; a mask character without a meaning here writes
// nothing.
QString FormatMasked(const QString& Mask, std::int64_t Value) {
  if (IsExtreme(Value))
    return OutOfRange;
  const QString digits = NumToBase(Magnitude(Value), NumericBase);
  qsizetype next = digits.size() - 1;
  bool inFraction = Mask.contains(QLatin1Char('.'));
  bool digitWritten = false;
  QString reversed;
  for (qsizetype i = Mask.size() - 1; i >= 0; --i) {
    const QChar m = Mask.at(i);
    if (m == QLatin1Char('0') || m == QLatin1Char('#')) {
      const bool filler = next < 0;
      QChar c = filler ? QLatin1Char('0') : digits.at(next);
      --next;
      // In the fraction "#" blanks zeros at the right end until a digit has been written; in the
      // integer part it blanks only places beyond the number, so the inner zero of 105 stays.
      if (m == QLatin1Char('#') && c == QLatin1Char('0') && (inFraction ? !digitWritten : filler))
        c = QLatin1Char(' ');
      else
        digitWritten = true;
      reversed.append(c);
    } else if (m == QLatin1Char('.')) {
      reversed.append(digitWritten ? QLatin1Char('.') : QLatin1Char(' '));
      inFraction = false;
    } else if (m == QLatin1Char(',')) {
      // The comma appears only if more digits follow to its left; otherwise a blank keeps the
      // width.
      reversed.append(next >= 0 ? QLatin1Char(',') : QLatin1Char(' '));
    } else if (m == QLatin1Char(' ')) {
      reversed.append(QLatin1Char(' '));
    } else if (m == QLatin1Char('+')) {
      reversed.append(Value < 0 ? QLatin1Char('-') : QLatin1Char('+'));
    } else if (m == QLatin1Char('-')) {
      reversed.append(Value < 0 ? QLatin1Char('-') : QLatin1Char(' '));
    }
  }
  std::reverse(reversed.begin(), reversed.end());
  return reversed;
}

QString DateToText(TDateTime Value, TOutputFormat Format) {
  // Zero stands for "no date".
  if (Value == 0)
    return QString();
  int year = 0, month = 0, day = 0;
  DecodeDate(Value, year, month, day);
  if (Format == ofDisplay) {
    const TLocaleFormats& f = LocaleFormats();
    const QDate date(year, month, day);
    const QString text = date.isValid() ? f.Locale.toString(date, f.ShortDateFormat) : QString();
    return text.isEmpty() ? Unknown : text;
  }
  return FormatMasked(QStringLiteral("0000"), year) + QLatin1Char('-') +
         FormatMasked(QStringLiteral("00"), month) + QLatin1Char('-') +
         FormatMasked(QStringLiteral("00"), day);
}

QString TimeToText(TDateTime Value, int Decimals, TOutputFormat Format) {
  if (Format == ofDisplay) {
    const TLocaleFormats& f = LocaleFormats();
    const QTime time = QDateTimeFromDateTime(Value).time();
    const QString text = time.isValid() ? f.Locale.toString(time, f.LongTimeFormat) : QString();
    return text.isEmpty() ? Unknown : text;
  }
  // Value counts days, and whole days become hours in the result, so DateTimeToText removes them
  // beforehand. The range test must come before the rounding, whose result has to fit 64 bits.
  const long double ms = static_cast<long double>(Value) * MsPerDay;
  if (!std::isfinite(ms) || std::fabs(ms) >= 9.2e18L)
    return OutOfRange;
  return MsToText(std::llroundl(ms), tdFixed, Decimals, Format);
}

QString DateTimeToText(TDateTime Value, int Decimals, TOutputFormat Format) {
  if (Value == 0)
    return QString();
  if (Format == ofDisplay) {
    const TLocaleFormats& f = LocaleFormats();
    const QDateTime dateTime = QDateTimeFromDateTime(Value);
    const QString text =
        dateTime.isValid()
            ? f.Locale.toString(dateTime, f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat)
            : QString();
    return text.isEmpty() ? Unknown : text;
  }
  // Truncation goes towards zero and the time uses the absolute remainder: -1.25 is day -1 at a
  // quarter of a day.
  const double days = std::trunc(Value);
  return DateToText(days, Format) + QLatin1Char(' ') +
         TimeToText(std::fabs(Value - days), Decimals, Format);
}

} // namespace tallyra
