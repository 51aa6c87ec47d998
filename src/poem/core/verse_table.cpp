// Turns the editor text into the verse table: the cleaning, the limits and
// the escaping that lets each line stand in a string of the page's script.
#include "verse.h"

#include <stdio.h>
#include <string.h>

#if defined(__SSE2__) && !defined(VERSE_PORTABLE_SCAN)
#include <emmintrin.h>
#define VERSE_SSE2 1
#endif

// Bytes are scanned a block at a time: sixteen with SSE2, else the same
// masks are built byte by byte (the 32-bit Windows build has no SSE2 by
// default); runs of ordinary bytes go 32 at a time where the processor has
// AVX2. Tests build this file once more with VERSE_SSE2_ONLY and with
// VERSE_PORTABLE_SCAN to run the narrower ways here too.
#define BLOCK 16

enum {
    CLASS_LINE_END = 1,        // carriage return, line feed
    CLASS_STOP = 2,            // ends a run the escaping copies as it is
    CLASS_LINE_OR_TEXT_END = 4 // line feed, zero
};

static inline unsigned ByteClass(unsigned char c) {
    switch (c) {
    case 0:
        return CLASS_STOP | CLASS_LINE_OR_TEXT_END;
    case '\n':
        return CLASS_LINE_END | CLASS_STOP | CLASS_LINE_OR_TEXT_END;
    case '\r':
        return CLASS_LINE_END | CLASS_STOP;
    case '"':
    case '\'':
    case '<':
    case '\\':
        return CLASS_STOP;
    default:
        return 0;
    }
}

// Bit i is set where byte i of the block at pch is of the class.
static inline unsigned BlockMask(const char *pch, unsigned cls) {
#ifdef VERSE_SSE2
    __m128i b = _mm_loadu_si128((const __m128i *)pch);
    __m128i m;
    if (cls == CLASS_LINE_END) {
        m = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\r')),
                         _mm_cmpeq_epi8(b, _mm_set1_epi8('\n')));
    } else if (cls == CLASS_STOP) {
        // Zero, line feed and carriage return are the bytes up to 13 that
        // matter; any other byte that low only costs a turn of the slow path.
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(13)), b);
        __m128i quotes = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('"')),
                                      _mm_cmpeq_epi8(b, _mm_set1_epi8('\'')));
        __m128i markup = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('<')),
                                      _mm_cmpeq_epi8(b, _mm_set1_epi8('\\')));
        m = _mm_or_si128(low, _mm_or_si128(quotes, markup));
    } else {
        m = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_setzero_si128()),
                         _mm_cmpeq_epi8(b, _mm_set1_epi8('\n')));
    }
    return (unsigned)_mm_movemask_epi8(m);
#else
    unsigned mask = 0;
    for (unsigned i = 0; i < BLOCK; i++)
        if (ByteClass((unsigned char)pch[i]) & cls)
            mask |= 1u << i;
    return mask;
#endif
}

static inline unsigned FirstBit(unsigned mask) {
    return (unsigned)__builtin_ctz(mask);
}

// The first byte of the class in [pch, pchEnd), or pchEnd.
static const char *FindClass(const char *pch, const char *pchEnd,
                             unsigned cls) {
    for (; pchEnd - pch >= BLOCK; pch += BLOCK) {
        unsigned mask = BlockMask(pch, cls);
        if (mask)
            return pch + FirstBit(mask);
    }
    while (pch < pchEnd && !(ByteClass((unsigned char)*pch) & cls))
        pch++;
    return pch;
}

// The first byte not of the class in [pch, pchEnd), or pchEnd.
static const char *SkipClass(const char *pch, const char *pchEnd,
                             unsigned cls) {
    for (; pchEnd - pch >= BLOCK; pch += BLOCK) {
        unsigned mask = ~BlockMask(pch, cls) & ((1u << BLOCK) - 1);
        if (mask)
            return pch + FirstBit(mask);
    }
    while (pch < pchEnd && (ByteClass((unsigned char)*pch) & cls))
        pch++;
    return pch;
}

// Copies the ordinary bytes at pch to pszOut a block at a time, while a
// whole block fits in the cchLeft bytes left, and at most cbRoom bytes;
// returns how many it copied. Where the room takes a whole block, the block
// is stored whole, and what lies past its first stop is written over next.
typedef size_t (*CopyRunFn)(const char *pch, size_t cchLeft, char *pszOut,
                            size_t cbRoom);

// The end of a run in the last block that fits the room.
static size_t CopyRunEnd(const char *pch, char *pszOut, size_t cbRoom,
                         size_t cbBlock, unsigned stops) {
    size_t cb = stops ? FirstBit(stops) : cbBlock;
    if (cb > cbRoom)
        cb = cbRoom;
    memcpy(pszOut, pch, cb);
    return cb;
}

