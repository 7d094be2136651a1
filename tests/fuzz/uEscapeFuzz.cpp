// libFuzzer harness for the escapes and the character sets: each input is read back from
// escapes, escaped and unescaped again, and converted between every pair of code pages.
// Properties: RemoveEscapes(AddEscapes(S)) is S; Windows-1250 bytes survive a trip through
// text; UTF-8 that Qt decodes without loss encodes back to the same bytes.

#include "FuzzSupport.h"
#include "text/uCharset.h"
#include "text/uEscape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));

  for (const QString& text : {fuzz::InputText(Data, Size), fuzz::InputUtf16(Data, Size)}) {
    (void)RemoveEscapes(text);
    for (bool keepNonAscii : {false, true})
      TALLYRA_FUZZ_CHECK(RemoveEscapes(AddEscapes(text, keepNonAscii)) == text);
    (void)ConvertToAscii(text);
    (void)Windows1250FromText(text);
    (void)TextToUtf8(text);
  }

  const QString decoded = Utf8ToText(bytes);
  if (!decoded.contains(QChar::ReplacementCharacter))
    TALLYRA_FUZZ_CHECK(TextToUtf8(decoded) == bytes);
  TALLYRA_FUZZ_CHECK(Windows1250FromText(TextFromWindows1250(bytes)) == bytes);

  // 0 to 4: the known code pages and 3, which is none.
  for (int from = cpAscii; from <= cpUtf8; ++from)
    for (int to = cpAscii; to <= cpUtf8; ++to) {
      QByteArray converted = bytes;
      ConvertCodePage(converted, from, to);
    }
  return 0;
}
