/*
 * Turns text into numbers, durations, dates and times, in fixed machine forms or, for ifDisplay,
 * in those of the locale settings. Numbers and durations go through a temporary TDParser; the
 * integer readers share one template that scales and rounds what StrToValF gives. Dates and times
 * are taken apart here, and StrToDateTimeI joins them into one day count with the time as its
 * fraction. Without a message list StrToValF throws, StrToMs stays silent and StrToDateI calls
 * Error; the time readers have no way to report.
 */
#include "text/uInputFormat.h"

#include "log/uMsg.h"
#include "text/uDParser.h"
#include "text/uOutputFormat.h"
#include "text/uStrings.h"
#include "text/uVector.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tallyra {

namespace {

const QString InvalidDateText = QStringLiteral("Invalid date %1.");

// Sets the separators of Format on a reader's parser.
void SetFormat(TDParser& Parser, TInputFormat Format, TParserMessages* Messages) {
  Parser.InputFormat = Format;
  Parser.Messages = Messages;
  if (Format == ifDisplay) {
    Parser.DecimalSep = LocaleFormats().DecimalSep;
    Parser.ThousandSep = LocaleFormats().ThousandSep;
  }
}

// StrToValF over the limits divided by Denominator; the result times Denominator, rounded
// half to even and limited to the range of Integer.
template <class Integer>
Integer StrToValInteger(const QString& Text, TInputFormat Format, Integer MinVal, Integer DefVal,
                        Integer MaxVal, std::int32_t Denominator, TParserMessages* Messages) {
  // A Denominator below 1 counts as 1, which also rules out a division by zero.
  const long double denominator = Denominator < 1 ? 1.0L : static_cast<long double>(Denominator);
  // The limits and the default come in units of the result, so they are divided before the text is
  // checked. With Denominator 100 and the range 0..1000, "2.5" is checked against 0..10 and gives
  // 250.
  const long double value =
      StrToValF(Text, Format, Messages, static_cast<long double>(MinVal) / denominator,
                static_cast<long double>(DefVal) / denominator,
                static_cast<long double>(MaxVal) / denominator);
  const std::int64_t rounded = NearestInt64(value * denominator);
  return static_cast<Integer>(std::clamp<std::int64_t>(
      rounded, static_cast<std::int64_t>(std::numeric_limits<Integer>::min()),
      static_cast<std::int64_t>(std::numeric_limits<Integer>::max())));
}

// The digits of S as a number, or nothing when S is empty or holds anything but digits.
std::optional<int> DigitsValue(QStringView S) {
  // Nine digits give at most 999999999, which fits an int, so the sum below cannot overflow.
  if (S.isEmpty() || S.size() > 9)
    return std::nullopt;
  int value = 0;
  for (const QChar c : S) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

// Year, month and day in the machine forms; a month from 51 on is taken minus 50.
std::optional<QDate> IODate(const QString& Text) {
  // These stay empty unless the text splits into exactly three fields of plain digits; the check
  // after the branches then answers no date.
  std::optional<int> year;
  std::optional<int> month;
  std::optional<int> day;
  const auto parts = [&Text](QChar Separator) { return Text.split(Separator); };
  QStringList fields;
  // The separator decides the order of the fields, and the first test that matches wins:
  // 03/15/2024, 2024-03-15, 2024:03:15, 15.03.2024 and 20240315 are all the same day.
  if (Text.contains(QLatin1Char('/'))) {
    fields = parts(QLatin1Char('/'));
    if (fields.size() == 3) {
      month = DigitsValue(fields[0]);
      day = DigitsValue(fields[1]);
      year = DigitsValue(fields[2]);
    }
  } else if (Text.contains(QLatin1Char('-')) || Text.contains(QLatin1Char(':'))) {
    fields = parts(Text.contains(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char(':'));
    if (fields.size() == 3) {
      year = DigitsValue(fields[0]);
      month = DigitsValue(fields[1]);
      day = DigitsValue(fields[2]);
    }
  } else if (Text.contains(QLatin1Char('.'))) {
    fields = parts(QLatin1Char('.'));
    if (fields.size() == 3) {
      day = DigitsValue(fields[0]);
      month = DigitsValue(fields[1]);
      year = DigitsValue(fields[2]);
    }
  } else if (DigitsValue(Text) && (Text.size() == 6 || Text.size() == 8)) {
    const qsizetype yearDigits = Text.size() - 4;
    year = DigitsValue(QStringView(Text).left(yearDigits));
    month = DigitsValue(QStringView(Text).mid(yearDigits, 2));
    day = DigitsValue(QStringView(Text).right(2));
    // Only the six-digit form gets a century: 240315 falls in 2024, 300315 in 1930.
    if (yearDigits == 2)
      *year += *year > 29 ? 1900 : 2000;
  }
  if (!year || !month || !day)
    return std::nullopt;
  const int m = *month >= 51 ? *month - 50 : *month;
  if (*year < 1 || *year > 9999 || !QDate::isValid(*year, m, *day))
    return std::nullopt;
  return QDate(*year, m, *day);
}

std::optional<QDate> DisplayDate(const QString& Text) {
  const TLocaleFormats& formats = LocaleFormats();
  QDate date = formats.Locale.toDate(Text, formats.ShortDateFormat);
  if (!date.isValid())
    date = formats.Locale.toDate(Text, QLocale::ShortFormat);
  if (!date.isValid())
    return std::nullopt;
  return date;
}

TDateTime DateValue(const QDate& Date) {
  return EncodeDate(Date.year(), Date.month(), Date.day());
}

// Reads from the right, so the last group is seconds: "1:30" is 90000 ms. "1:02:03.5" adds 500,
// 3000, 120000 and 3600000, giving 3723500. Characters other than digits, colons and the separator
// are passed over, and groups are not held below 60.
std::uint32_t IOTimeMs(const QString& Text) {
  constexpr std::int64_t limit = 100000000;
  // The fraction separator is the last "," or "." that is not the final character.
  const QStringView head = QStringView(Text).left(std::max<qsizetype>(Text.size() - 1, 0));
  // A missing character gives -1, so the larger index is the later separator, or -1 for none. The
  // final point of "5." does not count, and the text reads as 5 seconds.
  const qsizetype separator =
      std::max(head.lastIndexOf(QLatin1Char(',')), head.lastIndexOf(QLatin1Char('.')));
  std::int64_t ms = 0;
  if (separator >= 0) {
    // The weights 100, 10 and 1 take three digits; further ones are cut off, not rounded: ".1239"
    // adds 123.
    std::int64_t weight = 100;
    for (qsizetype i = separator + 1; i < Text.size() && weight > 0; ++i) {
      const QChar c = Text.at(i);
      if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        ms += (c.unicode() - u'0') * weight;
        weight /= 10;
      }
    }
  }
  std::int64_t weight = 1000;
  int colons = 0;
  // The loop ends once the sum passes the limit, and the weight is capped at it. The last digit
  // thus adds at most 900000000 to at most 100000000, and the cast at the end loses nothing.
  for (qsizetype i = (separator >= 0 ? separator : Text.size()) - 1; i >= 0 && ms <= limit; --i) {
    const QChar c = Text.at(i);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      ms += (c.unicode() - u'0') * weight;
      weight = std::min(weight * 10, limit);
    } else if (c == QLatin1Char(':')) {
      ++colons;
      weight = colons == 1 ? 60000 : 3600000;
    }
  }
  return static_cast<std::uint32_t>(ms);
}

std::uint32_t DisplayTimeMs(const QString& Text) {
  const TLocaleFormats& formats = LocaleFormats();
  QTime time = formats.Locale.toTime(Text, formats.LongTimeFormat);
  if (!time.isValid())
    time = formats.Locale.toTime(Text, QLocale::ShortFormat);
  if (!time.isValid())
    time = formats.Locale.toTime(Text, QLocale::LongFormat);
  // Text that fits none of the three forms gives 0, the same value as midnight.
  return time.isValid() ? static_cast<std::uint32_t>(time.msecsSinceStartOfDay()) : 0;
}

// A date and a time of day as one value; before 1899-12-30 the time counts away from zero.
TDateTime AddTime(TDateTime Date, TDateTime Time) {
  // A quarter of the way through the day numbered -2 is -2.25, not -1.75, so the whole part still
  // names the day.
  return Date < 0 ? Date - Time : Date + Time;
}

} // namespace

