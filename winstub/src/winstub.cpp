// The stand-in's behaviour: planned failures and call counts, the heap with a
// count of its blocks, files passed through to POSIX, windows that hold the
// editor's text, and boxes and dialogs answered by the test. What the system
// itself decides (share modes, attributes beyond read-only, window sizes,
// focus, the message queue, the edit control's limits) is tested under Wine.
#include <winstub.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The edit control has no procedure: it only holds its text.
struct Window {
    WNDPROC proc;
    HWND parent;
    int id; // a child's id (the hMenu argument)
    std::string text;
};

// All that Reset() forgets.
struct State {
    std::set<std::pair<std::string, int>> planned; // calls to come that fail
    std::map<std::string, int> calls;
    std::set<int> open; // a handle is its descriptor
    long long fakeSize = -1;
    DWORD nextTransfer = DWORD(-1); // the most the next one moves
    std::map<HWND, Window> windows;
    WNDPROC mainProc = nullptr; // of the one class the program registers
    std::vector<winstub::MessageBoxRecord> boxes;
    std::vector<winstub::FileDialogRecord> dialogs;
    std::deque<std::string> answers; // paths, "" for a cancel
} g;
uintptr_t g_nextHandle = 0x10000;
std::map<void *, size_t> g_blocks;
size_t g_liveBytes = 0;
const size_t kHeapLimit = size_t(1) << 30;
thread_local DWORD g_lastError = 0;

// Counts the call of the named function; a function that can fail also
// asks whether this call is one planned to.
int CountCall(const std::string &name) { return ++g.calls[name]; }

bool ShouldFail(const std::string &name) {
    return g.planned.erase({name, CountCall(name)}) > 0;
}

// TRUE, or FALSE with the error for GetLastError.
BOOL Answer(bool ok, DWORD error = ERROR_ACCESS_DENIED) {
    if (!ok)
        g_lastError = error;
    return ok;
}

int FdOf(HANDLE h) {
    int fd = int(reinterpret_cast<intptr_t>(h));
    return g.open.count(fd) ? fd : -1;
}

DWORD TransferLimit(DWORD count) {
    count = std::min(count, g.nextTransfer);
    g.nextTransfer = DWORD(-1);
    return count;
}

Window *Find(HWND hwnd) {
    auto it = g.windows.find(hwnd);
    return it == g.windows.end() ? nullptr : &it->second;
}

HWND Add(const Window &w) {
    HWND hwnd = reinterpret_cast<HWND>(g_nextHandle += 4);
    g.windows[hwnd] = w;
    return hwnd;
}

BOOL RunDialog(LPOPENFILENAMEA ofn, bool save) {
    if (ShouldFail(save ? "GetSaveFileNameA" : "GetOpenFileNameA"))
        return FALSE;
    g.dialogs.push_back({*ofn, ofn->lpstrFile});
    if (g.answers.empty())
        return FALSE; // nobody there to choose a file: as a cancel
    std::string path = g.answers.front();
    g.answers.pop_front();
    // The real dialog refuses a path that does not fit the buffer.
    if (path.empty() || path.size() + 1 > ofn->nMaxFile)
        return FALSE;
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    return TRUE;
}

} // namespace

namespace winstub {

void FailCall(const std::string &name, int nth) {
    g.planned.insert({name, g.calls[name] + nth});
}

int CallCount(const std::string &name) {
    auto it = g.calls.find(name);
    return it == g.calls.end() ? 0 : it->second;
}

void Reset() {
    for (int fd : g.open)
        close(fd);
    g = State();
}

int LiveBlocks() { return int(g_blocks.size()); }
size_t LiveBytes() { return g_liveBytes; }
int OpenFiles() { return int(g.open.size()); }
void FakeNextFileSize(unsigned long long size) { g.fakeSize = (long long)size; }
void ShortenNextTransfer(DWORD bytes) { g.nextTransfer = bytes; }

const std::vector<MessageBoxRecord> &MessageBoxes() { return g.boxes; }

// Made directly, so the counted calls and planned faults stay the
// command's.
HWND MakeMainWindow(int editorId, const std::string &editorText, WNDPROC proc) {
    HWND hwnd = Add({proc, nullptr, 0, ""});
    SetText(Add({nullptr, hwnd, editorId, ""}), editorText);
    return hwnd;
}

const std::vector<FileDialogRecord> &FileDialogs() { return g.dialogs; }

void AnswerFileDialog(const std::string &path) { g.answers.push_back(path); }

std::string Text(HWND hwnd) {
    Window *w = Find(hwnd);
    return w ? w->text : std::string();
}

void SetText(HWND hwnd, const std::string &text) {
    if (Window *w = Find(hwnd))
        w->text = text.substr(0, text.find('\0'));
}

} // namespace winstub

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    bool refused =
        ShouldFail("GlobalAlloc") || dwBytes > kHeapLimit - g_liveBytes;
    void *p = refused ? nullptr : std::malloc(dwBytes ? dwBytes : 1);
    if (!Answer(p != nullptr, ERROR_NOT_ENOUGH_MEMORY))
        return nullptr;
    // Without GMEM_ZEROINIT the bytes are left as garbage, so a caller that
    // relies on zeroes it did not ask for shows up in the tests.
    std::memset(p, (uFlags & GMEM_ZEROINIT) ? 0 : 0xCD, dwBytes);
    g_blocks[p] = dwBytes;
    g_liveBytes += dwBytes;
    return p;
}

