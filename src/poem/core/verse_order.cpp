// The random listing order of the verses, drawn from the standard library's
// unseeded rand so that a run's series of poems repeats from run to run.
#include "verse.h"

#include <stdlib.h>
#include <string.h>

// Tests, and the native companion (which draws as the Windows C library
// does), build this file once more with their own generator in place of rand.
#ifndef VERSE_RAND
#define VERSE_RAND rand
#else
int VERSE_RAND(void);
#endif

int32_t randn(int32_t n) { return VERSE_RAND() % n + 1; }

// Rejection sampling: a number already placed is dropped and the same
// position draws again; every attempt takes exactly one value of rand. A
// table of the numbers placed answers each attempt at once.
void DrawVerseOrder(int32_t n, VerseOrder order) {
    unsigned char placed[VERSE_ORDER_SIZE + 1];
    memset(placed, 0, (size_t)n + 1);
    for (int32_t i = 0; i < n;) {
        int32_t r = randn(n);
        if (!placed[r]) {
            placed[r] = 1;
            order[i++] = r;
        }
    }
}
