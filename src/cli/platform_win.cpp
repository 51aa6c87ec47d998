// tolvane-page's system calls on Windows: the same steps as the program's
// save (a file the system names beside the target, flushed, then moved over
// it), and the system's own code page conversions.
#include "platform.h"

#include <windows.h>

#include "../docfiles/kept_attributes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Bytes that Windows maps to the C1 controls of the same number although
// Windows-1252 assigns them no character; the C library's iconv refuses them,
// and so does the companion on every platform.
static const unsigned char kUnassigned[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

static void SayWhy(char *pszWhy, size_t cbWhy, DWORD dwError) {
    DWORD cch = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               NULL, dwError, 0, pszWhy, (DWORD)cbWhy, NULL);
    // The system's text ends with a full stop and a line break.
    while (cch > 0 && (pszWhy[cch - 1] == '\r' || pszWhy[cch - 1] == '\n' ||
                       pszWhy[cch - 1] == '.' || pszWhy[cch - 1] == ' '))
        cch--;
    if (cch == 0)
        snprintf(pszWhy, cbWhy, "error %lu", (unsigned long)dwError);
    else
        pszWhy[cch] = 0;
}

int GetPathKind(const char *pszPath, char *pszWhy, size_t cbWhy) {
    DWORD dwAttributes = GetFileAttributesA(pszPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
        DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND)
            return PATH_ABSENT;
        SayWhy(pszWhy, cbWhy, dwError);
        return PATH_ERROR;
    }
    if (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return PATH_LINK;
    if (dwAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return PATH_FOLDER;
    return PATH_FILE;
}

int GetLinkTargetKind(const char *pszPath) {
    HANDLE hFile = CreateFileA(
        pszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return PATH_ERROR;
    BY_HANDLE_FILE_INFORMATION info;
    int kind = PATH_ERROR;
    if (GetFileInformationByHandle(hFile, &info))
        kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PATH_FOLDER
                                                                  : PATH_FILE;
    CloseHandle(hFile);
    return kind;
}

int IsNamed(const char *pszPath, const char *pszName) {
    return lstrcmpiA(pszPath + FolderLength(pszPath), pszName) == 0;
}

size_t FolderLength(const char *pszPath) {
    size_t cch = 0;
    for (size_t i = 0; pszPath[i]; i++)
        if (pszPath[i] == '\\' || pszPath[i] == '/' || pszPath[i] == ':')
            cch = i + 1;
    return cch;
}

int MakeFolder(const char *pszPath, char *pszWhy, size_t cbWhy) {
    if (CreateDirectoryA(pszPath, NULL))
        return 1;
    SayWhy(pszWhy, cbWhy, GetLastError());
    return 0;
}

void RemoveEmptyFolder(const char *pszPath) { RemoveDirectoryA(pszPath); }

char *WriteFileBeside(const char *pszTarget, const void *pb, size_t cb,
                      char *pszWhy, size_t cbWhy) {
    char szFolder[MAX_PATH];
    size_t cchFolder = FolderLength(pszTarget);
    if (cchFolder >= MAX_PATH) {
        SayWhy(pszWhy, cbWhy, ERROR_FILENAME_EXCED_RANGE);
        return NULL;
    }
    // "C:\" stays the root, not the drive's current folder.
    memcpy(szFolder, pszTarget, cchFolder);
    szFolder[cchFolder] = 0;
    if (cchFolder == 0)
        strcpy(szFolder, ".");
    char *pszTemp = (char *)malloc(MAX_PATH);
    if (!pszTemp) {
        SayWhy(pszWhy, cbWhy, ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    // The system makes the file under a name that no file has yet.
    if (GetTempFileNameA(szFolder, "tlv", 0, pszTemp) == 0) {
        SayWhy(pszWhy, cbWhy, GetLastError());
        free(pszTemp);
        return NULL;
    }
    DWORD dwError = 0;
    HANDLE hFile = CreateFileA(pszTemp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        dwError = GetLastError();
        goto done;
    }
    // WriteFile takes a DWORD count: a larger block goes in parts.
    for (size_t ib = 0; ib < cb;) {
        DWORD cbPart = cb - ib > 0x40000000 ? 0x40000000 : (DWORD)(cb - ib);
        DWORD cbDone = 0;
        if (!WriteFile(hFile, (const char *)pb + ib, cbPart, &cbDone, NULL) ||
            cbDone != cbPart) {
            dwError = GetLastError();
            if (dwError == 0)
                dwError = ERROR_DISK_FULL;
            break;
        }
        ib += cbDone;
    }
    if (!dwError && !FlushFileBuffers(hFile))
        dwError = GetLastError();
    // A close that reports an error may have lost data on the way.
    if (!CloseHandle(hFile) && !dwError)
        dwError = GetLastError();
    if (!dwError) {
        DWORD dwAttributes = GetFileAttributesA(pszTarget);
        if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
            !SetFileAttributesA(pszTemp, (dwAttributes & KEPT_ATTRIBUTES) |
                                             FILE_ATTRIBUTE_ARCHIVE))
            dwError = GetLastError();
    }
done:
    if (dwError) {
        SayWhy(pszWhy, cbWhy, dwError);
        DeleteFileA(pszTemp);
        free(pszTemp);
        return NULL;
    }
    return pszTemp;
}

int ReplaceFileWith(const char *pszTarget, const char *pszFrom, char *pszWhy,
                    size_t cbWhy) {
    if (MoveFileExA(pszFrom, pszTarget,
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 1;
    SayWhy(pszWhy, cbWhy, GetLastError());
    return 0;
}

void RemoveFile(const char *pszPath) { DeleteFileA(pszPath); }

int IsUtf8(const char *pch, size_t cb) {
    return cb == 0 || (cb <= 0x7fffffff &&
                       MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pch,
                                           (int)cb, NULL, 0) > 0);
}

// The length of the valid UTF-8 before the first byte sequence that is not.
// The system says only whether a whole run converts, so each character is
// found as the shortest run from its start that does.
static size_t Utf8Prefix(const char *pch, size_t cb) {
    size_t ib = 0;
    while (ib < cb) {
        int cbChar = 1;
        while (cbChar <= 4 && (size_t)cbChar <= cb - ib &&
               MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pch + ib,
                                   cbChar, NULL, 0) == 0)
            cbChar++;
        if (cbChar > 4 || (size_t)cbChar > cb - ib)
            break;
        ib += cbChar;
    }
    return ib;
}

static int IsUnassigned(WCHAR wch) {
    for (size_t i = 0; i < sizeof kUnassigned; i++)
        if (wch == kUnassigned[i])
            return 1;
    return 0;
}

static int HasWindows1252Form(const WCHAR *pwch, int cwch) {
    if (cwch == 1 && IsUnassigned(pwch[0]))
        return 0;
    char rgb[8];
    BOOL bDefaultUsed = FALSE;
    return WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, pwch, cwch, rgb,
                               sizeof rgb, NULL, &bDefaultUsed) > 0 &&
           !bDefaultUsed;
}

long Utf8ToWindows1252(const char *pch, size_t cb, char *pOut, size_t *pcbGood,
                       long *pnCodePoint) {
    *pcbGood = 0;
    *pnCodePoint = -1;
    if (cb == 0)
        return 0;
    if (cb > 0x7fffffff)
        return -1;
    WCHAR *pwch = (WCHAR *)malloc(cb * sizeof(WCHAR));
    if (!pwch)
        return -1;
    long result = -1;
    // A character without a form that comes before the first byte that is
    // no UTF-8 is the first fault, as the C library's iconv finds it.
    size_t cbValid = cb;
    int cwch = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pch, (int)cb,
                                   pwch, (int)cb);
    if (cwch == 0) {
        cbValid = Utf8Prefix(pch, cb);
        if (cbValid > 0)
            cwch = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pch,
                                       (int)cbValid, pwch, (int)cb);
    }
    if (cwch > 0) {
        BOOL bDefaultUsed = FALSE;
        int cbDone = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, pwch, cwch,
                                         pOut, (int)cb, NULL, &bDefaultUsed);
        int fUnassigned = 0;
        for (int i = 0; i < cwch && !fUnassigned; i++)
            fUnassigned = IsUnassigned(pwch[i]);
        if (cbDone > 0 && !bDefaultUsed && !fUnassigned) {
            if (cbValid == cb)
                result = cbDone;
            else
                *pcbGood = cbValid;
            goto done;
        }
    }
    // Then character by character, for the first one without a form: the
    // system's default character may stand in the text as well.
    for (int i = 0; i < cwch;) {
        int cwchChar =
            (pwch[i] >= 0xD800 && pwch[i] < 0xDC00 && i + 1 < cwch) ? 2 : 1;
        if (!HasWindows1252Form(pwch + i, cwchChar)) {
            *pcbGood = (size_t)WideCharToMultiByte(CP_UTF8, 0, pwch, i, NULL, 0,
                                                   NULL, NULL);
            *pnCodePoint = cwchChar == 2
                               ? 0x10000 + ((long)(pwch[i] - 0xD800) << 10) +
                                     (pwch[i + 1] - 0xDC00)
                               : (long)pwch[i];
            goto done;
        }
        i += cwchChar;
    }
    *pcbGood = cbValid;
done:
    free(pwch);
    return result;
}
