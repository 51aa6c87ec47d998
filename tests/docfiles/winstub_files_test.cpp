// The stand-in's files behave as the program's tests take them to: share
// modes between handles, the refusals of the system, temporary names, and
// the test controls.
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <winstub.h>

#include <string>

namespace {

class StubFiles : public testing::Test {
  protected:
    void SetUp() override { winstub::Reset(); }
    void TearDown() override { winstub::Reset(); }

    HANDLE Open(const std::string &name, DWORD access, DWORD share,
                DWORD disposition = OPEN_EXISTING) {
        return CreateFileA(folder.Path(name).c_str(), access, share, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    TempFolder folder;
};

const DWORD R = GENERIC_READ, W = GENERIC_WRITE;
const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;

TEST_F(StubFiles, ShareModesAreCheckedBothWays) {
    struct Case {
        DWORD heldAccess, heldShare, access, share;
        bool opens;
    };
    const Case cases[] = {
        {R, SR, R, SR, true},           // two readers that let others read
        {R, SR, W, SR | SW, false},     // the first does not let others write
        {W, SR, R, SR, false},          // the second does not let it write on
        {W, SR | SW, R, SR | SW, true}, // everyone shares everything needed
        {R, 0, R, SR | SW | SD, false}, // held without sharing
        {0, 0, R, 0, true},             // a query-only handle takes no part
        {R, 0, 0, 0, true},             // ... on either side
    };
    folder.Put("f", "x");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.heldAccess << "/" << c.heldShare << " then "
                     << c.access << "/" << c.share);
        HANDLE held = Open("f", c.heldAccess, c.heldShare);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        HANDLE second = Open("f", c.access, c.share);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens);
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        CloseHandle(held);
    }
    EXPECT_EQ(winstub::OpenFiles(), 0);
}

TEST_F(StubFiles, OpenFilesResistDeleteAndReplace) {
    folder.Put("a", "a");
    folder.Put("b", "b");
    std::string a = folder.Path("a"), b = folder.Path("b");
    HANDLE held = Open("b", R, SR | SW);
    EXPECT_FALSE(DeleteFileA(b.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(folder.Bytes("b"), "b");
    CloseHandle(held);
    held = Open("b", R, SR | SW | SD);
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)); // open, all the same
    CloseHandle(held);
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), 0)); // no replace asked
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(folder.Bytes("b"), "a");
    EXPECT_FALSE(folder.Bytes("a"));
}

TEST_F(StubFiles, ReadOnlyFilesRefuseChange) {
    folder.Put("ro", "kept");
    folder.Put("other", "other");
    std::string ro = folder.Path("ro");
    ASSERT_TRUE(SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Open("ro", W, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("ro", R, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA(ro.c_str()));
    EXPECT_FALSE(MoveFileExA(folder.Path("other").c_str(), ro.c_str(),
                             MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(folder.Bytes("ro"), "kept");
    HANDLE reader = Open("ro", R, SR);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
}

TEST_F(StubFiles, MissingFileAndMissingFolderAreTold) {
    EXPECT_EQ(Open("nothing", R, SR), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Open("no folder/nothing", R, SR), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(StubFiles, TemporaryNamesAreNewFiles) {
    folder.Put("abc1.TMP", "taken");
    char first[MAX_PATH], second[MAX_PATH];
    std::string dir = folder.Path("");
    ASSERT_NE(GetTempFileNameA(dir.c_str(), "abcdef", 0, first), 0u);
    ASSERT_NE(GetTempFileNameA(dir.c_str(), "abcdef", 0, second), 0u);
    EXPECT_EQ(std::string(first), folder.Path("abc2.TMP"));
    EXPECT_EQ(std::string(second), folder.Path("abc3.TMP"));
    EXPECT_EQ(folder.Bytes("abc1.TMP"), "taken");
    EXPECT_EQ(folder.Bytes("abc2.TMP"), "");
    EXPECT_EQ(winstub::OpenFiles(), 0);
}

TEST_F(StubFiles, TransfersCanBeCutAndSizesFaked) {
    HANDLE h = Open("f", R | W, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    winstub::FailCall("WriteFile");
    EXPECT_FALSE(WriteFile(h, "12345678", 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(n, 4u); // half, as a disk that fills up on the way
    winstub::ShortenNextTransfer("WriteFile", 1);
    EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(folder.Bytes("f"), "1234a");

    winstub::FakeFileSize(folder.Path("f"), (5ull << 32) + 7);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(h, &high), 7u);
    EXPECT_EQ(high, 5u);
    winstub::FailCall("CloseHandle");
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(winstub::OpenFiles(), 0); // gone all the same
}

TEST_F(StubFiles, ResetClosesEveryHandle) {
    folder.Put("f", "x");
    ASSERT_NE(Open("f", R, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(winstub::OpenFiles(), 1);
    winstub::Reset();
    EXPECT_EQ(winstub::OpenFiles(), 0);
    HANDLE again = Open("f", R, 0);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

} // namespace
