// tolvane-page: the poem command without the window, for scripts. It builds
// the page exactly as the first poem command of a run of the program would,
// and writes each file whole or not at all, as the program's save does.
#include "../poem/core/verse.h"
#include "platform.h"
#include "runtime_files.h"
#include "text_input.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <signal.h>
#endif

static const char kUsage[] =
    "usage: tolvane-page [--with-scripts] [--encoding=ENCODING] INPUT OUTPUT\n"
    "       tolvane-page --help\n"
    "  Turns the verse lines in INPUT into a poem page written to OUTPUT;\n"
    "  '-' is standard input or standard output. The text ends at its first\n"
    "  zero byte. The page is written in Windows-1252.\n"
    "\n"
    "  --with-scripts         also write the page's runtime into the folder\n"
    "                         scripts/ beside OUTPUT\n"
    "  --encoding=utf-8       INPUT is UTF-8: convert it to Windows-1252\n"
    "  --encoding=windows-1252\n"
    "                         INPUT is Windows-1252 (the default): take its\n"
    "                         bytes as they are, with no warning\n"
    "  --help                 show this text\n";

static const char kUtf8Warning[] =
    "tolvane-page: warning: %s looks like UTF-8; the page takes its bytes as "
    "Windows-1252 characters. Use --encoding=utf-8 to convert it.\n";

enum { OUTPUT_STREAM, OUTPUT_FILE };

typedef struct WholeFile {
    const char *pszTarget;
    const void *pb;
    size_t cb;
    char *pszTemp;
} WholeFile;

// How the page reaches OUTPUT: as a stream (standard output, a device, a
// FIFO) or as a file written whole. Refuses what it must not write over.
static int LookAtOutput(const char *pszOut, int fWithScripts, int *pHow,
                        char *pszMsg, size_t cbMsg) {
    char szWhy[256];
    *pHow = OUTPUT_FILE;
    if (strcmp(pszOut, "-") == 0) {
        *pHow = OUTPUT_STREAM;
        return 1;
    }
    if (fWithScripts && IsNamed(pszOut, "scripts")) {
        snprintf(pszMsg, cbMsg,
                 "%s would be the scripts folder itself: nothing written",
                 pszOut);
        return 0;
    }
    switch (GetPathKind(pszOut, szWhy, sizeof szWhy)) {
    case PATH_ERROR:
        snprintf(pszMsg, cbMsg, "cannot write %s: %s: nothing written", pszOut,
                 szWhy);
        return 0;
    case PATH_FOLDER:
        snprintf(pszMsg, cbMsg, "%s is a folder: nothing written", pszOut);
        return 0;
    case PATH_STREAM:
        *pHow = OUTPUT_STREAM;
        return 1;
    case PATH_LINK:
        // /dev/stdout and the like are links to a stream; a link to a file
        // would be written through, or replaced by the page.
        if (GetLinkTargetKind(pszOut) == PATH_STREAM) {
            *pHow = OUTPUT_STREAM;
            return 1;
        }
        snprintf(pszMsg, cbMsg,
                 "%s is a symbolic link: nothing written (the page is never "
                 "written through one)",
                 pszOut);
        return 0;
    }
    return 1;
}

static int WriteStream(const char *pszOut, const char *pch, size_t cb) {
    FILE *f = strcmp(pszOut, "-") == 0 ? stdout : fopen(pszOut, "wb");
    if (!f)
        return 0;
    int ok = fwrite(pch, 1, cb, f) == cb;
    int err = errno;
    ok = (f == stdout ? fflush(f) == 0 : fclose(f) == 0) && ok;
    if (!ok && errno == 0)
        errno = err ? err : EIO;
    return ok;
}

