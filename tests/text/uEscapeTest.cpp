/*
 * Checks that AddEscapes turns text into backslash escapes and that RemoveEscapes turns them back.
 * Tables fix the exact spelling in both directions, including forms that RemoveEscapes accepts but
 * AddEscapes does not write. Two round-trip tests then join the functions, over the 16-bit codes
 * in order and over random mixtures. The flag of AddEscapes decides whether characters without a
 * short escape stay as they are, and both settings must survive the round trip.
 */
#include "text/uEscape.h"

#include "text/uOutputFormat.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tallyra {
namespace {

struct EscapeCase {
  QString Text;
  QString Escaped;
  QString EscapedKeepingNonAscii;
};

TEST(AddEscapes, WritesControlsBackslashAndNonAsciiAsTheTableSays) {
  const std::vector<EscapeCase> cases = {
      {QStringLiteral("a\r\nb\\c"), QStringLiteral("a\\r\\nb\\\\c"),
       QStringLiteral("a\\r\\nb\\\\c")},
      {QStringLiteral("\a\b\t\n\v\f\r\x1B"), QStringLiteral("\\a\\b\\t\\n\\v\\f\\r\\e"),
       QStringLiteral("\\a\\b\\t\\n\\v\\f\\r\\e")},
      {QStringLiteral(" !\"'?[]~\x7F"), QStringLiteral(" !\"'?[]~\x7F"),
       QStringLiteral(" !\"'?[]~\x7F")},
      {QStringLiteral("caf\u00E9"), QStringLiteral("caf\\351"), QStringLiteral("caf\u00E9")},
      {QStringLiteral("\u010D"), QStringLiteral("\\u010D"), QStringLiteral("\u010D")},
      {QStringLiteral("\x01\x1F\u0080\u00FF"), QStringLiteral("\\001\\037\\200\\377"),
       QStringLiteral("\x01\x1F\u0080\u00FF")},
      {QStringLiteral("\U0001F600"), QStringLiteral("\\uD83D\\uDE00"),
       QStringLiteral("\U0001F600")},
      {QStringLiteral("\uabcd"), QStringLiteral("\\uABCD"), QStringLiteral("\uabcd")},
      {QString(), QString(), QString()},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(AddEscapes(c.Text, false), c.Escaped) << c.Escaped.toStdString();
    EXPECT_EQ(AddEscapes(c.Text, true), c.EscapedKeepingNonAscii) << c.Escaped.toStdString();
  }
  // The length is given because the text contains a null character, at which a plain literal would
  // end. The three digits keep a following digit out of the escape.
  EXPECT_EQ(AddEscapes(QStringView(u"a\0b", 3).toString(), false), QStringLiteral("a\\000b"));
}

TEST(AddEscapes, LeavesNumericBaseAtTen) {
  // The base is a setting outside the function, so a call must leave it as found. The text needs
  // an octal and a hexadecimal escape, which brings both other bases into one call.
  ASSERT_EQ(NumericBase, 10);
  const QString escaped = AddEscapes(QStringLiteral("\u00E9\u010D"), false);
  EXPECT_EQ(NumericBase, 10);
  EXPECT_EQ(escaped, QStringLiteral("\\351\\u010D"));
}

TEST(RemoveEscapes, ReadsEveryKindOfEscape) {
  // A backslash before an unknown letter, or before x or u without digits, is dropped and the
  // letter stays; one at the end of the text simply disappears. Octal values above 255 are held
  // there, so \777 gives U+00FF. The expected text for \18 is split in two because the compiler
  // would read \x018 as a single escape.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("\\x41"), QStringLiteral("A")},
      {QStringLiteral("\\101"), QStringLiteral("A")},
      {QStringLiteral("\\q"), QStringLiteral("q")},
      {QStringLiteral("end\\"), QStringLiteral("end")},
      {QStringLiteral("\\"), QString()},
      {QStringLiteral("\\\\"), QStringLiteral("\\")},
      {QStringLiteral("\\a\\b\\e\\E\\f\\n\\r\\t\\v"), QStringLiteral("\a\b\x1B\x1B\f\n\r\t\v")},
      {QStringLiteral("\\\"\\'\\?\\/"), QStringLiteral("\"'?/")},
      // Octal: up to three digits, ended early by a non-octal character.
      {QStringLiteral("\\1018"), QStringLiteral("A8")},
      {QStringLiteral("\\18"), QStringLiteral("\x01"
                                              "8")},
      {QStringLiteral("\\0"), QStringView(u"\0", 1).toString()},
      {QStringLiteral("\\377"), QStringLiteral("\u00FF")},
      {QStringLiteral("\\777"), QStringLiteral("\u00FF")},
      // Hexadecimal: two digits after x, four after u or U, in either case.
      {QStringLiteral("\\x414"), QStringLiteral("A4")},
      {QStringLiteral("\\x4g"), QStringLiteral("\x04g")},
      {QStringLiteral("\\u010d\\U010D1"), QStringLiteral("\u010D\u010D"
                                                         "1")},
      {QStringLiteral("\\uD83D\\uDE00"), QStringLiteral("\U0001F600")},
      {QStringLiteral("\\xg\\u"), QStringLiteral("xgu")},
      {QStringLiteral("plain \u010D text"), QStringLiteral("plain \u010D text")},
  };
  for (const auto& [s, expected] : cases)
    EXPECT_EQ(RemoveEscapes(s), expected) << s.toStdString();
}

TEST(Escapes, RemoveEscapesUndoesAddEscapesForEveryCode) {
  QString everyCode;
  // The counter is wider than 16 bits because a char16_t would wrap to 0 after 0xFFFF and the loop
  // would not end. The run includes surrogates without a partner, which must also come back
  // unchanged.
  for (char32_t c = 0; c < 0x10000; ++c)
    everyCode.append(QChar(static_cast<char16_t>(c)));
  everyCode.append(QStringLiteral("\U0001F600\U00010000\U0010FFFF"));
  for (const bool keep : {false, true})
    EXPECT_EQ(RemoveEscapes(AddEscapes(everyCode, keep)), everyCode) << keep;
}

TEST(Escapes, RemoveEscapesUndoesAddEscapesForRandomTexts) {
  // The fixed seed and the plain remainders give the same texts with any standard library, so a
  // failing round can be repeated.
  std::mt19937 random(2024);
  // Mostly the awkward codes: escapes, digits that could extend an escape, high code units.
  const std::vector<char16_t> pool = {u'\\',
                                      u'0',
                                      u'7',
                                      u'8',
                                      u'A',
                                      u'f',
                                      u'x',
                                      u'u',
                                      u'\0',
                                      u'\r',
                                      u'\n',
                                      u'\x1B',
                                      u'\u00E9',
                                      u'\u010D',
                                      char16_t{0xD83D},
                                      char16_t{0xDE00},
                                      u'\uFFFF',
                                      u'\x7F',
                                      u'\x80'};
  for (int round = 0; round < 500; ++round) {
    QString text;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      // About three in four characters come from the pool, which makes neighbours such as an
      // escaped code before a digit frequent; the others can be any 16-bit unit.
      const bool fromPool = random() % 4 != 0;
      text.append(QChar(fromPool ? pool[random() % pool.size()]
                                 : static_cast<char16_t>(random() % 0x10000)));
    }
    for (const bool keep : {false, true})
      ASSERT_EQ(RemoveEscapes(AddEscapes(text, keep)), text) << round << " keep " << keep;
  }
}

} // namespace
} // namespace tallyra
