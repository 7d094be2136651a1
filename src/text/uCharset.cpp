#include "text/uCharset.h"

#include <QStringDecoder>

#include <array>

namespace tallyra {

namespace {

// The characters of the bytes 128 to 255 of each page, the usual mappings (as in the
// C library's CP1250 and IBM852 converters). Windows-1250 leaves 81, 83, 88, 90 and 98
// undefined; like the system conversion we read them as the C1 controls of that number.
// clang-format off
constexpr std::array<char16_t, 128> Windows1250Chars = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};
// clang-format on

// clang-format off
constexpr std::array<char16_t, 128> DosLatin2Chars = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};
// clang-format on

// The program's own reduction of Windows-1250 bytes 128 to 255 to ASCII, 16 per row (80 to
// F0). The section and paragraph signs become 15 and 14 hexadecimal, where DOS fonts draw
// them; the undefined codes stay.
// clang-format off
constexpr std::array<std::uint8_t, 128> Windows1250ToAscii = {
    0x45, 0x81, 0x27, 0x83, 0x22, 0x2E, 0x2B, 0x2B, 0x88, 0x25, 0x53, 0x3C, 0x53, 0x54, 0x5A, 0x5A,
    0x90, 0x27, 0x27, 0x22, 0x22, 0x2E, 0x2D, 0x2D, 0x98, 0x74, 0x73, 0x3E, 0x73, 0x74, 0x7A, 0x7A,
    0x20, 0x20, 0x20, 0x4C, 0x6F, 0x41, 0x7C, 0x15, 0x20, 0x63, 0x53, 0x3C, 0x2D, 0x2D, 0x52, 0x5A,
    0x7E, 0x2B, 0x20, 0x6C, 0x27, 0x75, 0x14, 0x2E, 0x20, 0x61, 0x73, 0x3E, 0x4C, 0x20, 0x6C, 0x7A,
    0x52, 0x41, 0x41, 0x41, 0x41, 0x4C, 0x43, 0x43, 0x43, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x44,
    0x44, 0x4E, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0x78, 0x52, 0x55, 0x55, 0x55, 0x55, 0x59, 0x54, 0x62,
    0x72, 0x61, 0x61, 0x61, 0x61, 0x6C, 0x63, 0x63, 0x63, 0x65, 0x65, 0x65, 0x65, 0x69, 0x69, 0x64,
    0x64, 0x6E, 0x6E, 0x6F, 0x6F, 0x6F, 0x6F, 0x2F, 0x72, 0x75, 0x75, 0x75, 0x75, 0x79, 0x74, 0x20,
};
// clang-format on

using TPageChars = std::array<char16_t, 128>;
using TPairTable = std::array<std::uint8_t, 128>;

// The byte of C in Page (128..255), or -1 when the page lacks it.
int ByteInPage(const TPageChars& Page, char32_t C) {
  for (std::size_t i = 0; i < Page.size(); ++i) {
    if (Page[i] == C)
      return static_cast<int>(i) + 128;
  }
  return -1;
}

// An ASCII stand-in for the box-drawing and block characters of DOS pages; 0 for others.
char BoxLookAlike(char32_t C) {
  switch (C) {
  case 0x2500: // ─
  case 0x2501: // ━
  case 0x2550: // ═
    return '-';
  case 0x2502: // │
  case 0x2503: // ┃
  case 0x2551: // ║
    return '|';
  default:
    break;
  }
  if (C >= 0x2500 && C <= 0x257F)
    return '+';
  if ((C >= 0x2580 && C <= 0x259F) || C == 0x25A0)
    return '#';
  return 0;
}

// Appends the Windows-1250 form of one code point (see Windows1250FromText).
void AppendWindows1250(QByteArray& Out, char32_t C) {
  if (C < 128) {
    Out.append(static_cast<char>(C));
    return;
  }
  if (const int byte = ByteInPage(Windows1250Chars, C); byte >= 0) {
    Out.append(static_cast<char>(byte));
    return;
  }
  if (QChar::isMark(C))
    return;
  if (const char box = BoxLookAlike(C); box != 0) {
    Out.append(box);
    return;
  }
  const QString decomposed = QString::fromUcs4(&C, 1).normalized(QString::NormalizationForm_KD);
  QByteArray base;
  for (const QChar part : decomposed) {
    if (part.isMark())
      continue;
    const int byte =
        part.unicode() < 128 ? part.unicode() : ByteInPage(Windows1250Chars, part.unicode());
    if (byte < 0) {
      base.clear();
      break;
    }
    base.append(static_cast<char>(byte));
  }
  Out.append(base.isEmpty() ? QByteArray("?") : base);
}

