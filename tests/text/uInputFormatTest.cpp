/*
 * Checks the readers that turn typed or stored text into numbers, durations, dates and times. The
 * number readers take limits and a default: empty text gives the default, and a value outside the
 * limits is replaced by the nearer one. Problems go into a message list if the caller passes one;
 * without it, a reader throws, stays silent or asks for a dialog, depending on its kind. The
 * machine form has fixed spellings, while the display form follows the locale that a LocaleScope
 * sets. The last tests feed malformed text to the readers and to the tokenizer beneath them.
 */
#include "text/uInputFormat.h"

#include "support/LocaleScope.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "text/uDParser.h"
#include "text/uNamespace.h"
#include "text/uOutputFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace tallyra {
namespace {

constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

using test::LocaleScope;

// "," decimal, "." between groups, day.month.year (the German style).
TLocaleFormats German() {
  TLocaleFormats f;
  f.DecimalSep = QStringLiteral(",");
  f.ThousandSep = QStringLiteral(".");
  f.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  f.LongTimeFormat = QStringLiteral("HH:mm:ss");
  return f;
}

// "," decimal and the no-break space between groups (the French style).
TLocaleFormats French() {
  // The date and time formats keep the defaults of TLocaleFormats, so this locale serves the tests
  // of number separators.
  TLocaleFormats f;
  f.DecimalSep = QStringLiteral(",");
  f.ThousandSep = QString(QChar(0x00A0));
  return f;
}

// --- StrToValF ---

TEST(StrToValF, ReadsTheExpressionIntoTheCallersList) {
  TParserMessages messages;
  messages.Add(0, 5, 0, 1, QStringLiteral("Earlier"), mlWarning);
  // One power is read, 2^3 = 8, and the second ^ in column 4 is reported as unused text. The value
  // read so far is still returned.
  EXPECT_EQ(StrToValF(QStringLiteral("2^3^2"), ifIO, &messages, 0, 1, 100), 8);
  EXPECT_EQ(messages.ToString(), QStringLiteral("[Warning] (6, 1..2): Earlier\r\n"
                                                "[Error] (1, 4..5): Line too long, unused chars"));
  messages.Clear();
  // An unknown name gives no value, so the default of 1 comes back.
  EXPECT_EQ(StrToValF(QStringLiteral("abc"), ifIO, &messages, 0, 1, 100), 1);
  EXPECT_EQ(messages.ToString(), QStringLiteral("[Error] (1, 1..4): Undeclared identifier 'abc'"));
}

TEST(StrToValF, WithoutAListProblemsRaiseAConversionError) {
  EXPECT_EQ(StrToValF(QStringLiteral("4096"), ifIO, nullptr, 0, 1, 1e6L), 4096);
  EXPECT_EQ(StrToValF(QString(), ifIO, nullptr, 0, 1, 1e6L), 1);
  // Text after the expression is reported only into a caller's list.
  EXPECT_EQ(StrToValF(QStringLiteral("2^3^2"), ifIO, nullptr, 0, 1, 100), 8);
  EXPECT_EQ(StrToValF(QStringLiteral("4096abc"), ifIO, nullptr, 0, 1, 1e6L), 4096);

  // Both problems must arrive in a single exception, which shows that reading goes on after the
  // first one. Column 13 is the closing bracket, where the number of arguments is known.
  try {
    (void)StrToValF(QStringLiteral("abc+sqrt(1;2)"), ifIO, nullptr, 0, 1, 100);
    FAIL() << "no conversion error";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Text(),
              QStringLiteral("[Error] (1, 1..4): Undeclared identifier 'abc'\r\n"
                             "[Error] (1, 13..14): Illegal number of parameters (2)"));
    EXPECT_EQ(QString::fromStdString(error.what()), error.Text());
  }
  EXPECT_THROW((void)StrToValF(QStringLiteral("1/0"), ifIO, nullptr, 0, 1, 100), EConvertError);
  // The product of -6 would lie within -10..100, so it is the sign after the operator that is
  // refused here, not the range.
  EXPECT_THROW((void)StrToValF(QStringLiteral("2*-3"), ifIO, nullptr, -10, 1, 100), EConvertError);
}

