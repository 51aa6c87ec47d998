// The poem command: the editor text in, the poem page out, in its place.
#include "../tolvane.h"
#include "core/verse.h"

// Reads the editor text into a fresh zero-filled block; null when the heap
// says no or the editor gives nothing. *pcchText, the count the editor gives
// back, is all that is read of it.
static char *ReadEditorText(HWND hEdit, int cch, size_t *pcchText) {
    char *pszText = (char *)GlobalAlloc(GMEM_ZEROINIT, (SIZE_T)cch + 1);
    if (!pszText)
        return NULL;
    int cchRead = GetWindowTextA(hEdit, pszText, cch + 1);
    if (cchRead <= 0) {
        GlobalFree(pszText);
        return NULL;
    }
    *pcchText = (size_t)cchRead;
    return pszText;
}

void DoFileTolvane(HWND hwnd) {
    // Half a megabyte: the Windows build reserves the stack.
    VerseTable table;
    VerseLengths lengths;
    HWND hEdit = GetDlgItem(hwnd, ID_EDITOR);
    int cch = GetWindowTextLengthA(hEdit);
    if (cch <= 0)
        return;

    size_t cchText;
    char *pszText = ReadEditorText(hEdit, cch, &cchText);
    if (!pszText)
        return;
    char szMsg[VERSE_MSG_SIZE];
    size_t cbPage;
    int32_t n = PreparePoemPage(pszText, cchText, table, lengths, &cbPage,
                                szMsg, sizeof szMsg);
    // The text is not needed any more; the page gets a block of exactly its
    // own size.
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
    DrawPoemPage(pszPage, table, lengths, n);
    SetWindowTextA(hEdit, pszPage);
    GlobalFree(pszPage);
}
