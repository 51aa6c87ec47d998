/* Drives a running tolvane.exe from outside, as a user would: finds its
   windows, types into the editor, chooses menu commands and answers the
   dialogs and boxes. Each run does one step and checks what the program
   shows; it prints what went wrong and exits with 1, or exits with 0.

   Commands are posted, never sent, since most of them open a modal loop.
   Every wait has a deadline. */
#include "resource.h"
#include "window/window_texts.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The file dialog's file-name box: an edit control edt1, or the edit
   control inside the combo box cmb13, as this Wine builds it. */
#define IDC_FILENAME_EDIT 0x480
#define IDC_FILENAME_COMBO 0x47C
/* A message box: its text and its icon. */
#define IDC_BOXTEXT 0xFFFF
#define IDC_BOXICON 0x440

static DWORD dwTimeout = 30000;
static int nFailures;

static void Fail(const char *pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    fputs("driver: ", stdout);
    vprintf(pszFormat, args);
    fputc('\n', stdout);
    fflush(stdout);
    va_end(args);
    nFailures++;
}

static void Die(const char *pszWhat) {
    Fail("%s", pszWhat);
    exit(1);
}

/* Asks cond again and again until it holds or the deadline passes. */
static BOOL WaitFor(BOOL (*cond)(void *), void *pv) {
    DWORD dwStart = GetTickCount();
    for (;;) {
        if (cond(pv))
            return TRUE;
        if (GetTickCount() - dwStart > dwTimeout)
            return FALSE;
        Sleep(20);
    }
}

typedef struct {
    char *pch;
    size_t cb;
} Bytes;

/* Reads with every sharing right, so as to stand in no other reader's way. */
static Bytes ReadWhole(const char *pszPath) {
    Bytes b = {NULL, 0};
    HANDLE hFile = CreateFileA(
        pszPath, GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
        OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return b;
    size_t cbRoom = 4096;
    b.pch = malloc(cbRoom + 1);
    DWORD cbGot;
    while (b.pch &&
           ReadFile(hFile, b.pch + b.cb, (DWORD)(cbRoom - b.cb), &cbGot,
                    NULL) &&
           cbGot > 0) {
        b.cb += cbGot;
        if (b.cb == cbRoom) {
            cbRoom *= 2;
            b.pch = realloc(b.pch, cbRoom + 1);
        }
    }
    CloseHandle(hFile);
    if (b.pch)
        b.pch[b.cb] = 0;
    return b;
}

/* The window's text through WM_GETTEXT, which Wine carries across
   processes; the caller frees it. */
static char *TextOf(HWND hwnd) {
    DWORD_PTR cch = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG,
                             dwTimeout, &cch))
        return NULL;
    char *psz = calloc(cch + 1, 1);
    DWORD_PTR cchGot = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, cch + 1, (LPARAM)psz,
                             SMTO_ABORTIFHUNG, dwTimeout, &cchGot)) {
        free(psz);
        return NULL;
    }
    return psz;
}

static BOOL SetTextOf(HWND hwnd, const char *psz) {
    DWORD_PTR lr = 0;
    return SendMessageTimeoutA(hwnd, WM_SETTEXT, 0, (LPARAM)psz,
                               SMTO_ABORTIFHUNG, dwTimeout, &lr) &&
           lr;
}

static void DescribeDifference(const char *pszWhat, const char *pchGot,
                               size_t cbGot, const char *pchWant,
                               size_t cbWant) {
    size_t i = 0;
    while (i < cbGot && i < cbWant && pchGot[i] == pchWant[i])
        i++;
    Fail("%s: %u bytes, expected %u; first difference at byte %u", pszWhat,
         (unsigned)cbGot, (unsigned)cbWant, (unsigned)i);
}

static HWND hwndMain;
static DWORD dwProgramPid;

static HWND Editor(void) { return GetDlgItem(hwndMain, ID_EDITOR); }

static BOOL MainWindowThere(void *pv) {
    (void)pv;
    hwndMain = FindWindowA(MAIN_CLASS_NAME, NULL);
    return hwndMain && IsWindowVisible(hwndMain) && Editor();
}

