/*
 * Splits a text held in memory into tokens and, on top of that, parses and evaluates arithmetic
 * expressions into numbers within given limits. ReadInput puts the current token's kind into
 * InputType, its text into Id and a number into InReal and InInteger; BufRI then stands behind the
 * token. The grammar methods decide by that one token and call ReadInput once they have used it.
 * ReadFA drives an expression: NodeE builds a tree through Term, Factor, Postfix and Primary, and
 * EvaluateNode computes it. ReadFA and ReadMs fetch their own first token, while methods such as
 * GetInt and ReadConstS work on the token already read.
 */
#include "text/uDParser.h"

#include "log/uMsg.h"
#include "log/uParserMsg.h"
#include "text/uNamespace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace tallyra {

namespace {

constexpr char16_t NoBreakSpace = 0x00A0;
constexpr char16_t NotSign = 0x00AC;
// Fraction digits stop counting once the digits read exceed what extended precision holds.
constexpr long double FractionDigitLimit = 1e25L;
// Largest decimal exponent of the extended range.
constexpr int MaxExponent = 4932;
// Exponent digits beyond this are not needed to know that the exponent is out of range.
constexpr int ExponentSaturation = 100000;
constexpr std::uint32_t MaxDurationNumbers = 32;

const QString ArgumentsExpected = QStringLiteral("')', ',' or expression");

// %1, %2 ... of Text replaced by the parameters as they stand, in one pass.
QString FillParams(const QString& Text, const QStringList& Params) {
  QString result;
  result.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text.at(i);
    if (c == QLatin1Char('%') && i + 1 < Text.size() && Text.at(i + 1).isDigit()) {
      // A placeholder has a single digit, so "%12" is parameter 1 followed by "2". "%0" gives
      // index -1 and, like a number without a parameter, stays in the text as written.
      const qsizetype index = Text.at(i + 1).digitValue() - 1;
      if (index >= 0 && index < Params.size()) {
        result += Params.at(index);
        ++i;
        continue;
      }
    }
    result += c;
  }
  return result;
}

[[nodiscard]] bool IsOpeningBracket(TInput Input) {
  return Input == itLeftParenthesis || Input == itLeftSquareBracket || Input == itLeftCurlyBracket;
}

[[nodiscard]] bool IsClosingBracket(TInput Input) {
  return Input == itRightParenthesis || Input == itRightSquareBracket ||
         Input == itRightCurlyBracket;
}

// The kind of a one-character symbol; itUnknown for a character that is none.
[[nodiscard]] TInput SymbolKind(QChar C) {
  switch (C.unicode()) {
  case u'$':
    return itDollar;
  case u'%':
    return itPercent;
  case u'+':
    return itPlus;
  case u'-':
    return itMinus;
  case u'*':
    return itMul;
  case u'/':
    return itDiv;
  case u'^':
    return itPower;
  case u'(':
    return itLeftParenthesis;
  case u')':
    return itRightParenthesis;
  case u'[':
    return itLeftSquareBracket;
  case u']':
    return itRightSquareBracket;
  case u'{':
    return itLeftCurlyBracket;
  case u'}':
    return itRightCurlyBracket;
  case u'<':
    return itLess;
  case u'>':
    return itGreater;
  case u'=':
    return itEqual;
  case u',':
    return itComma;
  case u';':
    return itSemicolon;
  case u'.':
    return itPeriod;
  case u':':
    return itColon;
  case u'!':
    return itExclamation;
  case u'"':
    return itQuote;
  case NotSign:
    return itNotSign;
  default:
    return itUnknown;
  }
}

