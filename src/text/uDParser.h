#pragma once

// TDParser: the program's general text parser. Its tokenizer reads numbers (with base
// prefixes, thousands separators, ":" groups of sixty, "%" and exponents), identifiers and
// symbols, and optionally strings, comments, blanks and line ends; its expression grammar
// builds TNode trees that are evaluated through the function registry (uNamespace), where
// every operator is a function too.
//
// Problems go to the message list the caller sets (Messages; none: nothing is recorded),
// each with the line and the columns of the token at fault. Reading never throws, never
// loops and never nests deeper than MaxBracketDepth brackets: deeper input is reported and
// the rest of the expression is left unread. A parser reads one text; its expression tree
// lives until the next ReadFA or the parser's end.

#include "log/uParserMsg.h"
#include "text/uCharTable.h"
#include "text/uInputFormat.h"
#include "text/uVector.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallyra {

// The kind of the current token.
enum TInput : std::uint8_t {
  itUnknown,
  itEmpty,
  itEOI,
  itReturn,
  itSpaceTab,
  itDollar,
  itPercent,
  itIdent,
  itInteger,
  itReal,
  itChar,
  itString,
  itPlus,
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
  itAssign
};

// The text messages use for a kind ("end of input", "(", "Integer" ...); empty for itEmpty
// and itIdent.
[[nodiscard]] QString InputToStr(TInput Input);

// The open-comment state of the tokenizer.
enum TCommentMark : std::uint8_t { maNone, maString, maLocal, maGlobalP, maGlobalA };

// The codes of the message table (see MessageText).
enum TParserMessageCode : std::uint8_t {
  pmCallerText = 11, // the text is the first parameter
  pmIllegalParameterCount = 14,
  pmCallerText2 = 15,
  pmUnterminatedString = 16,
  pmIllegalCharacter = 17,
  pmIdentifierExpected = 18,
  pmExpressionExpected = 19,
  pmStringExpected = 20,
  pmCommaOrSemicolonExpected = 21,
  pmExpected = 23,
  pmUndeclaredIdentifier = 26,
  pmSemicolonExpected = 28,
  pmColonExpected = 31,
  pmPeriodExpected = 40,
  pmCommentNotClosed = 41,
  pmStatementExpected = 42,
  pmLineTooLong = 43
};

// The text of a message code with "%1", "%2" still in it; empty for codes this program
// never produces.
[[nodiscard]] QString MessageText(TParserMessageCode Code);

// Brackets, argument lists and "¬" signs may nest this deep in one expression.
inline constexpr int MaxBracketDepth = 256;
// The text of the message for deeper nesting (translated by the message dialog).
[[nodiscard]] QString NestingTooDeepText();

// The largest number of messages of one parser; "Compilation terminated; too many errors"
// follows the last, and later problems are no longer recorded.
inline constexpr std::int64_t MaxParserMessages = 100;

struct TNode;
using PNode = std::unique_ptr<TNode>;

// One node of an expression tree: a number leaf (Operation empty, value Num) or a call of
// the function Operation with its arguments, each of which may be null (the empty operand,
// as in the unary minus of "-5"). A tree of any depth is freed without recursion.
struct TNode {
  TNode() = default;
  ~TNode();
  TNode(const TNode&) = delete;
  TNode& operator=(const TNode&) = delete;

  [[nodiscard]] std::int32_t ArgCount() const { return static_cast<std::int32_t>(Args.size()); }

  QString UnitName;  // always empty here
  QString Operation; // function name, empty for a number leaf
  long double Num = 0;
  std::vector<PNode> Args;
};

// The value of a tree: a leaf gives its number, a null node the empty vector, a call its
// arguments' values (left to right) passed to CallFunction. Works without recursion.
[[nodiscard]] TVector EvaluateNode(const TNode* Node);

class TDParser {
public:
  // A parser over Size characters from Buffer (copied).
  TDParser(const QChar* Buffer, qsizetype Size);
  // A parser over a text.
  explicit TDParser(const QString& Line);
  // A parser over a UTF-8 text file (a leading byte-order mark is skipped). A file that
  // cannot be read is reported through IOError and gives an empty text.
  [[nodiscard]] static std::unique_ptr<TDParser> CreateFromFile(const std::string& FileName);
  // With a message list, adds the end-of-reading messages: "Statement expected but end of
  // file found" if reading went past the end, "Line too long, unused chars" if text
  // remained, "Unexpected end of file in comment started on line %1" for an open comment.
  ~TDParser();
  TDParser(const TDParser&) = delete;
  TDParser& operator=(const TDParser&) = delete;