long double StrToValF(const QString& Text, TInputFormat Format, TParserMessages* Messages,
                      long double MinVal, long double DefVal, long double MaxVal) {
  TParserMessages own;
  long double result = DefVal;
  {
    // The block ends the parser before the function returns its result: the destructor adds the
    // last messages, such as the one for unused text, to the caller's list.
    TDParser parser(Text);
    SetFormat(parser, Format, Messages != nullptr ? Messages : &own);
    result = parser.ReadFA(MinVal, DefVal, MaxVal);
    // Without the caller's list, text after the expression is not reported.
    if (Messages == nullptr)
      parser.Messages = nullptr;
  }
  // Any message counts here, so a value out of range throws as well, although ReadFA has replaced
  // it by the limit.
  if (Messages == nullptr && own.Count() > 0)
    throw EConvertError(own.ToString());
  return result;
}

std::int32_t StrToValI(const QString& Text, TInputFormat Format, std::int32_t MinVal,
                       std::int32_t DefVal, std::int32_t MaxVal, std::int32_t Denominator,
                       TParserMessages* Messages) {
  return StrToValInteger(Text, Format, MinVal, DefVal, MaxVal, Denominator, Messages);
}

std::uint32_t StrToValU(const QString& Text, TInputFormat Format, std::uint32_t MinVal,
                        std::uint32_t DefVal, std::uint32_t MaxVal, std::int32_t Denominator,
                        TParserMessages* Messages) {
  return StrToValInteger(Text, Format, MinVal, DefVal, MaxVal, Denominator, Messages);
}

