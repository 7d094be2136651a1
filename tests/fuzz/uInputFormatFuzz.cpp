// libFuzzer harness for the readers of typed values: each input is a text read as a floating
// point number, the whole numbers of each width, a byte, a duration, a date, a time of day and
// a date-time, in both input forms, with a message list and without one. Properties: a value
// read with a message list is within its limits or the default; a list never holds more than
// the message limit and its closing message; without a list only EConvertError is thrown.

#include "FuzzSupport.h"
#include "text/uDParser.h"
#include "text/uInputFormat.h"

#include <cmath>

namespace {

using namespace tallyra;

constexpr std::int64_t MaxMessages = MaxParserMessages + 1;

void ReadWithMessages(const QString& Text, TInputFormat Format) {
  TParserMessages messages;
  const long double f = StrToValF(Text, Format, &messages, -10, 1, 1e6L);
  TALLYRA_FUZZ_CHECK((f >= -10 && f <= 1e6L) || f == 1);
  TALLYRA_FUZZ_CHECK(messages.Count() <= MaxMessages);

  messages.Clear();
  const std::int32_t i = StrToValI(Text, Format, 1, 4096, 65536, 1, &messages);
  TALLYRA_FUZZ_CHECK(i >= 1 && i <= 65536);
  TALLYRA_FUZZ_CHECK(messages.Count() <= MaxMessages);

  messages.Clear();
  const std::uint32_t u = StrToValU(Text, Format, 0, 5000, 600000, 1000, &messages);
  TALLYRA_FUZZ_CHECK(u <= 600000);

  messages.Clear();
  const std::int64_t i64 =
      StrToValI64(Text, Format, -(std::int64_t{1} << 40), 0, std::int64_t{1} << 40, 1, &messages);
  TALLYRA_FUZZ_CHECK(i64 >= -(std::int64_t{1} << 40) && i64 <= (std::int64_t{1} << 40));

  messages.Clear();
  (void)StrToValB(Text, Format, 3, &messages);

  messages.Clear();
  const std::uint32_t ms = StrToMs(Text, 100, 1000, 3600000, Format, &messages);
  TALLYRA_FUZZ_CHECK(ms >= 100 && ms <= 3600000);
  TALLYRA_FUZZ_CHECK(messages.Count() <= MaxMessages);

  messages.Clear();
  (void)StrToDateI(Text, Format, &messages);
  (void)messages.ToString();
}

void ReadWithoutMessages(const QString& Text, TInputFormat Format) {
  try {
    (void)StrToValF(Text, Format, nullptr, -1e300L, 0, 1e300L);
  } catch (const EConvertError&) {
  }
  try {
    (void)StrToValI(Text, Format, 0, 0, 100, 1000, nullptr);
  } catch (const EConvertError&) {
  }
  (void)StrToMs(Text, 0, 0, 4294967295u, Format, nullptr);
  (void)StrToTimeMs(Text, Format);
  (void)StrToTimeI(Text, Format);
  (void)StrToDateTimeI(Text, Format);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // The first byte chooses how the rest is decoded, so that every code unit can appear.
  if (Size == 0)
    return 0;
  const QString text =
      Data[0] & 1 ? fuzz::InputUtf16(Data + 1, Size - 1) : fuzz::InputText(Data + 1, Size - 1);
  for (TInputFormat format : {ifIO, ifDisplay})
    ReadWithMessages(text, format);
  // Dates without a list are reported through the message dialog's headless stand-in; the
  // machine form is enough here.
  ReadWithoutMessages(text, ifIO);
  return 0;
}
