// tolvane-page's system calls on POSIX: the C library's files and iconv.
#include "platform.h"

#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void SayWhy(char *pszWhy, size_t cbWhy, int err) {
    snprintf(pszWhy, cbWhy, "%s", strerror(err));
}

static int KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return PATH_FILE;
    if (S_ISDIR(mode))
        return PATH_FOLDER;
    if (S_ISLNK(mode))
        return PATH_LINK;
    return PATH_STREAM;
}

int GetPathKind(const char *pszPath, char *pszWhy, size_t cbWhy) {
    struct stat st;
    if (lstat(pszPath, &st) == 0)
        return KindOfMode(st.st_mode);
    if (errno == ENOENT)
        return PATH_ABSENT;
    SayWhy(pszWhy, cbWhy, errno);
    return PATH_ERROR;
}

int GetLinkTargetKind(const char *pszPath) {
    struct stat st;
    if (stat(pszPath, &st) == 0)
        return KindOfMode(st.st_mode);
    return errno == ENOENT ? PATH_ABSENT : PATH_ERROR;
}

int IsNamed(const char *pszPath, const char *pszName) {
    return strcmp(pszPath + FolderLength(pszPath), pszName) == 0;
}

size_t FolderLength(const char *pszPath) {
    const char *pszEnd = strrchr(pszPath, '/');
    return pszEnd ? (size_t)(pszEnd - pszPath) + 1 : 0;
}

int MakeFolder(const char *pszPath, char *pszWhy, size_t cbWhy) {
    if (mkdir(pszPath, 0777) == 0)
        return 1;
    SayWhy(pszWhy, cbWhy, errno);
    return 0;
}

void RemoveEmptyFolder(const char *pszPath) { rmdir(pszPath); }

// A short count is no error by itself: write goes on from where it stopped.
static int WriteAll(int fd, const char *pb, size_t cb) {
    while (cb > 0) {
        ssize_t cbDone = write(fd, pb, cb);
        if (cbDone < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        pb += cbDone;
        cb -= (size_t)cbDone;
    }
    return 1;
}

char *WriteFileBeside(const char *pszTarget, const void *pb, size_t cb,
                      char *pszWhy, size_t cbWhy) {
    static const char kPattern[] = "tlvXXXXXX.tmp";
    size_t cchFolder = FolderLength(pszTarget);
    char *pszTemp = (char *)malloc(cchFolder + sizeof kPattern);
    if (!pszTemp) {
        SayWhy(pszWhy, cbWhy, ENOMEM);
        return NULL;
    }
    memcpy(pszTemp, pszTarget, cchFolder);
    memcpy(pszTemp + cchFolder, kPattern, sizeof kPattern);

    // The new file takes the mode of the file it replaces; a file of its own
    // gets the mode any new file gets here.
    struct stat st;
    mode_t mode;
    if (stat(pszTarget, &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    int fd = mkstemps(pszTemp, 4);
    if (fd < 0) {
        SayWhy(pszWhy, cbWhy, errno);
        free(pszTemp);
        return NULL;
    }
    int ok = WriteAll(fd, (const char *)pb, cb) && fsync(fd) == 0 &&
             fchmod(fd, mode) == 0;
    int err = errno;
    // A close that reports an error may have lost data on the way.
    if (close(fd) != 0 && ok) {
        ok = 0;
        err = errno;
    }
    if (ok)
        return pszTemp;
    SayWhy(pszWhy, cbWhy, err);
    unlink(pszTemp);
    free(pszTemp);
    return NULL;
}

int ReplaceFileWith(const char *pszTarget, const char *pszFrom, char *pszWhy,
                    size_t cbWhy) {
    int ok = rename(pszFrom, pszTarget) == 0;
    if (!ok)
        SayWhy(pszWhy, cbWhy, errno);
    return ok;
}

void RemoveFile(const char *pszPath) { unlink(pszPath); }

int IsUtf8(const char *pch, size_t cb) {
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == (iconv_t)-1)
        return 0;
    char rgbOut[4096];
    char *pchIn = (char *)pch;
    size_t cbIn = cb;
    int ok = 1;
    while (cbIn > 0) {
        char *pchOut = rgbOut;
        size_t cbOut = sizeof rgbOut;
        if (iconv(cd, &pchIn, &cbIn, &pchOut, &cbOut) == (size_t)-1 &&
            errno != E2BIG) {
            ok = 0;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// The code point of the UTF-8 character at pch, or -1 when there is none.
static long CodePointAt(const char *pch, size_t cb) {
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == (iconv_t)-1)
        return -1;
    unsigned char rgb[4];
    char *pchIn = (char *)pch, *pchOut = (char *)rgb;
    size_t cbOut = sizeof rgb;
    iconv(cd, &pchIn, &cb, &pchOut, &cbOut);
    iconv_close(cd);
    if (cbOut != 0)
        return -1;
    return (long)((uint32_t)rgb[0] | (uint32_t)rgb[1] << 8 |
                  (uint32_t)rgb[2] << 16 | (uint32_t)rgb[3] << 24);
}

long Utf8ToWindows1252(const char *pch, size_t cb, char *pOut, size_t *pcbGood,
                       long *pnCodePoint) {
    iconv_t cd = iconv_open("WINDOWS-1252", "UTF-8");
    if (cd == (iconv_t)-1) {
        *pcbGood = 0;
        *pnCodePoint = -1;
        return -1;
    }
    char *pchIn = (char *)pch, *pchOut = pOut;
    size_t cbIn = cb, cbOut = cb;
    size_t result = iconv(cd, &pchIn, &cbIn, &pchOut, &cbOut);
    iconv_close(cd);
    if (result == (size_t)-1 || cbIn != 0) {
        *pcbGood = (size_t)(pchIn - pch);
        *pnCodePoint = CodePointAt(pchIn, cbIn);
        return -1;
    }
    return (long)(pchOut - pOut);
}
