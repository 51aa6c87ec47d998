// Windows, the edit control, the message queue and message boxes: just the
// behaviour the program and its tests rely on, kept in plain tables.
#include "internal.h"

#include <winstub.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <strings.h>

namespace {

// Wine's edit control takes this much typed or pasted text until it is told
// otherwise (Windows about 32,767); a text set whole is not held to it.
constexpr size_t kEditDefaultLimit = 30000;

struct Window {
    winstub::WindowInfo info;
    WNDPROC proc = nullptr; // null for the built-in edit control
    size_t selStart = 0, selEnd = 0;
    size_t editLimit = kEditDefaultLimit;
};

// All that Reset() forgets.
struct State {
    std::map<HWND, Window> windows;
    std::map<std::string, WNDCLASSEXA> classes;
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    HWND focus = nullptr;
    std::vector<winstub::MessageBoxRecord> boxes;
    std::function<int(const winstub::MessageBoxRecord &)> boxHook;
    std::function<bool()> idleHook;
} g;
uintptr_t g_nextHandle = 0x10000;

const char kPlainClass[] = "WinstubPlainWindow";

Window *Find(HWND hwnd) {
    auto it = g.windows.find(hwnd);
    return it == g.windows.end() ? nullptr : &it->second;
}

LRESULT EditProc(Window &w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT:
        w.info.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        w.selStart = w.selEnd = 0;
        return TRUE;
    case EM_SETSEL:
        // A start of -1 only drops the selection; an end of -1 is the end.
        if (LPARAM(wParam) == -1) {
            w.selStart = w.selEnd;
        } else {
            w.selStart = std::min<size_t>(wParam, w.info.text.size());
            w.selEnd = std::min<size_t>(size_t(lParam), w.info.text.size());
        }
        if (w.selStart > w.selEnd)
            std::swap(w.selStart, w.selEnd);
        return 0;
    case EM_REPLACESEL: {
        // What does not fit under the limit is dropped without a word, as
        // the platform does.
        std::string &text = w.info.text;
        size_t start = std::min(w.selStart, text.size());
        size_t end = std::min(w.selEnd, text.size());
        size_t kept = text.size() - (end - start);
        size_t room = w.editLimit > kept ? w.editLimit - kept : 0;
        std::string add = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        add.resize(std::min(add.size(), room));
        text.replace(start, end - start, add);
        w.selStart = w.selEnd = start + add.size();
        return 0;
    }
    case EM_SETLIMITTEXT:
        // 0 lifts the limit as far as the system allows.
        w.editLimit = wParam ? size_t(wParam) : SIZE_MAX;
        return 0;
    case WM_GETTEXTLENGTH:
        return LRESULT(w.info.text.size());
    case WM_GETTEXT: {
        if (wParam == 0)
            return 0;
        size_t n = std::min<size_t>(w.info.text.size(), wParam - 1);
        char *dst = reinterpret_cast<char *>(lParam);
        std::memcpy(dst, w.info.text.data(), n);
        dst[n] = 0;
        return LRESULT(n);
    }
    case WM_SETFONT:
        w.info.font = reinterpret_cast<HGDIOBJ>(wParam);
        return 0;
    default:
        return 0;
    }
}

// A top-level window has a frame; a child is all client area.
void Place(Window &w, int x, int y, int width, int height) {
    bool framed = !(w.info.style & WS_CHILD);
    w.info.x = x;
    w.info.y = y;
    w.info.width = width;
    w.info.height = height;
    w.info.clientWidth =
        framed ? std::max(0, width - winstub::kFrameWidth) : width;
    w.info.clientHeight =
        framed ? std::max(0, height - winstub::kFrameHeight) : height;
}

void SendSize(HWND hwnd, WPARAM kind) {
    if (Window *w = Find(hwnd))
        SendMessageA(hwnd, WM_SIZE, kind,
                     MAKELPARAM(w->info.clientWidth, w->info.clientHeight));
}

void DestroyTree(HWND hwnd) {
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    for (auto &kv : g.windows)
        if (kv.second.info.parent == hwnd)
            children.push_back(kv.first);
    for (HWND child : children)
        DestroyTree(child);
    if (g.focus == hwnd)
        g.focus = nullptr;
    g.windows.erase(hwnd);
}

} // namespace

