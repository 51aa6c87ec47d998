// The file commands: the system's open and save dialogs, and the editor text
// moved whole, as raw bytes, between a file and the editor.
#include "../tolvane.h"
#include "kept_attributes.h"
#include "verse.h"

#include <commdlg.h>
#include <stddef.h>
#include <string.h>

#ifdef _WIN32
// The dialog request is filled with its older size, without the Windows 2000
// fields. mingw's OPENFILENAME_SIZE_VERSION_400A is no constant expression in
// C++, so the assertion spells out what it measures.
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76,
              "OPENFILENAME_SIZE_VERSION_400A of the 32-bit layout");
#endif

// Two entries of label and pattern; the literal's own zero ends the list.
static const char g_szFilter[] =
    "Web Pages (*.html)\0*.html\0All Files (*.*)\0*.*\0";

void DoFileOpenSave(HWND hwnd, BOOL bSave) {
    OPENFILENAMEA ofn;
    char szFileName[MAX_PATH];
    BOOL bChosen;
    HWND hEdit;

    memset(&ofn, 0, sizeof ofn);
    szFileName[0] = 0;
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = hwnd;
    ofn.lpstrFilter = g_szFilter;
    ofn.lpstrFile = szFileName;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = "txt";
    if (bSave) {
        ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                    OFN_OVERWRITEPROMPT;
        bChosen = GetSaveFileNameA(&ofn);
    } else {
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        bChosen = GetOpenFileNameA(&ofn);
    }
    if (!bChosen)
        return;

    hEdit = GetDlgItem(hwnd, ID_EDITOR);
    if (bSave) {
        if (!SaveFile(hEdit, szFileName))
            MessageBoxA(hwnd, "Save file failed.", "Error",
                        MB_ICONEXCLAMATION | MB_OK);
    } else {
        if (!LoadFile(hEdit, szFileName))
            MessageBoxA(hwnd, "Load of file failed.", "Error",
                        MB_ICONEXCLAMATION | MB_OK);
    }
}

