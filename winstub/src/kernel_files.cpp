// Files as a thin pass-through to POSIX, with the planned faults on top. What
// Windows itself decides about files (share modes, attributes, names) is
// tested against the real system under Wine, not modelled here.
#include "internal.h"

#include <winstub.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::set<int> g_open; // a handle is its descriptor
long long g_fakeSize = -1;
std::map<std::string, DWORD> g_shortTransfers;

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

int FdOf(HANDLE h) {
    int fd = int(reinterpret_cast<intptr_t>(h));
    return g_open.count(fd) ? fd : -1;
}

DWORD TransferLimit(const char *name, DWORD count) {
    auto it = g_shortTransfers.find(name);
    if (it == g_shortTransfers.end())
        return count;
    count = std::min(count, it->second);
    g_shortTransfers.erase(it);
    return count;
}

} // namespace

namespace winstub {

void ResetFiles() {
    for (int fd : g_open)
        close(fd);
    g_open.clear();
    g_fakeSize = -1;
    g_shortTransfers.clear();
}

int OpenFiles() { return int(g_open.size()); }

void FakeNextFileSize(unsigned long long size) { g_fakeSize = (long long)size; }

void ShortenNextTransfer(const std::string &name, DWORD bytes) {
    g_shortTransfers[name] = bytes;
}

} // namespace winstub

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD, HANDLE) {
    int flags = O_CLOEXEC;
    if (dwDesiredAccess == (GENERIC_READ | GENERIC_WRITE))
        flags |= O_RDWR;
    else if (dwDesiredAccess & GENERIC_WRITE)
        flags |= O_WRONLY;
    if (dwCreationDisposition == CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;
    if (winstub::ShouldFail("CreateFileA")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(lpFileName, flags, 0666);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND
                                     : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    g_open.insert(fd);
    return reinterpret_cast<HANDLE>(intptr_t(fd));
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    struct stat st;
    if (winstub::ShouldFail("GetFileSize") || fstat(FdOf(hFile), &st) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_SIZE;
    }
    unsigned long long size = g_fakeSize >= 0 ? g_fakeSize : st.st_size;
    g_fakeSize = -1;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = DWORD(size >> 32);
    return DWORD(size);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED) {
    *lpNumberOfBytesRead = 0;
    ssize_t n = -1;
    if (winstub::ShouldFail("ReadFile") ||
        (n = read(FdOf(hFile), lpBuffer,
                  TransferLimit("ReadFile", nNumberOfBytesToRead))) < 0)
        return Fail(ERROR_ACCESS_DENIED);
    *lpNumberOfBytesRead = DWORD(n);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer,
                      DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED) {
    bool planned = winstub::ShouldFail("WriteFile");
    DWORD count = planned ? nNumberOfBytesToWrite / 2
                          : TransferLimit("WriteFile", nNumberOfBytesToWrite);
    ssize_t n = write(FdOf(hFile), lpBuffer, count);
    *lpNumberOfBytesWritten = n > 0 ? DWORD(n) : 0;
    return planned || n < 0 ? Fail(ERROR_DISK_FULL) : TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    if (winstub::ShouldFail("FlushFileBuffers") || fdatasync(FdOf(hFile)) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    bool planned = winstub::ShouldFail("CloseHandle");
    int fd = FdOf(hObject);
    // On Windows a handle closed twice may close some other object.
    if (fd < 0) {
        std::fprintf(stderr, "winstub: CloseHandle of a handle not open\n");
        std::abort();
    }
    close(fd);
    g_open.erase(fd);
    return planned ? Fail(ERROR_ACCESS_DENIED) : TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (winstub::ShouldFail("DeleteFileA") || unlink(lpFileName) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName,
                        DWORD) {
    if (winstub::ShouldFail("MoveFileExA") ||
        rename(lpExistingFileName, lpNewFileName) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

// Only what POSIX has room for: a folder, and read-only as a file without
// write permission.
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    struct stat st;
    if (winstub::ShouldFail("GetFileAttributesA") ||
        stat(lpFileName, &st) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return (st.st_mode & 0222) ? FILE_ATTRIBUTE_ARCHIVE
                               : FILE_ATTRIBUTE_READONLY;
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    mode_t mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    if (winstub::ShouldFail("SetFileAttributesA") ||
        chmod(lpFileName, mode) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

// The file is made, as the system makes it, under a name no file has.
UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT,
                             LPSTR lpTempFileName) {
    size_t cch = std::strlen(lpPathName);
    const char *separator = cch && lpPathName[cch - 1] == '/' ? "" : "/";
    std::snprintf(lpTempFileName, MAX_PATH, "%s%s%.3sXXXXXX", lpPathName,
                  separator, lpPrefixString);
    int fd =
        winstub::ShouldFail("GetTempFileNameA") ? -1 : mkstemp(lpTempFileName);
    if (fd < 0)
        return Fail(ERROR_ACCESS_DENIED);
    close(fd);
    return 1;
}
