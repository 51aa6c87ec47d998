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
// Every box answers IDOK at once.
const std::vector<MessageBoxRecord> &MessageBoxes();

// The top-level window made last, while it lives: the program's main window
// once WinMain has made it.
HWND LastTopLevelWindow();

// A top-level window handled by DefWindowProcA, with an "EDIT" child of the
// given id holding the given text, made without the counted calls; for
// commands that only need a main window and its editor.
HWND MakeMainWindow(int editorId, const std::string &editorText);
// Reads or replaces a window's text without going through the counted calls.
std::string Text(HWND hwnd);
void SetText(HWND hwnd, const std::string &text);

// Called when GetMessageA finds the queue empty; it may post messages. When
// there is no hook, or it returns false, or the queue is still empty, the
// stand-in aborts: a real message loop would wait forever there.
void OnIdle(std::function<bool()> hook);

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

} // namespace winstub

#endif
