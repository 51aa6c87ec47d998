/* The page's runtime (web/scripts), built into the program, and the writing
   of it into the folder scripts/ beside a page. */
#ifndef TOLVANE_RUNTIME_FILES_H
#define TOLVANE_RUNTIME_FILES_H

#include <stddef.h>

typedef struct RuntimeFile {
    const char *pszName;
    const unsigned char *pb;
    size_t cb;
} RuntimeFile;

extern const RuntimeFile g_rgRuntimeFiles[];
extern const int g_cRuntimeFiles;

/* Checks (fWrite 0) or fills (fWrite 1) the folder scripts/ beside the page
   file pszPage. A runtime file already there is left alone when it holds
   exactly this program's bytes; any other file in the way is refused, never
   overwritten. Returns 1 on success, or 0 with the reason in pszMsg. */
int PlaceRuntimeScripts(const char *pszPage, int fWrite, char *pszMsg,
                        size_t cbMsg);

#endif