std::int64_t StrToValI64(const QString& Text, TInputFormat Format, std::int64_t MinVal,
                         std::int64_t DefVal, std::int64_t MaxVal, std::int32_t Denominator,
                         TParserMessages* Messages) {
  return StrToValInteger(Text, Format, MinVal, DefVal, MaxVal, Denominator, Messages);
}

std::uint8_t StrToValB(const QString& Text, TInputFormat Format, std::uint8_t DefVal,
                       TParserMessages* Messages) {
  return static_cast<std::uint8_t>(StrToValU(Text, Format, 0, DefVal, 255, 1, Messages));
}

std::uint32_t StrToMs(const QString& Text, std::uint32_t MinVal, std::uint32_t DefVal,
                      std::uint32_t MaxVal, TInputFormat Format, TParserMessages* Messages) {
  TDParser parser(Text);
  SetFormat(parser, Format, Messages);
  return parser.ReadMs(MinVal, DefVal, MaxVal);
}

// Blank text gives 0 without a report. Text that is no date also gives 0 when there is a list, so
// only the warning tells the two apart.
TDateTime StrToDateI(const QString& Text, TInputFormat Format, TParserMessages* Messages) {
  const QString text = TrimBlanksF(Text);
  if (text.isEmpty())
    return 0;
  const std::optional<QDate> date = Format == ifDisplay ? DisplayDate(text) : IODate(text);
  if (date)
    return DateValue(*date);
  if (Messages != nullptr)
    Messages->Add(0, 0, 0, static_cast<std::uint32_t>(Text.size()),
                  ReplaceParam(InvalidDateText, {Text}), mlWarning);
  else
    Error(InvalidDateText, {Text});
  return 0;
}

std::uint32_t StrToTimeMs(const QString& Text, TInputFormat Format) {
  const QString text = TrimBlanksF(Text);
  if (text.isEmpty())
    return 0;
  return Format == ifDisplay ? DisplayTimeMs(text) : IOTimeMs(text);
}

TDateTime StrToTimeI(const QString& Text, TInputFormat Format) {
  // "6:00:00" gives 0.25. The machine form is not held below one day: "30:00:00" gives 1.25.
  return static_cast<TDateTime>(StrToTimeMs(Text, Format)) / static_cast<TDateTime>(MsPerDay);
}

TDateTime StrToDateTimeI(const QString& Text, TInputFormat Format) {
  const QString text = TrimBlanksF(Text);
  if (text.isEmpty())
    return 0;
  // The whole text is tried in the combined pattern first; if that fails, the split below reads
  // each part on its own.
  if (Format == ifDisplay) {
    const TLocaleFormats& formats = LocaleFormats();
    const QDateTime value = formats.Locale.toDateTime(
        text, formats.ShortDateFormat + QLatin1Char(' ') + formats.LongTimeFormat);
    if (value.isValid())
      return AddTime(DateValue(value.date()),
                     static_cast<TDateTime>(value.time().msecsSinceStartOfDay()) /
                         static_cast<TDateTime>(MsPerDay));
  }
  // Without a space the whole text is the date, and the empty time part counts as 0.
  const qsizetype space = text.indexOf(QLatin1Char(' '));
  const QString datePart = space < 0 ? text : text.left(space);
  QString timePart = space < 0 ? QString() : text.mid(space + 1);
  // Whatever follows a line end is dropped, or IOTimeMs would count its digits as part of the
  // time.
  const auto lineEnd = std::find_if(timePart.cbegin(), timePart.cend(), [](QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
  });
  timePart.truncate(lineEnd - timePart.cbegin());
  return AddTime(StrToDateI(datePart, Format, nullptr), StrToTimeI(timePart, Format));
}

} // namespace tallyra