static void FindMain(void) {
    if (!WaitFor(MainWindowThere, NULL))
        Die("no visible main window of class " MAIN_CLASS_NAME
            " with an editor");
    GetWindowThreadProcessId(hwndMain, &dwProgramPid);
}

typedef struct {
    HWND hwndOwner;         /* the owner the box must have */
    const char *pszCaption; /* null: any */
    HWND hwndFound[8];
    int nFound;
} BoxQuery;

static BOOL CALLBACK CollectBox(HWND hwnd, LPARAM lParam) {
    BoxQuery *q = (BoxQuery *)lParam;
    char szClass[16];
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hwnd, &dwPid);
    if (dwPid != dwProgramPid || !IsWindowVisible(hwnd) ||
        !GetClassNameA(hwnd, szClass, sizeof szClass) ||
        strcmp(szClass, "#32770") != 0 ||
        GetWindow(hwnd, GW_OWNER) != q->hwndOwner)
        return TRUE;
    if (q->pszCaption) {
        char szCaption[64] = "";
        GetWindowTextA(hwnd, szCaption, sizeof szCaption);
        if (strcmp(szCaption, q->pszCaption) != 0)
            return TRUE;
    }
    if (q->nFound < 8)
        q->hwndFound[q->nFound++] = hwnd;
    return TRUE;
}

static int FindBoxes(BoxQuery *q) {
    q->nFound = 0;
    EnumWindows(CollectBox, (LPARAM)q);
    return q->nFound;
}

static BOOL OneBoxUp(void *pv) { return FindBoxes(pv) == 1; }

/* Waits until exactly one dialog of the program with that owner (and
   caption) is up. */
static HWND WaitForBox(HWND hwndOwner, const char *pszCaption) {
    BoxQuery q = {hwndOwner, pszCaption, {0}, 0};
    return WaitFor(OneBoxUp, &q) ? q.hwndFound[0] : NULL;
}

static BOOL WindowGone(void *pv) { return !IsWindow((HWND)pv); }

static BOOL MainEnabled(void *pv) {
    (void)pv;
    return IsWindowEnabled(hwndMain);
}

/* A button of a dialog, pressed as the mouse would. */
static BOOL Click(HWND hwndDialog, int id) {
    HWND hwndButton = GetDlgItem(hwndDialog, id);
    return hwndButton && PostMessageA(hwndButton, BM_CLICK, 0, 0);
}

static void Choose(int id) {
    if (!PostMessageA(hwndMain, WM_COMMAND, MAKEWPARAM(id, 0), 0))
        Die("the command could not be posted to the main window");
}

/* Closes a box with its OK button and waits until it is gone. */
static void Dismiss(HWND hwndBox) {
    if (!Click(hwndBox, IDOK) || !WaitFor(WindowGone, hwndBox))
        Fail("the box did not close on OK");
}

/* Checks a message box: its text, that it shows an icon, and that OK is its
   only button. */
static void CheckBox(HWND hwndBox, const char *pszText) {
    static const int idOthers[] = {IDCANCEL, IDABORT, IDRETRY,
                                   IDIGNORE, IDYES,   IDNO};
    HWND hwndText = GetDlgItem(hwndBox, IDC_BOXTEXT);
    char *psz = hwndText ? TextOf(hwndText) : NULL;
    if (!psz || strcmp(psz, pszText) != 0)
        Fail("box text is \"%s\", expected \"%s\"", psz ? psz : "(none)",
             pszText);
    free(psz);
    HWND hwndIcon = GetDlgItem(hwndBox, IDC_BOXICON);
    DWORD_PTR hIcon = 0;
    if (hwndIcon)
        SendMessageTimeoutA(hwndIcon, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG,
                            dwTimeout, &hIcon);
    if (!hIcon)
        Fail("the box shows no icon");
    HWND hwndOk = GetDlgItem(hwndBox, IDOK);
    if (!hwndOk || !IsWindowVisible(hwndOk))
        Fail("the box has no OK button");
    for (size_t i = 0; i < sizeof idOthers / sizeof idOthers[0]; i++) {
        HWND hwnd = GetDlgItem(hwndBox, idOthers[i]);
        if (hwnd && IsWindowVisible(hwnd))
            Fail("the box shows a button with id %d besides OK", idOthers[i]);
    }
}

