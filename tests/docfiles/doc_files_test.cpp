// The open and save commands through the stand-in, on real files: the dialog
// request, the bytes both ways, and every way a transfer can fail, which
// must leave the editor, the disk and the heap as they were.
#include "temp_folder.h"
#include "tolvane.h"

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
        winstub::AnswerFileDialog({false, folder.Path(name)});
        DoFileOpenSave(main, save);
    }

    void ExpectOnlyBox(const std::string &text) {
        ExpectOnlyErrorBox(main, text);
    }

    TempFolder folder;
    HWND main = nullptr;
};

TEST_F(DocFiles, BothDialogsGetTheSameRequestButTheFlags) {
    const std::string filter("Web Pages (*.html)\0*.html\0"
                             "All Files (*.*)\0*.*\0\0",
                             47);
    for (BOOL save : {kOpen, kSave}) {
        SCOPED_TRACE(save ? "save" : "open");
        winstub::Reset();
        Main("text");
        winstub::AnswerFileDialog({true, ""});
        DoFileOpenSave(main, save);
        ASSERT_EQ(winstub::FileDialogs().size(), 1u);
        const auto &rec = winstub::FileDialogs()[0];
        const OPENFILENAMEA &r = rec.request;
        EXPECT_EQ(rec.save, bool(save));
        EXPECT_EQ(r.lStructSize, DWORD(OPENFILENAME_SIZE_VERSION_400A));
        EXPECT_EQ(r.hwndOwner, main);
        EXPECT_EQ(r.hInstance, nullptr);
        EXPECT_EQ(rec.filter, filter);
        EXPECT_EQ(r.lpstrCustomFilter, nullptr);
        EXPECT_EQ(r.nMaxCustFilter, 0u);
        EXPECT_EQ(r.nFilterIndex, 0u);
        EXPECT_NE(r.lpstrFile, nullptr);
        EXPECT_EQ(rec.fileOnEntry, "");
        EXPECT_EQ(r.nMaxFile, 260u);
        EXPECT_EQ(r.lpstrFileTitle, nullptr);
        EXPECT_EQ(r.nMaxFileTitle, 0u);
        EXPECT_EQ(r.lpstrInitialDir, nullptr);
        EXPECT_EQ(r.lpstrTitle, nullptr);
        EXPECT_EQ(r.Flags, save ? 0x80806u : 0x81004u);
        EXPECT_EQ(r.nFileOffset, 0);
        EXPECT_EQ(r.nFileExtension, 0);
        EXPECT_EQ(rec.defaultExtension, "txt");
        EXPECT_EQ(r.lCustData, 0);
        EXPECT_EQ(r.lpfnHook, nullptr);
        EXPECT_EQ(r.lpTemplateName, nullptr);
        EXPECT_EQ(r.pvReserved, nullptr);
        EXPECT_EQ(r.dwReserved, 0u);
        EXPECT_EQ(r.FlagsEx, 0u);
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
        {"cancel",
         [](BOOL) {
             winstub::AnswerFileDialog({true, ""});
         }},
        {"dialog fails",
         [&](BOOL save) {
             winstub::FailCall(save ? "GetSaveFileNameA" : "GetOpenFileNameA");
             winstub::AnswerFileDialog({false, folder.Path("doc.txt")});
         }},
        {"path too long for the name buffer",
         [&](BOOL) {
             winstub::AnswerFileDialog(
                 {false, folder.Path(std::string(260, 'n'))});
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

TEST_F(DocFiles, BytesMakeTheRoundTripUnchanged) {
    std::string everyByte;
    for (int b = 1; b < 256; b++)
        everyByte += char(b);
    const std::pair<const char *, std::string> texts[] = {
        {"CR LF", "first line\r\nsecond line\r\n"},
        {"lone LF", "first\nsecond\n"},
        {"lone CR and mixed", "a\rb\nc\r\n\r\n"},
        {"no final line break", "x"},
        {"bytes above 127", "ni\xF1o \xE9t\xE9 \x80\xFF\r\n"},
        {"every byte but zero", everyByte},
    };
    for (const auto &[what, text] : texts) {
        SCOPED_TRACE(what);
        winstub::Reset();
        folder.Clear();
        Main(text);
        Run(kSave, "page.html");
        EXPECT_EQ(folder.Bytes("page.html"), text);
        EXPECT_EQ(folder.Disk().size(), 1u); // no file left beside it
        winstub::SetText(Editor(), "something else");
        Run(kOpen, "page.html");
        EXPECT_EQ(EditorText(), text);
        EXPECT_TRUE(winstub::MessageBoxes().empty());
    }
}

TEST_F(DocFiles, SavingOverAFileReplacesItWhole) {
    folder.Put("page.html", std::string(5000, 'o'));
    Main("short");
    Run(kSave, "page.html");
    EXPECT_EQ(folder.Bytes("page.html"), "short");
    EXPECT_EQ(folder.Disk().size(), 1u);
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(DocFiles, EmptyFileOpensToAnEmptyEditor) {
    folder.Put("empty.txt", "");
    Main("old text");
    Run(kOpen, "empty.txt");
    EXPECT_EQ(EditorText(), "");
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(DocFiles, ZeroByteEndsTheLoadedText) {
    folder.Put("z.bin", std::string("abc\0def", 7));
    Main("old text");
    Run(kOpen, "z.bin");
    EXPECT_EQ(EditorText(), "abc");
    EXPECT_TRUE(winstub::MessageBoxes().empty());
    EXPECT_EQ(folder.Bytes("z.bin"), std::string("abc\0def", 7));
}

TEST_F(DocFiles, FileThatAnotherProgramOnlyReadsStillOpens) {
    folder.Put("doc.txt", "shared");
    HANDLE reader =
        CreateFileA(folder.Path("doc.txt").c_str(), GENERIC_READ,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    Main("");
    Run(kOpen, "doc.txt");
    CloseHandle(reader);
    EXPECT_EQ(EditorText(), "shared");
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

// Each way a load can fail: one box, and the editor, the file and the heap
// as they were.
TEST_F(DocFiles, FailedLoadChangesNothing) {
    const std::string bytes = "file bytes\r\n";
    struct Case {
        const char *what;
        std::function<void(const std::string &path)> arrange;
        const char *call; // the call the case makes fail, to see it was made
        bool allocates;
    };
    HANDLE other = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        {"no such file",
         [&](const std::string &path) { std::filesystem::remove(path); },
         nullptr, false},
        {"the open fails",
         [](const std::string &) { winstub::FailCall("CreateFileA"); },
         "CreateFileA", false},
        {"another program writes the file",
         [&](const std::string &path) {
             other = CreateFileA(path.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(other, INVALID_HANDLE_VALUE);
         },
         nullptr, false},
        {"the size query fails",
         [](const std::string &) { winstub::FailCall("GetFileSize"); },
         "GetFileSize", false},
        {"4 GiB",
         [](const std::string &path) {
             winstub::FakeFileSize(path, 1ull << 32);
         },
         nullptr, false},
        {"4 GiB and 12 bytes, whose low part alone looks fine",
         [&](const std::string &path) {
             winstub::FakeFileSize(path, (1ull << 32) + bytes.size());
         },
         nullptr, false},
        {"4 GiB less one, whose size + 1 does not fit 32 bits",
         [](const std::string &path) {
             winstub::FakeFileSize(path, 0xFFFFFFFFull);
         },
         nullptr, false},
        {"no transfer block",
         [](const std::string &) { winstub::FailCall("GlobalAlloc"); },
         "GlobalAlloc", true},
        {"the read fails",
         [](const std::string &) { winstub::FailCall("ReadFile"); }, "ReadFile",
         true},
        {"the read is short",
         [](const std::string &) {
             winstub::ShortenNextTransfer("ReadFile", 4);
         },
         "ReadFile", true},
        {"the file is shorter than its size says",
         [&](const std::string &path) {
             winstub::FakeFileSize(path, bytes.size() + 10);
         },
         "ReadFile", true},
        {"the editor does not take the text",
         [](const std::string &) { winstub::FailCall("SetWindowTextA"); },
         "SetWindowTextA", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        winstub::Reset();
        folder.Clear();
        folder.Put("doc.txt", bytes);
        Main("editor text");
        c.arrange(folder.Path("doc.txt"));
        auto disk = folder.Disk();
        Run(kOpen, "doc.txt");
        if (other != INVALID_HANDLE_VALUE) {
            CloseHandle(other);
            other = INVALID_HANDLE_VALUE;
        }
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
        }
    }
}

// Each way a save can fail, over an existing file and to a new one: one box,
// and the disk exactly as it was: the old bytes intact, no new file, no
// temporary file left behind.
TEST_F(DocFiles, FailedSaveLeavesTheDiskAsItWas) {
    struct Case {
        const char *what;
        const char *fails; // the call made to fail ...
        int nth;           // ... and which of its calls, in the save's order
        std::function<void(const std::string &target)> prepare = {};
        bool overFileOnly = false;
    };
    HANDLE other = INVALID_HANDLE_VALUE;
    auto hold = [&](DWORD access, DWORD share) {
        return [&, access, share](const std::string &target) {
            other = CreateFileA(target.c_str(), access, share, nullptr,
                                OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(other, INVALID_HANDLE_VALUE);
        };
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
         [](const std::string &) {
             winstub::ShortenNextTransfer("WriteFile", 4);
         }},
        {"the flush fails", "FlushFileBuffers", 1},
        {"closing the temporary file reports an error", "CloseHandle", 1},
        {"the attributes cannot be copied", "SetFileAttributesA", 1, {}, true},
        {"the rename fails", "MoveFileExA", 1},
        {"another program holds the target without sharing", nullptr, 0,
         hold(GENERIC_READ, 0), true},
        {"another program writes the target, sharing all but deletion", nullptr,
         0, hold(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), true},
        {"another program reads the target, sharing everything", nullptr, 0,
         hold(GENERIC_READ,
              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
         true},
        {"the target is read-only", nullptr, 0,
         [](const std::string &target) {
             ASSERT_TRUE(
                 SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
         },
         true},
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
                c.prepare(target);
            auto disk = folder.Disk();
            DWORD attributes = GetFileAttributesA(target.c_str());
            int callsBefore = c.fails ? winstub::CallCount(c.fails) : 0;
            if (c.fails)
                winstub::FailCall(c.fails, c.nth);
            Run(kSave, "doc.html");
            if (other != INVALID_HANDLE_VALUE) {
                CloseHandle(other);
                other = INVALID_HANDLE_VALUE;
            }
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

TEST_F(DocFiles, SaveIntoAMissingFolderFails) {
    Main("text");
    Run(kSave, "no such folder/doc.html");
    ExpectOnlyBox("Save file failed.");
    EXPECT_TRUE(folder.Disk().empty());
}

TEST_F(DocFiles, HeldTargetCanBeSavedOnceReleased) {
    folder.Put("doc.html", "old");
    HANDLE other = CreateFileA(folder.Path("doc.html").c_str(), GENERIC_READ, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    Main("new");
    Run(kSave, "doc.html");
    ExpectOnlyBox("Save file failed.");
    EXPECT_EQ(folder.Bytes("doc.html"), "old");
    // It fails at once: nothing was written first.
    EXPECT_EQ(winstub::CallCount("GetTempFileNameA"), 0);
    CloseHandle(other);
    Run(kSave, "doc.html");
    EXPECT_EQ(winstub::MessageBoxes().size(), 1u);
    EXPECT_EQ(folder.Bytes("doc.html"), "new");
}

TEST_F(DocFiles, SavedFileKeepsTheAttributesOfTheOneItReplaces) {
    folder.Put("doc.html", "old");
    std::string target = folder.Path("doc.html");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    Main("new");
    Run(kSave, "doc.html");
    EXPECT_TRUE(winstub::MessageBoxes().empty());
    EXPECT_EQ(folder.Bytes("doc.html"), "new");
    // Hidden as before, and marked for backup: the content is new.
    EXPECT_EQ(GetFileAttributesA(target.c_str()),
              DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(DocFiles, TemporaryFileTakesNoNameAUserFileHas) {
    // The stand-in numbers its temporary names from 1: these are the first
    // sixteen it would try.
    const char *hex = "123456789ABCDEF";
    for (int i = 0; hex[i]; i++)
        folder.Put(std::string("tlv") + hex[i] + ".TMP", "user file");
    folder.Put("tlv10.TMP", "user file");
    auto before = folder.Disk();
    Main("new");
    Run(kSave, "doc.html");
    EXPECT_TRUE(winstub::MessageBoxes().empty());
    auto after = folder.Disk();
    EXPECT_EQ(after["doc.html"], "new");
    after.erase("doc.html");
    EXPECT_EQ(after, before);
}

// LoadFile and SaveFile may be called with any name, not only the dialog's.
TEST_F(DocFiles, NamesLongerThanAPathFailCleanly) {
    Main("text");
    std::string name =
        folder.Path(std::string(300, 'x') + "/" + std::string(300, 'y'));
    EXPECT_FALSE(SaveFile(Editor(), name.c_str()));
    EXPECT_FALSE(LoadFile(Editor(), name.c_str()));
    EXPECT_EQ(EditorText(), "text");
    EXPECT_TRUE(folder.Disk().empty());
}

} // namespace
