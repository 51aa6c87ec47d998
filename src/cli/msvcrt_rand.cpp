// The Windows C library's rand and srand for the native companion: the same
// formula from the same unseeded state, so a text gives the program's page.
#include <stdint.h>

static uint32_t g_state = 1;

void MsvcrtSrand(unsigned seed) { g_state = seed; }

int MsvcrtRand(void) {
    g_state = g_state * 214013u + 2531011u;
    return (int)((g_state >> 16) & 0x7fff);
}
