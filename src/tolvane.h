/* The names the program's parts share: the editor's child id, the menu
   command ids (also used by the resource script) and the entry points of the
   three parts. */
#ifndef TOLVANE_H
#define TOLVANE_H

#define ID_EDITOR 1001

#define ID_ABOUT 9069
#define ID_OPEN 9070
#define ID_EXIT 9071
#define ID_SAVE_AS 9072
#define ID_POEM 9073

#ifndef RC_INVOKED
#include <windows.h>

/* Poem page builder: replaces the editor text with the poem page. */
void DoFileTolvane(HWND hwnd);

/* Document files: bSave 0 opens a file into the editor, else saves it. */
void DoFileOpenSave(HWND hwnd, BOOL bSave);
BOOL LoadFile(HWND hEdit, LPCSTR pszFileName);
BOOL SaveFile(HWND hEdit, LPCSTR pszFileName);

/* Main window. */
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
#endif

#endif
