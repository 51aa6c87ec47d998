// Files over real POSIX files: a handle table, the share modes checked
// between the handles of this process, and the Windows attributes that POSIX
// has no room for, kept here beside the files.
#include "internal.h"

#include <winstub.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileId &o) const {
        return dev != o.dev ? dev < o.dev : ino < o.ino;
    }
};

struct OpenFile {
    int fd;
    FileId id;
    DWORD access; // GENERIC_READ and GENERIC_WRITE only
    DWORD share;
};

const DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
const DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                        FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                        FILE_ATTRIBUTE_TEMPORARY |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::map<HANDLE, OpenFile> g_files;
// Attributes of the files this stand-in made or was told about; any other
// file has only the archive bit, as a file freshly written on Windows.
std::map<FileId, DWORD> g_attributes;
std::map<FileId, unsigned long long> g_fakeSizes;
std::map<std::string, DWORD> g_shortTransfers;
uintptr_t g_nextFile = 0x2000;
unsigned g_nextTemp = 1;

void Die(const char *what) {
    std::fprintf(stderr, "winstub: %s\n", what);
    std::abort();
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

FileId IdOf(const struct stat &st) { return FileId{st.st_dev, st.st_ino}; }

bool Same(FileId a, FileId b) { return !(a < b) && !(b < a); }

std::string FolderOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Windows takes both separators; the ANSI calls refuse paths that do not fit
// MAX_PATH.
bool Resolve(LPCSTR name, std::string &path) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (std::strlen(name) >= MAX_PATH) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return true;
}