TEST(StrToValF, DisplayFormUsesTheLocaleSeparators) {
  const LocaleScope german(German());
  TParserMessages messages;
  EXPECT_EQ(StrToValF(QStringLiteral("1.234,5"), ifDisplay, &messages, 0, 0, 1e6L), 1234.5L);
  // With the comma as decimal sign, the semicolon separates the arguments: (1.5 + 2) / 2 = 1.75.
  EXPECT_EQ(StrToValF(QStringLiteral("Avg(1,5;2)"), ifDisplay, &messages, 0, 0, 10), 1.75L);
  EXPECT_EQ(messages.Count(), 0);
  // The upper limit replaces 2.5, and the message writes the value with the locale's comma. The
  // position 4..4 is the empty place after the last character.
  EXPECT_EQ(StrToValF(QStringLiteral("2,5"), ifDisplay, &messages, 0, 0, 1), 1);
  EXPECT_EQ(messages.ToString(), QStringLiteral("[Error] (1, 4..4): Value 2,5 out of range 0..1"));
  // The machine form keeps "." and "," whatever the locale.
  EXPECT_EQ(StrToValF(QStringLiteral("1,234.5"), ifIO, nullptr, 0, 0, 1e6L), 1234.5L);

  // The French formats take over while the German scope is still alive; the two end in reverse
  // order when the test returns.
  const LocaleScope french(French());
  // A typed space is accepted in place of the no-break space that the locale names.
  EXPECT_EQ(StrToValF(QStringLiteral("4 096"), ifDisplay, nullptr, 0, 0, 1e6L), 4096);
  EXPECT_EQ(StrToValF(QStringLiteral("4\u00A0096,5"), ifDisplay, nullptr, 0, 0, 1e6L), 4096.5L);
}

// --- Integer readers ---

TEST(StrToValI, StaticClusterSizeCallOfTheEngine) {
  // The numbers after the form are the lower limit, the default, the upper limit and the
  // denominator.
  EXPECT_EQ(StrToValI(QStringLiteral("32768"), ifDisplay, 0, 4096, 65536, 1, nullptr), 32768);
  EXPECT_EQ(StrToValI(QStringLiteral("4,096"), ifDisplay, 0, 4096, 65536, 1, nullptr), 4096);
  EXPECT_EQ(StrToValI(QString(), ifDisplay, 0, 4096, 65536, 1, nullptr), 4096);
  // The word max stands for the upper limit of the call.
  EXPECT_EQ(StrToValI(QStringLiteral("max"), ifDisplay, 0, 4096, 65536, 1, nullptr), 65536);
  try {
    (void)StrToValI(QStringLiteral("70000"), ifDisplay, 0, 4096, 65536, 1, nullptr);
    FAIL() << "no conversion error";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Text(), QStringLiteral("[Error] (1, 6..6): Value 70000 out of range 0..65536"));
  }
  TParserMessages messages;
  // With a list the same text gives the limit and one message where the call above threw.
  EXPECT_EQ(StrToValI(QStringLiteral("70000"), ifDisplay, 0, 4096, 65536, 1, &messages), 65536);
  EXPECT_EQ(messages.Count(), 1);
}

