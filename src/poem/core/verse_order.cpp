// The random listing order of the verses, drawn from the standard library's
// unseeded rand so that a run's series of poems repeats from run to run.
#include "verse.h"

#include <stdlib.h>

// Tests build this file once more with their own generator in place of rand.
#ifndef VERSE_RAND
#define VERSE_RAND rand
#else
int VERSE_RAND(void);
#endif

int32_t randn(int32_t n) { return VERSE_RAND() % n + 1; }

// Rejection sampling: a number already placed is dropped and the same
// position draws again; every attempt takes exactly one value of rand.
void DrawVerseOrder(int32_t n, VerseOrder order) {
    for (int32_t i = 0; i < n; i++) {
        int32_t r = randn(n);
        for (int32_t j = 0; j < i; j++) {
            if (order[j] == r) {
                r = 0;
                break;
            }
        }
        if (r == 0)
            i--;
        else
            order[i] = r;
    }
}