  // --- Tokens ---

  // Reads the next token into InputType, Id, InReal and InInteger.
  void ReadInput();
  // ReadInput, then Id.
  QString NextToken();
  // The current position in the text, from 0.
  [[nodiscard]] qsizetype SourcePos() const { return BufRI; }
  // Lines passed so far, from 0.
  [[nodiscard]] std::int32_t Line() const { return LinesL; }
  // True before the first token of a line (at the start, and after an itReturn token).
  [[nodiscard]] bool AtLineBegin() const { return LineBegin; }
  // True after the hundredth message; the limit message follows it and nothing after that.
  [[nodiscard]] bool Terminated() const { return FTerminated; }
  // Messages this parser added.
  [[nodiscard]] std::int32_t ProblemCount() const { return FProblemCount; }
  // Reads on and answers true if the current kind is Input; otherwise reports
  // "'%1' expected but '%2' found" and answers false.
  bool ReadInputType(TInput Input);
  // Always false: this parser has no symbol table.
  [[nodiscard]] bool TokenSymbolIs(const QString& S) const;
  // Whether the text at the current position begins with S; then the position moves onto
  // the last character of S.
  bool Compare(const QString& S);

  // Expect a string or character token / ";" / "," or ";" / "." / ":", read on and answer
  // true; otherwise report and answer false. ReadConstS gives the string (empty on failure).
  QString ReadConstS();
  bool ReadSemicolon();
  bool ReadCommaSemicolon();
  bool ReadPeriod();
  bool ReadColon();

  // InInteger of an itInteger token, else 0 with a report; then reads on.
  std::int32_t GetInt();
  // 0 for an itEmpty token, else GetInt.
  std::int32_t GetIntE();
  // Id, then reads on.
  QString GetStr();
  // StrToDateI of Id in InputFormat (a bad date is reported here at level warning), then
  // reads on.
  TDateTime GetDate();

  // Expects a line end token and reads on.
  void NextLine();
  // Moves past the next line end; the token becomes itReturn.
  void SkipLine();
  // Moves past the next line end and reads the next token.
  void ReadToNewLine();
  // Moves past NUL, tab, LF, VT, CR and space characters.
  void SkipBlanks();
  // Advances CharCount characters, not beyond the end.
  void Skip(qsizetype CharCount);
  // Id := the text up to C, which is consumed (or up to the end).
  void ReadToChar(QChar C);
  // Id := the text up to S, which is consumed, or up to the end when S does not occur.
  void ReadToString(const QString& S);
  // A plain decimal integer (blanks and a sign before it allowed) read from the current
  // position, limited to MinVal..MaxVal without a report; DefVal when there are no digits.
  // The position stays just after the digits; no token is read.
  std::int32_t ReadSGFast(std::int32_t MinVal, std::int32_t DefVal, std::int32_t MaxVal);
  // Replaces the character table: tab and space blanks, LF and CR line ends, digits
  // numbers, every other code a letter.
  void LetterCharTable();

  // --- Expressions ---

  // Reads the first token; MIN or MAX (any case) gives MinVal or MaxVal and the rest is not
  // read. Otherwise the value of the expression, DefVal for an empty text or no value; a
  // value outside MinVal..MaxVal is reported and replaced by the limit, a value that is no
  // number (NaN) is reported and replaced by DefVal.
  long double ReadFA(long double MinVal, long double DefVal, long double MaxVal);
  // ReadFA rounded to the nearest integer (halves to even) and limited to 32 bits.
  std::int32_t ReadSG(std::int32_t MinVal, std::int32_t DefVal, std::int32_t MaxVal);
  // A duration: up to 32 numbers separated by ":", the last one seconds, then minutes,
  // hours and days, in milliseconds limited to MinVal..MaxVal; DefVal for an empty text.
  // Text left over is reported.
  std::uint32_t ReadMs(std::uint32_t MinVal, std::uint32_t DefVal, std::uint32_t MaxVal);
  // ReadFA over the whole extended range, default 0.
  long double TokenFloat();
  // ReadSG over the whole 32-bit range, default 0.
  std::int32_t TokenInt();
  // Builds the tree of the expression that starts at the current token; null for an empty
  // operand. The first token not used is left as the current token.
  [[nodiscard]] PNode NodeE();
  // The tree of the last ReadFA, or null.
  [[nodiscard]] const TNode* Root() const { return FRoot.get(); }

