/*
 * Checks the conversions between UTF-8, Windows-1250, DOS Latin-2 and plain ASCII, both on text
 * and on raw bytes. Most cases run through Converted, which wraps the in-place conversion, and
 * compare with byte lists written out here. Other tests send all upper-half bytes through a page
 * and back, which catches single wrong table entries. The last test holds the tables against the C
 * library's iconv and is skipped where that lacks the pages.
 */
#include "text/uCharset.h"

#include <QList>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace tallyra {
namespace {

// Takes numbers instead of a string literal, so a zero byte or a value above 127 needs no escape,
// and no hex escape can swallow the letter after it.
QByteArray Bytes(std::initializer_list<unsigned char> values) {
  QByteArray bytes;
  for (const unsigned char v : values)
    bytes.append(static_cast<char>(v));
  return bytes;
}

// ConvertCodePage changes its argument in place; the parameter is a copy, so callers can pass
// constants and compare the result with the original.
QByteArray Converted(QByteArray bytes, int From, int To) {
  ConvertCodePage(bytes, From, To);
  return bytes;
}

// One byte of a code page as UTF-16 by the C library's converter; -1 when the page leaves
// the byte undefined.
int SystemCharOf(const char* Page, unsigned char Byte) {
  // The byte order is named in the target encoding so that iconv writes no byte order mark; a mark
  // would add two bytes and break the length check below.
  iconv_t cd = iconv_open("UTF-16LE", Page);
  // -2 means that there is no such converter at all, which the calling test must tell apart from
  // -1 for an undefined byte.
  if (cd == reinterpret_cast<iconv_t>(-1))
    return -2;
  char in[1] = {static_cast<char>(Byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof(out);
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || sizeof(out) - outLeft != 2)
    return -1;
  // The low byte comes first: 0xE8 of CP1250 gives the bytes 0x0D 0x01, which join to 0x010D.
  return static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8;
}

TEST(Utf8, EncodesAndDecodesEveryPlaneAndMarksBrokenInput) {
  const QString text = QStringLiteral("A\u00E9\u010D\u20AC\U0001F600");
  // The five characters take 1, 2, 2, 3 and 4 bytes, so each UTF-8 sequence length occurs; the
  // last one is a surrogate pair in the QString.
  const QByteArray utf8("A\xC3\xA9\xC4\x8D\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(TextToUtf8(text), utf8);
  EXPECT_EQ(Utf8ToText(utf8), text);
  // The literal is split because b is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(Utf8ToText(QByteArray("a\xFF"
                                  "b")),
            QStringLiteral("a\uFFFDb"));
  EXPECT_EQ(Utf8ToText(QByteArray("\xC4")), QStringLiteral("\uFFFD"));
  // A leading byte order mark is kept as a character here; removing it is not the job of this
  // function.
  EXPECT_EQ(Utf8ToText(QByteArray("\xEF\xBB\xBFx")), QStringLiteral("\uFEFFx"));
  EXPECT_EQ(Utf8ToText(QByteArray()), QString());
  // Half a surrogate pair has no UTF-8 form, so it becomes a question mark and the text after it
  // goes on.
  EXPECT_EQ(TextToUtf8(QString(QChar(char16_t{0xD800})) + QLatin1Char('x')), QByteArray("?x"));
}

TEST(ConvertToAscii, TurnsCzechTextIntoPlainLetters) {
  EXPECT_EQ(ConvertToAscii(QStringLiteral("Žluťoučký kůň")), QStringLiteral("Zlutoucky kun"));
  EXPECT_EQ(ConvertToAscii(QStringLiteral("ŠČŘŽÝÁÍÉŮÚĎŤŇ šçřžýáíéůúďťň")),
            QStringLiteral("SCRZYAIEUUDTN scrzyaieuudtn"));
  EXPECT_EQ(ConvertToAscii(QStringLiteral("plain ASCII ~")), QStringLiteral("plain ASCII ~"));
}

TEST(ConvertToAscii, FollowsTheWindows1250TableForSignsAndPunctuation) {
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("\u201Equoted\u201C"), QStringLiteral("\"quoted\"")},
      {QStringLiteral("\u2018a\u2019"), QStringLiteral("'a'")},
      {QStringLiteral("a\u2013b\u2014c"), QStringLiteral("a-b-c")},
      {QStringLiteral("1\u00A0000"), QStringLiteral("1 000")},
      {QStringLiteral("\u20AC"), QStringLiteral("E")},
      {QStringLiteral("\u00DF"), QStringLiteral("b")},
      {QStringLiteral("\u00A7\u00B6"), QStringLiteral("\x15\x14")},
      {QStringLiteral("\u2026\u00D7\u00F7"), QStringLiteral(".x/")},
      // The five undefined codes of the page stay what they were.
      {QStringLiteral("\u0081\u0083\u0088\u0090\u0098"),
       QStringLiteral("\u0081\u0083\u0088\u0090\u0098")},
  };
  for (const auto& [s, expected] : cases)
    EXPECT_EQ(ConvertToAscii(s), expected) << s.toStdString();
}

