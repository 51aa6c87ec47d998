// tolvane-page: the poem command without the window, for scripts. It builds
// the page exactly as the first poem command of a run of the program would.
#include "../poem/core/verse.h"
#include "runtime_files.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

static const char kUsage[] =
    "usage: tolvane-page [--with-scripts] INPUT OUTPUT\n"
    "  Turns the verse lines in INPUT into a poem page written to OUTPUT;\n"
    "  '-' is standard input or standard output. --with-scripts also writes\n"
    "  the page's runtime into the folder scripts/ beside OUTPUT.\n";

// Reads the whole input; the text is what an editor would hold, so it ends
// at the first zero byte. Returns null with errno set on failure.
static char *ReadInput(const char *pszPath) {
    FILE *f = strcmp(pszPath, "-") == 0 ? stdin : fopen(pszPath, "rb");
    if (!f)
        return NULL;
    size_t cb = 0, cbRoom = 65536;
    char *pch = (char *)malloc(cbRoom + 1);
    while (pch) {
        cb += fread(pch + cb, 1, cbRoom - cb, f);
        if (cb < cbRoom)
            break;
        char *pchMore = (char *)realloc(pch, cbRoom * 2 + 1);
        if (!pchMore) {
            free(pch);
            pch = NULL;
            errno = ENOMEM;
            break;
        }
        pch = pchMore;
        cbRoom *= 2;
    }
    int failed = pch == NULL || ferror(f);
    int err = errno;
    if (f != stdin)
        fclose(f);
    if (failed) {
        free(pch);
        errno = err ? err : EIO;
        return NULL;
    }
    pch[cb] = 0;
    return pch;
}

static int WriteOutput(const char *pszPath, const char *pch, size_t cb) {
    FILE *f = strcmp(pszPath, "-") == 0 ? stdout : fopen(pszPath, "wb");
    if (!f)
        return 0;
    int ok = fwrite(pch, 1, cb, f) == cb;
    ok = (f == stdout ? fflush(f) == 0 : fclose(f) == 0) && ok;
    return ok;
}

int main(int argc, char **argv) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int iArg = 1, fWithScripts = 0;
    if (iArg < argc && strcmp(argv[iArg], "--with-scripts") == 0) {
        fWithScripts = 1;
        iArg++;
    }
    if (argc - iArg != 2 ||
        (fWithScripts && strcmp(argv[iArg + 1], "-") == 0)) {
        fputs(kUsage, stderr);
        return 2;
    }
    const char *pszIn = argv[iArg], *pszOut = argv[iArg + 1];
    char szScriptsMsg[4096];

    char *pszText = ReadInput(pszIn);
    if (!pszText) {
        fprintf(stderr, "tolvane-page: cannot read %s: %s\n", pszIn,
                strerror(errno));
        return 1;
    }
    if (!pszText[0]) {
        free(pszText);
        fprintf(stderr, "tolvane-page: %s holds no text: nothing written\n",
                pszIn);
        return 1;
    }

    static VerseTable table;
    static VerseLengths lengths;
    char szMsg[96];
    size_t cbPage;
    int32_t n = PreparePoemPage(pszText, strlen(pszText), table, lengths,
                                &cbPage, szMsg, sizeof szMsg);
    free(pszText);
    if (n == 0) {
        fprintf(stderr, "tolvane-page: %s\n", szMsg);
        return 1;
    }
    char *pszPage = (char *)calloc(cbPage + 1, 1);
    if (!pszPage) {
        fprintf(stderr, "tolvane-page: %s\n", strerror(ENOMEM));
        return 1;
    }
    // A runtime file in the way stops the run before anything is written.
    if (fWithScripts &&
        !PlaceRuntimeScripts(pszOut, 0, szScriptsMsg, sizeof szScriptsMsg)) {
        free(pszPage);
        fprintf(stderr, "tolvane-page: %s\n", szScriptsMsg);
        return 1;
    }
    DrawPoemPage(pszPage, table, lengths, n);
    int ok = WriteOutput(pszOut, pszPage, cbPage);
    free(pszPage);
    if (!ok) {
        fprintf(stderr, "tolvane-page: cannot write %s: %s\n", pszOut,
                strerror(errno));
        return 1;
    }
    if (fWithScripts &&
        !PlaceRuntimeScripts(pszOut, 1, szScriptsMsg, sizeof szScriptsMsg)) {
        fprintf(stderr, "tolvane-page: %s\n", szScriptsMsg);
        return 1;
    }
    return 0;
}
