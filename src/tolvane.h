/* The entry points of the program's three parts, which the window procedure
   and the tests call. */
#ifndef TOLVANE_H
#define TOLVANE_H

#include "resource.h"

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
