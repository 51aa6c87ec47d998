/* What tolvane-page asks of the system: the kinds of paths, files written
   whole through a temporary file, and the UTF-8 conversion. One version for
   POSIX (platform_posix.cpp), one for Windows (platform_win.cpp). A failing
   call puts the system's reason, for the user, into pszWhy. */
#ifndef TOLVANE_CLI_PLATFORM_H
#define TOLVANE_CLI_PLATFORM_H

#include <stddef.h>

#ifdef _WIN32
#define PATH_SEPARATOR "\\"
#else
#define PATH_SEPARATOR "/"
#endif

enum {
    PATH_ABSENT,
    PATH_FILE,
    PATH_FOLDER,
    PATH_LINK,   /* a symbolic link (a reparse point on Windows) */
    PATH_STREAM, /* a device, a FIFO or a socket: written as a stream */
    PATH_ERROR
};

/* What pszPath names, without following a link. */
int GetPathKind(const char *pszPath, char *pszWhy, size_t cbWhy);

/* What a link at pszPath leads to, following it. */
int GetLinkTargetKind(const char *pszPath);

/* Whether the last part of pszPath is pszName (ignoring case where the file
   system does). */
int IsNamed(const char *pszPath, const char *pszName);

/* The length of the folder part of pszPath, its last separator included;
   0 for a bare name. */
size_t FolderLength(const char *pszPath);

int MakeFolder(const char *pszPath, char *pszWhy, size_t cbWhy);
void RemoveEmptyFolder(const char *pszPath);

/* Writes the cb bytes at pb into a new file in the folder of pszTarget,
   flushed to the disk and with the attributes (the mode) of pszTarget when
   it exists. Returns the new file's name (free it), or null with nothing
   left behind. */
char *WriteFileBeside(const char *pszTarget, const void *pb, size_t cb,
                      char *pszWhy, size_t cbWhy);

/* Puts the file pszFrom in the place of pszTarget in one step. */
int ReplaceFileWith(const char *pszTarget, const char *pszFrom, char *pszWhy,
                    size_t cbWhy);

void RemoveFile(const char *pszPath);

/* Whether the cb bytes at pch are UTF-8 text. */
int IsUtf8(const char *pch, size_t cb);

/* Converts the cb bytes of UTF-8 at pch, which end at a character's end,
   into Windows-1252 at pOut (room for cb bytes). Returns the bytes written,
   or -1 when a character cannot be converted: then *pcbGood is the number of
   bytes before it and *pnCodePoint its code point, or -1 when the bytes
   there are no UTF-8. */
long Utf8ToWindows1252(const char *pch, size_t cb, char *pOut, size_t *pcbGood,
                       long *pnCodePoint);

#endif
