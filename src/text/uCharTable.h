#pragma once

// Character classes of the expression tokenizer and the value of digit characters.
//
// Both tables cover the codes 0 to 255 and are fixed at compile time; every character above
// 255 is ctIllegal and has the digit value 0. TCharSet is the set type of the text helpers:
// a set of code units below 256, so a character above 255 is never a member.

#include <QChar>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace tallyra {

enum TCharType : std::uint8_t {
  ctLetter,
  ctLastLetter,
  ctBlank,
  ctReturn,
  ctDollar,
  ctIllegal,
  ctNumber,
  ctNumberPrefix,
  ctPlus,
  ctMinus,
  ctExp,
  ctMul,
  ctDiv,
  ctOpen,
  ctClose,
  ctPoint,
  ctComma,
  ctSemicolon,
  ctPercent
};

// The class of each code 0 to 255. A parser copies the default table and may change its copy.
using TCharTable = std::array<TCharType, 256>;

namespace detail {

constexpr TCharTable MakeDefaultCharTable() {
  TCharTable table{};
  table.fill(ctIllegal);
  table['\t'] = ctBlank;
  table[' '] = ctBlank;
  table['\n'] = ctReturn;
  table['\r'] = ctReturn;
  table['#'] = ctNumberPrefix;
  table['$'] = ctNumberPrefix;
  table['%'] = ctPercent;
  table['('] = ctOpen;
  table[')'] = ctClose;
  table['*'] = ctMul;
  table['/'] = ctDiv;
  table['+'] = ctPlus;
  table['-'] = ctMinus;
  table[','] = ctComma;
  table['.'] = ctPoint;
  table[';'] = ctSemicolon;
  table['^'] = ctExp;
  table['_'] = ctLetter;
  for (int c = '0'; c <= '9'; ++c)
    table[c] = ctNumber;
  for (int c = 'A'; c <= 'Z'; ++c) {
    table[c] = ctLetter;
    table[c - 'A' + 'a'] = ctLetter;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> MakeDigitValues() {
  std::array<std::uint8_t, 256> values{};
  for (int c = '0'; c <= '9'; ++c)
    values[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'Z'; ++c) {
    values[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    values[c - 'A' + 'a'] = static_cast<std::uint8_t>(c - 'A' + 10);
  }
  return values;
}

} // namespace detail

// The default character classes (ctLastLetter and ctDollar are never assigned here).
inline constexpr TCharTable DefaultCharTable = detail::MakeDefaultCharTable();

// "0".."9" give 0..9, "A".."Z" and "a".."z" give 10..35, every other code 0.
inline constexpr std::array<std::uint8_t, 256> DigitValues = detail::MakeDigitValues();

// The class of C in the default table; ctIllegal above 255.
[[nodiscard]] constexpr TCharType CharType(QChar C) {
  return C.unicode() < 256 ? DefaultCharTable[C.unicode()] : ctIllegal;
}

// The value of C as a digit of a base up to 36; 0 for anything that is not a digit.
[[nodiscard]] constexpr std::uint8_t DigitValue(QChar C) {
  return C.unicode() < 256 ? DigitValues[C.unicode()] : 0;
}

// A set of code units below 256.
class TCharSet {
public:
  constexpr TCharSet() = default;
  // Codes from 256 on are ignored: they can never be members.
  constexpr TCharSet(std::initializer_list<char16_t> Chars) {
    for (const char16_t c : Chars)
      Include(c);
  }

  constexpr void Include(char16_t C) {
    if (C < 256)
      FBits[C / 64] |= std::uint64_t{1} << (C % 64);
  }

  [[nodiscard]] constexpr bool Contains(QChar C) const {
    const char16_t c = C.unicode();
    return c < 256 && (FBits[c / 64] >> (c % 64) & 1U) != 0;
  }

private:
  std::array<std::uint64_t, 4> FBits{};
};

} // namespace tallyra
