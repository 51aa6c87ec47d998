// The companion's input. Blocks are read into a small buffer and taken into
// the text in runs that end at an ASCII byte, which is never inside a UTF-8
// character; each run is converted when asked, then cleaned at once, and
// only what can still decide the outcome is kept. A text of blank lines thus
// takes no memory however long it is, and no input takes more than the
// largest table and a line.
#include "text_input.h"

#include "../poem/core/verse.h"
#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <io.h>
#define OpenForReading(psz) _open(psz, _O_RDONLY | _O_BINARY)
#define ReadSome(fd, pb, cb) _read(fd, pb, (unsigned)(cb))
#define CloseInput(fd) _close(fd)
#else
#include <unistd.h>
#define OpenForReading(psz) open(psz, O_RDONLY)
#define ReadSome(fd, pb, cb) read(fd, pb, cb)
#define CloseInput(fd) close(fd)
#endif

#define BLOCK_SIZE 65536

typedef struct TextReader {
    const char *pszPath;
    int encoding;
    char *pchText; // the cleaned text so far, zero-terminated
    size_t cbText, cbRoom;
    int fStart;              // no byte taken yet: a byte order mark may come
    int fAnyByte;            // a byte taken, even one the cleaning drops
    int fUtf8, fBeyondAscii; // the bytes so far, as they are
    long nLine, nColumn;     // where the next run starts
    size_t cLineFeeds;       // in the text kept
    size_t cbLastLine;       // the bytes kept of its last line
    int fDecided;            // more lines than a poem can hold
} TextReader;

// Room for cbMore bytes and a zero after the text; a text that grows takes
// half again its room, never double.
static int MakeRoom(TextReader *pReader, size_t cbMore) {
    size_t cbNeed = pReader->cbText + cbMore + 1;
    if (cbNeed <= pReader->cbRoom)
        return 1;
    size_t cbRoom = pReader->cbRoom + pReader->cbRoom / 2;
    if (cbRoom < cbNeed)
        cbRoom = cbNeed;
    char *pch = (char *)realloc(pReader->pchText, cbRoom);
    if (!pch)
        return 0;
    pReader->pchText = pch;
    pReader->cbRoom = cbRoom;
    return 1;
}

static int IsContinuationByte(char c) { return (c & 0xC0) == 0x80; }

// Moves the line and column on over cb bytes of UTF-8: a column is a
// character, as an editor counts it.
static void MovePlace(TextReader *pReader, const char *pch, size_t cb) {
    for (size_t i = 0; i < cb; i++) {
        if (pch[i] == '\n') {
            pReader->nLine++;
            pReader->nColumn = 1;
        } else if (!IsContinuationByte(pch[i])) {
            pReader->nColumn++;
        }
    }
}

static int Convert(TextReader *pReader, const char *pch, size_t cb,
                   size_t *pcbOut, char *pszMsg, size_t cbMsg) {
    size_t cbGood;
    long nCodePoint;
    long cbOut = Utf8ToWindows1252(pch, cb, pReader->pchText + pReader->cbText,
                                   &cbGood, &nCodePoint);
    if (cbOut < 0) {
        MovePlace(pReader, pch, cbGood);
        if (nCodePoint < 0)
            snprintf(pszMsg, cbMsg,
                     "%s, line %ld, column %ld: not UTF-8 (without "
                     "--encoding=utf-8 the bytes are taken as they are): "
                     "nothing written",
                     pReader->pszPath, pReader->nLine, pReader->nColumn);
        else
            snprintf(pszMsg, cbMsg,
                     "%s, line %ld, column %ld: U+%04lX has no Windows-1252 "
                     "form: nothing written",
                     pReader->pszPath, pReader->nLine, pReader->nColumn,
                     nCodePoint);
        return 0;
    }
    MovePlace(pReader, pch, cb);
    *pcbOut = (size_t)cbOut;
    return 1;
}

// Keeps of each new line of the text no more than a slot of the table takes
// and one byte: escaping only lengthens a line, so it is refused all the
// same. Once the text has more lines than the table has slots, nothing that
// follows can change the outcome, and the reading stops.
static void KeepWhatDecides(TextReader *pReader, size_t ibNew) {
    char *pch = pReader->pchText;
    size_t ibKept = ibNew;
    for (size_t ib = ibNew; ib < pReader->cbText; ib++) {
        if (pch[ib] == '\n') {
            pReader->cLineFeeds++;
            pReader->cbLastLine = 0;
        } else if (pReader->cbLastLine > VERSE_MAX_BYTES) {
            continue;
        } else {
            pReader->cbLastLine++;
        }
        pch[ibKept++] = pch[ib];
    }
    pch[ibKept] = 0;
    pReader->cbText = ibKept;
    pReader->fDecided = pReader->cLineFeeds > VERSE_SLOTS;
}

// Drops every carriage return, the leading line feeds and every line feed
// after another, in place.
static void CleanText(char *pszText) {
    char *pchWrite = pszText;
    for (const char *pch = pszText; *pch; pch++)
        if (*pch != '\r' &&
            (*pch != '\n' || (pchWrite != pszText && pchWrite[-1] != '\n')))
            *pchWrite++ = *pch;
    *pchWrite = 0;
}