static size_t CopyRunByBlocks(const char *pch, size_t cchLeft, char *pszOut,
                              size_t cbRoom) {
    size_t n = 0;
    while (cchLeft - n >= BLOCK) {
        unsigned stops = BlockMask(pch + n, CLASS_STOP);
        if (cbRoom - n < BLOCK)
            return n +
                   CopyRunEnd(pch + n, pszOut + n, cbRoom - n, BLOCK, stops);
        memcpy(pszOut + n, pch + n, BLOCK);
        if (stops)
            return n + FirstBit(stops);
        n += BLOCK;
    }
    return n;
}

#if defined(VERSE_SSE2) && defined(__x86_64__) && defined(__GNUC__) &&         \
    !defined(VERSE_SSE2_ONLY)
#include <immintrin.h>
#define VERSE_AVX2 1

// The same with AVX2, 32 bytes at a time. The stops are found by their two
// halves: a table for the high half of each byte and one for the low half
// give bits that meet only for the bytes of the class.
__attribute__((target("avx2"))) static size_t
CopyRunAvx2(const char *pch, size_t cchLeft, char *pszOut, size_t cbRoom) {
    // Bit 1: 00 0A 0D; bit 2: 22 27; bit 4: 3C; bit 8: 5C.
    const __m256i lowBits =
        _mm256_setr_epi8(1, 0, 2, 0, 0, 0, 0, 2, 0, 0, 1, 0, 12, 1, 0, 0, 1, 0,
                         2, 0, 0, 0, 0, 2, 0, 0, 1, 0, 12, 1, 0, 0);
    const __m256i highBits =
        _mm256_setr_epi8(1, 0, 2, 4, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                         2, 4, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    size_t n = 0;
    while (cchLeft - n >= 32) {
        __m256i b = _mm256_loadu_si256((const __m256i *)(pch + n));
        __m256i low = _mm256_shuffle_epi8(lowBits, _mm256_and_si256(b, nibble));
        __m256i high = _mm256_shuffle_epi8(
            highBits, _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble));
        __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(low, high),
                                         _mm256_setzero_si256());
        unsigned stops = ~(unsigned)_mm256_movemask_epi8(none);
        if (cbRoom - n < 32)
            return n + CopyRunEnd(pch + n, pszOut + n, cbRoom - n, 32, stops);
        _mm256_storeu_si256((__m256i *)(pszOut + n), b);
        if (stops)
            return n + FirstBit(stops);
        n += 32;
    }
    return n + CopyRunByBlocks(pch + n, cchLeft - n, pszOut + n, cbRoom - n);
}
#endif

static CopyRunFn PickCopyRun(void) {
#ifdef VERSE_AVX2
    if (__builtin_cpu_supports("avx2"))
        return CopyRunAvx2;
#endif
    return CopyRunByBlocks;
}

void delchar(char *psz, int32_t i) {
    memmove(psz + i, psz + i + 1, strlen(psz + i + 1) + 1);
}

// The text is taken a window at a time: its zero is looked for in the window
// only, so the window is still in the cache when it is cleaned.
#define CLEAN_WINDOW 16384

// One compacting pass with exactly the result of removing, one character at
// a time, every carriage return, then the leading line feeds, then every
// line feed that follows a kept one: a run of line ends leaves one line feed
// if it holds one and follows a kept byte, and nothing otherwise. Runs of
// either kind go a block at a time.
int32_t CleanVerseText(char *pszText) {
    int32_t nLines = 0;
    char *pchWrite = pszText;
    const char *pch = pszText;
    int fInBreak = 0, fBreakHasLf = 0;
    for (;;) {
        size_t cchWindow = strnlen(pch, CLEAN_WINDOW);
        const char *pchEnd = pch + cchWindow;
        while (pch < pchEnd) {
            if (fInBreak) {
                const char *pchRun = pch;
                pch = SkipClass(pch, pchEnd, CLASS_LINE_END);
                // Mostly a CR LF or two: looked through here, not by a call.
                for (; !fBreakHasLf && pchRun < pch; pchRun++)
                    fBreakHasLf = *pchRun == '\n';
                if (pch == pchEnd)
                    break;
                if (fBreakHasLf && pchWrite != pszText) {
                    *pchWrite++ = '\n';
                    nLines++;
                }
                fInBreak = 0;
            }
            const char *pchRun = pch;
            pch = FindClass(pch, pchEnd, CLASS_LINE_END);
            size_t cchRun = pch - pchRun;
            if (pchWrite != pchRun)
                memmove(pchWrite, pchRun, cchRun);
            pchWrite += cchRun;
            if (pch < pchEnd) {
                fInBreak = 1;
                fBreakHasLf = 0;
            }
        }
        if (cchWindow < CLEAN_WINDOW)
            break;
    }
    if (fInBreak && fBreakHasLf && pchWrite != pszText) {
        *pchWrite++ = '\n';
        nLines++;
    }
    *pchWrite = 0;
    // The last line needs no line break after it; an empty text is one line.
    if (pchWrite == pszText || pchWrite[-1] != '\n')
        nLines++;
    return nLines;
}

