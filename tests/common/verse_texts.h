// The largest text the verse table holds, as the tests and benchmarks use
// it: 255 lines of 2047 bytes, each line of one letter, CR LF after each.
#ifndef TOLVANE_TESTS_VERSE_TEXTS_H
#define TOLVANE_TESTS_VERSE_TEXTS_H

#include "verse.h"
#include "verse_model.h"

#include <string>

inline std::string LargestVerseText() {
    std::string text;
    for (int i = 0; i < VERSE_SLOTS; i++)
        text += std::string(VERSE_MAX_BYTES, char('a' + i % 26)) + "\r\n";
    return text;
}

// The page of that text.
inline size_t LargestPageSize() {
    return model::PageLength(model::Build(LargestVerseText()).lines);
}

#endif
