// The main window through the stand-in: WinMain's start-up and loop, the
// message table of WndProc, the command table and the About box.
#include "tolvane.h"
#include "verse.h"
#include "window/window_texts.h"

#include "stub_test.h"
#include "verse_texts.h"

#include <functional>
#include <string>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance,
                   LPSTR lpCmdLine, int nCmdShow);

namespace {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x400000);
const char kAboutText[] = ABOUT_TEXT;
const DWORD kEditorStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL |
                           ES_MULTILINE | ES_WANTRETURN;

class MainWindow : public StubTest {
  protected:
    // Runs the program. When its loop first waits for input, whileRunning
    // gets the main window, as a user would; then, unless it already ended
    // the program, "Salir" is chosen. Returns WinMain's result.
    int Run(const std::function<void(HWND)> &whileRunning,
            int nCmdShow = SW_SHOWNORMAL) {
        bool ran = false;
        winstub::OnIdle([&] {
            if (ran)
                return false; // the program would wait forever
            ran = true;
            main = MainHwnd();
            whileRunning(main);
            if (winstub::Info(main))
                PostMessageA(main, WM_COMMAND, ID_EXIT, 0);
            return true;
        });
        char cmdLine[] = "";
        int result = WinMain(kInstance, nullptr, cmdLine, nCmdShow);
        loopRan = ran;
        return result;
    }

    static HWND MainHwnd() {
        for (HWND hwnd : winstub::LiveWindows())
            if (winstub::Info(hwnd)->className == MAIN_CLASS_NAME)
                return hwnd;
        return nullptr;
    }
    HWND Editor() const { return GetDlgItem(main, ID_EDITOR); }
    const winstub::WindowInfo &EditorInfo() const {
        const winstub::WindowInfo *info = winstub::Info(Editor());
        EXPECT_NE(info, nullptr);
        static winstub::WindowInfo none;
        return info ? *info : none;
    }
    static std::vector<HWND> Children(HWND parent) {
        std::vector<HWND> children;
        for (HWND hwnd : winstub::LiveWindows())
            if (winstub::Info(hwnd)->parent == parent)
                children.push_back(hwnd);
        return children;
    }

    HWND main = nullptr;
    bool loopRan = false;
};

