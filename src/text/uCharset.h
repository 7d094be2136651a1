#pragma once

// UTF-8 and the byte code pages the program converts between: plain ASCII, Windows-1250,
// DOS Latin-2 (code page 852) and UTF-8, and the reduction of accented text to plain ASCII
// that the renaming of bad file names uses.
//
// The code-page tables are built into the program (no system converter is asked), so the
// results are the same on every machine. Bytes below 128 never change. All operations are
// pure and safe from any thread.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace tallyra {

// The byte code pages known to ConvertCodePage, with their numbers in settings.
enum TCodePage : std::uint8_t {
  cpAscii = 0, // plain 7-bit ASCII
  cpWindows1250 = 1,
  cpDosLatin2 = 2, // code page 852
  cpUtf8 = 4
};

// UTF-8 decoding; a malformed sequence becomes U+FFFD. A byte-order mark is kept as U+FEFF.
[[nodiscard]] QString Utf8ToText(const QByteArray& Bytes);
// UTF-8 encoding; a lone surrogate, which UTF-8 cannot hold, becomes "?".
[[nodiscard]] QByteArray TextToUtf8(const QString& S);

// S reduced to ASCII: converted to Windows-1250 (see Windows1250FromText), then every byte
// from 128 on replaced through the Windows-1250 to ASCII table: accented letters lose their
// marks, typographic quotes and dashes become ASCII ones. The five codes Windows-1250 leaves
// undefined stay as U+0081, U+0083, U+0088, U+0090 and U+0098.
[[nodiscard]] QString ConvertToAscii(const QString& S);

// Converts Bytes in place between the code pages above. From = cpUtf8 decodes the text and
// converts it to Windows-1250 first; To = cpUtf8 converts to Windows-1250 first and then
// encodes as UTF-8; between the byte pages every byte from 128 on goes through a table for
// the pair. Characters missing in the target become an ASCII look-alike, or "?" when there
// is none. From = To, and any number that is not a known code page, change nothing.
void ConvertCodePage(QByteArray& Bytes, int From, int To);

// The text as Windows-1250 bytes, the system code page of the original program. A character
// Windows-1250 lacks becomes its base letters where its compatibility decomposition has
// them (ñ -> n, ﬁ -> fi, ² -> 2); a combining mark alone is dropped (it only decorates the
// letter before it); anything else becomes "?", the default character of the system
// conversion, one per code point. Box-drawing and block characters become +, -, | and #.
[[nodiscard]] QByteArray Windows1250FromText(const QString& S);
// Windows-1250 bytes as text; the five undefined codes give the control characters of the
// same number (as the system conversion does), so every byte survives a round trip.
[[nodiscard]] QString TextFromWindows1250(const QByteArray& Bytes);

} // namespace tallyra
