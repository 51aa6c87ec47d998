#include "runtime_files.h"

#include "platform.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { FILE_SAME, FILE_DIFFERS, FILE_ERROR };

// "scripts" in the folder of pszPage, followed by the separator and pszName
// when given.
static char *ScriptsPath(const char *pszPage, const char *pszName) {
    size_t cchFolder = FolderLength(pszPage);
    size_t cchName = pszName ? strlen(pszName) + 1 : 0;
    char *psz = (char *)malloc(cchFolder + sizeof "scripts" + cchName);
    if (!psz)
        return NULL;
    memcpy(psz, pszPage, cchFolder);
    strcpy(psz + cchFolder, "scripts");
    if (pszName) {
        strcat(psz, PATH_SEPARATOR);
        strcat(psz, pszName);
    }
    return psz;
}

static int CompareFile(const char *pszPath, const unsigned char *pb,
                       size_t cb) {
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

// Whether the runtime file at pszPath may stay as it is (*pfWrite 0) or is
// absent (*pfWrite 1); otherwise it is in the way, and pszMsg says so.
static int LookAtFile(const char *pszPath, const RuntimeFile *pFile,
                      int *pfWrite, char *pszMsg, size_t cbMsg) {
    char szWhy[256];
    *pfWrite = 0;
    switch (GetPathKind(pszPath, szWhy, sizeof szWhy)) {
    case PATH_ABSENT:
        *pfWrite = 1;
        return 1;
    case PATH_ERROR:
        snprintf(pszMsg, cbMsg, "cannot read %s: %s", pszPath, szWhy);
        return 0;
    case PATH_LINK:
        // A link would take the runtime somewhere outside the folder.
        snprintf(pszMsg, cbMsg,
                 "%s is a symbolic link in the way of this program's "
                 "runtime: nothing written (remove it, or write the page in "
                 "another folder)",
                 pszPath);
        return 0;
    case PATH_FILE:
        switch (CompareFile(pszPath, pFile->pb, pFile->cb)) {
        case FILE_SAME:
            return 1;
        case FILE_ERROR:
            snprintf(pszMsg, cbMsg, "cannot read %s: %s", pszPath,
                     strerror(errno));
            return 0;
        }
        break;
    }
    snprintf(pszMsg, cbMsg,
             "%s already exists and differs from this program's runtime: "
             "nothing written (remove it, or write the page in another "
             "folder)",
             pszPath);
    return 0;
}

int PlanRuntimeScripts(const char *pszPage, RuntimePlan *pPlan, char *pszMsg,
                       size_t cbMsg) {
    char szWhy[256];
    memset(pPlan, 0, sizeof *pPlan);
    pPlan->pszFolder = ScriptsPath(pszPage, NULL);
    pPlan->rgpszPath = (char **)calloc((size_t)g_cRuntimeFiles, sizeof(char *));
    if (!pPlan->pszFolder || !pPlan->rgpszPath) {
        snprintf(pszMsg, cbMsg, "%s", strerror(ENOMEM));
        goto failed;
    }
    switch (GetPathKind(pPlan->pszFolder, szWhy, sizeof szWhy)) {
    case PATH_ABSENT:
        pPlan->fMakeFolder = 1;
        break;
    case PATH_FOLDER:
        break;
    case PATH_ERROR:
        snprintf(pszMsg, cbMsg, "cannot read %s: %s", pPlan->pszFolder, szWhy);
        goto failed;
    case PATH_LINK:
        snprintf(pszMsg, cbMsg,
                 "%s is a symbolic link in the way of the scripts folder: "
                 "nothing written",
                 pPlan->pszFolder);
        goto failed;
    default:
        snprintf(pszMsg, cbMsg,
                 "%s is in the way of the scripts folder: nothing written",
                 pPlan->pszFolder);
        goto failed;
    }
    for (int i = 0; i < g_cRuntimeFiles; i++) {
        const RuntimeFile *pFile = &g_rgRuntimeFiles[i];
        char *pszPath = ScriptsPath(pszPage, pFile->pszName);
        if (!pszPath) {
            snprintf(pszMsg, cbMsg, "%s", strerror(ENOMEM));
            goto failed;
        }
        int fWrite = 1;
        if (!pPlan->fMakeFolder &&
            !LookAtFile(pszPath, pFile, &fWrite, pszMsg, cbMsg)) {
            free(pszPath);
            goto failed;
        }
        if (fWrite)
            pPlan->rgpszPath[i] = pszPath;
        else
            free(pszPath);
    }
    return 1;
failed:
    FreeRuntimePlan(pPlan);
    return 0;
}

void FreeRuntimePlan(RuntimePlan *pPlan) {
    if (pPlan->rgpszPath)
        for (int i = 0; i < g_cRuntimeFiles; i++)
            free(pPlan->rgpszPath[i]);
    free(pPlan->rgpszPath);
    free(pPlan->pszFolder);
    memset(pPlan, 0, sizeof *pPlan);
}