// Every file goes to a new file beside its target first, and only once all
// of them are on the disk do they take their targets' places, the page
// last. Any failure removes what this run made, so the disk is as it was.
// The runtime files written were absent before, so the undoing of one that
// already took its place is its removal.
static int WriteWholeFiles(WholeFile *rgFile, int cFile, int iFolderFirst,
                           const char *pszMakeFolder, char *pszMsg,
                           size_t cbMsg) {
    char szWhy[256];
    int cTemp = 0, iPlaced = cFile, fFolderMade = 0;
    for (; cTemp < cFile; cTemp++) {
        WholeFile *pFile = &rgFile[cTemp];
        // The folder is made just before the first file that goes into it.
        if (cTemp == iFolderFirst && pszMakeFolder) {
            if (!MakeFolder(pszMakeFolder, szWhy, sizeof szWhy)) {
                snprintf(pszMsg, cbMsg, "cannot create %s: %s: nothing written",
                         pszMakeFolder, szWhy);
                goto undo;
            }
            fFolderMade = 1;
        }
        pFile->pszTemp = WriteFileBeside(pFile->pszTarget, pFile->pb, pFile->cb,
                                         szWhy, sizeof szWhy);
        if (!pFile->pszTemp) {
            snprintf(pszMsg, cbMsg, "cannot write %s: %s: nothing written",
                     pFile->pszTarget, szWhy);
            goto undo;
        }
    }
    while (iPlaced > 0) {
        WholeFile *pFile = &rgFile[iPlaced - 1];
        if (!ReplaceFileWith(pFile->pszTarget, pFile->pszTemp, szWhy,
                             sizeof szWhy)) {
            snprintf(pszMsg, cbMsg, "cannot write %s: %s: nothing written",
                     pFile->pszTarget, szWhy);
            goto undo;
        }
        free(pFile->pszTemp);
        pFile->pszTemp = NULL;
        iPlaced--;
    }
    return 1;
undo:
    for (int i = 0; i < cTemp; i++) {
        if (rgFile[i].pszTemp) {
            RemoveFile(rgFile[i].pszTemp);
            free(rgFile[i].pszTemp);
            rgFile[i].pszTemp = NULL;
        }
    }
    for (int i = iPlaced; i < cFile; i++)
        RemoveFile(rgFile[i].pszTarget);
    if (fFolderMade)
        RemoveEmptyFolder(pszMakeFolder);
    return 0;
}

// Writes the page to OUTPUT and, with the plan, the runtime beside it.
static int WritePage(const char *pszOut, int how, const char *pszPage,
                     size_t cbPage, RuntimePlan *pPlan, char *pszMsg,
                     size_t cbMsg) {
    int cFile = 0, ok = 0;
    WholeFile *rgFile =
        (WholeFile *)calloc((size_t)g_cRuntimeFiles + 1, sizeof(WholeFile));
    if (!rgFile) {
        snprintf(pszMsg, cbMsg, "%s", strerror(ENOMEM));
        return 0;
    }
    if (how == OUTPUT_FILE) {
        rgFile[cFile].pszTarget = pszOut;
        rgFile[cFile].pb = pszPage;
        rgFile[cFile].cb = cbPage;
        cFile++;
    }
    for (int i = 0; pPlan && i < g_cRuntimeFiles; i++) {
        if (pPlan->rgpszPath[i]) {
            rgFile[cFile].pszTarget = pPlan->rgpszPath[i];
            rgFile[cFile].pb = g_rgRuntimeFiles[i].pb;
            rgFile[cFile].cb = g_rgRuntimeFiles[i].cb;
            cFile++;
        }
    }
    if (cFile > 0 &&
        !WriteWholeFiles(rgFile, cFile, how == OUTPUT_FILE ? 1 : 0,
                         pPlan && pPlan->fMakeFolder ? pPlan->pszFolder : NULL,
                         pszMsg, cbMsg))
        goto done;
    if (how == OUTPUT_STREAM && !WriteStream(pszOut, pszPage, cbPage)) {
        snprintf(pszMsg, cbMsg, "cannot write %s: %s",
                 strcmp(pszOut, "-") == 0 ? "standard output" : pszOut,
                 strerror(errno));
        goto done;
    }
    ok = 1;
done:
    free(rgFile);
    return ok;
}