// The value of C as a digit of Base: 0-9 at face value in every base, A-F only in base 16;
// -1 for anything else.
[[nodiscard]] int DigitIn(QChar C, int Base) {
  const char16_t c = C.unicode();
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (Base == 16 && ((c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
    return DigitValue(C);
  return -1;
}

// The decimal Digits times 10^Shift, correctly rounded; no digits give 0. The text has no
// decimal point, so the C library's locale does not matter.
[[nodiscard]] long double DecimalValue(const std::string& Digits, std::int64_t Shift) {
  if (Digits.empty())
    return 0;
  // Shift is clamped to keep the exponent text short; for digit strings of ordinary length a shift
  // this large gives 0 or infinity anyway. "15" with Shift -1 becomes "15e-1", which is 1.5.
  constexpr std::int64_t limit = 1000000000;
  const std::string text = Digits + 'e' + std::to_string(std::clamp(Shift, -limit, limit));
  // On overflow strtold returns infinity, which ReadNumber detects with isfinite.
  return std::strtold(text.c_str(), nullptr);
}

// Value times 10^Exponent; a negative exponent divides, which keeps 1e-3 exact to rounding.
[[nodiscard]] long double ScaleByTen(long double Value, int Exponent) {
  const long double power = std::pow(10.0L, static_cast<long double>(std::abs(Exponent)));
  return Exponent < 0 ? Value / power : Value * power;
}

[[nodiscard]] std::int32_t NearestInt32(long double Value) {
  if (std::isnan(Value))
    return 0;
  const long double rounded = RoundHalfEven(Value);
  // The limits are handled before the cast, because converting a floating value outside the target
  // range is undefined behaviour. 3e9 gives 2147483647.
  if (rounded <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (rounded >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

// The node's Operation stays empty, and that is how EvaluateNode tells a number from a call.
[[nodiscard]] PNode NumberLeaf(long double Value) {
  PNode node = std::make_unique<TNode>();
  node->Num = Value;
  return node;
}

// Operation must not be empty, or EvaluateNode would take the node for a number. Args may hold
// null pointers, which stand for empty operands.
[[nodiscard]] PNode CallNode(const QString& Operation, std::vector<PNode> Args) {
  PNode node = std::make_unique<TNode>();
  node->Operation = Operation;
  node->Args = std::move(Args);
  return node;
}

[[nodiscard]] PNode CallNode(const QString& Operation, PNode Left, PNode Right) {
  // The vector is filled by push_back because an initializer list would have to copy the elements,
  // and a PNode can only be moved.
  std::vector<PNode> args;
  args.reserve(2);
  args.push_back(std::move(Left));
  args.push_back(std::move(Right));
  return CallNode(Operation, std::move(args));
}

[[nodiscard]] PNode CallNode(const QString& Operation, PNode Operand) {
  std::vector<PNode> args;
  args.push_back(std::move(Operand));
  return CallNode(Operation, std::move(args));
}

} // namespace

QString InputToStr(TInput Input) {
  switch (Input) {
  case itUnknown:
    return QStringLiteral("Unknown");
  // These kinds have no text of their own; for an identifier TokenText shows Id instead.
  case itEmpty:
  case itIdent:
    return {};
  case itEOI:
    return QStringLiteral("end of input");
  case itReturn:
    return QStringLiteral("end of line");
  case itSpaceTab:
    return QStringLiteral("space");
  case itDollar:
    return QStringLiteral("$");
  case itPercent:
    return QStringLiteral("%");
  case itInteger:
    return QStringLiteral("Integer");
  case itReal:
    return QStringLiteral("Real");
  case itChar:
    return QStringLiteral("Char");
  case itString:
    return QStringLiteral("string");
  case itPlus:
    return QStringLiteral("+");
  case itMinus:
    return QStringLiteral("-");
  case itMul:
    return QStringLiteral("*");
  case itDiv:
    return QStringLiteral("/");
  case itPower:
    return QStringLiteral("^");
  case itPower2:
    return QStringLiteral("**");
  case itLeftParenthesis:
    return QStringLiteral("(");
  case itRightParenthesis:
    return QStringLiteral(")");
  case itLeftSquareBracket:
    return QStringLiteral("[");
  case itRightSquareBracket:
    return QStringLiteral("]");
  case itLeftCurlyBracket:
    return QStringLiteral("{");
  case itRightCurlyBracket:
    return QStringLiteral("}");
  case itLess:
    return QStringLiteral("<");
  case itGreater:
    return QStringLiteral(">");
  case itEqual:
    return QStringLiteral("=");
  case itComma:
    return QStringLiteral(",");
  case itSemicolon:
    return QStringLiteral(";");
  case itPeriod:
    return QStringLiteral(".");
  case itColon:
    return QStringLiteral(":");
  case itExclamation:
    return QStringLiteral("!");
  case itQuote:
    return QStringLiteral("\"");
  case itNotSign:
    return QString(QChar(NotSign));
  case itAssign:
    return QStringLiteral(":=");
  }
  // Reached only by a value outside the cases above. As the switch has no default, a compiler can
  // warn when an enumerator is missing.
  return {};
}

// Templates for FillParams. %1 and %2 are positions in the parameter list given to AddMes, so
// renumbering one here means reordering the list at its callers.
QString MessageText(TParserMessageCode Code) {
  switch (Code) {
  case pmCallerText:
  case pmCallerText2:
    return QStringLiteral("%1");
  case pmIllegalParameterCount:
    return QStringLiteral("Illegal number of parameters (%1)");
  case pmUnterminatedString:
    return QStringLiteral("Unterminated string");
  case pmIllegalCharacter:
    return QStringLiteral("Illegal character in input file: '%1'");
  case pmIdentifierExpected:
    return QStringLiteral("Identifier expected but '%1' found");
  case pmExpressionExpected:
    return QStringLiteral("Expression expected but '%1' found");
  case pmStringExpected:
    return QStringLiteral("string constant expected but identifier '%1' found");
  case pmCommaOrSemicolonExpected:
    return QStringLiteral("',' or ';' expected but identifier '%1' found");
  case pmExpected:
    return QStringLiteral("'%1' expected but '%2' found");
  case pmUndeclaredIdentifier:
    return QStringLiteral("Undeclared identifier '%1'");
  case pmSemicolonExpected:
    return QStringLiteral("';' expected but '%1' found");
  case pmColonExpected:
    return QStringLiteral("':' expected but '%1' found");
  case pmPeriodExpected:
    return QStringLiteral("'.' expected but '%1'");
  case pmCommentNotClosed:
    return QStringLiteral("Unexpected end of file in comment started on line %1");
  case pmStatementExpected:
    return QStringLiteral("Statement expected but end of file found");
  case pmLineTooLong:
    return QStringLiteral("Line too long, unused chars");
  }
  return {};
}

QString NestingTooDeepText() {
  return QStringLiteral("Expression nested too deeply");
}

QString GeneralFloatText(long double Value, const QString& DecimalSep) {
  // NaN and infinity are taken out first, since the C library's spelling of them would otherwise
  // go through the mantissa and exponent handling below.
  if (std::isnan(Value))
    return QStringLiteral("NAN");
  if (std::isinf(Value))
    return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  char buffer[64];
  // Fifteen significant digits with a sign, a point and an exponent fit well within the buffer.
  // The format switches to exponent form for large and small values: 1e20 arrives as "1e+20",
  // while 1500 stays "1500".
  std::snprintf(buffer, sizeof buffer, "%.15Lg", Value);
  const QString text = QString::fromLatin1(buffer);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  QString mantissa = e < 0 ? text : text.left(e);
  mantissa.replace(QLatin1Char('.'), DecimalSep);
  if (e < 0)
    return mantissa;
  // "e+20" becomes "E20", "e-07" becomes "E-7".
  const int exponent = text.mid(e + 1).toInt();
  return mantissa + QLatin1Char('E') + QString::number(exponent);
}

// --- TNode and evaluation ---

TNode::~TNode() {
  // Children are detached first, so that no destructor ever recurses.
  std::vector<PNode> pending = std::move(Args);
  while (!pending.empty()) {
    PNode node = std::move(pending.back());
    pending.pop_back();
    if (node == nullptr)
      continue;
    // The node's children move to the heap list, so when the node goes out of scope its own
    // destructor finds nothing to do, however deep the tree is.
    for (PNode& arg : node->Args)
      pending.push_back(std::move(arg));
    node->Args.clear();
  }
}

// Walks the tree in post-order. A number gives a vector of one element; a call collects the values
// of its arguments in order and then goes to CallFunction. For "2+3*4" the Plus frame receives
// {2}, then a Mul frame yields {12}, and Plus is called with both. A null tree gives an empty
// vector.
TVector EvaluateNode(const TNode* Node) {
  if (Node == nullptr)
    return {};
  // One frame per call whose arguments are being evaluated, so depth costs heap, not stack.
  struct TFrame {
    const TNode* Call;
    std::size_t Next;
    TArguments Args;
  };
  std::vector<TFrame> frames;
  frames.push_back({Node, 0, {}});
  for (;;) {
    TFrame& frame = frames.back();
    TVector value;
    if (frame.Call->Operation.isEmpty()) {
      value = TVector{frame.Call->Num};
    } else if (frame.Next < frame.Call->Args.size()) {
      // Next is advanced before the push below, because push_back may reallocate frames and leave
      // the reference frame dangling. The continue makes the loop fetch it afresh.
      const TNode* arg = frame.Call->Args[frame.Next++].get();
      // A missing operand still takes its place as an empty vector, so the argument count and
      // order stay right: "-5" calls Minus with {} and {5}.
      if (arg == nullptr)
        frame.Args.emplace_back();
      else
        frames.push_back({arg, 0, {}});
      continue;
    } else {
      value = CallFunction(frame.Call->Operation, frame.Args);
    }
    // The value is already held outside the frame, so the frame can go before the value is handed
    // to the parent call, which is now on top.
    frames.pop_back();
    if (frames.empty())
      return value;
    frames.back().Args.push_back(std::move(value));
  }
}

// --- Creation and end ---

TDParser::TDParser(const QChar* Buffer, qsizetype Size)
    : FBuffer(Buffer != nullptr && Size > 0 ? QString(Buffer, Size) : QString()) {
  RegisterAllFunctions();
  // BufR points into FBuffer, the parser's own copy of the text. FBuffer must not be modified from
  // here on, or BufR could dangle. The caller's buffer is no longer needed, and a null buffer or a
  // size of 0 or less gives an empty text.
  BufR = FBuffer.constData();
  BufRC = FBuffer.size();
}

TDParser::TDParser(const QString& Line) : TDParser(Line.constData(), Line.size()) {}

// When the file can't be opened and IOError returns, the result is still a parser, on an empty
// text. After a read error it works on the bytes read so far.
std::unique_ptr<TDParser> TDParser::CreateFromFile(const std::string& FileName) {
  QByteArray bytes;
  std::FILE* file = std::fopen(FileName.c_str(), "rb");
  if (file == nullptr) {
    IOError(QString::fromUtf8(FileName), static_cast<std::uint32_t>(errno));
  } else {
    char chunk[65536];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
      bytes.append(chunk, static_cast<qsizetype>(count));
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell the two
    // apart.
    if (std::ferror(file) != 0)
      IOError(QString::fromUtf8(FileName), static_cast<std::uint32_t>(errno));
    std::fclose(file);
  }
  // The UTF-8 byte order mark is removed as bytes, before decoding, so that positions count from
  // the first real character.
  if (bytes.startsWith("\xEF\xBB\xBF"))
    bytes.remove(0, 3);
  return std::make_unique<TDParser>(QString::fromUtf8(bytes));
}

// Reports what can be known only once reading is over, so the Messages object must outlive the
// parser.
TDParser::~TDParser() {
  if (Messages == nullptr)
    return;
  if (FReadPastEnd)
    AddMes(pmStatementExpected);
  // A current token that was read but not used counts as unused text, as the second "^" of "2^3^2"
  // does. Otherwise the rest is searched for something other than blanks and line ends.
  bool remained = InputType != itEOI && InputType != itEmpty;
  for (qsizetype i = BufRI; !remained && i < BufRC; ++i)
    remained = TypeAt(i) != ctBlank && TypeAt(i) != ctReturn;
  if (remained && !FUnusedReported)
    AddMes(pmLineTooLong);
  // Block comments alone are checked: a line comment may end with the text. FCommentLine counts
  // from 0, the message from 1.
  if (Marks == maGlobalP || Marks == maGlobalA)
    AddMes(pmCommentNotClosed, {QString::number(FCommentLine + 1)});
}

// --- Characters ---

QChar TDParser::At(qsizetype Index) const {
  // An index outside the text gives the null character, so looking ahead at BufRI + 1 needs no
  // bounds check. A null character inside the text looks the same, which is why loops compare with
  // BufRC as well.
  return Index >= 0 && Index < BufRC ? BufR[Index] : QChar();
}

TCharType TDParser::TypeAt(qsizetype Index) const {
  const QChar c = At(Index);
  // Characters from 256 up have no table entry and count as ctIllegal, so outside strings and
  // comments they reach ReadSymbol. An index past the end gives the entry of character 0.
  return c.unicode() < 256 ? CharTable[c.unicode()] : ctIllegal;
}

bool TDParser::TextAt(qsizetype Index, const QString& S) const {
  // An empty S does not match, so an unset separator or comment mark is simply switched off. If it
  // matched, loops such as the one in ReadNumber would advance by 0 and not end.
  if (S.isEmpty() || Index < 0 || Index + S.size() > BufRC)
    return false;
  return QStringView(BufR + Index, S.size()) == S;
}

// Moves one character on and keeps LinesL and LineStart up to date. Code that may cross a line end
// uses it instead of a plain ++BufRI, because message lines and columns depend on these two.
void TDParser::StepChar() {
  const QChar c = At(BufRI);
  const bool lineEnd = TypeAt(BufRI) == ctReturn;
  ++BufRI;
  // CR LF is one line end, counted at the LF.
  if (lineEnd && !(c == QLatin1Char('\r') && At(BufRI) == QLatin1Char('\n'))) {
    ++LinesL;
    LineStart = BufRI;
    LineBegin = true;
  }
}

void TDParser::PassLineEnd() {
  // For CR LF the first step passes the CR without counting it, and the step below counts the line
  // at the LF.
  if (At(BufRI) == QLatin1Char('\r') && At(BufRI + 1) == QLatin1Char('\n'))
    StepChar();
  StepChar();
}

void TDParser::SkipPastLineEnd() {
  // A plain increment is enough here, as the loop stops before the line end and PassLineEnd does
  // the counting.
  while (BufRI < BufRC && TypeAt(BufRI) != ctReturn)
    ++BufRI;
  if (BufRI < BufRC)
    PassLineEnd();
}

// --- Tokenizer ---

void TDParser::ReadInput() {
  // Asking for another token after itEOI means that the caller expected more text. The destructor
  // turns this flag into a message.
  if (InputType == itEOI && BufRI >= BufRC)
    FReadPastEnd = true;
  Id.clear();
  InReal = 0;
  InInteger = 0;
  InputType = itEmpty;
  // Skipped blanks, comments, line ends and unknown characters leave InputType at itEmpty, so the
  // loop goes on until there is a token or the text ends.
  while (InputType == itEmpty) {
    // Set again on each pass, so that the token's start, and with it the message column, excludes
    // whatever was skipped before it.
    StartBufRI = BufRI;
    if (BufRI >= BufRC) {
      InputType = itEOI;
      break;
    }
    // The comment state lives in Marks rather than in a local variable. If the text ends inside a
    // block comment, Marks stays set and the destructor can report it.
    if (Marks == maLocal || Marks == maGlobalP || Marks == maGlobalA) {
      SkipComment();
      continue;
    }
    const TCharType type = TypeAt(BufRI);
    if (type == ctBlank) {
      qsizetype end = BufRI + 1;
      // With EnableSpace 2 a run of blanks is one token, with another nonzero value each blank is
      // its own, and with 0 blanks are dropped.
      if (EnableSpace == 2)
        while (end < BufRC && TypeAt(end) == ctBlank)
          ++end;
      if (EnableSpace != 0) {
        Id = FBuffer.mid(BufRI, end - BufRI);
        InputType = itSpaceTab;
      }
      BufRI = end;
      continue;
    }
    if (type == ctReturn) {
      PassLineEnd();
      if (EnableReturn)
        InputType = itReturn;
      continue;
    }
    // Strings are tried before comments and symbols, so a comment mark inside a string is plain
    // text and a separator that is also a symbol still opens a string.
    if (EnableString && TextAt(BufRI, StringSep)) {
      ReadString();
      break;
    }
    if (EnableMarks) {
      if (TextAt(BufRI, GlobalMarkS0) || TextAt(BufRI, GlobalMarkS1)) {
        const bool first = TextAt(BufRI, GlobalMarkS0);
        Marks = first ? maGlobalP : maGlobalA;
        FCommentLine = LinesL;
        BufRI += first ? GlobalMarkS0.size() : GlobalMarkS1.size();
        continue;
      }
      if (TextAt(BufRI, LineMark)) {
        Marks = maLocal;
        BufRI += LineMark.size();
        continue;
      }
    }
    if (type == ctNumber || type == ctNumberPrefix)
      ReadNumber();
    else if (type == ctLetter || type == ctLastLetter)
      ReadIdentifier();
    else
      ReadSymbol();
  }
  // StepChar also sets this flag while line ends are passed; here the token delivered decides, so
  // a line end that was merely skipped leaves it false.
  LineBegin = InputType == itReturn;
}

void TDParser::SkipComment() {
  if (Marks == maLocal) {
    // The line end itself is left for the tokenizer: it may be a token.
    while (BufRI < BufRC && TypeAt(BufRI) != ctReturn)
      ++BufRI;
    // At the end of the text Marks stays maLocal, which does no harm: ReadInput tests for the end
    // first and gives itEOI.
    if (BufRI < BufRC)
      Marks = maNone;
    return;
  }
  // Each opening mark has its own closing mark, S0 with F0 and S1 with F1. Comments do not nest:
  // the first matching end mark closes the comment.
  const QString& endMark = Marks == maGlobalP ? GlobalMarkF0 : GlobalMarkF1;
  while (BufRI < BufRC) {
    if (TextAt(BufRI, endMark)) {
      BufRI += endMark.size();
      Marks = maNone;
      return;
    }
    StepChar();
  }
}

void TDParser::ReadString() {
  Marks = maString;
  BufRI += StringSep.size();
  QString value;
  for (;;) {
    // A string can't run over a line end. The text read so far still becomes the token, and the
    // line end is left for the next ReadInput.
    if (BufRI >= BufRC || TypeAt(BufRI) == ctReturn) {
      AddMes(pmUnterminatedString);
      break;
    }
    if (TextAt(BufRI, StringSep)) {
      BufRI += StringSep.size();
      // A doubled separator stands for one in the value: with '"' as StringSep, "a""b" gives a"b.
      if (!TextAt(BufRI, StringSep))
        break;
      value += StringSep;
      BufRI += StringSep.size();
      continue;
    }
    value += At(BufRI);
    ++BufRI;
  }
  Marks = maNone;
  Id = value;
  // A value of one character becomes itChar, so code that wants a string has to accept both kinds.
  // An empty string is itString.
  InputType = value.size() == 1 ? itChar : itString;
}

void TDParser::ReadIdentifier() {
  qsizetype end = BufRI;
  while (end < BufRC) {
    const TCharType type = TypeAt(end);
    // A ctLastLetter character belongs to the identifier but ends it, even when more letters
    // follow.
    if (type == ctLastLetter) {
      ++end;
      break;
    }
    if (type != ctLetter && type != ctNumber && At(end) != QLatin1Char('_'))
      break;
    ++end;
  }
  // Takes one character even if none fits an identifier, so that the position moves on.
  if (end == BufRI)
    end = BufRI + 1;
  // Only Id is cut to MaxIdentSize; BufRI still passes the whole identifier, so the rest does not
  // turn into a second token.
  const qsizetype length = std::min<qsizetype>(end - BufRI, std::max(MaxIdentSize, 1));
  Id = FBuffer.mid(BufRI, length);
  BufRI = end;
  InputType = itIdent;
}

void TDParser::ReadSymbol() {
  const QChar c = At(BufRI);
  const QChar next = At(BufRI + 1);
  TInput kind = SymbolKind(c);
  qsizetype length = 1;
  // The two-character symbols are tried first, otherwise "**" would come out as two itMul tokens.
  if (c == QLatin1Char('*') && next == QLatin1Char('*')) {
    kind = itPower2;
    length = 2;
  } else if (c == QLatin1Char(':') && next == QLatin1Char('=')) {
    kind = itAssign;
    length = 2;
  }
  // Advanced before the message, so that its end column covers the character.
  BufRI += length;
  if (kind == itUnknown) {
    // The code is hexadecimal with at least two digits, as in '~' ($7E). InputType stays itEmpty
    // after this, so ReadInput carries on with the next character.
    const QString code = QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
    AddTextMes(FillParams(MessageText(pmIllegalCharacter), {QString(c)}) + QStringLiteral(" ($") +
               code + QLatin1Char(')'));
    return;
  }
  Id = FBuffer.mid(StartBufRI, length);
  InputType = kind;
}

// Reads in a fixed order: base prefix, sign after a prefix, digits with their separators, percent
// sign, exponent. The value is kept in two forms, as mantissa and groups for other bases and for
// "h:m:s" numbers, and as digit text with a shift for plain decimals; which one counts is known
// only after the digit loop.
void TDParser::ReadNumber() {
  qsizetype pos = BufRI;
  int base = 10;
  bool prefixed = true;
  const QChar first = At(pos);
  const QChar second = At(pos + 1);
  if (first == QLatin1Char('#')) {
    base = 2;
    ++pos;
  } else if (first == QLatin1Char('$')) {
    base = 16;
    ++pos;
  } else if (first == QLatin1Char('0') && (second == QLatin1Char('o') || second == u'O')) {
    base = 8;
    pos += 2;
  } else if (first == QLatin1Char('0') && (second == QLatin1Char('x') || second == u'X')) {
    base = 16;
    pos += 2;
  } else if (TypeAt(pos) == ctNumberPrefix) {
    ++pos; // a prefix character of a changed table: decimal
  } else {
    prefixed = false;
  }
  // A sign belongs to the number only right after a base prefix ("$-10"); a plain "0-3"
  // stays a subtraction.
  bool negative = false;
  if (prefixed && (At(pos) == QLatin1Char('+') || At(pos) == QLatin1Char('-'))) {
    negative = At(pos) == QLatin1Char('-');
    ++pos;
  }

  // Decimal digits are also kept as text, so that a plain decimal number is converted once,
  // correctly rounded, with its fraction, percent and exponent as one power of ten.
  std::string decimalDigits;
  std::int64_t decimalShift = 0;
  bool grouped = false;
  long double groups = 0; // the groups before the last ":", already times 60
  long double mantissa = 0;
  int fractionDigits = 0;
  bool inFraction = false;
  // The point works as a decimal point beside DecimalSep, unless it is the thousands separator.
  const bool pointStartsFraction = FloatNumber && ThousandSep != QStringLiteral(".");
  const auto groupValue = [&] {
    return fractionDigits == 0
               ? mantissa
               : mantissa / std::pow(static_cast<long double>(base), fractionDigits);
  };
  for (;;) {
    const QChar c = At(pos);
    const int digit = DigitIn(c, base);
    if (digit >= 0) {
      if (!inFraction) {
        mantissa = mantissa * base + digit;
      } else if (mantissa < FractionDigitLimit) {
        mantissa = mantissa * base + digit;
        ++fractionDigits;
      }
      // Leading zeros are left out of the text, but those of a fraction still lower the shift:
      // "0.05" becomes "5" with shift -2. For hexadecimal digits above 9 the characters stored are
      // no digits, but the text is used in base 10 only.
      if (!(decimalDigits.empty() && digit == 0))
        decimalDigits += static_cast<char>('0' + digit);
      if (inFraction)
        --decimalShift;
      ++pos;
      continue;
    }
    if (TextAt(pos, DecimalSep)) {
      inFraction = true; // a second separator inside the fraction is passed over
      pos += DecimalSep.size();
      continue;
    }
    if (c == QLatin1Char('.') && pointStartsFraction) {
      inFraction = true;
      ++pos;
      continue;
    }
    qsizetype separator = 0;
    // When the thousands separator is a no-break space, an ordinary space is accepted in its
    // place.
    if (TextAt(pos, ThousandSep))
      separator = ThousandSep.size();
    else if (ThousandSep == QString(QChar(NoBreakSpace)) && c == QLatin1Char(' '))
      separator = 1;
    // A thousands separator belongs to the number only between two digits, so "1, 2" and
    // "1,-2" are two numbers.
    if (separator > 0 && DigitIn(At(pos + separator), base) >= 0) {
      pos += separator;
      continue;
    }
    if (c == QLatin1Char(':')) {
      // Each ":" closes a group worth 60 times the next one. "1:30:15" gives groups 60, then (60 +
      // 30) * 60 = 5400, and the last group makes it 5415.
      groups = (groups + groupValue()) * 60;
      mantissa = 0;
      fractionDigits = 0;
      inFraction = false;
      grouped = true;
      ++pos;
      continue;
    }
    break;
  }
  const bool decimal = base == 10 && !grouped;
  long double value = groups + groupValue();
  if (At(pos) == QLatin1Char('%')) {
    // Both forms are adjusted, since a plain decimal is computed again from its text below: "50%"
    // becomes "50" with shift -2, which is 0.5.
    value /= 100;
    decimalShift -= 2;
    ++pos;
  }
  if (pos == BufRI)
    pos = BufRI + 1; // every token takes at least one character
  // Must be stored before the calls below: ReadExponent reads from BufRI, and messages take their
  // end column from it.
  BufRI = pos;
  if (decimal)
    value = DecimalValue(decimalDigits, decimalShift);
  if (!std::isfinite(value))
    AddTextMes(QStringLiteral("Value out of range."));
  const int exponent = ReadExponent(base);
  // A value already reported as infinite is not scaled, which avoids a second message.
  if (exponent != 0 && std::isfinite(value)) {
    // A plain decimal is converted again from its digits instead of multiplying the rounded value.
    // "1.5e3" is "15" with shift -1 + 3, so 15e2 is rounded once.
    const long double scaled = decimal ? DecimalValue(decimalDigits, decimalShift + exponent)
                                       : ScaleByTen(value, exponent);
    // A product beyond the extended range leaves the value as it was.
    if (std::isfinite(scaled))
      value = scaled;
    else
      AddTextMes(QStringLiteral("Value out of range."));
  }
  if (negative)
    value = -value;
  Id = FBuffer.mid(StartBufRI, BufRI - StartBufRI);
  // Numbers with a fraction are itInteger too. "1.7" gives InReal 1.7 and InInteger 2, so code
  // that needs the fraction must use InReal.
  InputType = itInteger;
  InReal = value;
  InInteger = NearestInt32(value);
}

// Returns 0 and leaves BufRI alone when no exponent follows. In base 16 the letter e is a digit
// and can't start one.
int TDParser::ReadExponent(int Base) {
  const QChar e = At(BufRI);
  if (Base == 16 || (e != QLatin1Char('e') && e != QLatin1Char('E')))
    return 0;
  qsizetype pos = BufRI + 1;
  bool negative = false;
  if (At(pos) == QLatin1Char('+') || At(pos) == QLatin1Char('-')) {
    negative = At(pos) == QLatin1Char('-');
    ++pos;
  }
  if (DigitIn(At(pos), 10) < 0)
    return 0; // "2e" or "2exp": the letter is no exponent
  int exponent = 0;
  while (DigitIn(At(pos), 10) >= 0) {
    // Capping the value at each step keeps a long run of digits from overflowing int, while the
    // loop still passes over the digits.
    exponent = std::min(exponent * 10 + DigitIn(At(pos), 10), ExponentSaturation);
    ++pos;
  }
  BufRI = pos;
  // "1e5000" is reported and goes on with the exponent 4932; the sign is applied afterwards, so
  // "1e-5000" goes on with -4932.
  if (exponent > MaxExponent) {
    AddTextMes(QStringLiteral("Exponent out of range."));
    exponent = MaxExponent;
  }
  return negative ? -exponent : exponent;
}

// The text for the "found" part of messages: identifiers, numbers and strings as read, other
// tokens by their symbol or name.
QString TDParser::TokenText() const {
  switch (InputType) {
  case itIdent:
  case itInteger:
  case itReal:
  case itString:
  case itChar:
    return Id;
  default:
    return InputToStr(InputType);
  }
}

// --- Messages ---

void TDParser::AddMes(TParserMessageCode Code, const QStringList& Params) {
  AddTextMes(FillParams(MessageText(Code), Params));
}

void TDParser::AddTextMes(const QString& Text, TMessageLevel Level) {
  // After the limit message nothing more is added: a long run of faulty input would
  // otherwise give one message per character.
  if (Messages == nullptr || FTerminated)
    return;
  ++FProblemCount;
  // A line-end token starts before the LineStart it has just moved, which would give a negative
  // column; such a position becomes 0.
  const auto column = [this](qsizetype Position) {
    return static_cast<std::uint32_t>(std::max<qsizetype>(0, Position - LineStart));
  };
  const auto line = static_cast<std::uint32_t>(LinesL);
  Messages->Add(0, line, column(StartBufRI), column(BufRI), Text, Level);
  // The limit counts the messages in the list, including those put there by others, and the
  // closing message comes on top of it.
  if (!FTerminated && Messages->Count() >= MaxParserMessages) {
    Messages->Add(0, line, column(StartBufRI), column(BufRI),
                  QStringLiteral("Compilation terminated; too many errors"), mlFatalError);
    FTerminated = true;
  }
}

void TDParser::AddRangeMes(long double Value, long double MinVal, long double MaxVal) {
  AddTextMes(QStringLiteral("Value ") + GeneralFloatText(Value, DecimalSep) +
             QStringLiteral(" out of range ") + GeneralFloatText(MinVal, DecimalSep) +
             QStringLiteral("..") + GeneralFloatText(MaxVal, DecimalSep));
}

// --- Token operations ---

QString TDParser::NextToken() {
  ReadInput();
  return Id;
}

// On a mismatch the token is kept, so the caller can try something else with it. ReadSemicolon,
// ReadCommaSemicolon, ReadPeriod and ReadColon do the same.
bool TDParser::ReadInputType(TInput Input) {
  if (InputType == Input) {
    ReadInput();
    return true;
  }
  AddMes(pmExpected, {InputToStr(Input), TokenText()});
  return false;
}

bool TDParser::TokenSymbolIs(const QString& S) const {
  (void)S;
  return false;
}

// Compares the raw text at BufRI, not the current token. After a match BufRI stands on the last
// character of S; without one, or with an empty S, it does not move.
bool TDParser::Compare(const QString& S) {
  if (!TextAt(BufRI, S))
    return false;
  BufRI += S.size() - 1;
  return true;
}

QString TDParser::ReadConstS() {
  if (InputType != itString && InputType != itChar) {
    AddMes(pmStringExpected, {TokenText()});
    return {};
  }
  // Copied first, because ReadInput clears Id.
  const QString value = Id;
  ReadInput();
  return value;
}

bool TDParser::ReadSemicolon() {
  if (InputType != itSemicolon) {
    AddMes(pmSemicolonExpected, {TokenText()});
    return false;
  }
  ReadInput();
  return true;
}

bool TDParser::ReadCommaSemicolon() {
  if (InputType != itComma && InputType != itSemicolon) {
    AddMes(pmCommaOrSemicolonExpected, {TokenText()});
    return false;
  }
  ReadInput();
  return true;
}

bool TDParser::ReadPeriod() {
  if (InputType != itPeriod) {
    AddMes(pmPeriodExpected, {TokenText()});
    return false;
  }
  ReadInput();
  return true;
}

bool TDParser::ReadColon() {
  if (InputType != itColon) {
    AddMes(pmColonExpected, {TokenText()});
    return false;
  }
  ReadInput();
  return true;
}

// Unlike ReadInputType it moves on even when the token is no number, in which case the result is 0
// and a message is added.
std::int32_t TDParser::GetInt() {
  std::int32_t value = 0;
  if (InputType == itInteger)
    value = InInteger;
  else
    AddMes(pmExpected, {InputToStr(itInteger), TokenText()});
  ReadInput();
  return value;
}

// With no current token it returns 0 without a message and without reading.
std::int32_t TDParser::GetIntE() {
  return InputType == itEmpty ? 0 : GetInt();
}

QString TDParser::GetStr() {
  const QString value = Id;
  ReadInput();
  return value;
}

TDateTime TDParser::GetDate() {
  TDateTime value = 0;
  if (Messages == nullptr) {
    value = StrToDateI(Id, InputFormat, nullptr);
  } else {
    // The date messages go into a list of their own first, so that AddTextMes can give them the
    // position of the date in this text and apply the message limit. The next token is read
    // afterwards, as it would move that position.
    TParserMessages dateMessages;
    value = StrToDateI(Id, InputFormat, &dateMessages);
    for (std::int64_t i = 0; i < dateMessages.Count(); ++i)
      AddTextMes(dateMessages.Get(i).Text, dateMessages.Get(i).MsgType);
  }
  ReadInput();
  return value;
}

// Needs EnableReturn to be set, since otherwise ReadInput passes over line ends without giving
// itReturn.
void TDParser::NextLine() {
  if (InputType != itReturn)
    AddMes(pmExpected, {InputToStr(itReturn), TokenText()});
  ReadInput();
}

// Pretends that the line end was just read as a token and leaves the next line unread. Skipping
// starts at BufRI, so if the current token is already itReturn, the line after it is the one
// skipped.
void TDParser::SkipLine() {
  SkipPastLineEnd();
  Id.clear();
  InputType = itReturn;
}

void TDParser::ReadToNewLine() {
  SkipPastLineEnd();
  ReadInput();
}

// Goes by fixed characters rather than by CharTable, so a changed table makes no difference here.
void TDParser::SkipBlanks() {
  while (BufRI < BufRC) {
    const char16_t c = At(BufRI).unicode();
    if (c == u'\n' || c == u'\r')
      PassLineEnd();
    else if (c == u'\0' || c == u'\t' || c == u'\v' || c == u' ')
      ++BufRI;
    else
      break;
  }
}

// A negative count moves nothing, and the position stops at the end of the text.
void TDParser::Skip(qsizetype CharCount) {
  BufRI = std::min(BufRC, BufRI + std::max<qsizetype>(CharCount, 0));
}

// Id receives the text from BufRI up to C, and C itself is skipped. If C does not occur, Id is the
// whole rest. InputType is left as it was.
void TDParser::ReadToChar(QChar C) {
  const qsizetype start = BufRI;
  while (BufRI < BufRC && At(BufRI) != C)
    StepChar();
  Id = FBuffer.mid(start, BufRI - start);
  if (BufRI < BufRC)
    StepChar();
}

void TDParser::ReadToString(const QString& S) {
  const qsizetype start = BufRI;
  qsizetype found = S.isEmpty() ? -1 : FBuffer.indexOf(S, BufRI);
  // Without a match, or with an empty S, Id takes the rest of the text.
  const qsizetype end = found < 0 ? BufRC : found;
  while (BufRI < end)
    StepChar();
  Id = FBuffer.mid(start, end - start);
  if (found >= 0)
    while (BufRI < found + S.size())
      StepChar();
}

// Reads the digits straight from the text, bypassing the tokenizer and adding no messages. Without
// digits the result is DefVal and BufRI stays where it was, even before skipped blanks; a number
// outside the limits is clamped silently.
std::int32_t TDParser::ReadSGFast(std::int32_t MinVal, std::int32_t DefVal, std::int32_t MaxVal) {
  qsizetype pos = BufRI;
  while (TypeAt(pos) == ctBlank)
    ++pos;
  bool negative = false;
  if (At(pos) == QLatin1Char('+') || At(pos) == QLatin1Char('-')) {
    negative = At(pos) == QLatin1Char('-');
    ++pos;
  }
  const qsizetype digits = pos;
  std::int64_t value = 0;
  // The cap lies far above the 32-bit range, so clamping still gives the right limit, and ten
  // times the cap fits into 64 bits.
  constexpr std::int64_t saturation = std::int64_t{1} << 40;
  while (DigitIn(At(pos), 10) >= 0) {
    value = std::min(value * 10 + DigitIn(At(pos), 10), saturation);
    ++pos;
  }
  if (pos == digits)
    return DefVal;
  BufRI = pos;
  if (negative)
    value = -value;
  // std::clamp needs its lower bound not to exceed the upper one; when MaxVal is below MinVal the
  // result is MinVal.
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, MinVal, std::max(MinVal, MaxVal)));
}

void TDParser::LetterCharTable() {
  // Operators count as letters under this table, so "a+b" is read as one identifier.
  CharTable.fill(ctLetter);
  CharTable['\t'] = ctBlank;
  CharTable[' '] = ctBlank;
  CharTable['\n'] = ctReturn;
  CharTable['\r'] = ctReturn;
  for (int c = '0'; c <= '9'; ++c)
    CharTable[c] = ctNumber;
}

// --- Expressions ---

long double TDParser::ReadFA(long double MinVal, long double DefVal, long double MaxVal) {
  // Clears what an earlier expression left behind. The depth limit must not carry over, or this
  // expression would be refused as well.
  FRoot.reset();
  FNestingExceeded = false;
  BracketDepth = 0;
  ReadInput();
  if (InputType == itIdent) {
    // Tested before the grammar runs, so as a first word MIN and MAX mean the limits and are not
    // looked up as functions.
    const bool isMin = Id.compare(QStringLiteral("MIN"), Qt::CaseInsensitive) == 0;
    if (isMin || Id.compare(QStringLiteral("MAX"), Qt::CaseInsensitive) == 0) {
      InputType = itEmpty; // the word is used; whatever follows is left unread
      return isMin ? MinVal : MaxVal;
    }
  }
  if (InputType == itEOI)
    return DefVal;
  FRoot = NodeE();
  if (FNestingExceeded)
    return DefVal;
  const TVector result = EvaluateNode(FRoot.get());
  // An expression without a value, such as an empty tree after a syntax error, falls back to the
  // default.
  if (result.empty())
    return DefVal;
  const long double value = result.front();
  // NaN needs its own test, because both comparisons below are false for it and it would be
  // returned as a valid value.
  if (std::isnan(value)) {
    AddRangeMes(value, MinVal, MaxVal);
    return DefVal;
  }
  // A value beyond a limit is reported and replaced by that limit: 150 within 0..100 gives 100.
  if (value < MinVal) {
    AddRangeMes(value, MinVal, MaxVal);
    return MinVal;
  }
  if (value > MaxVal) {
    AddRangeMes(value, MinVal, MaxVal);
    return MaxVal;
  }
  return value;
}

std::int32_t TDParser::ReadSG(std::int32_t MinVal, std::int32_t DefVal, std::int32_t MaxVal) {
  // Rounding after the range check can't leave the limits, because they are whole numbers.
  return NearestInt32(ReadFA(MinVal, DefVal, MaxVal));
}

long double TDParser::TokenFloat() {
  // With the largest finite values as limits, an infinite result is reported and comes back
  // finite.
  constexpr long double limit = std::numeric_limits<long double>::max();
  return ReadFA(-limit, 0, limit);
}

std::int32_t TDParser::TokenInt() {
  return ReadSG(std::numeric_limits<std::int32_t>::min(), 0,
                std::numeric_limits<std::int32_t>::max());
}

// Reads a duration in seconds or as numbers separated by colons, the last being seconds. The
// tokenizer already joins "1:30" into 90, giving 90000 ms; "1 : 30" arrives as 1 and 30 and gives
// 30 * 1000 + 1 * 60000, the same.
std::uint32_t TDParser::ReadMs(std::uint32_t MinVal, std::uint32_t DefVal, std::uint32_t MaxVal) {
  // Weights of the last, second last ... number: seconds, minutes, hours, days.
  static constexpr long double Weights[] = {1000.0L, 60000.0L, 3600000.0L, 86400000.0L};
  std::vector<long double> numbers;
  ReadInput();
  if (InputType == itEOI)
    return DefVal;
  // The bound keeps a long chain of numbers from growing the vector without end; numbers before
  // the last four have no weight and are ignored.
  while (numbers.size() < MaxDurationNumbers) {
    if (InputType != itInteger && InputType != itReal) {
      AddMes(pmExpressionExpected, {TokenText()});
      break;
    }
    numbers.push_back(InReal);
    ReadInput();
    if (InputType != itColon)
      break;
    ReadInput();
  }
  std::uint32_t result = DefVal;
  if (!numbers.empty()) {
    long double sum = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(numbers.size(), 4); ++i)
      sum += numbers[numbers.size() - 1 - i] * Weights[i];
    if (std::isnan(sum)) {
      AddRangeMes(sum, MinVal, MaxVal);
    } else {
      // Clamped to the unsigned 32-bit range before the cast, which would be undefined outside it.
      // The caller's limits are checked afterwards.
      const long double ms = std::clamp(RoundHalfEven(sum), 0.0L, 4294967295.0L);
      result = static_cast<std::uint32_t>(ms);
      if (result < MinVal || result > MaxVal) {
        AddRangeMes(ms, MinVal, MaxVal);
        result = result < MinVal ? MinVal : MaxVal;
      }
    }
  }
  if (InputType != itEOI) {
    AddMes(pmLineTooLong);
    // Keeps the destructor from reporting the same leftover text again.
    FUnusedReported = true;
  }
  return result;
}

// Nested brackets and "not" signs recurse on the call stack, and this limit bounds that. A caller
// that gets true must lower BracketDepth again, one that gets false must not. The message appears
// once per expression.
bool TDParser::EnterBracket() {
  if (BracketDepth >= MaxBracketDepth) {
    if (!FNestingExceeded)
      AddTextMes(NestingTooDeepText());
    FNestingExceeded = true;
    return false;
  }
  ++BracketDepth;
  return true;
}

// The loosest level, grouping from the left: "8-3-2" is Minus(Minus(8, 3), 2), which is 3.
// Comparisons share this level with plus and minus, so "4<1+2" is Plus(Less(4, 1), 2).
PNode TDParser::NodeE() {
  PNode left;
  if (Stopped())
    return left;
  const auto isOperator = [this] {
    return InputType == itPlus || InputType == itMinus || InputType == itLess ||
           InputType == itGreater || InputType == itEqual;
  };
  // A missing first operand is the empty operand: "-5" is Minus(empty, 5).
  if (!isOperator())
    left = Term();
  while (!Stopped() && isOperator()) {
    QString operation;
    switch (InputType) {
    case itPlus:
      operation = QStringLiteral("Plus");
      break;
    case itMinus:
      operation = QStringLiteral("Minus");
      break;
    case itLess:
      operation = QStringLiteral("Less");
      break;
    case itGreater:
      operation = QStringLiteral("Greater");
      break;
    default:
      operation = QStringLiteral("Equal");
      break;
    }
    // The tokenizer has no "<=" or ">=", so the two tokens are joined here.
    const bool canTakeEqual = InputType == itLess || InputType == itGreater;
    ReadInput();
    if (canTakeEqual && InputType == itEqual) {
      operation += QStringLiteral("OrEqual");
      ReadInput();
    }
    PNode right = Term();
    left = CallNode(operation, std::move(left), std::move(right));
  }
  return left;
}

// Lets a function name stand between two operands like an operator, provided the function takes
// two arguments or a variable number. An empty result means that the current token is no such
// name.
QString TDParser::InfixFunction() const {
  if (InputType != itIdent)
    return {};
  const TFunction* entry = FindFunction(Id, AnyArgCount);
  if (entry == nullptr || (entry->ArgCount != 2 && entry->ArgCount != AnyArgCount))
    return {};
  return entry->Name;
}

// Multiplication, division and infix functions have equal rank and group from the left: "12/3*2"
// is 4 * 2 = 8. A token that fits none of them stays current for NodeE.
PNode TDParser::Term() {
  PNode left = Factor();
  while (!Stopped()) {
    QString operation;
    if (InputType == itMul)
      operation = QStringLiteral("Mul");
    else if (InputType == itDiv)
      operation = QStringLiteral("Div");
    else
      operation = InfixFunction();
    if (operation.isEmpty())
      break;
    ReadInput();
    PNode right = Factor();
    left = CallNode(operation, std::move(left), std::move(right));
  }
  return left;
}

PNode TDParser::Factor() {
  PNode left = Postfix();
  // One power only: "2^3^2" leaves the second "^" unread.
  if (!Stopped() && (InputType == itPower || InputType == itPower2)) {
    ReadInput();
    // The exponent is a Primary, without a factorial: "3!^2" is Power(fact(3), 2), but "2^3!"
    // leaves the "!" unread.
    PNode right = Primary();
    left = CallNode(QStringLiteral("Power"), std::move(left), std::move(right));
  }
  return left;
}

PNode TDParser::Postfix() {
  PNode operand = Primary();
  if (!Stopped() && InputType == itExclamation) {
    ReadInput();
    operand = CallNode(QStringLiteral("fact"), std::move(operand));
  }
  return operand;
}

// Null stands for a missing operand, which the callers still build into the tree.
PNode TDParser::Primary() {
  if (Stopped())
    return nullptr;
  switch (InputType) {
  case itInteger:
  case itReal: {
    // The leaf is made first, because ReadInput overwrites InReal.
    PNode leaf = NumberLeaf(InReal);
    ReadInput();
    return leaf;
  }
  case itIdent:
    return NamePrimary();
  case itLeftParenthesis:
  case itLeftSquareBracket:
  case itLeftCurlyBracket:
    return BracketPrimary();
  case itNotSign: {
    // A run of "not" signs recurses just as brackets do, so it counts against the same depth. The
    // operand is a Primary, so "not" binds tighter than a power.
    if (!EnterBracket())
      return nullptr;
    ReadInput();
    PNode operand = Primary();
    --BracketDepth;
    return CallNode(QStringLiteral("not"), std::move(operand));
  }
  default:
    // A sign inside a term, as in "2*-3", ends up here too. The token is left unread for the outer
    // levels.
    AddMes(pmExpressionExpected, {TokenText()});
    return nullptr;
  }
}

PNode TDParser::BracketPrimary() {
  if (!EnterBracket())
    return nullptr;
  ReadInput();
  PNode inner = NodeE();
  if (!Stopped()) {
    // Bracket kinds need not match: "(1]" is accepted. If the bracket is missing, the inner
    // expression is still used.
    if (IsClosingBracket(InputType))
      ReadInput();
    else
      AddMes(pmExpected, {InputToStr(itRightParenthesis), TokenText()});
  }
  --BracketDepth;
  return inner;
}

PNode TDParser::NamePrimary() {
  const QString name = Id;
  if (name.compare(QStringLiteral("NIL"), Qt::CaseInsensitive) == 0) {
    ReadInput();
    return NumberLeaf(0);
  }
  const TFunction* entry = FindFunction(name, AnyArgCount);
  // Parsing continues with the name as written, so that faults in the arguments are reported as
  // well.
  if (entry == nullptr)
    AddMes(pmUndeclaredIdentifier, {name});
  ReadInput();
  std::vector<PNode> args;
  bool closed = false;
  // A name without brackets becomes a call with no arguments and goes through the same count
  // check.
  if (IsOpeningBracket(InputType)) {
    if (!EnterBracket())
      return nullptr;
    closed = Arguments(args);
    --BracketDepth;
  }
  if (Stopped())
    return nullptr;
  // The count is checked while the closing bracket is the current token, so the message
  // points into the call.
  const auto count = static_cast<std::int32_t>(args.size());
  if (entry != nullptr && entry->ArgCount != AnyArgCount && entry->ArgCount != count)
    AddMes(pmIllegalParameterCount, {QString::number(count)});
  if (closed)
    ReadInput();
  return CallNode(entry != nullptr ? entry->Name : name, std::move(args));
}

// Returns true with the closing bracket still current, for NamePrimary to read after its check,
// and false when the list broke off.
bool TDParser::Arguments(std::vector<PNode>& Args) {
  ReadInput(); // the opening bracket
  bool expectArgument = true;
  while (!Stopped()) {
    if (IsClosingBracket(InputType))
      return true;
    if (InputType == itComma || InputType == itSemicolon) {
      // "F(1,,2)" therefore has two arguments, not three.
      ReadInput(); // empty arguments are skipped
      expectArgument = true;
      continue;
    }
    // Two expressions without a separator, as in "F(1 2)", stop here, and so does a text that ends
    // inside the brackets.
    if (!expectArgument || InputType == itEOI) {
      AddMes(pmExpected, {ArgumentsExpected, TokenText()});
      return false;
    }
    // A failed expression is stored as null and still counts as an argument. Clearing
    // expectArgument makes the next pass stop if NodeE left an unsuitable token behind, so the
    // loop can't spin in place.
    Args.push_back(NodeE());
    expectArgument = false;
  }
  return false;
}

} // namespace tallyra