// What the class gives the window: its procedure, its menu, the stock icons,
// the arrow and the window colour.
TEST_F(MainWindow, ClassGivesTheMenuStockIconsAndWindowColour) {
    EXPECT_EQ(Run([](HWND) {}), 0);
    const WNDCLASSEXA *wc = winstub::RegisteredClass(MAIN_CLASS_NAME);
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->lpfnWndProc, WndProc);
    EXPECT_STREQ(wc->lpszMenuName, "MAINMENU");
    EXPECT_EQ(wc->hIcon, LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_EQ(wc->hIconSm, LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_EQ(wc->hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(wc->hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    EXPECT_EQ(winstub::CallCount("RegisterClassExA"), 1);
}

TEST_F(MainWindow, StartsWithTheWindowAndAnEmptyEditorThatFillsIt) {
    Run([&](HWND hwnd) {
        ASSERT_NE(hwnd, nullptr);
        const winstub::WindowInfo &w = *winstub::Info(hwnd);
        EXPECT_EQ(w.text, MAIN_TITLE);
        EXPECT_EQ(w.style, DWORD(WS_OVERLAPPEDWINDOW));
        EXPECT_EQ(w.exStyle, DWORD(WS_EX_CLIENTEDGE));
        EXPECT_EQ(w.width, 320);
        EXPECT_EQ(w.height, 240);
        EXPECT_EQ(w.menuName, "MAINMENU");
        EXPECT_TRUE(w.visible);

        // One child: the editor, empty, in the stock GUI font, filling the
        // client area from its upper left corner, with the focus.
        ASSERT_EQ(Children(hwnd), std::vector<HWND>{Editor()});
        const winstub::WindowInfo &e = EditorInfo();
        EXPECT_EQ(e.className, "EDIT");
        EXPECT_EQ(e.text, "");
        EXPECT_EQ(e.style, kEditorStyle);
        EXPECT_EQ(e.exStyle, 0u);
        EXPECT_EQ(e.font, GetStockObject(DEFAULT_GUI_FONT));
        EXPECT_EQ(e.x, 0);
        EXPECT_EQ(e.y, 0);
        EXPECT_EQ(e.width, w.clientWidth);
        EXPECT_EQ(e.height, w.clientHeight);
        EXPECT_EQ(winstub::Focus(), Editor());
    });
    EXPECT_TRUE(loopRan);
    EXPECT_TRUE(winstub::LiveWindows().empty());
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(MainWindow, ShowsTheWindowAsTheShowCommandAsks) {
    struct Case {
        int nCmdShow;
        bool editorFills;
    };
    for (Case c :
         {Case{SW_SHOWNORMAL, true}, Case{SW_SHOWDEFAULT, true},
          Case{SW_SHOWMAXIMIZED, true}, Case{SW_SHOWMINIMIZED, false}}) {
        SCOPED_TRACE("show command " + std::to_string(c.nCmdShow));
        winstub::Reset();
        Run(
            [&](HWND hwnd) {
                const winstub::WindowInfo &w = *winstub::Info(hwnd);
                EXPECT_EQ(w.lastShowCommand, c.nCmdShow);
                const winstub::WindowInfo &e = EditorInfo();
                if (c.editorFills) {
                    EXPECT_EQ(e.width, w.clientWidth);
                    EXPECT_EQ(e.height, w.clientHeight);
                } else {
                    // Minimised: the editor keeps the size of the window
                    // as it was created.
                    EXPECT_EQ(e.width, 320 - winstub::kFrameWidth);
                    EXPECT_EQ(e.height, 240 - winstub::kFrameHeight);
                }
            },
            c.nCmdShow);
    }
}

TEST_F(MainWindow, SizeMovesTheEditorUnlessMinimised) {
    struct Case {
        WPARAM kind;
        WORD width, height;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {SIZE_RESTORED, 200, 100, 200, 100},
        {SIZE_MAXIMIZED, 1000, 700, 1000, 700},
        {SIZE_RESTORED, 0, 0, 0, 0},
        // The words are unsigned: no negative size from a wide client.
        {SIZE_RESTORED, 0xFFFF, 0x8000, 0xFFFF, 0x8000},
        {SIZE_MINIMIZED, 0, 0, 300, 150},
    };
    Run([&](HWND hwnd) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + " x " +
                         std::to_string(c.height));
            MoveWindow(Editor(), 5, 5, 300, 150, FALSE);
            int defCalls = winstub::CallCount("DefWindowProcA");
            EXPECT_EQ(SendMessageA(hwnd, WM_SIZE, c.kind,
                                   MAKELPARAM(c.width, c.height)),
                      0);
            EXPECT_EQ(winstub::CallCount("DefWindowProcA"), defCalls);
            const winstub::WindowInfo &e = EditorInfo();
            EXPECT_EQ(e.x, c.kind == SIZE_MINIMIZED ? 5 : 0);
            EXPECT_EQ(e.y, c.kind == SIZE_MINIMIZED ? 5 : 0);
            EXPECT_EQ(e.width, c.wantWidth);
            EXPECT_EQ(e.height, c.wantHeight);
        }
    });
}

TEST_F(MainWindow, FocusPassesToTheEditor) {
    Run([&](HWND hwnd) {
        SetFocus(nullptr);
        EXPECT_EQ(SendMessageA(hwnd, WM_SETFOCUS, 0, 0), 0);
        EXPECT_EQ(winstub::Focus(), Editor());
    });
}

TEST_F(MainWindow, CloseDestroysAtOnceWithoutAskingAndEndsWithZero) {
    int result = Run([&](HWND hwnd) {
        winstub::SetText(Editor(), "unsaved lines");
        HWND editor = Editor();
        EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
        EXPECT_EQ(winstub::Info(hwnd), nullptr);
        EXPECT_EQ(winstub::Info(editor), nullptr);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(winstub::MessageBoxes().empty());
    EXPECT_TRUE(winstub::FileDialogs().empty());
    EXPECT_EQ(winstub::QueuedMessages(), 0u);
}

TEST_F(MainWindow, SalirPostsTheCloseAndReturnsAtOnce) {
    int result = Run([&](HWND hwnd) {
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_EXIT, 0), 0);
        // Still there: the close comes through the loop.
        EXPECT_NE(winstub::Info(hwnd), nullptr);
        EXPECT_EQ(winstub::QueuedMessages(), 1u);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(winstub::LiveWindows().empty());
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(MainWindow, ReturnsTheQuitMessagesCode) {
    EXPECT_EQ(Run([](HWND) { PostMessageA(nullptr, WM_QUIT, 5, 0); }), 5);
}

TEST_F(MainWindow, OtherMessagesGoToTheDefaultProcedure) {
    Run([&](HWND hwnd) {
        int defCalls = winstub::CallCount("DefWindowProcA");
        // The default procedure answers with the caption's length.
        EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0), 7);
        EXPECT_EQ(winstub::CallCount("DefWindowProcA"), defCalls + 1);
        EXPECT_EQ(SendMessageA(hwnd, WM_PAINT, 0, 0), 0);
        EXPECT_EQ(winstub::CallCount("DefWindowProcA"), defCalls + 2);
    });
}

TEST_F(MainWindow, CommandsOutsideTheTableDoNothing) {
    Run([&](HWND hwnd) {
        winstub::SetText(Editor(), "a line");
        int defCalls = winstub::CallCount("DefWindowProcA");
        const WPARAM ids[] = {
            0,
            ID_ABOUT - 1,
            ID_POEM + 1,
            0xFFFF,
            // The editor's notifications carry its own id.
            MAKEWPARAM(ID_EDITOR, 0x0300),
            MAKEWPARAM(ID_EDITOR, 0x0100),
        };
        for (WPARAM id : ids) {
            SCOPED_TRACE("wParam " + std::to_string(id));
            EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, id,
                                   reinterpret_cast<LPARAM>(Editor())),
                      0);
        }
        EXPECT_EQ(winstub::CallCount("DefWindowProcA"), defCalls);
        EXPECT_EQ(winstub::Text(Editor()), "a line");
        EXPECT_EQ(winstub::QueuedMessages(), 0u);
    });
    EXPECT_TRUE(winstub::MessageBoxes().empty());
    EXPECT_TRUE(winstub::FileDialogs().empty());
}