  // --- Messages ---

  // Adds message Code with %1, %2 replaced by Params, at level error, at the current line
  // and the columns of the current token. Does nothing without a message list.
  void AddMes(TParserMessageCode Code, const QStringList& Params = {});

  // --- Settings and the current token ---

  TInputFormat InputFormat = ifIO;
  TParserMessages* Messages = nullptr; // not owned
  TCharTable CharTable = DefaultCharTable;

  TInput InputType = itEmpty;
  QString Id;
  long double InReal = 0;
  std::int32_t InInteger = 0;

  bool EnableMarks = false;     // recognise comments
  bool EnableString = false;    // recognise strings
  bool EnableReturn = false;    // line ends are tokens
  bool FloatNumber = true;      // "." may start a fraction
  std::uint8_t EnableSpace = 0; // 0 blanks skipped, 1 each blank a token, 2 a run of blanks one
  QString StringSep = QStringLiteral("'");
  QString LineMark = QStringLiteral("//");
  QString GlobalMarkS0 = QStringLiteral("{");
  QString GlobalMarkF0 = QStringLiteral("}");
  QString GlobalMarkS1 = QStringLiteral("(*");
  QString GlobalMarkF1 = QStringLiteral("*)");
  std::int32_t MaxIdentSize = 2147483647;
  QString DecimalSep = QStringLiteral(".");
  QString ThousandSep = QStringLiteral(",");

private:
  // --- Tokenizer ---
  [[nodiscard]] QChar At(qsizetype Index) const;
  [[nodiscard]] TCharType TypeAt(qsizetype Index) const;
  [[nodiscard]] bool TextAt(qsizetype Index, const QString& S) const;
  // Moves one character on; a line end (CR LF counted once) counts a line.
  void StepChar();
  // Consumes a line end (CR LF as one) at BufRI and counts the line.
  void PassLineEnd();
  // Moves past the next line end or to the end.
  void SkipPastLineEnd();
  void ReadNumber();
  // Reads an "e" exponent at the current position (none in base 16) and gives it, cut to
  // the extended range with a report; 0 when there is none.
  int ReadExponent(int Base);
  void ReadIdentifier();
  void ReadString();
  // Skips comment text up to the end mark (or the line end for a line comment).
  void SkipComment();
  void ReadSymbol();
  // The token as messages show it: Id for names, numbers and strings, else the kind's text.
  [[nodiscard]] QString TokenText() const;
  void AddTextMes(const QString& Text, TMessageLevel Level = mlError);

  // --- Grammar ---
  [[nodiscard]] bool Stopped() const { return FNestingExceeded; }
  // Enters one bracket level; false (reported once) beyond MaxBracketDepth.
  bool EnterBracket();
  [[nodiscard]] PNode Term();
  [[nodiscard]] PNode Factor();
  [[nodiscard]] PNode Postfix();
  [[nodiscard]] PNode Primary();
  [[nodiscard]] PNode NamePrimary();
  [[nodiscard]] PNode BracketPrimary();
  // Reads an argument list from its opening bracket up to (not past) the closing one;
  // true when the closing bracket is the current token.
  bool Arguments(std::vector<PNode>& Args);
  // The registered name of the two-operand function the current identifier names, or empty.
  [[nodiscard]] QString InfixFunction() const;
  // The range message of ReadFA and ReadMs.
  void AddRangeMes(long double Value, long double MinVal, long double MaxVal);

  QString FBuffer;
  qsizetype StartBufRI = 0; // where the current token began
  TCommentMark Marks = maNone;
  const QChar* BufR = nullptr;
  qsizetype BufRI = 0;
  qsizetype BufRC = 0;
  qsizetype LineStart = 0;
  std::int32_t LinesL = 0;
  bool LineBegin = true;
  std::int32_t BracketDepth = 0;
  std::int32_t FProblemCount = 0;
  bool FTerminated = false;
  bool FNestingExceeded = false;
  bool FReadPastEnd = false;
  bool FUnusedReported = false;
  std::int32_t FCommentLine = 0; // line where the open comment began
  PNode FRoot;
};

// The general float form of messages: up to 15 significant digits, exponent form ("1E20")
// for very large and small values, "INF", "-INF" and "NAN"; DecimalSep between the integer
// and the fraction.
[[nodiscard]] QString GeneralFloatText(long double Value,
                                       const QString& DecimalSep = QStringLiteral("."));

} // namespace tallyra
