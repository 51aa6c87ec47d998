// Test controls of the stand-in: what the tests set before a command runs
// and read back after it. Only tests (and the stand-in itself) include this.
#ifndef TOLVANE_WINSTUB_H
#define TOLVANE_WINSTUB_H

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace winstub {

// Forgets every window, class, queued message, record, hook and planned
// fault. Heap blocks are not touched: a test checks LiveBlocks() itself.
void Reset();

// Makes the nth next call of the named stand-in function fail (1 = the very
// next call); the function then answers as the platform does on failure.
void FailCall(const std::string &name, int nth = 1);
// How many times the named function was called since Reset().
int CallCount(const std::string &name);

// GlobalAlloc refuses what would take the live bytes above 1 GiB, as a
// 32-bit process's heap says no.
int LiveBlocks();
size_t LiveBytes();

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
const std::vector<MessageBoxRecord> &MessageBoxes();
// Called while a box is "open" (it may run commands, as a user could while
// a box without owner is up); its answer is MessageBoxA's result. Without a
// hook every box answers IDOK.
void OnMessageBox(std::function<int(const MessageBoxRecord &)> hook);

struct WindowInfo {
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0; // outer rectangle
    int clientWidth = 0, clientHeight = 0;
    HWND parent = nullptr;
    int id = 0;           // child id (the hMenu argument of a child window)
    std::string menuName; // from the class record of a top-level window
    bool visible = false;
    int lastShowCommand = -1;
    HGDIOBJ font = nullptr;
};
// Null for a handle that names no live window.
const WindowInfo *Info(HWND hwnd);
// The class record of the last successful RegisterClassExA for that name.
const WNDCLASSEXA *RegisteredClass(const std::string &className);
std::vector<HWND> LiveWindows();
HWND Focus();
// Frame sizes the stand-in uses to turn a top-level window's outer size into
// its client size: two side borders, and caption plus menu plus borders.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 58;

// A top-level window of a plain class (handled by DefWindowProcA) with an
// "EDIT" child of the given id holding the given text; for commands that only
// need a main window and its editor.
HWND MakeMainWindow(int editorId, const std::string &editorText);
// Reads or replaces a window's text without going through the counted calls.
std::string Text(HWND hwnd);
void SetText(HWND hwnd, const std::string &text);

// Called when GetMessageA finds the queue empty; it may post messages. When
// there is no hook, or it returns false, or the queue is still empty, the
// stand-in aborts: a real message loop would wait forever there.
void OnIdle(std::function<bool()> hook);
// Messages still queued.
size_t QueuedMessages();

struct FileDialogRecord {
    bool save = false;
    OPENFILENAMEA request{}; // as the program filled it in
    std::string filter; // every byte up to and including the final double zero
    std::string fileOnEntry; // the name buffer's text when the dialog opened
    std::string defaultExtension;
};
const std::vector<FileDialogRecord> &FileDialogs();
// Answers the next file dialogs, one answer each, in order: a path is copied
// into the name buffer (as the dialog would) and the dialog returns nonzero;
// cancel, or no answer left, makes it return zero.
struct FileDialogAnswer {
    bool cancel = false;
    std::string path;
};
void AnswerFileDialog(const FileDialogAnswer &answer);

// The file functions pass through to POSIX on real files named with '/'.
// Planned failures: CloseHandle still closes the handle, as the kernel does;
// WriteFile writes the first half of the bytes, like a disk that fills up.
int OpenFiles(); // handles not yet closed
// The next GetFileSize reports this size, as if the file changed under it.
void FakeNextFileSize(unsigned long long size);
// The next call of ReadFile or WriteFile (name) moves at most bytes bytes and
// still reports success, as a pipe or a network file may.
void ShortenNextTransfer(const std::string &name, DWORD bytes);
// GetTempFileNameA numbers the files it makes from 1 after Reset(), so a
// test can put files of those names in its way.

} // namespace winstub

#endif