TEST(StrToValI, DenominatorScalesTheLimitsAndTheResult) {
  struct TCase {
    const char* Text;
    std::int32_t Denominator;
    std::int32_t Expected;
    const char* Messages;
  };
  // Limits and default are in units of the result, the text in units of the denominator: at 1000,
  // the limit 100000 allows 100 in the text, and 1:30 is 90 and gives 90000. Halves go to the even
  // number, so 2.25 * 2 = 4.5 gives 4 and 2.75 * 2 = 5.5 gives 6. A denominator of 0 or below
  // counts as 1.
  const std::vector<TCase> cases = {
      {"1.5", 1000, 1500, ""},
      {"1:30", 1000, 90000, ""},
      {"", 1000, 5000, ""},
      {"200", 1000, 100000, "[Error] (1, 4..4): Value 200 out of range -100..100"},
      {"2.25", 2, 4, ""},
      {"2.75", 2, 6, ""},
      {"-2.25", 2, -4, ""},
      {"2.5", 1, 2, ""},
      {"3.5", 1, 4, ""},
      {"7", 0, 7, ""},
      {"7", -3, 7, ""},
  };
  for (const TCase& c : cases) {
    TParserMessages messages;
    EXPECT_EQ(StrToValI(QString::fromLatin1(c.Text), ifIO, -100000, 5000, 100000, c.Denominator,
                        &messages),
              c.Expected)
        << c.Text;
    // An empty expected text also proves that good input leaves the list empty.
    EXPECT_EQ(messages.ToString(), QString::fromLatin1(c.Messages)) << c.Text;
  }
}

TEST(StrToValI, UnsignedSixtyFourBitAndByteForms) {
  TParserMessages messages;
  // The negative value must be compared before it becomes unsigned; otherwise it would wrap to a
  // huge number and end at the upper limit.
  EXPECT_EQ(StrToValU(QStringLiteral("-1"), ifIO, 0, 5, 100, 1, &messages), 0u);
  EXPECT_EQ(messages.ToString(), QStringLiteral("[Error] (1, 3..3): Value -1 out of range 0..100"));
  EXPECT_EQ(StrToValU(QStringLiteral("4000000000"), ifIO, 0, 5, 4294967295u, 1, nullptr),
            4000000000u);

  EXPECT_EQ(StrToValI64(QStringLiteral("2^40"), ifIO, 0, 0, Int64Max, 1, nullptr),
            std::int64_t{1} << 40);
  // The sign applies to the finished power, so this is -(2^62).
  EXPECT_EQ(StrToValI64(QStringLiteral("-2^62"), ifIO, Int64Min, 0, Int64Max, 1, nullptr),
            -(std::int64_t{1} << 62));
  messages.Clear();
  // 2^63 is just one above the upper limit. In double precision the limit itself would round to
  // 2^63 and the excess would go unnoticed.
  EXPECT_EQ(StrToValI64(QStringLiteral("2^63"), ifIO, Int64Min, 0, Int64Max, 1, &messages),
            Int64Max);
  EXPECT_EQ(messages.Count(), 1);

  messages.Clear();
  // This form takes a default but no limits; its range is 0..255.
  EXPECT_EQ(StrToValB(QStringLiteral("12"), ifIO, 7, &messages), 12);
  EXPECT_EQ(StrToValB(QString(), ifIO, 7, &messages), 7);
  EXPECT_EQ(StrToValB(QStringLiteral("300"), ifIO, 7, &messages), 255);
  EXPECT_EQ(messages.ToString(),
            QStringLiteral("[Error] (1, 4..4): Value 300 out of range 0..255"));
}

// --- Durations ---

