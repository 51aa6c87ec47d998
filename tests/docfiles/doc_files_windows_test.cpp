// The file commands against the real system, run under Wine: a real edit
// control, real files, and what the system itself decides about them
// (another program's handles, read-only files, folders, names, sizes of
// 4 GiB and past the largest text). Every refusal leaves the editor and the
// disk as they were.
#include "temp_folder.h"
#include "tolvane.h"
#include "verse.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How another program holds a file while a command runs.
struct Other {
    DWORD access, share;
};
const Other kNobody = {0, 0};
const Other kWriterSharingAllButDeletion = {GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE};
const Other kHolderWithoutSharing = {GENERIC_READ, 0};
const Other kReaderSharingEverything = {GENERIC_READ, kShareAll};

// That other program's handle, for as long as it lives.
class Held {
  public:
    Held(const std::string &path, Other other)
        : handle_(CreateFileA(path.c_str(), other.access, other.share, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << "cannot hold " << path;
    }
    ~Held() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

  private:
    HANDLE handle_;
};

using Holder = std::unique_ptr<Held>;

class RealFiles : public testing::Test {
  protected:
    void SetUp() override {
        // The editor as the program makes it, in a window never shown.
        main = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                               300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(main, nullptr) << "no window: Wine needs a display";
        editor = CreateWindowExA(
            0, "EDIT", "",
            WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_WANTRETURN,
            0, 0, 400, 300, main, reinterpret_cast<HMENU>(ID_EDITOR), nullptr,
            nullptr);
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override {
        if (main)
            DestroyWindow(main);
    }

    std::string EditorText() const {
        std::string text(size_t(GetWindowTextLengthA(editor)) + 1, '\0');
        text.resize(
            size_t(GetWindowTextA(editor, text.data(), int(text.size()))));
        return text;
    }
    void SetEditorText(const std::string &text) {
        ASSERT_TRUE(SetWindowTextA(editor, text.c_str()));
        ASSERT_EQ(EditorText(), text);
    }
    std::string Path(const std::string &name) const {
        return folder.Path(name);
    }
    bool Save(const std::string &name) {
        return SaveFile(editor, Path(name).c_str());
    }
    bool Load(const std::string &name) {
        return LoadFile(editor, Path(name).c_str());
    }
    Holder Hold(const std::string &name, Other other) {
        if (!other.access)
            return nullptr;
        return std::make_unique<Held>(Path(name), other);
    }
    // A file of that size with no byte written: the system keeps it sparse,
    // so 4 GiB cost nothing.
    void PutSized(const std::string &name, unsigned long long size) {
        HANDLE h = CreateFileA(Path(name).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end;
        end.QuadPart = LONGLONG(size);
        EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN));
        EXPECT_TRUE(SetEndOfFile(h));
        CloseHandle(h);
    }

    TempFolder folder;
    HWND main = nullptr;
    HWND editor = nullptr;
};

TEST_F(RealFiles, BytesMakeTheRoundTripUnchanged) {
    std::string everyByte;
    for (int b = 1; b < 256; b++)
        everyByte += char(b);
    std::string beyondTypingLimit;
    while (beyondTypingLimit.size() < 200000)
        beyondTypingLimit += "a line of verse, long enough to count\r\n";
    const std::pair<const char *, std::string> texts[] = {
        {"CR LF", "first line\r\nsecond line\r\n"},
        {"lone LF", "first\nsecond\n"},
        {"lone CR and mixed", "a\rb\nc\r\n\r\n"},
        {"no final line break", "x"},
        {"bytes above 127", "ni\xF1o \xE9t\xE9 \x80\xFF\r\n"},
        {"every byte but zero", everyByte},
        {"more than the editor takes from typing", beyondTypingLimit},
    };
    for (const auto &[what, text] : texts) {
        SCOPED_TRACE(what);
        folder.Clear();
        SetEditorText(text);
        ASSERT_TRUE(Save("page.html"));
        EXPECT_EQ(folder.Bytes("page.html"), text);
        EXPECT_EQ(folder.Disk().size(), 1u); // no file left beside it
        SetEditorText("something else");
        ASSERT_TRUE(Load("page.html"));
        EXPECT_EQ(EditorText(), text);
    }
}

// The new file is made in the target's own folder, however the name gives
// it, and then takes the old file's place.
TEST_F(RealFiles, SaveReplacesTheWholeFileWhateverFormTheNameHas) {
    char cwd[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, cwd), 0u);
    std::string withSlashes = Path("page.html");
    std::replace(withSlashes.begin(), withSlashes.end(), '\\', '/');
    const std::pair<const char *, std::string> names[] = {
        {"backslashes", Path("page.html")},
        {"forward slashes", withSlashes},
        {"a bare name in the current folder", "page.html"},
    };
    for (const auto &[what, name] : names) {
        SCOPED_TRACE(what);
        folder.Clear();
        folder.Put("page.html", std::string(5000, 'o'));
        ASSERT_TRUE(SetCurrentDirectoryA(Path("").c_str()));
        SetEditorText("short");
        EXPECT_TRUE(SaveFile(editor, name.c_str()));
        SetEditorText("");
        EXPECT_TRUE(LoadFile(editor, name.c_str()));
        // The folder cannot be removed while it is the current one.
        ASSERT_TRUE(SetCurrentDirectoryA(cwd));
        EXPECT_EQ(EditorText(), "short");
        EXPECT_EQ(folder.Bytes("page.html"), "short");
        EXPECT_EQ(folder.Disk().size(), 1u);
    }
}

