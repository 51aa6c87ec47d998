// Stand-in for the common file dialogs (COMDLG32): the request record and the
// two dialog calls. The tests answer the dialogs through winstub.h.
#ifndef TOLVANE_WINSTUB_COMMDLG_H
#define TOLVANE_WINSTUB_COMMDLG_H

#include "windows.h"

// Only the fields that the program or its tests use, in the platform's
// order.
typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    LPCSTR lpstrFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    LPCSTR lpstrDefExt;
    DWORD FlagsEx; // added by Windows 2000, past the older size
} OPENFILENAMEA, *LPOPENFILENAMEA;

#define OPENFILENAME_SIZE_VERSION_400A offsetof(OPENFILENAMEA, FlagsEx)

#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn);
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn);

#endif
