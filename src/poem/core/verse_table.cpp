// Turns the editor text into the verse table: the cleaning, the limits and
// the escaping that lets each line stand in a string of the page's script.
#include "verse.h"

#include <stdio.h>
#include <string.h>

void delchar(char *psz, int32_t i) {
    memmove(psz + i, psz + i + 1, strlen(psz + i + 1) + 1);
}

// One compacting pass with exactly the result of removing, one character at
// a time, every carriage return, then the leading line feeds, then every
// line feed that follows a kept one. Removing them one by one costs time
// quadratic in the text's length.
int32_t CleanVerseText(char *pszText) {
    int32_t nLines = 0;
    char *pchRead = pszText, *pchWrite = pszText;
    for (;;) {
        char c = *pchRead;
        if (c != '\r' && c != '\n' && c != 0) {
            // A run of ordinary bytes moves in one piece.
            size_t cchRun = strcspn(pchRead, "\r\n");
            if (pchWrite != pchRead)
                memmove(pchWrite, pchRead, cchRun);
            pchWrite += cchRun;
            pchRead += cchRun;
            continue;
        }
        if (c == 0)
            break;
        pchRead++;
        if (c == '\n' && pchWrite != pszText && pchWrite[-1] != '\n') {
            *pchWrite++ = '\n';
            nLines++;
        }
    }
    *pchWrite = 0;
    // The last line needs no line break after it; an empty text is one line.
    if (pchWrite == pszText || pchWrite[-1] != '\n')
        nLines++;
    return nLines;
}

static int ishex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
           (c >= 'A' && c <= 'F');
}

static int hexvalue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Whether pch (at an 'x' or 'u' after a backslash) begins an escape the
// script accepts: \xHH, \uHHHH or \u{H...} up to 10FFFF.
static int GoodHexEscape(const char *pch, size_t cch) {
    if (pch[0] == 'x')
        return cch >= 3 && ishex(pch[1]) && ishex(pch[2]);
    if (cch >= 5 && ishex(pch[1]) && ishex(pch[2]) && ishex(pch[3]) &&
        ishex(pch[4]))
        return 1;
    if (cch < 4 || pch[1] != '{')
        return 0;
    size_t i = 2;
    long value = 0;
    for (; i < cch && ishex(pch[i]); i++) {
        value = value * 16 + hexvalue(pch[i]);
        if (value > 0x10FFFF)
            return 0;
    }
    return i > 2 && i < cch && pch[i] == '}';
}

static int IsScriptEnd(const char *pch, size_t cch) {
    static const char kEnd[] = "</script";
    if (cch < sizeof kEnd - 1)
        return 0;
    for (size_t i = 0; i < sizeof kEnd - 1; i++) {
        char c = pch[i];
        if (c >= 'A' && c <= 'Z')
            c |= 0x20;
        if (c != kEnd[i])
            return 0;
    }
    return 1;
}

// Appends cb bytes to the escaped line unless that would pass cbMax.
static int Put(char *pszOut, size_t *pn, size_t cbMax, const char *pch,
               size_t cb) {
    if (cb > cbMax - *pn)
        return 0;
    if (pszOut)
        memcpy(pszOut + *pn, pch, cb);
    *pn += cb;
    return 1;
}

// A backslash goes before every quote character. Beyond that, the user's
// backslashes stay as typed (so a typed \n still breaks the poem's line),
// except where the script would read them as the end of the string, as a
// broken escape, or as a swallowed line break: then the unpaired last one of
// a run is doubled. "</script" would end the script element: it is written
// "<\/script", which the script reads the same.
// Writes at most cbMax bytes to pszOut (none when it is null); returns the
// escaped length, or cbMax + 1 as soon as the line is known to be longer.
static size_t EscapeInto(const char *pch, size_t cch, char *pszOut,
                         size_t cbMax) {
    size_t n = 0, i = 0;
    while (i < cch) {
        // pch[cch] is the line's end, a line feed or the text's zero byte,
        // so the scan stops there at the latest.
        size_t iRun = i;
        i += strcspn(pch + i, "\\'\"<\n");
        if (i > cch)
            i = cch;
        int ok = Put(pszOut, &n, cbMax, pch + iRun, i - iRun);
        if (ok && i < cch) {
            char c = pch[i];
            if (c == '\\') {
                size_t run = 1;
                while (i + run < cch && pch[i + run] == '\\')
                    run++;
                ok = Put(pszOut, &n, cbMax, pch + i, run);
                i += run;
                char next = i < cch ? pch[i] : 0;
                if (ok && run % 2 == 1 &&
                    (next == 0 || next == '\'' || next == '"' ||
                     ((next == 'x' || next == 'u') &&
                      !GoodHexEscape(pch + i, cch - i))))
                    ok = Put(pszOut, &n, cbMax, "\\", 1);
            } else if (c == '\'' || c == '"') {
                char quoted[2] = {'\\', c};
                ok = Put(pszOut, &n, cbMax, quoted, 2);
                i++;
            } else if (IsScriptEnd(pch + i, cch - i)) {
                ok = Put(pszOut, &n, cbMax, "<\\/", 3);
                i += 2;
            } else {
                ok = Put(pszOut, &n, cbMax, "<", 1);
                i++;
            }
        }
        if (!ok)
            return cbMax + 1;
    }
    return n;
}

size_t EscapeVerseLine(const char *pch, size_t cch, char *pszOut) {
    return EscapeInto(pch, cch, pszOut, (size_t)-1 - 1);
}

int32_t BuildVerseTable(char *pszText, VerseTable table, int32_t *pnLongLine) {
    int32_t nLines = CleanVerseText(pszText);
    *pnLongLine = 0;
    if (nLines > VERSE_SLOTS)
        return 0;

    // Each line is escaped into its slot with the slot's room as the limit,
    // so nothing is ever written past a slot.
    const char *pch = pszText;
    for (int32_t k = 1; k <= nLines; k++) {
        size_t cch = strcspn(pch, "\n");
        char *pszSlot = table[k - 1];
        size_t cb = EscapeInto(pch, cch, pszSlot, VERSE_MAX_BYTES);
        if (cb > VERSE_MAX_BYTES) {
            *pnLongLine = k;
            return 0;
        }
        pszSlot[cb] = 0;
        pch += cch + 1;
    }
    return nLines;
}

void VerseFaultMessage(int32_t nLongLine, char *pszOut, size_t cbOut) {
    if (nLongLine == 0)
        snprintf(pszOut, cbOut,
                 "Too many lines: a poem can hold at most %d.", VERSE_SLOTS);
    else
        snprintf(pszOut, cbOut,
                 "Line %d is too long: a line can hold at most %d bytes.",
                 (int)nLongLine, VERSE_MAX_BYTES);
}