BOOL LoadFile(HWND hEdit, LPCSTR pszFileName) {
    BOOL bSuccess = FALSE;
    HANDLE hFile;
    DWORD dwSize, dwSizeHigh = 0, dwRead = 0;
    char *pszText;

    hFile = CreateFileA(pszFileName, GENERIC_READ, FILE_SHARE_READ, NULL,
                        OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;

    // A text past the limit can take the platform's edit control minutes,
    // or bring it down with the editor's text: it is refused before a byte
    // is read. (With the high part asked for, a low part of all ones may be
    // a true size, but one past the limit all the same.)
    dwSize = GetFileSize(hFile, &dwSizeHigh);
    if (dwSize == INVALID_FILE_SIZE || dwSizeHigh != 0 ||
        dwSize > TEXT_MAX_BYTES)
        goto done;

    pszText = (char *)GlobalAlloc(GPTR, (SIZE_T)dwSize + 1);
    if (!pszText)
        goto done;
    // A short read would load a cut text as if it were the file.
    if (ReadFile(hFile, pszText, dwSize, &dwRead, NULL) && dwRead == dwSize) {
        // A zero byte in the file ends the text there; the byte past the
        // file's own is the terminator.
        pszText[dwSize] = 0;
        bSuccess = SetWindowTextA(hEdit, pszText);
    }
    GlobalFree(pszText);

done:
    // The handle was only read through: the outcome is settled already.
    CloseHandle(hFile);
    return bSuccess;
}

// The folder of a path into MAX_PATH bytes, with its last separator, so
// that "C:\" stays the root and not the drive's current folder; "." for a
// bare name.
static BOOL GetFolderOf(LPCSTR pszPath, char *pszFolder) {
    size_t i, cch = 0;

    for (i = 0; pszPath[i]; i++)
        if (pszPath[i] == '\\' || pszPath[i] == '/' || pszPath[i] == ':')
            cch = i + 1;
    if (cch >= MAX_PATH)
        return FALSE;
    if (cch == 0) {
        pszFolder[0] = '.';
        pszFolder[1] = 0;
        return TRUE;
    }
    memcpy(pszFolder, pszPath, cch);
    pszFolder[cch] = 0;
    return TRUE;
}

// The editor text goes into a new file beside the target, which takes the
// target's place in one step only once every byte is on disk: a save that
// fails at any point leaves the target as it was, or absent.
BOOL SaveFile(HWND hEdit, LPCSTR pszFileName) {
    BOOL bSuccess = FALSE;
    BOOL bTempMade = FALSE;
    HANDLE hTarget = INVALID_HANDLE_VALUE;
    HANDLE hTemp = INVALID_HANDLE_VALUE;
    DWORD dwAttributes = INVALID_FILE_ATTRIBUTES;
    DWORD dwWritten = 0;
    char szFolder[MAX_PATH];
    char szTemp[MAX_PATH];
    char *pszText;
    int cch;

    cch = GetWindowTextLengthA(hEdit);
    if (cch <= 0)
        return FALSE;
    pszText = (char *)GlobalAlloc(GPTR, (SIZE_T)cch + 1);
    if (!pszText)
        return FALSE;
    // The length may be more than the text (the system says so for some
    // code pages): what was copied is what gets written.
    cch = GetWindowTextA(hEdit, pszText, cch + 1);
    if (cch <= 0)
        goto done;

    // Read access with full sharing: this fails only while another program
    // holds the file without letting others read it (one that lets them read
    // but not delete stops the rename below). A target not there yet is fine.
    hTarget =
        CreateFileA(pszFileName, GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, 0, NULL);
    if (hTarget == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            goto done;
    } else {
        // A read-only file could not be replaced, and a read-only copy of
        // it could not be deleted again.
        dwAttributes = GetFileAttributesA(pszFileName);
        if (dwAttributes == INVALID_FILE_ATTRIBUTES ||
            (dwAttributes &
             (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
            goto done;
    }

    // The system makes the file under a name that no file has yet.
    if (!GetFolderOf(pszFileName, szFolder) ||
        GetTempFileNameA(szFolder, "tlv", 0, szTemp) == 0)
        goto done;
    bTempMade = TRUE;
    hTemp = CreateFileA(szTemp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, NULL);
    if (hTemp == INVALID_HANDLE_VALUE)
        goto done;
    if (!WriteFile(hTemp, pszText, (DWORD)cch, &dwWritten, NULL) ||
        dwWritten != (DWORD)cch)
        goto done;
    if (!FlushFileBuffers(hTemp))
        goto done;
    // A close that reports an error may have lost data on the way.
    if (!CloseHandle(hTemp)) {
        hTemp = INVALID_HANDLE_VALUE;
        goto done;
    }
    hTemp = INVALID_HANDLE_VALUE;

    if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
        !SetFileAttributesA(szTemp, (dwAttributes & KEPT_ATTRIBUTES) |
                                        FILE_ATTRIBUTE_ARCHIVE))
        goto done;
    // Our own look at the target must not stand in the way of the rename;
    // a handle that only read can lose nothing as it closes.
    if (hTarget != INVALID_HANDLE_VALUE) {
        CloseHandle(hTarget);
        hTarget = INVALID_HANDLE_VALUE;
    }
    if (!MoveFileExA(szTemp, pszFileName,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        goto done;
    bTempMade = FALSE;
    bSuccess = TRUE;

done:
    if (hTemp != INVALID_HANDLE_VALUE)
        CloseHandle(hTemp);
    if (hTarget != INVALID_HANDLE_VALUE)
        CloseHandle(hTarget);
    if (bTempMade)
        DeleteFileA(szTemp); // if even this fails, nothing more can be done
    GlobalFree(pszText);
    return bSuccess;
}