TEST(StrToMs, ReadsSecondsMinutesHoursAndDays) {
  struct TCase {
    const char* Text;
    std::uint32_t Expected;
    const char* Messages;
  };
  // The parts count from the right as seconds, minutes, hours and days: 1 : 2 : 3 : 4 is 86400 +
  // 7200 + 180 + 4 = 93784 seconds. A fifth part on the left is ignored. A colon at the end adds a
  // part of 0, so 1:30: is an hour and a half, but an unreadable part adds none, so 2 : x stays at
  // two seconds.
  const std::vector<TCase> cases = {
      {"1:30", 90000, ""},
      {"1.5", 1500, ""},
      {"1 :30", 90000, ""},
      {"1:0:0", 3600000, ""},
      {"2 : 3 : 4", 7384000, ""},
      {"1 : 2 : 3 : 4", 93784000, ""},
      {"9 : 1 : 2 : 3 : 4", 93784000, ""},
      {"1:30:", 5400000, ""},
      {"", 7000, ""},
      {"x", 7000,
       "[Error] (1, 1..2): Expression expected but 'x' found\r\n"
       "[Error] (1, 1..2): Line too long, unused chars"},
      {"90 x", 90000, "[Error] (1, 4..5): Line too long, unused chars"},
      {"2 : x", 2000,
       "[Error] (1, 5..6): Expression expected but 'x' found\r\n"
       "[Error] (1, 5..6): Line too long, unused chars"},
      {"$-5", 0, ""},
  };
  for (const TCase& c : cases) {
    TParserMessages messages;
    // The upper limit is 30 hours, which leaves room for the cases with a day in them.
    EXPECT_EQ(StrToMs(QString::fromLatin1(c.Text), 0, 7000, 108000000, ifIO, &messages), c.Expected)
        << c.Text;
    EXPECT_EQ(messages.ToString(), QString::fromLatin1(c.Messages)) << c.Text;
  }
  TParserMessages messages;
  // The text is in seconds but the limits are in milliseconds, and the message shows the converted
  // value of 5000000.
  EXPECT_EQ(StrToMs(QStringLiteral("5000"), 0, 7000, 3600000, ifIO, &messages), 3600000u);
  EXPECT_EQ(messages.ToString(),
            QStringLiteral("[Error] (1, 5..5): Value 5000000 out of range 0..3600000"));
  messages.Clear();
  EXPECT_EQ(StrToMs(QStringLiteral("1"), 2000, 7000, 3600000, ifIO, &messages), 2000u);
  EXPECT_EQ(messages.Count(), 1);
}

TEST(StrToMs, AtMostThirtyTwoNumbersAndSilenceWithoutAList) {
  TParserMessages messages;
  // The text holds 41 numbers. The first 32 take four characters each, 128 together, so the
  // message points at column 129, and the final 5 does not reach the result.
  const QString text = QStringLiteral("0 : ").repeated(40) + QLatin1Char('5');
  EXPECT_EQ(StrToMs(text, 0, 7000, 3600000, ifIO, &messages), 0u);
  EXPECT_EQ(messages.ToString(),
            QStringLiteral("[Error] (1, 129..130): Line too long, unused chars"));
  // Unlike StrToValF, this reader does not throw without a list: unreadable text gives the default
  // and a value too large gives the limit.
  EXPECT_EQ(StrToMs(QStringLiteral("x y z"), 0, 7000, 3600000, ifIO, nullptr), 7000u);
  EXPECT_EQ(StrToMs(QStringLiteral("99999"), 0, 7000, 3600000, ifIO, nullptr), 3600000u);

  const LocaleScope german(German());
  EXPECT_EQ(StrToMs(QStringLiteral("1,5"), 0, 7000, 3600000, ifDisplay, nullptr), 1500u);
}

// --- Dates and times ---

TEST(StrToDateI, ReadsEveryMachineSpellingOfADate) {
  const TDateTime expected = EncodeDate(2010, 12, 31);
  // The separator decides the order: points put the day first, hyphens and colons the year,
  // slashes the month. Without separators, eight or six digits start with the year. Month 62 is
  // accepted as 12, which is 50 less, and blanks around the date are ignored.
  for (const char* text : {"31.12.2010", "2010-12-31", "2010:12:31", "12/31/2010", "20101231",
                           "101231", "31.62.2010", " 31.12.2010 ", "2010-62-31"}) {
    TParserMessages messages;
    EXPECT_EQ(StrToDateI(QString::fromLatin1(text), ifIO, &messages), expected) << text;
    EXPECT_EQ(messages.Count(), 0) << text;
  }
  EXPECT_EQ(StrToDateI(QStringLiteral("991231"), ifIO), EncodeDate(1999, 12, 31));
  // Two-digit years change century between 29 and 30: 29 is 2029 and 30 is 1930.
  EXPECT_EQ(StrToDateI(QStringLiteral("301231"), ifIO), EncodeDate(1930, 12, 31));
  EXPECT_EQ(StrToDateI(QStringLiteral("291231"), ifIO), EncodeDate(2029, 12, 31));
  EXPECT_EQ(StrToDateI(QStringLiteral("1.2.2010"), ifIO), EncodeDate(2010, 2, 1));
  EXPECT_EQ(StrToDateI(QString(), ifIO), 0);
}

