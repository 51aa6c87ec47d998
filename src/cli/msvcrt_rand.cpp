// The Windows C library's rand, for the native companion: the same formula
// from the same unseeded state, so that a text gives the same page here as
// in the program.
#include <stdint.h>

int MsvcrtRand(void) {
    static uint32_t state = 1;
    state = state * 214013u + 2531011u;
    return (int)((state >> 16) & 0x7fff);
}
