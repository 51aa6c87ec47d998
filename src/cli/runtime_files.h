/* The page's runtime (web/scripts), built into the program, and what it
   takes to put it into the folder scripts/ beside a page. */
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

/* The folder and the files to write; a runtime file already there with
   exactly this program's bytes is left alone. */
typedef struct RuntimePlan {
    char *pszFolder;
    int fMakeFolder;
    char **rgpszPath; /* one per runtime file, null where it is there */
} RuntimePlan;

/* Looks at scripts/ beside the page file pszPage, writing nothing. Any other
   file in the way, a symbolic link among them, is refused: returns 0 with
   the reason in pszMsg. On success, free the plan with FreeRuntimePlan. */
int PlanRuntimeScripts(const char *pszPage, RuntimePlan *pPlan, char *pszMsg,
                       size_t cbMsg);

void FreeRuntimePlan(RuntimePlan *pPlan);

#endif