TEST(StrToDateI, InvalidDatesGiveZeroAndAreReported) {
  // These fail for different reasons: a month or day that does not exist, a missing part, five
  // digits without separators, a year above 9999, and a time after the date.
  for (const char* text : {"31.13.2010", "2010-02-30", "abc", "1.2", "12345", "0.1.2010",
                           "31.12.10000", "2010-12-31 12:00"}) {
    TParserMessages messages;
    EXPECT_EQ(StrToDateI(QString::fromLatin1(text), ifIO, &messages), 0) << text;
    // The test stops here if the count is wrong, because the next lines read message 0.
    ASSERT_EQ(messages.Count(), 1) << text;
    EXPECT_EQ(messages.Get(0).MsgType, mlWarning);
    EXPECT_EQ(messages.Get(0).Text,
              QStringLiteral("Invalid date '") + QString::fromLatin1(text) + QStringLiteral("'."));
  }
  TParserMessages messages;
  (void)StrToDateI(QStringLiteral("31.13.2010"), ifIO, &messages);
  EXPECT_EQ(messages.ToString(),
            QStringLiteral("[Warning] (1, 1..11): Invalid date '31.13.2010'."));

  test::RecordingLog log;
  test::ScriptedResponder dialog;
  EXPECT_EQ(StrToDateI(QStringLiteral("31.13.2010"), ifIO), 0);
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(dialog.Requests[0].Text, QStringLiteral("Invalid date %1."));
  EXPECT_EQ(dialog.Requests[0].Params, QStringList{QStringLiteral("31.13.2010")});
  EXPECT_EQ(dialog.Requests[0].MessageLevel, mlError);
  EXPECT_EQ(log.At(mlError), QStringList{QStringLiteral("Invalid date '31.13.2010'.")});
}

TEST(StrToDateI, DisplayFormUsesTheLocaleDateForm) {
  const LocaleScope german(German());
  EXPECT_EQ(StrToDateI(QStringLiteral("31.12.2010"), ifDisplay), EncodeDate(2010, 12, 31));
  TParserMessages messages;
  // The spelling that the machine form accepts is refused here, because the German format wants
  // day.month.year.
  EXPECT_EQ(StrToDateI(QStringLiteral("2010-12-31"), ifDisplay, &messages), 0);
  EXPECT_EQ(messages.Count(), 1);
}

