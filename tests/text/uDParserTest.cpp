/*
 * Drives the expression parser from the outside, mostly by giving it a short text and comparing
 * the value and the exact message list. The value tests go through ReadExpression, which lets the
 * parser end before the messages are taken, because some messages are added only at that point.
 * Later tests call the token reader and the single read operations directly, where each call
 * depends on the token or position the one before it left behind. Message places are printed
 * counting from 1, with the end column just past the token, while Line and SourcePos count from 0.
 */
#include "text/uDParser.h"

#include "log/uParserMsg.h"
#include "support/FunctionCalls.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tallyra {
namespace {

using test::Near;

constexpr long double Inf = std::numeric_limits<long double>::infinity();
// No expected result of an expression in these tables equals -7, so a fallback to the default can
// be told from a computed value.
constexpr long double DefaultValue = -7;

struct TReading {
  long double Value;
  QString Messages; // TParserMessages::ToString, including the end-of-reading messages
};

// ReadFA over Text with a message list, the way a reader with a caller's list reads.
TReading ReadExpression(const QString& Text, long double MinVal = -1e9L,
                        long double DefVal = DefaultValue, long double MaxVal = 1e9L) {
  TParserMessages messages;
  long double value = 0;
  {
    // The parser must end before the messages are read, because its end adds the report on unused
    // characters. The list is declared outside the block since it has to outlive the parser.
    TDParser parser(Text);
    parser.Messages = &messages;
    value = parser.ReadFA(MinVal, DefVal, MaxVal);
  }
  return {value, messages.ToString()};
}

// Text and Messages are read as UTF-8. An empty Messages means that the reading must be silent;
// several messages are joined by a carriage return and line feed.
struct TExpressionCase {
  const char* Text;
  long double Value;
  const char* Messages;
};

// Every case runs with the default limits of plus and minus 1e9, so a larger result would be cut
// and reported instead of compared.
void ExpectReadings(const std::vector<TExpressionCase>& Cases) {
  for (const TExpressionCase& c : Cases) {
    const TReading reading = ReadExpression(QString::fromUtf8(c.Text));
    // The comparison is exact. Expected fractions therefore need the L suffix: where long double
    // is wider than double, 1.23 and 1.23L are different numbers.
    EXPECT_EQ(reading.Value, c.Value) << c.Text;
    EXPECT_EQ(reading.Messages, QString::fromUtf8(c.Messages)) << c.Text;
  }
}

TEST(TDParserExpressions, Read4096InAllItsSpellings) {
  // The thousands separator also works inside a number with a base prefix, so $1,000 is
  // hexadecimal 1000. The # form is binary, a one with twelve zeros, which is 2 to the power of
  // 12.
  ExpectReadings({{"4096", 4096, ""},
                  {"4,096", 4096, ""},
                  {"2*2048", 4096, ""},
                  {"$1000", 4096, ""},
                  {"$1,000", 4096, ""},
                  {"0x1000", 4096, ""},
                  {"0X1000", 4096, ""},
                  {"0o10000", 4096, ""},
                  {"#1000000000000", 4096, ""},
                  {"4.096e3", 4096, ""},
                  {"4096.0", 4096, ""},
                  {"64^2", 4096, ""},
                  {"2**12", 4096, ""},
                  {" 4096 ", 4096, ""}});
}

TEST(TDParserExpressions, ReadBasePrefixesAndLenientDigits) {
  // Digits too large for the base still count with their own value: #12 is 1*2+2 = 4 and 0o9 is 9.
  // A second decimal point is passed over, so 1.2.3 reads as 1.23. $1e3 is 256+14*16+3 = 483.
  ExpectReadings({{"#101", 5, ""},
                  {"0o17", 15, ""},
                  {"0O17", 15, ""},
                  {"$ff", 255, ""},
                  {"0xFf", 255, ""},
                  {"$1e3", 483, ""}, // "e" is a digit in base 16, no exponent
                  {"$-10", -16, ""},
                  {"#12", 4, ""},
                  {"0o9", 9, ""},
                  {"1.2.3", 1.23L, ""},
                  {"0-3^2", -9, ""}});
}

TEST(TDParserExpressions, CommaBetweenDigitsBelongsToTheNumber) {
  // A comma with a digit on both sides is a thousands separator, so Avg(1,2) has the single
  // argument 12. A blank or a sign after the comma makes it separate arguments, and the mean of 1
  // and 2 is 1.5. An empty argument is left out, not counted as zero: Avg(1;;2) is also 1.5.
  ExpectReadings({{"Avg(1,2)", 12, ""},
                  {"Avg(1;2)", 1.5L, ""},
                  {"Avg(1, 2)", 1.5L, ""},
                  {"Avg(1,-2)", -0.5L, ""},
                  {"Avg[1;2}", 1.5L, ""},
                  {"Avg(1;;2)", 1.5L, ""},
                  {"Count()", 0, ""}});
}

TEST(TDParserExpressions, ReadGroupsPercentAndExponents) {
  // Each colon multiplies what came before by 60: 1:02:03 is 3600+120+3 = 3723. An e without
  // digits after it is no exponent, so the number ends at 2 and the e is left over.
  ExpectReadings({{"1:30", 90, ""},
                  {"1:02:03", 3723, ""},
                  {"1:30.5", 90.5L, ""},
                  {"50%", 0.5L, ""},
                  {"1e3", 1000, ""},
                  {"1E3", 1000, ""},
                  {"1e+2", 100, ""},
                  {"2.5e-1", 0.25L, ""},
                  {"2e", 2, "[Error] (1, 2..3): Line too long, unused chars"}});
}

TEST(TDParserExpressions, ApplyPrecedenceAndAssociativity) {
  // A power takes one exponent only, so 2^3^2 stops at 8 and the second sign is reported at column
  // 4. A missing operand is reported and the reading goes on: 2*-3 becomes 2*nothing, which is 0,
  // minus 3. A sign in front covers the whole power, hence -2^2 is -4. Any closing bracket matches
  // any opening one.
  ExpectReadings({{"1+2*3", 7, ""},
                  {"1-2-3", -4, ""},
                  {"2/2/2", 0.5L, ""},
                  {"10/4", 2.5L, ""},
                  {"-5", -5, ""},
                  {"+5", 5, ""},
                  {"-2^2", -4, ""},
                  {"2^10", 1024, ""},
                  {"2*3!", 12, ""},
                  {"3!+1", 7, ""},
                  {"2^3^2", 8, "[Error] (1, 4..5): Line too long, unused chars"},
                  {"2*-3", -3, "[Error] (1, 3..4): Expression expected but '-' found"},
                  {"[1+2]*{3}", 9, ""},
                  {"(1+2]", 3, ""},
                  {"1<2", 1, ""},
                  {"2<=2", 1, ""},
                  {"3>=4", 0, ""},
                  {"2>1", 1, ""},
                  {"1=1", 1, ""},
                  {"1+2=3", 1, ""},
                  {"\u00AC0", -1, ""},
                  {"nil", 0, ""},
                  {"NIL+1", 1, ""}});
}

TEST(TDParserExpressions, UseFunctionsBetweenTheirOperands) {
  // The result of mod takes the sign of the divisor: -7 mod 4 in brackets is 1, and 7 mod -4 is
  // -1. Without brackets the minus is applied last, so -7 mod 4 is -(7 mod 4) = -3. And binds
  // tighter than or: 6 and 3 is 2, then 2 or 8 is 10.
  ExpectReadings({{"7 mod 4", 3, ""},
                  {"(-7) mod 4", 1, ""},
                  {"7 mod (0-4)", -1, ""},
                  {"mod(-7;4)", 1, ""},
                  {"mod(7;-4)", -1, ""},
                  {"-7 mod 4", -3, ""},
                  {"2 Max 5", 5, ""},
                  {"1 shl 3", 8, ""},
                  {"6 and 3 or 8", 10, ""}});
}

TEST(TDParserExpressions, CallLibraryFunctions) {
  // Min and Max need the leading 0+ because at the start of the text they stand for the limits.
  // The name x is known but has no value here, so it gives the default without a message, unlike
  // an undeclared name. 0/0 is defined as 0 and does not become NaN.
  ExpectReadings({{"fact(5)", 120, ""},
                  {"5!", 120, ""},
                  {"0!", 1, ""},
                  {"0+Min(3;1;1)", 1, ""},
                  {"0+Max(3;1;1)", 3, ""},
                  {"IfElse(0;5;7)", 7, ""},
                  {"IfElse(2;5;7)", 5, ""},
                  {"IfElse(1<2;5;7)", 5, ""},
                  {"Gravity()", 9.80665L, ""},
                  {"Gravity", 9.80665L, ""},
                  {"Gravity(6378000)", 9.80665L, ""},
                  {"Gravity(0)", DefaultValue, ""},
                  {"Elo(0.75)", 193, ""},
                  {"ArcElo(193)", 0.75L, ""},
                  {"pi", 3.1415926535897932385L, ""},
                  {"E", 2.7182818284590452354L, ""},
                  {"x", DefaultValue, ""},
                  {"sqrt(2)", std::sqrt(2.0L), ""},
                  {"0/0", 0, ""}});
}

TEST(TDParserExpressions, MinOrMaxAtTheStartGivesTheLimit) {
  // With the limits 0 and 100, a leading Max gives 100 whatever its arguments are; behind 0+ it is
  // an ordinary call and gives 5.
  const std::vector<std::pair<const char*, long double>> cases = {
      {"Max(1;5;3)", 100}, {"max", 100}, {"MIN", 0}, {"min (1;5)", 0}, {"0+Max(1;5;3)", 5}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(ReadExpression(QString::fromLatin1(text), 0, 50, 100).Value, expected) << text;
  // The word is the whole reading; what follows it is reported as unused.
  EXPECT_EQ(ReadExpression(QStringLiteral("max"), 0, 50, 100).Messages, QString());
  // The place is that of the last token read, the word in columns 1 to 3, and not that of the
  // bracket where the unused text begins.
  EXPECT_EQ(ReadExpression(QStringLiteral("Max(1;5;3)"), 0, 50, 100).Messages,
            QStringLiteral("[Error] (1, 1..4): Line too long, unused chars"));
}

TEST(TDParserExpressions, EmptyTextGivesTheDefaultSilently) {
  ExpectReadings({{"", DefaultValue, ""}, {"   ", DefaultValue, ""}, {"\r\n", DefaultValue, ""}});
}

TEST(TDParserExpressions, ReportProblemsWithTheirPlace) {
  // A range with equal ends, such as 5..5, marks the end of the input, where there is no token to
  // cover. An illegal character is reported and skipped, so 1+@2 still gives 3, while 2+ with only
  // an illegal character after it also lacks an operand and gets a second message. Codes are shown
  // in hexadecimal, $40 for the at sign.
  ExpectReadings({
      {"abc", DefaultValue, "[Error] (1, 1..4): Undeclared identifier 'abc'"},
      {"sqrt(1;2)", DefaultValue, "[Error] (1, 9..10): Illegal number of parameters (2)"},
      {"sqrt", DefaultValue, "[Error] (1, 5..5): Illegal number of parameters (0)"},
      {"(1+2", 3, "[Error] (1, 5..5): ')' expected but 'end of input' found"},
      {"Avg(1;2", 1.5L,
       "[Error] (1, 8..8): '')', ',' or expression' expected but 'end of input' found"},
      {"Avg(1 2)", 1,
       "[Error] (1, 7..8): '')', ',' or expression' expected but '2' found\r\n"
       "[Error] (1, 7..8): Line too long, unused chars"},
      {"()", DefaultValue, "[Error] (1, 2..3): Expression expected but ')' found"},
      {"2*", 0, "[Error] (1, 3..3): Expression expected but 'end of input' found"},
      {"--5", -5, "[Error] (1, 2..3): Expression expected but '-' found"},
      {"4096abc", 4096, "[Error] (1, 5..8): Line too long, unused chars"},
      {"4 096", 4, "[Error] (1, 3..6): Line too long, unused chars"},
      {"@", DefaultValue, "[Error] (1, 1..2): Illegal character in input file: '@' ($40)"},
      {"1+@2", 3, "[Error] (1, 3..4): Illegal character in input file: '@' ($40)"},
      {"2+\u20AC", 2,
       "[Error] (1, 3..4): Illegal character in input file: '\u20AC' ($20AC)\r\n"
       "[Error] (1, 4..4): Expression expected but 'end of input' found"},
      {"1+\nabc", 1, "[Error] (2, 1..4): Undeclared identifier 'abc'"},
      {"70000", 70000, ""},
  });
}

TEST(TDParserExpressions, ValuesOutsideTheLimitsAreReplacedAndReported) {
  // The limits are checked after the whole expression has been read, so the message points behind
  // the number, at column 6 for five digits.
  TReading reading = ReadExpression(QStringLiteral("70000"), 0, 4096, 65536);
  EXPECT_EQ(reading.Value, 65536);
  EXPECT_EQ(reading.Messages,
            QStringLiteral("[Error] (1, 6..6): Value 70000 out of range 0..65536"));

  reading = ReadExpression(QStringLiteral("1/0"), 0, 4096, 65536);
  EXPECT_EQ(reading.Value, 65536);
  EXPECT_EQ(reading.Messages, QStringLiteral("[Error] (1, 4..4): Value INF out of range 0..65536"));

  // Infinity keeps its sign in the check: minus infinity goes to the lower limit, not to the upper
  // one and not to the default.
  reading = ReadExpression(QStringLiteral("-1/0"), 0, 4096, 65536);
  EXPECT_EQ(reading.Value, 0);
  EXPECT_EQ(reading.Messages,
            QStringLiteral("[Error] (1, 5..5): Value -INF out of range 0..65536"));

  // 1754! is the last factorial that fits the 80-bit extended range of about 1.19e4932, so 1755!
  // must come out as too large and give the upper limit.
  reading = ReadExpression(QStringLiteral("fact(1755)"), 0, 4096, 65536);
  EXPECT_EQ(reading.Value, 65536);

  // A value that is no number at all falls back to the default.
  reading = ReadExpression(QStringLiteral("sqrt(0-1)"), 0, 4096, 65536);
  EXPECT_EQ(reading.Value, 4096);
  EXPECT_EQ(reading.Messages,
            QStringLiteral("[Error] (1, 10..10): Value NAN out of range 0..65536"));

  // Limits and values may be fractions; nothing is rounded before the comparison, and a value
  // inside is accepted silently.
  reading = ReadExpression(QStringLiteral("0.5"), 0, 1, 2.5L);
  EXPECT_EQ(reading.Messages, QString());
}

TEST(TDParserExpressions, ExponentsBeyondTheExtendedRangeAreCut) {
  // The widest finite limits keep the range check out of the way, so what is seen below is the
  // work of the number reader alone.
  const long double big = std::numeric_limits<long double>::max();
  TReading reading = ReadExpression(QStringLiteral("1e4933"), -big, 0, big);
  EXPECT_GT(reading.Value, 9e4931L);
  EXPECT_TRUE(std::isfinite(reading.Value));
  EXPECT_EQ(reading.Messages, QStringLiteral("[Error] (1, 1..7): Exponent out of range."));

  // The exponent has twenty digits, more than a 64-bit integer holds, so reading it must not
  // overflow before it is cut.
  reading = ReadExpression(QStringLiteral("1e99999999999999999999"), -big, 0, big);
  EXPECT_TRUE(std::isfinite(reading.Value));
  EXPECT_EQ(reading.Messages, QStringLiteral("[Error] (1, 1..23): Exponent out of range."));

  // Here the exponent alone is allowed, but 12 times 1e4932 is not. The reader keeps the 12, drops
  // the exponent and uses a different message.
  reading = ReadExpression(QStringLiteral("12e4932"), -big, 0, big);
  EXPECT_EQ(reading.Value, 12);
  EXPECT_EQ(reading.Messages, QStringLiteral("[Error] (1, 1..8): Value out of range."));

  // A very small number is cut to a tiny value above zero, so it does not turn into 0.
  reading = ReadExpression(QStringLiteral("1e-5000"), -big, 0, big);
  EXPECT_GT(reading.Value, 0);
  EXPECT_LT(reading.Value, 1e-4931L);
  EXPECT_EQ(reading.Messages, QStringLiteral("[Error] (1, 1..8): Exponent out of range."));
}

TEST(TDParserExpressions, BuildOperatorNodesNamedAfterLibraryFunctions) {
  TDParser parser(QStringLiteral("2^3^2"));
  (void)parser.ReadFA(0, 0, 100);
  // The tree is asked for while its parser is still alive. It holds only what was accepted: 2^3 as
  // Power with two arguments, without the rest of the text.
  const TNode* root = parser.Root();
  // The pointer and the argument count are asserted, not just expected, because the following
  // checks go through them and would crash on a null root or a short list.
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Operation, QStringLiteral("Power"));
  ASSERT_EQ(root->ArgCount(), 2);
  EXPECT_EQ(root->Args[0]->Num, 2);
  EXPECT_EQ(root->Args[1]->Num, 3);
  EXPECT_TRUE(root->UnitName.isEmpty());

  TDParser minus(QStringLiteral("-5"));
  (void)minus.ReadFA(-10, 0, 10);
  ASSERT_EQ(minus.Root()->ArgCount(), 2);
  EXPECT_EQ(minus.Root()->Operation, QStringLiteral("Minus"));
  // A sign in front becomes an ordinary two-sided Minus with an empty left side. Code that walks
  // the tree must therefore expect null arguments.
  EXPECT_EQ(minus.Root()->Args[0], nullptr);

  // The comparison binds loosest and ends up as the root: 7 mod 4 is 3, and 3 <= 1 is false, so
  // the value is 0. The operator is written MOD, yet its node carries the library's spelling mod.
  TDParser infix(QStringLiteral("7 MOD 4 <= 1"));
  EXPECT_EQ(infix.ReadFA(0, 0, 10), 0);
  EXPECT_EQ(infix.Root()->Operation, QStringLiteral("LessOrEqual"));
  EXPECT_EQ(infix.Root()->Args[0]->Operation, QStringLiteral("mod"));

  // A null node, like the empty left side above, evaluates to an empty result and not to zero.
  EXPECT_TRUE(EvaluateNode(nullptr).empty());
}

TEST(TDParserNesting, TwoHundredFiftySixBracketsAreRead) {
  const QString text =
      QString(MaxBracketDepth, u'(') + QLatin1Char('1') + QString(MaxBracketDepth, u')');
  const TReading reading = ReadExpression(text);
  EXPECT_EQ(reading.Value, 1);
  EXPECT_EQ(reading.Messages, QString());
}

TEST(TDParserNesting, DeeperNestingIsReportedOnceAndGivesTheDefault) {
  // One bracket more than the limit. The reading stops at bracket 257 without consuming it, which
  // is why the message on unused characters carries the same place.
  const QString text =
      QString(MaxBracketDepth + 1, u'(') + QLatin1Char('1') + QString(MaxBracketDepth + 1, u')');
  const TReading reading = ReadExpression(text);
  EXPECT_EQ(reading.Value, DefaultValue);
  EXPECT_EQ(reading.Messages,
            QStringLiteral("[Error] (1, 257..258): Expression nested too deeply\r\n"
                           "[Error] (1, 257..258): Line too long, unused chars"));

  // Calls, prefix signs and mixed brackets must all count towards the same limit; a kind left out
  // would recurse without bound. The last text opens 12000 brackets.
  for (const QString& deep : {QStringLiteral("Avg(").repeated(300), QString(300, QChar(0x00AC)),
                              QStringLiteral("[{(").repeated(4000)}) {
    TParserMessages messages;
    {
      TDParser parser(deep);
      parser.Messages = &messages;
      EXPECT_EQ(parser.ReadFA(0, 3, 10), 3);
    }
    // More messages may follow, so only the first is fixed; the assertion makes sure that it
    // exists before it is fetched.
    ASSERT_GE(messages.Count(), 1);
    EXPECT_EQ(messages.Get(0).Text, NestingTooDeepText());
  }
}

TEST(TDParserNesting, LongChainsOfOperatorsNeedNoDeepRecursion) {
  // The text holds 20000 times 1+ and a final 1, so the sum is 20001. The upper limit is raised to
  // 1e6 only to leave room for it. A chain is not nesting and must not run into the depth limit.
  const QString text = QStringLiteral("1+").repeated(20000) + QLatin1Char('1');
  const TReading reading = ReadExpression(text, 0, 0, 1e6L);
  EXPECT_EQ(reading.Value, 20001);
  EXPECT_EQ(reading.Messages, QString());
}

TEST(TDParserMessages, StopAtTheLimitMessage) {
  TParserMessages messages;
  {
    // 120 illegal characters are more than the 100 problems allowed, so reading must end before
    // the text does.
    TDParser parser(QString(120, u'@'));
    parser.Messages = &messages;
    EXPECT_EQ(parser.ReadFA(0, 1, 2), 1);
    EXPECT_TRUE(parser.Terminated());
    EXPECT_EQ(parser.ProblemCount(), 100);
  }
  // The parser's end reports no unused text either: the limit is the last word.
  ASSERT_EQ(messages.Count(), 101);
  EXPECT_EQ(messages.Get(99).MsgType, mlError);
  // X0 counts from 0, so the hundredth character has 99 here, though a printed message would show
  // column 100.
  EXPECT_EQ(messages.Get(99).X0, 99u);
  EXPECT_EQ(messages.Get(100).MsgType, mlFatalError);
  EXPECT_EQ(messages.Get(100).Text, QStringLiteral("Compilation terminated; too many errors"));
}

TEST(TDParserMessages, ARunOfMinusSignsGivesNoMoreMessagesThanTheLimit) {
  TParserMessages messages;
  // Each further minus sign is a missing operand and thus a problem of its own. The limit has to
  // end the reading early, and a reading ended this way gives the default 7.
  EXPECT_EQ(StrToValF(QString(130000, u'-'), ifIO, &messages, 0, 7, 10), 7);
  ASSERT_EQ(messages.Count(), MaxParserMessages + 1);
  EXPECT_EQ(messages.Get(MaxParserMessages).Text,
            QStringLiteral("Compilation terminated; too many errors"));
}

TEST(TDParserMessages, MessageTableHoldsTheTextsOfTheReaders) {
  // The texts are compared with their placeholders and to the letter. They are uneven on purpose
  // of the table: the one for a period ends without the word found, and some name the token as an
  // identifier.
  const std::vector<std::pair<TParserMessageCode, const char*>> table = {
      {pmIllegalParameterCount, "Illegal number of parameters (%1)"},
      {pmUnterminatedString, "Unterminated string"},
      {pmIllegalCharacter, "Illegal character in input file: '%1'"},
      {pmIdentifierExpected, "Identifier expected but '%1' found"},
      {pmExpressionExpected, "Expression expected but '%1' found"},
      {pmStringExpected, "string constant expected but identifier '%1' found"},
      {pmCommaOrSemicolonExpected, "',' or ';' expected but identifier '%1' found"},
      {pmExpected, "'%1' expected but '%2' found"},
      {pmUndeclaredIdentifier, "Undeclared identifier '%1'"},
      {pmSemicolonExpected, "';' expected but '%1' found"},
      {pmColonExpected, "':' expected but '%1' found"},
      {pmPeriodExpected, "'.' expected but '%1'"},
      {pmCommentNotClosed, "Unexpected end of file in comment started on line %1"},
      {pmStatementExpected, "Statement expected but end of file found"},
      {pmLineTooLong, "Line too long, unused chars"}};
  for (const auto& [code, text] : table)
    EXPECT_EQ(MessageText(code), QString::fromLatin1(text)) << int{code};

  // The list is declared before the parser, so it is destroyed after it.
  TParserMessages messages;
  TDParser parser(QStringLiteral("x"));
  // No list is attached yet, so these two messages go nowhere; the final text holds only the
  // second pair.
  parser.AddMes(pmExpected, {QStringLiteral("%2"), QStringLiteral("y")});
  parser.AddMes(pmCallerText, {QStringLiteral("Own text")});
  parser.Messages = &messages;
  // The first argument itself looks like a placeholder. All arguments have to be put in at once,
  // or the y would replace it as well.
  parser.AddMes(pmExpected, {QStringLiteral("%2"), QStringLiteral("y")});
  parser.AddMes(pmCallerText, {QStringLiteral("Own text")});
  // Detaching the list keeps the parser's end from adding its message about the unread x.
  parser.Messages = nullptr;
  EXPECT_EQ(messages.ToString(), QStringLiteral("[Error] (1, 1..1): '%2' expected but 'y' found\r\n"
                                                "[Error] (1, 1..1): Own text"));
}

TEST(TDParserMessages, EndOfReadingMessagesComeWhenTheParserEnds) {
  TParserMessages messages;
  {
    TDParser parser(QStringLiteral("1"));
    parser.Messages = &messages;
    parser.ReadInput();
    parser.ReadInput();
    EXPECT_EQ(parser.InputType, itEOI);
    // The second read has already reached the end; only this further one asks for something beyond
    // it and earns the message.
    parser.ReadInput();
  }
  EXPECT_EQ(messages.ToString(),
            QStringLiteral("[Error] (1, 2..2): Statement expected but end of file found"));

  messages.Clear();
  {
    TDParser parser(QStringLiteral("1 {open\n"));
    parser.EnableMarks = true;
    parser.Messages = &messages;
    parser.ReadInput();
    parser.ReadInput();
    EXPECT_EQ(parser.InputType, itEOI);
  }
  EXPECT_EQ(messages.ToString(), QStringLiteral("[Error] (2, 1..1): Unexpected end of file in "
                                                "comment started on line 1"));

  messages.Clear();
  {
    // Nothing is read at all, so the whole text is unused and the place is the empty range at the
    // start.
    TDParser parser(QStringLiteral("abc"));
    parser.Messages = &messages;
  }
  EXPECT_EQ(messages.ToString(), QStringLiteral("[Error] (1, 1..1): Line too long, unused chars"));
}

// --- Tokenizer ---

std::vector<TInput> Kinds(TDParser& Parser) {
  std::vector<TInput> kinds;
  // The bound keeps a parser that never reaches the end of its input from hanging the test. The
  // end token itself is not put in the list, so callers compare real tokens only.
  for (int i = 0; i < 100; ++i) {
    Parser.ReadInput();
    if (Parser.InputType == itEOI)
      break;
    kinds.push_back(Parser.InputType);
  }
  return kinds;
}

TEST(TDParserTokens, SymbolsHaveTheirKinds) {
  // The two spellings of power keep different kinds although expressions treat them alike, and :=
  // is one token, not a colon and an equals sign. Braces and quotes are plain symbols here because
  // comments and strings are switched off.
  TDParser parser(QStringLiteral("+ - * / ^ ** ( ) [ ] { } < > = , ; . : ! \" \u00AC := %"));
  EXPECT_EQ(Kinds(parser), (std::vector<TInput>{itPlus,
                                                itMinus,
                                                itMul,
                                                itDiv,
                                                itPower,
                                                itPower2,
                                                itLeftParenthesis,
                                                itRightParenthesis,
                                                itLeftSquareBracket,
                                                itRightSquareBracket,
                                                itLeftCurlyBracket,
                                                itRightCurlyBracket,
                                                itLess,
                                                itGreater,
                                                itEqual,
                                                itComma,
                                                itSemicolon,
                                                itPeriod,
                                                itColon,
                                                itExclamation,
                                                itQuote,
                                                itNotSign,
                                                itAssign,
                                                itPercent}));
  // These names are what messages insert for a token without text, as in "but 'end of input'
  // found".
  EXPECT_EQ(InputToStr(itEOI), QStringLiteral("end of input"));
  EXPECT_EQ(InputToStr(itReturn), QStringLiteral("end of line"));
  EXPECT_EQ(InputToStr(itUnknown), QStringLiteral("Unknown"));
  EXPECT_EQ(InputToStr(itNotSign), QString(QChar(0x00AC)));
  EXPECT_EQ(InputToStr(itQuote), QStringLiteral("\""));
}

TEST(TDParserTokens, NumbersCarryTextValueAndNearestInteger) {
  struct TNumberCase {
    const char* Text;
    long double Real;
    std::int32_t Integer;
  };
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Values beyond 32 bits stop at
  // the nearest limit, so 3000000000 becomes 2147483647. The smallest integer is written as a
  // difference because 2147483648 does not fit an int.
  const std::vector<TNumberCase> cases = {{"12", 12, 12},
                                          {"2.5", 2.5L, 2},
                                          {"3.5", 3.5L, 4},
                                          {"3000000000", 3e9L, 2147483647},
                                          {"$-FFFFFFFFF", -68719476735.0L, -2147483647 - 1},
                                          {"1:30", 90, 90}};
  for (const TNumberCase& c : cases) {
    TDParser parser(QString::fromLatin1(c.Text));
    parser.ReadInput();
    // The kind is itInteger for fractions and times too; whether a number is whole can only be
    // seen from InReal.
    EXPECT_EQ(parser.InputType, itInteger) << c.Text;
    EXPECT_EQ(parser.Id, QString::fromLatin1(c.Text));
    EXPECT_EQ(parser.InReal, c.Real) << c.Text;
    EXPECT_EQ(parser.InInteger, c.Integer) << c.Text;
  }
}

TEST(TDParserTokens, SeparatorsFollowTheParserSettings) {
  struct TSeparatorCase {
    const char* Decimal;
    const char* Thousand;
    const char* Text;
    long double Value;
  };
  // A point still works as the decimal sign while the setting is a comma, unless it is the
  // thousands separator. A no-break space as separator also accepts the plain blank, so 4 096 is
  // one number here but two under the default settings. With an empty separator the comma ends the
  // number.
  const std::vector<TSeparatorCase> cases = {{",", ".", "1.234,5", 1234.5L},
                                             {",", ".", "1,5", 1.5L},
                                             {",", " ", "1.5", 1.5L},
                                             {",", "\u00A0", "4 096", 4096},
                                             {",", "\u00A0", "4\u00A0096", 4096},
                                             {".", ",", "1,000,000", 1e6L},
                                             {".", "", "1,5", 1}};
  for (const TSeparatorCase& c : cases) {
    TDParser parser(QString::fromUtf8(c.Text));
    parser.DecimalSep = QString::fromUtf8(c.Decimal);
    parser.ThousandSep = QString::fromUtf8(c.Thousand);
    parser.ReadInput();
    EXPECT_EQ(parser.InReal, c.Value) << c.Text;
  }

  TDParser noFraction(QStringLiteral("1.5"));
  noFraction.DecimalSep = QStringLiteral(",");
  // Without fractions the point is a token of its own, and 1.5 falls apart into three.
  noFraction.FloatNumber = false;
  EXPECT_EQ(Kinds(noFraction), (std::vector<TInput>{itInteger, itPeriod, itInteger}));
}

TEST(TDParserTokens, IdentifiersAreCutAtTheLargestSize) {
  TDParser parser(QStringLiteral("abc_1 x2+abcdef"));
  EXPECT_EQ(parser.NextToken(), QStringLiteral("abc_1"));
  EXPECT_EQ(parser.NextToken(), QStringLiteral("x2"));
  EXPECT_EQ(parser.InputType, itIdent);
  EXPECT_EQ(parser.NextToken(), QStringLiteral("+"));
  // The setting takes effect from the next token. The word is cut to abc, but all of it is
  // consumed: def does not come back as another identifier.
  parser.MaxIdentSize = 3;
  EXPECT_EQ(parser.NextToken(), QStringLiteral("abc"));
  parser.ReadInput();
  EXPECT_EQ(parser.InputType, itEOI);
}

TEST(TDParserTokens, BlanksAndLineEndsBecomeTokensOnRequest) {
  // With 1 each blank is a token of its own; with 2, as below, a whole run of blanks and tabs
  // becomes a single token with its text kept.
  TDParser one(QStringLiteral("a  b"));
  one.EnableSpace = 1;
  EXPECT_EQ(Kinds(one), (std::vector<TInput>{itIdent, itSpaceTab, itSpaceTab, itIdent}));

  TDParser run(QStringLiteral("a \t b"));
  run.EnableSpace = 2;
  run.ReadInput();
  EXPECT_EQ(run.NextToken(), QStringLiteral(" \t "));
  EXPECT_EQ(run.InputType, itSpaceTab);

  // All three line ends count once each, the pair of carriage return and line feed included. The
  // three reads take a, a line end and b, which leaves four tokens for Kinds.
  TDParser lines(QStringLiteral("a\r\nb\nc\rd"));
  lines.EnableReturn = true;
  EXPECT_TRUE(lines.AtLineBegin());
  lines.ReadInput();
  EXPECT_FALSE(lines.AtLineBegin());
  lines.ReadInput();
  EXPECT_TRUE(lines.AtLineBegin());
  lines.ReadInput();
  EXPECT_EQ(Kinds(lines), (std::vector<TInput>{itReturn, itIdent, itReturn, itIdent}));
  EXPECT_EQ(lines.Line(), 3);

  // Line ends are counted even when they are not delivered as tokens, so places in messages stay
  // right.
  TDParser skipped(QStringLiteral("a\r\nb"));
  EXPECT_EQ(Kinds(skipped), (std::vector<TInput>{itIdent, itIdent}));
  EXPECT_EQ(skipped.Line(), 1);
}

TEST(TDParserTokens, StringsAndCommentsOnRequest) {
  // A doubled quote inside a string stands for one quote. A string of exactly one character has
  // the kind itChar, while the empty one is still itString, so code that accepts strings must
  // accept both kinds.
  TDParser strings(QStringLiteral("'it''s' 'x' ''"));
  strings.EnableString = true;
  strings.ReadInput();
  EXPECT_EQ(strings.InputType, itString);
  EXPECT_EQ(strings.Id, QStringLiteral("it's"));
  strings.ReadInput();
  EXPECT_EQ(strings.InputType, itChar);
  EXPECT_EQ(strings.Id, QStringLiteral("x"));
  strings.ReadInput();
  EXPECT_EQ(strings.InputType, itString);
  EXPECT_TRUE(strings.Id.isEmpty());

  TParserMessages messages;
  {
    // An open string ends at the line end and keeps the text read so far, so one missing quote
    // does not swallow the next line.
    TDParser open(QStringLiteral("'abc\n1"));
    open.EnableString = true;
    open.Messages = &messages;
    open.ReadInput();
    EXPECT_EQ(open.Id, QStringLiteral("abc"));
    open.ReadInput();
    EXPECT_EQ(open.InReal, 1);
    // This read reaches the end of the input; one more would add a message about the missing
    // statement.
    open.ReadInput();
  }
  EXPECT_EQ(messages.ToString(), QStringLiteral("[Error] (1, 1..5): Unterminated string"));

  TDParser comments(QStringLiteral("{a}1(*b\n*)2//c\n3"));
  comments.EnableMarks = true;
  std::vector<long double> values;
  for (comments.ReadInput(); comments.InputType != itEOI; comments.ReadInput())
    values.push_back(comments.InReal);
  EXPECT_EQ(values, (std::vector<long double>{1, 2, 3}));
  EXPECT_EQ(comments.Line(), 2);
}

// --- Token operations ---

TEST(TDParserOperations, ExpectTokensAndReportWhatWasFound) {
  TParserMessages messages;
  {
    TDParser parser(QStringLiteral("; , . : 'str' abc abc abc abc 7"));
    parser.EnableString = true;
    parser.Messages = &messages;
    // The read operations look at the current token, so a first one has to be fetched before they
    // are used.
    parser.ReadInput();
    EXPECT_TRUE(parser.ReadSemicolon());
    EXPECT_TRUE(parser.ReadCommaSemicolon());
    EXPECT_TRUE(parser.ReadPeriod());
    EXPECT_TRUE(parser.ReadColon());
    EXPECT_EQ(parser.ReadConstS(), QStringLiteral("str"));
    EXPECT_EQ(messages.Count(), 0);
    // A check that fails leaves the token where it is. That is why all messages below name the
    // same abc at columns 15 to 17.
    EXPECT_FALSE(parser.ReadSemicolon());
    EXPECT_FALSE(parser.ReadCommaSemicolon());
    EXPECT_FALSE(parser.ReadPeriod());
    EXPECT_FALSE(parser.ReadColon());
    EXPECT_TRUE(parser.ReadConstS().isEmpty());
    EXPECT_FALSE(parser.ReadInputType(itInteger));
    EXPECT_EQ(parser.GetInt(), 0); // reports and reads on
    // GetInt, unlike the checks, has moved on after its failure, so three of the four words remain
    // before the 7.
    EXPECT_TRUE(parser.ReadInputType(itIdent));
    EXPECT_TRUE(parser.ReadInputType(itIdent));
    EXPECT_TRUE(parser.ReadInputType(itIdent));
    EXPECT_EQ(parser.GetInt(), 7);
    EXPECT_EQ(parser.InputType, itEOI);
  }
  const QString at = QStringLiteral("[Error] (1, 15..18): ");
  EXPECT_EQ(messages.ToString(),
            at + QStringLiteral("';' expected but 'abc' found\r\n") + at +
                QStringLiteral("',' or ';' expected but identifier 'abc' found\r\n") + at +
                QStringLiteral("'.' expected but 'abc'\r\n") + at +
                QStringLiteral("':' expected but 'abc' found\r\n") + at +
                QStringLiteral("string constant expected but identifier 'abc' found\r\n") + at +
                QStringLiteral("'Integer' expected but 'abc' found\r\n") + at +
                QStringLiteral("'Integer' expected but 'abc' found"));
}

TEST(TDParserOperations, LineOperations) {
  TParserMessages messages;
  {
    TDParser parser(QStringLiteral("a b\nc d\n e\nf"));
    parser.EnableReturn = true;
    parser.Messages = &messages;
    parser.ReadInput();
    parser.NextLine(); // "a" is no line end: reported, read on
    EXPECT_EQ(parser.Id, QStringLiteral("b"));
    parser.ReadInput();
    parser.NextLine();
    EXPECT_EQ(parser.Id, QStringLiteral("c"));
    // Stops on the line end token itself, and the line counter has already moved to the next line
    // by then.
    parser.SkipLine();
    EXPECT_EQ(parser.InputType, itReturn);
    EXPECT_EQ(parser.Line(), 2);
    // Starting from that line end, it passes over the whole line with the e and stops at the first
    // token of the line after it.
    parser.ReadToNewLine();
    EXPECT_EQ(parser.Id, QStringLiteral("f"));
    EXPECT_EQ(parser.Line(), 3);
    parser.ReadInput();
    EXPECT_EQ(parser.InputType, itEOI);
  }
  EXPECT_EQ(messages.ToString(),
            QStringLiteral("[Error] (1, 1..2): 'end of line' expected but 'a' found"));
}

TEST(TDParserOperations, TextOperations) {
  const QString text = QStringLiteral("key=value\nline two;rest END tail");
  TDParser parser(text);
  // A match leaves the position on its last character, index 2, so the skip by two below lands
  // behind the equals sign. A failed comparison does not move it.
  EXPECT_TRUE(parser.Compare(QStringLiteral("key")));
  EXPECT_EQ(parser.SourcePos(), 2);
  EXPECT_FALSE(parser.Compare(QStringLiteral("zzz")));
  EXPECT_FALSE(parser.Compare(QString()));
  parser.Skip(2);
  // Takes everything up to the character, line breaks included, and steps over the character
  // without putting it into Id.
  parser.ReadToChar(u';');
  EXPECT_EQ(parser.Id, QStringLiteral("value\nline two"));
  EXPECT_EQ(parser.Line(), 1);
  parser.ReadToString(QStringLiteral("END"));
  EXPECT_EQ(parser.Id, QStringLiteral("rest "));
  parser.SkipBlanks();
  // GetStr hands out the current text and then reads the next token, hence the new Id.
  EXPECT_EQ(parser.GetStr(), QStringLiteral("rest "));
  EXPECT_EQ(parser.Id, QStringLiteral("tail"));
  // When the string is not found, Id is empty. ReadToChar behaves differently: it gives the rest
  // of the text, as the last case shows.
  parser.ReadToString(QStringLiteral("missing"));
  EXPECT_TRUE(parser.Id.isEmpty());
  parser.Skip(1000);
  EXPECT_EQ(parser.SourcePos(), text.size());
  // The position stops at the end of the text, and a negative count does not move it back.
  parser.Skip(-5);
  EXPECT_EQ(parser.SourcePos(), text.size());

  TDParser rest(QStringLiteral("ab"));
  rest.ReadToChar(u';');
  EXPECT_EQ(rest.Id, QStringLiteral("ab"));
}

TEST(TDParserOperations, PlainIntegersWithoutExpressions) {
  // The arguments are the lower limit, the default and the upper limit. -7 is raised to 0 and the
  // eleven-digit number is lowered to 100 without overflow. The x gives the default 1 and is not
  // consumed, so the next read still finds it. From 5*2 only the 5 is taken.
  TDParser parser(QStringLiteral(" 42 -7 99999999999 x 5*2"));
  EXPECT_EQ(parser.ReadSGFast(0, 1, 100), 42);
  EXPECT_EQ(parser.ReadSGFast(0, 1, 100), 0);
  EXPECT_EQ(parser.ReadSGFast(0, 1, 100), 100);
  EXPECT_EQ(parser.ReadSGFast(0, 1, 100), 1);
  parser.ReadInput();
  EXPECT_EQ(parser.Id, QStringLiteral("x"));
  EXPECT_EQ(parser.ReadSGFast(0, 1, 100), 5);
  EXPECT_EQ(parser.NextToken(), QStringLiteral("*"));
}

TEST(TDParserOperations, IntegersFloatsAndDatesFromTokens) {
  EXPECT_EQ(TDParser(QStringLiteral("2.5*3")).TokenFloat(), 7.5L);
  EXPECT_EQ(TDParser(QStringLiteral("2.5")).TokenInt(), 2);
  EXPECT_EQ(TDParser(QStringLiteral("1e20")).TokenInt(), 2147483647);
  EXPECT_EQ(TDParser(QStringLiteral("-1e20")).TokenInt(), -2147483647 - 1);
  // 7/2 is 3.5, which goes to the even neighbour 4, just as 2.5 goes to 2 above.
  EXPECT_EQ(TDParser(QStringLiteral("7/2")).ReadSG(0, 0, 10), 4);
  // No token has been fetched yet, so there is nothing for the name to match.
  EXPECT_FALSE(TDParser(QStringLiteral("x")).TokenSymbolIs(QStringLiteral("x")));

  TDParser empty(QStringLiteral("5"));
  // The same holds here: before the first read the current integer is 0.
  EXPECT_EQ(empty.GetIntE(), 0);
  empty.ReadInput();
  EXPECT_EQ(empty.GetIntE(), 5);

  TParserMessages messages;
  {
    TDParser dates(QStringLiteral("31.12.2010;"));
    dates.Messages = &messages;
    // The date is taken from Id, so the text up to the semicolon has to be collected first.
    // GetDate then reads on, which brings the end of the input.
    dates.ReadToChar(u';');
    EXPECT_EQ(dates.GetDate(), EncodeDate(2010, 12, 31));
    EXPECT_EQ(dates.InputType, itEOI);
  }
  EXPECT_EQ(messages.Count(), 0);
  {
    // Month 13 gives the date 0 and a warning, not an error.
    TDParser dates(QStringLiteral("31.13.2010;"));
    dates.Messages = &messages;
    dates.ReadToChar(u';');
    EXPECT_EQ(dates.GetDate(), 0);
  }
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Get(0).MsgType, mlWarning);
  EXPECT_EQ(messages.Get(0).Text, QStringLiteral("Invalid date '31.13.2010'."));
}

