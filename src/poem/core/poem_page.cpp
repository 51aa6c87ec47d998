// Writes the poem page: the head, each verse framed as a string of the
// page's script in the drawn order, the tail.
#include "verse.h"

#include <string.h>

static const char kSeparator[] = ",\r\n";
static const char kOpen[] = "\"]";
static const char kClose[] = "\\n[-\"";

#define CB_SEPARATOR (sizeof kSeparator - 1)
#define CB_OPEN (sizeof kOpen - 1)
#define CB_CLOSE (sizeof kClose - 1)

size_t PoemPageLength(const VerseLengths lengths, int32_t n) {
    size_t cb = strlen(PAGE_HEAD) + strlen(PAGE_TAIL);
    for (int32_t m = 0; m < n; m++)
        cb += lengths[m] + CB_OPEN + CB_CLOSE;
    return cb + CB_SEPARATOR * (size_t)(n - 1);
}

// The lengths come from the table's build, so no slot is counted again.
void WritePoemPage(char *pszPage, const VerseTable table,
                   const VerseLengths lengths, const VerseOrder order,
                   int32_t n) {
    size_t cbHead = strlen(PAGE_HEAD);
    memcpy(pszPage, PAGE_HEAD, cbHead);
    char *pch = pszPage + cbHead;
    for (int32_t k = 0; k < n; k++) {
        if (k > 0) {
            memcpy(pch, kSeparator, CB_SEPARATOR);
            pch += CB_SEPARATOR;
        }
        memcpy(pch, kOpen, CB_OPEN);
        pch += CB_OPEN;
        int32_t m = order[k] - 1;
        memcpy(pch, table[m], lengths[m]);
        pch += lengths[m];
        memcpy(pch, kClose, CB_CLOSE);
        pch += CB_CLOSE;
    }
    size_t cbTail = strlen(PAGE_TAIL);
    memcpy(pch, PAGE_TAIL, cbTail + 1);
}

int32_t PreparePoemPage(const char *pszText, size_t cchText, VerseTable table,
                        VerseLengths lengths, size_t *pcbPage, char *pszMsg,
                        size_t cbMsg) {
    VerseFault fault;
    int32_t n = BuildVerseTable(pszText, cchText, table, lengths, &fault);
    if (n == 0) {
        VerseFaultMessage(&fault, pszMsg, cbMsg);
        return 0;
    }
    *pcbPage = PoemPageLength(lengths, n);
    return n;
}

void DrawPoemPage(char *pszPage, const VerseTable table,
                  const VerseLengths lengths, int32_t n) {
    VerseOrder order;
    DrawVerseOrder(n, order);
    WritePoemPage(pszPage, table, lengths, order, n);
}