static Bytes ReadOrDie(const char *pszFile) {
    Bytes b = ReadWhole(pszFile);
    if (!b.pch)
        Die("cannot read a file the step needs");
    return b;
}

static void ExpectEditorHolds(const Bytes *pWant) {
    char *psz = TextOf(Editor());
    if (!psz || strlen(psz) != pWant->cb ||
        memcmp(psz, pWant->pch, pWant->cb) != 0)
        DescribeDifference("the editor text", psz ? psz : "",
                           psz ? strlen(psz) : 0, pWant->pch, pWant->cb);
    free(psz);
}

static void StepType(const char *pszFile) {
    Bytes b = ReadOrDie(pszFile);
    if (!SetTextOf(Editor(), b.pch))
        Fail("the editor refused the text");
    ExpectEditorHolds(&b);
    free(b.pch);
}

typedef struct {
    const char *pszBefore;
} TextChange;

static BOOL EditorChanged(void *pv) {
    TextChange *t = pv;
    char *psz = TextOf(Editor());
    BOOL f = psz && strcmp(psz, t->pszBefore) != 0;
    free(psz);
    return f;
}

static void StepPoem(void) {
    char *pszBefore = TextOf(Editor());
    if (!pszBefore)
        Die("cannot read the editor");
    TextChange t = {pszBefore};
    Choose(ID_POEM);
    if (!WaitFor(EditorChanged, &t))
        Fail("the poem command did not change the editor text");
    free(pszBefore);
}

static void StepEditorIs(const char *pszFile) {
    Bytes b = ReadOrDie(pszFile);
    ExpectEditorHolds(&b);
    free(b.pch);
}

/* Opens the save or open dialog, types the name into it and presses its OK
   button; confirms the overwrite question when it comes. Returns once the
   dialog is gone. */
static BOOL CALLBACK FindNameEdit(HWND hwnd, LPARAM lParam) {
    char szClass[16] = "";
    GetClassNameA(hwnd, szClass, sizeof szClass);
    if (lstrcmpiA(szClass, "Edit") == 0 &&
        GetDlgCtrlID(hwnd) == IDC_FILENAME_COMBO) {
        *(HWND *)lParam = hwnd;
        return FALSE;
    }
    return TRUE;
}

static HWND FileNameBox(HWND hwndDialog) {
    HWND hwnd = GetDlgItem(hwndDialog, IDC_FILENAME_EDIT);
    if (!hwnd)
        EnumChildWindows(hwndDialog, FindNameEdit, (LPARAM)&hwnd);
    return hwnd && IsWindowVisible(hwnd) ? hwnd : NULL;
}

static BOOL FileDialogReady(void *pv) {
    HWND *phwnd = pv;
    BoxQuery q = {hwndMain, NULL, {0}, 0};
    if (FindBoxes(&q) != 1 || !FileNameBox(q.hwndFound[0]))
        return FALSE;
    *phwnd = q.hwndFound[0];
    return TRUE;
}

static BOOL CALLBACK PrintChild(HWND hwnd, LPARAM lParam) {
    char szClass[32] = "";
    (void)lParam;
    GetClassNameA(hwnd, szClass, sizeof szClass);
    printf("    child id 0x%x class %s%s\n", GetDlgCtrlID(hwnd), szClass,
           IsWindowVisible(hwnd) ? "" : " (hidden)");
    return TRUE;
}