TEST(TDParserOperations, LetterTableMakesEverySymbolPartOfAWord) {
  TDParser parser(QStringLiteral("a+b*(c) 12 d-e"));
  // Symbols now belong to words, brackets included, but blanks still separate and a leading digit
  // still starts a number.
  parser.LetterCharTable();
  EXPECT_EQ(parser.NextToken(), QStringLiteral("a+b*(c)"));
  EXPECT_EQ(parser.NextToken(), QStringLiteral("12"));
  EXPECT_EQ(parser.NextToken(), QStringLiteral("d-e"));
}

TEST(TDParserOperations, ReadsAFileWithOrWithoutByteOrderMark) {
  test::TempTree tree;
  // The text after the mark is a separate literal because the digit 1 would otherwise extend the
  // hex escape.
  const std::string withMark = tree.WriteFile("a.txt", "\xEF\xBB\xBF"
                                                       "1+2");
  // Had the mark stayed in the text, it would be an illegal character; it is removed when the file
  // is loaded.
  EXPECT_EQ(TDParser::CreateFromFile(withMark)->TokenFloat(), 3);
  const std::string plain = tree.WriteFile("b.txt", "\xC2\xAC"
                                                    "0");
  EXPECT_EQ(TDParser::CreateFromFile(plain)->TokenFloat(), -1);

  test::RecordingLog log;
  test::ScriptedResponder dialog;
  // A missing file still gives a usable parser with no text, which reads as 0; the failure shows
  // only as one error in the log.
  const auto missing = TDParser::CreateFromFile(tree.Path("missing.txt"));
  EXPECT_EQ(missing->TokenFloat(), 0);
  EXPECT_EQ(log.At(mlError).size(), 1);
}

TEST(GeneralFloatText, WritesTheGeneralForm) {
  // At most 15 significant digits are written, so the 18-digit number is rounded and ends in 346.
  // The exponent has neither a plus sign nor leading zeros. INF and NAN appear in this form in the
  // range messages.
  const std::vector<std::pair<long double, const char*>> cases = {
      {70000, "70000"},
      {0, "0"},
      {-2.5L, "-2.5"},
      {1e20L, "1E20"},
      {1.5e-7L, "1.5E-7"},
      {123456789012345678.0L, "1.23456789012346E17"},
      {Inf, "INF"},
      {-Inf, "-INF"},
      {std::numeric_limits<long double>::quiet_NaN(), "NAN"}};
  for (const auto& [value, text] : cases)
    EXPECT_EQ(GeneralFloatText(value), QString::fromLatin1(text)) << text;
  EXPECT_EQ(GeneralFloatText(0.5L, QStringLiteral(",")), QStringLiteral("0,5"));
}

} // namespace
} // namespace tallyra