bool IsAscii(const QString& S) {
  for (const QChar c : S) {
    if (c.unicode() >= 128)
      return false;
  }
  return true;
}

bool IsBytePage(int Page) {
  return Page == cpAscii || Page == cpWindows1250 || Page == cpDosLatin2;
}

// What byte Index + 128 of page From becomes in page To, for two different byte pages.
std::uint8_t PairByte(int From, int To, std::size_t Index) {
  if (From == cpWindows1250) {
    const std::uint8_t ascii = Windows1250ToAscii[Index];
    if (To == cpAscii)
      return ascii;
    const int target = ByteInPage(DosLatin2Chars, Windows1250Chars[Index]);
    if (target >= 0)
      return static_cast<std::uint8_t>(target);
    return ascii < 128 ? ascii : '?';
  }
  if (From == cpDosLatin2) {
    const int target = ByteInPage(Windows1250Chars, DosLatin2Chars[Index]);
    if (target < 0) {
      const char box = BoxLookAlike(DosLatin2Chars[Index]);
      return box != 0 ? static_cast<std::uint8_t>(box) : '?';
    }
    if (To == cpAscii)
      return Windows1250ToAscii[static_cast<std::size_t>(target - 128)];
    return static_cast<std::uint8_t>(target);
  }
  // ASCII has no bytes from 128 on; a stray one is passed on as it is.
  return static_cast<std::uint8_t>(Index + 128);
}

const TPairTable& PairTable(int From, int To) {
  static const std::array<std::array<TPairTable, 3>, 3> Tables = [] {
    std::array<std::array<TPairTable, 3>, 3> tables{};
    for (int from = 0; from < 3; ++from) {
      for (int to = 0; to < 3; ++to) {
        for (std::size_t i = 0; i < 128; ++i)
          tables[static_cast<std::size_t>(from)][static_cast<std::size_t>(to)][i] =
              from == to ? static_cast<std::uint8_t>(i + 128) : PairByte(from, to, i);
      }
    }
    return tables;
  }();
  return Tables[static_cast<std::size_t>(From)][static_cast<std::size_t>(To)];
}

void ApplyTable(QByteArray& Bytes, const TPairTable& Table) {
  for (char& c : Bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 128)
      c = static_cast<char>(Table[byte - 128U]);
  }
}

} // namespace

// QString::fromUtf8 would drop a leading byte-order mark; the decoder keeps every character.
QString Utf8ToText(const QByteArray& Bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
  return decoder(Bytes);
}

QByteArray TextToUtf8(const QString& S) {
  return S.toUtf8();
}

QByteArray Windows1250FromText(const QString& S) {
  if (IsAscii(S))
    return S.toLatin1();
  // Composed first, so that a letter written with a combining mark finds its own byte.
  const QString composed = S.normalized(QString::NormalizationForm_C);
  QByteArray out;
  out.reserve(composed.size());
  for (qsizetype i = 0; i < composed.size(); ++i) {
    char32_t c = composed.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < composed.size() &&
        composed.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(composed.at(i), composed.at(i + 1));
      ++i;
    }
    AppendWindows1250(out, c);
  }
  return out;
}

QString TextFromWindows1250(const QByteArray& Bytes) {
  QString text;
  text.reserve(Bytes.size());
  for (const char c : Bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    text.append(QChar(byte < 128 ? char16_t{byte} : Windows1250Chars[byte - 128U]));
  }
  return text;
}

QString ConvertToAscii(const QString& S) {
  if (IsAscii(S))
    return S;
  QByteArray bytes = Windows1250FromText(S);
  ApplyTable(bytes, PairTable(cpWindows1250, cpAscii));
  return TextFromWindows1250(bytes);
}

void ConvertCodePage(QByteArray& Bytes, int From, int To) {
  const auto known = [](int page) { return IsBytePage(page) || page == cpUtf8; };
  if (From == To || !known(From) || !known(To))
    return;
  if (From == cpUtf8) {
    Bytes = Windows1250FromText(Utf8ToText(Bytes));
    From = cpWindows1250;
  }
  const int target = To == cpUtf8 ? cpWindows1250 : To;
  if (From != target)
    ApplyTable(Bytes, PairTable(From, target));
  if (To == cpUtf8)
    Bytes = TextToUtf8(TextFromWindows1250(Bytes));
}

} // namespace tallyra