static void FillFileDialog(int idCommand, const char *pszName, BOOL fConfirm) {
    Choose(idCommand);
    HWND hwndDialog = NULL;
    if (!WaitFor(FileDialogReady, &hwndDialog)) {
        BoxQuery q = {hwndMain, NULL, {0}, 0};
        for (int i = 0; i < FindBoxes(&q); i++)
            EnumChildWindows(q.hwndFound[i], PrintChild, 0);
        Die("no file dialog with a file-name box came up");
    }
    HWND hwndName = FileNameBox(hwndDialog);
    char *pszEntry = TextOf(hwndName);
    if (!pszEntry || *pszEntry)
        Fail("the file-name box does not start empty");
    free(pszEntry);
    if (!SetTextOf(hwndName, pszName))
        Die("cannot type into the file-name box");
    char *pszTyped = TextOf(hwndName);
    if (!pszTyped || strcmp(pszTyped, pszName) != 0)
        Fail("the file-name box holds \"%s\"", pszTyped ? pszTyped : "");
    free(pszTyped);
    if (!Click(hwndDialog, IDOK))
        Die("cannot press the file dialog's OK button");
    if (fConfirm) {
        HWND hwndQuestion = WaitForBox(hwndDialog, NULL);
        if (!hwndQuestion || !Click(hwndQuestion, IDYES))
            Die("no overwrite question to confirm");
    }
    if (!WaitFor(WindowGone, hwndDialog))
        Die("the file dialog did not close");
}

typedef struct {
    const char *pszPath;
    Bytes want;
} FileWait;

/* Opens the file only once it has the size wanted: Wine refuses to rename a
   file over one that any process holds open, whatever it shares, so a read
   while the program saves would make its save fail. The program writes its
   copy whole before it renames it over the target, so the right size means
   the rename is done. */
static BOOL FileHolds(void *pv) {
    FileWait *w = pv;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(w->pszPath, GetFileExInfoStandard, &data) ||
        data.nFileSizeHigh != 0 || data.nFileSizeLow != w->want.cb)
        return FALSE;
    Bytes got = ReadWhole(w->pszPath);
    BOOL f = got.pch && got.cb == w->want.cb &&
             memcmp(got.pch, w->want.pch, got.cb) == 0;
    free(got.pch);
    return f;
}

/* Saves through the dialog under the typed name and waits until the file
   where the dialog puts it holds exactly the expected bytes. */
static void StepSave(const char *pszTyped, const char *pszResult,
                     const char *pszExpected, BOOL fConfirm) {
    FileWait w = {pszResult, ReadOrDie(pszExpected)};
    FillFileDialog(ID_SAVE_AS, pszTyped, fConfirm);
    if (!WaitFor(FileHolds, &w)) {
        Bytes got = ReadWhole(pszResult);
        if (!got.pch)
            Fail("no file %s after the save", pszResult);
        else
            DescribeDifference("the saved file", got.pch, got.cb, w.want.pch,
                               w.want.cb);
        free(got.pch);
    }
    if (!WaitFor(MainEnabled, NULL))
        Fail("the main window stays disabled after the save");
    BoxQuery q = {hwndMain, NULL, {0}, 0};
    for (int i = 0; i < FindBoxes(&q); i++) {
        HWND hwndText = GetDlgItem(q.hwndFound[i], IDC_BOXTEXT);
        char *psz = hwndText ? TextOf(hwndText) : NULL;
        Fail("a box is up after the save: \"%s\"", psz ? psz : "(no text)");
        free(psz);
    }
    free(w.want.pch);
}

/* The failure box a file command shows, owned by the main window: its text
   checked, then closed. */
static void ExpectFailureBox(const char *pszText) {
    HWND hwndBox = WaitForBox(hwndMain, "Error");
    if (!hwndBox) {
        Fail("no box \"Error\" owned by the main window; expected \"%s\"",
             pszText);
        return;
    }
    CheckBox(hwndBox, pszText);
    Dismiss(hwndBox);
}

/* Saves under a name that cannot be written and expects the failure box;
   with a held file, that file is kept open without sharing meanwhile. */
