// The program's shell: the entry point, the main window with its editor and
// menu, the dispatch of the menu commands and the About box.
#include "../tolvane.h"

#include "window_texts.h"

#ifdef _WIN32
// The class record is laid out for the 32-bit program.
static_assert(sizeof(WNDCLASSEXA) == 48, "WNDCLASSEXA of the 32-bit layout");
#endif

static const char g_szClassName[] = MAIN_CLASS_NAME;
static HINSTANCE g_hInst;

static const DWORD dwEditorStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL |
                                   WS_HSCROLL | ES_MULTILINE | ES_WANTRETURN;

// A failure here goes unreported: the window then runs without an editor.
// At its default limit the control drops, unseen, what is typed or pasted
// past about 30,000 characters, and a poem holds half a megabyte: 0 lifts
// the limit as far as the system allows.
static void CreateEditor(HWND hwnd) {
    CreateWindowExA(0, "EDIT", "", dwEditorStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, hwnd,
                    (HMENU)(INT_PTR)ID_EDITOR, g_hInst, NULL);
    SendDlgItemMessageA(hwnd, ID_EDITOR, EM_SETLIMITTEXT, 0, 0);
    SendDlgItemMessageA(hwnd, ID_EDITOR, WM_SETFONT,
                        (WPARAM)GetStockObject(DEFAULT_GUI_FONT),
                        MAKELPARAM(TRUE, 0));
}

// The size words are unsigned: a client wider than 32767 pixels stays wide.
static void FitEditor(HWND hwnd, WPARAM wSizeKind, LPARAM lSize) {
    if (wSizeKind == SIZE_MINIMIZED)
        return;
    MoveWindow(GetDlgItem(hwnd, ID_EDITOR), 0, 0, LOWORD(lSize), HIWORD(lSize),
               TRUE);
}

// No owner: the main window and its menu stay usable while the box is open.
static void ShowAbout(void) {
    MessageBoxA(NULL, ABOUT_TEXT, ABOUT_CAPTION, MB_OK);
}

// The close happens when the loop delivers the posted message.
static void RequestClose(HWND hwnd) { PostMessageA(hwnd, WM_CLOSE, 0, 0); }

static void RunCommand(HWND hwnd, WORD wId) {
    switch (wId) {
    case ID_ABOUT:
        ShowAbout();
        break;
    case ID_OPEN:
        DoFileOpenSave(hwnd, FALSE);
        break;
    case ID_EXIT:
        RequestClose(hwnd);
        break;
    case ID_SAVE_AS:
        DoFileOpenSave(hwnd, TRUE);
        break;
    case ID_POEM:
        DoFileTolvane(hwnd);
        break;
    }
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        CreateEditor(hwnd);
        break;
    case WM_SIZE:
        FitEditor(hwnd, wParam, lParam);
        break;
    case WM_SETFOCUS:
        SetFocus(GetDlgItem(hwnd, ID_EDITOR));
        break;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_COMMAND:
        // Notifications, the editor's among them, carry other ids and fall
        // through the command table untouched.
        RunCommand(hwnd, LOWORD(wParam));
        break;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    return 0;
}

static void ShowStartupError(LPCSTR pszText) {
    MessageBoxA(NULL, pszText, "Error!", MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

static ATOM RegisterMainClass(void) {
    WNDCLASSEXA wc;
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = 0;
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = g_hInst;
    wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_WINDOW + 1);
    wc.lpszMenuName = "MAINMENU";
    wc.lpszClassName = g_szClassName;
    wc.hIconSm = LoadIconA(NULL, IDI_APPLICATION);
    return RegisterClassExA(&wc);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance,
                   LPSTR lpCmdLine, int nCmdShow) {
    (void)hPrevInstance;
    (void)lpCmdLine;
    // First: WM_CREATE, sent during CreateWindowExA, makes the editor with it.
    g_hInst = hInstance;

    if (!RegisterMainClass()) {
        ShowStartupError("Window Registration Failed!");
        return 0;
    }
    HWND hwnd = CreateWindowExA(
        WS_EX_CLIENTEDGE, g_szClassName, MAIN_TITLE, WS_OVERLAPPEDWINDOW,
        CW_USEDEFAULT, CW_USEDEFAULT, 320, 240, NULL, NULL, g_hInst, NULL);
    if (!hwnd) {
        ShowStartupError("Window Creation Failed!");
        return 0;
    }
    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);

    // -1 is a failure of the call, not a message: the record holds nothing
    // to dispatch and no exit code, and asking again would fail again. The
    // program ends there with 0, as after the start-up failures.
    MSG msg;
    BOOL bRet;
    while ((bRet = GetMessageA(&msg, NULL, 0, 0)) != 0) {
        if (bRet == -1)
            return 0;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (int)msg.wParam;
}
