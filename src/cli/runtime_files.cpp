#include "runtime_files.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#define MakeDir(psz) _mkdir(psz)
#else
#define MakeDir(psz) mkdir(psz, 0777)
#endif

enum { FILE_ABSENT, FILE_SAME, FILE_DIFFERS, FILE_ERROR };

// "scripts" in the folder of pszPage, followed by "/" and pszName when given.
static char *ScriptsPath(const char *pszPage, const char *pszName) {
    const char *pszEnd = strrchr(pszPage, '/');
#ifdef _WIN32
    const char *pszBack = strrchr(pszPage, '\\');
    if (pszBack && (!pszEnd || pszBack > pszEnd))
        pszEnd = pszBack;
    if (!pszEnd && pszPage[0] && pszPage[1] == ':')
        pszEnd = pszPage + 1;
#endif
    size_t cchDir = pszEnd ? (size_t)(pszEnd - pszPage) + 1 : 0;
    size_t cchName = pszName ? strlen(pszName) + 1 : 0;
    char *psz = (char *)malloc(cchDir + sizeof "scripts" + cchName);
    if (!psz)
        return NULL;
    memcpy(psz, pszPage, cchDir);
    strcpy(psz + cchDir, "scripts");
    if (pszName) {
#ifdef _WIN32
        strcat(psz, "\\");
#else
        strcat(psz, "/");
#endif
        strcat(psz, pszName);
    }
    return psz;
}

static int CompareFile(const char *pszPath, const unsigned char *pb,
                       size_t cb) {
    struct stat st;
    if (stat(pszPath, &st) != 0)
        return errno == ENOENT ? FILE_ABSENT : FILE_ERROR;
    if (!S_ISREG(st.st_mode) || (size_t)st.st_size != cb)
        return FILE_DIFFERS;
    FILE *f = fopen(pszPath, "rb");
    if (!f)
        return FILE_ERROR;
    int result = FILE_SAME;
    unsigned char rgb[4096];
    size_t ib = 0, cbRead;
    while ((cbRead = fread(rgb, 1, sizeof rgb, f)) > 0) {
        if (ib + cbRead > cb || memcmp(rgb, pb + ib, cbRead) != 0) {
            result = FILE_DIFFERS;
            break;
        }
        ib += cbRead;
    }
    if (result == FILE_SAME && (ferror(f) || ib != cb))
        result = ferror(f) ? FILE_ERROR : FILE_DIFFERS;
    fclose(f);
    return result;
}

static int WriteWholeFile(const char *pszPath, const unsigned char *pb,
                          size_t cb) {
    FILE *f = fopen(pszPath, "wb");
    if (!f)
        return 0;
    int ok = fwrite(pb, 1, cb, f) == cb;
    return (fclose(f) == 0) && ok;
}

int PlaceRuntimeScripts(const char *pszPage, int fWrite, char *pszMsg,
                        size_t cbMsg) {
    int ok = 0;
    char *pszPath = NULL;
    char *pszDir = ScriptsPath(pszPage, NULL);
    struct stat st;
    if (!pszDir) {
        snprintf(pszMsg, cbMsg, "%s", strerror(ENOMEM));
        goto done;
    }
    if (stat(pszDir, &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            snprintf(pszMsg, cbMsg,
                     "%s is in the way of the scripts folder: nothing written",
                     pszDir);
            goto done;
        }
    } else if (errno != ENOENT) {
        snprintf(pszMsg, cbMsg, "cannot read %s: %s", pszDir, strerror(errno));
        goto done;
    } else if (fWrite && MakeDir(pszDir) != 0 && errno != EEXIST) {
        snprintf(pszMsg, cbMsg, "cannot create %s: %s", pszDir,
                 strerror(errno));
        goto done;
    }
    for (int i = 0; i < g_cRuntimeFiles; i++) {
        const RuntimeFile *pFile = &g_rgRuntimeFiles[i];
        pszPath = ScriptsPath(pszPage, pFile->pszName);
        if (!pszPath) {
            snprintf(pszMsg, cbMsg, "%s", strerror(ENOMEM));
            goto done;
        }
        int state = CompareFile(pszPath, pFile->pb, pFile->cb);
        if (state == FILE_DIFFERS) {
            snprintf(pszMsg, cbMsg,
                     "%s already exists and differs from this program's "
                     "runtime: nothing written (remove it, or write the page "
                     "in another folder)",
                     pszPath);
            goto done;
        }
        if (state == FILE_ERROR) {
            snprintf(pszMsg, cbMsg, "cannot read %s: %s", pszPath,
                     strerror(errno));
            goto done;
        }
        if (state == FILE_ABSENT && fWrite &&
            !WriteWholeFile(pszPath, pFile->pb, pFile->cb)) {
            snprintf(pszMsg, cbMsg, "cannot write %s: %s", pszPath,
                     strerror(errno));
            goto done;
        }
        free(pszPath);
        pszPath = NULL;
    }
    ok = 1;
done:
    free(pszPath);
    free(pszDir);
    return ok;
}
