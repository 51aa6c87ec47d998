// The main window through the stand-in: what only a planned fault shows (the
// start-up failures, a missing editor), which messages WndProc passes on to
// the default procedure, and what the menu hands to the commands. What the
// system does with the window is tested under Wine
// (main_window_windows_test.cpp).
#include "tolvane.h"
#include "verse.h"

#include "stub_test.h"
#include "verse_texts.h"

#include <functional>
#include <string>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance,
                   LPSTR lpCmdLine, int nCmdShow);

namespace {

class MainWindow : public StubTest {
  protected:
    // Runs the program. When its loop first waits for input, whileRunning
    // gets the main window, as a user would; then, unless it already ended
    // the program, "Salir" is chosen. Returns WinMain's result.
    int Run(const std::function<void(HWND)> &whileRunning) {
        bool ran = false;
        winstub::OnIdle([&] {
            if (ran)
                return false; // the program would wait forever
            ran = true;
            main = winstub::LastTopLevelWindow();
            whileRunning(main);
            if (winstub::LastTopLevelWindow() == main)
                PostMessageA(main, WM_COMMAND, ID_EXIT, 0);
            return true;
        });
        char cmdLine[] = "";
        int result = WinMain(nullptr, nullptr, cmdLine, SW_SHOWNORMAL);
        loopRan = ran;
        return result;
    }

    HWND Editor() const { return GetDlgItem(main, ID_EDITOR); }

    HWND main = nullptr;
    bool loopRan = false;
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
        EXPECT_EQ(Run([](HWND) {}), 0);
        EXPECT_FALSE(loopRan);
        EXPECT_EQ(winstub::LastTopLevelWindow(), nullptr);
        ASSERT_EQ(winstub::MessageBoxes().size(), 1u);
        const auto &box = winstub::MessageBoxes()[0];
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, "Error!");
        EXPECT_EQ(box.type, UINT(MB_ICONEXCLAMATION | MB_SYSTEMMODAL));
    }
}

TEST_F(MainWindow, RunsWithoutAnEditorWhenItCannotBeMade) {
    winstub::FailCall("CreateWindowExA", 2);
    int result = Run([&](HWND hwnd) {
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(Editor(), nullptr);
        EXPECT_EQ(
            SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100)),
            0);
        EXPECT_EQ(SendMessageA(hwnd, WM_SETFOCUS, 0, 0), 0);
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_POEM, 0), 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(loopRan);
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
    int result = Run([&](HWND hwnd) {
        for (const Case &c : cases) {
            SCOPED_TRACE("message " + std::to_string(c.msg));
            int before = winstub::CallCount("DefWindowProcA");
            EXPECT_EQ(SendMessageA(hwnd, c.msg, c.wParam, 0), 0);
            EXPECT_EQ(winstub::CallCount("DefWindowProcA"),
                      before + (c.passedOn ? 1 : 0));
        }
        int before = winstub::CallCount("DefWindowProcA");
        EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
        EXPECT_EQ(winstub::LastTopLevelWindow(), nullptr);
        EXPECT_EQ(winstub::CallCount("DefWindowProcA"), before);
    });
    EXPECT_EQ(result, 0);
}

TEST_F(MainWindow, OpenAndSaveAsShowTheirDialogsOwnedByTheWindow) {
    Run([&](HWND hwnd) {
        winstub::SetText(Editor(), "kept");
        // Nobody chooses a file: each dialog ends as if cancelled.
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_OPEN, 0), 0);
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_SAVE_AS, 0), 0);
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

// The stand-in's editor cuts a paste at Wine's default limit, as the real
// one does (see main_window_windows_test.cpp); the program lifts it.
TEST_F(MainWindow, PastedPoemOfTheLargestTableBecomesItsPage) {
    const std::string largest = LargestVerseText();
    Run([&](HWND hwnd) {
        SendMessageA(Editor(), EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(largest.c_str()));
        EXPECT_TRUE(winstub::Text(Editor()) == largest);
        EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, ID_POEM, 0), 0);
        EXPECT_EQ(winstub::Text(Editor()).size(), LargestPageSize());
    });
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

} // namespace