// Takes a run of input into the text, converted, and cleans what it added
// together with the last line or two before it: the cleaning of a byte
// depends on nothing further back.
static int TakeRun(TextReader *pReader, const char *pch, size_t cb,
                   char *pszMsg, size_t cbMsg) {
    if (pReader->fStart && pReader->encoding == ENCODING_UTF8 && cb >= 3 &&
        memcmp(pch, "\xEF\xBB\xBF", 3) == 0) {
        pch += 3;
        cb -= 3;
    }
    pReader->fStart = 0;
    if (cb > 0)
        pReader->fAnyByte = 1;
    if (!MakeRoom(pReader, cb)) {
        snprintf(pszMsg, cbMsg, "cannot read %s: %s", pReader->pszPath,
                 strerror(ENOMEM));
        return 0;
    }
    size_t cbAdded = cb;
    if (pReader->encoding == ENCODING_UTF8) {
        if (!Convert(pReader, pch, cb, &cbAdded, pszMsg, cbMsg))
            return 0;
    } else {
        if (pReader->fUtf8) {
            int fBeyond = 0;
            for (size_t i = 0; i < cb && !fBeyond; i++)
                fBeyond = (unsigned char)pch[i] >= 0x80;
            if (fBeyond) {
                pReader->fBeyondAscii = 1;
                pReader->fUtf8 = IsUtf8(pch, cb);
            }
        }
        memcpy(pReader->pchText + pReader->cbText, pch, cb);
    }

    // A cleaned text never starts with a line feed nor holds two in a row,
    // so its last byte, or the two that end in a line feed, carry all that
    // the cleaning of the new bytes needs.
    char *pchText = pReader->pchText;
    size_t ibFrom = pReader->cbText;
    if (ibFrom > 0)
        ibFrom -= ibFrom >= 2 && pchText[ibFrom - 1] == '\n' ? 2 : 1;
    size_t ibNew = pReader->cbText;
    pchText[pReader->cbText + cbAdded] = 0;
    CleanText(pchText + ibFrom);
    pReader->cbText = ibFrom + strlen(pchText + ibFrom);
    KeepWhatDecides(pReader, ibNew);
    return 1;
}

static int ReadAll(TextReader *pReader, int fd, char *pszMsg, size_t cbMsg) {
    size_t cbRaw = 0, cbRawRoom = BLOCK_SIZE;
    char *pchRaw = (char *)malloc(cbRawRoom);
    int ok = 0;
    if (!pchRaw) {
        errno = ENOMEM;
        goto failed;
    }
    for (;;) {
        // Only a block without any ASCII byte in it makes the buffer grow.
        if (cbRaw == cbRawRoom) {
            size_t cbMore = cbRawRoom + cbRawRoom / 2;
            char *pch = (char *)realloc(pchRaw, cbMore);
            if (!pch) {
                errno = ENOMEM;
                goto failed;
            }
            pchRaw = pch;
            cbRawRoom = cbMore;
        }
        size_t cbWanted = cbRawRoom - cbRaw;
        if (cbWanted > 0x40000000)
            cbWanted = 0x40000000;
        long cbRead = (long)ReadSome(fd, pchRaw + cbRaw, cbWanted);
        if (cbRead < 0) {
            if (errno == EINTR)
                continue;
            goto failed;
        }
        // The text ends at its first zero byte: nothing after it is read.
        int fEnd = cbRead == 0;
        char *pchZero = (char *)memchr(pchRaw + cbRaw, 0, (size_t)cbRead);
        if (pchZero) {
            cbRead = pchZero - (pchRaw + cbRaw);
            fEnd = 1;
        }
        cbRaw += (size_t)cbRead;

        size_t cbRun = cbRaw;
        if (!fEnd)
            while (cbRun > 0 && (unsigned char)pchRaw[cbRun - 1] >= 0x80)
                cbRun--;
        if (cbRun > 0) {
            if (!TakeRun(pReader, pchRaw, cbRun, pszMsg, cbMsg))
                goto done;
            memmove(pchRaw, pchRaw + cbRun, cbRaw - cbRun);
            cbRaw -= cbRun;
        }
        if (fEnd || pReader->fDecided)
            break;
    }
    ok = 1;
    goto done;
failed:
    snprintf(pszMsg, cbMsg, "cannot read %s: %s", pReader->pszPath,
             strerror(errno));
done:
    free(pchRaw);
    return ok;
}

char *ReadVerseText(const char *pszPath, int encoding, int *pfLooksUtf8,
                    int *pfEmpty, char *pszMsg, size_t cbMsg) {
    TextReader reader;
    memset(&reader, 0, sizeof reader);
    reader.pszPath = pszPath;
    reader.encoding = encoding;
    reader.fStart = 1;
    reader.fUtf8 = 1;
    reader.nLine = 1;
    reader.nColumn = 1;

    int fStdin = strcmp(pszPath, "-") == 0;
    int fd = fStdin ? 0 : OpenForReading(pszPath);
    if (fd < 0) {
        snprintf(pszMsg, cbMsg, "cannot read %s: %s", pszPath, strerror(errno));
        return NULL;
    }
    int ok = ReadAll(&reader, fd, pszMsg, cbMsg);
    if (!fStdin)
        CloseInput(fd);
    if (ok && !MakeRoom(&reader, 0)) {
        snprintf(pszMsg, cbMsg, "cannot read %s: %s", pszPath,
                 strerror(ENOMEM));
        ok = 0;
    }
    if (!ok) {
        free(reader.pchText);
        return NULL;
    }
    reader.pchText[reader.cbText] = 0;
    // What is left of a long input of blank lines is small.
    char *pchFit = (char *)realloc(reader.pchText, reader.cbText + 1);
    *pfLooksUtf8 = reader.fUtf8 && reader.fBeyondAscii;
    *pfEmpty = !reader.fAnyByte;
    return pchFit ? pchFit : reader.pchText;
}
