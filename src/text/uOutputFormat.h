#pragma once

// How numbers, byte counts, durations, dates and times look as text.
//
// Every operation takes an output form: ofIO is the stable machine form of the options
// file and the log, ofPlain a locale-free form for people, ofDisplay the separators of the
// user's locale. The operations are pure apart from reading the process-wide settings
// below; they never raise: out-of-range values and failed date formatting become texts.

#include "common/uTypes.h"

#include <QLocale>
#include <QString>

#include <cstdint>

namespace tallyra {

enum TOutputFormat : std::uint8_t { ofIO, ofPlain, ofDisplay };

enum TTimeDisplay : std::uint8_t { tdAuto, tdShort, tdLong, tdFixed, tdDays };

// Base of integer digits (2..36), default 10. A caller that changes it restores it before
// any other formatting can run.
extern std::uint8_t NumericBase;
// When false, no digit-group separator is written in any form. Default true.
extern bool UseThousandSeparator;

// The locale items that ofDisplay uses. The defaults are those used when the locale does
// not supply an item.
struct TLocaleFormats {
  QString DecimalSep = QStringLiteral(".");
  QString ThousandSep = QStringLiteral(",");
  int ThousandGroup = 0; // size of integer digit groups, 0 = none
  int FractionGroup = 0; // size of fraction digit groups, 0 = none
  QString NegativeSign = QStringLiteral("-");
  int NegativeFormat = 1; // 0 "(1)", 1 "-1", 2 "- 1", 3 "1-", 4 "1 -"
  int LeadingZero = 2;    // 1 = "0" before the decimal separator of a number below one
  QString ListSep = QStringLiteral(";");
  QString TimeSep = QStringLiteral(":");
  // Date and time formatting in ofDisplay: the locale (for names and AM/PM texts), its
  // short date format and its long time format in QLocale's pattern syntax.
  QLocale Locale = QLocale::c();
  QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
  QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};

// The settings in force. Filled by ReadLocaleFormats when the unit starts; tests replace
// them with SetLocaleFormats.
const TLocaleFormats& LocaleFormats();
void SetLocaleFormats(const TLocaleFormats& formats);

// Reads the locale items from the given locale (the user's by default) and the C library's
// grouping, applies the defaults and stores the result. Runs once at start; not refreshed
// when the user changes the locale later.
void ReadLocaleFormats();
TLocaleFormats LocaleFormatsFrom(const QLocale& locale, const char* cGrouping);

// Turns a C library grouping string (localeconv()->grouping: group sizes as bytes, ended by
// NUL = repeat the last, or CHAR_MAX = no more groups) into the "3;2;0" form, whose first
// number is the integer group and whose second number is the fraction group.
QString GroupingText(const char* cGrouping);
// Splits a grouping text at ";" into the integer and the fraction group size.
void SplitGrouping(const QString& grouping, int& thousandGroup, int& fractionGroup);

// Value / 10^|Decimals| as fixed point. Decimals > 0 writes exactly that many fraction
// digits; Decimals < 0 at most |Decimals|, without trailing zeros. The two extreme 64-bit
// values give "Out of 64-bit range".
QString NumToText(std::int64_t Value, int Decimals = 0, TOutputFormat Format = ofIO);
QString NumToText(std::int32_t Value, TOutputFormat Format);
QString NumToText(std::int32_t Value, int Decimals, TOutputFormat Format);

// A decimal text with as many fraction digits as the value needs (80-bit arithmetic).
QString FloatToText(long double Value, TOutputFormat Format = ofIO);

// A byte count with a power-of-two unit: "1023 bytes", "1.5 KiB", "8 EiB".
QString SizeToText(std::int64_t Bytes, TOutputFormat Format = ofIO);

// Splits milliseconds into parts; from 4294967295000 ms on the parts are 999:59:59.999.
void SplitMs(std::uint64_t Ms, std::uint32_t& Hours, std::uint32_t& Minutes, std::uint32_t& Seconds,
             std::uint32_t& Milliseconds);

// A duration in the given layout with 0..3 fraction digits (negative: trailing zeros
// dropped).
QString MsToText(std::int64_t Ms, TTimeDisplay Display, int Decimals = 0,
                 TOutputFormat Format = ofIO);

// "2010-05-07" outside ofDisplay; empty for 0; "unknown" when the locale formatting fails.
QString DateToText(TDateTime Value, TOutputFormat Format = ofIO);
// "12:30:05.5" (tdFixed through MsToText) outside ofDisplay.
QString TimeToText(TDateTime Value, int Decimals = 0, TOutputFormat Format = ofIO);
// Date, a space, time; empty for 0.
QString DateTimeToText(TDateTime Value, int Decimals = 0, TOutputFormat Format = ofIO);

// Fixed-width digits of Value in NumericBase through a mask of "0", "#", ".", ",", " ",
// "+" and "-" characters.
QString FormatMasked(const QString& Mask, std::int64_t Value);

// The digits of Value in Base (2..36), most significant first; 0 gives "0".
QString NumToBase(std::uint64_t Value, int Base);

// Puts the negative sign to Text as the form asks (ofDisplay: by NegativeFormat).
QString AddNegativeSign(const QString& Text, TOutputFormat Format);

// Translation of the duration words ("day", "weeks" ...). The dictionary installs its
// translation here; without one the text is returned unchanged.
using TTranslateHook = QString (*)(const QString&);
void SetOutputTranslation(TTranslateHook hook);

} // namespace tallyra
