#pragma once

// TParserMessages collects the messages of one reading (the expression reader, the value
// dialogs) with their place in the text, so that they can be shown together afterwards.

#include "common/uData.h"
#include "log/uLogger.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tallyra {

struct TParserMessage {
  std::uint32_t FileNameIndex; // which source file; 0 for the only one
  std::uint32_t Line;          // from 0
  std::uint32_t X0;            // first column of the offending text, from 0
  std::uint32_t X1;            // column just after it
  QString Text;
  TMessageLevel MsgType;
};

class TParserMessages {
public:
  void Add(std::uint32_t FileNameIndex, std::uint32_t Line, std::uint32_t X0, std::uint32_t X1,
           const QString& Text, TMessageLevel MsgType);
  void Clear() { FItems.Clear(); }
  [[nodiscard]] std::int64_t Count() const { return FItems.Count(); }
  [[nodiscard]] const TParserMessage& Get(std::int64_t Index) const { return FItems.Get(Index); }

  // All messages, one per line, "[Error] (3, 5..9): text", CR LF between lines.
  [[nodiscard]] QString ToString() const;
  // The same lines, replacing the contents of Lines.
  void ToStrings(QStringList& Lines) const;
  // Reports the messages as one error ("Parsing file %1" or "Parsing\n%1"), then clears
  // them. Does nothing when there are none.
  void ShowAndClear(const QString& FileName = QString());

  // One message in the form of ToString.
  [[nodiscard]] static QString Format(const TParserMessage& Message);

private:
  TData<TParserMessage> FItems;
};

} // namespace tallyra
