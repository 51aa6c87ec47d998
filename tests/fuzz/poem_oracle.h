// What the poem command must make of any editor text: the lines, refusals,
// page length and order of the tests' model (verse_model.h), and beyond it
// the value the page's script must see for a typed line, with a reader of
// the script's string literals as a JavaScript engine reads them (sloppy
// mode).
#ifndef TOLVANE_POEM_ORACLE_H
#define TOLVANE_POEM_ORACLE_H

#include <cstddef>
#include <string>

namespace oracle {

// Reads the escape sequence whose backslash is at s[i]; appends its value
// (UTF-16 code units) to out and moves i past it. False where the engine
// would stop with a syntax error.
bool ReadEscape(const std::string &s, size_t &i, std::u16string &out);

// Reads the double-quoted string literal that starts at s[i]; appends its
// value to out and moves i past the closing quote. False, with the reason
// in why, where the literal would not parse.
bool ReadStringLiteral(const std::string &s, size_t &i, std::u16string &out,
                       std::string &why);

// The value a typed line must have in the page's script: the user's own
// escapes read as the engine reads them, backslashes paired from the left,
// and an unpaired backslash that would break the literal (at the end, before
// a quote, before \x or \u that do not make an escape) kept as typed.
std::u16string TypedValue(const std::string &line);

// Runs the poem command through the stand-in on the text (up to its first
// zero byte, as an editor holds it), with rand seeded by seed first, and
// checks everything the command must do. Empty when all holds, else what
// went wrong.
std::string CheckPoemCommand(const std::string &text, unsigned seed);

std::u16string Widen(const std::string &latin1);
// For messages: a value as printable ASCII.
std::string Show(const std::u16string &value);

} // namespace oracle

#endif