TEST_F(MainWindow, OpenAndSaveAsShowTheirDialogsOwnedByTheWindow) {
    Run([&](HWND hwnd) {
        winstub::SetText(Editor(), "kept");
        int defCalls = winstub::CallCount("DefWindowProcA");
        // Nobody chooses a file: each dialog ends as if cancelled.
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_OPEN, 0), 0);
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_SAVE_AS, 0), 0);
        EXPECT_EQ(winstub::CallCount("DefWindowProcA"), defCalls);
        ASSERT_EQ(winstub::FileDialogs().size(), 2u);
        EXPECT_FALSE(winstub::FileDialogs()[0].save);
        EXPECT_TRUE(winstub::FileDialogs()[1].save);
        for (const auto &dialog : winstub::FileDialogs())
            EXPECT_EQ(dialog.request.hwndOwner, hwnd);
        EXPECT_EQ(winstub::Text(Editor()), "kept");
    });
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(MainWindow, TolvaneReplacesTheEditorTextWithThePage) {
    Run([&](HWND hwnd) {
        winstub::SetText(Editor(), "solo");
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_POEM, 0), 0);
        EXPECT_EQ(winstub::Text(Editor()),
                  std::string(PAGE_HEAD) + "\"]solo\\n[-\"" + PAGE_TAIL);
    });
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