static int Usage(FILE *f, int code) {
    fputs(kUsage, f);
    return code;
}

int main(int argc, char **argv) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A reader that goes away is a failed write, reported as such.
    signal(SIGPIPE, SIG_IGN);
#endif
    int fWithScripts = 0, encoding = ENCODING_UNSAID, cName = 0;
    const char *rgpszName[2] = {NULL, NULL};
    int fOptions = 1;
    for (int i = 1; i < argc; i++) {
        const char *pszArg = argv[i];
        if (fOptions && strcmp(pszArg, "--") == 0) {
            fOptions = 0;
        } else if (fOptions && strcmp(pszArg, "--help") == 0) {
            return Usage(stdout, 0);
        } else if (fOptions && strcmp(pszArg, "--with-scripts") == 0) {
            fWithScripts = 1;
        } else if (fOptions && strncmp(pszArg, "--encoding=", 11) == 0) {
            const char *pszName = pszArg + 11;
            if (strcmp(pszName, "utf-8") == 0 || strcmp(pszName, "UTF-8") == 0)
                encoding = ENCODING_UTF8;
            else if (strcmp(pszName, "windows-1252") == 0 ||
                     strcmp(pszName, "Windows-1252") == 0)
                encoding = ENCODING_WINDOWS_1252;
            else {
                fprintf(stderr, "tolvane-page: unknown encoding %s\n", pszName);
                return Usage(stderr, 2);
            }
        } else if (fOptions && pszArg[0] == '-' && pszArg[1] == '-') {
            fprintf(stderr, "tolvane-page: unknown option %s\n", pszArg);
            return Usage(stderr, 2);
        } else if (cName < 2) {
            rgpszName[cName++] = pszArg;
        } else {
            return Usage(stderr, 2);
        }
    }
    if (cName != 2 || (fWithScripts && strcmp(rgpszName[1], "-") == 0))
        return Usage(stderr, 2);
    const char *pszIn = rgpszName[0], *pszOut = rgpszName[1];

    int status = 1, how, fLooksUtf8 = 0, fEmpty = 0;
    char szMsg[4096];
    char *pszPage = NULL;
    RuntimePlan plan;
    memset(&plan, 0, sizeof plan);
    char *pszText = ReadVerseText(pszIn, encoding, &fLooksUtf8, &fEmpty, szMsg,
                                  sizeof szMsg);
    if (!pszText) {
        fprintf(stderr, "tolvane-page: %s\n", szMsg);
        return 1;
    }
    if (fLooksUtf8 && encoding == ENCODING_UNSAID)
        fprintf(stderr, kUtf8Warning, pszIn);
    if (fEmpty) {
        free(pszText);
        fprintf(stderr, "tolvane-page: %s holds no text: nothing written\n",
                pszIn);
        return 1;
    }

    static VerseTable table;
    static VerseLengths lengths;
    size_t cbPage;
    int32_t n = PreparePoemPage(pszText, strlen(pszText), table, lengths,
                                &cbPage, szMsg, sizeof szMsg);
    free(pszText);
    if (n == 0)
        goto failed;
    // Every refusal comes before the first byte is written.
    if (!LookAtOutput(pszOut, fWithScripts, &how, szMsg, sizeof szMsg))
        goto failed;
    if (fWithScripts && !PlanRuntimeScripts(pszOut, &plan, szMsg, sizeof szMsg))
        goto failed;
    pszPage = (char *)calloc(cbPage + 1, 1);
    if (!pszPage) {
        snprintf(szMsg, sizeof szMsg, "%s", strerror(ENOMEM));
        goto failed;
    }
    DrawPoemPage(pszPage, table, lengths, n);
    if (!WritePage(pszOut, how, pszPage, cbPage, fWithScripts ? &plan : NULL,
                   szMsg, sizeof szMsg))
        goto failed;
    status = 0;
    goto done;
failed:
    fprintf(stderr, "tolvane-page: %s\n", szMsg);
done:
    FreeRuntimePlan(&plan);
    free(pszPage);
    return status;
}
