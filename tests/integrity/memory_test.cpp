// Many commands in a row on the largest texts: each gives back every block
// it took, whatever way it ends, so the heap is as it was after them all.
#include "tolvane.h"
#include "verse.h"

#include <gtest/gtest.h>
#include <winstub.h>

#include <cstring>
#include <string>

namespace {

std::string LargestTable() {
    std::string text;
    for (int i = 0; i < VERSE_SLOTS; i++)
        text += std::string(VERSE_MAX_BYTES, char('a' + i % 26)) + "\r\n";
    return text;
}

TEST(Memory, HundredPoemCommandsLeaveTheHeapAsItWas) {
    const std::string largest = LargestTable();
    const size_t pageSize = std::strlen(PAGE_HEAD) + 255 * (2047 + 7) +
                            254 * 3 + std::strlen(PAGE_TAIL);
    std::string tooMany;
    for (int i = 0; i < 256; i++)
        tooMany += "v\r\n";
    struct Path {
        const char *name;
        const std::string &text;
        int failAlloc; // which GlobalAlloc of the command fails, 0 for none
        bool page;
    } paths[] = {
        {"page of the largest table", largest, 0, true},
        {"text refused", tooMany, 0, false},
        {"no block for the text", largest, 1, false},
        {"no block for the page", largest, 2, false},
    };
    for (const Path &path : paths) {
        winstub::Reset();
        HWND main = winstub::MakeMainWindow(ID_EDITOR, "");
        HWND edit = GetDlgItem(main, ID_EDITOR);
        const int blocks = winstub::LiveBlocks();
        const size_t bytes = winstub::LiveBytes();
        for (int run = 0; run < 100; run++) {
            winstub::SetText(edit, path.text);
            if (path.failAlloc)
                winstub::FailCall("GlobalAlloc", path.failAlloc);
            DoFileTolvane(main);
            ASSERT_EQ(winstub::LiveBlocks(), blocks) << path.name << ", run " << run;
            ASSERT_EQ(winstub::LiveBytes(), bytes) << path.name << ", run " << run;
            const std::string after = winstub::Text(edit);
            if (path.page)
                ASSERT_EQ(after.size(), pageSize) << path.name << ", run " << run;
            else
                ASSERT_EQ(after, path.text) << path.name << ", run " << run;
        }
        EXPECT_EQ(winstub::MessageBoxes().size(),
                  path.page || path.failAlloc ? 0u : 100u) << path.name;
    }
}

} // namespace
