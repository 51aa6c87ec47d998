// The largest text the verse table holds, as the tests and benchmarks use
// it: 255 lines of 2047 bytes, each line of one letter, CR LF after each.
#ifndef TOLVANE_TESTS_VERSE_TEXTS_H
#define TOLVANE_TESTS_VERSE_TEXTS_H

#include "verse.h"

#include <string>

inline std::string LargestVerseText() {
    std::string text;
    for (int i = 0; i < VERSE_SLOTS; i++)
        text += std::string(VERSE_MAX_BYTES, char('a' + i % 26)) + "\r\n";
    return text;
}

// The page of that text: the head, 255 framed lines with their separators,
// the tail.
inline size_t LargestPageSize() {
    return std::string(PAGE_HEAD).size() +
           VERSE_SLOTS * (VERSE_MAX_BYTES + sizeof "\"]\\n[-\"" - 1) +
           (VERSE_SLOTS - 1) * (sizeof ",\r\n" - 1) +
           std::string(PAGE_TAIL).size();
}

#endif