static int ishex(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
           (c >= 'A' && c <= 'F');
}

static int hexvalue(int c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Byte j of the line at pch as the cleaned line holds it, where bytes 0 to
// j - 1 are ordinary ones: 0 past the line's end, or -1 where carriage
// returns inside the line stand in the way and only the cleaned copy tells.
static int Peek(const char *pch, const char *pchEnd, size_t j) {
    size_t cch = (size_t)(pchEnd - pch), i = j;
    while (i < cch && pch[i] == '\r')
        i++;
    if (i == cch || pch[i] == '\n' || pch[i] == 0)
        return 0;
    return i == j ? (unsigned char)pch[i] : -1;
}

// Whether pch (at an 'x' or 'u' after a backslash) begins an escape the
// script accepts: \xHH, \uHHHH or \u{H...} up to 10FFFF; -1 when a carriage
// return inside the line is in the way.
static int GoodHexEscape(const char *pch, const char *pchEnd) {
    int c = Peek(pch, pchEnd, 1);
    if (c < 0)
        return -1;
    if (pch[0] == 'x') {
        if (!ishex(c))
            return 0;
        c = Peek(pch, pchEnd, 2);
        return c < 0 ? -1 : ishex(c);
    }
    if (c == '{') {
        size_t i = 2;
        long value = 0;
        for (;; i++) {
            c = Peek(pch, pchEnd, i);
            if (c < 0)
                return -1;
            if (!ishex(c))
                break;
            value = value * 16 + hexvalue(c);
            if (value > 0x10FFFF)
                return 0;
        }
        return i > 2 && c == '}';
    }
    for (size_t i = 1; i <= 4; i++) {
        c = Peek(pch, pchEnd, i);
        if (c < 0)
            return -1;
        if (!ishex(c))
            return 0;
    }
    return 1;
}

// Whether pch (at a '<') begins "</script" in any case; -1 when a carriage
// return inside the line is in the way.
static int IsScriptEnd(const char *pch, const char *pchEnd) {
    static const char kEnd[] = "</script";
    for (size_t i = 0; i < sizeof kEnd - 1; i++) {
        int c = Peek(pch, pchEnd, i);
        if (c < 0)
            return -1;
        if (c >= 'A' && c <= 'Z')
            c |= 0x20;
        if (c != kEnd[i])
            return 0;
    }
    return 1;
}

enum { LINE_DONE, LINE_TOO_LONG, LINE_HAS_CR };

// A backslash goes before every quote character. Beyond that, the user's
// backslashes stay as typed (so a typed \n still breaks the poem's line),
// except where the script would read them as the end of the string, as a
// broken escape, or as a swallowed line break: then the unpaired last one of
// a run is doubled. "</script" would end the script element: it is written
// "<\/script", which the script reads the same.
// Escapes the line that starts at *ppch into pszSlot, at most
// VERSE_MAX_BYTES bytes, in one pass over its bytes; the line ends at a line
// feed, a zero byte, carriage returns before either, or pchEnd, and *ppch is
// left there. A line with a carriage return inside it is left to the caller,
// since what follows the return decides how the bytes before it are escaped.
static int EscapeLine(const char **ppch, const char *pchEnd, char *pszSlot,
                      size_t *pcb, CopyRunFn CopyRun) {
    const char *pch = *ppch;
    size_t n = 0;
    for (;;) {
        size_t cchRun = CopyRun(pch, (size_t)(pchEnd - pch), pszSlot + n,
                                VERSE_MAX_BYTES - n);
        n += cchRun;
        pch += cchRun;
        if (pch == pchEnd)
            break;
        unsigned char c = (unsigned char)*pch;
        if (!(ByteClass(c) & CLASS_STOP)) {
            if (n == VERSE_MAX_BYTES)
                return LINE_TOO_LONG;
            pszSlot[n++] = (char)c;
            pch++;
            continue;
        }
        if (c == '\n' || c == 0)
            break;
        if (c == '\r') {
            if (Peek(pch, pchEnd, 0) < 0)
                return LINE_HAS_CR;
            while (pch < pchEnd && *pch == '\r')
                pch++;
            break;
        }
        if (c == '\'' || c == '"') {
            if (VERSE_MAX_BYTES - n < 2)
                return LINE_TOO_LONG;
            pszSlot[n++] = '\\';
            pszSlot[n++] = (char)c;
            pch++;
        } else if (c == '\\') {
            size_t run = 1;
            while (pch + run < pchEnd && pch[run] == '\\')
                run++;
            int next = Peek(pch, pchEnd, run);
            if (next < 0)
                return LINE_HAS_CR;
            int fDouble = 0;
            if (run % 2 == 1) {
                if (next == 0 || next == '\'' || next == '"')
                    fDouble = 1;
                else if (next == 'x' || next == 'u') {
                    int good = GoodHexEscape(pch + run, pchEnd);
                    if (good < 0)
                        return LINE_HAS_CR;
                    fDouble = !good;
                }
            }
            if (VERSE_MAX_BYTES - n < run + fDouble)
                return LINE_TOO_LONG;
            memset(pszSlot + n, '\\', run + fDouble);
            n += run + fDouble;
            pch += run;
        } else {
            int end = IsScriptEnd(pch, pchEnd);
            if (end < 0)
                return LINE_HAS_CR;
            if (VERSE_MAX_BYTES - n < (end ? 3u : 1u))
                return LINE_TOO_LONG;
            pszSlot[n++] = '<';
            if (end) {
                pszSlot[n++] = '\\';
                pszSlot[n++] = '/';
                pch++;
            }
            pch++;
        }
    }
    *ppch = pch;
    *pcb = n;
    return LINE_DONE;
}

// The rare line with a carriage return inside: cleaned into a copy of its
// own first, then escaped from there. A line longer than a slot before
// escaping is too long after it.
static int EscapeLineWithReturns(const char **ppch, const char *pchEnd,
                                 char *pszSlot, size_t *pcb,
                                 CopyRunFn CopyRun) {
    char szClean[VERSE_SLOT_SIZE];
    size_t cch = 0;
    const char *pch = *ppch;
    for (; pch < pchEnd && *pch != '\n' && *pch != 0; pch++) {
        if (*pch == '\r')
            continue;
        if (cch == VERSE_MAX_BYTES) {
            *ppch = pch;
            return LINE_TOO_LONG;
        }
        szClean[cch++] = *pch;
    }
    *ppch = pch;
    const char *pchClean = szClean;
    return EscapeLine(&pchClean, szClean + cch, pszSlot, pcb, CopyRun);
}

// One pass over the text: runs of line ends are skipped, and each line's
// bytes go straight into its slot, escaped. After a line too long for its
// slot the rest is only counted, since too many lines is the reason given
// first.
int32_t BuildVerseTable(const char *pszText, size_t cchText, VerseTable table,
                        VerseLengths lengths, int32_t *pnLongLine) {
    const char *pch = pszText, *pchEnd = pszText + cchText;
    int32_t nLines = 0, nLongLine = 0;
    CopyRunFn CopyRun = PickCopyRun();
    *pnLongLine = 0;
    for (;;) {
        pch = SkipClass(pch, pchEnd, CLASS_LINE_END);
        if (pch == pchEnd || *pch == 0)
            break;
        if (nLines == VERSE_SLOTS)
            return 0;
        nLines++;
        if (nLongLine) {
            pch = FindClass(pch, pchEnd, CLASS_LINE_OR_TEXT_END);
            continue;
        }
        char *pszSlot = table[nLines - 1];
        const char *pchLine = pch;
        size_t cb = 0;
        int result = EscapeLine(&pch, pchEnd, pszSlot, &cb, CopyRun);
        if (result == LINE_HAS_CR) {
            pch = pchLine;
            result = EscapeLineWithReturns(&pch, pchEnd, pszSlot, &cb, CopyRun);
        }
        if (result == LINE_TOO_LONG) {
            nLongLine = nLines;
            pch = FindClass(pch, pchEnd, CLASS_LINE_OR_TEXT_END);
            continue;
        }
        pszSlot[cb] = 0;
        lengths[nLines - 1] = (uint16_t)cb;
    }
    if (nLongLine) {
        *pnLongLine = nLongLine;
        return 0;
    }
    // A text with no line left is one empty line.
    if (nLines == 0) {
        table[0][0] = 0;
        lengths[0] = 0;
        nLines = 1;
    }
    return nLines;
}

void VerseFaultMessage(int32_t nLongLine, char *pszOut, size_t cbOut) {
    if (nLongLine == 0)
        snprintf(pszOut, cbOut, "Too many lines: a poem can hold at most %d.",
                 VERSE_SLOTS);
    else
        snprintf(pszOut, cbOut,
                 "Line %d is too long: a line can hold at most %d bytes.",
                 (int)nLongLine, VERSE_MAX_BYTES);
}
