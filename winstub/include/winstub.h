// Test controls of the stand-in: what the tests set before a command runs
// and read back after it. Only tests (and the stand-in itself) include this.
#ifndef TOLVANE_WINSTUB_H
#define TOLVANE_WINSTUB_H

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace winstub {

// Forgets every window, class, record and planned fault. Heap blocks are not
// touched: a test checks LiveBlocks() itself.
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

// A top-level window handled by proc, with an "EDIT" child of the given id
// holding the given text, made without the counted calls and without
// WM_CREATE; for commands that only need a main window and its editor.
HWND MakeMainWindow(int editorId, const std::string &editorText,
                    WNDPROC proc = DefWindowProcA);
// Reads or replaces a window's text without going through the counted calls.
std::string Text(HWND hwnd);
void SetText(HWND hwnd, const std::string &text);

struct FileDialogRecord {
    OPENFILENAMEA request;   // as the program filled it in
    std::string fileOnEntry; // the name buffer's text when the dialog opened
};
const std::vector<FileDialogRecord> &FileDialogs();
// Answers the next file dialogs, one answer each, in order: a path is copied
// into the name buffer (as the dialog would) and the dialog returns nonzero;
// "" (a cancel), or no answer left, makes it return zero.
void AnswerFileDialog(const std::string &path);

// The file functions pass through to POSIX on real files named with '/'.
// A planned failure of CloseHandle still closes the handle, as the kernel
// does; one of WriteFile writes the first half, like a disk that fills up.
int OpenFiles(); // handles not yet closed
// The next GetFileSize reports this size, as if the file changed under it.
void FakeNextFileSize(unsigned long long size);
// The next call of ReadFile or WriteFile moves at most bytes bytes and still
// reports success, as a pipe or a network file may.
void ShortenNextTransfer(DWORD bytes);

} // namespace winstub

#endif