// A real heap might corrupt itself silently; here it is a test failure.
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    auto it = g_blocks.find(hMem);
    if (it == g_blocks.end()) {
        std::fprintf(stderr, "winstub: GlobalFree of a block not taken\n");
        std::abort();
    }
    g_liveBytes -= it->second;
    g_blocks.erase(it);
    std::free(hMem);
    return nullptr;
}

DWORD WINAPI GetLastError(void) { return g_lastError; }

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD, HANDLE) {
    int flags = O_CLOEXEC | ((dwDesiredAccess & GENERIC_WRITE) ? O_WRONLY : 0);
    if (dwCreationDisposition == CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;
    int fd = -1;
    errno = EACCES; // what a planned failure reports
    if (!ShouldFail("CreateFileA"))
        fd = open(lpFileName, flags, 0666);
    if (!Answer(fd >= 0,
                errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED))
        return INVALID_HANDLE_VALUE;
    g.open.insert(fd);
    return reinterpret_cast<HANDLE>(intptr_t(fd));
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    struct stat st;
    if (!Answer(!ShouldFail("GetFileSize") && fstat(FdOf(hFile), &st) == 0))
        return INVALID_FILE_SIZE;
    unsigned long long size = g.fakeSize >= 0 ? g.fakeSize : st.st_size;
    g.fakeSize = -1;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = DWORD(size >> 32);
    return DWORD(size);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED) {
    ssize_t n = -1;
    if (!ShouldFail("ReadFile"))
        n = read(FdOf(hFile), lpBuffer, TransferLimit(nNumberOfBytesToRead));
    *lpNumberOfBytesRead = n > 0 ? DWORD(n) : 0;
    return Answer(n >= 0);
}

// A planned failure writes the first half of the bytes, like a disk that
// fills up.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer,
                      DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED) {
    bool planned = ShouldFail("WriteFile");
    DWORD count = planned ? nNumberOfBytesToWrite / 2
                          : TransferLimit(nNumberOfBytesToWrite);
    ssize_t n = write(FdOf(hFile), lpBuffer, count);
    *lpNumberOfBytesWritten = n > 0 ? DWORD(n) : 0;
    return Answer(!planned && n >= 0, ERROR_DISK_FULL);
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    return Answer(!ShouldFail("FlushFileBuffers") &&
                  fdatasync(FdOf(hFile)) == 0);
}

// A planned failure still closes the handle, as the kernel does. On Windows
// a handle closed twice may close some other object: here it aborts.
BOOL WINAPI CloseHandle(HANDLE hObject) {
    bool planned = ShouldFail("CloseHandle");
    int fd = FdOf(hObject);
    if (fd < 0) {
        std::fprintf(stderr, "winstub: CloseHandle of a handle not open\n");
        std::abort();
    }
    close(fd);
    g.open.erase(fd);
    return Answer(!planned);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    return Answer(!ShouldFail("DeleteFileA") && unlink(lpFileName) == 0);
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName,
                        DWORD) {
    return Answer(!ShouldFail("MoveFileExA") &&
                  rename(lpExistingFileName, lpNewFileName) == 0);
}

// Only what POSIX has room for: a folder, and read-only as a file without
// write permission.
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    struct stat st;
    if (!Answer(!ShouldFail("GetFileAttributesA") &&
                stat(lpFileName, &st) == 0))
        return INVALID_FILE_ATTRIBUTES;
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return (st.st_mode & 0222) ? FILE_ATTRIBUTE_ARCHIVE
                               : FILE_ATTRIBUTE_READONLY;
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    mode_t mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    return Answer(!ShouldFail("SetFileAttributesA") &&
                  chmod(lpFileName, mode) == 0);
}