// The edit control's own limit (30,000 characters under Wine) would drop,
// without a word, what is pasted or typed past it; a poem holds about half a
// megabyte. A text set whole, as an opened file is, was never held to it.
TEST_F(MainWindow, EditorTakesEveryTextAPoemCanHoldWhenPastedOrTyped) {
    const std::string largest = LargestVerseText();
    const std::string longLine(40000, 'v');
    struct Case {
        const char *what;
        std::string before;
        LPARAM selStart, selEnd; // -1 as the end: the end of the text
        std::string pasted, after;
    };
    const Case cases[] = {
        {"pasted into the empty editor", "", 0, 0, largest, largest},
        {"pasted over the whole text", "old\r\nlines", 0, -1, largest, largest},
        {"pasted inside a line", "ab", 1, 1, longLine, "a" + longLine + "b"},
        {"typed at the end of a long opened text", largest,
         LPARAM(largest.size()), -1, "x", largest + "x"},
    };
    Run([&](HWND hwnd) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            SendMessageA(Editor(), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(c.before.c_str()));
            SendMessageA(Editor(), EM_SETSEL, WPARAM(c.selStart), c.selEnd);
            SendMessageA(Editor(), EM_REPLACESEL, TRUE,
                         reinterpret_cast<LPARAM>(c.pasted.c_str()));
            const std::string text = winstub::Text(Editor());
            EXPECT_TRUE(text == c.after)
                << text.size() << " bytes, expected " << c.after.size();
        }
        // And the pasted poem becomes its page.
        SendMessageA(Editor(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        SendMessageA(Editor(), EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(largest.c_str()));
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_POEM, 0), 0);
        EXPECT_EQ(winstub::Text(Editor()).size(), LargestPageSize());
    });
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(MainWindow, AboutBoxHasNoOwnerNoIconAndOneButton) {
    Run([&](HWND hwnd) {
        // The notification code in the high word is not looked at.
        for (WPARAM wParam : {WPARAM(ID_ABOUT), MAKEWPARAM(ID_ABOUT, 1)})
            EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, wParam, 0), 0);
    });
    ASSERT_EQ(winstub::MessageBoxes().size(), 2u);
    for (const auto &box : winstub::MessageBoxes()) {
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.text, kAboutText);
        EXPECT_EQ(box.caption, "Acerca...");
        EXPECT_EQ(box.type, UINT(MB_OK));
    }
}

// Without an owner the box leaves the window working: the menu opens a
// second About box, and the other commands run inside the box's loop.
TEST_F(MainWindow, MenuWorksWhileTheAboutBoxIsOpen) {
    int depth = 0, deepest = 0;
    std::string pageSeen;
    Run([&](HWND hwnd) {
        winstub::OnMessageBox([&](const winstub::MessageBoxRecord &) {
            deepest = std::max(deepest, ++depth);
            if (depth == 1) {
                SendMessageA(hwnd, WM_COMMAND, ID_ABOUT, 0);
                winstub::SetText(Editor(), "solo");
                SendMessageA(hwnd, WM_COMMAND, ID_POEM, 0);
                pageSeen = winstub::Text(Editor());
            }
            depth--;
            return IDOK;
        });
        SendMessageA(hwnd, WM_COMMAND, ID_ABOUT, 0);
    });
    EXPECT_EQ(deepest, 2);
    ASSERT_EQ(winstub::MessageBoxes().size(), 2u);
    EXPECT_EQ(winstub::MessageBoxes()[1].text, kAboutText);
    EXPECT_EQ(winstub::MessageBoxes()[1].owner, nullptr);
    EXPECT_EQ(pageSeen.rfind(PAGE_HEAD, 0), 0u);
}

TEST_F(MainWindow, StartupFailuresShowTheirBoxAndReturnZero) {
    struct Case {
        const char *failing;
        int nth;
        const char *text;
    };
    for (Case c : {Case{"RegisterClassExA", 1, "Window Registration Failed!"},
                   Case{"CreateWindowExA", 1, "Window Creation Failed!"}}) {
        SCOPED_TRACE(c.failing);
        winstub::Reset();
        winstub::FailCall(c.failing, c.nth);
        EXPECT_EQ(Run([](HWND) {}), 0);
        EXPECT_FALSE(loopRan);
        EXPECT_TRUE(winstub::LiveWindows().empty());
        ASSERT_EQ(winstub::MessageBoxes().size(), 1u);
        const auto &box = winstub::MessageBoxes()[0];
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, "Error!");
        EXPECT_EQ(box.type, UINT(MB_ICONEXCLAMATION | MB_SYSTEMMODAL));
    }
    // The class is left registered when the window cannot be made.
    EXPECT_NE(winstub::RegisteredClass(MAIN_CLASS_NAME), nullptr);
}

TEST_F(MainWindow, RunsWithoutAnEditorWhenItCannotBeMade) {
    winstub::FailCall("CreateWindowExA", 2);
    int result = Run([&](HWND hwnd) {
        ASSERT_NE(hwnd, nullptr);
        EXPECT_TRUE(Children(hwnd).empty());
        EXPECT_EQ(
            SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100)),
            0);
        EXPECT_EQ(SendMessageA(hwnd, WM_SETFOCUS, 0, 0), 0);
        EXPECT_EQ(winstub::Focus(), nullptr);
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_POEM, 0), 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

} // namespace