TEST(StrToTimeMs, ReadsFromTheRightWithTheFractionAsMilliseconds) {
  // Seconds come last, so 12:30 is 12 * 60 + 30 = 750 seconds. Parts are not held to 59: 99:99:99
  // gives 356400 + 5940 + 99 = 362439 seconds. In the case with four parts the leading 1 counts as
  // an hour, whereas StrToMs would take it for a day.
  const std::vector<std::pair<const char*, std::uint32_t>> cases = {
      {"1:02:03.5", 3723500},  {"1:02:03,5", 3723500},
      {"12:30", 750000},       {"45", 45000},
      {"1,25", 1250},          {"5.", 5000},
      {"0:00:00.123456", 123}, {"1:00:00:00", 3600000},
      {"99:99:99", 362439000}, {"", 0}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(StrToTimeMs(QString::fromLatin1(text), ifIO), expected) << text;
  // The result here is a fraction of a day, so noon is 0.5.
  EXPECT_EQ(StrToTimeI(QStringLiteral("12:00:00"), ifIO), 0.5);
}

TEST(StrToTimeMs, DisplayFormUsesTheLocaleTimeForm) {
  const LocaleScope german(German());
  EXPECT_EQ(StrToTimeMs(QStringLiteral("12:30:05"), ifDisplay), 45005000u);
  EXPECT_EQ(StrToTimeMs(QStringLiteral("noon"), ifDisplay), 0u);
}

TEST(StrToDateTimeI, ReadsADateASpaceAndATime) {
  const TDateTime day = EncodeDate(2010, 12, 31);
  // A date counts whole days and the time is added as a fraction. Halves and quarters are exact in
  // binary, so plain equality works.
  EXPECT_EQ(StrToDateTimeI(QStringLiteral("2010-12-31 12:00:00"), ifIO), day + 0.5);
  EXPECT_EQ(StrToDateTimeI(QStringLiteral("2010-12-31"), ifIO), day);
  // Text after the line break is ignored and does not spoil the time.
  EXPECT_EQ(StrToDateTimeI(QStringLiteral("2010-12-31 06:00:00\r\nmore"), ifIO), day + 0.25);
  // Before 1899-12-30 the time of day counts away from zero: -1.25 is 1899-12-29 06:00.
  EXPECT_EQ(StrToDateTimeI(QStringLiteral("1899-12-29 06:00:00"), ifIO), -1.25);
  EXPECT_EQ(StrToDateTimeI(QString(), ifIO), 0);

  const LocaleScope german(German());
  EXPECT_EQ(StrToDateTimeI(QStringLiteral("31.12.2010 12:00:00"), ifDisplay), day + 0.5);
}

// --- Malformed input ---

// Texts that must be reported; each is read by every reader.
std::vector<QString> AdversarialTexts() {
  // Long runs of brackets, signs and unfinished calls test how deep nesting and repeated errors
  // are handled, since a parser that recurses without a bound would exhaust the stack. The large
  // exponents exceed the 80-bit long double, whose maximum is about 1.19e4932.
  return {QString(10000, u'('),
          QString(10000, u')'),
          QStringLiteral("()").repeated(5000),
          QString(5000, u'(') + QString(5000, u')'),
          QString(10000, u'+'),
          QStringLiteral("+-*/^<>=!%,;.:\u00AC").repeated(700),
          QStringLiteral("1e99999999999999999999"),
          QStringLiteral("9e4932*9e4932"),
          QString(10000, u'9'),
          QString(10000, u'\u00AC') + QLatin1Char('1'),
          QStringLiteral("sqrt(").repeated(2000),
          QStringLiteral("Avg(1;").repeated(3000),
          QStringLiteral("1:").repeated(5000) + QStringLiteral("x"),
          QStringLiteral("$").repeated(5000) + QStringLiteral("@"),
          QString(10000, QChar(0x20AC)),
          QString(3000, QChar(0)),
          QStringLiteral("abc ").repeated(2500),
          QStringLiteral("1**2**3**"),
          QStringLiteral("1+2)")};
}

// Characters that the tokenizer and the grammar treat specially, and a few they reject.
const QString StressAlphabet = QStringLiteral("0123456789$#%xXoOeE.,:;+-*/^()[]{}<>=!\u00AC \t\n\r"
                                              "aAmMnNiIsSqrtvg_\"'@\u00A0\u20AC");

QString RandomText(std::mt19937& Random) {
  std::uniform_int_distribution<int> length(0, 48);
  // The upper bound is inclusive, hence the size less one.
  std::uniform_int_distribution<qsizetype> pick(0, StressAlphabet.size() - 1);
  QString text;
  // The length is drawn once, as the start of a countdown; in the loop condition it would be drawn
  // anew on each pass.
  for (int i = length(Random); i > 0; --i)
    text += StressAlphabet.at(pick(Random));
  return text;
}

// Reads Text with every reader; true when the readers with a list reported something.
bool ReadWithEveryReader(const QString& Text) {
  TParserMessages messages;
  const long double value = StrToValF(Text, ifIO, &messages, -1e6L, 0, 1e6L);
  // The check also catches NaN, for which both comparisons are false.
  EXPECT_TRUE(value >= -1e6L && value <= 1e6L) << Text.left(40).toStdString();
  (void)StrToValI(Text, ifDisplay, 0, 4096, 65536, 1, &messages);
  (void)StrToMs(Text, 0, 1000, 3600000, ifIO, &messages);
  // Without a list this reader reports by throwing, which is an accepted outcome here. The widest
  // limits together with a denominator of 1000 also put the scaling under strain.
  try {
    (void)StrToValI64(Text, ifIO, Int64Min, 0, Int64Max, 1000, nullptr);
  } catch (const EConvertError&) {
  }
  (void)StrToDateI(Text, ifIO);
  (void)StrToDateTimeI(Text, ifDisplay);
  (void)StrToTimeMs(Text, ifIO);

  // The tokenizer ends within one token per character, whatever its settings.
  TDParser parser(Text);
  // With marks, strings, line ends and spaces switched on, the tokenizer takes its optional paths
  // as well. Its messages go into the same list and count towards the result.
  parser.EnableMarks = true;
  parser.EnableString = true;
  parser.EnableReturn = true;
  parser.EnableSpace = 1;
  parser.Messages = &messages;
  qsizetype tokens = 0;
  // The count limits the loop, so a tokenizer that stops advancing fails the check below instead
  // of hanging the test.
  for (parser.ReadInput(); parser.InputType != itEOI && tokens <= Text.size(); parser.ReadInput())
    ++tokens;
  EXPECT_EQ(parser.InputType, itEOI) << Text.left(40).toStdString();
  return messages.Count() > 0;
}

TEST(MalformedInput, ReadersReturnAndReportForRandomAndAdversarialTexts) {
  test::RecordingLog log;
  test::ScriptedResponder dialog;
  // The French separator is the no-break space, which also occurs in the random alphabet, so the
  // display readers meet it in odd places.
  const LocaleScope french(French());
  for (const QString& text : AdversarialTexts())
    EXPECT_TRUE(ReadWithEveryReader(text)) << text.left(40).toStdString();

  std::mt19937 random(20240611);
  // Random texts can happen to be valid, so whether something was reported is not checked here.
  for (int i = 0; i < 3000; ++i)
    (void)ReadWithEveryReader(RandomText(random));
}

TEST(MalformedInput, EveryLibraryFunctionTakesAnyArgumentsFromTheReader) {
  // Registration must come first, so that the loop below finds the library functions.
  RegisterAllFunctions();
  // The argument lists range from none at all through zero, negative and extreme values to
  // expressions that aim at infinities and NaN.
  const QStringList arguments = {QString(), QStringLiteral("0"), QStringLiteral("-3;0.5"),
                                 QStringLiteral("1e4932;-1e4932;0"),
                                 QStringLiteral("1/0;0-1/0;sqrt(0-1);7")};
  for (const TFunction& function : MainFunctions().Functions()) {
    // Besides the calls with brackets, the name appears bare after an operator and between two
    // operands, so the reader also meets a function whose arguments are missing or placed around
    // it.
    QStringList texts = {QStringLiteral("0+") + function.Name,
                         QStringLiteral("2 ") + function.Name + QStringLiteral(" 1e4000")};
    for (const QString& args : arguments)
      texts << QStringLiteral("0+") + function.Name + QLatin1Char('(') + args + QLatin1Char(')');
    for (const QString& text : texts) {
      TParserMessages messages;
      const long double value = StrToValF(text, ifIO, &messages, -1e6L, 0, 1e6L);
      // Whatever a function returns, the reader must bring the value back within the limits; a
      // message is allowed but not required.
      EXPECT_TRUE(value >= -1e6L && value <= 1e6L) << text.toStdString();
    }
  }
}

} // namespace
} // namespace tallyra