// The file is made, as the system makes it, under a name no file has.
UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT,
                             LPSTR lpTempFileName) {
    size_t cch = std::strlen(lpPathName);
    const char *separator = cch && lpPathName[cch - 1] == '/' ? "" : "/";
    std::snprintf(lpTempFileName, MAX_PATH, "%s%s%.3sXXXXXX", lpPathName,
                  separator, lpPrefixString);
    int fd = ShouldFail("GetTempFileNameA") ? -1 : mkstemp(lpTempFileName);
    if (fd >= 0)
        close(fd);
    return Answer(fd >= 0);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *lpwcx) {
    if (ShouldFail("RegisterClassExA"))
        return 0;
    g.mainProc = lpwcx->lpfnWndProc;
    return 0xC001;
}

// The place and size are not kept: nothing native looks at them.
HWND WINAPI CreateWindowExA(DWORD, LPCSTR lpClassName, LPCSTR, DWORD, int, int,
                            int, int, HWND hWndParent, HMENU hMenu, HINSTANCE,
                            LPVOID) {
    bool edit = strcasecmp(lpClassName, "EDIT") == 0;
    if (ShouldFail("CreateWindowExA") || (!edit && !g.mainProc))
        return nullptr;
    HWND hwnd = Add({edit ? nullptr : g.mainProc, hWndParent,
                     int(reinterpret_cast<intptr_t>(hMenu)), ""});
    // The program reads nothing of the creation record.
    SendMessageA(hwnd, WM_CREATE, 0, 0);
    return hwnd;
}

// The program's windows have one level of children.
BOOL WINAPI DestroyWindow(HWND hWnd) {
    if (!Find(hWnd))
        return FALSE;
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    for (auto it = g.windows.begin(); it != g.windows.end();)
        it = it->second.parent == hWnd ? g.windows.erase(it) : std::next(it);
    g.windows.erase(hWnd);
    return TRUE;
}

// Nothing here is drawn, shown, placed or given the focus: that is the
// system's to do, and is tested under Wine.
HICON WINAPI LoadIconA(HINSTANCE, LPCSTR) { return nullptr; }
HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR) { return nullptr; }
HGDIOBJ WINAPI GetStockObject(int) { return nullptr; }
BOOL WINAPI ShowWindow(HWND, int) { return FALSE; }
BOOL WINAPI UpdateWindow(HWND) { return TRUE; }
BOOL WINAPI MoveWindow(HWND, int, int, int, int, BOOL) { return TRUE; }
HWND WINAPI SetFocus(HWND) { return nullptr; }

// No input comes natively: the first call takes the quit message. A
// planned failure answers -1 and leaves the record as garbage, as the
// platform fills nothing in.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND, UINT, UINT) {
    if (ShouldFail("GetMessageA")) {
        std::memset(lpMsg, 0xCD, sizeof *lpMsg);
        return -1;
    }
    *lpMsg = MSG{nullptr, WM_QUIT, 0, 0};
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG *) { return FALSE; }

// Counted, as are the posts, so a test sees what the loop and the window
// procedure ask of the system.
LRESULT WINAPI DispatchMessageA(const MSG *) {
    CountCall("DispatchMessageA");
    return 0;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT, WPARAM, LPARAM) {
    CountCall("PostMessageA");
    return !hWnd || Find(hWnd);
}

void WINAPI PostQuitMessage(int) { CountCall("PostQuitMessage"); }

// The platform's default handling never fails.
LRESULT WINAPI DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    CountCall("DefWindowProcA");
    return 0;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window *w = Find(hWnd);
    return w && w->proc ? w->proc(hWnd, Msg, wParam, lParam) : 0;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    g.boxes.push_back({hWnd, lpText, lpCaption, uType});
    return IDOK;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    for (auto &kv : g.windows)
        if (hDlg && kv.second.parent == hDlg && kv.second.id == nIDDlgItem)
            return kv.first;
    return nullptr;
}

// Only ever to the editor, which keeps nothing of what it is told.
LRESULT WINAPI SendDlgItemMessageA(HWND, int, UINT, WPARAM, LPARAM) {
    return 0;
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
    Window *w = Find(hWnd);
    return !ShouldFail("GetWindowTextLengthA") && w ? int(w->text.size()) : 0;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    Window *w = Find(hWnd);
    if (ShouldFail("GetWindowTextA") || !w || nMaxCount <= 0)
        return 0;
    size_t n = std::min(w->text.size(), size_t(nMaxCount - 1));
    std::memcpy(lpString, w->text.data(), n);
    lpString[n] = 0;
    return int(n);
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    Window *w = Find(hWnd);
    if (ShouldFail("SetWindowTextA") || !w)
        return FALSE;
    w->text = lpString ? lpString : "";
    return TRUE;
}

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    return RunDialog(lpofn, false);
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    return RunDialog(lpofn, true);
}
