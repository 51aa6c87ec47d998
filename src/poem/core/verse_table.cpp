// Turns the editor text into the verse table: the cleaning, the limits and
// the escaping that lets each line stand in a string of the page's script.
#include "verse.h"

#include <stdio.h>
#include <string.h>

// The longest a line can grow when escaped: every byte a quote mark.
#define ESCAPED_MAX (2 * VERSE_MAX_BYTES)

static int ishex(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
           (c >= 'A' && c <= 'F');
}

static int hexvalue(int c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Whether psz (at an 'x' or 'u' after a backslash) begins an escape the
// script accepts: \xHH, \uHHHH or \u{H...} up to 10FFFF.
static int GoodHexEscape(const char *psz) {
    if (psz[0] == 'x')
        return ishex(psz[1]) && ishex(psz[2]);
    if (psz[1] != '{')
        return ishex(psz[1]) && ishex(psz[2]) && ishex(psz[3]) && ishex(psz[4]);
    long value = 0;
    size_t i = 2;
    for (; ishex(psz[i]); i++) {
        value = value * 16 + hexvalue(psz[i]);
        if (value > 0x10FFFF)
            return 0;
    }
    return i > 2 && psz[i] == '}';
}

// Whether psz (at a '<') begins "</script" in any case.
static int IsScriptEnd(const char *psz) {
    static const char kEnd[] = "</script";
    for (size_t i = 0; i < sizeof kEnd - 1; i++) {
        int c = (unsigned char)psz[i];
        if (c >= 'A' && c <= 'Z')
            c |= 0x20;
        if (c != kEnd[i])
            return 0;
    }
    return 1;
}

// A backslash goes before every quote character. Beyond that, the user's
// backslashes stay as typed (so a typed \n still breaks the poem's line),
// except where the script would read them as the end of the string, as a
// broken escape, or as a swallowed line break: then the unpaired last one of
// a run is doubled. "</script" would end the script element: it is written
// "<\/script", which the script reads the same.
// Escapes the zero-terminated line into pszOut, which holds ESCAPED_MAX
// bytes; returns the escaped length.
static size_t EscapeLine(const char *pszLine, char *pszOut) {
    const char *pch = pszLine;
    size_t n = 0;
    for (;;) {
        size_t cchRun = strcspn(pch, "\"'\\<");
        memcpy(pszOut + n, pch, cchRun);
        n += cchRun;
        pch += cchRun;
        char c = *pch;
        if (c == 0)
            return n;
        if (c == '\'' || c == '"') {
            pszOut[n++] = '\\';
            pszOut[n++] = c;
            pch++;
        } else if (c == '\\') {
            size_t run = strspn(pch, "\\");
            char next = pch[run];
            int fDouble =
                run % 2 == 1 &&
                (next == 0 || next == '\'' || next == '"' ||
                 ((next == 'x' || next == 'u') && !GoodHexEscape(pch + run)));
            memset(pszOut + n, '\\', run + fDouble);
            n += run + fDouble;
            pch += run;
        } else if (IsScriptEnd(pch)) {
            memcpy(pszOut + n, "<\\/", 3);
            n += 3;
            pch += 2;
        } else {
            pszOut[n++] = c;
            pch++;
        }
    }
}

// Copies the bytes of [pch, pchEnd) that are not carriage returns into
// pszLine, at most VERSE_SLOT_SIZE of them, and ends the copy with a zero;
// returns how many it copied, so a line too long for a slot gives
// VERSE_SLOT_SIZE. Each return is found by memchr, so the time is linear.
static size_t TakeLine(const char *pch, const char *pchEnd, char *pszLine) {
    size_t cch = 0;
    while (pch < pchEnd && cch < VERSE_SLOT_SIZE) {
        const char *pchCr =
            (const char *)memchr(pch, '\r', (size_t)(pchEnd - pch));
        size_t cchRun = (size_t)((pchCr ? pchCr : pchEnd) - pch);
        if (cchRun > VERSE_SLOT_SIZE - cch)
            cchRun = VERSE_SLOT_SIZE - cch;
        memcpy(pszLine + cch, pch, cchRun);
        cch += cchRun;
        pch = pchCr ? pchCr + 1 : pchEnd;
    }
    pszLine[cch] = 0;
    return cch;
}

// One pass over the text, a line at a time: each line is taken without its
// carriage returns, dropped when nothing is left of it, else escaped into
// its slot. After a line too long for its slot the rest is only counted,
// since too many lines is the reason given first.
int32_t BuildVerseTable(const char *pszText, size_t cchText, VerseTable table,
                        VerseLengths lengths, VerseFault *pFault) {
    const char *pch = pszText;
    const char *pchEnd = (const char *)memchr(pszText, 0, cchText);
    if (!pchEnd)
        pchEnd = pszText + cchText;
    char szLine[VERSE_SLOT_SIZE + 1];
    char szEscaped[ESCAPED_MAX];
    int32_t nLines = 0, nTextLine = 0;
    pFault->nLine = 0;
    pFault->cbEscaped = 0;
    while (pch < pchEnd) {
        const char *pchLf =
            (const char *)memchr(pch, '\n', (size_t)(pchEnd - pch));
        const char *pchLineEnd = pchLf ? pchLf : pchEnd;
        size_t cch = TakeLine(pch, pchLineEnd, szLine);
        pch = pchLf ? pchLf + 1 : pchEnd;
        nTextLine++;
        if (cch == 0)
            continue;
        if (nLines == VERSE_SLOTS) {
            pFault->nLine = 0;
            pFault->cbEscaped = 0;
            return 0;
        }
        nLines++;
        if (pFault->nLine)
            continue;
        if (cch > VERSE_MAX_BYTES) {
            pFault->nLine = nTextLine;
            continue;
        }
        size_t cb = EscapeLine(szLine, szEscaped);
        if (cb > VERSE_MAX_BYTES) {
            pFault->nLine = nTextLine;
            pFault->cbEscaped = (int32_t)cb;
            continue;
        }
        memcpy(table[nLines - 1], szEscaped, cb);
        table[nLines - 1][cb] = 0;
        lengths[nLines - 1] = (uint16_t)cb;
    }
    if (pFault->nLine)
        return 0;
    // A text with no line left is one empty line.
    if (nLines == 0) {
        table[0][0] = 0;
        lengths[0] = 0;
        nLines = 1;
    }
    return nLines;
}

void VerseFaultMessage(const VerseFault *pFault, char *pszOut, size_t cbOut) {
    if (pFault->nLine == 0)
        snprintf(pszOut, cbOut, "Too many lines: a poem can hold at most %d.",
                 VERSE_SLOTS);
    else if (pFault->cbEscaped == 0)
        snprintf(pszOut, cbOut,
                 "Line %d is too long: a line can hold at most %d bytes.",
                 (int)pFault->nLine, VERSE_MAX_BYTES);
    else
        snprintf(pszOut, cbOut,
                 "Line %d is too long: with its quote marks escaped it takes "
                 "%d bytes, and a line can hold at most %d bytes.",
                 (int)pFault->nLine, (int)pFault->cbEscaped, VERSE_MAX_BYTES);
}
