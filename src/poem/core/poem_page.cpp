// Writes the poem page: the head, each verse framed as a string of the
// page's script in the drawn order, the tail.
#include "verse.h"

#include <string.h>

static const char kSeparator[] = ",\r\n";
static const char kOpen[] = "\"]";
static const char kClose[] = "\\n[-\"";

size_t PoemPageLength(const VerseTable table, int32_t n) {
    size_t cb = strlen(PAGE_HEAD) + strlen(PAGE_TAIL);
    for (int32_t m = 0; m < n; m++)
        cb += strlen(table[m]) + (sizeof kOpen - 1) + (sizeof kClose - 1);
    return cb + (sizeof kSeparator - 1) * size_t(n - 1);
}

static char *put(char *pch, const char *psz) {
    size_t cb = strlen(psz);
    memcpy(pch, psz, cb);
    return pch + cb;
}

void WritePoemPage(char *pszPage, const VerseTable table,
                   const VerseOrder order, int32_t n) {
    char *pch = put(pszPage, PAGE_HEAD);
    for (int32_t k = 0; k < n; k++) {
        if (k > 0)
            pch = put(pch, kSeparator);
        pch = put(pch, kOpen);
        pch = put(pch, table[order[k] - 1]);
        pch = put(pch, kClose);
    }
    pch = put(pch, PAGE_TAIL);
    *pch = 0;
}

int32_t PreparePoemPage(char *pszText, VerseTable table, size_t *pcbPage,
                        char *pszMsg, size_t cbMsg) {
    int32_t nLongLine;
    int32_t n = BuildVerseTable(pszText, table, &nLongLine);
    if (n == 0) {
        VerseFaultMessage(nLongLine, pszMsg, cbMsg);
        return 0;
    }
    *pcbPage = PoemPageLength(table, n);
    return n;
}

void DrawPoemPage(char *pszPage, const VerseTable table, int32_t n) {
    VerseOrder order;
    DrawVerseOrder(n, order);
    WritePoemPage(pszPage, table, order, n);
}