DWORD ErrorFromErrno(int error, const std::string &path) {
    switch (error) {
    case ENOENT: {
        // Windows tells a missing file from a missing folder.
        struct stat st;
        std::string folder = FolderOf(path);
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
                   ? ERROR_FILE_NOT_FOUND
                   : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

DWORD AttributesOf(const struct stat &st) {
    auto it = g_attributes.find(IdOf(st));
    DWORD a = it != g_attributes.end() ? it->second
              : S_ISDIR(st.st_mode)    ? 0
                                       : FILE_ATTRIBUTE_ARCHIVE;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// As the system checks share access: only handles that may read or write
// take part, on either side.
bool Conflicts(const OpenFile &held, DWORD access, DWORD share) {
    if (!(access & kReadWrite) || !(held.access & kReadWrite))
        return false;
    return ((access & GENERIC_READ) && !(held.share & FILE_SHARE_READ)) ||
           ((access & GENERIC_WRITE) && !(held.share & FILE_SHARE_WRITE)) ||
           ((held.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) ||
           ((held.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE));
}

bool SharingConflict(FileId id, DWORD access, DWORD share) {
    for (auto &kv : g_files)
        if (Same(kv.second.id, id) && Conflicts(kv.second, access, share))
            return true;
    return false;
}

// Deleting or renaming a file opens it for delete access.
bool HeldAgainstDelete(FileId id) {
    for (auto &kv : g_files)
        if (Same(kv.second.id, id) && (kv.second.access & kReadWrite) &&
            !(kv.second.share & FILE_SHARE_DELETE))
            return true;
    return false;
}

// A file that is open cannot be replaced by a rename, even when its holders
// share deletion (as Wine was seen to refuse it).
bool HeldAtAll(FileId id) {
    for (auto &kv : g_files)
        if (Same(kv.second.id, id) && (kv.second.access & kReadWrite))
            return true;
    return false;
}

// When the last name of a file goes, so does what was kept about it.
void Forget(const struct stat &st) {
    if (st.st_nlink <= 1) {
        g_attributes.erase(IdOf(st));
        g_fakeSizes.erase(IdOf(st));
    }
}

OpenFile *FindFile(HANDLE h) {
    auto it = g_files.find(h);
    return it == g_files.end() ? nullptr : &it->second;
}

DWORD TransferLimit(const std::string &name, DWORD count) {
    auto it = g_shortTransfers.find(name);
    if (it == g_shortTransfers.end())
        return count;
    DWORD limit = std::min(count, it->second);
    g_shortTransfers.erase(it);
    return limit;
}

// Loops as the system does: one call on a disk file moves the whole count
// unless the file ends first.
size_t ReadAll(int fd, char *buffer, size_t count, int &error) {
    size_t done = 0;
    error = 0;
    while (done < count) {
        ssize_t got = read(fd, buffer + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        done += size_t(got);
    }
    return done;
}

size_t WriteAll(int fd, const char *buffer, size_t count, int &error) {
    size_t done = 0;
    error = 0;
    while (done < count) {
        ssize_t put = write(fd, buffer + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            error = errno;
            break;
        }
        done += size_t(put);
    }
    return done;
}

} // namespace

namespace winstub {

void ResetFiles() {
    for (auto &kv : g_files)
        close(kv.second.fd);
    g_files.clear();
    g_attributes.clear();
    g_fakeSizes.clear();
    g_shortTransfers.clear();
    g_nextFile = 0x2000;
    g_nextTemp = 1;
}

int OpenFiles() { return int(g_files.size()); }

void FakeFileSize(const std::string &path, unsigned long long size) {
    std::string p;
    struct stat st;
    if (!Resolve(path.c_str(), p) || stat(p.c_str(), &st) != 0)
        Die("FakeFileSize: no such file");
    g_fakeSizes[IdOf(st)] = size;
}

void ShortenNextTransfer(const std::string &name, DWORD bytes) {
    if (name != "ReadFile" && name != "WriteFile")
        Die("ShortenNextTransfer: only ReadFile and WriteFile move bytes");
    g_shortTransfers[name] = bytes;
}

} // namespace winstub

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess,
                          DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    if (winstub::ShouldFail("CreateFileA")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::string path;
    if (!Resolve(lpFileName, path))
        return INVALID_HANDLE_VALUE;
    DWORD access = dwDesiredAccess & kReadWrite;
    bool truncates = dwCreationDisposition == CREATE_ALWAYS ||
                     dwCreationDisposition == TRUNCATE_EXISTING;
    if (hTemplateFile || dwCreationDisposition < CREATE_NEW ||
        dwCreationDisposition > TRUNCATE_EXISTING ||
        (dwCreationDisposition == TRUNCATE_EXISTING &&
         !(access & GENERIC_WRITE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (!exists && (dwCreationDisposition == OPEN_EXISTING ||
                    dwCreationDisposition == TRUNCATE_EXISTING)) {
        SetLastError(ErrorFromErrno(errno, path));
        return INVALID_HANDLE_VALUE;
    }
    if (exists) {
        DWORD attrs = AttributesOf(st);
        DWORD refusal = ERROR_SUCCESS;
        if (S_ISDIR(st.st_mode))
            refusal = ERROR_ACCESS_DENIED;
        else if (dwCreationDisposition == CREATE_NEW)
            refusal = ERROR_FILE_EXISTS;
        else if ((attrs & FILE_ATTRIBUTE_READONLY) &&
                 ((access & GENERIC_WRITE) || truncates))
            refusal = ERROR_ACCESS_DENIED;
        // The system will not overwrite a hidden or system file unless the
        // caller names those attributes again.
        else if (dwCreationDisposition == CREATE_ALWAYS &&
                 (attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) &
                  ~dwFlagsAndAttributes))
            refusal = ERROR_ACCESS_DENIED;
        else if (SharingConflict(IdOf(st), access, dwShareMode))
            refusal = ERROR_SHARING_VIOLATION;
        if (refusal != ERROR_SUCCESS) {
            SetLastError(refusal);
            return INVALID_HANDLE_VALUE;
        }
    }

    int flags = O_CLOEXEC;
    if (access == kReadWrite)
        flags |= O_RDWR;
    else if (access == GENERIC_WRITE)
        flags |= O_WRONLY;
    else if (access == GENERIC_READ)
        flags |= O_RDONLY;
    else
        flags |= O_PATH; // query only: no bytes move through this handle
    if (!exists)
        flags |= O_CREAT | O_EXCL;
    else if (truncates)
        flags |= O_TRUNC;
    // A path-only descriptor can neither create nor truncate.
    if ((flags & O_PATH) && (!exists || truncates))
        flags = (flags & ~O_PATH) | O_RDONLY;
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno, path));
        return INVALID_HANDLE_VALUE;
    }
    struct stat now;
    fstat(fd, &now);
    FileId id = IdOf(now);
    if (!exists || dwCreationDisposition == CREATE_ALWAYS)
        g_attributes[id] =
            (dwFlagsAndAttributes & kSettable) | FILE_ATTRIBUTE_ARCHIVE;
    if (truncates)
        g_fakeSizes.erase(id);

    HANDLE h = reinterpret_cast<HANDLE>(g_nextFile);
    g_nextFile += 4;
    g_files[h] = OpenFile{fd, id, access, dwShareMode};
    bool opened = dwCreationDisposition == CREATE_ALWAYS ||
                  dwCreationDisposition == OPEN_ALWAYS;
    SetLastError(exists && opened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    if (winstub::ShouldFail("GetFileSize")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_SIZE;
    }
    OpenFile *f = FindFile(hFile);
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    auto fake = g_fakeSizes.find(f->id);
    unsigned long long size = fake != g_fakeSizes.end()
                                  ? fake->second
                                  : (unsigned long long)st.st_size;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = DWORD(size >> 32);
    DWORD low = DWORD(size);
    // A true low part of all ones is told from a failure by the last error.
    if (low == INVALID_FILE_SIZE)
        SetLastError(ERROR_SUCCESS);
    return low;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    if (lpOverlapped || !lpNumberOfBytesRead)
        Die("ReadFile: only synchronous reads with a count out-parameter");
    *lpNumberOfBytesRead = 0;
    if (winstub::ShouldFail("ReadFile"))
        return Fail(ERROR_READ_FAULT);
    OpenFile *f = FindFile(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (!(f->access & GENERIC_READ))
        return Fail(ERROR_ACCESS_DENIED);
    DWORD count = TransferLimit("ReadFile", nNumberOfBytesToRead);
    int error;
    size_t done = ReadAll(f->fd, static_cast<char *>(lpBuffer), count, error);
    *lpNumberOfBytesRead = DWORD(done);
    return error ? Fail(ERROR_READ_FAULT) : TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer,
                      DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
    if (lpOverlapped || !lpNumberOfBytesWritten)
        Die("WriteFile: only synchronous writes with a count out-parameter");
    *lpNumberOfBytesWritten = 0;
    bool planned = winstub::ShouldFail("WriteFile");
    OpenFile *f = FindFile(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (!(f->access & GENERIC_WRITE))
        return Fail(ERROR_ACCESS_DENIED);
    DWORD count = planned ? nNumberOfBytesToWrite / 2
                          : TransferLimit("WriteFile", nNumberOfBytesToWrite);
    int error;
    size_t done =
        WriteAll(f->fd, static_cast<const char *>(lpBuffer), count, error);
    *lpNumberOfBytesWritten = DWORD(done);
    if (planned)
        return Fail(ERROR_DISK_FULL);
    if (error)
        return Fail(error == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    if (winstub::ShouldFail("FlushFileBuffers"))
        return Fail(ERROR_WRITE_FAULT);
    OpenFile *f = FindFile(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (!(f->access & GENERIC_WRITE))
        return Fail(ERROR_ACCESS_DENIED);
    if (fdatasync(f->fd) != 0)
        return Fail(ERROR_WRITE_FAULT);
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    bool planned = winstub::ShouldFail("CloseHandle");
    auto it = g_files.find(hObject);
    // A handle closed twice, or never opened, is the program's fault; on
    // Windows it may close some other object's handle.
    if (it == g_files.end())
        Die("CloseHandle of a handle that is not open");
    close(it->second.fd);
    g_files.erase(it);
    return planned ? Fail(ERROR_WRITE_FAULT) : TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (winstub::ShouldFail("DeleteFileA"))
        return Fail(ERROR_ACCESS_DENIED);
    std::string path;
    if (!Resolve(lpFileName, path))
        return FALSE;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return Fail(ErrorFromErrno(errno, path));
    if (S_ISDIR(st.st_mode) || (AttributesOf(st) & FILE_ATTRIBUTE_READONLY))
        return Fail(ERROR_ACCESS_DENIED);
    if (HeldAgainstDelete(IdOf(st)))
        return Fail(ERROR_SHARING_VIOLATION);
    if (unlink(path.c_str()) != 0)
        return Fail(ErrorFromErrno(errno, path));
    Forget(st);
    return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName,
                        DWORD dwFlags) {
    if (winstub::ShouldFail("MoveFileExA"))
        return Fail(ERROR_ACCESS_DENIED);
    std::string from, to;
    if (!Resolve(lpExistingFileName, from) || !Resolve(lpNewFileName, to))
        return FALSE;
    if (dwFlags & ~DWORD(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail(ERROR_INVALID_PARAMETER);
    struct stat src, dst;
    if (stat(from.c_str(), &src) != 0)
        return Fail(ErrorFromErrno(errno, from));
    if (HeldAgainstDelete(IdOf(src)))
        return Fail(ERROR_SHARING_VIOLATION);
    bool replaces = stat(to.c_str(), &dst) == 0;
    if (replaces) {
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
            return Fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(dst.st_mode) ||
            (AttributesOf(dst) & FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
        if (HeldAgainstDelete(IdOf(dst)))
            return Fail(ERROR_SHARING_VIOLATION);
        if (HeldAtAll(IdOf(dst)))
            return Fail(ERROR_ACCESS_DENIED);
    }
    if (rename(from.c_str(), to.c_str()) != 0)
        return Fail(ErrorFromErrno(errno, to));
    if (replaces && (src.st_dev != dst.st_dev || src.st_ino != dst.st_ino))
        Forget(dst);
    if (dwFlags & MOVEFILE_WRITE_THROUGH) {
        int dir =
            open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    if (winstub::ShouldFail("GetFileAttributesA")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path;
    if (!Resolve(lpFileName, path))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st);
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    if (winstub::ShouldFail("SetFileAttributesA"))
        return Fail(ERROR_ACCESS_DENIED);
    std::string path;
    if (!Resolve(lpFileName, path))
        return FALSE;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return Fail(ErrorFromErrno(errno, path));
    g_attributes[IdOf(st)] = dwFileAttributes & kSettable;
    return TRUE;
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString,
                             UINT uUnique, LPSTR lpTempFileName) {
    if (winstub::ShouldFail("GetTempFileNameA")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The name "<folder>\<three letters of prefix><hex number>.TMP" has to
    // fit MAX_PATH whatever the number.
    std::string folder = lpPathName;
    if (folder.size() > MAX_PATH - 14) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += folder.find('\\') != std::string::npos ? '\\' : '/';
    std::string prefix = lpPrefixString ? lpPrefixString : "";
    prefix = prefix.substr(0, 3);

    auto nameFor = [&](unsigned n) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", n);
        return folder + prefix + hex + ".TMP";
    };
    if (uUnique != 0) {
        std::string name = nameFor(uUnique & 0xFFFF);
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique;
    }
    for (unsigned tries = 0; tries < 0xFFFF; tries++) {
        unsigned n = g_nextTemp;
        g_nextTemp = n % 0xFFFF + 1;
        std::string name = nameFor(n);
        std::string path;
        if (!Resolve(name.c_str(), path))
            return 0;
        int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            SetLastError(ErrorFromErrno(errno, path));
            return 0;
        }
        struct stat st;
        fstat(fd, &st);
        close(fd);
        g_attributes[IdOf(st)] = FILE_ATTRIBUTE_ARCHIVE;
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return n;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
