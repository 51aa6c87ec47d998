// The open and save commands through the stand-in, on real files: what the
// dialogs are asked for, and every call of a transfer failing in turn, which
// must leave the editor, the disk and the heap as they were. What the system
// itself decides about files is tested under Wine
// (doc_files_windows_test.cpp).
#include "temp_folder.h"
#include "tolvane.h"
#include "verse.h"

#include "stub_test.h"

#include <functional>
#include <string>

namespace {

const BOOL kOpen = FALSE;
const BOOL kSave = TRUE;

class DocFiles : public StubTest {
  protected:
    void TearDown() override {
        EXPECT_EQ(winstub::OpenFiles(), 0);
        StubTest::TearDown();
    }

    HWND Main(const std::string &text) {
        main = winstub::MakeMainWindow(ID_EDITOR, text);
        return main;
    }
    HWND Editor() { return GetDlgItem(main, ID_EDITOR); }
    std::string EditorText() { return winstub::Text(Editor()); }

    // The command with the user choosing this file in its dialog.
    void Run(BOOL save, const std::string &name) {
        winstub::AnswerFileDialog(folder.Path(name));
        DoFileOpenSave(main, save);
    }

    void ExpectOnlyBox(const std::string &text) {
        ExpectOnlyErrorBox(main, text);
    }

