// The main window through the stand-in: what only a planned fault shows (the
// start-up failures, a missing editor, a failing GetMessageA) and which
// messages WndProc passes on to the default procedure, with WndProc called
// directly. What the system does with the window is tested under Wine
// (main_window_windows_test.cpp), and the commands chosen from the menu in
// the end-to-end run (tests/wine).
#include "tolvane.h"

#include "stub_test.h"

#include <string>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance,
                   LPSTR lpCmdLine, int nCmdShow);

namespace {

class MainWindow : public StubTest {
  protected:
    // The stand-in gives the loop no input: its first GetMessageA takes the
    // quit message.
    int RunWinMain() {
        char cmdLine[] = "";
        return WinMain(nullptr, nullptr, cmdLine, SW_SHOWNORMAL);
    }
};

TEST_F(MainWindow, StartupFailuresShowTheirBoxAndReturnZero) {
    struct Case {
        const char *failing;
        const char *text;
    };
    for (Case c : {Case{"RegisterClassExA", "Window Registration Failed!"},
                   Case{"CreateWindowExA", "Window Creation Failed!"}}) {
        SCOPED_TRACE(c.failing);
        winstub::Reset();
        winstub::FailCall(c.failing);
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(winstub::CallCount("GetMessageA"), 0);
        ASSERT_EQ(winstub::MessageBoxes().size(), 1u);
        const auto &box = winstub::MessageBoxes()[0];
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, "Error!");
        EXPECT_EQ(box.type, UINT(MB_ICONEXCLAMATION | MB_SYSTEMMODAL));
    }
}

// A failing GetMessageA hands over no message: nothing is dispatched, the
// call is not repeated, and the exit code is not read from the record.
TEST_F(MainWindow, LoopEndsWhenGetMessageFails) {
    winstub::FailCall("GetMessageA");
    EXPECT_EQ(RunWinMain(), 0);
    EXPECT_EQ(winstub::CallCount("GetMessageA"), 1);
    EXPECT_EQ(winstub::CallCount("DispatchMessageA"), 0);
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(MainWindow, RunsWithoutAnEditorWhenItCannotBeMade) {
    winstub::FailCall("CreateWindowExA", 2);
    EXPECT_EQ(RunWinMain(), 0);
    EXPECT_EQ(winstub::CallCount("CreateWindowExA"), 2);

    // The size, focus and poem steps then address no window.
    HWND hwnd = winstub::MakeMainWindow(ID_EDITOR, "", WndProc);
    DestroyWindow(GetDlgItem(hwnd, ID_EDITOR));
    EXPECT_EQ(WndProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100)), 0);
    EXPECT_EQ(WndProc(hwnd, WM_SETFOCUS, 0, 0), 0);
    EXPECT_EQ(WndProc(hwnd, WM_COMMAND, ID_POEM, 0), 0);
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

// WndProc answers its own messages itself and leaves the rest to the
// system; the close and the destruction are its own too.
TEST_F(MainWindow, PassesOnlyTheMessagesItDoesNotHandle) {
    struct Case {
        UINT msg;
        WPARAM wParam;
        bool passedOn;
    };
    const Case cases[] = {
        {WM_SIZE, SIZE_RESTORED, false},
        {WM_SIZE, SIZE_MINIMIZED, false},
        {WM_SETFOCUS, 0, false},
        {WM_COMMAND, ID_POEM + 1, false},
        {WM_PAINT, 0, true},
        {WM_GETTEXTLENGTH, 0, true},
    };
    HWND hwnd = winstub::MakeMainWindow(ID_EDITOR, "", WndProc);
    for (const Case &c : cases) {
        SCOPED_TRACE("message " + std::to_string(c.msg));
        int before = winstub::CallCount("DefWindowProcA");
        EXPECT_EQ(WndProc(hwnd, c.msg, c.wParam, 0), 0);
        EXPECT_EQ(winstub::CallCount("DefWindowProcA"),
                  before + (c.passedOn ? 1 : 0));
    }
    int before = winstub::CallCount("DefWindowProcA");
    EXPECT_EQ(WndProc(hwnd, WM_COMMAND, ID_EXIT, 0), 0);
    EXPECT_EQ(winstub::CallCount("PostMessageA"), 1);
    EXPECT_NE(GetDlgItem(hwnd, ID_EDITOR), nullptr) << "closed before the loop";
    EXPECT_EQ(WndProc(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(GetDlgItem(hwnd, ID_EDITOR), nullptr);
    EXPECT_EQ(winstub::CallCount("PostQuitMessage"), 1);
    EXPECT_EQ(winstub::CallCount("DefWindowProcA"), before);
}

} // namespace
