// The open and save dialogs, answered by the test: the request is recorded
// field by field, and the answer is a path or a cancel.
#include "internal.h"

#include <winstub.h>

#include <cstring>
#include <deque>

namespace {
std::vector<winstub::FileDialogRecord> g_dialogs;
std::deque<winstub::FileDialogAnswer> g_answers;

std::string FilterBytes(LPCSTR filter) {
    if (!filter)
        return std::string();
    size_t n = 0;
    while (filter[n] || filter[n + 1])
        n++;
    return std::string(filter, n + 2);
}

BOOL RunDialog(LPOPENFILENAMEA ofn, bool save) {
    if (winstub::ShouldFail(save ? "GetSaveFileNameA" : "GetOpenFileNameA") ||
        !ofn)
        return FALSE;
    winstub::FileDialogRecord r;
    r.save = save;
    r.request = *ofn;
    r.filter = FilterBytes(ofn->lpstrFilter);
    r.fileOnEntry = ofn->lpstrFile ? ofn->lpstrFile : "";
    r.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    g_dialogs.push_back(r);
    if (g_answers.empty())
        return FALSE; // nobody there to choose a file: as a cancel
    winstub::FileDialogAnswer a = g_answers.front();
    g_answers.pop_front();
    if (a.cancel || !ofn->lpstrFile)
        return FALSE;
    // The real dialog refuses a path that does not fit the buffer.
    if (a.path.size() + 1 > ofn->nMaxFile)
        return FALSE;
    std::memcpy(ofn->lpstrFile, a.path.c_str(), a.path.size() + 1);
    return TRUE;
}
} // namespace

namespace winstub {
void ResetDialogs() {
    g_dialogs.clear();
    g_answers.clear();
}
const std::vector<FileDialogRecord> &FileDialogs() { return g_dialogs; }
void AnswerFileDialog(const FileDialogAnswer &answer) {
    g_answers.push_back(answer);
}
} // namespace winstub

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    return RunDialog(lpofn, false);
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    return RunDialog(lpofn, true);
}
