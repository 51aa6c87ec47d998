// The main window against the real system, run under Wine: the program's
// WinMain runs on a thread of its own, and the test looks at what it made
// with the system's own calls (sizes, the show command, focus, the close, the
// About box, the editor's limit), then ends it as a user would.
#include "tolvane.h"
#include "verse.h"
#include "verse_texts.h"
#include "window/window_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance,
                   LPSTR lpCmdLine, int nCmdShow);

namespace {

// Generous for a loaded machine: every wait ends as soon as its effect shows.
const DWORD kDeadlineMs = 20000;

// A message box's text and its icon, as Windows and Wine lay the box out.
const int kBoxTextId = 0xFFFF;
const int kBoxIconId = 0x440;

bool WaitFor(const std::function<bool()> &done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > kDeadlineMs)
            return false;
        Sleep(10);
    }
    return true;
}

std::string Text(HWND hwnd) {
    std::string text(size_t(GetWindowTextLengthA(hwnd)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(hwnd, text.data(), int(text.size()))));
    return text;
}

std::string ClassOf(HWND hwnd) {
    char name[64] = "";
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

struct Place {
    int x, y, width, height;
    bool operator==(const Place &o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
void PrintTo(const Place &p, std::ostream *os) {
    *os << p.width << "x" << p.height << " at " << p.x << "," << p.y;
}

// A child's place in its parent's client area.
Place PlaceOf(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child),
                    reinterpret_cast<POINT *>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Place ClientOf(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return {0, 0, r.right, r.bottom};
}

Place OuterOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

BOOL CALLBACK CollectBox(HWND hwnd, LPARAM found) {
    if (ClassOf(hwnd) == "#32770" && IsWindowVisible(hwnd))
        reinterpret_cast<std::vector<HWND> *>(found)->push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK CollectButton(HWND hwnd, LPARAM found) {
    if (ClassOf(hwnd) == "Button" && IsWindowVisible(hwnd))
        reinterpret_cast<std::vector<int> *>(found)->push_back(
            GetDlgCtrlID(hwnd));
    return TRUE;
}

std::vector<int> Buttons(HWND box) {
    std::vector<int> ids;
    EnumChildWindows(box, CollectButton, reinterpret_cast<LPARAM>(&ids));
    return ids;
}

// As a user clicks it; the box ends once its own loop sees the click.
void Click(HWND box, int id) {
    EXPECT_TRUE(PostMessageA(GetDlgItem(box, id), BM_CLICK, 0, 0));
}

// What the program's loops take from its queue, as the system's message
// hook sees it; the hook has no context of its own, hence one log.
struct Taken {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};
std::mutex g_takenLock;
std::vector<Taken> g_taken;

LRESULT CALLBACK LogTaken(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG *m = reinterpret_cast<const MSG *>(lParam);
        std::lock_guard<std::mutex> lock(g_takenLock);
        g_taken.push_back({m->hwnd, m->message, m->wParam});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool WasTaken(HWND hwnd, UINT message, WPARAM wParam) {
    std::lock_guard<std::mutex> lock(g_takenLock);
    for (const Taken &t : g_taken)
        if (t.hwnd == hwnd && t.message == message && t.wParam == wParam)
            return true;
    return false;
}

class Program : public testing::Test {
  protected:
    void TearDown() override {
        if (thread_) {
            // A test that failed half-way: the user closes what is open.
            for (HWND box : Boxes())
                Click(box, IDOK);
            if (main)
                PostMessageA(main, WM_CLOSE, 0, 0);
            else
                PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
            if (Finish() == kStillRunning) {
                // Every later test would find its window.
                std::fprintf(stderr, "the program did not end\n");
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    // Starts the program as the system would and waits for its loop.
    void Start(int nCmdShow = SW_SHOWNORMAL) {
        {
            std::lock_guard<std::mutex> lock(g_takenLock);
            g_taken.clear();
        }
        showCommand_ = nCmdShow;
        // The poem command's verse table lives on the stack, as in the
        // program, whose stack is reserved as large.
        thread_ = CreateThread(nullptr, 4 << 20, RunProgram, this,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, &threadId_);
        ASSERT_NE(thread_, nullptr);
        ASSERT_TRUE(WaitFor([] { return WasTaken(nullptr, WM_NULL, kReady); }))
            << "the program's loop never ran";
        main = FindWindowA(MAIN_CLASS_NAME, nullptr);
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(GetWindowThreadProcessId(main, nullptr), threadId_);
        editor = GetDlgItem(main, ID_EDITOR);
        ASSERT_NE(editor, nullptr);
    }

    // Waits for the program to end, and lets the next test register its
    // class again. WinMain's result.
    int Finish() {
        if (WaitForSingleObject(thread_, kDeadlineMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the program did not end";
            return kStillRunning;
        }
        DWORD code = 0;
        GetExitCodeThread(thread_, &code);
        CloseHandle(thread_);
        thread_ = nullptr;
        EXPECT_TRUE(
            UnregisterClassA(MAIN_CLASS_NAME, GetModuleHandleA(nullptr)))
            << "a window of the class is left";
        return int(code);
    }

    // Chooses Archivo > Salir.
    int Exit() {
        PostMessageA(main, WM_COMMAND, ID_EXIT, 0);
        return Finish();
    }

    // A command that opens no modal window returns at once; the deadline
    // turns one that does into a failure instead of a hang.
    static LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        DWORD_PTR result = 0;
        EXPECT_NE(SendMessageTimeoutA(hwnd, msg, wParam, lParam, SMTO_NORMAL,
                                      kDeadlineMs, &result),
                  0)
            << "message " << msg << " got no answer";
        return LRESULT(result);
    }
    static LRESULT SendText(HWND hwnd, UINT msg, const std::string &text) {
        return Send(hwnd, msg, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }

    // Every message posted to the window before this one has been taken by
    // the program's loop once this one is.
    void Flush() {
        static WPARAM marker = 0x7A000;
        const WPARAM mine = ++marker;
        ASSERT_TRUE(PostMessageA(main, WM_NULL, mine, 0));
        ASSERT_TRUE(WaitFor([&] { return WasTaken(main, WM_NULL, mine); }));
    }

    HWND Focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(threadId_, &info) ? info.hwndFocus : nullptr;
    }

    // The program's open dialogs: message boxes and file dialogs alike.
    std::vector<HWND> Boxes() const {
        std::vector<HWND> boxes;
        EnumThreadWindows(threadId_, CollectBox,
                          reinterpret_cast<LPARAM>(&boxes));
        return boxes;
    }
    std::vector<HWND> WaitForBoxes(size_t count) const {
        std::vector<HWND> boxes;
        EXPECT_TRUE(WaitFor([&] { return (boxes = Boxes()).size() == count; }))
            << boxes.size() << " boxes open, not " << count;
        return boxes;
    }

    static void ExpectAboutBox(HWND box) {
        // No owner: the main window and its menu stay usable.
        EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
        EXPECT_EQ(Text(box), ABOUT_CAPTION);
        EXPECT_EQ(Text(GetDlgItem(box, kBoxTextId)), ABOUT_TEXT);
        HWND icon = GetDlgItem(box, kBoxIconId);
        EXPECT_EQ(icon ? Send(icon, STM_GETICON, 0, 0) : 0, 0);
        EXPECT_EQ(Buttons(box), std::vector<int>{IDOK});
    }

    HWND main = nullptr;
    HWND editor = nullptr;

  private:
    static const int kStillRunning = -1;
    // Posted before WinMain, so the first loop to wait for input takes it.
    static const WPARAM kReady = 0x7AFFF;

    static DWORD WINAPI RunProgram(LPVOID self) {
        Program *p = static_cast<Program *>(self);
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, LogTaken, nullptr,
                                       GetCurrentThreadId());
        PostThreadMessageA(GetCurrentThreadId(), WM_NULL, kReady, 0);
        char cmdLine[] = "";
        int result = WinMain(GetModuleHandleA(nullptr), nullptr, cmdLine,
                             p->showCommand_);
        UnhookWindowsHookEx(hook);
        return DWORD(result);
    }

    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    int showCommand_ = SW_SHOWNORMAL;
};

TEST_F(Program, StartsWithItsWindowAndAnEmptyEditorThatFillsIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Text(main), MAIN_TITLE);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(OuterOf(main).width, 320);
    EXPECT_EQ(OuterOf(main).height, 240);
    // The menu bar of the program's resources.
    HMENU menu = GetMenu(main);
    ASSERT_NE(menu, nullptr);
    for (UINT id : {ID_OPEN, ID_SAVE_AS, ID_POEM, ID_EXIT, ID_ABOUT})
        EXPECT_NE(GetMenuState(menu, id, MF_BYCOMMAND), UINT(-1)) << id;

    // One child: the editor, empty, in the GUI font, filling the client area
    // from its upper left corner, with the focus.
    EXPECT_EQ(GetWindow(main, GW_CHILD), editor);
    EXPECT_EQ(GetWindow(editor, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(ClassOf(editor), "Edit");
    EXPECT_EQ(Text(editor), "");
    EXPECT_EQ(HGDIOBJ(Send(editor, WM_GETFONT, 0, 0)),
              GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_GT(ClientOf(main).height, 0);
    EXPECT_EQ(PlaceOf(editor), ClientOf(main));
    EXPECT_EQ(Focus(), editor);
    EXPECT_TRUE(Boxes().empty());

    EXPECT_EQ(Exit(), 0);
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(Program, ShowsTheWindowAsTheShowCommandAsks) {
    struct Case {
        int nCmdShow;
        bool minimised, maximised;
    };
    for (Case c :
         {Case{SW_SHOWNORMAL, false, false}, Case{SW_SHOWDEFAULT, false, false},
          Case{SW_SHOWMAXIMIZED, false, true},
          Case{SW_SHOWMINIMIZED, true, false}}) {
        SCOPED_TRACE("show command " + std::to_string(c.nCmdShow));
        ASSERT_NO_FATAL_FAILURE(Start(c.nCmdShow));
        EXPECT_TRUE(IsWindowVisible(main));
        EXPECT_EQ(bool(IsIconic(main)), c.minimised);
        EXPECT_EQ(bool(IsZoomed(main)), c.maximised);
        if (c.maximised) {
            EXPECT_GT(OuterOf(main).width, 320);
        }
        if (!c.minimised) {
            EXPECT_EQ(PlaceOf(editor), ClientOf(main));
        }

        // Restored, the window has its own size and the editor fills it.
        ShowWindow(main, SW_RESTORE);
        EXPECT_FALSE(IsIconic(main));
        EXPECT_FALSE(IsZoomed(main));
        EXPECT_EQ(OuterOf(main).width, 320);
        EXPECT_EQ(OuterOf(main).height, 240);
        EXPECT_EQ(PlaceOf(editor), ClientOf(main));
        EXPECT_EQ(Exit(), 0);
    }
}

TEST_F(Program, MinimisingKeepsTheEditorAndRestoringFillsAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const Place filling = PlaceOf(editor);
    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(main));
    EXPECT_EQ(PlaceOf(editor), filling);
    ShowWindow(main, SW_RESTORE);
    EXPECT_EQ(PlaceOf(editor), filling);
    EXPECT_EQ(PlaceOf(editor), ClientOf(main));
    EXPECT_EQ(Exit(), 0);
}

TEST_F(Program, SizeMovesTheEditorUnlessMinimised) {
    struct Case {
        WPARAM kind;
        WORD width, height;
        Place want;
    };
    const Place moved = {5, 5, 300, 150};
    const Case cases[] = {
        {SIZE_RESTORED, 200, 100, {0, 0, 200, 100}},
        {SIZE_MAXIMIZED, 1000, 700, {0, 0, 1000, 700}},
        {SIZE_RESTORED, 0, 0, {0, 0, 0, 0}},
        {SIZE_MINIMIZED, 0, 0, moved},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        MoveWindow(editor, moved.x, moved.y, moved.width, moved.height, FALSE);
        EXPECT_EQ(Send(main, WM_SIZE, c.kind, MAKELPARAM(c.width, c.height)),
                  0);
        EXPECT_EQ(PlaceOf(editor), c.want);
    }
    // The words are unsigned: a client wider than 32767 pixels gives an
    // editor as large as the system makes a window, not one of no size.
    EXPECT_EQ(Send(main, WM_SIZE, SIZE_RESTORED, MAKELPARAM(0xFFFF, 0x8000)),
              0);
    EXPECT_GE(PlaceOf(editor).width, 0x7FFF);
    EXPECT_GE(PlaceOf(editor).height, 0x7FFF);
    EXPECT_EQ(Exit(), 0);
}

TEST_F(Program, FocusPassesToTheEditor) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // With the program's input state shared, focus can be set from here.
    ASSERT_TRUE(AttachThreadInput(
        GetCurrentThreadId(), GetWindowThreadProcessId(main, nullptr), TRUE));
    SetFocus(main);
    EXPECT_EQ(GetFocus(), editor);
    AttachThreadInput(GetCurrentThreadId(),
                      GetWindowThreadProcessId(main, nullptr), FALSE);
    EXPECT_EQ(Exit(), 0);
}

TEST_F(Program, CloseDestroysAtOnceWithoutAskingAndEndsWithZero) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SendText(editor, WM_SETTEXT, "unsaved lines");
    EXPECT_EQ(Send(main, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(Finish(), 0);
}

TEST_F(Program, SalirPostsTheCloseAndEndsWithZero) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Send(main, WM_COMMAND, ID_EXIT, 0), 0);
    EXPECT_EQ(Finish(), 0);
    // The close came through the program's loop.
    EXPECT_TRUE(WasTaken(main, WM_CLOSE, 0));
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(Program, ReturnsTheQuitMessagesCode) {
    ASSERT_NO_FATAL_FAILURE(Start());
    PostThreadMessageA(GetWindowThreadProcessId(main, nullptr), WM_QUIT, 5, 0);
    EXPECT_EQ(Finish(), 5);
}

TEST_F(Program, CommandsOutsideTheTableDoNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SendText(editor, WM_SETTEXT, "a line");
    const WPARAM ids[] = {
        0,
        ID_ABOUT - 1,
        ID_POEM + 1,
        0xFFFF,
        // The editor's notifications carry its own id.
        MAKEWPARAM(ID_EDITOR, EN_CHANGE),
        MAKEWPARAM(ID_EDITOR, EN_SETFOCUS),
    };
    for (WPARAM id : ids) {
        SCOPED_TRACE("wParam " + std::to_string(id));
        EXPECT_EQ(Send(main, WM_COMMAND, id, reinterpret_cast<LPARAM>(editor)),
                  0);
    }
    ASSERT_NO_FATAL_FAILURE(Flush());
    EXPECT_FALSE(WasTaken(main, WM_CLOSE, 0));
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(Text(editor), "a line");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Exit(), 0);
}

TEST_F(Program, AboutBoxHasNoOwnerNoIconAndOneButton) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The notification code in the high word is not looked at.
    for (WPARAM wParam : {WPARAM(ID_ABOUT), MAKEWPARAM(ID_ABOUT, 1)}) {
        SCOPED_TRACE("wParam " + std::to_string(wParam));
        PostMessageA(main, WM_COMMAND, wParam, 0);
        std::vector<HWND> boxes = WaitForBoxes(1);
        ASSERT_EQ(boxes.size(), 1u);
        ExpectAboutBox(boxes[0]);
        EXPECT_TRUE(IsWindowEnabled(main));
        Click(boxes[0], IDOK);
        WaitForBoxes(0);
        // Typing goes to the editor again.
        EXPECT_TRUE(WaitFor([&] { return Focus() == editor; }));
    }
    EXPECT_EQ(Exit(), 0);
}

// Without an owner the box leaves the window working: a poem is made while
// it is open, and the menu opens a second About box over it.
TEST_F(Program, MenuWorksWhileTheAboutBoxIsOpen) {
    ASSERT_NO_FATAL_FAILURE(Start());
    PostMessageA(main, WM_COMMAND, ID_ABOUT, 0);
    std::vector<HWND> boxes = WaitForBoxes(1);
    ASSERT_EQ(boxes.size(), 1u);
    const HWND first = boxes[0];

    SendText(editor, WM_SETTEXT, "solo");
    EXPECT_EQ(Send(main, WM_COMMAND, ID_POEM, 0), 0);
    EXPECT_EQ(Text(editor),
              std::string(PAGE_HEAD) + "\"]solo\\n[-\"" + PAGE_TAIL);

    PostMessageA(main, WM_COMMAND, ID_ABOUT, 0);
    boxes = WaitForBoxes(2);
    ASSERT_EQ(boxes.size(), 2u);
    const HWND second = boxes[0] == first ? boxes[1] : boxes[0];
    ExpectAboutBox(second);
    // The box opened last ends first.
    Click(second, IDOK);
    EXPECT_EQ(WaitForBoxes(1), std::vector<HWND>{first});
    Click(first, IDOK);
    WaitForBoxes(0);
    EXPECT_EQ(Exit(), 0);
}

// The edit control's own limit would drop, without a word, what is pasted
// or typed past it; a poem holds about half a megabyte. A text set whole, as
// an opened file is, was never held to it.
TEST_F(Program, EditorTakesEveryTextAPoemCanHoldWhenPastedOrTyped) {
    const std::string largest = LargestVerseText();
    const std::string longLine(40000, 'v');
    struct Case {
        const char *what;
        std::string before;
        LPARAM selStart, selEnd; // an end of -1 is the end of the text
        std::string pasted, after;
    };
    const Case cases[] = {
        {"pasted into the empty editor", "", 0, 0, largest, largest},
        {"pasted over the whole text", "old\r\nlines", 0, -1, largest, largest},
        {"pasted inside a line", "ab", 1, 1, longLine, "a" + longLine + "b"},
        {"typed at the end of a long opened text", largest,
         LPARAM(largest.size()), -1, "x", largest + "x"},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SendText(editor, WM_SETTEXT, c.before);
        Send(editor, EM_SETSEL, WPARAM(c.selStart), c.selEnd);
        SendText(editor, EM_REPLACESEL, c.pasted);
        const std::string text = Text(editor);
        EXPECT_TRUE(text == c.after)
            << text.size() << " bytes, expected " << c.after.size();
    }
    // And the pasted poem becomes its page.
    SendText(editor, WM_SETTEXT, "");
    SendText(editor, EM_REPLACESEL, largest);
    EXPECT_EQ(Send(main, WM_COMMAND, ID_POEM, 0), 0);
    EXPECT_EQ(Text(editor).size(), LargestPageSize());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Exit(), 0);

    // An edit control left at its own limit cuts the same paste: without the
    // program lifting it, the cases above would fail.
    HWND plain = CreateWindowExA(0, "EDIT", "", ES_MULTILINE, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    SendText(plain, EM_REPLACESEL, largest);
    EXPECT_LT(size_t(GetWindowTextLengthA(plain)), largest.size());
    DestroyWindow(plain);
}

} // namespace