namespace winstub {

void ResetUser() { g = State(); }

const std::vector<MessageBoxRecord> &MessageBoxes() { return g.boxes; }
void OnMessageBox(std::function<int(const MessageBoxRecord &)> hook) {
    g.boxHook = std::move(hook);
}

const WindowInfo *Info(HWND hwnd) {
    Window *w = Find(hwnd);
    return w ? &w->info : nullptr;
}

const WNDCLASSEXA *RegisteredClass(const std::string &className) {
    auto it = g.classes.find(className);
    return it == g.classes.end() ? nullptr : &it->second;
}

std::vector<HWND> LiveWindows() {
    std::vector<HWND> all;
    for (auto &kv : g.windows)
        all.push_back(kv.first);
    return all;
}

HWND Focus() { return g.focus; }

HWND MakeMainWindow(int editorId, const std::string &editorText) {
    if (!g.classes.count(kPlainClass)) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kPlainClass;
        RegisterClassExA(&wc);
    }
    HWND main =
        CreateWindowExA(0, kPlainClass, "main", WS_OVERLAPPEDWINDOW, 0, 0, 320,
                        240, nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExA(
        0, "EDIT", "", WS_CHILD | ES_MULTILINE, 0, 0, 100, 100, main,
        reinterpret_cast<HMENU>(intptr_t(editorId)), nullptr, nullptr);
    SetText(edit, editorText);
    return main;
}

std::string Text(HWND hwnd) {
    Window *w = Find(hwnd);
    return w ? w->info.text : std::string();
}

void SetText(HWND hwnd, const std::string &text) {
    if (Window *w = Find(hwnd))
        w->info.text = text.substr(0, text.find('\0'));
}

void OnIdle(std::function<bool()> hook) { g.idleHook = std::move(hook); }
size_t QueuedMessages() { return g.queue.size(); }

} // namespace winstub

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *lpwcx) {
    if (winstub::ShouldFail("RegisterClassExA") ||
        lpwcx->cbSize != sizeof(WNDCLASSEXA) ||
        g.classes.count(lpwcx->lpszClassName))
        return 0;
    g.classes[lpwcx->lpszClassName] = *lpwcx;
    return ATOM(0xC000 + g.classes.size());
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName,
                            LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent,
                            HMENU hMenu, HINSTANCE, LPVOID) {
    bool edit = strcasecmp(lpClassName, "EDIT") == 0;
    auto cls = g.classes.find(lpClassName);
    bool child = (dwStyle & WS_CHILD) != 0;
    if (winstub::ShouldFail("CreateWindowExA") ||
        (!edit && cls == g.classes.end()) || (child && !Find(hWndParent)))
        return nullptr;

    Window w;
    w.proc = edit ? nullptr : cls->second.lpfnWndProc;
    w.info.className = edit ? "EDIT" : lpClassName;
    w.info.text = lpWindowName ? lpWindowName : "";
    w.info.style = dwStyle;
    w.info.exStyle = dwExStyle;
    Place(w, X == CW_USEDEFAULT ? 0 : X, X == CW_USEDEFAULT ? 0 : Y, nWidth,
          nHeight);
    w.info.parent = hWndParent;
    w.info.id = child ? int(reinterpret_cast<intptr_t>(hMenu)) : 0;
    if (!edit && !child && cls->second.lpszMenuName)
        w.info.menuName = cls->second.lpszMenuName;
    w.info.visible = (dwStyle & WS_VISIBLE) != 0;

    HWND hwnd = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 4;
    g.windows[hwnd] = w;
    // The program reads nothing of the creation record.
    if (SendMessageA(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyTree(hwnd);
        return nullptr;
    }
    if (!child)
        SendSize(hwnd, SIZE_RESTORED);
    return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    if (!Find(hWnd))
        return FALSE;
    DestroyTree(hWnd);
    return TRUE;
}

// Stock icons, cursors and objects: fixed fake handles, the same every time.
HICON WINAPI LoadIconA(HINSTANCE, LPCSTR lpIconName) {
    return reinterpret_cast<HICON>(0x70000 + uintptr_t(lpIconName));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR lpCursorName) {
    return reinterpret_cast<HCURSOR>(0x90000 + uintptr_t(lpCursorName));
}

HGDIOBJ WINAPI GetStockObject(int i) {
    return reinterpret_cast<HGDIOBJ>(uintptr_t(0xB0000 + i));
}

// Showing a window activates it, and activation gives it the keyboard focus;
// a minimised one keeps its size and gets neither.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    Window *w = Find(hWnd);
    if (!w)
        return FALSE;
    BOOL wasVisible = w->info.visible;
    w->info.lastShowCommand = nCmdShow;
    w->info.visible = true;
    if (nCmdShow == SW_SHOWMINIMIZED) {
        SendSize(hWnd, SIZE_MINIMIZED);
        return wasVisible;
    }
    if (nCmdShow == SW_SHOWMAXIMIZED) {
        Place(*w, 0, 0, 1024, 768);
        SendSize(hWnd, SIZE_MAXIMIZED);
    }
    SetFocus(hWnd);
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) { return Find(hWnd) != nullptr; }

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND, UINT, UINT) {
    if (g.queue.empty() && !g.quitPosted &&
        (!g.idleHook || !g.idleHook() || (g.queue.empty() && !g.quitPosted))) {
        std::fprintf(stderr, "winstub: GetMessageA would wait forever\n");
        std::abort();
    }
    if (!g.queue.empty()) {
        *lpMsg = g.queue.front();
        g.queue.pop_front();
    } else {
        *lpMsg = MSG{nullptr, WM_QUIT, WPARAM(g.quitCode), 0};
        g.quitPosted = false;
    }
    return lpMsg->message != WM_QUIT;
}

