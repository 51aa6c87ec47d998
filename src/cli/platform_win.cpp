// tolvane-page on Windows: the same steps as the program's save (a file the
// system names beside the target, flushed, then moved over it).
#include "platform.h"

#include <windows.h>

#include "../docfiles/kept_attributes.h"

const char kPathSeparators[] = "\\/:";

static std::string Reason(DWORD dwError) {
    char sz[512];
    DWORD cch = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               NULL, dwError, 0, sz, sizeof sz, NULL);
    // The system's text ends with a full stop and a line break.
    while (cch > 0 && strchr("\r\n. ", sz[cch - 1]))
        cch--;
    return cch ? std::string(sz, cch) : "error " + std::to_string(dwError);
}

// In parts of a DWORD. After a short count the next call says why it cannot
// go on: GetLastError after a short count may say anything.
static DWORD WriteAll(HANDLE hFile, const char *pb, size_t cb) {
    for (DWORD cbDone = 0; cb > 0; pb += cbDone, cb -= cbDone) {
        DWORD cbPart = cb > 0x40000000 ? 0x40000000 : (DWORD)cb;
        if (!WriteFile(hFile, pb, cbPart, &cbDone, NULL))
            return GetLastError();
        if (cbDone == 0)
            return ERROR_DISK_FULL;
    }
    return 0;
}

std::string WriteFileBeside(const std::string &target, const void *pb,
                            size_t cb, std::string &why) {
    // "C:\" stays the root, not the drive's current folder.
    std::string folder =
        target.substr(0, target.find_last_of(kPathSeparators) + 1);
    char szTemp[MAX_PATH];
    // The system makes the file under a name that no file has yet.
    if (!GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "tlv", 0,
                          szTemp)) {
        why = Reason(GetLastError());
        return "";
    }
    DWORD dwError = 0;
    HANDLE hFile = CreateFileA(szTemp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        dwError = GetLastError();
    } else {
        dwError = WriteAll(hFile, (const char *)pb, cb);
        if (!dwError && !FlushFileBuffers(hFile))
            dwError = GetLastError();
        // A close that reports an error may have lost data on the way.
        if (!CloseHandle(hFile) && !dwError)
            dwError = GetLastError();
    }
    DWORD dwAttributes = GetFileAttributesA(target.c_str());
    if (!dwError && dwAttributes != INVALID_FILE_ATTRIBUTES &&
        !SetFileAttributesA(szTemp, (dwAttributes & KEPT_ATTRIBUTES) |
                                        FILE_ATTRIBUTE_ARCHIVE))
        dwError = GetLastError();
    if (!dwError)
        return szTemp;
    why = Reason(dwError);
    DeleteFileA(szTemp);
    return "";
}

bool ReplaceFileWith(const std::string &target, const std::string &from,
                     std::string &why) {
    bool ok = MoveFileExA(from.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    why = ok ? "" : Reason(GetLastError());
    return ok;
}

bool IsLink(const std::string &path) {
    DWORD dwAttributes = GetFileAttributesA(path.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES &&
           (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// NUL, CON and the like name a device in any folder; the system says which.
bool IsHiddenDevice(const std::string &path) {
    HANDLE hFile =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwType = GetFileType(hFile);
    CloseHandle(hFile);
    return dwType == FILE_TYPE_CHAR || dwType == FILE_TYPE_PIPE;
}

bool IsSameName(const std::string &a, const char *name) {
    return lstrcmpiA(a.c_str(), name) == 0;
}
