// libFuzzer harness for the single-instance channel's receiving side: each input is the
// payload of a frame as a later start sends it, decoded as the running program decodes it;
// a message that decodes is read as a command line, as the program reads a later start's.
// Properties: a decoded message encodes back to a payload that decodes to the same list;
// no argument holding a NUL reaches the path procedure.

#include "FuzzSupport.h"
#include "cmdline/uParams.h"
#include "platform/uInstanceChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  static const bool registered = [] {
    RegisterDefaultParams();
    RegisterParam(QStringLiteral("--file"), QStringLiteral("A search path"),
                  [](const QString& Value) { TALLYRA_FUZZ_CHECK(!Value.contains(QChar(0))); });
    return true;
  }();
  (void)registered;
  const QByteArray payload(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
  QStringList message;
  if (!TInstanceChannel::DecodeMessage(payload, message))
    return 0;
  QStringList again;
  TALLYRA_FUZZ_CHECK(
      TInstanceChannel::DecodeMessage(TInstanceChannel::EncodeMessage(message), again));
  TALLYRA_FUZZ_CHECK(again == message);
  if (message.size() <= 64)
    ReadCommandArguments(message);
  return 0;
}