static void StepSaveFails(const char *pszTyped, const char *pszHold,
                          BOOL fConfirm) {
    HANDLE hHeld = INVALID_HANDLE_VALUE;
    if (pszHold) {
        hHeld = CreateFileA(pszHold, GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
        if (hHeld == INVALID_HANDLE_VALUE)
            Die("cannot hold the file open");
    }
    FillFileDialog(ID_SAVE_AS, pszTyped, fConfirm);
    ExpectFailureBox("Save file failed.");
    if (hHeld != INVALID_HANDLE_VALUE)
        CloseHandle(hHeld);
}

static void StepOpen(const char *pszPath) {
    Bytes b = ReadOrDie(pszPath);
    /* The expected text must differ from what the editor holds, or a
       command that did nothing would pass. */
    char *pszBefore = TextOf(Editor());
    if (!pszBefore || strcmp(pszBefore, b.pch) == 0)
        Die("the editor already holds the file's text");
    FillFileDialog(ID_OPEN, pszPath, FALSE);
    TextChange t = {pszBefore};
    if (!WaitFor(EditorChanged, &t))
        Fail("the editor did not change after the open");
    ExpectEditorHolds(&b);
    free(pszBefore);
    free(b.pch);
}

/* Opens a file through the dialog that the program must refuse: the
   failure box comes, and the editor keeps its text. */
static void StepOpenFails(const char *pszPath) {
    char *pszBefore = TextOf(Editor());
    if (!pszBefore)
        Die("cannot read the editor");
    FillFileDialog(ID_OPEN, pszPath, FALSE);
    ExpectFailureBox("Load of file failed.");
    char *pszAfter = TextOf(Editor());
    if (!pszAfter || strcmp(pszAfter, pszBefore) != 0)
        Fail("the editor text changed after a failed open");
    free(pszAfter);
    free(pszBefore);
}

static void StepExit(void) {
    Choose(ID_EXIT);
    if (!WaitFor(WindowGone, hwndMain))
        Fail("the main window did not close on Salir");
}

static const char szUsage[] =
    "usage: driver [--timeout MS] STEP [ARG...]\n"
    "  type FILE                    sets the editor text to FILE's bytes\n"
    "  poem                         chooses Tolvane, waits for the page\n"
    "  editor-is FILE               the editor holds FILE's bytes\n"
    "  save NAME RESULT EXPECTED [--confirm]\n"
    "                               saves as NAME; RESULT then holds EXPECTED\n"
    "  save-fails NAME [--hold FILE] [--confirm]\n"
    "                               saving as NAME shows the failure box\n"
    "  open FILE                    opens FILE; the editor then holds it\n"
    "  open-fails FILE              opening FILE shows the failure box\n"
    "  exit                         chooses Salir, waits for the close\n";

int main(int argc, char **argv) {
    int i = 1;
    if (i + 1 < argc && strcmp(argv[i], "--timeout") == 0) {
        dwTimeout = (DWORD)strtoul(argv[i + 1], NULL, 10);
        i += 2;
    }
    if (i >= argc) {
        fputs(szUsage, stderr);
        return 2;
    }
    const char *pszStep = argv[i++];
    int nArgs = argc - i;
    char **ppszArg = argv + i;
    BOOL fConfirm = nArgs > 0 && strcmp(ppszArg[nArgs - 1], "--confirm") == 0;
    if (fConfirm)
        nArgs--;

    FindMain();
    if (strcmp(pszStep, "type") == 0 && nArgs == 1)
        StepType(ppszArg[0]);
    else if (strcmp(pszStep, "poem") == 0 && nArgs == 0)
        StepPoem();
    else if (strcmp(pszStep, "editor-is") == 0 && nArgs == 1)
        StepEditorIs(ppszArg[0]);
    else if (strcmp(pszStep, "save") == 0 && nArgs == 3)
        StepSave(ppszArg[0], ppszArg[1], ppszArg[2], fConfirm);
    else if (strcmp(pszStep, "save-fails") == 0 && nArgs == 1)
        StepSaveFails(ppszArg[0], NULL, fConfirm);
    else if (strcmp(pszStep, "save-fails") == 0 && nArgs == 3 &&
             strcmp(ppszArg[1], "--hold") == 0)
        StepSaveFails(ppszArg[0], ppszArg[2], fConfirm);
    else if (strcmp(pszStep, "open") == 0 && nArgs == 1)
        StepOpen(ppszArg[0]);
    else if (strcmp(pszStep, "open-fails") == 0 && nArgs == 1)
        StepOpenFails(ppszArg[0]);
    else if (strcmp(pszStep, "exit") == 0 && nArgs == 0)
        StepExit();
    else {
        fputs(szUsage, stderr);
        return 2;
    }
    return nFailures ? 1 : 0;
}