TEST(ConvertToAscii, ReducesCharactersOutsideWindows1250ToBaseLettersOrQuestionMarks) {
  // The result can differ in length from the input: the ligature U+FB01 gives two letters, a lone
  // combining mark gives none, and a surrogate pair shrinks to one question mark.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("Espa\u00F1a"), QStringLiteral("Espana")},
      {QStringLiteral("\uFB01le x\u00B2"), QStringLiteral("file x2")},
      // Decomposed letters keep their base letter; the combining marks vanish.
      {QStringLiteral("Z\u030Clut\u030Cy"), QStringLiteral("Zluty")},
      {QStringLiteral("\u0301"), QString()},
      // No base letter: one "?" per character, also for a surrogate pair.
      {QStringLiteral("a\u4E2Db"), QStringLiteral("a?b")},
      {QStringLiteral("x\U0001F600y"), QStringLiteral("x?y")},
      {QStringLiteral("\u2500\u2502\u253C\u2588"), QStringLiteral("-|+#")},
  };
  for (const auto& [s, expected] : cases)
    EXPECT_EQ(ConvertToAscii(s), expected) << s.toStdString();
}

TEST(ConvertCodePage, MapsEveryWindows1250ByteToAsciiByTheTable) {
  // Windows-1250 bytes 128..255 and their ASCII forms, 16 per row.
  const std::array<const char*, 8> rows = {
      "45 81 27 83 22 2E 2B 2B 88 25 53 3C 53 54 5A 5A",
      "90 27 27 22 22 2E 2D 2D 98 74 73 3E 73 74 7A 7A",
      "20 20 20 4C 6F 41 7C 15 20 63 53 3C 2D 2D 52 5A",
      "7E 2B 20 6C 27 75 14 2E 20 61 73 3E 4C 20 6C 7A",
      "52 41 41 41 41 4C 43 43 43 45 45 45 45 49 49 44",
      "44 4E 4E 4F 4F 4F 4F 78 52 55 55 55 55 59 54 62",
      "72 61 61 61 61 6C 63 63 63 65 65 65 65 69 69 64",
      "64 6E 6E 6F 6F 6F 6F 2F 72 75 75 75 75 79 74 20",
  };
  QByteArray all;
  QByteArray expected;
  for (int row = 0; row < 8; ++row) {
    const QList<QByteArray> hex = QByteArray(rows[static_cast<std::size_t>(row)]).split(' ');
    for (int column = 0; column < 16; ++column) {
      // Row and column spell the byte: row 0, column 10 is 138 or 0x8A, whose entry 53 is the
      // letter S.
      all.append(static_cast<char>(128 + row * 16 + column));
      expected.append(static_cast<char>(hex.at(column).toInt(nullptr, 16)));
    }
  }
  EXPECT_EQ(Converted(all, cpWindows1250, cpAscii), expected);
  // ConvertToAscii reads the same table through the text form of the page.
  EXPECT_EQ(ConvertToAscii(TextFromWindows1250(all)), TextFromWindows1250(expected));
}

TEST(ConvertCodePage, LeavesBytesBelow128AndSamePagePairsAlone) {
  QByteArray ascii;
  for (int b = 0; b < 128; ++b)
    ascii.append(static_cast<char>(b));
  // These are the four known page numbers; 3 is left out because it serves below as an unknown
  // page.
  for (const int from : {0, 1, 2, 4})
    for (const int to : {0, 1, 2, 4})
      EXPECT_EQ(Converted(ascii, from, to), ascii) << from << " -> " << to;
  const QByteArray high = Bytes({0x8A, 0xE8, 0xFF});
  for (const int page : {0, 1, 2, 4})
    EXPECT_EQ(Converted(high, page, page), high);
  EXPECT_EQ(Converted(high, 3, 0), high) << "unknown pages change nothing";
  EXPECT_EQ(Converted(high, 1, 7), high);
}

