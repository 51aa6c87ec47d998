// The builder's rules written once for the tests, as plainly as they can be
// said and with no code of the builder: the cleaning, one delchar at a time;
// the escaping, byte by byte on the cleaned line; the refusals; the page's
// length; and the scanning order the verse order must draw. The unit tests,
// the oracle, the fuzz targets and the benchmark's checks all read this one.
#ifndef TOLVANE_TESTS_VERSE_MODEL_H
#define TOLVANE_TESTS_VERSE_MODEL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace model {

// Removes the character at index i of psz; the rest moves up one place.
void delchar(char *psz, int32_t i);

struct Line {
    std::string text; // without its carriage returns
    int32_t number;   // in the text as given, from 1
};

// The verse lines of a text up to its first zero byte: split at every line
// feed, each line's carriage returns removed one delchar at a time, the
// lines with nothing left dropped.
std::vector<Line> CleanLines(const std::string &text);

// Whether "</script", in any case, starts at s[i]: the page writes it
// "<\/script".
bool IsScriptEnd(const std::string &s, size_t i);

// A cleaned line as it must stand between the quotes of its string.
std::string Escape(const std::string &line);

// What the builder must make of a text: its escaped lines (an empty text is
// one empty line), or the refusal the user reads.
struct Table {
    std::vector<std::string> lines;
    std::string refusal;
};
Table Build(const std::string &text);

// The page's length for the escaped lines, without its terminating zero.
size_t PageLength(const std::vector<std::string> &lines);

// The order DrawVerseOrder must draw for n lines: each value of rand gives
// a number from 1 to n, kept unless it is placed already.
std::vector<int32_t> ScanningOrder(int32_t n, const std::function<int()> &rand);

} // namespace model

#endif
