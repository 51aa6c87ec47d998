// Windows, the edit control, the message queue and message boxes: as much as
// WinMain's loop and the commands need natively. What the system does with
// windows (sizes, showing, focus, the About box) is tested under Wine.
#include "internal.h"

#include <winstub.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <strings.h>

namespace {

// Wine's edit control takes this much typed or pasted text until it is told
// otherwise; a text set whole is not held to it.
constexpr size_t kEditDefaultLimit = 30000;

struct Window {
    WNDPROC proc = nullptr; // null for the edit control
    HWND parent = nullptr;
    int id = 0; // a child's id (the hMenu argument)
    std::string text;
    size_t caret = 0;
    size_t editLimit = kEditDefaultLimit;
};

// All that Reset() forgets.
struct State {
    std::map<HWND, Window> windows;
    std::map<std::string, WNDPROC> classes;
    std::deque<MSG> queue;
    HWND lastTopLevel = nullptr;
    std::vector<winstub::MessageBoxRecord> boxes;
    std::function<bool()> idleHook;
} g;
uintptr_t g_nextHandle = 0x10000;

Window *Find(HWND hwnd) {
    auto it = g.windows.find(hwnd);
    return it == g.windows.end() ? nullptr : &it->second;
}

HWND Add(const Window &w) {
    HWND hwnd = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 4;
    g.windows[hwnd] = w;
    if (!w.parent)
        g.lastTopLevel = hwnd;
    return hwnd;
}

LRESULT EditProc(Window &w, UINT msg, WPARAM wParam, LPARAM lParam) {
    LPCSTR text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
    switch (msg) {
    case WM_SETTEXT:
        w.text = text;
        w.caret = 0;
        return TRUE;
    case EM_REPLACESEL: {
        // What does not fit under the limit is dropped without a word, as
        // the platform does.
        size_t room = w.editLimit - std::min(w.editLimit, w.text.size());
        std::string add(text, std::min(std::strlen(text), room));
        w.text.insert(w.caret, add);
        w.caret += add.size();
        return 0;
    }
    case EM_SETLIMITTEXT:
        // 0 lifts the limit as far as the system allows.
        w.editLimit = wParam ? size_t(wParam) : SIZE_MAX;
        return 0;
    case WM_GETTEXTLENGTH:
        return LRESULT(w.text.size());
    case WM_GETTEXT: {
        if (wParam == 0)
            return 0;
        size_t n = std::min<size_t>(w.text.size(), wParam - 1);
        char *dst = reinterpret_cast<char *>(lParam);
        std::memcpy(dst, w.text.data(), n);
        dst[n] = 0;
        return LRESULT(n);
    }
    default:
        return 0;
    }
}

} // namespace

namespace winstub {

void ResetUser() { g = State(); }

const std::vector<MessageBoxRecord> &MessageBoxes() { return g.boxes; }

HWND LastTopLevelWindow() { return g.lastTopLevel; }

// Made directly, so the counted calls and planned faults stay the
// command's.
HWND MakeMainWindow(int editorId, const std::string &editorText) {
    Window main;
    main.proc = DefWindowProcA;
    HWND hwnd = Add(main);
    Window edit;
    edit.parent = hwnd;
    edit.id = editorId;
    Add(edit);
    SetText(GetDlgItem(hwnd, editorId), editorText);
    return hwnd;
}

std::string Text(HWND hwnd) {
    Window *w = Find(hwnd);
    return w ? w->text : std::string();
}

void SetText(HWND hwnd, const std::string &text) {
    if (Window *w = Find(hwnd))
        w->text = text.substr(0, text.find('\0'));
}

void OnIdle(std::function<bool()> hook) { g.idleHook = std::move(hook); }

} // namespace winstub

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *lpwcx) {
    if (winstub::ShouldFail("RegisterClassExA") ||
        lpwcx->cbSize != sizeof(WNDCLASSEXA) ||
        g.classes.count(lpwcx->lpszClassName))
        return 0;
    g.classes[lpwcx->lpszClassName] = lpwcx->lpfnWndProc;
    return ATOM(0xC000 + g.classes.size());
}

// The place and size are not kept: nothing native looks at them.
HWND WINAPI CreateWindowExA(DWORD, LPCSTR lpClassName, LPCSTR lpWindowName,
                            DWORD dwStyle, int, int, int, int, HWND hWndParent,
                            HMENU hMenu, HINSTANCE, LPVOID) {
    bool edit = strcasecmp(lpClassName, "EDIT") == 0;
    auto cls = g.classes.find(lpClassName);
    bool child = (dwStyle & WS_CHILD) != 0;
    if (winstub::ShouldFail("CreateWindowExA") ||
        (!edit && cls == g.classes.end()) || (child && !Find(hWndParent)))
        return nullptr;

    Window w;
    w.proc = edit ? nullptr : cls->second;
    w.parent = child ? hWndParent : nullptr;
    w.id = child ? int(reinterpret_cast<intptr_t>(hMenu)) : 0;
    w.text = lpWindowName ? lpWindowName : "";
    HWND hwnd = Add(w);
    // The program reads nothing of the creation record.
    if (SendMessageA(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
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
    if (g.lastTopLevel == hWnd)
        g.lastTopLevel = nullptr;
    return TRUE;
}

// Nothing here is drawn, shown, placed or given the focus: that is the
// system's to do, and is tested under Wine.
HICON WINAPI LoadIconA(HINSTANCE, LPCSTR) { return nullptr; }
HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR) { return nullptr; }
HGDIOBJ WINAPI GetStockObject(int) { return nullptr; }
BOOL WINAPI ShowWindow(HWND, int) { return FALSE; }
BOOL WINAPI UpdateWindow(HWND hWnd) { return Find(hWnd) != nullptr; }
BOOL WINAPI MoveWindow(HWND hWnd, int, int, int, int, BOOL) {
    return Find(hWnd) != nullptr;
}
HWND WINAPI SetFocus(HWND) { return nullptr; }

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND, UINT, UINT) {
    // A real loop would wait for input here; the test's hook gives it.
    if (g.queue.empty() && (!g.idleHook || !g.idleHook() || g.queue.empty())) {
        std::fprintf(stderr, "winstub: GetMessageA would wait forever\n");
        std::abort();
    }
    *lpMsg = g.queue.front();
    g.queue.pop_front();
    return lpMsg->message != WM_QUIT;
}

BOOL WINAPI TranslateMessage(const MSG *) { return FALSE; }

LRESULT WINAPI DispatchMessageA(const MSG *lpMsg) {
    return SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam,
                        lpMsg->lParam);
}

// Counted, so a test sees which messages a window procedure passes on; the
// platform's default handling never fails.
LRESULT WINAPI DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    winstub::CountCall("DefWindowProcA");
    return 0;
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

// Behind what is already queued: the platform delivers the quit once the
// queue is empty.
void WINAPI PostQuitMessage(int nExitCode) {
    g.queue.push_back(MSG{nullptr, WM_QUIT, WPARAM(nExitCode), 0});
}

// Every box is answered with OK at once.
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    if (winstub::ShouldFail("MessageBoxA"))
        return 0;
    g.boxes.push_back(
        {hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "Error", uType});
    return IDOK;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    for (auto &kv : g.windows)
        if (hDlg && kv.second.parent == hDlg && kv.second.id == nIDDlgItem)
            return kv.first;
    return nullptr;
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg,
                                   WPARAM wParam, LPARAM lParam) {
    return SendMessageA(GetDlgItem(hDlg, nIDDlgItem), Msg, wParam, lParam);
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
