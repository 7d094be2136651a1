/*
 * Keeps zero-based positions and prints them one-based. Format builds the line for one message,
 * ToStrings runs it over the list, ToString joins the result, and ShowAndClear sends that joined
 * text out as a single error.
 */
#include "log/uParserMsg.h"

#include "log/uMsg.h"
#include "text/uOutputFormat.h"

namespace tallyra {

void TParserMessages::Add(std::uint32_t FileNameIndex, std::uint32_t Line, std::uint32_t X0,
                          std::uint32_t X1, const QString& Text, TMessageLevel MsgType) {
  FItems.Add() = {FileNameIndex, Line, X0, X1, Text, MsgType};
}

QString TParserMessages::Format(const TParserMessage& Message) {
  auto number = [](std::uint32_t n) { return NumToText(std::int64_t{n} + 1, 0, ofDisplay); };
  return QLatin1Char('[') + MessageLevelStr(Message.MsgType) + QStringLiteral("] (") +
         number(Message.Line) + QStringLiteral(", ") + number(Message.X0) + QStringLiteral("..") +
         number(Message.X1) + QStringLiteral("): ") + Message.Text;
}

QString TParserMessages::ToString() const {
  QStringList lines;
  ToStrings(lines);
  return lines.join(QStringLiteral("\r\n"));
}

void TParserMessages::ToStrings(QStringList& Lines) const {
  Lines.clear();
  for (const TParserMessage& message : FItems)
    Lines << Format(message);
}

void TParserMessages::ShowAndClear(const QString& FileName) {
  if (FItems.IsEmpty())
    return;
  if (!FileName.isEmpty())
    Error(QStringLiteral("Parsing file %1"), {FileName + QLatin1Char('\n') + ToString()});
  else
    Error(QStringLiteral("Parsing\n%1"), {ToString()});
  // Clearing comes last because ToString reads FItems while the error's parameters are built.
  Clear();
}

} // namespace tallyra