TEST(ConvertCodePage, TripsFrom1250To852AndBackForEveryCharacterBothPagesHold) {
  int shared = 0;
  for (int b = 128; b < 256; ++b) {
    const QByteArray original(1, static_cast<char>(b));
    const QByteArray dos = Converted(original, cpWindows1250, cpDosLatin2);
    // Stops the test at once, since the first byte is read below and must exist.
    ASSERT_EQ(dos.size(), 1);
    const QString character = TextFromWindows1250(original);
    // A shared character returns as the same byte, as 0xE8 does by way of 0x9F. A replacement does
    // not: the euro sign becomes E, and E stays E on the way back.
    if (Converted(dos, cpDosLatin2, cpWindows1250) == original &&
        static_cast<unsigned char>(dos.at(0)) >= 128) {
      ++shared;
      continue;
    }
    // Not in DOS Latin-2: an ASCII look-alike or "?" takes its place.
    EXPECT_LT(static_cast<unsigned char>(dos.at(0)), 128) << "byte " << b;
  }
  // That is 99 bytes. The count guards against a character quietly falling back to its look-alike,
  // which the loop alone would accept.
  EXPECT_EQ(shared, 128 - 5 - 24) << "all but the undefined codes and 24 signs are shared";
  const std::vector<std::pair<QByteArray, QByteArray>> cases = {
      {Bytes({0xE8, 0x9A, 0xF9}), Bytes({0x9F, 0xE7, 0x85})}, // č š ů
      {Bytes({0x8E, 0xA7}), Bytes({0xA6, 0xF5})},             // Ž §
      {Bytes({0x80, 0x84, 0x96, 0x81}), QByteArray("E\"-?")}, // € „ – undefined
      {Bytes({0xB6}), Bytes({0x14})},                         // ¶ as DOS fonts draw it
  };
  for (const auto& [from, expected] : cases)
    EXPECT_EQ(Converted(from, cpWindows1250, cpDosLatin2), expected);
}

TEST(ConvertCodePage, MapsDosLatin2To1250AndAsciiWithLookAlikesForBoxes) {
  const std::vector<std::pair<QByteArray, QByteArray>> to1250 = {
      {Bytes({0x9F, 0xE7, 0x85, 0xA6}), Bytes({0xE8, 0x9A, 0xF9, 0x8E})}, // č š ů Ž
      {Bytes({0xC4, 0xB3, 0xC5, 0xDB, 0xB0, 0xFE}), QByteArray("-|+###")},
  };
  for (const auto& [from, expected] : to1250)
    EXPECT_EQ(Converted(from, cpDosLatin2, cpWindows1250), expected);
  EXPECT_EQ(Converted(Bytes({0x9F, 0xE7, 0x85, 0xA6, 0xCD}), cpDosLatin2, cpAscii),
            QByteArray("csuZ-"));
}

TEST(ConvertCodePage, ConvertsBetweenUtf8AndTheBytePages) {
  const QByteArray utf8 = TextToUtf8(QStringLiteral("Žluťoučký kůň \u20AC"));
  const QByteArray cp1250 =
      Bytes({0x8E, 'l', 'u', 0x9D, 'o', 'u', 0xE8, 'k', 0xFD, ' ', 'k', 0xF9, 0xF2, ' ', 0x80});
  EXPECT_EQ(Converted(utf8, cpUtf8, cpWindows1250), cp1250);
  EXPECT_EQ(Converted(cp1250, cpWindows1250, cpUtf8), utf8);
  EXPECT_EQ(Converted(utf8, cpUtf8, cpAscii), QByteArray("Zlutoucky kun E"));
  // The box line turns into a minus sign even on the way to UTF-8, which could hold U+2500 itself.
  EXPECT_EQ(Converted(Bytes({0x9F, 0xC4}), cpDosLatin2, cpUtf8),
            TextToUtf8(QStringLiteral("\u010D-")));
  EXPECT_EQ(Converted(TextToUtf8(QStringLiteral("\u010D\u00F1\u4E2D")), cpUtf8, cpDosLatin2),
            Bytes({0x9F, 'n', '?'}));
  // Every Windows-1250 byte, the undefined ones included, survives the trip through UTF-8.
  QByteArray all;
  for (int b = 128; b < 256; ++b)
    all.append(static_cast<char>(b));
  // An undefined byte passes through as the character with the same code, for example 0x81 as
  // U+0081, and so finds its way back.
  EXPECT_EQ(Converted(Converted(all, cpWindows1250, cpUtf8), cpUtf8, cpWindows1250), all);
}

TEST(CodePageTables, AgreeWithTheCLibraryConverters) {
  // Both probe bytes are defined in their pages, so only a missing converter can give -2 here.
  if (SystemCharOf("CP1250", 0xE8) == -2 || SystemCharOf("IBM852", 0x9F) == -2)
    GTEST_SKIP() << "the C library has no CP1250 or IBM852 converter here";
  for (int b = 128; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const int windows = SystemCharOf("CP1250", byte);
    const QString ours = TextFromWindows1250(QByteArray(1, static_cast<char>(byte)));
    // Where the C library calls a byte undefined, the table must give the code of the byte itself.
    EXPECT_EQ(ours.at(0).unicode(), windows < 0 ? b : windows) << "CP1250 byte " << b;
    const int dos = SystemCharOf("IBM852", byte);
    // Takes the long way round: 0x9F becomes U+010D by the C library, then UTF-8, then 0xE8. The
    // direct table must end at the same byte, look-alikes for box characters included.
    const QByteArray back = Converted(TextToUtf8(QString(QChar(dos))), cpUtf8, cpWindows1250);
    const QByteArray viaTable =
        Converted(QByteArray(1, static_cast<char>(byte)), cpDosLatin2, cpWindows1250);
    EXPECT_EQ(viaTable, back) << "IBM852 byte " << b;
  }
}

} // namespace
} // namespace tallyra
