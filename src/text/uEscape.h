#pragma once

// C-style escapes with which the log and the options file keep any text on one line.
//
// RemoveEscapes(AddEscapes(S, either)) gives S back for every S, including characters above
// 255 and surrogate pairs. AddEscapes briefly changes NumericBase (uOutputFormat) and always
// restores it, so it must run where the other formatting runs (the user-interface thread).

#include <QString>

namespace tallyra {

// BEL, BS, TAB, LF, VT, FF, CR and ESC become \a \b \t \n \v \f \r \e, "\" becomes \\;
// space to DEL except "\" stay. Any other character stays when KeepNonASCII is set;
// otherwise one below 256 becomes "\" and three octal digits, one from 256 on "\u" and four
// upper-case hexadecimal digits (each half of a surrogate pair on its own).
[[nodiscard]] QString AddEscapes(const QString& S, bool KeepNonASCII);

// Reads the escapes back: \\, \a \b \e \E \f \n \r \t \v, \" \' \?, up to three octal
// digits (\101 = A; the value is kept to its low 8 bits), \x with up to two and \u or \U
// with up to four hexadecimal digits. \x, \u or \U without a digit, and a backslash before
// any other character, give that character. A backslash at the very end is dropped.
[[nodiscard]] QString RemoveEscapes(const QString& S);

} // namespace tallyra