BOOL WINAPI TranslateMessage(const MSG *) { return FALSE; }

LRESULT WINAPI DispatchMessageA(const MSG *lpMsg) {
    return lpMsg->hwnd ? SendMessageA(lpMsg->hwnd, lpMsg->message,
                                      lpMsg->wParam, lpMsg->lParam)
                       : 0;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam,
                              LPARAM lParam) {
    // Counted, so a test sees which messages a window procedure passes on;
    // the platform's default handling never fails.
    winstub::CountCall("DefWindowProcA");
    Window *w = Find(hWnd);
    if (!w)
        return 0;
    switch (Msg) {
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return EditProc(*w, Msg, wParam, lParam);
    default:
        return 0;
    }
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window *w = Find(hWnd);
    if (!w)
        return 0;
    if (!w->proc)
        return EditProc(*w, Msg, wParam, lParam);
    return w->proc(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd && !Find(hWnd))
        return FALSE;
    g.queue.push_back(MSG{hWnd, Msg, wParam, lParam});
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
    g.quitPosted = true;
    g.quitCode = nExitCode;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    if (winstub::ShouldFail("MessageBoxA"))
        return 0;
    winstub::MessageBoxRecord r{hWnd, lpText ? lpText : "",
                                lpCaption ? lpCaption : "Error", uType};
    g.boxes.push_back(r);
    return g.boxHook ? g.boxHook(r) : IDOK;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    if (!Find(hDlg))
        return nullptr;
    for (auto &kv : g.windows)
        if (kv.second.info.parent == hDlg &&
            (kv.second.info.style & WS_CHILD) &&
            kv.second.info.id == nIDDlgItem)
            return kv.first;
    return nullptr;
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg,
                                   WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
    Window *w = Find(hWnd);
    if (!w)
        return FALSE;
    Place(*w, X, Y, nWidth, nHeight);
    SendSize(hWnd, SIZE_RESTORED);
    return TRUE;
}

HWND WINAPI SetFocus(HWND hWnd) {
    if (hWnd && !Find(hWnd))
        return nullptr;
    HWND previous = g.focus;
    g.focus = hWnd;
    if (hWnd && hWnd != previous)
        SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
    if (winstub::ShouldFail("GetWindowTextLengthA"))
        return 0;
    return int(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (winstub::ShouldFail("GetWindowTextA") || !Find(hWnd)) {
        if (lpString && nMaxCount > 0)
            lpString[0] = 0;
        return 0;
    }
    return int(SendMessageA(hWnd, WM_GETTEXT, WPARAM(nMaxCount),
                            reinterpret_cast<LPARAM>(lpString)));
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (winstub::ShouldFail("SetWindowTextA") || !Find(hWnd))
        return FALSE;
    return BOOL(
        SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)));
}
