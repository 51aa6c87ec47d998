// The poem command: the editor text in, the poem page out, in its place.
#include "../tolvane.h"
#include "core/verse.h"

// Reads the editor text into a fresh zero-filled block; null when the heap
// says no or the editor gives nothing.
static char *ReadEditorText(HWND hEdit, int cch) {
    char *pszText = (char *)GlobalAlloc(GMEM_ZEROINIT, (SIZE_T)cch + 1);
    if (!pszText)
        return NULL;
    if (GetWindowTextA(hEdit, pszText, cch + 1) == 0) {
        GlobalFree(pszText);
        return NULL;
    }
    return pszText;
}

void DoFileTolvane(HWND hwnd) {
    VerseTable table; // half a megabyte: the Windows build reserves the stack
    HWND hEdit = GetDlgItem(hwnd, ID_EDITOR);
    int cch = GetWindowTextLengthA(hEdit);
    if (cch <= 0)
        return;

    char *pszText = ReadEditorText(hEdit, cch);
    if (!pszText)
        return;
    char szMsg[96];
    size_t cbPage;
    int32_t n = PreparePoemPage(pszText, table, &cbPage, szMsg, sizeof szMsg);
    // The cleaned text is not needed any more; the page gets a block of
    // exactly its own size.
    GlobalFree(pszText);
    if (n == 0) {
        MessageBoxA(hwnd, szMsg, "Error", MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    char *pszPage = (char *)GlobalAlloc(GMEM_ZEROINIT, cbPage + 1);
    if (!pszPage)
        return;
    // Drawn only once the page can be written, so a command that fails
    // leaves no trace, not even in the random sequence.
    DrawPoemPage(pszPage, table, n);
    SetWindowTextA(hEdit, pszPage);
    GlobalFree(pszPage);
}