    TempFolder folder;
    HWND main = nullptr;
};

// Each flag by what it does for the user; the rest of the request is the
// same for both dialogs.
TEST_F(DocFiles, DialogsAskForWhatEachCommandNeeds) {
    const std::string filter("Web Pages (*.html)\0*.html\0"
                             "All Files (*.*)\0*.*\0\0",
                             47);
    struct Flag {
        DWORD flag;
        const char *meaning;
        bool open, save;
    };
    const Flag flags[] = {
        {OFN_EXPLORER, "the Explorer-style dialog", true, true},
        {OFN_HIDEREADONLY, "no read-only box, which the commands would ignore",
         true, true},
        {OFN_FILEMUSTEXIST, "only a file that is there can be opened", true,
         false},
        {OFN_PATHMUSTEXIST, "no save into a folder that is not there", false,
         true},
        {OFN_OVERWRITEPROMPT, "the user is asked before a file is replaced",
         false, true},
    };
    for (BOOL save : {kOpen, kSave}) {
        SCOPED_TRACE(save ? "save" : "open");
        winstub::Reset();
        Main("text");
        winstub::AnswerFileDialog("");
        DoFileOpenSave(main, save);
        ASSERT_EQ(winstub::FileDialogs().size(), 1u);
        const auto &rec = winstub::FileDialogs()[0];
        const OPENFILENAMEA &r = rec.request;
        EXPECT_EQ(winstub::CallCount("GetSaveFileNameA"), save ? 1 : 0);
        // The record without the Windows 2000 fields, which every version
        // of the dialog takes.
        EXPECT_EQ(r.lStructSize, DWORD(OPENFILENAME_SIZE_VERSION_400A));
        EXPECT_EQ(r.hwndOwner, main); // modal to the window
        ASSERT_NE(r.lpstrFilter, nullptr);
        EXPECT_EQ(std::string(r.lpstrFilter, filter.size()), filter);
        EXPECT_STREQ(r.lpstrDefExt, "txt");
        EXPECT_EQ(rec.fileOnEntry, "");
        EXPECT_EQ(r.nMaxFile, DWORD(MAX_PATH));
        // The dialog's own title, in the folder where the user last was.
        EXPECT_EQ(r.lpstrTitle, nullptr);
        EXPECT_EQ(r.lpstrInitialDir, nullptr);
        DWORD known = 0;
        for (const Flag &f : flags) {
            SCOPED_TRACE(f.meaning);
            EXPECT_EQ((r.Flags & f.flag) != 0, save ? f.save : f.open);
            known |= f.flag;
        }
        EXPECT_EQ(r.Flags & ~known, 0u) << "no other flag";
    }
}

TEST_F(DocFiles, NameFieldStartsEmptyEveryTime) {
    folder.Put("a.txt", "a");
    Main("");
    Run(kOpen, "a.txt");
    Run(kSave, "b.txt");
    Run(kSave, "b.txt");
    Run(kOpen, "b.txt");
    ASSERT_EQ(winstub::FileDialogs().size(), 4u);
    for (const auto &rec : winstub::FileDialogs()) {
        EXPECT_EQ(rec.fileOnEntry, "");
        EXPECT_EQ(rec.request.nFilterIndex, 0u);
    }
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(DocFiles, NoChosenFileTouchesNothing) {
    struct Case {
        const char *what;
        std::function<void(BOOL save)> arrange;
    };
    const Case cases[] = {
        {"cancel", [](BOOL) { winstub::AnswerFileDialog(""); }},
        {"dialog fails",
         [&](BOOL save) {
             winstub::FailCall(save ? "GetSaveFileNameA" : "GetOpenFileNameA");
             winstub::AnswerFileDialog(folder.Path("doc.txt"));
         }},
        {"path too long for the name buffer",
         [&](BOOL) {
             winstub::AnswerFileDialog(folder.Path(std::string(260, 'n')));
         }},
    };
    for (const Case &c : cases) {
        for (BOOL save : {kOpen, kSave}) {
            SCOPED_TRACE(std::string(c.what) + (save ? ", save" : ", open"));
            winstub::Reset();
            folder.Clear();
            folder.Put("doc.txt", "on disk");
            Main("in the editor");
            auto disk = folder.Disk();
            c.arrange(save);
            DoFileOpenSave(main, save);
            EXPECT_EQ(winstub::CallCount(save ? "GetSaveFileNameA"
                                              : "GetOpenFileNameA"),
                      1);
            EXPECT_EQ(EditorText(), "in the editor");
            EXPECT_EQ(folder.Disk(), disk);
            EXPECT_TRUE(winstub::MessageBoxes().empty());
            EXPECT_EQ(winstub::CallCount("CreateFileA"), 0);
            EXPECT_EQ(winstub::CallCount("GetTempFileNameA"), 0);
        }
    }
}

TEST_F(DocFiles, ChosenFileIsTheOneSavedAndOpened) {
    Main("lines\r\n");
    Run(kSave, "page.html");
    EXPECT_EQ(folder.Bytes("page.html"), "lines\r\n");
    winstub::SetText(Editor(), "something else");
    Run(kOpen, "page.html");
    EXPECT_EQ(EditorText(), "lines\r\n");
    EXPECT_EQ(folder.Disk().size(), 1u);
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

// Each call of a load failing: one box, and the editor, the file and the
// heap as they were.
TEST_F(DocFiles, FailedLoadChangesNothing) {
    const std::string bytes = "file bytes\r\n";
    struct Case {
        const char *what;
        std::function<void()> arrange;
        const char *call; // the call the case makes fail, to see it was made
        bool allocates;
    };
    const Case cases[] = {
        {"the open fails", [] { winstub::FailCall("CreateFileA"); },
         "CreateFileA", false},
        {"the size query fails", [] { winstub::FailCall("GetFileSize"); },
         "GetFileSize", false},
        {"no transfer block", [] { winstub::FailCall("GlobalAlloc"); },
         "GlobalAlloc", true},
        {"the read fails", [] { winstub::FailCall("ReadFile"); }, "ReadFile",
         true},
        {"the read is short", [] { winstub::ShortenNextTransfer(4); },
         "ReadFile", true},
        {"the file is shorter than its size says",
         [&] { winstub::FakeNextFileSize(bytes.size() + 10); }, "ReadFile",
         true},
        {"the editor does not take the text",
         [] { winstub::FailCall("SetWindowTextA"); }, "SetWindowTextA", true},
        // Refused on its size alone: no block taken, no byte read.
        {"the file is larger than the largest text",
         [] { winstub::FakeNextFileSize(TEXT_MAX_BYTES + 1); }, "GetFileSize",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        winstub::Reset();
        folder.Clear();
        folder.Put("doc.txt", bytes);
        Main("editor text");
        c.arrange();
        auto disk = folder.Disk();
        Run(kOpen, "doc.txt");
        ExpectOnlyBox("Load of file failed.");
        EXPECT_EQ(EditorText(), "editor text");
        EXPECT_EQ(folder.Disk(), disk);
        EXPECT_EQ(winstub::LiveBlocks(), blocksBefore);
        EXPECT_EQ(winstub::OpenFiles(), 0);
        if (c.call) {
            EXPECT_GE(winstub::CallCount(c.call), 1);
        }
        if (!c.allocates) {
            EXPECT_EQ(winstub::CallCount("GlobalAlloc"), 0);
            EXPECT_EQ(winstub::CallCount("ReadFile"), 0);
        }
    }
}

// Each call of a save failing, over an existing file and to a new one: one
// box, and the disk exactly as it was: the old bytes intact, no new file, no
// temporary file left behind.
TEST_F(DocFiles, FailedSaveLeavesTheDiskAsItWas) {
    struct Case {
        const char *what;
        const char *fails; // the call made to fail ...
        int nth;           // ... and which of its calls, in the save's order
        std::function<void()> prepare = {};
        bool overFileOnly = false;
    };
    const Case cases[] = {
        {"the text length is not had", "GetWindowTextLengthA", 1},
        {"no transfer block", "GlobalAlloc", 1},
        {"the text cannot be copied", "GetWindowTextA", 1},
        {"the look at the target fails", "CreateFileA", 1},
        {"the target's attributes are not had",
         "GetFileAttributesA",
         1,
         {},
         true},
        {"no temporary name", "GetTempFileNameA", 1},
        {"the temporary file cannot be opened", "CreateFileA", 2},
        {"the disk fills up during the write", "WriteFile", 1},
        {"the write is short", nullptr, 0,
         [] { winstub::ShortenNextTransfer(4); }},
        {"the flush fails", "FlushFileBuffers", 1},
        {"closing the temporary file reports an error", "CloseHandle", 1},
        {"the attributes cannot be copied", "SetFileAttributesA", 1, {}, true},
        {"the rename fails", "MoveFileExA", 1},
    };
    for (const Case &c : cases) {
        for (bool overFile : {true, false}) {
            if (c.overFileOnly && !overFile)
                continue;
            SCOPED_TRACE(std::string(c.what) +
                         (overFile ? ", over a file" : ", to a new file"));
            winstub::Reset();
            folder.Clear();
            folder.Put("neighbour.txt", "not to be touched");
            if (overFile)
                folder.Put("doc.html", "old bytes\r\nof the old file\r\n");
            Main("new text\r\n");
            std::string target = folder.Path("doc.html");
            if (c.prepare)
                c.prepare();
            auto disk = folder.Disk();
            DWORD attributes = GetFileAttributesA(target.c_str());
            int callsBefore = c.fails ? winstub::CallCount(c.fails) : 0;
            if (c.fails)
                winstub::FailCall(c.fails, c.nth);
            Run(kSave, "doc.html");
            ExpectOnlyBox("Save file failed.");
            EXPECT_EQ(folder.Disk(), disk);
            EXPECT_EQ(GetFileAttributesA(target.c_str()), attributes);
            EXPECT_EQ(EditorText(), "new text\r\n");
            EXPECT_EQ(winstub::LiveBlocks(), blocksBefore);
            EXPECT_EQ(winstub::OpenFiles(), 0);
            if (c.fails) {
                EXPECT_GE(winstub::CallCount(c.fails) - callsBefore, c.nth);
            }
        }
    }
}

TEST_F(DocFiles, EmptyEditorSavesNothing) {
    for (bool overFile : {true, false}) {
        SCOPED_TRACE(overFile ? "over a file" : "to a new file");
        winstub::Reset();
        folder.Clear();
        if (overFile)
            folder.Put("doc.html", "old bytes");
        Main("");
        auto disk = folder.Disk();
        Run(kSave, "doc.html");
        ExpectOnlyBox("Save file failed.");
        EXPECT_EQ(folder.Disk(), disk);
        EXPECT_EQ(winstub::CallCount("CreateFileA"), 0);
        EXPECT_EQ(winstub::CallCount("GlobalAlloc"), 0);
    }
}

} // namespace