TEST_F(RealFiles, LoadTakesTheBytesUpToTheFirstZero) {
    const std::pair<std::string, std::string> files[] = {
        {"", ""},
        {std::string("abc\0def", 7), "abc"},
        {std::string("\0abc", 4), ""},
    };
    for (const auto &[bytes, text] : files) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        folder.Put("doc.txt", bytes);
        SetEditorText("old text");
        ASSERT_TRUE(Load("doc.txt"));
        EXPECT_EQ(EditorText(), text);
        EXPECT_EQ(folder.Bytes("doc.txt"), bytes);
    }
}

// The largest text Tolvane takes is taken; its zeros make an empty text.
TEST_F(RealFiles, FileOfTheLargestTextLoads) {
    PutSized("doc.txt", TEXT_MAX_BYTES);
    SetEditorText("editor text");
    EXPECT_TRUE(Load("doc.txt"));
    EXPECT_EQ(EditorText(), "");
}

TEST_F(RealFiles, FileThatAnotherProgramOnlyReadsStillOpens) {
    for (DWORD share : {DWORD(FILE_SHARE_READ),
                        DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE), kShareAll}) {
        SCOPED_TRACE("the reader shares " + std::to_string(share));
        folder.Put("doc.txt", "shared");
        SetEditorText("");
        Holder reader = Hold("doc.txt", {GENERIC_READ, share});
        EXPECT_TRUE(Load("doc.txt"));
        EXPECT_EQ(EditorText(), "shared");
    }
}

