#pragma once

// The readers of everything the user types and the options file stores: numbers, durations,
// dates and times.
//
// The numeric readers evaluate the text as an expression (see uDParser), so "2*2048",
// "1:30", "50%" and "Avg(1;2)" are numbers too. Each reader either puts its problems into
// the caller's message list and returns a limit or the default, or, where the caller gave no
// list, behaves as each function says (StrToValF and the integer readers throw
// EConvertError; StrToMs stays silent). ifIO is the machine form ("." decimal, ","
// thousands); ifDisplay takes the separators and date and time forms of LocaleFormats().

#include "common/uTypes.h"
#include "log/uParserMsg.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace tallyra {

enum TInputFormat : std::uint8_t { ifIO, ifDisplay };

// A text that could not be read as a value. Text() is the list of problems, one line each in
// the form of TParserMessages::ToString; what() is the same in UTF-8.
class EConvertError : public std::runtime_error {
public:
  explicit EConvertError(const QString& Text)
      : std::runtime_error(Text.toStdString()), FText(Text) {}
  [[nodiscard]] const QString& Text() const { return FText; }

private:
  QString FText;
};

// The value of the expression Text, limited to MinVal..MaxVal (a value outside is reported
// and replaced by the limit it passed; a value that is not a number is reported and replaced
// by DefVal). An empty text or an expression without a value gives DefVal. Text after the
// expression is reported only into a caller's list ("Line too long, unused chars").
// Throws EConvertError when Messages is null and anything was reported.
[[nodiscard]] long double StrToValF(const QString& Text, TInputFormat Format,
                                    TParserMessages* Messages, long double MinVal,
                                    long double DefVal, long double MaxVal);

// StrToValF over MinVal / Denominator .. MaxVal / Denominator with the default DefVal /
// Denominator; the result is multiplied by Denominator and rounded to the nearest integer,
// halves to even (Denominator 1000 lets the user type seconds for milliseconds). A
// Denominator below 1 counts as 1. Throws EConvertError like StrToValF.
[[nodiscard]] std::int32_t StrToValI(const QString& Text, TInputFormat Format, std::int32_t MinVal,
                                     std::int32_t DefVal, std::int32_t MaxVal,
                                     std::int32_t Denominator, TParserMessages* Messages);
[[nodiscard]] std::uint32_t StrToValU(const QString& Text, TInputFormat Format,
                                      std::uint32_t MinVal, std::uint32_t DefVal,
                                      std::uint32_t MaxVal, std::int32_t Denominator,
                                      TParserMessages* Messages);
[[nodiscard]] std::int64_t StrToValI64(const QString& Text, TInputFormat Format,
                                       std::int64_t MinVal, std::int64_t DefVal,
                                       std::int64_t MaxVal, std::int32_t Denominator,
                                       TParserMessages* Messages);
// A byte: StrToValU over 0..255 with denominator 1.
[[nodiscard]] std::uint8_t StrToValB(const QString& Text, TInputFormat Format, std::uint8_t DefVal,
                                     TParserMessages* Messages);

// A duration in milliseconds: numbers separated by ":" (the last one seconds, then minutes,
// hours, days), each with a fraction if wanted, limited to MinVal..MaxVal. An empty text
// gives DefVal. Never throws; without a message list problems are silent.
[[nodiscard]] std::uint32_t StrToMs(const QString& Text, std::uint32_t MinVal, std::uint32_t DefVal,
                                    std::uint32_t MaxVal, TInputFormat Format,
                                    TParserMessages* Messages);

// A date; 0 for an empty text. ifIO accepts month/day/year, year-month-day, year:month:day,
// day.month.year, YYMMDD (years above 29 are 19YY) and YYYYMMDD; a month from 51 on is taken
// minus 50. A text that is no valid date gives 0 and "Invalid date %1.": into Messages at
// level warning, or through Error when Messages is null.
[[nodiscard]] TDateTime StrToDateI(const QString& Text, TInputFormat Format,
                                   TParserMessages* Messages = nullptr);
// Milliseconds of a time of day. ifIO reads "h:mm:ss.fff" from the right: the last digit
// before the fraction is seconds, each ":" moves on to minutes, then hours. Unreadable
// display texts give 0.
[[nodiscard]] std::uint32_t StrToTimeMs(const QString& Text, TInputFormat Format);
// StrToTimeMs as a fraction of a day.
[[nodiscard]] TDateTime StrToTimeI(const QString& Text, TInputFormat Format);
// A date, a space and a time of day.
[[nodiscard]] TDateTime StrToDateTimeI(const QString& Text, TInputFormat Format);

} // namespace tallyra