TEST_F(RealFiles, RefusedLoadChangesNothing) {
    struct Case {
        const char *what;
        std::string name;
        Other other = kNobody;
        unsigned long long size = 0; // a sparse doc.txt of that size
    };
    const Case cases[] = {
        {"no such file", "missing.txt"},
        {"a folder", "folder"},
        {"a name longer than a path",
         std::string(300, 'x') + "\\" + std::string(300, 'y')},
        {"another program writes the file", "doc.txt",
         kWriterSharingAllButDeletion},
        {"another program holds it without sharing", "doc.txt",
         kHolderWithoutSharing},
        {"4 GiB", "doc.txt", kNobody, 1ull << 32},
        {"4 GiB and 12 bytes, whose low part alone looks fine", "doc.txt",
         kNobody, (1ull << 32) + 12},
        {"4 GiB less one, whose size + 1 does not fit 32 bits", "doc.txt",
         kNobody, 0xFFFFFFFFull},
        {"one byte past the largest text", "doc.txt", kNobody,
         TEXT_MAX_BYTES + 1},
        {"18 MiB", "doc.txt", kNobody, 18u << 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        folder.Clear();
        folder.Put("doc.txt", "file bytes\r\n");
        std::filesystem::create_directory(Path("folder"));
        if (c.size)
            PutSized("doc.txt", c.size);
        SetEditorText("editor text");
        auto disk = folder.Disk();
        Holder other = Hold(c.name, c.other);
        EXPECT_FALSE(Load(c.name));
        EXPECT_EQ(EditorText(), "editor text");
        other.reset();
        EXPECT_EQ(folder.Disk(), disk);
    }
}

TEST_F(RealFiles, RefusedSaveLeavesTheDiskAsItWas) {
    struct Case {
        const char *what;
        std::string target;
        Other other = kNobody;
        DWORD attributes = 0; // set on the target first
    };
    const Case cases[] = {
        {"another program holds the target without sharing", "doc.html",
         kHolderWithoutSharing},
        {"another program writes the target, sharing all but deletion",
         "doc.html", kWriterSharingAllButDeletion},
        // The rename that would replace the file is refused while it is open.
        {"another program reads the target, sharing everything", "doc.html",
         kReaderSharingEverything},
        {"the target is read-only", "doc.html", kNobody,
         FILE_ATTRIBUTE_READONLY},
        {"the target is read-only and hidden", "doc.html", kNobody,
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
        {"the target is a folder", "folder"},
        {"the target's folder is missing", "no such folder\\doc.html"},
        {"the target's folder is a file", "neighbour.txt\\doc.html"},
        {"a name longer than a path",
         std::string(300, 'x') + "\\" + std::string(300, 'y')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        folder.Clear();
        folder.Put("neighbour.txt", "not to be touched");
        folder.Put("doc.html", "old bytes\r\nof the old file\r\n");
        std::filesystem::create_directory(Path("folder"));
        if (c.attributes) {
            ASSERT_TRUE(
                SetFileAttributesA(Path(c.target).c_str(), c.attributes));
        }
        SetEditorText("new text\r\n");
        auto disk = folder.Disk();
        DWORD attributes = GetFileAttributesA(Path(c.target).c_str());
        Holder other = Hold(c.target, c.other);
        EXPECT_FALSE(Save(c.target));
        other.reset();
        EXPECT_EQ(folder.Disk(), disk);
        EXPECT_EQ(GetFileAttributesA(Path(c.target).c_str()), attributes);
        EXPECT_EQ(EditorText(), "new text\r\n");
    }
}

TEST_F(RealFiles, HeldTargetCanBeSavedOnceReleased) {
    folder.Put("doc.html", "old");
    SetEditorText("new");
    Holder other = Hold("doc.html", kReaderSharingEverything);
    EXPECT_FALSE(Save("doc.html"));
    EXPECT_EQ(folder.Bytes("doc.html"), "old");
    other.reset();
    EXPECT_TRUE(Save("doc.html"));
    EXPECT_EQ(folder.Bytes("doc.html"), "new");
    EXPECT_EQ(folder.Disk().size(), 1u);
}

// Hidden and system carry over, and the archive bit is set: the content is
// new. (The program keeps temporary and not-content-indexed too, but Wine
// stores neither, so only a run on Windows could show them.)
TEST_F(RealFiles, SavedFileKeepsTheAttributesOfTheOneItReplaces) {
    const DWORD kinds[] = {
        FILE_ATTRIBUTE_NORMAL,
        FILE_ATTRIBUTE_HIDDEN,
        FILE_ATTRIBUTE_SYSTEM,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
    };
    for (DWORD kept : kinds) {
        SCOPED_TRACE("attributes " + std::to_string(kept));
        folder.Clear();
        folder.Put("doc.html", "old");
        std::string target = Path("doc.html");
        ASSERT_TRUE(SetFileAttributesA(target.c_str(), kept));
        SetEditorText("new");
        EXPECT_TRUE(Save("doc.html"));
        EXPECT_EQ(folder.Bytes("doc.html"), "new");
        DWORD want =
            (kept & ~DWORD(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_ARCHIVE;
        EXPECT_EQ(GetFileAttributesA(target.c_str()), want);
    }
}

// Windows does not hold a folder's read-only mark against new files in it.
TEST_F(RealFiles, FolderMarkedReadOnlyStillTakesASave) {
    std::string sub = Path("marked");
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    ASSERT_TRUE(SetFileAttributesA(sub.c_str(), FILE_ATTRIBUTE_READONLY));
    SetEditorText("new");
    EXPECT_TRUE(Save("marked\\doc.html"));
    EXPECT_EQ(folder.Bytes("marked\\doc.html"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
